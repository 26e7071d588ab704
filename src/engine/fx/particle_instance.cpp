#include "engine/fx/particle_instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "basic/math/random.h"
#include "basic/math/random_vector.h"

namespace {

// Emissions of one emitter in one frame beyond this are dropped: a huge burst or a tiny period cannot
// stall a frame.
constexpr int MaxEmissionsPerFrame = 1000;

// A vector from a float variable: the value in all three components.
Vec3 Splat(float v) { return Vec3{v, v, v}; }

// The value of a named variable of a particle as a vector (a float variable fills all components).
Vec3 VariableVec(const ParticleInstance& p, int32_t variable)
{
    switch (variable) {
    case VarPosition: return p.Position.Value;
    case VarVelocity: return p.Velocity.Value;
    case VarFlareSize: return Splat(p.FlareSize.Value);
    case VarFlareColor: return p.FlareColor.Value;
    case VarFlareColorB: return p.FlareColorB.Value;
    case VarSequenceSize: return Splat(p.SeqSize.Value);
    case VarSequenceColor: return p.SeqColor.Value;
    case VarGravity: return p.Gravity;
    case VarWind: return p.Wind;
    }
    return Vec3{0, 0, 0};
}

// The value of a named variable as a float (a vector variable gives its first component).
float VariableFloat(const ParticleInstance& p, int32_t variable)
{
    switch (variable) {
    case VarFlareSize: return p.FlareSize.Value;
    case VarSequenceSize: return p.SeqSize.Value;
    default: return VariableVec(p, variable).x;
    }
}

Vec3 Mul(const Vec3& a, const Vec3& b) { return Vec3{a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

// ---- colours ----------------------------------------------------------------------------------------

ColorF BlendTint(const ColorF& c, float red, float green, float blue, float amount)
{
    if (amount == 0.0f)
        return c;
    const float l = 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
    const ColorF target{red * l, green * l, blue * l, 1.0f};
    return ColorF{c.r + (target.r - c.r) * amount, c.g + (target.g - c.g) * amount, c.b + (target.b - c.b) * amount,
                  c.a + (target.a - c.a) * amount};
}

ColorF ParticleColor(const Vec3& value, bool heat, float brightness, const ParticleTint& tint)
{
    ColorF c;
    if (heat) {
        c = HeatColor(value.x);
        c.r *= value.y;
        c.g *= value.y;
        c.b *= value.y;
    } else {
        c = ColorF{value.x, value.y, value.z, 1.0f};
    }
    c = BlendTint(c, tint.r, tint.g, tint.b, tint.amount);
    return ColorF{c.r * brightness, c.g * brightness, c.b * brightness, c.a};
}

// ---- properties -------------------------------------------------------------------------------------

namespace {

// Every property: the particle's value and the definition's property.
constexpr std::pair<VectorPropState ParticleInstance::*, VectorProperty ParticleDef::*> VectorProperties[] = {
    {&ParticleInstance::Position, &ParticleDef::Position},
    {&ParticleInstance::Velocity, &ParticleDef::Velocity},
    {&ParticleInstance::FlareColor, &ParticleDef::FlareColor},
    {&ParticleInstance::FlareColorB, &ParticleDef::FlareColorB},
    {&ParticleInstance::SeqColor, &ParticleDef::SeqColor},
    {&ParticleInstance::StripEnd, &ParticleDef::StripEnd},
    {&ParticleInstance::StripEndVelocity, &ParticleDef::StripEndVelocity},
    {&ParticleInstance::StripColor, &ParticleDef::StripColor},
    {&ParticleInstance::StripColorB, &ParticleDef::StripColorB},
    {&ParticleInstance::SnakeNodeVelocity, &ParticleDef::SnakeNodeVelocity},
    {&ParticleInstance::SnakeColor, &ParticleDef::SnakeColor},
    {&ParticleInstance::SnakeColorB, &ParticleDef::SnakeColorB},
};
constexpr std::pair<FloatPropState ParticleInstance::*, FloatProperty ParticleDef::*> FloatProperties[] = {
    {&ParticleInstance::FlareSize, &ParticleDef::FlareSize},
    {&ParticleInstance::FlarePulse, &ParticleDef::FlarePulse},
    {&ParticleInstance::SeqSize, &ParticleDef::SeqSize},
    {&ParticleInstance::SeqHeight, &ParticleDef::SeqHeight},
    {&ParticleInstance::SeqRotation, &ParticleDef::SeqRotation},
    {&ParticleInstance::SeqAlpha, &ParticleDef::SeqAlpha},
    {&ParticleInstance::StripRadius, &ParticleDef::StripRadius},
    {&ParticleInstance::StripPulse, &ParticleDef::StripPulse},
    {&ParticleInstance::SnakeStartRadius, &ParticleDef::SnakeStartRadius},
    {&ParticleInstance::SnakeEndRadius, &ParticleDef::SnakeEndRadius},
};
// The properties the update moves by their velocities, by their places in the table above.
constexpr size_t PositionIndex = 0, VelocityIndex = 1, StripEndIndex = 5, StripEndVelocityIndex = 6;

// A property's single effector of a known plain kind, active at age t: what RunEffectors does for it,
// without looking up its kind.
template <int Kind, class State, class T> inline void RunOne(State& s, T& value, float t, float dt)
{
    if (t < s.Start || t > s.End)
        return;
    T v = value;
    if constexpr (Kind == EffectorCons) {
        v = s.First;
    } else if constexpr (Kind == EffectorLerp) {
        const float f = s.End > s.Start ? (t - s.Start) / (s.End - s.Start) : 1.0f;
        v = s.First + f * (s.Second - s.First);
    } else {
        v += dt * s.First;
    }
    value = v;  // FirstUse is left as it is: only a "lerpto" reads it
}

// ---- four particles at a time, over the columns ----

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));

// Four floats from (to) memory, the k-th four of an array of floats or of Vec3s.
inline Float4 Load4(const void* at, size_t k = 0)
{
    Float4 v;
    std::memcpy(&v, static_cast<const char*>(at) + k * sizeof v, sizeof v);
    return v;
}

inline void Store4(void* at, Float4 v, size_t k = 0)
{
    std::memcpy(static_cast<char*>(at) + k * sizeof v, &v, sizeof v);
}

inline Float4 Select(Mask4 m, Float4 a, Float4 b)
{
    return std::bit_cast<Float4>((std::bit_cast<Mask4>(a) & m) | (std::bit_cast<Mask4>(b) & ~m));
}

// Lanes whose four values of one particle each are spread over the x, y, z lanes of four Vec3s:
// x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
template <class V> inline void Spread(V v, V out[3])
{
    out[0] = __builtin_shufflevector(v, v, 0, 0, 0, 1);
    out[1] = __builtin_shufflevector(v, v, 1, 1, 2, 2);
    out[2] = __builtin_shufflevector(v, v, 2, 3, 3, 3);
}

// The state of a property's single effector as RunOne reads it, taken from the columns.
template <class T> struct ColumnState {
    float Start, End;
    T First, Second;
};

}  // namespace

ParticleInstance::ParticleInstance(ParticleColumns& c, uint32_t slot)
    : Columns(&c), Slot(slot),
      Age(c.Age[slot]), Position{c.Vectors[0][slot]}, Velocity{c.Vectors[1][slot]}, FlareSize{c.Floats[0][slot]},
      FlarePulse{c.Floats[1][slot]}, FlareColor{c.Vectors[2][slot]},
      FlareColorB{c.Vectors[3][slot]}, SeqSize{c.Floats[2][slot]}, SeqHeight{c.Floats[3][slot]},
      SeqRotation{c.Floats[4][slot]}, SeqColor{c.Vectors[4][slot]}, SeqAlpha{c.Floats[5][slot]},
      StripEnd{c.Vectors[5][slot]}, StripEndVelocity{c.Vectors[6][slot]}, StripRadius{c.Floats[6][slot]},
      StripPulse{c.Floats[7][slot]}, StripColor{c.Vectors[7][slot]}, StripColorB{c.Vectors[8][slot]},
      SnakeNodeVelocity{c.Vectors[9][slot]}, SnakeStartRadius{c.Floats[8][slot]}, SnakeEndRadius{c.Floats[9][slot]},
      SnakeColor{c.Vectors[10][slot]}, SnakeColorB{c.Vectors[11][slot]}
{
    Age = 0;
    ClearValues();
}

void ParticleInstance::LoadColumnState(const FloatProperty& p, FloatEffectorState& s) const
{
    const ParticleColumns& c = *Columns;
    s = FloatEffectorState{c.StateFloats[p.FloatRow][Slot],
                           c.StateFloats[p.FloatRow + 1][Slot],
                           c.StateFloats[p.FloatRow + 2][Slot],
                           c.StateFloats[p.FloatRow + 3][Slot],
                           uint8_t(p.Effectors[0].Kind),
                           true,
                           false};
}

void ParticleInstance::LoadColumnState(const VectorProperty& p, VectorEffectorState& s) const
{
    const ParticleColumns& c = *Columns;
    s = VectorEffectorState{c.StateFloats[p.FloatRow][Slot],
                            c.StateFloats[p.FloatRow + 1][Slot],
                            c.StateVectors[p.VectorRow][Slot],
                            c.StateVectors[p.VectorRow + 1][Slot],
                            uint8_t(p.Effectors[0].Kind),
                            true,
                            false};
}

void ParticleInstance::StoreColumnState(const FloatProperty& p, const FloatEffectorState& s) const
{
    ParticleColumns& c = *Columns;
    c.StateFloats[p.FloatRow][Slot] = s.Start;
    c.StateFloats[p.FloatRow + 1][Slot] = s.End;
    c.StateFloats[p.FloatRow + 2][Slot] = s.First;
    c.StateFloats[p.FloatRow + 3][Slot] = s.Second;
}

void ParticleInstance::StoreColumnState(const VectorProperty& p, const VectorEffectorState& s) const
{
    ParticleColumns& c = *Columns;
    c.StateFloats[p.FloatRow][Slot] = s.Start;
    c.StateFloats[p.FloatRow + 1][Slot] = s.End;
    c.StateVectors[p.VectorRow][Slot] = s.First;
    c.StateVectors[p.VectorRow + 1][Slot] = s.Second;
}

namespace {

// A value of a row of a chunk's columns: the row starts at byte offset row of the columns.
template <class T> inline T& At(ParticleColumns& c, size_t row, uint32_t slot)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&c) + row)[slot];
}

