/*
 * Keeps one race's picture of one ship current and turns it into events and, for the race's own
 * ships, danger values and motions. UpdateMode classifies the ship and creates or drops the
 * decision maker, RecalcDamage picks the opponents and relists the devices, and Decide raises
 * events and feeds the decision maker from those results. Units find each other through the race
 * AI's Units table, indexed by the ship's AI index, and read the Mode, Seen and DevicesKnown the
 * others last stored there. The event requests are one-shot fields, cleared when their event is
 * reported.
 */
#include "tactical/ai/tai_unit.h"

#include <algorithm>
#include <string>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

bool LoadingSavedGame() { return TheUniverse && TheUniverse->LoadingGame; }

// The ship's hull fraction left (1 without a class).
float HullLeft(const TShip* ship) { return std::clamp(1.0f - ship->State.Damage, 0.0f, 1.0f); }

bool UsesAmmunition(const UDeviceType* type) { return type && type->Weapon.CountDec != 0; }

// Returns 0 for a null device, a device without a type or any other category, so callers can
// compare kinds without testing first.
int32_t WeaponKindOf(const TDevice* d)
{
    const UDeviceType* type = d ? d->Type() : nullptr;
    return type && d->Category == DeviceWeapon ? type->Weapon.End.A : 0;
}

}  // namespace

const char* ComputerDefaultCommandFor(const TShip& ship)
{
    // Category alone decides: a disabled or destroyed weapon still makes the ship count as armed.
    for (const TDevice* d = ship.Devices.First; d; d = d->Next)
        if (d->Category == DeviceWeapon)
            return ComputerDefaultCommand;
    return ComputerUnarmedCommand;
}

// ---- unit ---------------------------------------------------------------------------------------------------

TAIUnit::~TAIUnit() = default;

bool TAIUnit::Init(TAIRace* race, TShip* ship)
{
    Scene = race->Scene;
    RaceAI = race;
    Race = race->RaceIndex;
    Events.Bind(Race, this);
    DetectionEventRequest = 0;
    OverforceEventRequest = 0.0f;
    ShipInRangeEventRequest = 0;
    Ship = ship;
    Index = ship->AIUnitIndex;
    // The index must lie in 1..29; loops over the table start at 1, so a unit in slot 0 would not
    // be visited.
    race->Units[Index] = this;
    // Needs the ship, race and race AI set above. For an own ship this already creates the
    // decision maker and may start a command.
    UpdateMode();
    return true;
}

void TAIUnit::Release()
{
    // Read before the link is cleared, because the branches below still have to know whether this
    // unit held the ship.
    const bool owned = Ship && Ship->AIUnit == this;
    if (owned)
        Ship->AIUnit = nullptr;
    if (DecisionMaker) {
        // Must run while the decision maker exists, since that is where the leader and follower
        // links are kept.
        ClearFormation();
        // The ship's command ends with its unit; while the whole battle goes away no event is raised.
        if (owned && !(Scene && Scene->Dying)) {
            Ship->CancelCommand(false);
        } else if (owned && Ship->Order) {
            // The ship lets go of the script before it is detached, so it keeps no pointer to a
            // script about to be deleted. The Deleted test avoids scheduling the deletion twice.
            cScript* order = Ship->Order;
            Ship->Order = nullptr;
            order->Detach();
            if (!order->Deleted)
                order->ScheduleDeletion();
        }
        DecisionMaker.reset();
    }
    // The slot is cleared only if it still holds this unit; another unit registered under the same
    // index stays.
    if (RaceAI && Index >= 1 && Index < UnitSlots && RaceAI->Units[Index] == this)
        RaceAI->Units[Index] = nullptr;
}

