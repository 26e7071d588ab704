// The decision maker of a race's own ship and its turn: the fire order or the best hostile in gun range
// gets the guns, the shield goes up while hostiles are near, the orders become the ship's motions and
// an engine is kept running.
#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t ForbidMovement = 0x1;
constexpr uint32_t ForbidTerritory = 0x10;
constexpr uint32_t ForbidWeapons = 0x20;
constexpr uint32_t ForbidFireBack = 0x40;
constexpr uint32_t ForbidAmmoOnOrder = 0x80;
constexpr uint32_t ForbidMissilesOnOrder = 0x100;
constexpr uint32_t ForbidSquadronsOnOrder = 0x200;
constexpr uint32_t ForbidAutoGuns = 0x400;
constexpr uint32_t ForbidShields = 0x800;
constexpr uint32_t ForbidEngines = 0x2000;
constexpr uint32_t ForbidAutoEngine = 0x4000;
constexpr uint32_t PlayerControlBits = 0x2821;

bool Alive(const TShip* ship) { return ship && !ship->MarkedForDeletion && ship->State.Condition < 2; }

// A ship still worth fighting for the unit's race: alive, not disabled or abandoned (a crew that left
// its ship leaves a hulk of behaviour 2), and a hostile unit of the race AI.
bool Fighting(const TAIUnit& unit, const TShip* ship)
{
    if (!Alive(ship) || ship->State.Condition != 0 || !unit.RaceAI)
        return false;
    const int32_t i = ship->AIUnitIndex;
    const TAIUnit* other = i > 0 && i < UnitSlots ? unit.RaceAI->Units[i] : nullptr;
    return other && other->Mode == UnitHostile;
}

double Now(const TAIUnit* unit) { return unit->Scene ? unit->Scene->Time : 0.0; }

int32_t RangeClass(const TAIUnit* unit, const TShip* other)
{
    if (!unit->Scene || !other || unit->Index < 1 || other->AIUnitIndex < 1 || other->AIUnitIndex >= UnitSlots)
        return unit->Ship && other ? unit->Ship->RangeCategoryTo(other) : 0;
    return unit->Scene->DistanceCategory[unit->Index][other->AIUnitIndex];
}

}  // namespace

void TAICommand::RemoveAwayFrom(const TShip* ship)
{
    for (int32_t i = 0; i < 3; ++i)
        if (AwayFrom[i] == ship) {
            AwayFrom[i] = nullptr;
            AwayValue[i] = 0;
            return;
        }
}

TAIDecisionMaker::TAIDecisionMaker(TAIUnit* unit) : Unit(unit)
{
    if (TheUniverse) {
        Command.MoveIntensity = TheUniverse->AI.MoveToIntensity;
        Command.AwayFromIntensity = TheUniverse->AI.AwayFromIntensity;
    }
    if (unit && unit->RaceAI)
        unit->RaceAI->LinkDecisionMaker(this);
    if (unit && unit->Ship)
        unit->Ship->State.ClosingCount = 0;
}

TAIDecisionMaker::~TAIDecisionMaker()
{
    if (Unit && Unit->RaceAI)
        Unit->RaceAI->UnlinkDecisionMaker(this);
}

void TAIDecisionMaker::SetPlayerControl(bool on) { Forbid = on ? PlayerControlBits : 0; }

uint32_t ApplyForbidPattern(uint32_t forbid, int32_t kind, const char* pattern)
{
    static const uint32_t bits[5][5] = {
        {0x1, 0x2, 0x4, 0x8, 0x10}, {0x20, 0x40, 0x100, 0x200, 0x400}, {0x800, 0}, {0x2000, 0x4000}, {0, 0}};
    static const int32_t positions[5] = {5, 5, 2, 2, 2};
    if (kind < 0 || kind > 4 || !pattern)
        return forbid;
    for (int32_t i = 0; i < positions[kind] && pattern[i]; ++i) {
        const char c = pattern[i];
        if (c != '0' && c != '1' && c != 'x')
            break;
        if (c == '1')
            forbid |= bits[kind][i];
        else if (c == '0')
            forbid &= ~bits[kind][i];
    }
    return forbid;
}

void TAIDecisionMaker::RecallSquadrons()
{
    TAIUnit& u = *Unit;
    for (int32_t w = 0; w < u.WeaponCount; ++w) {
        // (A weapon that left the battle since the last condition turn leaves its place empty.)
        TWeapon* launcher = u.Weapons[w] ? u.Weapons[w]->AsWeapon() : nullptr;
        if (!launcher || launcher->WeaponKind() != ShotKind::EndFighter)
            continue;
        launcher->SetActive(false, false);
        launcher->SetMode(SquadCode::Home, nullptr, false);
    }
}

void TAIDecisionMaker::ForgetShip(TShip* ship, bool deleting)
{
    if (LeaderUnit && LeaderUnit->Ship == ship)
        StopFollowing();
    if (FireTarget == ship)
        FireTarget = nullptr;
    TAICommand& c = Command;
    if (c.MoveToShip == ship && c.Hunting) {
        // A hunting move takes its next prey at once, and its fire order follows; without another
        // hostile ship in sight the hunt waits for one and the fire order ends.
        TShip* next = Unit->RaceAI && Unit->Ship ? NearestHostile(ship) : nullptr;
        c.MoveToShip = next;
        if (c.FireTo == ship) {
            c.FireTo = next;
            c.FireActive = next != nullptr;
        }
    } else if (c.MoveToShip == ship) {
        if (deleting) {
            c.MoveActive = 0;
            c.MoveToShip = nullptr;
        } else {
            // The ship left alive: fly on to where it was, at the middle of the order's range class.
            const Vec3 at = ship->Position();
            Vec3 toward = Unit->Ship ? Unit->Ship->Position() - at : Vec3{0.0f, 0.0f, 0.0f};
            const float length = Vec3Length(toward);
            const int32_t r = std::clamp(c.MoveRange, 1, 5);
            const float mid = TheUniverse ? TheUniverse->Cats.Ranges[r].Middle : 0.0f;
            c.MoveToPosition = length > 0.0f ? at + toward * (mid / length) : at;
            c.MoveToShip = nullptr;
        }
    }
    c.RemoveAwayFrom(ship);
    c.RemoveAwayFrom(ship);
    c.RemoveAwayFrom(ship);
    // A fire order ends with its target: an order without a ship cannot be kept (nor saved).
    if (c.FireTo == ship && deleting) {
        c.FireActive = 0;
        c.FireTo = nullptr;
    }
    if (c.Guard == ship) {
        c.GuardActive = 0;
        c.Guard = nullptr;
    }
}

