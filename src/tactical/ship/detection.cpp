// The detection pass of each scanning period: every ship's sensor factors, the sensor ships' tries
// of the other races' ships strongest sensor first, close spotting by crafts, and each ship's per-race
// state update with its warnings, messages and script events; forgetting a ship that a race lost;
// the entrenchment of small ships near large ones.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "script/core/script.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/display/transmission.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/hud_link.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

void RaiseRaceEvent(TShip* ship, const char* name, int32_t race, const char* var, float value)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents)
        return;
    ScriptArgs args;
    args.SetVar("race", float(race));
    if (var)
        args.SetVar(var, value);
    RaiseShipEvent(ship, &args, name, race, nullptr);
}

}  // namespace

void TScene::UpdateDetection()
{
    if (!ScanEnabled || CameraFlightMode != 0)
        return;
    // 1. The sensor factors; the ships that can detect are marked.
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        s->SensorMark = 0;
        if (s->RaceIndex() >= 0 && (s->CanDetect || s->CanBeDetected)) {
            s->UpdateSensorFactors();
            s->SensorMark = s->CanDetect;
        }
    }
    if (!NetIsClient()) {
        // 2. The sensors try the other races' ships, the strongest first (the first in the list among
        // equals). A try changes nothing of what picks the sensors, the targets or the ships that cast
        // sensor shadows, so the pass collects each of them once, in list order, with the race looked up
        // once per ship.
        uint8_t identChances[RaceCount];
        std::memset(identChances, 1, sizeof identChances);
        struct Sensor {
            TShip* Ship;
            float Factor;
            int32_t Race;
        };
        struct Target {
            TShip* Ship;
            int32_t Race;
        };
        // The buffers are kept between passes, so that a pass allocates nothing once they have grown.
        static thread_local std::vector<Sensor> sensors;
        static thread_local std::vector<Target> targets;
        static thread_local std::vector<TShip*> casters;
        sensors.clear();
        targets.clear();
        casters.clear();
        for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
            const int32_t race = s->RaceIndex();
            if (s->SensorMark)
                sensors.push_back({s, s->DetectorFactor, race});
            if (s->CanBeDetected)
                targets.push_back({s, race});
            if (s->CastsSensorShadow())
                casters.push_back(s);
        }
        for (size_t left = sensors.size(); left > 0; --left) {
            size_t best = sensors.size();
            for (size_t i = 0; i < sensors.size(); ++i)
                if (sensors[i].Ship && (best == sensors.size() || sensors[i].Factor > sensors[best].Factor))
                    best = i;
            TShip* sensor = sensors[best].Ship;
            const int32_t race = sensors[best].Race;
            sensors[best].Ship = nullptr;
            sensor->SensorMark = 0;
            for (const Target& t : targets)
                if (t.Ship != sensor && t.Race != race)
                    sensor->TrySense(t.Ship, identChances, casters);
        }
        // 3. Close spotting: a craft sent at a target close by keeps it in sight of its race.
        for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
            const TShot* carrier = s->CarrierShot;
            const int32_t race = s->RaceIndex();
            if (!carrier || race < 0 || carrier->LastMode != 11 || !carrier->Target)
                continue;
            if (s->RangeCategoryTo(carrier->Target) <= 2)
                carrier->Target->CloseSpotted[race] = 1;
        }
    }
    // 4. The per-race state of every ship that can be detected. A ship seen again deletes its ghost,
    // which may be the next in the list, so the next ship is taken after the update.
    for (TShip* s = ActiveShips.First; s; s = s->ListNext)
        if (s->RaceIndex() >= 0 && s->CanBeDetected)
            s->UpdateDetectionState();
}

int32_t TShip::WarningOfKind(int32_t base) const
{
    if (IsCrewedShip())
        return base;
    if (IsUncrewedShip())
        return base + 1;
    if (UShipPtr && UShipPtr->StationMain)
        return base + 2;
    return base + 3;
}

