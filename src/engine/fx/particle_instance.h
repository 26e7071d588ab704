#pragma once
// ParticleInstance: one live particle. It is created for an effect instance or by an emitter of another
// particle; every frame it moves, evaluates its properties and effectors, feeds the flare-set records
// that draw it and runs its own emitters, which spawn child particles.
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/fx/particle_def.h"

class DAniFlare;
class DFlareItem;
class DFlareSet;
class DFlareTrail;
class ParticleInstance;

// What the particles ask of the particle manager while they live (answered in particle_manager.cpp,
// which owns the particle records): whether one more particle may be spawned, whether the particle
// limit is reached. With no manager nothing may be spawned and the limit counts as not reached.
bool ParticleSpawnAllowed();
bool ParticleLimitReached();
// The particle records' store: a free record linked among the living particles, with its state block of
// the given size (inside the record when it fits); null with no manager or no free record. Releasing
// unlinks a particle and gives its state block back; returning puts the record back in the store.
ParticleInstance* TakeParticleRecord(uint32_t blockBytes);
void ReleaseParticleStorage(ParticleInstance* p);
void ReturnParticleRecord(ParticleInstance* p);

// The running state of one effector of one particle: its times (drawn per particle for "dur"
// effectors), its values (evaluated per particle) and its kind. The exponent of a curved "lerp" is read
// from the definition's effector, which keeps the states small.
struct FloatEffectorState {
    float Start, End;
    float First, Second;
    uint8_t Kind;
    bool FirstUse;
    bool Curved;  // the exponent is not 1
};

struct VectorEffectorState {
    float Start, End;
    Vec3 First, Second;
    uint8_t Kind;
    bool FirstUse;
    bool Curved;
};

template <class Value>
using EffectorStateOf =
    std::conditional_t<std::is_same_v<Value, ParticleValue>, FloatEffectorState, VectorEffectorState>;

// The current value of a property: the particle's place in its chunk's column of that property's
// values. Its running effectors lie in the particle's state block, at the offset its definition's
// property gives, or, for a single effector of a plain kind, in the chunk's columns of states.
struct FloatPropState {
    float& Value;
};

struct VectorPropState {
    Vec3& Value;
};

// The values an update steps through, for a chunk of particle records, by kind of value: each column
// holds one value of every record of the chunk, side by side, so that a run of particles made one
// after another is stepped through adjacent memory, four particles at a time. The columns of states
// hold the running state (start, end, first and second value) of a property's single effector of a
// plain kind, at the rows its definition's property gives (Property::FloatRow, VectorRow).
struct ParticleColumns {
    static constexpr uint32_t Slots = 256;  // records per chunk
    static constexpr size_t VectorPropertyCount = 12, FloatPropertyCount = 10;
    static constexpr uint32_t StateFloatRows = 16, StateVectorRows = 8;
    float Age[Slots];
    Vec3 Vectors[VectorPropertyCount][Slots];  // in the order of particle_instance.cpp's table of properties
    float Floats[FloatPropertyCount][Slots];
    float StateFloats[StateFloatRows][Slots];
    Vec3 StateVectors[StateVectorRows][Slots];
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

// One live particle. Its age and property values lie in its chunk's columns (ParticleColumns), which
// the record names by reference, so that the update steps a run of particles through adjacent memory;
// so do the running states of properties with a single effector of a plain kind. The particle's
// emitter states and the running states of its other effectors share one block, inside the record
// when it fits, else from the manager's state pool, laid out by the definition (StateBlockBytes); the
// effectors' kinds and exponents are read from the definition rather than copied.
class alignas(64) ParticleInstance {
public:
    // The record of the given slot of a chunk, its values in the chunk's columns.
    ParticleInstance(ParticleColumns& columns, uint32_t slot);
    ParticleInstance(const ParticleInstance&) = delete;
    ParticleInstance& operator=(const ParticleInstance&) = delete;
    // A new particle of the definition, writing into the flare set, spawned by parent (none for a
    // particle of an effect). None when no record can be had.
    static ParticleInstance* Create(DFlareSet* set, const ParticleDef* def, EmitterState* parent);
    // The size of the state block of a particle of the definition; lays the block out (the offsets of
    // the effector states in the definition's properties) and lists the properties of the definition's
    // parts that have effectors, on first use.
    static uint32_t StateBlockBytes(const ParticleDef& def);
    // Ends the particle: its state block goes back, it leaves the manager's list, and the record
    // returns to the pool.
    void Destroy();
    // An owner's reference (an effect instance holds its particle); Release drops it and destroys the
    // particle once it is dead and no longer referenced.
    void AddRef() { ++RefCount; }
    void Release();
    void SetTints(const ParticleTint& a, const ParticleTint& b);
    // Lets go of the flare set's records without touching the set (it is going away).
    void DetachFlareSet();
    void Update(float dt);
    // Updates every particle of the manager's list, given in list order (nulls skipped; particles
    // appended meanwhile included), and collects those that died in this update.
    static void UpdateList(const std::vector<ParticleInstance*>& order, float dt,
                           std::vector<ParticleInstance*>& dying);
    // The emitter state that spawned this particle, or none when there was none or its owner is gone.
    EmitterState* ParentEmitter() const;
    // The particle that owns the parent emitter, or none.
    ParticleInstance* ParentParticle() const;