void TAIUnit::UpdateMode()
{
    // Without a ship or class nothing can be judged, so the mode and decision maker stay as they
    // were.
    if (!Ship || !Ship->UShipPtr)
        return;
    const int32_t shipRace = Ship->RaceIndex();
    // A ship of the race itself is known at once. A foreign one must be both detected and
    // identified, and the range test on Race comes first because Race indexes those arrays.
    const bool known =
        shipRace == Race || (Race >= 0 && Race < RaceCount && Ship->Detected[Race] && Ship->Identified[Race] > 0);
    Mode = known && Ship->UShipPtr->Behaviour == 0 && shipRace >= 0 ? RaceAI->RelationTo(shipRace) : UnitUnknown;
    if (Mode < 0)
        Mode = UnitUnknown;
    if (Mode == UnitOwn) {
        // Created only on the change to own; later turns keep the decision maker with its orders
        // and formation.
        if (!DecisionMaker) {
            DecisionMaker = std::make_unique<TAIDecisionMaker>(this);
            Ship->AIUnit = this;
            // While a saved game loads, no command is started here, so the ship's order is left as
            // it stands.
            if (!LoadingSavedGame()) {
                if (Ship->IsPlayerRace() || shipRace >= 50) {
                    Ship->SetIdle();
                } else if (!Ship->Order) {
                    // The computer's own ships start hunting, or keeping clear when unarmed, until
                    // their tactics or the mission command them.
                    ScriptArgs args;
                    Ship->InitCommand(ComputerDefaultCommandFor(*Ship), 0, &args);
                }
            }
        }
        return;
    }
    // The ship is not, or no longer, the race's own. The formation is cleared first because it
    // needs the decision maker.
    if (DecisionMaker) {
        ClearFormation();
        DecisionMaker.reset();
    }
    if (Ship->AIUnit == this)
        Ship->AIUnit = nullptr;
}

void TAIUnit::RecalcDamage()
{
    Active = Mode == UnitOwn || Mode == UnitHostile;
    std::fill(std::begin(Opponents), std::end(Opponents), 0);
    if (Mode == UnitOwn || Mode == UnitHostile) {
        // Opposition mirrors: an own ship's opponents are the hostile units, a hostile ship's are
        // the race's own. Friendly and unknown units get none and stay inactive.
        const int32_t wanted = Mode == UnitOwn ? UnitHostile : UnitOwn;
        for (int32_t i = 1; i < UnitSlots; ++i)
            if (RaceAI->Units[i] && RaceAI->Units[i]->Mode == wanted)
                Opponents[i] = 1;
    }
    ListDevices();
    // Resetting the counts is enough to empty last turn's fire list and motions; their old entries
    // are overwritten as new ones are added.
    if (DecisionMaker) {
        DecisionMaker->FireTarget = nullptr;
        DecisionMaker->FireCount = 0;
        DecisionMaker->MotionCount = 0;
    }
}