void TAIDecisionMaker::Turn()
{
    if (!Unit->Ship)
        return;
    WeaponsTurn();
    ShieldsTurn();
    MovementTurn();
    EnginesTurn();
}

float TAIDecisionMaker::TargetPriority(const TShip* ship, float value) const
{
    const int32_t i = ship ? ship->AIUnitIndex : 0;
    if (i < 1 || i >= UnitSlots || !Unit->Ship || !TheUniverse)
        return value;
    const double now = Now(Unit);
    auto shotWithin = [&](const TShip* target, double seconds) {
        return target && target->ShotByUnits[i] > 0.0 && target->ShotByUnits[i] > now - seconds;
    };
    if (shotWithin(Unit->Ship, 3.0))
        value *= TheUniverse->AI.ShotByModifer;
    // A follower weighs the targets of its leader: in a type 1 formation while the leader has a fire
    // order, what shot at the leader or what the leader's guns aim at; in type 2 what shot at the leader.
    const TAIUnit* leader = LeaderUnit;
    const TAIDecisionMaker* lead = leader ? leader->DecisionMaker.get() : nullptr;
    if (lead && leader->Ship && (lead->FormationType == 1 || lead->FormationType == 2)) {
        bool hit = shotWithin(leader->Ship, 10.0);
        if (lead->FormationType == 1) {
            for (int32_t w = 0; w < leader->WeaponCount && !hit; ++w) {
                const TWeapon* gun = leader->Weapons[w]->AsWeapon();
                const UDeviceType* type = leader->Weapons[w]->Type();
                hit = gun && type && type->Weapon.End.A == 1 && gun->Target == ship;
            }
            if (!lead->Command.FireActive)
                hit = false;
        }
        if (hit)
            value *= 1.0f + TheUniverse->AI.FormationTargetModifier * FormIntensity;
    }
    if (Command.GuardActive && shotWithin(Command.Guard, 3.0))
        value *= TheUniverse->AI.FormationTargetModifier;
    return value;
}

namespace {

// The damage-table kind a fire order's purpose selects: 1 shield drain, 2 hull, 3 device; the other
// purposes aim at the hull.
int32_t KindOfPurpose(int32_t purpose) { return purpose == 1 ? DamageDrain : purpose == 3 ? DamageDevice : DamageHull; }

bool UsesAmmo(const UDeviceType* type) { return type && type->Weapon.CountDec != 0; }

void SwitchOnAt(TDevice* device, TShip* target)
{
    TWeapon* w = device->AsWeapon();
    if (!w)
        return;
    if (!w->IsActive())
        w->SetActive(true, false);
    w->DeactOnFire = 0;
    w->FollowsRun = 0;  // the fire order holds it on now, whatever the ship's run does
    if (w->Target != target)
        w->SetTarget(target, false);
}

// A squadron is sent to attack the ship (the launcher's order changes only when it is another).
void SendSquadron(TDevice* device, TShip* target)
{
    if (TWeapon* w = device->AsWeapon())
        w->SetMode(SquadCode::Attack, target, false);
}

}  // namespace