    // The running state of effector i of one of the definition's properties (a copy). The state of a
    // single effector of a plain kind keeps no first-use mark (only "lerpto" reads it): it reads as set.
    template <class Value> EffectorStateOf<Value> EffectorState(const Property<Value>& p, size_t i) const
    {
        if (!p.InColumns)
            return EffectorStates(p)[i];
        EffectorStateOf<Value> s{};
        LoadColumnState(p, s);
        return s;
    }
    // Runs the effectors of a property that are active at age t over a step of dt, in list order; later
    // ones override earlier ones in the same frame.
    template <class State, class Value>
    void ApplyEffectors(State& state, const Property<Value>& p, float t, float dt) const
    {
        if (p.Effectors.empty())
            return;
        if (!p.InColumns) {
            RunEffectors(EffectorStates(p), p, state.Value, t, dt);
            return;
        }
        EffectorStateOf<Value> s{};
        LoadColumnState(p, s);
        RunEffectors(&s, p, state.Value, t, dt);
        StoreColumnState(p, s);
    }

    // How a step of the update (ParticleUpdateStep) changes its property: moves it by its velocity,
    // runs its effectors, or runs its single effector of a plain kind (a "lerp" without a curve).
    enum StepForm : uint8_t {
        StepMove,
        StepEffectors,
        StepVectorCons,
        StepVectorLerp,
        StepVectorVel,
        StepFloatCons,
        StepFloatLerp,
        StepFloatVel,
        StepVelocityMove,  // the velocity's single "vel" effector, then the position moved by the velocity
    };

    // The state block of a definition whose states fit lies in the record itself, right after what an
    // update reads; larger ones come from the manager's state pool.
    static constexpr uint32_t InlineStateBytes = 128;

    // ---- read by the update's walk over the list, together in the record's first cache line ----
    ParticleInstance* Next = nullptr;
    const ParticleDef* Def = nullptr;
    uint8_t* Block = nullptr;  // emitter states, then effector states
    ParticleColumns* const Columns;  // its chunk's columns and its slot in them
    const uint32_t Slot;
    float Life = 0;
    bool Dead = false;
    bool FirstFrame = false;
    bool HasRecords = false;  // any flare-set record to feed
    bool Alive = false;
    uint32_t BlockBytes = 0;
    ParticleInstance* ParentOwner = nullptr;
    float& Age;  // in the columns, as the property values are
    VectorPropState Position, Velocity;
    FloatPropState FlareSize, FlarePulse;
    VectorPropState FlareColor;
    alignas(8) uint8_t InlineStates[InlineStateBytes];

    // ---- read when the particle has records, emitters or a parent ----
    ParticleInstance* Prev = nullptr;
    int32_t RefCount = 0;
    // Pool bookkeeping: a record's serial changes every time it is destroyed, so that children can tell
    // that the particle which spawned them is gone even after its record was used again.
    uint32_t Serial = 0;
    uint32_t ParentSerial = 0;
    int32_t ParentIndex = 0;
    bool InList = false;
    uint32_t OrderIndex = 0;  // its place in the manager's Order while in the list
    float Scale = 1;
    float Brightness = 1;
    DFlareItem* FlareItem = nullptr;
    VectorPropState FlareColorB;
    std::span<EmitterState> Emitters;  // in the state block
    Vec3 PrevPosition{};
    ParticleTint TintA{}, TintB{};

