// Docking at another ship's guides: handing out a free guide, the two dock moves, breaching, opening
// the docks, and undocking with the messages that pass each step to the clients.
#include <cmath>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "script/core/script.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// True when the ship has a dock target and its guide index lies within that target's guides. The
// dock moves and the breach check this before they index Guides.
bool HasGuide(const TShip& ship)
{
    const TShip* target = ship.State.DockTarget;
    return target && ship.State.DockGuide >= 0 && ship.State.DockGuide < target->GuideCount;
}

// How long a dock move lasts for a class of that velocity.
float DockMoveDuration(const UShipClass* cls)
{
    // Velocity 30 gives v = 1 and a duration of 3 + u. Speed counts only through its tenth root:
    // velocity 300 gives v = 10, and 3 / 1.26 is about 2.4 for u = 0. A missing class or zero
    // velocity skips the division.
    const float v = (cls ? cls->Velocity : 0.0f) / 30.0f;
    const float u = RandUnit();
    return v > 0.0f ? (3.0f + u) / std::pow(v, 0.1f) : 3.0f + u;
}

}  // namespace

// Books a random free guide of the given kind by writing the ship into it, so the next caller no
// longer finds it free. Returns null when the ship is null or this ship itself, when the shield
// rules bar it, or when no guide is free.
ShipGuide* TShip::TakeGuide(TShip* ship, int32_t kind)
{
    if (!ship || ship == this)
        return nullptr;
    // A hull shield (raised, radius 0) lets only the own race and friends in; without one, kind 2 is
    // never handed out.
    const bool hullShield = ShieldRaised() && !(ShieldRadius() > 0.0f);
    if (hullShield) {
        // Under a hull shield kind 2 skips the race test, so a ship of any race can be given one.
        if (kind != 2 && ship->RaceIndex() != RaceIndex() && !ship->IsFriendOf(this))
            return nullptr;
    } else if (kind == 2) {
        return nullptr;
    }
    int32_t free = 0;
    for (int32_t i = 0; i < GuideCount; ++i)
        if (Guides[i].Type == kind && !Guides[i].Ship)
            ++free;
    if (free == 0)
        return nullptr;
    // With Rand() in 0 to 32767 this gives 0 to free - 1. For 3 free guides and a draw of 20000,
    // 60000 / 32768 is 1, so the loop below passes one free guide and takes the second.
    int32_t n = free * Rand() / 32768;
    for (int32_t i = 0; i < GuideCount; ++i) {
        if (Guides[i].Type != kind || Guides[i].Ship)
            continue;
        if (n-- == 0) {
            Guides[i].Ship = ship;
            return &Guides[i];
        }
    }
    return nullptr;
}

bool TShip::IsDocked() const
{
    // Craft of kind 8 count as docked only in state 5, the state a launch sets; the others count
    // from 2 through 5.
    if (CraftKind == 8)
        return State.Docking == 5;
    return State.Docking >= 2 && State.Docking <= 5;
}

void TShip::MoveToDockOuter()
{
    if (!HasGuide(*this))
        return;
    // The duration depends on the class of the moving ship, while the end point comes from the
    // target's guide.
    MvPos.MoveTo(DockMoveDuration(Class()), State.DockTarget->Guides[State.DockGuide].Outer);
    TacticalMessage(1360, this).ServerSend();
}

void TShip::MoveToDockInner()
{
    if (!HasGuide(*this))
        return;
    MvPos.MoveTo(DockMoveDuration(Class()), State.DockTarget->Guides[State.DockGuide].Inner);
    TacticalMessage(1320, this).ServerSend();
}

void TShip::PlayDockEffect()
{
    if (!HasGuide(*this))
        return;
    TShip* target = State.DockTarget;
    // The breach is recorded on the target's guide, not on the ship that docks.
    target->Guides[State.DockGuide].Breached = 1;
    if (CraftKind == 4 && TheUniverse) {
        const CrewDef& crew = TheUniverse->Crew;
        target->CommandoBattleTime = crew.CommandoBattlePeriod;
        // A unit random value from 0 to 1 spreads the scan time between 0.7 and 1.3 of its period.
        target->CommandoScanTime = (0.7f + 0.6f * RandUnit()) * crew.CommandoScanPeriod;
    }
    TacticalMessage(1340, this).ServerSend();
}

void TShip::ShowAttachPointEffects()
{
    // Every guide of the dock type is opened, occupied or not, and one message covers them all.
    for (int32_t i = 0; i < GuideCount; ++i)
        if (Guides[i].Type == GuideDock)
            Guides[i].Open = 1;
    TacticalMessage(1191, this).ServerSend();
}

bool TShip::Undock()
{
    // Clients are told only when LeaveDock reports success.
    if (!LeaveDock())
        return false;
    TacticalMessage(1370, this).ServerSend();
    return true;
}

void TShip::UndockFromPoint(ShipGuide* guide)
{
    if (!guide || !guide->Ship)
        return;
    // The occupant leaves, not this ship. It is kept in a local so that the message does not
    // depend on what guide->Ship holds after LeaveDock.
    TShip* ship = guide->Ship;
    if (ship->LeaveDock())
        TacticalMessage(1370, ship).ServerSend();
}

// ---- launching out of a carrier ------------------------------------------------------------------------------

