#include "engine/particle_instance.h"

#include <algorithm>
#include <cmath>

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

float LerpFactor(float t, float start, float end, float exponent)
{
    float f = end > start ? (t - start) / (end - start) : 1.0f;
    if (exponent != 1.0f)
        f = std::pow(f, exponent);
    return f;
}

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

// Runs the effector states of one property at age t with step dt, in list order; later states override
// earlier ones in the same frame.
template <class State, class Value> void RunEffectors(std::vector<State>& effectors, Value& value, float t, float dt)
{
    for (State& s : effectors) {
        if (t < s.Start || t > s.End)
            continue;
        switch (s.Kind) {
        case EffectorCons: value = s.First; break;
        case EffectorLerpTo:
            if (s.FirstUse)
                s.First = value;
            [[fallthrough]];
        case EffectorLerp: value = s.First + LerpFactor(t, s.Start, s.End, s.Exponent) * (s.Second - s.First); break;
        case EffectorVel: value += dt * s.First; break;
        }
        s.FirstUse = false;
    }
}

}  // namespace

void FloatPropState::ApplyEffectors(float t, float dt) { RunEffectors(Effectors, Value, t, dt); }

void VectorPropState::ApplyEffectors(float t, float dt) { RunEffectors(Effectors, Value, t, dt); }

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

template <class State, class Prop> void ParticleInstance::StartProperty(State& state, const Prop& p)
{
    state.Value = Evaluate(p.Start);
    state.Effectors.clear();
    for (const auto& e : p.Effectors) {
        typename decltype(state.Effectors)::value_type s{};
        s.Kind = e.Kind;
        if (e.FromPreviousEnd) {
            s.Start = state.Effectors.empty() ? 0.0f : state.Effectors.back().End;
            s.End = s.Start + e.Duration.Draw();
        } else {
            s.Start = e.Start;
            s.End = e.End;
        }
        s.First = Evaluate(e.First);
        s.Second = Evaluate(e.Second);
        s.Exponent = e.Exponent;
        s.FirstUse = true;
        state.Effectors.push_back(s);
    }
}

void ParticleInstance::Start(FloatPropState& state, const FloatProperty& p) { StartProperty(state, p); }

void ParticleInstance::Start(VectorPropState& state, const VectorProperty& p) { StartProperty(state, p); }