    // ---- the other parts ----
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

    // ---- read by emitters ----
    DFlareSet* FlareSet = nullptr;
    float TimeScale = 1;
    Vec3 Gravity{};
    Vec3 Wind{};
    Matrix World{};

private:
    friend class ParticleManager;
    // The running states of the effectors of a property whose states lie in the state block.
    template <class Value> EffectorStateOf<Value>* EffectorStates(const Property<Value>& p) const
    {
        return reinterpret_cast<EffectorStateOf<Value>*>(Block + p.StateOffset);
    }
    // The state of the single effector of a property whose state lies in the columns, read into s and
    // written back from it.
    void LoadColumnState(const FloatProperty& p, FloatEffectorState& s) const;
    void LoadColumnState(const VectorProperty& p, VectorEffectorState& s) const;
    void StoreColumnState(const FloatProperty& p, const FloatEffectorState& s) const;
    void StoreColumnState(const VectorProperty& p, const VectorEffectorState& s) const;
    template <class Value, class T>
    [[gnu::always_inline]] static inline void RunEffectors(EffectorStateOf<Value>* states, const Property<Value>& p,
                                                           T& value, float t, float dt);
    float Evaluate(const ParticleValue& v) const;
    Vec3 Evaluate(const ParticleVecValue& v) const;
    template <class State, class Value> void Start(State& state, const Property<Value>& p);
    void ClearValues();
    // Ages the particle by dt and marks it dead at the end of its life; a living one keeps its parent
    // alive. Whether it lives on this frame.
    [[gnu::always_inline]] inline bool AgeBy(float dt);
    // Runs the definition's update steps for a run of living particles of that definition; adjacent: the
    // run is the slots run[0]->Slot, run[0]->Slot + 1, ... of one chunk, which the steps whose states lie
    // in the columns take four at a time.
    static void RunSteps(const ParticleDef& d, ParticleInstance* const* run, size_t count, bool adjacent, float dt);
    template <int Kind, bool Inline, class State>
    static void RunSingle(State ParticleInstance::*value, ParticleInstance* const* run, size_t count, uint32_t states,
                          float dt);
    template <bool Inline>
    static void RunPlainSteps(const ParticleUpdateStep& s, ParticleInstance* const* run, size_t count, float dt);
    // A step whose effector state lies in the columns, for a run of particles (adjacent as for RunSteps).
    static void RunColumnStep(const ParticleUpdateStep& s, ParticleInstance* const* run, size_t count, bool adjacent,
                              float dt);
    // The state block of a particle: inside the record when the definition's states fit there (read
    // without loading the block's address), else the manager's.
    template <bool Inline> uint8_t* StateBlock() { return Inline ? InlineStates : Block; }
    // Feeds the particle's records and runs its emitters (emits: its definition has emitters) once its
    // steps have run.
    [[gnu::always_inline]] inline void Finish(float dt, bool emits);
    // The flare-set records that draw the particle: made at creation, fed every update, freed at the end.
    void CreateRecords();
    void UpdateRecords(float dt);
    void FreeRecords();
};

template <class Value, class T>
inline void ParticleInstance::RunEffectors(EffectorStateOf<Value>* states, const Property<Value>& p, T& value, float t,
                                           float dt)
{
    // The value stays in a local while the effectors run: their states may lie in the same record.
    T v = value;
    const size_t count = p.Effectors.size();
    for (size_t i = 0; i < count; ++i) {
        EffectorStateOf<Value>& s = states[i];
        if (t < s.Start || t > s.End)
            continue;
        switch (s.Kind) {
        case EffectorCons: v = s.First; break;
        case EffectorLerpTo:
            if (s.FirstUse)
                s.First = v;
            [[fallthrough]];
        case EffectorLerp: {
            float f = s.End > s.Start ? (t - s.Start) / (s.End - s.Start) : 1.0f;
            if (s.Curved)
                f = std::pow(f, p.Effectors[i].Exponent);
            v = s.First + f * (s.Second - s.First);
            break;
        }
        case EffectorVel: v += dt * s.First; break;
        }
        if (s.FirstUse)
            s.FirstUse = false;
    }
    value = v;
}
