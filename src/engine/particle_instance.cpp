/*
 * Creates live particles, moves them on each update and ends them. Create takes a record from the
 * manager, carves one block of memory into emitter and effector states by a layout cached in the
 * definition, and evaluates every start value. Advance then ages the particle, runs velocity,
 * position and the other parts in a fixed order, and lets its emitters spawn children through
 * Create again. A child names its parent by record, serial and emitter index instead of by a plain
 * pointer, so a destroyed parent is noticed. TheParticles supplies the records, larger blocks and
 * the live count that caps spawning.
 */
#include "engine/particle_instance.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "engine/particle_manager.h"

namespace {

// Emissions of one emitter in one frame beyond this are dropped: a huge burst or a tiny period cannot
// stall a frame.
constexpr int MaxEmissionsPerFrame = 1000;

// A vector from a float variable: the value in all three components.
Vec3 Splat(float v) { return Vec3{v, v, v}; }

// The value of a named variable of a particle as a vector (a float variable fills all components).
Vec3 VariableVec(const ParticleInstance& p, int32_t variable)
{
    // A variable without a case here ends at the zero vector below, so an unknown number yields
    // zero.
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
    // Only the two sizes are read directly; the rest go through the vector form, so VarPosition
    // gives the x coordinate and an unknown variable gives 0.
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
    // The weights add up to 1, so a grey keeps its own level as luminance. Pure red (1, 0, 0) has
    // l = 0.2125; with a white tint and amount 0.5 it becomes about (0.61, 0.11, 0.11).
    const float l = 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
    // The target's alpha is 1, so tinting also pulls alpha towards opaque: alpha 0.5 with amount
    // 0.5 becomes 0.75.
    const ColorF target{red * l, green * l, blue * l, 1.0f};
    return ColorF{c.r + (target.r - c.r) * amount, c.g + (target.g - c.g) * amount, c.b + (target.b - c.b) * amount,
                  c.a + (target.a - c.a) * amount};
}

ColorF ParticleColor(const Vec3& value, bool heat, float brightness, const ParticleTint& tint)
{
    ColorF c;
    if (heat) {
        // In heat mode value.x selects the colour and value.y scales red, green and blue; value.z
        // is not used and alpha stays as HeatColor gave it.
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
// An entry's place in these two tables is its index in AnimatedParts, with the floats counted
// after the twelve vectors: 0 is Position, 12 is FlareSize, 14 is SeqSize. The indices are stored
// as uint8_t, so both tables together must stay below 257 entries.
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

}  // namespace

// Works out once per definition where each state lies in a particle's block, and stores the
// offsets, the total and the list of animated parts in the definition itself. Every particle of
// the definition shares that layout, so the emitters and effectors must not change in number after
// the first call.
uint32_t ParticleInstance::StateBlockBytes(const ParticleDef& def)
{
    if (def.StatesLaidOut)
        return def.StateBytes;
    // Emitter states first (they hold pointers), then the effector states of every property with
    // effectors; the properties of parts the definition lacks are never started or applied.
    size_t bytes = def.Emitters.size() * sizeof(EmitterState);
    // The offset is noted before the size is added. With two emitters and one effector on
    // Position, Position starts at 2 * sizeof(EmitterState) and Velocity one VectorEffectorState
    // later; a property without effectors takes no bytes.
    for (const auto& [value, property] : VectorProperties) {
        (def.*property).StateOffset = uint32_t(bytes);
        bytes += (def.*property).Effectors.size() * sizeof(VectorEffectorState);
    }
    for (const auto& [value, property] : FloatProperties) {
        (def.*property).StateOffset = uint32_t(bytes);
        bytes += (def.*property).Effectors.size() * sizeof(FloatEffectorState);
    }
    def.StateBytes = uint32_t(bytes);
    // The properties an update applies effectors to besides position, velocity and the strip's end:
    // those with effectors of the parts the definition has.
    def.AnimatedParts.clear();
    // Finds the property's table index by comparing addresses. The lambda takes vector and float
    // properties alike, and the comparison through void pointers lets it search both tables, of
    // which only one can match.
    auto animate = [&](const auto& property) {
        if (property.Effectors.empty())
            return;
        for (size_t i = 0; i < std::size(VectorProperties); ++i)
            if (&(def.*VectorProperties[i].second) == static_cast<const void*>(&property))
                def.AnimatedParts.push_back(uint8_t(i));
        for (size_t i = 0; i < std::size(FloatProperties); ++i)
            if (&(def.*FloatProperties[i].second) == static_cast<const void*>(&property))
                def.AnimatedParts.push_back(uint8_t(std::size(VectorProperties) + i));
    };
    if (def.FlareType != 0) {
        animate(def.FlareSize);
        animate(def.FlarePulse);
        animate(def.FlareColor);
        if (def.FlareHasB)
            animate(def.FlareColorB);
    }
    if (def.HasSequence) {
        animate(def.SeqSize);
        animate(def.SeqHeight);
        animate(def.SeqRotation);
        animate(def.SeqColor);
        animate(def.SeqAlpha);
    }
    // StripEnd and StripEndVelocity are left out on purpose: ApplyParts runs them itself, because
    // the end must move between their effectors. Listing them here would apply them twice.
    if (def.StripType != 0) {
        animate(def.StripRadius);
        animate(def.StripPulse);
        animate(def.StripColor);
        if (def.StripHasB)
            animate(def.StripColorB);
    }
    if (def.SnakeType != 0) {
        animate(def.SnakeNodeVelocity);
        animate(def.SnakeStartRadius);
        animate(def.SnakeEndRadius);
        animate(def.SnakeColor);
        if (def.SnakeHasB)
            animate(def.SnakeColorB);
    }
    def.StatesLaidOut = true;
    return def.StateBytes;
}

// Reads the source and scales it by a newly drawn multiplier, so two calls for the same value may
// differ. An own variable gives what the particle holds at that moment, which makes the order of
// the Start calls in Create matter.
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

// Works like the float form, but the multiplier acts on each component separately. Without a
// living parent the result is zero.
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

// Sets the start value first, since an effector may read it as an own variable, then fills the
// property's effector states in order. Block and the parent link must already be set, because the
// states lie in the block and values may come from the parent.
template <class State, class Value> void ParticleInstance::Start(State& state, const Property<Value>& p)
{
    state.Value = Evaluate(p.Start);
    EffectorStateOf<Value>* states = EffectorStates(p);
    for (size_t i = 0; i < p.Effectors.size(); ++i) {
        const Effector<Value>& e = p.Effectors[i];
        float start, end;
        // A chained effector begins where the one before it ends, the first at age 0. Durations of
        // 2 and 3 give 0 to 2 and 2 to 5; after a fixed effector from 1 to 4, a chained one of
        // duration 1 runs from 4 to 5.
        if (e.FromPreviousEnd) {
            start = i == 0 ? 0.0f : states[i - 1].End;
            end = start + e.Duration.Draw();
        } else {
            start = e.Start;
            end = e.End;
        }
        const auto first = Evaluate(e.First);
        const auto second = Evaluate(e.Second);
        // Constructs the state in place, as the block may still hold bytes of an earlier particle.
        // The last flag tells whether the exponent differs from 1.
        new (&states[i]) EffectorStateOf<Value>{start, end, first, second, uint8_t(e.Kind), true, e.Exponent != 1.0f};
    }
}

// Records are used again, and parts the definition lacks are never started. Without this reset, a
// child reading such a variable of its parent would get a value left by an earlier particle.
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
    // Destroy raises the serial, so a record that was reused no longer matches. A child that
    // stored serial 7 finds 8 after its parent's end and gets no parent, even if the record is
    // alive again.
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

// Builds a particle in an order its steps depend on: the parent link, block and cleared values
// come before the Start calls that use them, and the emitters come last. The count of references
// begins at 1. A null definition is turned away before a record is taken.
ParticleInstance* ParticleInstance::Create(DFlareSet* set, const ParticleDef* def, EmitterState* parent)
{
    ParticleManager* m = TheParticles;
    if (!m || !def)
        return nullptr;
    ParticleInstance* p = m->TakeRecord();
    if (!p)
        return nullptr;
    m->Append(p);
    ++m->InstanceCount;
    p->Alive = true;
    p->RefCount = 1;
    p->FlareSet = set;
    p->Def = def;
    p->ParentOwner = parent ? parent->Owner : nullptr;
    p->ParentSerial = parent ? parent->Owner->Serial : 0;
    // The index is the emitter's distance from the start of its owner's array, so the third
    // emitter gives 2.
    p->ParentIndex = parent ? int32_t(parent - parent->Owner->Emitters.data()) : 0;
    p->BlockBytes = StateBlockBytes(*def);
    // Small state blocks live inside the record itself; only larger ones are taken from the
    // manager. BlockBytes is kept because Destroy must give the block back with the same size.
    p->Block = p->BlockBytes <= InlineStateBytes ? p->InlineStates : m->States.Take(p->BlockBytes);
    p->Life = def->Duration.Draw();
    p->Scale = 1;
    p->Brightness = 1;
    p->TintA = p->TintB = ParticleTint{};
    p->TimeScale = 1;
    p->SeqStart = 0;
    p->ClearValues();

    // Position and velocity start before the optional parts, so those can read them as own
    // variables. A variable whose property has not started yet still reads as 0 here.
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
        // World, gravity and wind are taken over from the parent only when this particle has
        // emitters of its own; otherwise they get the neutral values in the other branch.
        const ParticleInstance* owner = p->ParentParticle();
        p->World = owner ? owner->World : MatrixIdentity();
        p->Gravity = owner ? owner->Gravity : Vec3{0, 0, 0};
        p->Wind = owner ? owner->Wind : Vec3{0, 0, 0};
        // The emitter states sit at the very start of the block, which is where StateBlockBytes
        // leaves room for them; the effector offsets begin after them.
        p->Emitters = std::span(reinterpret_cast<EmitterState*>(p->Block), def->Emitters.size());
        for (size_t i = 0; i < def->Emitters.size(); ++i) {
            const EmitterDef& d = def->Emitters[i];
            EmitterState& e = *new (&p->Emitters[i]) EmitterState;
            e.Owner = p;
            e.Def = &d;
            // The drawn count is cut to a whole number, so 3.7 gives 3. Without a maximum the 0 is
            // never consulted, since the emission loops test HasMaxCount first.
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

inline void ParticleInstance::ApplyParts(float age, float dt)
{
    const ParticleDef& d = *Def;
    if (d.StripType != 0) {
        // The strip's end moves by its velocity between the two properties' effectors.
        ApplyEffectors(StripEndVelocity, d.StripEndVelocity, age, dt);
        StripEnd.Value += dt * StripEndVelocity.Value;
        ApplyEffectors(StripEnd, d.StripEnd, age, dt);
    }
    // Every other property's effectors change that property alone.
    for (const uint8_t k : d.AnimatedParts) {
        // Turns the index back into a table entry: below 12 it is a vector property, and 14
        // becomes FloatProperties[2], SeqSize.
        if (k < std::size(VectorProperties)) {
            const auto& [value, property] = VectorProperties[k];
            ApplyEffectors(this->*value, d.*property, age, dt);
        } else {
            const auto& [value, property] = FloatProperties[k - std::size(VectorProperties)];
            ApplyEffectors(this->*value, d.*property, age, dt);
        }
    }
}

// Takes the particle apart and hands its record back. A second call does nothing, because Alive is
// already false.
void ParticleInstance::Destroy()
{
    ParticleManager* m = TheParticles;
    if (!Alive)
        return;
    if (m) {
        --m->InstanceCount;
        m->Unlink(this);
    }
    // The emitter list is only a view into the block, so it is emptied before the block goes back.
    Emitters = {};
    if (Block != InlineStates && m)
        m->States.Give(Block, BlockBytes);
    Block = nullptr;
    BlockBytes = 0;
    FreeRecords();
    Alive = false;
    ++Serial;  // children of this particle no longer find their parent
    RefCount = 0;
    ParentOwner = nullptr;
    // Comes last: the manager may hand the record out again from here on, so nothing may touch it
    // afterwards.
    if (m)
        m->ReturnRecord(this);
}

// Drops one reference and destroys the particle when none is left, whatever Dead says. As Create
// starts the count at 1, a single Release without an AddRef ends it.
void ParticleInstance::Release()
{
    if (!Alive)
        return;
    if (--RefCount <= 0)
        Destroy();
}

// Changes this particle only. Children copy the tints when they are spawned, so those already
// living keep what they had.
void ParticleInstance::SetTints(const ParticleTint& a, const ParticleTint& b)
{
    TintA = a;
    TintB = b;
}

inline void ParticleInstance::Advance(float dt)
{
    const float age = Age + dt;
    Age = age;
    // Dead is worked out anew on every update. A particle past its life stops here and no longer
    // moves, animates or emits, though a living child may clear the flag again below.
    Dead = age >= Life;
    if (Dead)
        return;
    if (ParticleInstance* owner = ParentParticle())
        owner->Dead = false;  // a particle keeps its parent alive while it lives

    const ParticleDef& d = *Def;
    // Velocity effectors act first, then the move, then the position effectors, so the latter work
    // on the moved position. A velocity of 2 with a dt of 0.5 moves the particle by 1.
    ApplyEffectors(Velocity, d.Velocity, age, dt);
    Position.Value += dt * Velocity.Value;
    ApplyEffectors(Position, d.Position, age, dt);
    ApplyParts(age, dt);
    if (HasRecords)
        UpdateRecords(dt);

    if (!d.Emitters.empty()) {  // the particle's emitter states, made for every emitter of the definition
        // On the first update the path is shrunk to a point, so emitters see no travel: nothing is
        // emitted by distance, and timed emissions all start at the current position.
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
    if (dt > 0)
        Advance(dt);
}

// Next is read after Advance, so no particle may be destroyed during the walk; the dead ones are
// gathered in dying instead.
void ParticleInstance::UpdateList(ParticleInstance* first, const ParticleInstance* sentinel, float dt,
                                  std::vector<ParticleInstance*>& dying)
{
    // Written this way it also turns away a NaN step, and the emitters can divide by dt.
    if (!(dt > 0))
        return;
    for (ParticleInstance* p = first; p != sentinel; p = p->Next) {
        p->Advance(dt);
        // An entry is only a candidate: a child further along the list can clear its parent's Dead
        // after the parent was added, so the flag can be false again when the loop is done.
        if (p->Dead)
            dying.push_back(p);
    }
}

// ---- emitters ---------------------------------------------------------------------------------------

void EmitterState::Update(float dt)
{
    // Emits along the straight path from last update's position p to the current one q, by burst,
    // by time or by distance. Time and distance may both be set; they then share Remaining and the
    // cap on emissions per update.
    const EmitterDef& d = *Def;
    const Vec3 p = Owner->PrevPosition;
    const Vec3 q = Owner->Position.Value;
    int emitted = 0;

    // A maximum without any period means a burst. One of 2500 is spread over three updates by the
    // cap: 1000, 1000 and 500.
    if (d.HasMaxCount && !d.HasPeriod && !d.HasDistancePeriod) {
        while (Remaining > 0 && emitted++ < MaxEmissionsPerFrame)
            Emit(q, 0.0f);
        if (TheParticles && TheParticles->InstanceCount >= ParticleLimit)
            Remaining = 0;  // nothing more could be spawned: the count is spent as the emissions would spend it
    }

    if (d.HasPeriod) {
        float t = TimeToNext;
        // TimeToNext is counted from the start of this step. With dt 0.1, a wait of 0.04 and a
        // period of 0.05, children appear at 0.04 and 0.09 with ages 0.06 and 0.01; the next time,
        // 0.14, lies past the step and leaves a wait of 0.04.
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
        // A particle at rest keeps its remaining distance, and the test also keeps the divisions
        // below from dividing by zero.
        if (distance > 0) {
            float along = DistanceToNext;
            // Over a distance of 5 with 2 to go and a step of 2, children appear at 2 and 4. Their
            // ages are 3/5 and 1/5 of dt, as if the speed were constant, and 6 - 5 = 1 is left for
            // the next update.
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
    ParticleManager* m = TheParticles;
    if (!m || m->InstanceCount >= ParticleLimit)
        return;
    ParticleInstance* o = Owner;
    const float s = o->Scale;
    // A shape without a case below emits from the point itself along +z, without the owner's
    // World.
    Vec3 direction{0, 0, 1}, offset{0, 0, 0};
    switch (d.Shape) {
    // The same unit vector places the child on the sphere and sends it outwards from the centre.
    case EmitSphere: {
        Vec3 u;
        RandomUnitVector(u);
        offset = u * (d.Radius.Draw() * s);
        direction = u;
        break;
    }
    case EmitCone: {
        // The cone angle is the full opening in degrees: 60 gives h = 0.5236, or 30 degrees to
        // each side. The two angles are drawn independently, so the spread has a square rather
        // than a round cross-section.
        const float h = d.ConeAngle.Draw() * 0.017453292f / 2;
        const float a = -h + 2 * h * RandUnit();
        const float b = -h + 2 * h * RandUnit();
        Vec3 local{std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)}, oriented;
        // The direction is turned by the emitter's orientation first and by the owner's World
        // second; swapping the two would in general point it elsewhere.
        VecDirection(oriented, local, d.Orientation);
        VecDirection(direction, oriented, o->World);
        break;
    }
    case EmitCylinder: {
        Vec3 axis;
        VecDirection(axis, Vec3{0, 0, 1}, d.Orientation);
        VecDirection(direction, axis, o->World);
        // Maps the random integer to an angle: 0 gives -pi and 16384 gives about 0, so 32768 steps
        // make one full turn.
        const float c = float(Rand()) * 0.0001917476f - 3.1415927f;
        const float r = d.Radius.Draw() * s;
        // The ring lies across the cylinder's axis, so all children fly parallel to the axis from
        // points around it.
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
    // These replace the neutral values set by Create, so they must follow it. Grandchildren get
    // them too, as each emission copies from its owner.
    child->Scale = o->Scale;
    child->Brightness = o->Brightness;
    child->TintA = o->TintA;
    child->TintB = o->TintB;
    child->TimeScale = o->TimeScale;
    // Overrides the start position that Create evaluated from the definition; the velocity below
    // is replaced in the same way. Effector values were evaluated earlier and do not see either
    // change.
    child->Position.Value = point + offset;
    child->PrevPosition = child->Position.Value;
    child->Velocity.Value = velocity;
    // The child counts its life from its moment within the step, not from the step's end, which
    // keeps children of one update evenly spaced in age.
    child->Age = age;
}
