/*
 * Keeps a list of units and, for own ships, the selected mark in step with it: adding sets the
 * mark, and removing or clearing takes it off. One flag, mOwn, covers the whole list and decides
 * whether marks are touched at all. The command queries only read the list.
 */
#include "hud/selection/ship_selection.h"

#include <algorithm>

#include "hud/commands/tactical_command.h"
#include "tactical/ship/tship.h"

namespace {
TShip* AsOwnShip(cScriptObject* o) { return o ? o->AsShip() : nullptr; }
}  // namespace

void ShipSelection::Clear()
{
    if (mOwn)
        for (cScriptObject* o : mItems)
            if (TShip* s = AsOwnShip(o))
                s->SetSelected(false);
    mItems.clear();
}

void ShipSelection::AddOwn(TShip* ship)
{
    if (!ship)
        return;
    // The flag belongs to the list, not to the entry: the last add decides how Clear and Remove
    // treat everything listed.
    mOwn = true;
    mItems.push_back(ship);
    ship->SetSelected(true);
}

void ShipSelection::AddOther(cScriptObject* unit)
{
    if (!unit)
        return;
    mOwn = false;
    mItems.push_back(unit);
}

void ShipSelection::Remove(cScriptObject* entry)
{
    auto it = std::find(mItems.begin(), mItems.end(), entry);
    if (it == mItems.end())
        return;
    if (mOwn)
        if (TShip* s = AsOwnShip(entry))
            s->SetSelected(false);
    mItems.erase(it);
}

bool ShipSelection::Contains(const cScriptObject* entry) const
{
    return entry && std::find(mItems.begin(), mItems.end(), entry) != mItems.end();
}

TShip* ShipSelection::ShipAt(int index) const { return AsOwnShip(At(index)); }

void ShipSelection::CopyFrom(const ShipSelection& other)
{
    // Clear would empty the source before the loop could read it.
    if (&other == this)
        return;
    Clear();
    for (cScriptObject* o : other.mItems) {
        if (other.mOwn)
            AddOwn(AsOwnShip(o));
        else
            AddOther(o);
    }
    // Needed for an empty source, where no add has set the flag.
    mOwn = other.mOwn;
}

bool ShipSelection::AnyAccepts(const TacticalCommand* command, cScriptObject* target) const
{
    if (!command)
        return false;
    return std::any_of(mItems.begin(), mItems.end(), [&](cScriptObject* o) { return command->CanApply(o, target); });
}

int ShipSelection::CommandState(const TacticalCommand* command) const
{
    if (!command || command->Disabled() || mItems.empty())
        return 0;
    int accepting = 0, running = 0;
    for (cScriptObject* o : mItems) {
        if (command->CanApply(o, nullptr))
            ++accepting;
        if (command->RunBy(o))
            ++running;
    }
    if (accepting == 0)
        return 0;
    // Acceptance was tested first: three entries that all run the command but no longer accept it
    // give 0; with one accepting they give 2, and with only two running 1.
    return running == Count() ? 2 : 1;
}