void TAIUnit::ListDevices()
{
    WeaponCount = FlakCount = EngineCount = OtherCount = 0;
    Shield = FastestEngine = CMEngine = StealthEngine = nullptr;
    AverageDeviceHP = 0.0f;
    const bool own = Ship->RaceIndex() == Race;
    if (own) {
        ScannedRatio = 1.0f;
        Seen = Identified = DevicesKnown = 1;
    } else {
        Seen = Ship->Detected[Race] != 0;
        Identified = Ship->Identified[Race] > 0;
        DevicesKnown = 0;
        ScannedRatio = 0.0f;
        // An unseen or unidentified ship keeps the empty lists and zero ratio set above.
        if (!Seen || !Identified)
            return;
    }
    int32_t all = 0, scanned = 0, counted = 0;
    // Starting below zero lets an engine whose value is 0 still be chosen; on a tie the earlier
    // engine stays.
    float hp = 0.0f, bestSpeed = -1.0f, bestCM = -1.0f, bestDetected = -1.0f;
    for (TDevice* d = Ship->Devices.First; d; d = d->Next) {
        // Counted before the filters, so unusable devices lower the scanned ratio. With 10
        // devices, 2 of them disabled and 6 of the rest scanned, it is 0.6, and a full scan would
        // reach only 0.8.
        ++all;
        const UDeviceType* type = d->Type();
        if (!type || !d->Enabled || type->Maneuver != 0 || d->Condition > DeviceWorking)
            continue;
        if (!own) {
            if (!d->Scanned[Race])
                continue;
            ++scanned;
        }
        switch (d->Category) {
        case DeviceWeapon:
            // A weapon that needs ammunition is listed only while it has some left. Flak is
            // counted among listed weapons only, so FlakCount never exceeds WeaponCount.
            if (WeaponCount < UnitMaxWeapons && (!UsesAmmunition(type) || (d->UDev && d->UDev->Count > 0))) {
                Weapons[WeaponCount++] = d;
                if (type->Weapon.Purpose[5])
                    ++FlakCount;
            }
            break;
        case DeviceShield: Shield = d; break;
        case DeviceEngine:
            // Engines past the fifth are not listed and so cannot become one of the best engines
            // either.
            if (EngineCount < UnitMaxEngines) {
                Engines[EngineCount++] = d;
                if (type->Engine.VelocityFactor > bestSpeed) {
                    bestSpeed = type->Engine.VelocityFactor;
                    FastestEngine = d;
                }
                if (type->CM[2] > bestCM) {
                    bestCM = type->CM[2];
                    CMEngine = d;
                }
                if (type->Detected > bestDetected) {
                    bestDetected = type->Detected;
                    StealthEngine = d;
                }
            }
            break;
        default:
            if (OtherCount < UnitMaxOthers)
                Others[OtherCount++] = d;
            break;
        }
        // Devices above this limit are left out of the average. For example, 1000 points at 0.25
        // damage and 500 undamaged give (750 + 500) / 2 = 625.
        if (type->HPmax <= 20000.0f) {
            hp += type->HPmax * (1.0f - d->Damage);
            ++counted;
        }
    }
    if (!own) {
        ScannedRatio = all ? float(scanned) / float(all) : 1.0f;
        DevicesKnown = 1;
    }
    AverageDeviceHP = counted ? hp / float(counted) : 0.0f;
}

int32_t TAIUnit::WeaponIndex(const TDevice* weapon) const
{
    for (int32_t i = 0; i < WeaponCount; ++i)
        if (Weapons[i] == weapon)
            return i;
    return -1;
}

void TAIUnit::ForgetDevice(const TDevice* device)
{
    if (!device)
        return;
    for (int32_t i = 0; i < WeaponCount; ++i)
        if (Weapons[i] == device)
            Weapons[i] = nullptr;
    // The kept pointers shift forward in order and the count shrinks: removing B from A, B, C
    // leaves A, C with count 2. What lies past the count is stale.
    const auto closeUp = [device](TDevice** list, int32_t& count) {
        count = int32_t(std::remove(list, list + count, device) - list);
    };
    closeUp(Engines, EngineCount);
    closeUp(Others, OtherCount);
    // A best engine that leaves is not replaced by the next best; the pointer stays null until the
    // devices are listed again.
    for (TDevice** p : {&Shield, &FastestEngine, &CMEngine, &StealthEngine})
        if (*p == device)
            *p = nullptr;
}

float TAIUnit::SquadronEstimate(int32_t a, int32_t position) const
{
    if (a < 0 || a >= UnitMaxWeapons)
        return 0.0f;
    const TAILauncher& l = Launchers[a];
    switch (position) {
    case 0: return l.Velocity;
    case 1: return l.MaxHull;
    // 300 of 400 hull points read 75; a launcher without crafts' hull reads 0 instead of dividing
    // by zero.
    case 2: return l.MaxHull > 0.0f ? l.Hull / l.MaxHull * 100.0f : 0.0f;
    case 3: return float(l.Ammo);
    case 4: return l.IdealStay;
    case 5: return l.EffectiveStay;
    default: return 0.0f;
    }
}

