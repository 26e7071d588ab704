// Scanners: weapons of kind 10 that hold a scan beam on a ship instead of firing. The charge they
// collect while the beam holds is the scan's progress; each full charge is one scan step that learns a
// theory point or a secret point of the target. The beam fades in before progress is made and fades
// out when the scan cannot go on.
#include <algorithm>
#include <cmath>

#include "basic/math/matrix.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/sound/sound_table.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/warning_sink.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/theory.h"
#include "universe/entities/device.h"
#include "universe/entities/gate.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The sounds of the beam: switched on, switched off, the hum while it is fully shown.
constexpr int32_t SoundScanOn = 120;
constexpr int32_t SoundScanOff = 121;
constexpr int32_t SoundScanLoop = 122;
constexpr int32_t SoundGateLocked = 126;
constexpr int32_t SoundGateUnlocked = 127;

SoundTable* Sounds(TScene* scene) { return scene && scene->Owner ? scene->Owner->Sounds.get() : nullptr; }

// Where the scan target is: a ship or a gate; false for anything else.
bool TargetPlace(cScriptObject* target, Vec3& at)
{
    if (TShip* ship = target ? target->AsShip() : nullptr) {
        at = ship->WorldPos;
        return true;
    }
    if (TGate* gate = target ? target->AsGate() : nullptr) {
        at = gate->WorldPos;
        return true;
    }
    return false;
}

// Ends the beam's effect: it lasts until it is ended (it has no decay of its own), so it gives up its
// own hold first, then the weapon's reference goes.
void EndBeamEffect(SEfx*& effect)
{
    effect->Finish();
    SObject::Release(effect);
    effect = nullptr;
}

void RaiseGateEvent(TShip* ship, TGate* gate, const char* name, const char* argument)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents)
        return;
    ScriptArgs args;
    args.SetVar(argument, cScriptObject::IdValue(gate));
    RaiseShipEvent(ship, &args, name, -1, nullptr);
}

void RaiseScanEvent(TShip* ship, TShip* target, const char* name, int32_t warning)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents)
        return;
    ScriptArgs args;
    args.SetVar("target", cScriptObject::IdValue(target));
    RaiseShipEvent(ship, &args, name, -1, nullptr);
    if (warning && ship->IsPlayerRace())
        RaiseShipWarning(ship, warning);
}

}  // namespace

bool TWeapon::IsScanner() const { return WeaponKind() == ShotKind::EndScanner; }

float TWeapon::ComputeScanFactor()
{
    ScanFactor = 1.0f;
    TShip* target = EngagedTarget ? EngagedTarget->AsShip() : nullptr;
    if (!TheUniverse || !Ship)
        return ScanFactor;
    const ScanningDef& rules = TheUniverse->Scanning;
    if (target && target->ShieldRaised()) {
        float a = 1.0f;
        const TShield* shield = target->ShieldDevice;
        const UDevice* u = shield ? shield->UDev : nullptr;
        if (shield && shield->Type() && u && u->ShieldComponents[4])
            a = (shield->Type()->Shield.Mask - 1.0f) * target->ShieldLevel + 1.0f;
        a = std::max(a, rules.TechScanShielded);
        if (a > 0.0f)
            ScanFactor = 1.0f / a;
    }
    auto divide = [this](float by) {
        if (by > 0.0f)
            ScanFactor /= by;
    };
    if (Scene && Scene->Time - Ship->LastShot < 3.0 && Ship->LastShot > 0.0)
        divide(rules.TechScanAttacking);
    if (Ship->TargetedBy)
        divide(rules.TechScanAttacked);
    if (target && target->TargetedBy)
        divide(rules.TechScanTargetAttacked);
    if (Ship->ECM || (target && target->ECM))
        divide(rules.TechScanECM);
    // The crew's sensor skill speeds the scan.
    ScanFactor *= Ship->CrewFactor[2];
    return ScanFactor;
}

void TWeapon::UpdateScanner(float dt)
{
    if (!Ship || !Scene)
        return;
    Vec3 at{};
    const bool placed = TargetPlace(EngagedTarget, at);
    if (Scene->EnergyTick) {
        const bool on = !(Ship->IsShielded() || Ship->Cloaking != 0.0f || !IsActive() || !placed ||
                          (TheUniverse && TheUniverse->GetRangeCategory(Vec3Distance(Ship->WorldPos, at)) > 2));
        if (ScanFade > 0.0f)
            EnergyStored = 0.0f;
        if (on != bool(ScanOn)) {
            ScanOn = on;
            if (Scene->ScriptEvents && ActiveMissionScript) {
                ScriptArgs args;
                args.SetVar("scanner", cScriptObject::IdValue(this));
                ActiveMissionScript->RaiseEvent(&args, on ? "ScannerOn" : "ScannerOff", true);
            }
        }
    }
    UpdateScanBeam(dt);
    // A full charge completes a step.
    const UDeviceType* type = Type();
    if (ScanOn && type && type->EnergyIn > 0.0f && EnergyStored >= type->EnergyIn) {
        ScanStep();
        EnergyStored = 0.0f;
    }
}