void ParticleInstance::ClearValues()
{
    for (VectorPropState* v : {&Position, &Velocity, &FlareColor, &FlareColorB, &SeqColor, &StripEnd, &StripEndVelocity,
                               &StripColor, &StripColorB, &SnakeNodeVelocity, &SnakeColor, &SnakeColorB}) {
        v->Value = Vec3{0, 0, 0};
        v->Effectors.clear();
    }
    for (FloatPropState* f : {&FlareSize, &FlarePulse, &SeqSize, &SeqHeight, &SeqRotation, &SeqAlpha, &StripRadius,
                              &StripPulse, &SnakeStartRadius, &SnakeEndRadius}) {
        f->Value = 0;
        f->Effectors.clear();
    }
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

    p->Emitters.clear();
    if (!def->Emitters.empty()) {
        const ParticleInstance* owner = p->ParentParticle();
        p->World = owner ? owner->World : MatrixIdentity();
        p->Gravity = owner ? owner->Gravity : Vec3{0, 0, 0};
        p->Wind = owner ? owner->Wind : Vec3{0, 0, 0};
        for (const EmitterDef& d : def->Emitters) {
            EmitterState e;
            e.Owner = p;
            e.Def = &d;
            e.Remaining = d.HasMaxCount ? int32_t(d.MaxCount.Draw()) : 0;
            e.TimeToNext = d.HasPeriod ? d.Period.Draw() * p->TimeScale : 0.0f;
            e.DistanceToNext = d.HasDistancePeriod ? d.DistancePeriod.Draw() * p->TimeScale * p->Scale : 0.0f;
            p->Emitters.push_back(e);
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

void ParticleInstance::ApplyParts(float dt)
{
    const ParticleDef& d = *Def;
    if (d.FlareType != 0) {
        FlareSize.Apply(Age, dt);
        FlarePulse.Apply(Age, dt);
        FlareColor.Apply(Age, dt);
        if (d.FlareHasB)
            FlareColorB.Apply(Age, dt);
    }
    if (d.HasSequence) {
        SeqSize.Apply(Age, dt);
        SeqHeight.Apply(Age, dt);
        SeqRotation.Apply(Age, dt);
        SeqColor.Apply(Age, dt);
        SeqAlpha.Apply(Age, dt);
    }
    if (d.StripType != 0) {
        StripEndVelocity.Apply(Age, dt);
        StripEnd.Value += dt * StripEndVelocity.Value;
        StripEnd.Apply(Age, dt);
        StripRadius.Apply(Age, dt);
        StripPulse.Apply(Age, dt);
        StripColor.Apply(Age, dt);
        if (d.StripHasB)
            StripColorB.Apply(Age, dt);
    }
    if (d.SnakeType != 0) {
        SnakeNodeVelocity.Apply(Age, dt);
        SnakeStartRadius.Apply(Age, dt);
        SnakeEndRadius.Apply(Age, dt);
        SnakeColor.Apply(Age, dt);
        if (d.SnakeHasB)
            SnakeColorB.Apply(Age, dt);
    }
}

void ParticleInstance::Destroy()
{
    ParticleManager* m = TheParticles;
    if (!Alive)
        return;
    if (m) {
        --m->InstanceCount;
        m->Unlink(this);
    }
    Emitters.clear();
    ClearValues();
    FreeRecords();
    Alive = false;
    ++Serial;  // children of this particle no longer find their parent
    RefCount = 0;
    ParentOwner = nullptr;
    if (m)
        m->ReturnRecord(this);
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

void ParticleInstance::Update(float dt)
{
    if (!(dt > 0))
        return;
    Age += dt;
    Dead = Age >= Life;
    if (Dead)
        return;
    if (ParticleInstance* owner = ParentParticle())
        owner->Dead = false;  // a particle keeps its parent alive while it lives

    Velocity.Apply(Age, dt);
    Position.Value += dt * Velocity.Value;
    Position.Apply(Age, dt);
    ApplyParts(dt);
    UpdateRecords(dt);

    if (!Emitters.empty()) {
        if (FirstFrame)
            PrevPosition = Position.Value;
        for (size_t i = 0; i < Emitters.size(); ++i)
            Emitters[i].Update(dt);
        PrevPosition = Position.Value;
    }
    FirstFrame = false;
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
        if (TheParticles && TheParticles->InstanceCount >= ParticleLimit)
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
    ParticleManager* m = TheParticles;
    if (!m || m->InstanceCount >= ParticleLimit)
        return;
    ParticleInstance* o = Owner;
    const float s = o->Scale;
    Vec3 direction{0, 0, 1}, offset{0, 0, 0};
    switch (d.Shape) {
    case EmitSphere: {
        Vec3 u;
        RandomUnitVector(u);
        offset = u * (d.Radius.Draw() * s);
        direction = u;
        break;
    }
    case EmitCone: {
        const float h = d.ConeAngle.Draw() * 0.017453292f / 2;
        const float a = -h + 2 * h * RandUnit();
        const float b = -h + 2 * h * RandUnit();
        Vec3 local{std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)}, oriented;
        VecDirection(oriented, local, d.Orientation);
        VecDirection(direction, oriented, o->World);
        break;
    }
    case EmitCylinder: {
        Vec3 axis;
        VecDirection(axis, Vec3{0, 0, 1}, d.Orientation);
        VecDirection(direction, axis, o->World);
        const float c = float(Rand()) * 0.0001917476f - 3.1415927f;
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
