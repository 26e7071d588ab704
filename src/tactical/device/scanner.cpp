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
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/warning_sink.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/theory.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The sounds of the beam: switched on, switched off, the hum while it is fully shown.
constexpr int32_t SoundScanOn = 120;
constexpr int32_t SoundScanOff = 121;
constexpr int32_t SoundScanLoop = 122;

SoundTable* Sounds(TScene* scene) { return scene && scene->Owner ? scene->Owner->Sounds.get() : nullptr; }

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
    return ScanFactor;
}

void TWeapon::UpdateScanner(float dt)
{
    if (!Ship || !Scene)
        return;
    TShip* target = EngagedTarget ? EngagedTarget->AsShip() : nullptr;
    if (Scene->EnergyTick) {
        const bool on =
            !(Ship->IsShielded() || Ship->Cloaking != 0.0f || !IsActive() || !target ||
              (TheUniverse && TheUniverse->GetRangeCategory(Vec3Distance(Ship->WorldPos, target->WorldPos)) > 2));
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
    TShip* target = EngagedTarget ? EngagedTarget->AsShip() : nullptr;
    if (ScanOn)
        ScanFade = std::max(0.0f, ScanFade - dt);
    else
        ScanFade = std::min(1.0f, ScanFade + 5.0f * dt);
    const bool visible = ScanFade < 1.0f && target && Ship;
    Vec3 origin = Ship ? Ship->WorldPos : Vec3{};
    if (visible) {
        if (TTurret* turret = ChooseCannon(target->WorldPos))
            origin = turret->Muzzle(Ship);
    }
    // The look: the type's Travel effect stretched from the origin to the target, fading with the beam.
    const UDeviceType* type = Type();
    const int32_t effect = type ? type->Weapon.Travel.C : 0;
    if (visible && effect != 0 && Scene->Owner) {
        if (ScanEffect && (ScanEffect->Finished || ScanEffect->RefCount <= 1)) {
            SObject::Release(ScanEffect);
            ScanEffect = nullptr;
        }
        if (!ScanEffect) {
            ScanEffect = Scene->AddEffect(effect, type->Weapon.Travel.D, &origin, nullptr);
            if (ScanEffect) {
                ++ScanEffect->RefCount;
                ScanEffect->StripAlongAxis = true;
            }
        }
        if (ScanEffect) {
            const float s = ScanOn ? std::sqrt(std::min(ScanFade * 3.3333f, 1.0f)) : ScanFade;
            ScanEffect->WorldPos = origin;
            ScanEffect->EndPos = target->WorldPos;
            ScanEffect->IntensityFactor = 1.0f - 0.7f * s;
        }
    } else if (ScanEffect) {
        SObject::Release(ScanEffect);
        ScanEffect = nullptr;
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
    if (ScanEffect) {
        SObject::Release(ScanEffect);
        ScanEffect = nullptr;
    }
}

void TWeapon::ScanStep()
{
    if (TacticalNet || !Ship)
        return;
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
