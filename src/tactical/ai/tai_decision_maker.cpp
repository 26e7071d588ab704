// The decision maker of a race's own ship and its turn: the fire order or the best hostile in gun range
// gets the guns, the shield goes up while hostiles are near, the orders become the ship's motions and
// an engine is kept running.
#include <algorithm>

#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t ForbidMovement = 0x1;
constexpr uint32_t ForbidTerritory = 0x10;
constexpr uint32_t ForbidWeapons = 0x20;
constexpr uint32_t ForbidFireBack = 0x40;
constexpr uint32_t ForbidAmmoOnOrder = 0x80;
constexpr uint32_t ForbidAutoGuns = 0x400;
constexpr uint32_t ForbidShields = 0x800;
constexpr uint32_t ForbidEngines = 0x2000;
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
    if (unit->RaceAI)
        unit->RaceAI->LinkDecisionMaker(this);
    if (unit->Ship)
        unit->Ship->State.ClosingCount = 0;
}

TAIDecisionMaker::~TAIDecisionMaker()
{
    if (Unit && Unit->RaceAI)
        Unit->RaceAI->UnlinkDecisionMaker(this);
}

void TAIDecisionMaker::SetPlayerControl(bool on) { Forbid = on ? PlayerControlBits : 0; }

void TAIDecisionMaker::ForgetShip(TShip* ship, bool deleting)
{
    if (LeaderUnit && LeaderUnit->Ship == ship)
        StopFollowing();
    if (FireTarget == ship)
        FireTarget = nullptr;
    TAICommand& c = Command;
    if (c.MoveToShip == ship && (c.MoveFlag & MoveHunts)) {
        // A hunting move takes its next prey in the movement turn.
        c.MoveToShip = nullptr;
        if (c.FireTo == ship) {
            c.FireTo = nullptr;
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
    if (w->Target != target)
        w->SetTarget(target, false);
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

    // 1. The fire order, while its target lies at the close or medium range class.
    TShip* target =
        Command.FireActive && Alive(Command.FireTo) && Command.FireTo->State.Condition == 0 ? Command.FireTo : nullptr;
    const int32_t targetIndex = target ? target->AIUnitIndex : 0;
    const int32_t orderClass = target ? RangeClass(&u, target) : 0;
    if (target && (orderClass == 2 || orderClass == 3) && targetIndex > 0 && targetIndex < UnitSlots) {
        FireTarget = target;
        const int32_t c = GunClassSlot(orderClass);
        const int32_t kind = KindOfPurpose(Command.FirePurpose);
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
            TAIFireEntry* e = enter(best, target, bestValue);
            if (budget < u.Weapons[best]->Type()->Weapon.Charge) {
                // Beyond the budget only a group that draws no reserve may still switch the gun on.
                if (u.Ship->Energy.ConsumptionType[DeviceWeapon] == 0)
                    fire(best, target, e);
                break;
            }
            fire(best, target, e);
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

    // 3. A gun left without a target stops after its next firing.
    for (int32_t w = 0; w < u.WeaponCount; ++w) {
        TWeapon* weapon = u.Weapons[w]->AsWeapon();
        const UDeviceType* type = u.Weapons[w]->Type();
        if (on[w] || !weapon || !type || type->Weapon.End.A != 1 || type->Weapon.Purpose[5])
            continue;
        if (weapon->IsActive())
            weapon->DeactOnFire = 1;
    }
}

void TAIDecisionMaker::ShieldsTurn()
{
    TAIUnit& u = *Unit;
    if ((Forbid & ForbidShields) || !u.Shield)
        return;
    const double now = Now(&u);
    bool threat = false;
    for (int32_t i = 1; i < UnitSlots && !threat; ++i) {
        TAIUnit* other = u.RaceAI->Units[i];
        if (!other || other->Mode != UnitHostile || !Alive(other->Ship))
            continue;
        const int32_t c = RangeClass(&u, other->Ship);
        threat = c >= 1 && c <= 3;
    }
    const float hold = TheUniverse ? TheUniverse->AI.ShieldHoldTime : 0.0f;
    if (threat) {
        ShieldOnTime = float(now) + hold;
        if (!u.Shield->IsActive())
            u.Shield->SetActive(true, false);
    } else if (float(now) >= ShieldOnTime && u.Shield->IsActive()) {
        u.Shield->SetActive(false, false);
    }
}

TShip* TAIDecisionMaker::NearestHostile() const
{
    TAIUnit& u = *Unit;
    TShip* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 1; i < UnitSlots; ++i) {
        TAIUnit* other = u.RaceAI->Units[i];
        if (!other || other == &u || other->Mode != UnitHostile || !other->Seen || !Fighting(u, other->Ship))
            continue;
        const float d = Vec3Distance(u.Ship->Position(), other->Ship->Position());
        if (!best || d < bestDistance) {
            best = other->Ship;
            bestDistance = d;
        }
    }
    return best;
}

void TAIDecisionMaker::MovementTurn()
{
    TAIUnit& u = *Unit;
    TShip& ship = *u.Ship;
    const bool following = LeaderUnit && LeaderUnit->Ship;
    if ((Forbid & ForbidMovement) && !following)
        return;
    ClosingRule slots[MaxClosingRules];
    int32_t n = 0;
    auto add = [&](int32_t mode, float strength) -> ClosingRule* {
        if (n >= MaxClosingRules)
            return nullptr;
        ClosingRule& c = slots[n++];
        c = ClosingRule{};
        c.Mode = mode;
        c.Strength = strength > 0.0f ? strength : 1.0f;
        return &c;
    };
    TAICommand& cmd = Command;
    if (cmd.MoveActive && (cmd.MoveFlag & MoveHunts) && !Fighting(u, cmd.MoveToShip)) {
        cmd.MoveToShip = NearestHostile();
        if (cmd.FireActive && cmd.MoveToShip)
            cmd.FireTo = cmd.MoveToShip;
    }
    if (following) {
        // A follower keeps to its formation slot, a little ahead of where the slot moves, and to
        // nothing else.
        if (ClosingRule* c = add(5, FormIntensity)) {
            c->AbsPos = u.SlotPosition(1);
            c->Mark = 3;
        }
        PreviousPosition = u.SlotPosition(0);
    }
    if (!following && cmd.MoveActive) {
        if (cmd.MoveToShip && Alive(cmd.MoveToShip)) {
            if (ClosingRule* c = add(2, cmd.MoveIntensity)) {
                c->Ship = cmd.MoveToShip;
                c->Range = std::clamp(cmd.MoveRange, 1, 5);
            }
        } else if (!cmd.MoveToShip && !(cmd.MoveFlag & MoveHunts)) {
            if (ClosingRule* c = add(5, cmd.MoveIntensity))
                c->AbsPos = cmd.MoveToPosition;
        }
    }
    if (!following && cmd.GuardActive && Alive(cmd.Guard)) {
        if (ClosingRule* c = add(2, 1.0f)) {
            c->Ship = cmd.Guard;
            c->Range = std::clamp(int32_t(cmd.GuardValue[0]), 1, 5);
        }
    }
    if (!following && !cmd.MoveActive && cmd.FireActive && Alive(cmd.FireTo)) {
        if (ClosingRule* c = add(2, 1.0f)) {
            c->Ship = cmd.FireTo;
            c->Range = 2;
        }
    }
    for (int32_t i = 0; i < 3 && !following; ++i)
        if (cmd.AwayFrom[i] && Alive(cmd.AwayFrom[i]))
            if (ClosingRule* c = add(3, cmd.AwayFromIntensity)) {
                c->Ship = cmd.AwayFrom[i];
                c->Range = std::clamp(cmd.AwayValue[i], 1, 5);
            }
    if (!following && Territory.Center && !(Forbid & ForbidTerritory) && Territory.Intensity > 0.0f) {
        if (ClosingRule* c = add(1, Territory.Intensity)) {
            c->TerrCenter = Territory.Center;
            c->TerrMinRad = Territory.MinRadius;
            c->TerrMaxRad = Territory.MaxRadius;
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
    if ((Forbid & ForbidEngines) || u.EngineCount == 0)
        return;
    if (u.Ship->State.ClosingCount > 0 && !u.Ship->EngineInUse())
        u.Ship->EngageFastestEngine();
}