// A step whose effector state lies in the columns, for the particles of a run from one on, one at a
// time: what RunOne does for each (and, for the velocity's "vel" with the move, the position moved by
// the new velocity). The rows are found once for the run; the particles may lie anywhere.
template <int Kind, bool Vector, bool Move>
void RunColumnEach(const ParticleUpdateStep& s, ParticleInstance* const* run, size_t from, size_t count, float dt)
{
    using T = std::conditional_t<Vector, Vec3, float>;
    constexpr size_t Slots = ParticleColumns::Slots;
    const size_t start = offsetof(ParticleColumns, StateFloats) + s.FloatRow * Slots * sizeof(float);
    const size_t end = start + Slots * sizeof(float);
    const size_t first = Vector ? offsetof(ParticleColumns, StateVectors) + s.VectorRow * Slots * sizeof(Vec3)
                                : end + Slots * sizeof(float);
    const size_t second = first + Slots * sizeof(T);
    const size_t value =
        Vector ? offsetof(ParticleColumns, Vectors) + s.Property * Slots * sizeof(Vec3)
               : offsetof(ParticleColumns, Floats) + (s.Property - std::size(VectorProperties)) * Slots * sizeof(float);
    const size_t position = offsetof(ParticleColumns, Vectors) + PositionIndex * Slots * sizeof(Vec3);
    const size_t velocity = offsetof(ParticleColumns, Vectors) + VelocityIndex * Slots * sizeof(Vec3);
    for (size_t i = from; i < count; ++i) {
        ParticleColumns& c = *run[i]->Columns;
        const uint32_t j = run[i]->Slot;
        const ColumnState<T> state{At<float>(c, start, j), At<float>(c, end, j), At<T>(c, first, j),
                                   At<T>(c, second, j)};
        RunOne<Kind>(state, At<T>(c, value, j), c.Age[j], dt);
        if constexpr (Move)
            At<Vec3>(c, position, j) += dt * At<Vec3>(c, velocity, j);
    }
}

