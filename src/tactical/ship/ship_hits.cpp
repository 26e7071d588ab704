// What a shot does when it reaches a ship: the shield's share and penetration, the energy, hull and
// device damage behind it, ionization, scores and kills; area damage and blinding; the hit itself on
// the hull with its impact effect; random hits and the radiation step.
#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/object_set.h"
#include "engine/fx/particle_instance.h"
#include "engine/fx/sefx.h"
#include "engine/ship/shield_grid.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

const EnergySystemDef* EnergyRulesOrNull() { return TheUniverse ? &TheUniverse->EnergySystem : nullptr; }

bool Finite(float v) { return std::isfinite(v); }

// The shot's values that become damage must be numbers; a shot with one that is not is refused.
bool ShotValuesFinite(const TShot* shot)
{
    const float values[] = {shot->DamageShield,   shot->PenetrateShield, shot->DamageHull,   shot->MaxHullDam,
                            shot->DamageEnergy,   shot->DamageDevice,    shot->IonizeDevice, shot->CrisisOut,
                            shot->ReserveConsOut, shot->DamBonus,        shot->DamFact};
    for (float v : values)
        if (!Finite(v)) {
            LogPrint("TShip: a hit with a damage value that is not a number is ignored\n");
            return false;
        }
    return true;
}

void FirstHit(TShip* ship, TShot* shot)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents || !ship->FirstHitEventRequest || !shot->Ship)
        return;
    ScriptArgs args;
    args.SetVar("shooter", cScriptObject::IdValue(TShip::Shooter(shot)));
    RaiseShipEvent(ship, &args, "FirstHit", -1, nullptr);
    ship->FirstHitEventRequest = 0;
}

float DeviceDamageFraction(const TDevice* d)
{
    const float most = d->UDev ? d->UDev->HPmax() : 0.0f;
    return most > 0.0f && d->UDev ? d->UDev->Damage / most : 0.0f;
}

}  // namespace

TShip* TShip::Shooter(const TShot* shot)
{
    if (!shot || !shot->Ship)
        return nullptr;
    TShip* s = shot->Ship;
    if (s->CarrierShot && s->CarrierShot->Ship)
        return s->CarrierShot->Ship;
    return s;
}

// ---- the shield -------------------------------------------------------------------------------------------------

void TShip::ShieldHit(TShot* shot, const Vec3* point)
{
    if (!shot || !ShotValuesFinite(shot))
        return;
    FirstHit(this, shot);
    if (!ShieldDevice || !ShieldRaised() || ShieldStrength(shot->Substance) < 0.001f)
        return;
    const float strength = ShieldStrength(shot->Substance);
    const UDeviceType* type = ShieldDevice->Type();
    float a = shot->DamageShield * shot->DamFact;
    if (type && ShieldDevice->UDev && ShieldDevice->UDev->ShieldComponents[5])
        a -= type->Shield.IntegrityProtect * ShieldLevel;
    if (a > 0.0f) {
        if (!NetIsClient() && !IsProtected())
            SetShieldIntegrity(ShieldDevice->Integrity - a);
        if (point && ShieldGrid)
            ShieldGrid->AddHit(*point, a * 0.007f, std::clamp(shot->Substance - 1, 0, 2));
        TShip* shooter = Shooter(shot);
        if (shooter && shooter->RaceIndex() != RaceIndex()) {
            const float earned = std::min(a, ShieldPointsRemain);
            ShieldPointsRemain -= earned;
            shooter->AddCrewPoints(earned / 300.0f);
        }
    }
    // Penetration.
    if (shot->PenetrateShield == 0.0f) {
        shot->DamFact = 0.0f;
    } else {
        const float c = shot->PenetrateShield / strength * shot->DamFact;
        const float limit = EnergyRulesOrNull() ? EnergyRulesOrNull()->ShieldLimit : 0.0f;
        if (c >= 1.0f) {
        } else if (c < limit) {
            shot->DamFact = 0.0f;
        } else {
            shot->DamFact *= c;
        }
        if (point && ShieldGrid && shot->PenetrateShield > 0.0f)
            ShieldGrid->AddSideHit(*point, shot->PenetrateShield * 0.003f, std::clamp(shot->Substance - 1, 0, 2));
    }
}

// ---- behind the shield ------------------------------------------------------------------------------------------