void TAIDecisionMaker::WeaponsTurn()
{
    if (!Enabled || (Forbid & ForbidWeapons))
        return;
    TAIUnit& u = *Unit;
    float budget = u.WeaponBudget;
    bool taken[UnitMaxWeapons] = {}, on[UnitMaxWeapons] = {};
    FireCount = 0;
    FireTarget = nullptr;
    auto enter = [&](int32_t w, TShip* target, float value) -> TAIFireEntry* {
        taken[w] = true;
        if (FireCount >= MaxFireEntries)
            return nullptr;
        TAIFireEntry& e = FireList[FireCount++];
        e = TAIFireEntry{1, w, target, value, 0};
        return &e;
    };
    auto fire = [&](int32_t w, TShip* target, TAIFireEntry* e) {
        SwitchOnAt(u.Weapons[w], target);
        budget -= u.Weapons[w]->Type()->Weapon.Charge;
        on[w] = true;
        if (e)
            e->Fired = 1;
    };

    // A weapon whose target the player or a script chose keeps it while the target lasts: no step below
    // takes it for another target or switches it off. It draws on the budget as it charges.
    for (int32_t w = 0; w < u.WeaponCount; ++w) {
        TWeapon* gun = u.Weapons[w]->AsWeapon();
        if (gun && gun->HandPicked && gun->IsActive() && gun->Target) {
            taken[w] = on[w] = true;
            budget -= gun->Type() ? gun->Type()->Weapon.Charge : 0.0f;
        }
    }

    // 1. The fire order, while its target lies at the close or medium range class.
    TShip* target =
        Command.FireActive && Alive(Command.FireTo) && Command.FireTo->State.Condition == 0 ? Command.FireTo : nullptr;
    if (target && u.WeaponCount == 0 && !NoWeaponNoted) {
        // An order to fire given to a ship that carries no weapon: the order stands and the ship moves
        // on with it, but nothing fires. Said once, as a fault of the mission or the data set.
        NoWeaponNoted = 1;
        LogPrint("Ship \"%s\" is ordered to fire at \"%s\" but carries no weapon: it cannot fire\n", u.Ship->Name(),
                 target->Name());
    }
    const int32_t targetIndex = target ? target->AIUnitIndex : 0;
    const int32_t orderClass = target ? RangeClass(&u, target) : 0;
    if (target && (orderClass == 2 || orderClass == 3) && targetIndex > 0 && targetIndex < UnitSlots) {
        FireTarget = target;
        const int32_t c = GunClassSlot(orderClass);
        // The guns that do most of the purpose's kind of damage, best first, while the budget lasts;
        // the number of guns chosen.
        auto orderGuns = [&](int32_t kind) {
            int32_t chosen = 0;
            for (;;) {
                int32_t best = -1;
                float bestValue = 0.0f;
                for (int32_t w = 0; w < u.WeaponCount; ++w) {
                    if (taken[w] || !u.Usable[w][c] || ((Forbid & ForbidAmmoOnOrder) && UsesAmmo(u.Weapons[w]->Type())))
                        continue;
                    const float v = u.Damage[w][targetIndex][c][kind];
                    if (v > bestValue) {
                        best = w;
                        bestValue = v;
                    }
                }
                if (best < 0)
                    break;
                ++chosen;
                TAIFireEntry* e = enter(best, target, bestValue);
                if (budget < u.Weapons[best]->Type()->Weapon.Charge) {
                    // Beyond the budget only a group that draws no reserve may still switch the gun on.
                    if (u.Ship->Energy.ConsumptionType[DeviceWeapon] == 0)
                        fire(best, target, e);
                    break;
                }
                fire(best, target, e);
            }
            return chosen;
        };
        // While the target's shield holds, no gun may harm its hull or devices: the guns then drain
        // the shield first, or the order would keep every gun silent.
        const int32_t kind = KindOfPurpose(Command.FirePurpose);
        if (orderGuns(kind) == 0 && kind != DamageDrain)
            orderGuns(DamageDrain);
        // Missile launchers and squadrons that list the order's purpose go for its target when it is
        // worth a missile, or a squadron that is free for it.
        for (int32_t w = 0; w < u.WeaponCount; ++w) {
            const UDeviceType* type = u.Weapons[w]->Type();
            const int32_t purpose = Command.FirePurpose;
            if (on[w] || !type || purpose < 1 || purpose > 6 || !type->Weapon.Purpose[purpose] ||
                !u.Evals[w][targetIndex].Attackable)
                continue;
            if (type->Weapon.End.A == ShotKind::EndArea && !(Forbid & ForbidMissilesOnOrder)) {
                SwitchOnAt(u.Weapons[w], target);
                on[w] = taken[w] = true;
            } else if (type->Weapon.End.A == ShotKind::EndFighter && !(Forbid & ForbidSquadronsOnOrder) &&
                       u.Launchers[w].AttackState) {
                SendSquadron(u.Weapons[w], target);
                on[w] = taken[w] = true;
            }
        }
    }

    // 2. Automatic guns at the best hostile target each, while energy is left.
    if (!(Forbid & ForbidAutoGuns) && budget > 0.0f) {
        TShip* gunTarget[UnitMaxWeapons] = {};
        float priority[UnitMaxWeapons] = {};
        const double now = Now(&u);
        for (int32_t w = 0; w < u.WeaponCount; ++w) {
            const UDeviceType* type = u.Weapons[w]->Type();
            if (taken[w] || !type || type->Weapon.End.A != 1 || UsesAmmo(type) || type->Weapon.Purpose[5] ||
                type->Weapon.Purpose[6])
                continue;
            for (int32_t i = 1; i < UnitSlots; ++i) {
                const TAIUnit* o = u.RaceAI->Units[i];
                if (!o || o == &u || o->Mode != UnitHostile || !o->DevicesKnown || !Fighting(u, o->Ship))
                    continue;
                const TShip* ship = o->Ship;
                if (ship->Class() && ship->Class()->Absorb > 0.0f)
                    continue;
                if (Command.FireActive && ship == Command.FireTo)
                    continue;
                if ((Forbid & ForbidFireBack) && !(u.Ship->ShotByUnits[i] > 0.0 && u.Ship->ShotByUnits[i] > now - 10.0))
                    continue;
                const int32_t rc = RangeClass(&u, ship);
                if ((rc != 2 && rc != 3) || !u.Usable[w][GunClassSlot(rc)])
                    continue;
                bool forbidden = false;
                for (int32_t p = 1; p <= 6; ++p)
                    forbidden = forbidden || (type->Weapon.Purpose[p] && o->ForbidFirePurp[p]);
                if (forbidden)
                    continue;
                const float* d = u.Damage[w][i][GunClassSlot(rc)];
                const float hullLeft =
                    ship->Class() && ship->UShipPtr ? ship->Class()->HPmax - ship->UShipPtr->HullDamage : 0.0f;
                const float value =
                    d[DamageDrain] * 100.0f + (hullLeft > 0.0f ? d[DamageHull] / hullLeft : 0.0f) + d[DamageDevice];
                const float p = TargetPriority(ship, value);
                if (!gunTarget[w] || p > priority[w]) {
                    gunTarget[w] = o->Ship;
                    priority[w] = p;
                }
            }
        }
        for (;;) {
            int32_t best = -1;
            for (int32_t w = 0; w < u.WeaponCount; ++w)
                if (!taken[w] && gunTarget[w] && (best < 0 || priority[w] > priority[best]))
                    best = w;
            if (best < 0)
                break;
            TAIFireEntry* e = enter(best, gunTarget[best], priority[best]);
            if (budget >= u.Weapons[best]->Type()->Weapon.Charge)
                fire(best, gunTarget[best], e);
        }
    }

    // 3. A gun left without a target stops after its next firing; a missile launcher takes the
    // hostile unit its blast gains most against, or stops.
    for (int32_t w = 0; w < u.WeaponCount; ++w) {
        TWeapon* weapon = u.Weapons[w]->AsWeapon();
        const UDeviceType* type = u.Weapons[w]->Type();
        if (on[w] || !weapon || !type)
            continue;
        if (type->Weapon.End.A == 1 && !type->Weapon.Purpose[5]) {
            if (weapon->IsActive())
                weapon->DeactOnFire = 1;
        } else if (type->Weapon.End.A == 3 && !(Forbid & (ForbidMissilesOnOrder | ForbidAutoGuns))) {
            TShip* best = nullptr;
            float bestGain = 0.0f;
            for (int32_t j = 1; j < UnitSlots; ++j) {
                const TAILauncherEval& e = u.Evals[w][j];
                const TAIUnit* o = u.RaceAI->Units[j];
                if (!e.Attackable || !o || !Fighting(u, o->Ship))
                    continue;
                const float gain = e.Gain[DamageDrain] * 100.0f + e.Gain[DamageHull] + e.Gain[DamageDevice];
                if (!best || gain > bestGain) {
                    best = o->Ship;
                    bestGain = gain;
                }
            }
            if (best) {
                SwitchOnAt(u.Weapons[w], best);
                if (FireCount < MaxFireEntries)
                    FireList[FireCount++] = TAIFireEntry{1, w, best, bestGain, 1};
            } else if (weapon->IsActive()) {
                weapon->SetActive(false, false);
            }
        } else if (type->Weapon.End.A == ShotKind::EndFighter &&
                   !(Forbid & (ForbidSquadronsOnOrder | ForbidAutoGuns)) && u.Launchers[w].AttackState) {
            // A squadron free for a new task attacks the hostile unit it gains most against, or
            // comes home.
            TShip* best = nullptr;
            float bestGain = 0.0f;
            for (int32_t j = 1; j < UnitSlots; ++j) {
                const TAILauncherEval& e = u.Evals[w][j];
                const TAIUnit* o = u.RaceAI->Units[j];
                if (!e.Attackable || !o || !Fighting(u, o->Ship))
                    continue;
                const float gain = e.Gain[DamageHull] + e.Gain[DamageDevice];
                if (!best || gain > bestGain) {
                    best = o->Ship;
                    bestGain = gain;
                }
            }
            if (best) {
                SendSquadron(u.Weapons[w], best);
                if (FireCount < MaxFireEntries)
                    FireList[FireCount++] = TAIFireEntry{1, w, best, bestGain, 1};
            } else {
                weapon->SetMode(SquadCode::Home, nullptr, false);
            }
        }
    }
}