// The same for the slots first..first+count-1 of one chunk, four at a time: each lane does what
// RunColumnEach does, operation for operation, so the values come out the same to the bit. Returns how
// many it stepped (the rest, fewer than four, is left to RunColumnEach).
template <int Kind, bool Vector, bool Move>
size_t RunColumnGroups(ParticleColumns& c, const ParticleUpdateStep& s, uint32_t first, size_t count, float dt)
{
    const Float4 step = {dt, dt, dt, dt};
    const Float4 one = {1, 1, 1, 1};
    // Every address is taken before the loop: its stores could otherwise change the step for all the
    // compiler knows.
    const float* age = &c.Age[first];
    const float* starts = &c.StateFloats[s.FloatRow][first];
    const float* ends = &c.StateFloats[s.FloatRow + 1][first];
    Vec3* vectors = Vector ? &c.Vectors[s.Property][first] : nullptr;
    const Vec3* vectorFirsts = Vector ? &c.StateVectors[s.VectorRow][first] : nullptr;
    const Vec3* vectorSeconds = Vector ? &c.StateVectors[s.VectorRow + 1][first] : nullptr;
    Vec3* positions = &c.Vectors[PositionIndex][first];
    float* floats = Vector ? nullptr : &c.Floats[s.Property - std::size(VectorProperties)][first];
    const float* floatFirsts = Vector ? nullptr : &c.StateFloats[s.FloatRow + 2][first];
    const float* floatSeconds = Vector ? nullptr : &c.StateFloats[s.FloatRow + 3][first];
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Float4 t = Load4(age + i);
        const Float4 start = Load4(starts + i);
        const Float4 end = Load4(ends + i);
        const Mask4 active = ~((t < start) | (t > end));
        Float4 f = one;
        if constexpr (Kind == EffectorLerp) {
            const Mask4 span = end > start;
            f = Select(span, (t - start) / Select(span, end - start, one), one);
        }
        if constexpr (Vector) {
            Mask4 lanes[3];
            Float4 factors[3];
            Spread(active, lanes);
            Spread(f, factors);
            for (size_t k = 0; k < 3; ++k) {
                const Float4 old = Load4(vectors + i, k);
                const Float4 x = Load4(vectorFirsts + i, k);
                Float4 v;
                if constexpr (Kind == EffectorCons)
                    v = x;
                else if constexpr (Kind == EffectorLerp)
                    v = x + factors[k] * (Load4(vectorSeconds + i, k) - x);
                else
                    v = old + step * x;
                v = Select(lanes[k], v, old);
                Store4(vectors + i, v, k);
                if constexpr (Move)
                    Store4(positions + i, Load4(positions + i, k) + step * v, k);
            }
        } else {
            const Float4 old = Load4(floats + i);
            const Float4 x = Load4(floatFirsts + i);
            Float4 v;
            if constexpr (Kind == EffectorCons)
                v = x;
            else if constexpr (Kind == EffectorLerp)
                v = x + f * (Load4(floatSeconds + i) - x);
            else
                v = old + step * x;
            Store4(floats + i, Select(active, v, old));
        }
    }
    return i;
}

