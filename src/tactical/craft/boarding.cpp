// Boarding parties aboard a ship: on each energy tick the parties of the boarding crafts that have
// breached the ship sabotage one of its devices, fight its crew and scan its secret for the player.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/math/random.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/theory.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The device the party sabotages: its old one while the craft's race still marks it and it still
// works; else a random one so marked; else none.
TDevice* ChooseSabotage(TShip* ship, TShip* craft)
{
    // Damage counts up towards HPmax, so a device with HPmax 100 can be picked at 99 and no longer
    // at 100.
    auto usable = [craft](const TDevice* d) {
        const UDeviceType* type = d->Type();
        return d->IsTargetedBy(craft) && type && d->UDev && d->UDev->Damage < type->HPmax;
    };
    // The old pointer is only compared with this ship's own devices, so a choice that is no longer
    // in the list is dropped without being read.
    if (TDevice* kept = craft->CmdAttackedDev)
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (d == kept && usable(d))
                return d;
    std::vector<TDevice*> choices;
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (usable(d))
            choices.push_back(d);
    if (choices.empty())
        return nullptr;
    // Scales Rand() to an index: with 5 choices a roll of 20000 gives 100000 / 32768 = 3. The
    // index stays in range as long as Rand() is below 32768.
    return choices[size_t(Rand()) * choices.size() / 32768];
}

void RaiseSecretEvent(TShip* craft, TShip* ship, const char* name, int32_t warning)
{
    // Without script events the warning is left out too, not just the event.
    if (!ship->Scene || !ship->Scene->ScriptEvents)
        return;
    ScriptArgs args;
    args.SetVar("target", cScriptObject::IdValue(ship));
    RaiseShipEvent(craft, &args, name, -1, nullptr);
    if (ship->Warnings)
        RaiseShipWarning(ship, warning);
}

}  // namespace

void TShip::UpdateBoarding()
{
    if (NetIsClient() || !IsPhysical || GuideCount == 0 || State.Condition == 2 || !UShipPtr || !TheUniverse)
        return;
    const CrewDef& crew = TheUniverse->Crew;
    const float period = TheUniverse->EnergySystem.Period;
    bool battle = false, scan = false;
    if (UShipPtr->Behaviour == 0) {
        // Each call takes off a whole energy period, so this must run once per tick. With a tick
        // of 0.5 and a battle period of 2, every fourth call is a battle.
        CommandoBattleTime -= period;
        if (CommandoBattleTime <= 0.0f) {
            battle = true;
            CommandoBattleTime = crew.CommandoBattlePeriod;
        }
    }
    CommandoScanTime -= period;
    if (CommandoScanTime <= 0.0f) {
        scan = true;
        CommandoScanTime = (0.7f + 0.6f * RandUnit()) * crew.CommandoScanPeriod;
    }
    if (!battle && !scan)
        return;
    UTheory* secret = UShipPtr->Secret;
    // Read once for all parties; the loop tests Scanned again because an earlier party may add the
    // last point in the same tick.
    const bool secretCounts = secret && secret->Scanned < secret->Point;
    const bool single = !TacticalNet;
    bool firstScan = true;
    for (int32_t i = 0; i < GuideCount; ++i) {
        ShipGuide& guide = Guides[i];
        TShip* craft = guide.Ship;
        TShot* shot = craft ? craft->CarrierShot : nullptr;
        if (!guide.Breached || !shot || shot->WeaponKind() != ShotKind::EndBoarding || shot->Count == 0 ||
            craft->RaceIndex() < 0)
            continue;
        // a. and b. Sabotage.
        craft->CmdAttackedDev = ChooseSabotage(this, craft);
        // The device is chosen anew whenever either clock fires, but damaged only in a battle.
        // SetDamage takes the new total, not the increase.
        if (battle && craft->CmdAttackedDev && craft->CmdAttackedDev->UDev)
            craft->CmdAttackedDev->SetDamage(craft->CmdAttackedDev->UDev->Damage +
                                             (0.7f + 0.6f * RandUnit()) * crew.CommandoDamage);
        // c. The party scans the secret for the player.
        if (scan && single && secretCounts && craft->IsPlayerRace() && secret->Scanned < secret->Point) {
            // Must come before AddPoints, since a count of zero is what marks the first point.
            if (secret->Scanned == 0)
                RaiseSecretEvent(craft, this, "SecretRevealed", 84);
            secret->AddPoints(1);
            if (shot->Ship)
                shot->Ship->CrewPoints[3] += 1.0f;
            if (secret->Complete())
                RaiseSecretEvent(craft, this, "SecretScanFinished", 85);
            // Only the first scanning party of a tick may shorten the next wait, or several would
            // divide it repeatedly. A factor of 2 turns a wait of 10 into 5.
            if (firstScan && shot->Ship && shot->Ship->SensorRangeFactor > 0.0f)
                CommandoScanTime /= shot->Ship->SensorRangeFactor;
            firstScan = false;
        }
        // d. The battle with the crew.
        if (battle) {
            const UDeviceType* type = shot->Weapon ? shot->Weapon->Type() : nullptr;
            float captainLevel = 0.0f;
            if (UShipPtr->Captain && !UShipPtr->Captain->GetVar("crewlevel", captainLevel))
                captainLevel = 0.0f;
            const float attack = RandUnit() + UShipPtr->GetSecretProgress() + (type ? type->Weapon.BatValue : 0.0f);
            const float defence = RandUnit() + Security + captainLevel;
            // A positive x is the crew's margin and costs the party floor(x) members. Margins
            // below 1 add up in CmdFracDeath, which all parties aboard share: 0.4 and then 0.7
            // make 1.1, x becomes 1.7 and one member dies. Any loss resets the sum to zero.
            float x = defence - attack;
            if (x > 0.0f) {
                if (x < 1.0f) {
                    CmdFracDeath += x;
                    if (CmdFracDeath >= 1.0f)
                        x += 1.0f;
                }
                if (x >= 1.0f) {
                    const float left = float(shot->Count) - std::floor(x);
                    CmdFracDeath = 0.0f;
                    if (left <= 0.0f) {
                        // A zero count also makes the loop pass over this party on later ticks.
                        shot->Count = 0;
                        craft->DamageToMax();
                    } else {
                        shot->Count = uint32_t(left);
                    }
                }
            }
        }
    }
}