void TAIDecisionMaker::ShieldsTurn()
{
    TAIUnit& u = *Unit;
    if (!Enabled || (Forbid & ForbidShields) || !u.Shield)
        return;
    // Wanted while hostile squadrons are about (range classes 2 to 4) or a hostile ship is within the
    // shield distance.
    bool wanted = false;
    for (int32_t c = 2; c <= 4 && !wanted; ++c)
        wanted = u.Squadrons[c][0] > 0;
    const float reach = TheUniverse ? TheUniverse->AI.ShieldOnDistance : 0.0f;
    for (int32_t i = 1; i < UnitSlots && !wanted && u.Scene && u.Index >= 1; ++i) {
        const TAIUnit* other = u.RaceAI->Units[i];
        if (!other || other->Mode != UnitHostile || !Alive(other->Ship) || u.Scene->DistanceCategory[u.Index][i] == 0)
            continue;
        wanted = u.Scene->Distance[u.Index][i] <= reach;
    }
    const double now = Now(&u);
    if (wanted) {
        if (!u.Shield->IsActive())
            u.Shield->SetActive(true, false);
        ShieldOnTime = float(now);
    } else if (u.Shield->IsActive() && now - ShieldOnTime >= (TheUniverse ? TheUniverse->AI.ShieldHoldTime : 0.0f)) {
        u.Shield->SetActive(false, false);
    }
}

TShip* TAIDecisionMaker::NearestHostile(const TShip* except) const
{
    TAIUnit& u = *Unit;
    TShip* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 1; i < UnitSlots; ++i) {
        TAIUnit* other = u.RaceAI->Units[i];
        if (!other || other == &u || other->Ship == except || other->Mode != UnitHostile || !other->Seen ||
            !Fighting(u, other->Ship))
            continue;
        const float d = Vec3Distance(u.Ship->Position(), other->Ship->Position());
        if (!best || d < bestDistance) {
            best = other->Ship;
            bestDistance = d;
        }
    }
    return best;
}

