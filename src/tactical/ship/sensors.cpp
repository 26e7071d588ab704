// A ship's sensors: the sensor factors of each scanning pass, one sensor ship's try of one target
// (line of sight, detection, identification, scanning), blinding, and the per-frame visibility of the
// ship for the local player (detected fade, cloak, surprise times).
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "basic/math/random.h"
#include "engine/scene/pick_volume.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/device_changes.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

const ScanningDef& ScanningRules()
{
    static const ScanningDef none{};
    return TheUniverse ? TheUniverse->Scanning : none;
}

// The factors a device type (or an enclosing shield's type) gives the ship's sensors.
void ApplyTypeFactors(const UDeviceType& type, float& detector, float& detected, float& highScanner, float& lowScanner)
{
    detector *= type.Detector;
    detected *= type.Detected;
    if (type.Scanner > 1.0f)
        highScanner = std::max(highScanner, type.Scanner);
    else
        lowScanner = std::min(lowScanner, type.Scanner);
}

// The mask of a raised shield whose device has its fourth component switched on; it grows with the
// ship's shield level (its shield countermeasure factor), as the hit countermeasures and the scanners
// count the shield.
float ShieldMask(const TShip& ship, float mask)
{
    const TDevice* shield = ship.ShieldDevice;
    const UDeviceType* type = shield ? shield->Type() : nullptr;
    if (!type || !shield->UDev || !ship.ShieldRaised() || !shield->UDev->ShieldComponents[4])
        return mask;
    return mask * ((type->Shield.Mask - 1.0f) * ship.ShieldLevel + 1.0f);
}

// The part of a blind time that has not yet decayed, as a factor 0..1.
float BlindWeight(float time, float blind, float decay)
{
    const float span = decay * blind;
    if (!(span > 0.0f))
        return time > 0.0f ? 0.0f : 1.0f;
    return std::clamp(1.0f - time / span, 0.0f, 1.0f);
}

bool Chance(float p) { return RandUnit() < p; }

// Whether a device of the ship can cloak it. A device keeps its type, so the answer changes only with
// the ship's device list: it is looked up once and kept until a device list changes, instead of every
// frame. A change to any list lets go of every answer, so that a ship made later at the place of a
// deleted one (whose devices left its list) never takes the deleted ship's answer.
bool HasCloakDevice(const TShip& ship)
{
    struct Answers {
        uint64_t Changes = ~uint64_t(0);
        std::unordered_map<const TShip*, bool> Cloaks;
    };
    static thread_local Answers answers;
    const uint64_t changes = DeviceListChanges();
    if (answers.Changes != changes) {
        answers.Cloaks.clear();
        answers.Changes = changes;
    }
    const auto [at, added] = answers.Cloaks.try_emplace(&ship, false);
    if (added)
        for (const TDevice* d = ship.Devices.First; d; d = d->Next)
            if (d->Type() && d->Type()->Detected > 1.0f)
                at->second = true;
    return at->second;
}

}  // namespace

void TShip::UpdateSensorFactors()
{
    if (NetIsClient())
        return;
    const ScanningDef& rules = ScanningRules();
    // 1. The pass's working values.
    for (int32_t r = 0; r < RaceCount; ++r) {
        InSensorRange[r] = 0;
        CloseSpotted[r] = 0;
        PrevUndetected[r] = Undetected[r];
        Undetected[r] = 1.0f;
        DetectingShip[r] = nullptr;
    }
    IdentFactor = 1.0f;
    // 2. The effect areas and the entrenchment.
    const float a = AreaValues[1] + AreaValues[2];
    DetectorFactor = 1.0f - a;
    DetectedFactor = (1.0f + a) * (1.0f + 0.5f * Entrenchment) * (UShipPtr ? UShipPtr->DetectBase : 1.0f);
    // 3. The active devices.
    float high = 1.0f, low = 1.0f;
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->IsActive() && d->Type())
            ApplyTypeFactors(*d->Type(), DetectorFactor, DetectedFactor, high, low);
    // 4. The mask of the own shield.
    MaskFactor = ShieldMask(*this, 1.0f + a);
    // 5. Another ship's shield that encloses this one.
    if (const TShip* encl = EnclosingShieldShip) {
        const TDevice* shield = encl->ShieldDevice;
        if (shield && shield->Type() && encl->ShieldRaised()) {
            ApplyTypeFactors(*shield->Type(), DetectorFactor, DetectedFactor, high, low);
            MaskFactor = ShieldMask(*encl, MaskFactor);
        }
    }
    // 6. The scan factor.
    ScanFactor = (1.0f - a) * low * high;
    // 7. Blinding decays by one period and weakens the sensors.
    float* times[3] = {&DetectBlindTime, &IdentBlindTime, &ScanBlindTime};
    for (float* t : times)
        if (*t > 0.0f)
            *t = std::max(0.0f, *t - rules.Period);
    DetectorFactor *= BlindWeight(DetectBlindTime, rules.DetectBlind, rules.BlindDecay);
    IdentFactor = BlindWeight(IdentBlindTime, rules.IdentBlind, rules.BlindDecay);
    ScanFactor *= BlindWeight(ScanBlindTime, rules.ScanBlind, rules.BlindDecay);
}