template <int Kind, bool Vector, bool Move = false>
void RunColumn(const ParticleUpdateStep& s, ParticleInstance* const* run, size_t count, bool adjacent, float dt)
{
    const size_t done =
        adjacent && count >= 4 ? RunColumnGroups<Kind, Vector, Move>(*run[0]->Columns, s, run[0]->Slot, count, dt) : 0;
    RunColumnEach<Kind, Vector, Move>(s, run, done, count, dt);
}

}  // namespace

void ParticleInstance::RunColumnStep(const ParticleUpdateStep& s, ParticleInstance* const* run, size_t count,
                                     bool adjacent, float dt)
{
    switch (s.Form) {
    case StepVectorCons: RunColumn<EffectorCons, true>(s, run, count, adjacent, dt); break;
    case StepVectorLerp: RunColumn<EffectorLerp, true>(s, run, count, adjacent, dt); break;
    case StepVectorVel: RunColumn<EffectorVel, true>(s, run, count, adjacent, dt); break;
    case StepFloatCons: RunColumn<EffectorCons, false>(s, run, count, adjacent, dt); break;
    case StepFloatLerp: RunColumn<EffectorLerp, false>(s, run, count, adjacent, dt); break;
    case StepFloatVel: RunColumn<EffectorVel, false>(s, run, count, adjacent, dt); break;
    case StepVelocityMove: RunColumn<EffectorVel, true, true>(s, run, count, adjacent, dt); break;
    }
}

// The single plain effector of one property over a run of particles of one definition.
template <int Kind, bool Inline, class State>
void ParticleInstance::RunSingle(State ParticleInstance::*value, ParticleInstance* const* run, size_t count,
                                 uint32_t states, float dt)
{
    using EffectorState =
        std::conditional_t<std::is_same_v<State, VectorPropState>, VectorEffectorState, FloatEffectorState>;
    for (size_t i = 0; i < count; ++i) {
        ParticleInstance& p = *run[i];
        RunOne<Kind>(*reinterpret_cast<EffectorState*>(p.StateBlock<Inline>() + states), (p.*value).Value, p.Age, dt);
    }
}

namespace {

// The form of the step that runs a property's effectors: a path of its own for a single effector of a
// plain kind (a "lerp" without a curve), else the general one.
template <class Value> uint8_t StepFormOf(const Property<Value>& property)
{
    constexpr bool vector = std::is_same_v<Value, ParticleVecValue>;
    if (property.Effectors.size() != 1)
        return ParticleInstance::StepEffectors;
    const auto& e = property.Effectors[0];
    switch (e.Kind) {
    case EffectorCons: return vector ? ParticleInstance::StepVectorCons : ParticleInstance::StepFloatCons;
    case EffectorLerp:
        if (e.Exponent == 1.0f)
            return vector ? ParticleInstance::StepVectorLerp : ParticleInstance::StepFloatLerp;
        break;
    case EffectorVel: return vector ? ParticleInstance::StepVectorVel : ParticleInstance::StepFloatVel;
    }
    return ParticleInstance::StepEffectors;
}

}  // namespace