void TWeapon::UpdateScanBeam(float dt)
{
    Vec3 at{};
    const bool placed = TargetPlace(EngagedTarget, at);
    if (ScanOn)
        ScanFade = std::max(0.0f, ScanFade - dt);
    else
        ScanFade = std::min(1.0f, ScanFade + 5.0f * dt);
    const bool visible = ScanFade < 1.0f && placed && Ship;
    Vec3 origin = Ship ? Ship->WorldPos : Vec3{};
    if (visible) {
        if (TTurret* turret = ChooseCannon(at))
            origin = turret->Muzzle(Ship);
    }
    // The look: the type's Travel effect, its ribbon from the origin to the target, fading with the beam.
    const UDeviceType* type = Type();
    const int32_t effect = type ? type->Weapon.Travel.C : 0;
    if (visible && effect != 0 && Scene->Owner) {
        if (ScanEffect && (ScanEffect->Finished || ScanEffect->RefCount <= 1)) {
            SObject::Release(ScanEffect);
            ScanEffect = nullptr;
        }
        if (!ScanEffect) {
            ScanEffect = Scene->AddEffect(effect, type->Weapon.Travel.D, &origin, nullptr);
            if (ScanEffect)
                ++ScanEffect->RefCount;  // the ribbon runs from the origin to the target
        }
        if (ScanEffect) {
            const float s = ScanOn ? std::sqrt(std::min(ScanFade * 3.3333f, 1.0f)) : ScanFade;
            ScanEffect->WorldPos = origin;
            ScanEffect->EndPos = at;
            ScanEffect->IntensityFactor = 1.0f - 0.7f * s;
        }
    } else if (ScanEffect) {
        EndBeamEffect(ScanEffect);
    }
    // The sounds at the origin.
    if (SoundTable* sounds = Sounds(Scene)) {
        if (ScanOn != ScanWasOn)
            sounds->Play3D(origin, ScanOn ? SoundScanOn : SoundScanOff, 0, 0.8f);
        if (ScanFade == 0.0f) {
            if (!ScanLoop)
                ScanLoop = sounds->NewEmitter(SoundScanLoop, 0);
            if (ScanLoop) {
                ScanLoop->Position = origin;
                ScanLoop->Volume = 0.9f;
            }
        } else if (ScanLoop) {
            ScanLoop->Release();
            ScanLoop = nullptr;
        }
    }
    ScanWasOn = ScanOn;
}

void TWeapon::ReleaseScanBeam()
{
    if (ScanLoop) {
        ScanLoop->Release();
        ScanLoop = nullptr;
    }
    if (ScanEffect)
        EndBeamEffect(ScanEffect);
}

void TWeapon::ScanStep()
{
    if (TacticalNet || !Ship)
        return;
    if (TGate* gate = EngagedTarget ? EngagedTarget->AsGate() : nullptr) {
        ScanGate(gate);
        return;
    }
    TShip* target = EngagedTarget ? EngagedTarget->AsShip() : nullptr;
    if (!target || !target->UShipPtr)
        return;
    UShip& u = *target->UShipPtr;
    // 1. A theory point of the ship's technology.
    if (u.TechCat && TheUniverse && int32_t(u.TechPointsScanned) < target->GetAvailableTheoryPoints()) {
        ++u.TechPointsScanned;
        if (UTheory* theory = TheUniverse->Theory(u.TechCat->Theory))
            theory->AddPoints(1);
        Ship->CrewPoints[3] += 1.0f;
        if (int32_t(u.TechPointsScanned) >= target->GetAvailableTheoryPoints())
            RaiseScanEvent(Ship, target, "TheoryScanFinished", 83);
    }
    // 2. A point of the ship's secret.
    if (u.Secret && u.Secret->Scanned < u.Secret->Point) {
        u.Secret->AddPoints(1);
        Ship->CrewPoints[3] += 1.0f;
        if (u.Secret->Scanned == 1)
            RaiseScanEvent(Ship, target, "SecretRevealed", 84);
        if (u.Secret->Scanned >= u.Secret->Point)
            RaiseScanEvent(Ship, target, "SecretScanFinished", 85);
    }
    // 3. An absorbing class draws energy from the beam.
    if (const UShipClass* cls = target->Class(); cls && cls->Absorb > 0.0f)
        target->AddReserve(cls->Absorb);
}

void TWeapon::ScanGate(TGate* gate)
{
    UGate* u = gate->UGateObject;
    const int32_t race = Ship->RaceIndex();
    SoundTable* sounds = Sounds(Scene);
    if (u && race >= 0) {
        // The race that can lock the gate locks it after its number of steps; the one that can
        // unlock it unlocks it likewise. Neither gains anything from a gate already as it wants it.
        if (race == u->LockableBy[0]) {
            if (!u->Locked && ++u->LockTick >= uint32_t(std::max(0, u->LockableBy[1]))) {
                gate->SetLocked(true);
                if (sounds)
                    sounds->Play3D(gate->WorldPos, SoundGateLocked, 0, 1.0f);
                RaiseGateEvent(Ship, gate, "GateLocked", "gate");
            }
            return;
        }
        if (race == u->UnlockableBy[0]) {
            if (u->Locked && ++u->LockTick >= uint32_t(std::max(0, u->UnlockableBy[1]))) {
                gate->SetLocked(false);
                if (sounds)
                    sounds->Play3D(gate->WorldPos, SoundGateUnlocked, 0, 1.0f);
                RaiseGateEvent(Ship, gate, "GateUnlocked", "gate");
            }
            return;
        }
    }
    // Any other race scans the gate: the gate's secret is its scan record.
    UTheory* record = u ? u->Secret : nullptr;
    if (!record || record->Scanned >= record->Point)
        return;
    record->AddPoints(1);
    Ship->CrewPoints[3] += 1.0f;
    if (record->Scanned >= record->Point) {
        RaiseGateEvent(Ship, gate, "GateScanFinished", "target");
        if (Ship->IsPlayerRace())
            RaiseShipWarning(Ship, 83);
    }
}