void TAIDecisionMaker::OrdersIntoMotions()
{
    TAIUnit& u = *Unit;
    TAICommand& cmd = Command;
    if (cmd.MoveActive && cmd.Hunting && !Fighting(u, cmd.MoveToShip)) {
        // A prey still in the battle but out of sight stays the prey until another hostile ship is
        // seen: the hunter flies to where it was last seen (below).
        TShip* next = NearestHostile();
        cmd.MoveToShip = next || !Alive(cmd.MoveToShip) ? next : cmd.MoveToShip;
        if (cmd.FireActive && cmd.MoveToShip)
            cmd.FireTo = cmd.MoveToShip;
    }
    if (cmd.MoveActive) {
        TShip* target = cmd.MoveToShip && Alive(cmd.MoveToShip) ? cmd.MoveToShip : nullptr;
        const int32_t range = std::clamp(cmd.MoveRange, 1, 5);
        const bool visible = target && (target->RaceIndex() == u.Race || target->IsDetectedBy(u.Race));
        const Vec3 goal = visible ? target->Position() : cmd.MoveToPosition;
        const float upper = TheUniverse ? TheUniverse->Cats.Ranges[range].Upper : 0.0f;
        // A far or unseen goal may be reached through a waypoint, which then replaces the move.
        bool waypoint = false;
        Vec3 via{};
        if ((cmd.MoveFlag & MovePath) && (!visible || Vec3Distance(u.Ship->Position(), goal) > upper) &&
            (visible || !cmd.MoveToShip || cmd.MoveProgress[0]) && FindWaypoint(goal, via)) {
            waypoint = true;
            const float value = Weight(via, cmd.MoveIntensity);
            if (cmd.MoveIntensity > 0.0f && value > 0.0f && MotionCount < MaxMotions)
                Motions[MotionCount++] = TAIMotion{0, 5, nullptr, 0, via, value, 2};
        }
        if (visible) {
            if (!waypoint)
                AddApproach(target, range, cmd.MoveIntensity, 2, true);
            // Where the ship was last seen: a ship that slips out of sight is pursued there.
            if (cmd.MoveToShip)
                cmd.MoveToPosition = target->Position();
            cmd.MoveProgress[0] = 1;
            if (!cmd.MoveProgress[1] && RangeClass(&u, target) == range) {
                cmd.MoveProgress[1] = 1;
                u.Events.Report(CoTargetReached, nullptr, target);
            }
        } else if (!cmd.Hunting || cmd.MoveToShip) {
            // A point, or a ship out of sight pursued where it was last seen (or, never seen, where it
            // was ordered to). A hunter too follows its prey there: it would otherwise wait where it
            // lost sight of it for a ship that never comes back into view.
            if (!waypoint && (!cmd.MoveToShip || cmd.MoveProgress[0]))
                AddPosition(cmd.MoveToPosition, cmd.MoveIntensity, 2, true);
            if (!cmd.MoveToShip && !cmd.MoveProgress[1] &&
                Vec3Distance(u.Ship->Position(), cmd.MoveToPosition) <= 200.0f) {
                cmd.MoveProgress[1] = 1;
                u.Events.Report(CoTargetReached);
            }
        }
    }
    if (cmd.KeepClearRange > 0)
        KeepClearOfHostiles();
    for (int32_t i = 0; i < 3; ++i)
        if (cmd.AwayFrom[i] && Alive(cmd.AwayFrom[i]))
            AddKeepAway(cmd.AwayFrom[i], std::clamp(cmd.AwayValue[i], 1, 5), cmd.AwayFromIntensity, 2);
    if (cmd.KeepClearRange > 0)
        TurnAwayFromHostiles();
    if (cmd.GuardActive && Alive(cmd.Guard))
        AddApproach(cmd.Guard, 2, cmd.GuardValue[1], 2, true);
    // A fire order without a move order closes on its target.
    if (!cmd.MoveActive && cmd.FireActive && Alive(cmd.FireTo))
        AddApproach(cmd.FireTo, 2, cmd.MoveIntensity, 2, true);
    // A follower flies to where its slot will be; with ForceRot it turns as its leader does. The turn
    // takes back only a forced orientation it gave itself, so a script's stays.
    TShip& ship = *u.Ship;
    if (LeaderUnit && LeaderUnit->DecisionMaker && LeaderUnit->Ship) {
        const Vec3 ahead = u.SlotPosition(2);
        if (FormIntensity > 0.0f) {
            const float value = Weight(ahead, FormIntensity);
            if (value > 0.0f && MotionCount < MaxMotions)
                Motions[MotionCount++] = TAIMotion{0, 5, nullptr, 0, ahead, value, 3};
        }
        PreviousDistance = PositionDistance;
        PositionDistance = Vec3Distance(ship.Position(), u.SlotPosition(1));
        PreviousPosition = u.SlotPosition(0);
        if (FormForceRot) {
            ship.ForcedRot = LeaderUnit->Ship->MvRotOrg.Pos;
            ship.ForcedRotSet = 1;
            ForcedRotGiven = 1;
            return;
        }
    }
    if (ForcedRotGiven) {
        ship.ForcedRotSet = 0;
        ForcedRotGiven = 0;
    }
}

void TAIDecisionMaker::KeepClearOfHostiles()
{
    TAIUnit& u = *Unit;
    TAICommand& cmd = Command;
    if (!u.Ship || !u.RaceAI)
        return;
    const int32_t range = std::clamp(cmd.KeepClearRange, 1, 5);
    const Vec3 at = u.Ship->Position();
    // A ship disabled or abandoned since is no longer one to keep clear of: its place is free.
    for (int32_t i = 0; i < 3; ++i)
        if (cmd.AwayFrom[i] && (!Alive(cmd.AwayFrom[i]) || cmd.AwayFrom[i]->State.Condition != 0)) {
            cmd.AwayFrom[i] = nullptr;
            cmd.AwayValue[i] = 0;
        }
    for (int32_t i = 1; i < UnitSlots; ++i) {
        const TAIUnit* other = u.RaceAI->Units[i];
        if (!other || other == &u || other->Mode != UnitHostile || !other->Seen || !Fighting(u, other->Ship))
            continue;
        TShip* hostile = other->Ship;
        const int32_t c = RangeClass(&u, hostile);
        if (c < 1 || c > range || std::find(cmd.AwayFrom, cmd.AwayFrom + 3, hostile) != cmd.AwayFrom + 3)
            continue;
        // An empty place, else the place of the farthest ship kept clear of when this one is nearer.
        int32_t slot = -1;
        for (int32_t k = 0; k < 3 && slot < 0; ++k)
            if (!cmd.AwayFrom[k])
                slot = k;
        if (slot < 0) {
            float farthest = Vec3Distance(at, hostile->Position());
            for (int32_t k = 0; k < 3; ++k)
                if (const float e = Vec3Distance(at, cmd.AwayFrom[k]->Position()); e > farthest) {
                    farthest = e;
                    slot = k;
                }
        }
        if (slot >= 0) {
            cmd.AwayFrom[slot] = hostile;
            cmd.AwayValue[slot] = range;
        }
    }
}

