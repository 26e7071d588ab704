/*
 * Times, builds and lets go of the smoke puffs behind a moving effect. Update counts SpawnTimer
 * down and calls Spawn, which has the scene make an effect from a definition filled in on the
 * spot, takes a reference on it and links it into Puffs. Update later drops that reference when no
 * other holder is left. Scatter works on the puffs still linked.
 */
#include "engine/fx/semitter.h"

#include <cmath>

#include "basic/math/color.h"
#include "basic/math/random.h"
#include "engine/fx/efx_def.h"
#include "engine/scene/scene.h"

namespace {

float R() { return float(VisualRand()); }

bool IsStill(const Vec3& v) { return std::fabs(v.x) < 0.0001f && std::fabs(v.y) < 0.0001f && std::fabs(v.z) < 0.0001f; }

}  // namespace

SEmitter::~SEmitter()
{
    // Each puff lives on until its own envelope ends; the emitter only gives up its hold.
    while (SEfx* puff = Puffs.First) {
        Puffs.Remove(puff);
        if (SObject::IsLive(puff))
            puff->Release();
    }
}

bool SEmitter::Init(SScene* scene)
{
    if (!SObject::Init(scene, nullptr, NodeKind::Emitter))
        return false;
    Puffs = {};
    return true;
}

void SEmitter::Update(float dt)
{
    SpawnTimer -= dt;
    if (SpawnTimer <= 0.0f) {
        Spawn();
        // A rate of 0 or less would spawn every frame or never stop: it counts as the least rate.
        const float rate = Rate > 0.01f ? Rate : 0.01f;
        // The timer is set afresh, not added to, so an update makes at most one puff however long
        // dt is. Rate 2 waits 0.05 to 0.1 s, the least rate 10 to 20 s.
        SpawnTimer = (0.1f + R() * 3.0517579e-6f) / rate;
    }
    for (SEfx* puff = Puffs.First; puff;) {
        // Remove unlinks the puff, so its successor is read first.
        SEfx* next = puff->PuffNext;
        // A count of 1 is the reference Spawn added.
        if (puff->RefCount == 1) {
            Puffs.Remove(puff);
            puff->Release();
        }
        puff = next;
    }
}

Vec3 SEmitter::SideDirection() const
{
    if (IsStill(EmitterVelocity))
        return {0, 1, 0};
    Vec3 d{};
    // The cross product is perpendicular to the velocity but zero when the random vector is
    // parallel to it, hence the retries.
    for (int tries = 0; tries < 16 && Vec3LengthSq(d) == 0.0f; ++tries)
        d = Vec3Cross({R() / 16384.0f - 1.0f, R() / 16384.0f - 1.0f, R() / 16384.0f - 1.0f}, EmitterVelocity);
    return Vec3LengthSq(d) > 0.0f ? Vec3Normalize(d) : Vec3{0, 1, 0};
}

bool SEmitter::Spawn()
{
    if (!Scene)
        return false;
    const float tf = TimeFactor > 0.0f ? TimeFactor : 1.0f;
    EfxDef def{};
    def.Flare.Type = 11;
    def.Flare.Flags = 3;  // behind everything: only the hidden set shows
    def.Flare.Size = (0.5f + R() / 65536.0f) * PuffSize;
    def.Flare.Heat = (0.7f + R() * 9.155274e-6f) * Heat;
    def.Flare.HeatB = (0.35f + R() * 1.0681152e-5f) * Heat;
    // The envelope times shrink with tf: at 2, an attack of 0.3 to 0.4 s takes 0.15 to 0.2 s.
    def.Flare.Attack = (0.3f + R() * 3.0517576e-6f) / tf;
    def.Flare.Sustain = (0.2f + R() * 3.051758e-6f) / tf;
    def.Flare.Decay = (1.0f + R() * 9.155272e-6f) / tf;
    def.Flare.PulseFactor = 0.9f + R() * 3.0517585e-6f;
    def.Ani.Index = 1;
    def.Ani.Speed = TimeFactor;
    def.Ani.Size = (0.5f + R() / 65536.0f) * PuffSize * 0.3f;
    def.Ani.Color = HeatColor(def.Flare.Heat);
    SEfx* puff = Scene->AddEffectDef(def, 1.0f, &WorldPos, nullptr);
    if (!puff)
        return false;
    // This reference keeps the pointer in Puffs valid after the effect ends.
    ++puff->RefCount;
    Puffs.Append(puff);
    Vec3 d = SideDirection();
    d = Vec3Normalize(d * (R() * Spread / 32768.0f) + EmitterDirection);
    if (Vec3LengthSq(d) == 0.0f)
        d = {0, 1, 0};
    // With PuffSize 300 and Rate 1 the puff's own speed is about 8.6 to 17.1, on top of the
    // emitter's velocity.
    puff->Velocity = d * ((0.5f + R() / 65536.0f) * PuffSize * 0.0014285714f * Rate * 40.0f) + EmitterVelocity;
    puff->Brightness = PuffBrightness;
    for (int i = 0; i < 4; ++i) {
        puff->TintA[i] = PuffTintA[i];
        puff->TintB[i] = PuffTintB[i];
    }
    return true;
}

void SEmitter::Scatter()
{
    const float s = Vec3Length(EmitterVelocity) * 0.04f;
    for (SEfx* puff = Puffs.First; puff; puff = puff->PuffNext) {
        if (Vec3Length(puff->WorldPos - WorldPos) >= PuffSize / 2.0f)
            continue;
        // At an emitter speed of 100, s is 4: Scale becomes 0.06 to 0.08 and the sideways push 2.8
        // to 4.
        puff->Scale = (0.015f + R() * 1.5258789e-7f) * s;
        puff->Velocity += SideDirection() * ((0.7f + R() * 9.155274e-6f) * s) - EmitterVelocity;
    }
}