void TShip::ShotHit(TShot* shot, const Vec3* point, const Vec3* direction)
{
    if (!shot || !ShotValuesFinite(shot) || !Class())
        return;
    FirstHit(this, shot);
    if (shot->DamFact == 0.0f)
        return;
    const UShipClass& cls = *Class();
    const bool client = NetIsClient();
    // 2. Energy damage drains the shield.
    const float e = shot->DamFact * shot->DamageEnergy;
    if (ShieldDevice && !client && !IsProtected() && e > 0.0f)
        SetShieldIntegrity(ShieldDevice->Integrity - e);
    // 3. Hull and device damage behind the armour.
    const float b = shot->DamBonus * shot->DamFact;
    float h = std::max(0.0f, b * shot->DamageHull - UShipPtr->Armor);
    TDevice* dev = shot->TargetDev;
    const float d = dev ? std::max(0.0f, b * shot->DamageDevice - UShipPtr->DevArmor) : 0.0f;
    // 4. A class that absorbs turns hits into reserve energy.
    if (cls.Absorb > 0.0f) {
        if (shot->ReserveConsOut > 0.0f)
            DrawReserve(shot->ReserveConsOut * shot->DamFact);
        else
            AddReserve(cls.Absorb * (h + d + e));
        return;
    }
    if (cls.HPAbsorb > 0.0f)
        AddReserve(cls.HPAbsorb * (h + d));
    // 6. The energy level and the reserves.
    if (!client && !IsProtected()) {
        if (shot->CrisisOut > 0.0f)
            ReduceEnergyLevel(shot->CrisisOut * shot->DamFact);
        if (shot->ReserveConsOut > 0.0f)
            DrawReserve(shot->ReserveConsOut * shot->DamFact);
    }
    // 7. The hull damage cap.
    if (shot->MaxHullDam > 0.0f) {
        const float cap = shot->MaxHullDam * cls.HPmax;
        const float k = UShipPtr->HullDamage;
        if (h + k > cap)
            h = std::max(0.0f, cap - k);
    }
    // 8. The damage itself.
    ApplyHitDamage(h, dev, d, point, direction, 1.0f);
    // 9. Ionization and the device's repair pause.
    const EnergySystemDef* rules = EnergyRulesOrNull();
    if (!client && dev && rules) {
        if (shot->IonizeDevice > 0.0f && !IsProtected() && dev->UDev) {
            const float most = dev->UDev->HPmax();
            if (shot->DamFact == 1.0f && RandUnit() < rules->IonizingDestroyFactor)
                dev->SetDamage(most);
            else if (most * shot->DamFact * shot->IonizeDevice > dev->UDev->Damage)
                dev->SetDamage(most * shot->DamFact * shot->IonizeDevice);
            AddIonizationDamage((0.7f + 0.6f * RandUnit()) * rules->IonizingHPDamage * shot->DamFact);
        }
        dev->RepairDisabTime = rules->DevRepairDisabTime;
    }
    // 10. The score.
    TShip* shooter = Shooter(shot);
    if (!shooter || shooter->RaceIndex() == RaceIndex())
        return;
    float score;
    if (IsPhysical) {
        const float t = std::min(d, DevPointsRemain);
        DevPointsRemain -= t;
        score = (h + t) * 0.01f;
        if (!KillCounted && (UShipPtr->HullDamage >= cls.HPmax || (NetIsServer() && IsDisabled(false)))) {
            if (NetIsServer()) {
                TacticalNet->AddScore(shooter->NetPlayer, 0.0f, 1);
                TacticalNet->AddScore(NetPlayer, -cls.HPmax * 0.005f, 0);
            }
            KillCounted = 1;
            score += cls.HPmax * 0.001f;
        }
        if (dev && !dev->DisabCounted && rules && DeviceDamageFraction(dev) >= rules->DevDisableLimit) {
            if (dev->Category == DeviceShield) {
                score += 10.0f;
            } else if (NetIsServer() && (dev->Category == DeviceWeapon || dev->Category == DeviceEngine)) {
                bool last = true;
                for (TDevice* o = Devices.First; o; o = o->Next)
                    if (o != dev && o->Category == dev->Category && DeviceDamageFraction(o) < rules->DevDisableLimit)
                        last = false;
                if (last)
                    score += 10.0f;
            }
            dev->DisabCounted = 1;
        }
    } else {
        score = h * 0.5f;
        if (!KillCounted && UShipPtr->HullDamage >= cls.HPmax) {
            // A lost fighter, bomber or drain craft costs its player.
            if (NetIsServer() && (CraftKind == 4 || CraftKind == 5 || CraftKind == 8))
                TacticalNet->AddScore(NetPlayer, -15.0f, 0);
            KillCounted = 1;
            score += 5.0f;
        }
    }
    shooter->AddCrewPoints(score);
}