void TAIDecisionMaker::TurnAwayFromHostiles()
{
    TAIUnit& u = *Unit;
    if (!u.Ship || !TheUniverse)
        return;
    const TShip& ship = *u.Ship;
    const Vec3 at = ship.Position();
    // The way the ship's keep-away points push it, each as strongly as the integrator weighs it: fully
    // within the range class, fading out to the middle of the next.
    Vec3 away{};
    for (int32_t i = 0; i < 3; ++i) {
        const TShip* hostile = Command.AwayFrom[i];
        if (!hostile || !Alive(hostile))
            continue;
        const int32_t r = std::clamp(Command.AwayValue[i], 1, 5);
        const float upper = TheUniverse->Cats.Ranges[r].Upper;
        const float reach = r < 5 ? TheUniverse->Cats.Ranges[r + 1].Middle : upper;
        const Vec3 d = at - hostile->Position();
        const float l = Vec3Length(d);
        if (!(l > 0.0f) || l >= reach)
            continue;
        away += d * ((l < upper ? 1.0f : (reach - l) / (reach - upper)) / l);
    }
    const Vec3 nose{ship.World.m[2][0], ship.World.m[2][1], ship.World.m[2][2]};
    if (Vec3IsZero(away) || Vec3IsZero(nose))
        return;
    // A ship pushed sideways or backwards moves at a fraction of its speed and turns as slowly, so a
    // carrack slid off sideways for a minute under the guns of a hunter abeam. With the hostile ships
    // abeam, astern, or forward of the beam down to about 55 degrees off the bow, a point far ahead
    // draws it forward about as strongly as it is pushed away: it runs off at speed along its nose and
    // turns away as it goes, across the hunter's bow. (The point once faded from the beam on, and a
    // carrack with a warden 60 to 75 degrees off its bow crawled backwards while the warden closed in.)
    // Nearer the bow the point fades, and within about 40 degrees of it there is none: running on
    // would carry the ship into the hunter's guns, so it backs straight away (backwards it is faster
    // than sideways) while it turns round.
    const float facing = Vec3Dot(Vec3Normalize(nose), Vec3Normalize(away));
    const float bend = std::clamp((facing + 0.75f) / 0.15f, 0.0f, 1.0f);
    if (bend > 0.0f)
        AddPosition(at + Vec3Normalize(nose) * 1000.0f, 0.99f * Command.AwayFromIntensity * bend, 2);
}

