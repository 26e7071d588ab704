#pragma once
// SEfx: an effect instance, the scene node that brings one effect definition to life at a position.
// It creates the definition's parts (lens flare, animated sprite, strip and snake trails, puff
// emitter, sparks, ring, full-screen flash, sound, particle system, copies of a part around it and a
// linked effect), drives them every frame through their fade envelopes, and finishes when all of them
// are over. Effects are spawned with SScene::AddEffect or SScene::AddEffectDef; a released effect node
// is not freed but recycled through its scene's effect pool.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/fx/efx_def.h"
#include "engine/scene/scene_object.h"

class DFlareSet;
class DFlareItem;
class DAniFlare;
class DFlareTrail;
class DSVertexBuffer;
class SEmitter;
class SoundEmitter;
class ParticleInstance;
struct SEfxPool;

// A spark: its velocity (direction times speed), its length in seconds of travel and its cooling rate.
struct Spark {
    Vec3 Velocity;
    float Length;
    float Cooling;
};

// The most copies a part spawns.
inline constexpr int32_t EfxMultiplyLimit = 100;
// The deepest chain of linked definitions an effect spawns.
inline constexpr int32_t EfxLinkDepthLimit = 8;

class SEfx : public SObject {
public:
    ~SEfx() override;

    // The first node of the pool (unlinked from it), or a new node with the definition's defaults.
    static SEfx* Acquire(SEfxPool& pool);
    // Joins the scene as a root node of the kind, with one reference of its own; the flare set is the
    // given one, else the scene's.
    bool Init(SScene* scene, int32_t kind, DFlareSet* set);
    // Creates the parts of Def. False when the node cannot live.
    bool Start();
    bool Prepare() override { return true; }
    void Update(float dt) override;
    void Render() override;
    // Scatters the puffs of the combustion emitter (something flew through the smoke).
    void Scatter();
    // Clearing hides the flare, sprite, strip and loop sound at once; the next update after setting
    // it again shows them as their envelopes say.
    void SetEnabled(bool flag);
    void Finish();
    // Back to the zero state of a pooled node: parts freed, children recycled or deleted, out of the
    // scene's lists.
    void Recycle();
    void FreeParts();
    // Hands the flash to the owner's full-screen flashes; the envelope's state (a FadeCurve result).
    int32_t UpdateFlash();
    // Spawns the copies of one part around this effect.
    void Multiply(const EfxDef& part, const EfxMultiply& m);

    DFlareSet* FlareSet = nullptr;
    SEfx* PuffPrev = nullptr;
    SEfx* PuffNext = nullptr;
    SObject* Target = nullptr;
    EfxDef Def{};
    float Scale = 0.0f;
    float IntensityFactor = 0.0f;
    float Brightness = 0.0f;
    float SoundFactor = 0.0f;
    float TintA[4] = {};
    float TintB[4] = {};
    Vec3 EndPos{};
    Vec3 Velocity{};
    Vec3 EndVelocity{};
    Vec3 TrailDrift{};
    bool StripAlongAxis = false;
    float StripFrom = 0.0f, StripTo = 0.0f;
    float SnakeSpeed = 0.0f;
    ParticleInstance* Particle = nullptr;
    uint32_t ParticleSerial = 0;  // the particle record's serial when it was made (records are used again)
    float Time = 0.0f;
    bool Finished = false;
    float Shake = 0.0f;
    bool SparksDone = false, RingDone = false;
    bool Released = false;
    Vec3 Offset{};
    float ScaleFactor = 0.0f;
    Vec3 LastPos{};
    bool HasLastPos = false;
    DFlareItem* FlareItem = nullptr;
    DAniFlare* AniFlare = nullptr;
    DFlareTrail* StripTrail = nullptr;
    DFlareTrail* SnakeTrail = nullptr;
    SEmitter* Combust = nullptr;
    Spark* Sparks = nullptr;
    int32_t SparkCount = 0;
    DSVertexBuffer* SparkBuffer = nullptr;
    SoundEmitter* LoopEmitter = nullptr;
    bool SoundStarted = false;
    bool PulsePhase = false;

protected:
    int32_t OnRelease() override;

private:
    float Pulse(float factor) const { return factor > 0.0f && PulsePhase ? factor : 1.0f; }
    void ResetMembers();
    void RenderRing();
    void RenderSparks();
};