uint32_t ParticleInstance::StateBlockBytes(const ParticleDef& def)
{
    if (def.StatesLaidOut)
        return def.StateBytes;
    // The properties an update steps, in the order of its steps: the velocity's effectors, the position
    // moved by the velocity, the position's effectors, the strip's end likewise, then the effectors of
    // the other properties of the parts the definition has.
    auto visit = [&](auto&& effectors, auto&& move) {
        effectors(def.Velocity);
        move(PositionIndex, VelocityIndex);
        effectors(def.Position);
        if (def.StripType != 0) {
            effectors(def.StripEndVelocity);
            move(StripEndIndex, StripEndVelocityIndex);
            effectors(def.StripEnd);
        }
        if (def.FlareType != 0) {
            effectors(def.FlareSize);
            effectors(def.FlarePulse);
            effectors(def.FlareColor);
            if (def.FlareHasB)
                effectors(def.FlareColorB);
        }
        if (def.HasSequence) {
            effectors(def.SeqSize);
            effectors(def.SeqHeight);
            effectors(def.SeqRotation);
            effectors(def.SeqColor);
            effectors(def.SeqAlpha);
        }
        if (def.StripType != 0) {
            effectors(def.StripRadius);
            effectors(def.StripPulse);
            effectors(def.StripColor);
            if (def.StripHasB)
                effectors(def.StripColorB);
        }
        if (def.SnakeType != 0) {
            effectors(def.SnakeNodeVelocity);
            effectors(def.SnakeStartRadius);
            effectors(def.SnakeEndRadius);
            effectors(def.SnakeColor);
            if (def.SnakeHasB)
                effectors(def.SnakeColorB);
        }
    };
    // A stepped property with a single effector of a plain kind keeps its state in the columns of
    // states, as long as rows are left (the earliest steps first).
    for (const auto& [value, property] : VectorProperties)
        (def.*property).InColumns = false;
    for (const auto& [value, property] : FloatProperties)
        (def.*property).InColumns = false;
    uint32_t floatRows = 0, vectorRows = 0;
    visit(
        [&](const auto& property) {
            if (StepFormOf(property) == StepEffectors)
                return;
            constexpr bool vector = std::is_same_v<std::decay_t<decltype(property)>, VectorProperty>;
            const uint32_t floats = vector ? 2 : 4, vectors = vector ? 2 : 0;
            if (floatRows + floats > ParticleColumns::StateFloatRows ||
                vectorRows + vectors > ParticleColumns::StateVectorRows)
                return;
            property.InColumns = true;
            property.FloatRow = uint8_t(floatRows);
            property.VectorRow = uint8_t(vectorRows);
            floatRows += floats;
            vectorRows += vectors;
        },
        [](size_t, size_t) {});
    // The state block: emitter states first (they hold pointers), then the effector states of every
    // other property with effectors; the properties of parts the definition lacks are never started or
    // applied.
    size_t bytes = def.Emitters.size() * sizeof(EmitterState);
    for (const auto& [value, property] : VectorProperties) {
        (def.*property).StateOffset = uint32_t(bytes);
        if (!(def.*property).InColumns)
            bytes += (def.*property).Effectors.size() * sizeof(VectorEffectorState);
    }
    for (const auto& [value, property] : FloatProperties) {
        (def.*property).StateOffset = uint32_t(bytes);
        if (!(def.*property).InColumns)
            bytes += (def.*property).Effectors.size() * sizeof(FloatEffectorState);
    }
    def.StateBytes = uint32_t(bytes);
    // The steps of an update. A property without effectors takes no step.
    def.Steps.clear();
    visit(
        [&](const auto& property) {
            if (property.Effectors.empty())
                return;
            size_t k = 0;
            for (size_t i = 0; i < std::size(VectorProperties); ++i)
                if (&(def.*VectorProperties[i].second) == static_cast<const void*>(&property))
                    k = i;
            for (size_t i = 0; i < std::size(FloatProperties); ++i)
                if (&(def.*FloatProperties[i].second) == static_cast<const void*>(&property))
                    k = std::size(VectorProperties) + i;
            def.Steps.push_back(ParticleUpdateStep{StepFormOf(property), uint8_t(k), 0, property.InColumns,
                                                   property.StateOffset, property.FloatRow, property.VectorRow});
        },
        [&](size_t value, size_t velocity) {
            if (value == PositionIndex && !def.Steps.empty() && def.Steps.back().Form == StepVectorVel)
                def.Steps.back().Form = StepVelocityMove;  // the move runs with it, particle by particle
            else
                def.Steps.push_back(ParticleUpdateStep{StepMove, uint8_t(value), uint8_t(velocity), false, 0, 0, 0});
        });
    def.StatesLaidOut = true;
    return def.StateBytes;
}

float ParticleInstance::Evaluate(const ParticleValue& v) const
{
    float x = 0;
    const ParticleInstance* parent = ParentParticle();
    switch (v.Source) {
    case ValueLiteral: x = v.Literal.Draw(); break;
    case ValueEnvironment:
    case ValueParentVariable: x = parent ? VariableFloat(*parent, v.Variable) : 0.0f; break;  // no parent: 0
    case ValueOwnVariable: x = VariableFloat(*this, v.Variable); break;
    }
    return x * v.Multiplier.Draw();
}

Vec3 ParticleInstance::Evaluate(const ParticleVecValue& v) const
{
    Vec3 x{0, 0, 0};
    const ParticleInstance* parent = ParentParticle();
    switch (v.Source) {
    case ValueLiteral: x = v.Literal.Draw(); break;
    case ValueEnvironment:
    case ValueParentVariable:
        if (parent)
            x = VariableVec(*parent, v.Variable);
        break;
    case ValueOwnVariable: x = VariableVec(*this, v.Variable); break;
    }
    return Mul(x, v.Multiplier.Draw());
}

template <class State, class Value> void ParticleInstance::Start(State& state, const Property<Value>& p)
{
    state.Value = Evaluate(p.Start);
    EffectorStateOf<Value>* states = p.InColumns ? nullptr : EffectorStates(p);
    float previousEnd = 0;
    for (size_t i = 0; i < p.Effectors.size(); ++i) {
        const Effector<Value>& e = p.Effectors[i];
        float start, end;
        if (e.FromPreviousEnd) {
            start = previousEnd;
            end = start + e.Duration.Draw();
        } else {
            start = e.Start;
            end = e.End;
        }
        previousEnd = end;
        const auto first = Evaluate(e.First);
        const auto second = Evaluate(e.Second);
        const EffectorStateOf<Value> s{start, end, first, second, uint8_t(e.Kind), true, e.Exponent != 1.0f};
        if (states)
            new (&states[i]) EffectorStateOf<Value>(s);
        else
            StoreColumnState(p, s);
    }
}

void ParticleInstance::ClearValues()
{
    for (const auto& [value, property] : VectorProperties)
        (this->*value).Value = Vec3{0, 0, 0};
    for (const auto& [value, property] : FloatProperties)
        (this->*value).Value = 0;
}

// ---- life -------------------------------------------------------------------------------------------