float TAIUnit::TargetEstimate(int32_t a, int32_t t, int32_t position) const
{
    if (a < 0 || a >= UnitMaxWeapons || t < 0 || t >= UnitSlots)
        return 0.0f;
    const TAILauncherEval& e = Evals[a][t];
    // Subtracting the start of each block gives the damage kind: position 9 reads MGain[1], the
    // hull part.
    if (position >= 5 && position <= 7)
        return e.Gain[position - 5];
    if (position >= 8 && position <= 10)
        return e.MGain[position - 8];
    if (position >= 11 && position <= 13)
        return e.Loss[position - 11];
    switch (position) {
    case 0: return e.TravelTime;
    case 1: return e.TravelLoss;
    case 2: return e.ReturnLoss;
    case 3: return e.StayingLoss;
    case 4: return e.MaxStay;
    case 14: return e.Attackable ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

void TAIUnit::ScanConditions()
{
    bool weapon = false, shield = false, engine = false, charging = false, flak = false;
    for (TDevice* d = Ship->Devices.First; d; d = d->Next) {
        // A destroyed device is not working either, so it raises both this event and the next.
        if (DecisionMaker && d->Condition != DeviceWorking)
            Events.Report(CoDeviceDisabled, d);
        if (DecisionMaker && d->Condition == DeviceDestroyed)
            Events.Report(CoDeviceDestroyed, d);
        if (d->Condition != DeviceWorking)
            continue;
        const UDeviceType* type = d->Type();
        if (d->Category == DeviceWeapon) {
            weapon = true;
            if (d->IsActive() && type) {
                if (type->Weapon.Purpose[5])
                    flak = true;
                else
                    charging = true;
            }
        } else if (d->Category == DeviceShield) {
            shield = true;
        } else if (d->Category == DeviceEngine) {
            engine = true;
        }
    }
    // Only working devices were looked for, so a ship that never carried a weapon raises this too.
    // The same holds for shields and engines below.
    if (!weapon)
        Events.Report(CoWeaponsDisabled);
    if (DecisionMaker && DecisionMaker->Command.FireActive) {
        const int32_t purpose = DecisionMaker->Command.FirePurpose;
        bool has = false;
        for (TDevice* d = Ship->Devices.First; d; d = d->Next) {
            const UDeviceType* type = d->Type();
            if (d->Condition == DeviceWorking && d->Category == DeviceWeapon && type && purpose >= 1 && purpose <= 6 &&
                type->Weapon.Purpose[purpose])
                has = true;
        }
        if (!has)
            Events.Report(CoPurposeDisabled);
    }
    if (!shield)
        Events.Report(CoShieldsDisabled);
    if (!engine)
        Events.Report(CoEnginesDisabled);
    if (!DecisionMaker && charging)
        Events.Report(CoChargingWeapons);
    if (!DecisionMaker && flak)
        Events.Report(CoFlakActivated);
    if (DecisionMaker) {
        int32_t ammo = 0;
        bool anyAmmoWeapon = false;
        for (TDevice* d = Ship->Devices.First; d; d = d->Next) {
            const int32_t kind = WeaponKindOf(d);
            if (d->Condition == DeviceWorking && (kind == 1 || kind == 3) && UsesAmmunition(d->Type())) {
                anyAmmoWeapon = true;
                ammo += d->UDev ? d->UDev->Count : 0;
            }
        }
        // Ammunition is summed over the working launchers, so one with 4 rounds left holds the
        // event back while another is empty. A ship without such weapons never raises it.
        if (anyAmmoWeapon && ammo == 0)
            Events.Report(CoWeaponRunOut);
    }
    // The threshold is also the switch: 0 means no request, and clearing it makes the event fire
    // once.
    if (CriticalDamageEventRequest > 0.0f && Ship->State.Damage >= CriticalDamageEventRequest) {
        CriticalDamageEventRequest = 0.0f;
        Events.Report(CoCriticalDamage);
    }
    if (DecisionMaker && DetectionEventRequest) {
        const double now = Scene ? Scene->Time : 0.0;
        // A time of 0 means no shot by that unit; one hit within the last 3.0 of scene time is
        // enough.
        for (int32_t i = 1; i < UnitSlots; ++i)
            if (Ship->ShotByUnits[i] > 0.0 && now - Ship->ShotByUnits[i] <= 3.0) {
                DetectionEventRequest = 0;
                Events.Report(CoDetected);
                break;
            }
    }
    if (DecisionMaker && OverforceEventRequest > 0.0f && Scene) {
        int32_t own = 0, hostile = 0;
        for (int32_t i = 1; i < UnitSlots; ++i) {
            TAIUnit* u = RaceAI->Units[i];
            if (!u)
                continue;
            // The ship counts itself as being in class 1, so it adds to its own side. With a
            // request of 2, two own ships and four hostile ones within class 3 raise the event (4
            // / 2), three hostile ones do not (1.5).
            const int32_t c = i == Index ? 1 : Scene->DistanceCategory[Index][i];
            if (c < 1 || c > 3)
                continue;
            if (u->Mode == UnitOwn)
                ++own;
            else if (u->Mode == UnitHostile)
                ++hostile;
        }
        if (own > 0 && float(hostile) / float(own) >= OverforceEventRequest) {
            OverforceEventRequest = 0.0f;
            Events.Report(CoOverforce);
        }
    }
}

void TAIUnit::RangePass()
{
    int32_t own[6] = {}, hostile[6] = {}, unknown[6] = {};
    TAIDecisionMaker& dm = *DecisionMaker;
    // Units skipped below are not evaluated, so without this they would keep last turn's danger.
    std::fill(&dm.Danger[0][0], &dm.Danger[0][0] + UnitSlots * 2, 0.0f);
    std::fill(&dm.DangerHull[0][0], &dm.DangerHull[0][0] + UnitSlots * 2, 0.0f);
    std::fill(&dm.DangerDevice[0][0], &dm.DangerDevice[0][0] + UnitSlots * 2, 0.0f);
    for (int32_t i = 1; i < UnitSlots; ++i) {
        TAIUnit* u = RaceAI->Units[i];
        if (!u || i == Index || !u->Seen || !Scene)
            continue;
        const int32_t c = Scene->DistanceCategory[Index][i];
        if (c < 1 || c > 5)
            continue;
        if (u->Mode == UnitOwn)
            ++own[c];
        if (u->Mode == UnitHostile)
            ++hostile[c];
        if (!u->Identified)
            ++unknown[c];
        // Read anew for each unit: the first match clears the request, so later ships in range
        // raise no second event.
        const int32_t kind = ShipInRangeEventRequest;
        if (kind && c <= ShipInRangeClass &&
            ((kind == 1 && u->Mode == UnitOwn) || (kind == 2 && u->Mode == UnitHostile) ||
             (kind == 3 && (u->Mode == UnitHostile || !u->Identified)))) {
            ShipInRangeEventRequest = 0;
            Events.Report(CoShipInRange, nullptr, u->Ship);
        }
        // Danger is judged from the listed devices, so a hostile unit whose devices are unknown
        // keeps zero.
        if (u->Mode == UnitHostile && u->DevicesKnown)
            dm.EvaluateDanger(*u, c);
    }
    const int32_t kind = NoShipsInRangeEventRequest;
    if (kind >= 1 && kind <= 3) {
        int32_t found = 0;
        // Classes add up from the nearest outward, capped at 5 to stay inside the arrays. A lone
        // unidentified ship in range holds back a request of kind 3 but not one of kind 2.
        for (int32_t c = 1; c <= std::min(NoShipsInRangeClass, 5); ++c)
            found += kind == 1 ? own[c] : kind == 2 ? hostile[c] : hostile[c] + unknown[c];
        if (found == 0) {
            NoShipsInRangeEventRequest = 0;
            Events.Report(CoNoShipsInRange);
        }
    }
}

void TAIUnit::Decide()
{
    if (!Ship)
        return;
    // Runs for foreign ships as well; what follows needs a decision maker.
    ScanConditions();
    if (!DecisionMaker)
        return;
    // No request is tied to this event, so it is reported in each turn the hull is at or below the
    // limit.
    if (TheUniverse && HullLeft(Ship) <= TheUniverse->AI.HullLow)
        Events.Report(CoHullLow);
    // The order matters: the danger values and the patrol target must be fresh before the orders
    // are weighed into motions.
    RangePass();
    DecisionMaker->UpdatePatrolTarget();
    DecisionMaker->OrdersIntoMotions();
}