void TShip::TrySense(TShip* target, uint8_t identChances[RaceCount])
{
    std::vector<TShip*> casters;
    if (Scene)
        for (TShip* o = Scene->ActiveShips.First; o; o = o->ListNext)
            if (o->CastsSensorShadow())
                casters.push_back(o);
    TrySense(target, identChances, casters);
}

void TShip::TrySense(TShip* target, uint8_t identChances[RaceCount], std::span<TShip* const> shadowCasters)
{
    const int32_t r = RaceIndex();
    if (!target || target == this || r < 0 || r >= RaceCount)
        return;
    // 1. A sensor without power, or a target frozen for the race.
    if (!(DetectorFactor > 0.0f) || target->ScanFrozen[r])
        return;
    // 2. Line of sight: a third ship with shadow areas between the two ends the try.
    const Vec3 from = WorldPos;
    const Vec3 dir = target->WorldPos - from;
    if (!shadowCasters.empty() && Scene && target->RaceIndex() >= 0) {
        for (TShip* o : shadowCasters) {
            if (o == this || o == target)
                continue;
            float t = 0.0f;
            if (o->Volume->RayHit(from, dir, t) && t < 1.0f)
                return;
        }
    }
    // 3. The target is reached by a sensor of race r this pass (line of sight is clear). There is no
    // distance limit here: the distance only lowers the detection chance below.
    const ScanningDef& rules = ScanningRules();
    target->InSensorRange[r] = 1;
    const float d = Vec3Length(dir);
    // 4. The detection chance.
    const float range = rules.DetectRange * SensorRangeFactor;
    const float byRange = range > 0.0f ? d / range : (d > 0.0f ? 1.0f : 0.0f);
    const float p = std::clamp(rules.DetectBase + DetectorFactor - target->DetectedFactor - byRange, 0.0f, 1.0f);
    target->Undetected[r] *= 1.0f - p;
    // 5. Detection.
    if (!target->Detected[r]) {
        if (target->DetectDisabled[r] || !Chance(p))
            return;
        target->Detected[r] = 1;
        target->DetectingShip[r] = this;
    }
    // 6. Identification: at most one per race and pass.
    if (!target->IdentDisabled[r] && identChances[r] && target->Identified[r] <= 0) {
        const float time =
            rules.IdentTime > 0.0f ? float(target->DetectedTime[r]) / rules.IdentTime * rules.Period : 0.0f;
        const float q = (time + 1.0f) * IdentFactor * rules.IdentBase;
        if (Chance(q)) {
            target->Identified[r] = target->Misidentify ? -1 : 1;
            if (target->UShipPtr)
                target->UShipPtr->Identified[r] = 1;
            CrewPoints[3] += 1.0f;
            identChances[r] = 0;
        }
    }
    // 7. Scanning of the target's devices within scanning range.
    if (!target->CanBeScanned || target->ScanDisabled[r])
        return;
    const float scanRange = rules.ScanRange * SensorRangeFactor;
    if (d > scanRange || !(scanRange > 0.0f))
        return;
    float m = target->MaskFactor;
    if (target->Identified[r] != 0)
        m *= rules.ScanIdentified;
    if (ScannerDevice) {
        const TWeapon* scanner = ScannerDevice->AsWeapon();
        if (scanner && scanner->Target == target)
            m *= (rules.ScanTechScanning - 1.0f) * ScanFactor + 1.0f;
    }
    bool allScanned = true;
    for (TDevice* dev = target->Devices.First; dev; dev = dev->Next) {
        if (dev->Scanned[r])
            continue;
        const UDeviceType* type = dev->Type();
        float s = m * (type ? type->Scanned : 1.0f);
        if (!type || type->ScanLevel <= 0)
            s *= rules.ScanUnknown;
        if (dev->IsActive())
            s *= rules.ScanActive;
        if (dev->UDev && dev->UDev->Analysed[r])
            s *= rules.ScanAgain;
        const float chance = rules.ScanBase + ScanFactor - s - d / scanRange;
        if (Chance(chance)) {
            dev->SetScanned(r, true);
            CrewPoints[3] += 1.0f;
        } else {
            allScanned = false;
        }
    }
    if (allScanned)
        target->Scanned[r] = 1;
}