void TShip::UpdateDetectionState()
{
    if (!Scene)
        return;
    const ScanningDef* rules = TheUniverse ? &TheUniverse->Scanning : nullptr;
    const int32_t own = RaceIndex();
    const int32_t player = Scene->PlayerRaceIndex;
    const bool client = NetIsClient();
    for (int32_t r = 0; r < RaceCount; ++r) {
        if (r == own || !Scene->RaceAI[r] || ScanFrozen[r])
            continue;
        // 1. Losing detection.
        if (!client && !DetectDisabled[r] && !CloseSpotted[r]) {
            bool keep = false;
            if (InSensorRange[r]) {
                const float s = 1.0f - Undetected[r];
                Undetected[r] = s;
                const float limit = rules ? rules->UndetectLimit : 0.0f;
                const float delta = rules ? rules->UndetectDelta : 0.0f;
                keep = WreckKeepMark || (s >= limit && PrevUndetected[r] - s < delta);
            } else {
                keep = WreckKeepMark != 0;
            }
            if (!keep)
                Detected[r] = 0;
        }
        if (!Detected[r]) {
            // 2. Lost this pass.
            if (LastDetected[r]) {
                if (Warnings && r == player && IsEnemyOfPlayer())
                    RaiseShipWarning(this, WarningOfKind(63));
                SetRaceGhost(r, true);
                ForgetShip(r);
                TacticalMessage(1230, this).U8(uint8_t(r)).U8(0).U8(0).ServerSend();
                if (Scene->ScriptEvents)
                    RaiseRaceEvent(this, "Undetected", r, "navpoint", cScriptObject::IdValue(Ghosts[r]));
            }
        } else {
            // 3. Detected.
            AssignLetter(r);
            ++DetectedTime[r];
            if (!LastDetected[r]) {
                if (Warnings && own != player && r == player) {
                    if (Identified[r] == 0)
                        RaiseShipWarning(this, 57);
                    else if (Identified[r] == 1 && IsEnemyOfPlayer())
                        RaiseShipWarning(this, WarningOfKind(67));
                }
                if (DetectingShip[r])
                    DetectingShip[r]->CrewPoints[3] += 1.0f;
                TacticalMessage(1230, this).U8(uint8_t(r)).U8(1).U8(uint8_t(Letters[r])).ServerSend();
                SetRaceGhost(r, false);
                RaiseRaceEvent(this, "Detected", r, "navpoint", 0.0f);
            }
        }
        // 4. Identification changed.
        if (Identified[r] != LastIdentified[r]) {
            if (Warnings && Identified[r] == 1 && r == player) {
                if (IsFriendOfPlayer())
                    RaiseShipWarning(this, 62);
                else if (IsEnemyOfPlayer())
                    RaiseShipWarning(this, WarningOfKind(58));
            }
            TacticalMessage(1240, this).U8(uint8_t(r)).U8(uint8_t(Identified[r])).ServerSend();
            RaiseRaceEvent(this, "Identified", r, "identlevel", float(Identified[r]));
        }
        // 5. Scanning changed.
        if (Scanned[r] != LastScanned[r]) {
            TacticalMessage(1250, this).U8(uint8_t(r)).U8(Scanned[r]).ServerSend();
            RaiseRaceEvent(this, "Scanned", r, nullptr, 0.0f);
        }
    }
    std::copy(std::begin(Detected), std::end(Detected), std::begin(LastDetected));
    std::copy(std::begin(Identified), std::end(Identified), std::begin(LastIdentified));
    std::copy(std::begin(Scanned), std::end(Scanned), std::begin(LastScanned));
    WreckKeepMark = 0;
}

void TShip::ForgetShip(int32_t race)
{
    if (!Scene)
        return;
    const bool all = race < 0;
    if (!all && race >= RaceCount)
        return;
    // 1. The player's view lets go of the ship: its transmission, its groups, the screen and the camera.
    if (all || race == Scene->PlayerRaceIndex) {
        delete Transmission;  // the transmission clears the pointer itself
        LeaveAllGroups();
        if (TacticalHud)
            TacticalHud->DropShip(this);
        if (Selected)
            SetSelected(false);
        TScene& sc = *Scene;
        if (sc.TargetShip == this)
            sc.TargetShip = nullptr;
        if (sc.PickedShip == this)
            sc.PickedShip = nullptr;
        if (sc.PrevLookedShip == this)
            sc.PrevLookedShip = nullptr;
        if (sc.FollowedShip == this)
            sc.FollowedShip = nullptr;
        if (sc.FocusedShip == this)
            sc.FocusedShip = nullptr;
        if (sc.LookedShip == this)
            sc.SetLookedShip(nullptr, false, 0.5f);
    }
    // 2. The race's other ships drop it as a target.
    for (TShip* o = Scene->ActiveShips.First; o; o = o->ListNext) {
        if (o == this || (!all && o->RaceIndex() != race))
            continue;
        // A craft's own shot lets the ship go, unless the craft flies the second attack (squad code 6).
        if (TShot* carrier = o->CarrierShot;
            carrier && carrier->Target == this && carrier->LastMode != SquadCode::AttackB)
            carrier->Target = nullptr;
        for (int32_t i = 0; i < o->State.ClosingCount && i < MaxClosingRules; ++i)
            if (o->State.Closings[i].Ship == this) {
                o->State.Closings[i].Ship = nullptr;
                o->State.Closings[i].Mode = 0;
            }
        if (o->RBehShip == this)
            o->RBehShip = nullptr;
        // A race that knows what the ship is keeps its weapons on it; a misidentified one does not.
        if (!all && Identified[race] == 1)
            continue;
        for (TDevice* d = o->Devices.First; d; d = d->Next) {
            TWeapon* w = d->AsWeapon();
            if (w && w->TransferringTo == this)
                w->CancelTransfer();
            if (!w || (w->Target != this && w->EngagedTarget != this))
                continue;
            const UDeviceType* type = w->Type();
            if (type && type->Weapon.Purpose[5])
                w->SetTarget(nullptr, false);
            else
                w->SetActive(false, false);
        }
    }
    // 3. No forced turn toward it.
    ForcedRotSet = 0;
    // 4. The race AIs forget it.
    for (int32_t r = 0; r < RaceCount; ++r)
        if ((all || r == race) && Scene->RaceAI[r])
            Scene->RaceAI[r]->RemoveShip(this, false);
}

void TShip::UpdateEntrenchment()
{
    Entrenchment = 0.0f;
    if (!Scene || !IsPhysical || RaceIndex() < 0 || IsLarge)
        return;
    const float range = TheUniverse ? TheUniverse->Scanning.EntrenchRange : 0.0f;
    const float own = Radius();
    float sum = 0.0f;
    for (TShip* l = Scene->ActiveShips.First; l; l = l->ListNext) {
        if (l == this || !l->IsLarge)
            continue;
        const float lr = l->Radius();
        if (!(lr > 0.0f) || !(range > 0.0f))
            continue;
        const float dist = Vec3Distance(WorldPos, l->WorldPos);
        const float near = 1.0f - (dist - lr) / (range * lr);
        if (near > 0.0f)
            sum += (1.0f - own / lr) * std::min(1.0f, near);
    }
    Entrenchment = sum;
}
