// Operations of a ship that exist to tell the scripts what happens to it: arriving at and entering a
// dock, and entering and leaving the scene's script areas.
#include "script/core/script.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tarea.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/entities/ship.h"

namespace {

// A mission event with "ship" and "location" (the dock target).
void RaiseMissionEvent(TShip* ship, const char* name, TShip* location)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents || !ActiveMissionScript)
        return;
    ScriptArgs args;
    args.SetVar("ship", cScriptObject::IdValue(ship));
    args.SetVar("location", cScriptObject::IdValue(location));
    ActiveMissionScript->RaiseEvent(&args, name, true);
}

bool GuideValid(const TShip& ship)
{
    const TShip* target = ship.State.DockTarget;
    return target && ship.State.DockGuide >= 0 && ship.State.DockGuide < target->GuideCount;
}

}  // namespace

void TShip::OnArriving()
{
    if (!GuideValid(*this))
        return;
    State.Docking = 3;
    RaiseMissionEvent(this, "Arriving", State.DockTarget);
    TacticalMessage(1310, this).ServerSend();
}

void TShip::OnDocked()
{
    if (!GuideValid(*this))
        return;
    TShip* target = State.DockTarget;
    const bool breach = target->Guides[State.DockGuide].Type == GuideBreach;
    // A boat at a dock hands over what it carries: its captain's experience, its crew, its record.
    if (!breach)
        target->ReceiveBoat(this);
    State.Docking = 4;
    RaiseMissionEvent(this, breach ? "Breached" : "Docked", target);
    TacticalMessage(1330, this).ServerSend();
    WarnDocked(target);
}

void TShip::WarnDocked(TShip* target)
{
    TWeapon* squadron = CarrierShot ? CarrierShot->Weapon : nullptr;
    if (CraftKind == 4 && squadron) {
        if (IsPlayerRace()) {
            // Home at its carrier as the squadron's last craft out: the squadron is back; at another
            // ship: it has docked there.
            if (target == squadron->Ship) {
                if (squadron->Shots.Count == 1)
                    RaiseShipWarning(target, 40, squadron);
            } else {
                RaiseShipWarning(target, 37, squadron);
            }
        } else if (IsEnemyOfPlayer() && target->IsPlayerRace()) {
            RaiseShipWarning(target, 82, squadron);
        }
    } else if (CraftKind == 6 && IsPlayerRace() && Scene) {
        for (const TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s != this && s->CraftKind == 6 && s->CarrierShot && s->IsPlayerRace())
                return;
        RaiseShipWarning(target, 2);
    }
}

void TShip::UpdateAreas()
{
    if (!Scene || !UShipPtr || UShipPtr->Behaviour != 0 || LongRangeProgress > 0.0f)
        return;
    const int32_t race = RaceIndex() < 0 ? 0 : RaceIndex();
    for (int32_t i = 0; i < ShipAreaCount && i < SceneAreaCount; ++i) {
        const TArea* area = Scene->Areas[i];
        uint8_t inside = 0;
        if (area && area->Set)
            inside = Vec3Distance(Position(), area->Position()) <= area->Radius ? 1 : 0;
        if (inside == Areas[i])
            continue;
        Areas[i] = inside;
        if (!area || !area->Set || !Scene->ScriptEvents)
            continue;  // an area switched off clears the flag without an event
        ScriptArgs args;
        args.SetVar("area", float(i));
        RaiseShipEvent(this, &args, inside ? "AreaEntered" : "AreaLeft", race, nullptr);
    }
}

bool TShip::UpdateDockingStage()
{
    const int32_t stage = State.Docking;
    if (stage != 2 && stage != 3 && stage != 5)
        return true;
    // A client rides the dock moves; the stage changes reach it as messages.
    if (NetIsClient() || !GuideValid(*this))
        return false;
    TShip* target = State.DockTarget;
    ShipGuide& guide = target->Guides[State.DockGuide];
    if (stage == 2) {
        if (!MvPos.Moving) {
            OnArriving();
            State.DockOpen = 0;
        }
        return false;
    }
    if (stage == 3) {
        if (!State.DockOpen) {
            if (guide.Open) {
                MoveToDockInner();
                State.DockOpen = 1;
            }
        } else if (!MvPos.Moving) {
            OnDocked();
        } else if (guide.Type == GuideBreach && !guide.Breached && Vec3Distance(MvPos.Pos, guide.Inner) <= Radius()) {
            PlayDockEffect();
        }
        return false;
    }
    // Stage 5, the launch: out through the open guide to its outer point, where the ship is free.
    if (!State.DockOpen) {
        if (guide.Open) {
            MoveToDockOuter();
            State.DockOpen = 1;
        }
        return false;
    }
    if (MvPos.Moving)
        return false;
    RaiseMissionEvent(this, "Launched", target);
    if (CarrierShot && CarrierShot->Weapon && IsPlayerRace() && target->Warnings)
        RaiseShipWarning(target, CarrierShot->Weapon->Mode == 0 ? 39 : 35);
    Undock();
    return true;
}