EmitterState* ParticleInstance::ParentEmitter() const
{
    if (!ParentOwner || !ParentOwner->Alive || ParentOwner->Serial != ParentSerial)
        return nullptr;
    if (ParentIndex < 0 || size_t(ParentIndex) >= ParentOwner->Emitters.size())
        return nullptr;
    return &ParentOwner->Emitters[size_t(ParentIndex)];
}

ParticleInstance* ParticleInstance::ParentParticle() const
{
    EmitterState* e = ParentEmitter();
    return e ? e->Owner : nullptr;
}

ParticleInstance* ParticleInstance::Create(DFlareSet* set, const ParticleDef* def, EmitterState* parent)
{
    if (!def)
        return nullptr;
    ParticleInstance* p = TakeParticleRecord(StateBlockBytes(*def));
    if (!p)
        return nullptr;
    p->Alive = true;
    p->RefCount = 1;
    p->FlareSet = set;
    p->Def = def;
    p->ParentOwner = parent ? parent->Owner : nullptr;
    p->ParentSerial = parent ? parent->Owner->Serial : 0;
    p->ParentIndex = parent ? int32_t(parent - parent->Owner->Emitters.data()) : 0;
    p->Life = def->Duration.Draw();
    p->Scale = 1;
    p->Brightness = 1;
    p->TintA = p->TintB = ParticleTint{};
    p->TimeScale = 1;
    p->SeqStart = 0;
    p->ClearValues();

    p->Start(p->Position, def->Position);
    p->Start(p->Velocity, def->Velocity);
    if (def->FlareType != 0) {
        p->Start(p->FlareSize, def->FlareSize);
        p->Start(p->FlarePulse, def->FlarePulse);
        p->Start(p->FlareColor, def->FlareColor);
        if (def->FlareHasB)
            p->Start(p->FlareColorB, def->FlareColorB);
    }
    if (def->HasSequence) {
        p->Start(p->SeqSize, def->SeqSize);
        p->Start(p->SeqHeight, def->SeqHeight);
        p->Start(p->SeqRotation, def->SeqRotation);
        p->Start(p->SeqColor, def->SeqColor);
        p->Start(p->SeqAlpha, def->SeqAlpha);
    }
    if (def->StripType != 0) {
        p->Start(p->StripEnd, def->StripEnd);
        p->Start(p->StripEndVelocity, def->StripEndVelocity);
        p->Start(p->StripRadius, def->StripRadius);
        p->Start(p->StripPulse, def->StripPulse);
        p->Start(p->StripColor, def->StripColor);
        if (def->StripHasB)
            p->Start(p->StripColorB, def->StripColorB);
    }
    if (def->SnakeType != 0) {
        p->Start(p->SnakeNodeVelocity, def->SnakeNodeVelocity);
        p->Start(p->SnakeStartRadius, def->SnakeStartRadius);
        p->Start(p->SnakeEndRadius, def->SnakeEndRadius);
        p->Start(p->SnakeColor, def->SnakeColor);
        if (def->SnakeHasB)
            p->Start(p->SnakeColorB, def->SnakeColorB);
    }
    p->CreateRecords();

    p->Emitters = {};
    if (!def->Emitters.empty()) {
        const ParticleInstance* owner = p->ParentParticle();
        p->World = owner ? owner->World : MatrixIdentity();
        p->Gravity = owner ? owner->Gravity : Vec3{0, 0, 0};
        p->Wind = owner ? owner->Wind : Vec3{0, 0, 0};
        p->Emitters = std::span(reinterpret_cast<EmitterState*>(p->Block), def->Emitters.size());
        for (size_t i = 0; i < def->Emitters.size(); ++i) {
            const EmitterDef& d = def->Emitters[i];
            EmitterState& e = *new (&p->Emitters[i]) EmitterState;
            e.Owner = p;
            e.Def = &d;
            e.Remaining = d.HasMaxCount ? int32_t(d.MaxCount.Draw()) : 0;
            e.TimeToNext = d.HasPeriod ? d.Period.Draw() * p->TimeScale : 0.0f;
            e.DistanceToNext = d.HasDistancePeriod ? d.DistancePeriod.Draw() * p->TimeScale * p->Scale : 0.0f;
        }
    } else {
        p->World = MatrixIdentity();
        p->Gravity = p->Wind = Vec3{0, 0, 0};
    }
    p->Age = 0;
    p->Dead = false;
    p->FirstFrame = true;
    p->PrevPosition = p->Position.Value;
    return p;
}

void ParticleInstance::Destroy()
{
    if (!Alive)
        return;
    ReleaseParticleStorage(this);
    Emitters = {};
    Block = nullptr;
    BlockBytes = 0;
    FreeRecords();
    Alive = false;
    ++Serial;  // children of this particle no longer find their parent
    RefCount = 0;
    ParentOwner = nullptr;
    ReturnParticleRecord(this);
}

void ParticleInstance::Release()
{
    if (!Alive)
        return;
    if (--RefCount <= 0)
        Destroy();
}

void ParticleInstance::SetTints(const ParticleTint& a, const ParticleTint& b)
{
    TintA = a;
    TintB = b;
}

inline bool ParticleInstance::AgeBy(float dt)
{
    const float age = Age + dt;
    Age = age;
    Dead = age >= Life;
    if (Dead)
        return false;
    if (ParticleInstance* owner = ParentParticle())
        owner->Dead = false;  // a particle keeps its parent alive while it lives
    return true;
}