// ---- areas ------------------------------------------------------------------------------------------------------

void AreaDamage(TScene* scene, TShot* shot)
{
    if (!scene || !shot || !ShotValuesFinite(shot))
        return;
    const Vec3 p = shot->WorldPos;
    const float radius = shot->WEnd.B;
    if (!(radius > 0.0f))
        return;
    // 1. The shields take their share first; what each lets through is kept for the ships inside it.
    float through[AIUnitCount];
    std::fill(std::begin(through), std::end(through), 1.0f);
    float ownThrough = 1.0f;
    TShip* ownShielder = nullptr;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (!s->ShieldRaised() || !(s->ShieldRadius() > 0.0f))
            continue;
        const float dist = Vec3Distance(p, s->Position()) - s->ShieldRadius();
        float kept = 1.0f;
        if (dist >= 0.0f) {
            const float f = std::max(1.0f, dist / radius);
            shot->DamFact = 1.0f / (f * f);
            const float before = shot->DamFact;
            s->ShieldHit(shot, &p);
            kept = before > 0.0f ? shot->DamFact / before : 0.0f;
        }
        if (s->AIUnitIndex > 0 && s->AIUnitIndex < AIUnitCount)
            through[s->AIUnitIndex] = kept;
        else {
            ownShielder = s;
            ownThrough = kept;
        }
    }
    // 2. The damage, by distance.
    const EnergySystemDef* rules = EnergyRulesOrNull();
    int32_t damageSet = 0;
    float setShare = 0.0f;
    if (const UDeviceType* type = shot->Weapon ? shot->Weapon->Type() : nullptr)
        for (int32_t k = 1; k < DeviceSetCount && !damageSet; ++k)
            if (type->Weapon.DamageSet[k] > 0.0f) {
                damageSet = k;
                setShare = type->Weapon.DamageSet[k];
            }
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (s->RaceIndex() < 0 || s->State.Condition >= 2)
            continue;
        const float f = std::max(1.0f, Vec3Distance(p, s->Position()) / radius);
        shot->DamFact = 1.0f / (f * f);
        if (shot->DamFact < 0.1f)
            continue;
        TShip* encl = s->EnclosingShieldShip;
        if (encl && encl->ShieldRadius() > 0.0f && Vec3Distance(p, encl->Position()) > encl->ShieldRadius()) {
            if (encl->AIUnitIndex > 0 && encl->AIUnitIndex < AIUnitCount)
                shot->DamFact *= through[encl->AIUnitIndex];
            else if (encl == ownShielder)
                shot->DamFact *= ownThrough;
        } else if (!encl) {
            s->ShieldHit(shot, nullptr);
        }
        if (!s->IsPhysical)
            shot->DamFact *= 0.001f;
        if (!(shot->DamFact > 0.0f))
            continue;
        const int32_t lo = rules ? rules->AreaRndAmount[0] : 1;
        const int32_t hi = rules ? std::max(rules->AreaRndAmount[1], lo) : 1;
        const int32_t n = lo + Rand() * (hi - lo + 1) / 32768;
        // Each hit picks a device: one of the weapon type's damage set (a weapon or an active device)
        // by the set's share, else any (at most 50 of each are gathered).
        TDevice* devices[50];
        TDevice* inSet[50];
        int32_t count = 0, setCount = 0;
        for (TDevice* d = s->Devices.First; d && count < 50; d = d->Next) {
            devices[count++] = d;
            if (damageSet && setCount < 50 && d->Type() && d->Type()->Sets[damageSet] &&
                (d->Category == DeviceWeapon || d->IsActive()))
                inSet[setCount++] = d;
        }
        for (int32_t i = 0; i < n; ++i) {
            if (damageSet && RandUnit() < setShare)
                shot->TargetDev = setCount > 0 ? inSet[Rand() * setCount / 32768] : nullptr;
            else
                shot->TargetDev = count > 0 ? devices[Rand() * count / 32768] : nullptr;
            s->ShotHit(shot, nullptr, nullptr);
            if (s->State.Condition >= 2)
                break;
        }
        shot->TargetDev = nullptr;
        s->FadeDamageMarks();
    }
    shot->DamFact = 1.0f;
}

