#pragma once
// ParticleInstance: one live particle. It is created for an effect instance or by an emitter of another
// particle; every frame it moves, evaluates its properties and effectors, feeds the flare-set records
// that draw it and runs its own emitters, which spawn child particles.
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/particle_def.h"

class DAniFlare;
class DFlareItem;
class DFlareSet;
class DFlareTrail;
class ParticleInstance;

struct FloatEffectorState {
    int32_t Kind;
    float Start, End;
    float First, Second;
    float Exponent;
    bool FirstUse;
};

struct VectorEffectorState {
    int32_t Kind;
    float Start, End;
    Vec3 First, Second;
    float Exponent;
    bool FirstUse;
};

struct FloatPropState {
    // Runs the effectors that are active at age t over a step of dt.
    void Apply(float t, float dt)
    {
        if (!Effectors.empty())
            ApplyEffectors(t, dt);
    }
    void ApplyEffectors(float t, float dt);

    std::vector<FloatEffectorState> Effectors;
    float Value = 0;
};

struct VectorPropState {
    void Apply(float t, float dt)
    {
        if (!Effectors.empty())
            ApplyEffectors(t, dt);
    }
    void ApplyEffectors(float t, float dt);

    std::vector<VectorEffectorState> Effectors;
    Vec3 Value{};
};

struct EmitterState {
    void Update(float dt);
    // Spawns one particle at point with the starting age (counts down a maxcount also when the
    // particle limit lets nothing be spawned).
    void Emit(const Vec3& point, float age);

    ParticleInstance* Owner = nullptr;
    const EmitterDef* Def = nullptr;
    int32_t Remaining = 0;
    float TimeToNext = 0;
    float DistanceToNext = 0;
};

// A colour tint: red, green, blue and the amount by which a colour moves towards it.
struct ParticleTint {
    float r, g, b, amount;
};

// The colour moved by amount towards the tint scaled by the colour's luminance; amount 0 leaves it exact.
ColorF BlendTint(const ColorF& color, float red, float green, float blue, float amount);
// A particle colour: a heat colour of value.x times value.y, or value as a colour; then tinted, and its
// red, green and blue times brightness.
ColorF ParticleColor(const Vec3& value, bool heat, float brightness, const ParticleTint& tint);

class ParticleInstance {
public:
    // A new particle of the definition, writing into the flare set, spawned by parent (none for a
    // particle of an effect). None when no record can be had.
    static ParticleInstance* Create(DFlareSet* set, const ParticleDef* def, EmitterState* parent);
    // Ends the particle: its emitters and effectors go back, it leaves the manager's list, and the
    // record returns to the pool.
    void Destroy();
    // An owner's reference (an effect instance holds its particle); Release drops it and destroys the
    // particle once it is dead and no longer referenced.
    void AddRef() { ++RefCount; }
    void Release();
    void SetTints(const ParticleTint& a, const ParticleTint& b);
    // Lets go of the flare set's records without touching the set (it is going away).
    void DetachFlareSet();
    void Update(float dt);
    // The emitter state that spawned this particle, or none when there was none or its owner is gone.
    EmitterState* ParentEmitter() const;
    // The particle that owns the parent emitter, or none.
    ParticleInstance* ParentParticle() const;

    ParticleInstance* Next = nullptr;
    ParticleInstance* Prev = nullptr;
    int32_t RefCount = 0;
    Matrix World{};
    Vec3 Gravity{};
    Vec3 Wind{};
    DFlareSet* FlareSet = nullptr;
    std::vector<EmitterState> Emitters;
    const ParticleDef* Def = nullptr;
    float Life = 0;
    float Scale = 1;
    float Brightness = 1;
    ParticleTint TintA{}, TintB{};
    float TimeScale = 1;
    VectorPropState Position, Velocity;
    DFlareItem* FlareItem = nullptr;
    FloatPropState FlareSize, FlarePulse;
    VectorPropState FlareColor, FlareColorB;
    DAniFlare* Sequence = nullptr;
    float SeqStart = 0;
    FloatPropState SeqSize, SeqHeight, SeqRotation;
    VectorPropState SeqColor;
    FloatPropState SeqAlpha;
    DFlareTrail* Strip = nullptr;
    VectorPropState StripEnd, StripEndVelocity;
    FloatPropState StripRadius, StripPulse;
    VectorPropState StripColor, StripColorB;
    DFlareTrail* Snake = nullptr;
    VectorPropState SnakeNodeVelocity;
    FloatPropState SnakeStartRadius, SnakeEndRadius;
    VectorPropState SnakeColor, SnakeColorB;
    float Age = 0;
    bool Dead = false;
    bool FirstFrame = false;
    Vec3 PrevPosition{};

    // Pool bookkeeping: a record's serial changes every time it is destroyed, so that children can tell
    // that the particle which spawned them is gone even after its record was used again.
    uint32_t Serial = 0;
    bool Alive = false;
    bool InList = false;
    ParticleInstance* ParentOwner = nullptr;
    uint32_t ParentSerial = 0;
    int32_t ParentIndex = 0;

private:
    friend class ParticleManager;
    float Evaluate(const ParticleValue& v) const;
    Vec3 Evaluate(const ParticleVecValue& v) const;
    void Start(FloatPropState& state, const FloatProperty& p);
    void Start(VectorPropState& state, const VectorProperty& p);
    template <class State, class Prop> void StartProperty(State& state, const Prop& p);
    void ClearValues();
    // Runs the effectors of the parts the definition has (flare, sequence, strip, snake).
    void ApplyParts(float dt);
    // The flare-set records that draw the particle: made at creation, fed every update, freed at the end.
    void CreateRecords();
    void UpdateRecords(float dt);
    void FreeRecords();
};