template <bool Inline>
void ParticleInstance::RunPlainSteps(const ParticleUpdateStep& s, ParticleInstance* const* run, size_t count, float dt)
{
    const uint32_t states = s.States;
    constexpr size_t Vectors = std::size(VectorProperties);
    switch (s.Form) {
    case StepVectorCons:
        RunSingle<EffectorCons, Inline>(VectorProperties[s.Property].first, run, count, states, dt);
        break;
    case StepVectorLerp:
        RunSingle<EffectorLerp, Inline>(VectorProperties[s.Property].first, run, count, states, dt);
        break;
    case StepVectorVel:
        RunSingle<EffectorVel, Inline>(VectorProperties[s.Property].first, run, count, states, dt);
        break;
    case StepFloatCons:
        RunSingle<EffectorCons, Inline>(FloatProperties[s.Property - Vectors].first, run, count, states, dt);
        break;
    case StepFloatLerp:
        RunSingle<EffectorLerp, Inline>(FloatProperties[s.Property - Vectors].first, run, count, states, dt);
        break;
    case StepFloatVel:
        RunSingle<EffectorVel, Inline>(FloatProperties[s.Property - Vectors].first, run, count, states, dt);
        break;
    case StepVelocityMove:
        // Velocity then position for each particle: what the two steps one after the other give it.
        for (size_t i = 0; i < count; ++i) {
            ParticleInstance& p = *run[i];
            RunOne<EffectorVel>(*reinterpret_cast<VectorEffectorState*>(p.StateBlock<Inline>() + states),
                                p.Velocity.Value, p.Age, dt);
            p.Position.Value += dt * p.Velocity.Value;
        }
        break;
    }
}

void ParticleInstance::RunSteps(const ParticleDef& d, ParticleInstance* const* run, size_t count, bool adjacent,
                                float dt)
{
    // Each step runs over the whole run, its form and its property resolved once for all of them. A
    // step changes only its particle's own values and effector states, so running the run step by step
    // gives every particle what running it alone would.
    const bool inlineStates = d.StateBytes <= InlineStateBytes;
    for (const ParticleUpdateStep& s : d.Steps) {
        switch (s.Form) {
        case StepMove: {
            const auto value = VectorProperties[s.Property].first;
            const auto velocity = VectorProperties[s.Source].first;
            for (size_t i = 0; i < count; ++i) {
                ParticleInstance& p = *run[i];
                (p.*value).Value += dt * (p.*velocity).Value;
            }
            break;
        }
        case StepEffectors:
            for (size_t i = 0; i < count; ++i) {
                ParticleInstance& p = *run[i];
                if (s.Property < std::size(VectorProperties)) {
                    const auto& [value, property] = VectorProperties[s.Property];
                    p.ApplyEffectors(p.*value, d.*property, p.Age, dt);
                } else {
                    const auto& [value, property] = FloatProperties[s.Property - std::size(VectorProperties)];
                    p.ApplyEffectors(p.*value, d.*property, p.Age, dt);
                }
            }
            break;
        default:
            if (s.Columns)
                RunColumnStep(s, run, count, adjacent, dt);
            else if (inlineStates)
                RunPlainSteps<true>(s, run, count, dt);
            else
                RunPlainSteps<false>(s, run, count, dt);
            break;
        }
    }
}

inline void ParticleInstance::Finish(float dt, bool emits)
{
    if (HasRecords)
        UpdateRecords(dt);
    if (emits) {  // the particle's emitter states, made for every emitter of the definition
        if (FirstFrame)
            PrevPosition = Position.Value;
        for (size_t i = 0; i < Emitters.size(); ++i)
            Emitters[i].Update(dt);
        PrevPosition = Position.Value;
    }
    FirstFrame = false;
}

void ParticleInstance::Update(float dt)
{
    if (!(dt > 0) || !AgeBy(dt))
        return;
    ParticleInstance* self = this;
    RunSteps(*Def, &self, 1, true, dt);
    Finish(dt, !Def->Emitters.empty());
}

// What the walk reads of a particle's record (its first cache line), asked for a few particles before
// the walk reaches it, so that the walk does not wait on each record in turn. The steps read the
// chunk's columns, which the processor fetches ahead by itself.
static inline void Prefetch(const ParticleInstance* p) { __builtin_prefetch(p, 1); }