void AreaBlind(TScene* scene, TShot* shot)
{
    if (!scene || !shot)
        return;
    const float radius = shot->WEnd.B;
    const float blinder = shot->Weapon && shot->Weapon->Type() ? shot->Weapon->Type()->Weapon.Blinder : 0.0f;
    if (!(radius > 0.0f) || !(blinder > 0.0f) || !TheUniverse)
        return;
    const ScanningDef& scan = TheUniverse->Scanning;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        const float f = std::max(1.0f, Vec3Distance(shot->WorldPos, s->Position()) / radius);
        const float strength = 1.0f / (f * f);
        if (strength < 0.1f)
            continue;
        s->DetectBlindTime = std::max(s->DetectBlindTime, strength * blinder * scan.DetectBlind);
        s->IdentBlindTime = std::max(s->IdentBlindTime, strength * blinder * scan.IdentBlind);
        s->ScanBlindTime = std::max(s->ScanBlindTime, strength * blinder * scan.ScanBlind);
    }
}

// ---- the hit on the ship ------------------------------------------------------------------------------------------

void TShip::ApplyHitDamage(float h, TDevice* device, float d, const Vec3* point, const Vec3* direction, float factor)
{
    const UShipClass* cls = Class();
    if (!cls || !UShipPtr)
        return;
    // A ship passing through a jump gate cannot be hit.
    if (JumpGate)
        return;
    if (!Finite(h) || !Finite(d) || !Finite(factor)) {
        LogPrint("TShip::ApplyHitDamage: a damage value that is not a number is ignored\n");
        return;
    }
    const bool client = NetIsClient();
    // 2. The hull.
    if (!client && !Ufo && h > 0.0f) {
        if (!IsProtected())
            SetDamage(UShipPtr->HullDamage + h);
        if (cls->HPmax > 0.0f)
            RecentDamage += h / cls->HPmax;
    }
    // 3. The device.
    if (device && d > 0.0f) {
        if (!client && !Ufo && !IsProtected() && device->UDev)
            device->SetDamage(device->UDev->Damage + d);
        if (device->SObject::Enabled && device->Category == DeviceShield && ShieldGrid)
            ShieldGrid->Flash = std::max(ShieldGrid->Flash, 0.2f * d);
    } else {
        d = 0.0f;
    }
    // 4. The impact's strength.
    const float e = ImpactStrength(h, d, IsPhysical != 0, cls->HPmax);
    if (e <= 0.0f)
        return;
    // 5. A ship of an object set shows the hit on the set.
    if (Ufo) {
        if (Ufo->Width > 0.0f)
            Ufo->SetIntensity(e / Ufo->Width * 5.0f);
        return;
    }
    // 6. to 8. The size and the effect.
    if (!point || cls->ImpactEfx.Id == 0 || !Scene || !Scene->Owner)
        return;
    const float size = ImpactSize(e, cls->ImpactEfx.Param, factor);
    const int32_t effect = ImpactEffect(*cls, size);
    if (size > 0.4f)
        HitImpact(direction ? *direction : Vec3Normalize(*point - Position()), size, point);
    if (effect < 1 || effect >= EfxDefCount)
        return;
    // 9. to 12. The effect node: a copy of the definition without particles when it is small, with
    // a far flash when the camera follows this ship.
    SEfx* fx = SEfx::Acquire(Scene->EffectPool);
    if (!fx->Init(Scene, NodeKind::Effect, nullptr)) {
        delete fx;
        return;
    }
    fx->Def = Scene->Owner->Defs[effect];
    fx->Scale = size;
    if (size < 0.1f) {
        fx->Def.ParticleName[0] = 0;
        fx->Def.ParticleDef = nullptr;
    }
    if (Scene->FollowedShip == this) {
        fx->Def.Flash.Type = 1;
        fx->Def.Flash.Radius = 100000.0f;
        fx->Def.Flash.Color = ColorF{0.7f * 80.0f, 1.0f * 80.0f, 0.0f, 1.0f};
        fx->Def.Flash.Decay = 0.5f;
    }
    fx->IntensityFactor = Cloaking > 0.0f ? std::clamp(1.0f - Cloaking, 0.0f, 1.0f) : 1.0f;
    std::copy(CivColors[0], CivColors[0] + 4, fx->TintA);
    std::copy(CivColors[1], CivColors[1] + 4, fx->TintB);
    fx->Velocity = Velocity + (Scene->Hub ? HubPullVec * 2.0f : Vec3{});
    if (!fx->Start()) {
        delete fx;
        return;
    }
    fx->WorldPos = *point;
    // The impact's particles are thrown back against the shot, or, without its direction, out from
    // the ship's centre through the point.
    if (fx->Particle) {
        const Vec3 out = direction ? -*direction : *point - Position();
        if (!Vec3IsZero(out))
            MatrixOrientation(fx->Particle->World, Vec3Normalize(out));
    }
}