namespace {

// Whether the segment from a to b passes through the sphere around c of radius r.
bool SegmentHits(const Vec3& a, const Vec3& b, const Vec3& c, float r)
{
    const Vec3 d = b - a;
    const float len2 = Vec3Dot(d, d);
    const float t = len2 > 0.0f ? std::clamp(Vec3Dot(c - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return Vec3Distance(a + d * t, c) < r;
}

}  // namespace

bool TAIDecisionMaker::FindCover(float spare, bool inBand, Vec3& point) const
{
    const TAIUnit& u = *Unit;
    if (!u.Scene || !u.Ship || !u.RaceAI || (inBand && !Territory.Center))
        return false;
    const Vec3 at = u.Ship->Position();
    // The object: the nearest one that gives cover where the ship can bear the radiation.
    const TShip* object = nullptr;
    float best = 0.0f;
    for (TShip* s = u.Scene->ActiveShips.First; s; s = s->ListNext) {
        if (!s->Cover || !s->UShipPtr || s->UShipPtr->Behaviour == BehaviourShip || !s->IsDetectedBy(u.Race) ||
            !s->IsIdentifiedBy(u.Race) || u.Scene->EffectStrengthAt(s->Position(), 2) > spare)
            continue;
        float measure = Vec3Distance(at, s->Position());
        if (inBand) {
            const float d = Vec3Distance(s->Position(), Territory.Center->Position());
            if (d < Territory.MinRadius || d > Territory.MaxRadius)
                continue;
            measure /= std::max(s->Radius(), 1.0f);
        }
        if (!object || measure < best) {
            object = s;
            best = measure;
        }
    }
    if (!object)
        return false;
    // Behind it as seen from each hostile ship: the point hidden from the most hostile ships.
    const Vec3 centre = object->Position();
    const float reach = 1.2f * (u.Ship->Radius() + object->Radius());
    int32_t bestHidden = -1;
    for (int32_t i = 1; i < UnitSlots; ++i) {
        const TAIUnit* h = u.RaceAI->Units[i];
        if (!h || h->Mode != UnitHostile || !Alive(h->Ship))
            continue;
        const Vec3 away = centre - h->Ship->Position();
        const float length = Vec3Length(away);
        if (!(length > 0.0f))
            continue;
        const Vec3 p = centre + away * (reach / length);
        int32_t hidden = 0;
        for (int32_t j = 1; j < UnitSlots; ++j) {
            const TAIUnit* o = u.RaceAI->Units[j];
            if (o && o->Mode == UnitHostile && Alive(o->Ship) &&
                SegmentHits(o->Ship->Position(), p, centre, object->Radius()))
                ++hidden;
        }
        // The first hostile's point stands unless another point hides from some ship.
        if (bestHidden < 0 || hidden > bestHidden) {
            bestHidden = hidden;
            point = p;
        }
    }
    return bestHidden >= 0;
}

bool TAIDecisionMaker::TakeCover(Vec3& point) const
{
    const TAIUnit& u = *Unit;
    if (!u.Scene || !u.Ship || !Territory.Center)
        return false;
    if (FindCover(SpareEnergy(Territory.Intensity), true, point))
        return true;
    const Vec3 at = u.Ship->Position();
    const Vec3 centre = Territory.Center->Position();
    auto inBand = [&](const Vec3& p) {
        const float d = Vec3Distance(p, centre);
        return d >= Territory.MinRadius && d <= Territory.MaxRadius;
    };
    auto randomDirection = [] {
        const float heading = -kPi + 2.0f * kPi * RandUnit();
        const float pitch = -kPi * 0.5f + kPi * RandUnit();
        return Vec3{std::cos(pitch) * std::sin(heading), std::sin(pitch), std::cos(pitch) * std::cos(heading)};
    };
    // A random point deep in a field of rocks within the band: the strongest field, the nearest on ties.
    bool found = false;
    float bestValue = 0.0f, bestDistance = 0.0f;
    auto offer = [&](const Vec3& p, float value) {
        const float d = Vec3Distance(at, p);
        if (!found || value > bestValue || (value == bestValue && d < bestDistance)) {
            found = true;
            bestValue = value;
            bestDistance = d;
            point = p;
        }
    };
    for (void* item : PtrItems{u.Scene->EffectAreas}) {
        const auto* area = static_cast<const UEffect*>(item);
        if (area->Category != 3 || area->DecayType == DecayConstant)
            continue;
        const Vec3 p = area->Center + randomDirection() * ((0.1f + 0.6f * RandUnit()) * area->Radius);
        if (inBand(p))
            offer(p, area->Strength);
    }
    if (found && bestValue != 0.0f)
        return true;
    // Else, with energy to spare, the edge of the radiation the ship can just suppress.
    found = false;
    const float spare = SpareEnergy(Territory.Intensity);
    if (spare != 0.0f)
        for (void* item : PtrItems{u.Scene->EffectAreas}) {
            const auto* area = static_cast<const UEffect*>(item);
            const float r = area->Category == 2 ? area->GetRadiusForStrength(spare) : -1.0f;
            if (r < 0.0f)
                continue;
            Vec3 out = at - area->Center;
            const float length = Vec3Length(out);
            out = length > 0.0f ? out * (1.0f / length) : randomDirection();
            const Vec3 p = area->Center + out * r;
            if (inBand(p))
                offer(p, r != 0.0f ? spare : area->Strength);
        }
    return found && bestValue > 0.0f;
}

bool TAIDecisionMaker::FindWaypoint(const Vec3& goal, Vec3& waypoint) const
{
    const TAIUnit& u = *Unit;
    if (!u.Scene || !u.Ship)
        return false;
    const Vec3 at = u.Ship->Position();
    const float direct = Vec3Distance(at, goal);
    const float spare = SpareEnergy(Command.MoveIntensity);
    // Cover on the way first: far enough from the ship, nearer to the goal and no long detour.
    Vec3 cover{};
    if (FindCover(spare, false, cover)) {
        const float fromShip = Vec3Distance(at, cover), toGoal = Vec3Distance(cover, goal);
        if (fromShip >= 200.0f && toGoal < direct && fromShip + toGoal <= 1.5f * direct) {
            waypoint = cover;
            return true;
        }
    }
    bool found = false;
    float best = 0.0f;
    for (void* item : PtrItems{u.Scene->EffectAreas}) {
        const auto* area = static_cast<const UEffect*>(item);
        if (area->DecayType == DecayConstant)
            continue;
        Vec3 point{};
        if (area->Category == 3) {
            // The edge of the field toward the ship (any way out when the ship sits at its centre).
            Vec3 out = at - area->Center;
            const float length = Vec3Length(out);
            out = length > 0.0f ? out * (1.0f / length)
                                : Vec3Normalize(Vec3{RandUnit() - 0.5f, RandUnit() - 0.5f, RandUnit() - 0.5f});
            point = area->Center + out * (0.8f * area->Radius);
        } else if (area->Category == 2 && spare == 0.0f && area->GetRadiusForStrength(spare) >= 0.0f) {
            point = area->Center;
        } else {
            continue;
        }
        const float fromShip = Vec3Distance(at, point), toGoal = Vec3Distance(point, goal);
        if (fromShip < 200.0f || toGoal > direct - 1000.0f || fromShip + toGoal > 1.5f * direct)
            continue;
        if (!found || fromShip < best) {
            found = true;
            best = fromShip;
            waypoint = point;
        }
    }
    return found;
}

void TAIDecisionMaker::UpdatePatrolTarget()
{
    TAITerritory& t = Territory;
    TShip* ship = Unit->Ship;
    if (t.Command != 2 || !t.Center || !ship || !TheUniverse)
        return;
    if (t.TargetValid) {
        t.TargetTime -= TheUniverse->AI.COPeriod;
        const TShip* centreShip = t.Center->AsShip();
        const float reach = ship->Radius() + 200.0f;
        if (t.TargetTime > 0.0f && Vec3Distance(ship->Position(), t.Target) > reach)
            return;
        (void)centreShip;
    }
    float r0 = 200.0f;
    if (TShip* centreShip = t.Center->AsShip())
        r0 += centreShip->Radius();
    const float low = std::max(t.MinRadius, r0), high = std::max(t.MaxRadius, r0);
    const float distance = low + (high - low) * RandUnit();
    const float heading = -kPi + 2.0f * kPi * RandUnit();
    const float pitch = -kPi * 0.5f + kPi * RandUnit();
    t.Target =
        t.Center->Position() +
        Vec3{std::cos(pitch) * std::sin(heading), std::sin(pitch), std::cos(pitch) * std::cos(heading)} * distance;
    t.TargetValid = 1;
    const TDevice* engine = nullptr;
    for (int32_t i = 0; i < Unit->EngineCount && !engine; ++i)
        if (Unit->Engines[i]->IsActive())
            engine = Unit->Engines[i];
    const UShipClass* cls = ship->Class();
    const float speed = engine && engine->Type() && cls
                            ? engine->Type()->Engine.VelocityFactor * cls->Velocity * ship->SpeedFactor
                            : 0.0f;
    t.TargetTime = speed > 0.0f ? 0.6f * Vec3Distance(ship->Position(), t.Target) / speed : 10.0f;
}

void TAIDecisionMaker::MovementTurn()
{
    TAIUnit& u = *Unit;
    TShip& ship = *u.Ship;
    if (!Enabled)
        return;
    const bool following = LeaderUnit && LeaderUnit->Ship;
    if ((Forbid & ForbidMovement) && !following)
        return;
    ClosingRule slots[MaxClosingRules];
    int32_t n = 0;
    if (u.EngineCount > 0) {
        const bool territory = Territory.Center && !(Forbid & ForbidTerritory);
        bool territoryDone = !territory;
        const int32_t most =
            std::clamp(TheUniverse ? TheUniverse->AI.MaxSimMotions : MaxClosingRules, 1, MaxClosingRules);
        while (n < most) {
            int32_t best = -1;
            for (int32_t i = 0; i < MotionCount; ++i)
                if (!Motions[i].Used && (best < 0 || Motions[i].Value > Motions[best].Value))
                    best = i;
            ClosingRule& c = slots[n];
            c = ClosingRule{};
            if (!territoryDone && (best < 0 || Territory.Intensity >= Motions[best].Value)) {
                // The territory takes this slot: a patrol flies to its target, else the ship stays
                // within the band (flying in first when it is too far out).
                territoryDone = true;
                c.Strength = Territory.Intensity > 0.0f ? Territory.Intensity : 1.0f;
                const Vec3 centre = Territory.Center->Position();
                const Vec3 toShip = ship.Position() - centre;
                const float d = Vec3Length(toShip);
                Vec3 cover{};
                if (Territory.Command == 2 && Territory.TargetValid) {
                    c.Mode = 5;
                    c.AbsPos = Territory.Target;
                } else if (Territory.Command == 3 && TakeCover(cover)) {
                    c.Mode = 5;
                    c.AbsPos = cover;
                } else if (Territory.Command == 1 && d > Territory.MinRadius && d > 0.0f) {
                    c.Mode = 5;
                    c.AbsPos = centre + toShip * ((Territory.MinRadius + 100.0f) / d);
                } else {
                    c.Mode = 1;
                    c.TerrCenter = Territory.Center;
                    c.TerrMinRad = Territory.MinRadius;
                    c.TerrMaxRad = Territory.MaxRadius;
                }
                ++n;
                continue;
            }
            if (best < 0)
                break;
            TAIMotion& m = Motions[best];
            m.Used = 1;
            c.Mode = m.Kind;
            c.Strength = m.Value > 0.0f ? m.Value : 1.0f;
            c.Ship = m.Ship;
            c.Range = m.Range;
            c.AbsPos = m.Position;
            if (m.Origin == 3)
                c.Mark = 3;  // a formation slot raises no arrival warning
            ++n;
        }
    }
    // Radiation areas the spare energy of the strongest motion cannot suppress are flown round.
    if (n > 0 && u.Scene) {
        const float spare = SpareEnergy(slots[0].Strength);
        for (void* item : PtrItems{u.Scene->EffectAreas}) {
            auto* area = static_cast<UEffect*>(item);
            const float r = area->Category == 2 ? area->GetRadiusForStrength(spare) : 0.0f;
            if (!(r > 0.0f) || n >= MaxClosingRules)
                continue;
            ClosingRule& c = slots[n++];
            c = ClosingRule{};
            c.Mode = 6;
            c.Strength = 1.0f;
            c.TerrCenter = area;
            c.TerrMaxRad = 0.8333333f * r;
        }
    }
    // With nothing to hand, movement orders the ship got elsewhere (the HUD's placement, a script's
    // closing) stay; motions this decision maker handed end.
    if (n == 0 && !HandedMotions)
        return;
    HandedMotions = n > 0;
    // Keep what the ship already steers by when nothing changed, so its reached marks survive.
    bool same = n == ship.State.ClosingCount;
    for (int32_t i = 0; same && i < n; ++i) {
        const ClosingRule& a = slots[i];
        const ClosingRule& b = ship.State.Closings[i];
        same = a.Mode == b.Mode && a.Ship == b.Ship && a.Range == b.Range && a.TerrCenter == b.TerrCenter &&
               a.AbsPos.x == b.AbsPos.x && a.AbsPos.y == b.AbsPos.y && a.AbsPos.z == b.AbsPos.z &&
               a.Strength == b.Strength;
    }
    if (same)
        return;
    for (int32_t i = 0; i < n; ++i)
        ship.State.Closings[i] = slots[i];
    ship.State.ClosingCount = n;
    if (n > 0 && !ship.EngineInUse())
        ship.UpdateEnergyAndEngine();
}

void TAIDecisionMaker::EnginesTurn()
{
    TAIUnit& u = *Unit;
    if (!Enabled || (Forbid & ForbidEngines) || u.EngineCount == 0)
        return;
    // A ship handed motions gets under way at once.
    if (u.Ship->State.ClosingCount > 0 && !u.Ship->EngineInUse())
        u.Ship->EngageFastestEngine();
    auto engage = [](TDevice* engine) {
        if (engine && !engine->IsActive())
            engine->SetActive(true, false);
    };
    // A fixed engine mode: the fastest, the best-countermeasure or the least detectable engine.
    if (EngineMode >= 1 && EngineMode <= 3) {
        engage(EngineMode == 1 ? u.FastestEngine : EngineMode == 2 ? u.CMEngine : u.StealthEngine);
        return;
    }
    if (Forbid & ForbidAutoEngine)
        return;
    // Automatic: the countermeasure engine once a move order's target lies at the order's range class
    // (3 or closer), or, without such a target, while a ship targets this one; else the fastest. A
    // change waits the hold time, or only a moment when no engine runs or the countermeasure engine
    // is not on.
    const double now = Now(&u);
    const TShip* target = Command.MoveActive ? Command.MoveToShip : nullptr;
    const bool hasTarget = target && target->AIUnitIndex > 0 && target->AIUnitIndex < UnitSlots;
    const bool cm = hasTarget ? Command.MoveRange <= 3 && Command.MoveRange == RangeClass(&u, target)
                              : u.Ship->TargetedBy != nullptr;
    if (uint8_t(cm) != EngineChangeTo) {
        EngineChangeTo = cm;
        const bool quick = !u.Ship->EngineInUse() || (!hasTarget && !(u.CMEngine && u.CMEngine->IsActive()));
        EngineChangeTime = float(now) + (quick ? 0.1f : (TheUniverse ? TheUniverse->AI.EngineHoldTime : 0.0f));
    }
    if (now >= EngineChangeTime)
        engage(EngineChangeTo ? u.CMEngine : u.FastestEngine);
}