void ParticleInstance::UpdateList(const std::vector<ParticleInstance*>& order, float dt,
                                  std::vector<ParticleInstance*>& dying)
{
    if (!(dt > 0))
        return;
    // The list is walked in runs of particles of one definition: each is aged in list order (a dead one
    // does nothing more this frame), the living ones run their definition's steps together, then each
    // feeds its records and runs its emitters in list order. A particle's age only touches itself and
    // its parent's death, and its steps only itself, so every particle sees what updating the list one
    // particle at a time would show it; children that emitters append are reached after the run.
    constexpr size_t RunLength = 64;
    constexpr size_t Ahead = 8;
    ParticleInstance* run[RunLength];
    size_t i = 0;
    while (i < order.size()) {
        if (!order[i]) {
            ++i;
            continue;
        }
        const ParticleDef* def = order[i]->Def;
        const bool emits = !def->Emitters.empty();
        size_t count = 0, taken = 0;
        bool records = false;
        bool adjacent = true;  // the living ones are the slots run[0]->Slot, run[0]->Slot + 1, ... of one chunk
        // Emitters append only after the run, so the array stays where it is while the run is taken.
        ParticleInstance* const* all = order.data();
        const size_t size = order.size();
        for (; i < size && taken < RunLength; ++i) {
            ParticleInstance* q = all[i];
            if (!q)
                continue;
            if (q->Def != def)
                break;
            ++taken;
            if (i + Ahead < size && all[i + Ahead])
                Prefetch(all[i + Ahead]);
            if (q->AgeBy(dt)) {
                if (count && (q->Columns != run[0]->Columns || q->Slot != run[0]->Slot + count))
                    adjacent = false;
                run[count++] = q;
                records |= q->HasRecords;
                if (!emits)
                    q->FirstFrame = false;  // only emitters look at it
            } else {
                dying.push_back(q);
            }
        }
        RunSteps(*def, run, count, adjacent, dt);
        if (emits || records)
            for (size_t k = 0; k < count; ++k)
                run[k]->Finish(dt, emits);
    }
}

// ---- emitters ---------------------------------------------------------------------------------------

void EmitterState::Update(float dt)
{
    const EmitterDef& d = *Def;
    const Vec3 p = Owner->PrevPosition;
    const Vec3 q = Owner->Position.Value;
    int emitted = 0;

    if (d.HasMaxCount && !d.HasPeriod && !d.HasDistancePeriod) {
        while (Remaining > 0 && emitted++ < MaxEmissionsPerFrame)
            Emit(q, 0.0f);
        if (ParticleLimitReached())
            Remaining = 0;  // nothing more could be spawned: the count is spent as the emissions would spend it
    }

    if (d.HasPeriod) {
        float t = TimeToNext;
        if (dt >= t) {
            const Vec3 v = (q - p) / dt;
            while (!d.HasMaxCount || Remaining > 0) {
                Emit(p + v * t, dt - t);
                const float step = d.Period.Draw() * Owner->TimeScale;
                if (!(step > 0) || ++emitted >= MaxEmissionsPerFrame) {
                    t = dt;  // a period of 0 would never end the frame: go on next frame
                    break;
                }
                t += step;
                if (t > dt)
                    break;
            }
        }
        TimeToNext = t - dt;
    }

    if (d.HasDistancePeriod) {
        const float distance = Vec3Length(q - p);
        if (distance > 0) {
            float along = DistanceToNext;
            if (distance >= along) {
                const Vec3 dir = (q - p) / distance;
                while (!d.HasMaxCount || Remaining > 0) {
                    Emit(p + dir * along, dt * (distance - along) / distance);
                    const float step = d.DistancePeriod.Draw() * Owner->TimeScale * Owner->Scale;
                    if (!(step > 0) || ++emitted >= MaxEmissionsPerFrame) {
                        along = distance;
                        break;
                    }
                    along += step;
                    if (along > distance)
                        break;
                }
            }
            DistanceToNext = along - distance;
        }
    }
}

void EmitterState::Emit(const Vec3& point, float age)
{
    const EmitterDef& d = *Def;
    if (d.HasMaxCount)
        --Remaining;
    if (!ParticleSpawnAllowed())
        return;
    ParticleInstance* o = Owner;
    const float s = o->Scale;
    Vec3 direction{0, 0, 1}, offset{0, 0, 0};
    switch (d.Shape) {
    case EmitSphere: {
        Vec3 u;
        RandomUnitVector(u, VisualRand);
        offset = u * (d.Radius.Draw() * s);
        direction = u;
        break;
    }
    case EmitCone: {
        const float h = d.ConeAngle.Draw() * 0.017453292f / 2;
        const float a = -h + 2 * h * VisualRandUnit();
        const float b = -h + 2 * h * VisualRandUnit();
        Vec3 local{std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)}, oriented;
        VecDirection(oriented, local, d.Orientation);
        VecDirection(direction, oriented, o->World);
        break;
    }
    case EmitCylinder: {
        Vec3 axis;
        VecDirection(axis, Vec3{0, 0, 1}, d.Orientation);
        VecDirection(direction, axis, o->World);
        const float c = float(VisualRand()) * 0.0001917476f - 3.1415927f;
        const float r = d.Radius.Draw() * s;
        Vec3 ring{r * std::cos(c), r * std::sin(c), 0}, oriented;
        VecDirection(oriented, ring, d.Orientation);
        VecDirection(offset, oriented, o->World);
        break;
    }
    }
    const Vec3 velocity = direction * (d.Velocity.Draw() * s);
    if (!d.Emitted)
        return;
    ParticleInstance* child = ParticleInstance::Create(o->FlareSet, d.Emitted, this);
    if (!child)
        return;
    child->Scale = o->Scale;
    child->Brightness = o->Brightness;
    child->TintA = o->TintA;
    child->TintB = o->TintB;
    child->TimeScale = o->TimeScale;
    child->Position.Value = point + offset;
    child->PrevPosition = child->Position.Value;
    child->Velocity.Value = velocity;
    child->Age = age;
}