float TShip::ImpactStrength(float h, float d, bool physical, float hpMax)
{
    // Small ships show their hits larger.
    if (physical && hpMax < 9000.0f) {
        h *= 20.0f;
        d *= 2.0f;
    }
    return 0.3f * d + h;
}

float TShip::ImpactSize(float e, float param, float factor)
{
    if (!(e > 0.0f))
        return 0.0f;
    return std::min(std::pow(e * 0.0015f, 0.3f) * param * factor, 2.0f);
}

int32_t TShip::ImpactEffect(const UShipClass& cls, float size)
{
    if (!(size > 0.4f))
        return cls.ImpactEfx.Id;
    if (cls.BigImpactEfx.Id != 0)
        return cls.BigImpactEfx.Id;
    return cls.ImpactEfx.Id < 10 ? cls.ImpactEfx.Id + 40 : cls.ImpactEfx.Id;
}

void TShip::HitRandom(float fraction)
{
    const UShipClass* cls = Class();
    if (!cls || !(fraction > 0.0f))
        return;
    const float h = fraction * (0.7f + 0.6f * RandUnit()) * cls->HPmax;
    TDevice* device = nullptr;
    Vec3 point;
    int32_t count = 0;
    for (TDevice* d = Devices.First; d; d = d->Next)
        ++count;
    if (count > 0 && Rand() * 2 / 32768 == 1) {
        int32_t index = Rand() * count / 32768;
        for (TDevice* d = Devices.First; d; d = d->Next)
            if (index-- == 0) {
                device = d;
                break;
            }
        point = device->GetRandomPoint();
    } else {
        point = RandomHullPoint();
    }
    const float dmg = h * (0.5f + float(Rand()) / 65536.0f);
    ApplyHitDamage(h, device, dmg, &point, nullptr, 0.2f);
}

void TShip::HitRandomDevice(int32_t set, float amount)
{
    if (!(amount > 0.0f))
        return;
    const int32_t slot = Rand() * 25 / 32768;
    TDevice* candidates[50];
    int32_t n = 0;
    for (TDevice* d = Devices.First; d && n < 50; d = d->Next) {
        if (!d->Mount || d->Mount != &ModelSlots[slot] || !d->Type())
            continue;
        if (set != 0 && (set < 0 || set >= DeviceSetCount || !d->Type()->Sets[set]))
            continue;
        candidates[n++] = d;
    }
    if (n == 0)
        return;
    TDevice* d = candidates[n * Rand() / 32768];
    ApplyHitDamage(0.0f, d, amount * (0.7f + 0.6f * RandUnit()), nullptr, nullptr, 1.0f);
}

void TShip::UpdateRadiation()
{
    const UShipClass* cls = Class();
    if (!cls || cls->NoCrew || RaceIndex() < 0 || UShipPtr->Behaviour != 0)
        return;
    int32_t n = 0;
    if (IsDocked()) {
        n = 0;
    } else if (Energy.UnsuppressedRadiation > 0.01f) {
        HitRandomDevice(100, (EnergyRulesOrNull() ? EnergyRulesOrNull()->RadiationDamage : 0.0f) *
                                 Energy.UnsuppressedRadiation);
        n = 2;
    } else {
        n = Energy.RadiationDemand > 0.0f ? 1 : 0;
    }
    if (!IsPlayerRace())
        return;
    const int32_t was = Energy.RadiationState;
    int32_t warning = 0;
    if (was == 1 && n == 1)
        warning = 7;
    else if (was == 2 && n == 2)
        warning = 6;
    else if (was != 0 && n == 0)
        warning = 9;
    else if (was == 0 && n == 1)
        warning = 8;
    else if (was == 2 && n == 1)
        warning = 11;
    else if (n == 2)
        warning = 10;
    if (warning)
        RaiseShipWarning(this, warning);
    Energy.RadiationState = n;
}