void TShip::Blind(float strength)
{
    if (!(strength > 0.0f) || !std::isfinite(strength))
        return;
    const ScanningDef& rules = ScanningRules();
    DetectBlindTime = std::max(DetectBlindTime, strength * rules.DetectBlind);
    IdentBlindTime = std::max(IdentBlindTime, strength * rules.IdentBlind);
    ScanBlindTime = std::max(ScanBlindTime, strength * rules.ScanBlind);
}

void TShip::UpdateVisibility(float dt)
{
    // 1. Ships that are not physical show fully (a hair less inside a cloaked parent).
    if (!IsPhysical) {
        float vis = 1.0f;
        if (const SObject* parent = Parent) {
            if (const TShip* p = dynamic_cast<const TShip*>(parent); p && p->CloakOpac < 1.0f) {
                const Vec3 local = Vec3TransformCoord(WorldPos, MatrixInverse(p->World));
                if (Vec3Length(local) <= 1.0f)
                    vis = 0.999f;
            }
        }
        Visibility = vis;
        CloakOpac = FullOpac = 1.0f;
        Alpha = FullOpac;
        return;
    }
    // 2. What the local player's race sees.
    const int32_t own = RaceIndex();
    const int32_t local = Scene ? Scene->PlayerRaceIndex : -1;
    float vis = 1.0f;
    if (own < 0 || own != local) {
        const bool seen = local >= 0 && local < RaceCount && Detected[local];
        DetectedFade = seen ? std::max(0.0f, DetectedFade - 0.3f * dt) : std::min(1.0f, DetectedFade + 0.3f * dt);
        vis = 1.0f - DetectedFade;
    }
    // 3. The cloak.
    if (HasCloakDevice(*this)) {
        if (Scene && Scene->EnergyTick) {
            float product = 1.0f;
            for (TDevice* d = Devices.First; d; d = d->Next)
                if (d->IsActive() && d->Type() && d->Type()->Detected > 1.0f)
                    product *= d->Type()->Detected;
            Cloaking = std::min(1.0f, product - 1.0f);
        }
        const float goal = Cloaking > 0.0f ? 0.55f : 1.0f;
        const float step = 0.28f * dt;
        CloakOpac = CloakOpac < goal ? std::min(goal, CloakOpac + step) : std::max(goal, CloakOpac - step);
    } else {
        CloakOpac = 1.0f;
    }
    // 4. The total opacity.
    FullOpac = CloakOpac * vis;
    if (CloakOpac < 1.0f)
        vis = std::min(vis, 0.999f);
    Visibility = vis;
    Alpha = FullOpac;
    // 5. The surprise times.
    if (own >= 0) {
        // A race that has the ship detected and not misidentified counts its time down to 0, any other
        // starts it again. A ship runs this over every race every frame: the two loops have no branches
        // (the compiler does several races at a time), and the first one's answers stand in an array
        // of the function's own, which the second loop's writes cannot change.
        const float surprise = ScanningRules().SurpriseTime;
        int32_t counting[RaceCount];
        for (int32_t i = 0; i < RaceCount; ++i)
            counting[i] = (Detected[i] != 0) & (Identified[i] >= 0);
        for (int32_t i = 0; i < RaceCount; ++i) {
            const float t = SurpriseTime[i];
            const float less = t - dt;
            const float down = 0.0f < less ? less : 0.0f;  // std::max(0.0f, less)
            SurpriseTime[i] = counting[i] ? (t > 0.0f ? down : t) : surprise;
        }
    }
}