bool TShip::BeginDockOut(TShip* carrier, ShipGuide* given)
{
    CmdAttackedDev = nullptr;
    if (!carrier)
        carrier = State.DockTarget;
    if (!carrier || carrier == this)
        return false;
    // In state 1 or 2 at this same carrier the ship only leaves the dock. The false result keeps
    // DockOut from sending a launch message.
    if (State.DockTarget == carrier && (State.Docking == 1 || State.Docking == 2)) {
        LeaveDock();
        return false;
    }
    // A ship in states 3 to 5 at this carrier with a valid guide launches from that guide; any
    // other must first get a guide and be placed at it.
    const bool inside = State.DockTarget == carrier && State.Docking >= 3 && State.Docking <= 5 && HasGuide(*this);
    if (!inside) {
        if (State.Docking != 0 || State.DockTarget)
            LeaveDock();
        int32_t index = -1;
        if (given) {
            index = int32_t(given - carrier->Guides);
            if (index < 0 || index >= carrier->GuideCount) {
                LogPrint("Ship \"%s\": a launch through a guide of another ship is refused\n", Name());
                return false;
            }
            // Another ship holding the requested guide is undocked first, so that its own dock
            // state is dealt with before the guide is overwritten.
            if (given->Ship && given->Ship != this)
                carrier->UndockFromPoint(given);
            given->Ship = this;
        } else {
            // A hull shield lets only the carrier's own race and its friends out.
            const bool hullShield = carrier->ShieldRaised() && !(carrier->ShieldRadius() > 0.0f);
            if (hullShield && RaceIndex() != carrier->RaceIndex() && !IsFriendOf(carrier))
                return false;
            int32_t free = 0;
            for (int32_t i = 0; i < carrier->GuideCount; ++i)
                if (carrier->Guides[i].Type == GuideDock && !carrier->Guides[i].Ship)
                    ++free;
            if (free == 0)
                return false;
            int32_t n = free * Rand() / 32768;
            // The order of the tests matters: n drops only on free dock guides, because && stops
            // before n-- on the others. With 2 free and a draw of 16384, n is 1 and the second
            // free guide is chosen.
            for (int32_t i = 0; i < carrier->GuideCount && index < 0; ++i)
                if (carrier->Guides[i].Type == GuideDock && !carrier->Guides[i].Ship && n-- == 0)
                    index = i;
            if (index < 0)
                return false;
            carrier->Guides[index].Ship = this;
        }
        SObject::SetParent(carrier);
        State.DockTarget = carrier;
        State.DockGuide = index;
        const ShipGuide& guide = carrier->Guides[index];
        SetPosition(guide.Inner, guide.OutRot0);
        // A disabled ship is switched on here. State 4 holds only until the engine check below is
        // done, after which Docking becomes 5.
        if (!SObject::Enabled) {
            SObject::Enabled = true;
            State.Docking = 4;
            Dirty = true;
        }
    }
    if (!EngineInUse())
        UpdateEnergyAndEngine();
    State.Docking = 5;
    State.DockOpen = 0;
    // The event comes after the dock state is set, so a handler finds the ship already in state 5
    // at its carrier.
    if (Scene && Scene->ScriptEvents && ActiveMissionScript) {
        ScriptArgs args;
        args.SetVar("ship", cScriptObject::IdValue(this));
        args.SetVar("location", cScriptObject::IdValue(carrier));
        ActiveMissionScript->RaiseEvent(&args, "Launching", true);
    }
    return true;
}

bool TShip::DockOut(TShip* carrier, ShipGuide* guide)
{
    if (!BeginDockOut(carrier, guide))
        return false;
    // The target is read again after BeginDockOut, which has raised a script event by then; if the
    // ship has no target any more, guide 0 is sent.
    const TShip* target = State.DockTarget;
    TacticalMessage(1350, this).Object(carrier).U8(uint8_t(target ? State.DockGuide : 0)).ServerSend();
    return true;
}

// ---- dock doors ---------------------------------------------------------------------------------------------

void TShip::UpdateDockDoors(bool combat)
{
    for (int32_t i = 0; i < GuideCount; ++i) {
        ShipGuide& guide = Guides[i];
        if (!guide.Name[0]) {
            if (!guide.Link)
                guide.Open = 1;  // no doors
            continue;  // a linked guide opens with the first guide of its dock
        }
        // Outside combat the named parts are only given a speed, and Open keeps its value.
        if (!combat) {
            SetPartSpeed(guide.Name, 2.0f);
            continue;
        }
        // One ship at the named guide or at any guide linked to it makes the whole dock occupied.
        // The search starts at i + 1, so linked guides must stand after the guide they link to.
        bool occupied = guide.Ship != nullptr;
        for (int32_t k = i + 1; k < GuideCount && !occupied; ++k)
            occupied = Guides[k].Link == &guide && Guides[k].Ship;
        SetPartState(guide.Name, !occupied, false, 2.0f);
        // Open turns 1 only once the parts have reached their end, not while they still move. If
        // guide 0 is free but guide 1, linked to it, holds a ship, both become open at that
        // moment; when the dock empties, both go back to 0 at once.
        const int32_t open = occupied && PartsAtEnd(guide.Name, false) ? 1 : 0;
        guide.Open = open;
        for (int32_t k = i + 1; k < GuideCount; ++k)
            if (Guides[k].Link == &guide)
                Guides[k].Open = open;
    }
}
