/*
 * Spawns, updates, draws and recycles effects, each built from its own copy of a definition.
 * AddEffect looks a definition up; AddEffectDef takes an object from the scene's pool, initialises
 * it and lets Start make its parts. Update then moves the effect, drives the parts by their delays
 * and envelopes, and calls Finish once none of them is still busy. Render draws just the ring and
 * the sparks, while flares, sprites and trails are items of a flare set that are only placed and
 * coloured here. When the last reference goes, OnRelease takes the parts and children apart and
 * puts the object back in the pool.
 */
#include "engine/fx/sefx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/app/dapplication.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/math/curves.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/particle_instance.h"
#include "engine/fx/semitter.h"
#include "engine/scene/scene.h"
#include "engine/sound/sound_table.h"

using namespace gfx;

namespace {

constexpr uint32_t FlagParticles = 0x800;  // display flags: sparks and particle systems
constexpr uint32_t FlagSnakes = 0x200;
constexpr uint32_t FlagCombustion = 0x400;

// A draw in lo..hi inclusive, the way effect kinds and animation values are chosen.
int32_t DrawBetween(int32_t lo, int32_t hi)
{
    // An upper bound of 0 means that no range was given, so the lower bound is used as it is and
    // no random number is drawn.
    if (hi == 0)
        return lo;
    // With lo 3, hi 5 and a draw of 16384, 16384 * 3 / 32768 truncates to 1 and the result is 4.
    // The 64-bit product keeps a wide range from overflowing.
    return lo + int32_t(int64_t(VisualRand()) * (int64_t(hi) - lo + 1) / 32768);
}

ColorF Tinted(const ColorF& c, const float tint[4]) { return BlendTint(c, tint[0], tint[1], tint[2], tint[3]); }

// ScaleColor(brightness, BlendTint(ScaleColor(v, colour, heat, planck), tint)): the colour of a part at
// envelope value v.
ColorF PartColour(float brightness, float v, const ColorF& colour, float heat, bool planck, const float tint[4])
{
    ColorF c{}, out{};
    ScaleColor(c, v, colour, heat, planck);
    ScaleColor(out, brightness, Tinted(c, tint));
    return out;
}

// Both colours of a trail part at envelope value v, tinted by the effect's two tints.
template <class Trail, class Part>
void SetTrailColours(Trail& trail, float brightness, float v, const Part& p, const float tintA[4], const float tintB[4])
{
    trail.ColourA = PartColour(brightness, v, p.Color, p.Heat, p.Planck, tintA);
    trail.ColourB = PartColour(brightness, v, p.ColorB, p.HeatB, p.Planck, tintB);
}

// The envelope of a timed part at time t: its fade state, and in v its level (0 unless it runs).
template <class Part> int PartEnvelope(float t, const Part& p, float& v)
{
    v = 0.0f;
    return FadeCurve(t, p.Delay, p.Attack, p.Sustain, p.Decay, v);
}

bool SparkHasLight(const ColorF& c) { return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f; }

// Packs a spark colour: each channel 255 at or above 1, 0 at or below 0, else x 255 truncated.
uint32_t SparkArgb(const ColorF& c)
{
    // A channel of 0.5 gives 127. A NaN fails both comparisons and becomes 0, so it never reaches
    // the integer conversion.
    auto byte = [](float v) { return v >= 1.0f ? 255u : v > 0.0f ? uint32_t(v * 255.0f) : 0u; };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

int32_t LinkDepth = 0;  // linked definitions being spawned right now

}  // namespace

// ---- spawning ----------------------------------------------------------------------------------------

SEfx* SScene::AddEffect(int32_t id, float scale, const Vec3* position, DFlareSet* flareSet)
{
    if (id < 1 || id >= EfxDefCount) {
        LogPrint("SScene::AddEffect: effect %d is outside 1..%d; nothing is spawned\n", id, EfxDefCount - 1);
        return nullptr;
    }
    if (!Owner) {
        LogPrint("SScene::AddEffect: the scene has no effect definitions; effect %d is not spawned\n", id);
        return nullptr;
    }
    return AddEffectDef(Owner->Defs[id], scale, position, flareSet);
}

// Def and Scale are set between Init and Start because Start builds the parts from them. The
// position can come last, as Start places nothing: the parts get their positions from Update. On
// failure the half-built effect is deleted, not pooled, and its destructor frees whatever parts it
// had.
SEfx* SScene::AddEffectDef(const EfxDef& def, float scale, const Vec3* position, DFlareSet* flareSet)
{
    SEfx* e = SEfx::Acquire(EffectPool);
    if (!e->Init(this, NodeKind::Effect, flareSet)) {
        delete e;
        return nullptr;
    }
    e->Def = def;
    e->Scale = scale;
    if (!e->Start()) {
        delete e;
        return nullptr;
    }
    if (position)
        e->WorldPos = *position;
    return e;
}

// A pooled object was already reset by Recycle, so only a new one needs its definition filled in
// here. Either way the factors are not ready for use until Init or Multiply has set them to 1.
SEfx* SEfx::Acquire(SEfxPool& pool)
{
    if (pool.First) {
        auto* e = static_cast<SEfx*>(pool.First);
        pool.First = e->PoolNext;
        e->PoolNext = nullptr;
        --pool.Count;
        return e;
    }
    auto* e = new SEfx;
    e->Def.SetDefaults();
    return e;
}

bool SEfx::Init(SScene* scene, int32_t kind, DFlareSet* set)
{
    if (!SObject::Init(scene, nullptr, kind))
        return false;
    // The reference the effect holds on itself. Update or Finish releases it when the effect has
    // ended, and Released makes sure that this happens once only.
    ++RefCount;
    FlareSet = set ? set : scene->FlareSet;
    // These are multipliers, and a recycled object has them at 0, which would leave the effect
    // without size or colour. StripTo at 1 with StripFrom at 0 stands for the whole length of the
    // strip.
    IntensityFactor = Brightness = SoundFactor = Scale = ScaleFactor = StripTo = SnakeSpeed = 1.0f;
    Alpha = 0.5f;  // drawn in the scene's translucent pass
    World = MatrixIdentity();
    return true;
}

// Builds the parts that the definition and the display flags ask for. A part that cannot be made
// is left out and the others go on, so the result is true in every case. Flare items, sprites,
// trails and the sound emitter start with Active off, so that none shows or sounds before Update
// has placed it and its delay has passed.
bool SEfx::Start()
{
    const uint32_t flags = Settings.Display_Flags;
    EngineFx* owner = Scene ? Scene->Owner : nullptr;
    // 1. Particle system.
    if ((flags & FlagParticles) && Def.ParticleDef) {
        Particle = ParticleInstance::Create(FlareSet, Def.ParticleDef, nullptr);
        if (Particle) {
            Particle->AddRef();
            // Noted so that FreeParts can tell whether the instance is still the particle made
            // here.
            ParticleSerial = Particle->Serial;
        }
    }
    // 2. Lens flare.
    if (Def.Flare.Type != 0) {
        FlareItem = FlareSet ? FlareSet->AddItem() : nullptr;
        if (FlareItem) {
            // The second colour counts as present when it has any light or any heat; its alpha
            // alone does not count.
            const bool alternate = SparkHasLight(Def.Flare.ColorB) || Def.Flare.HeatB > 0.0f;
            DFlares::SetBlendType(FlareItem, Def.Flare.Type, alternate);
            FlareItem->Flags |= Def.Flare.Flags;
            FlareItem->GlowFactor = Def.Flare.RFactor;
            FlareItem->Active = false;
        }
        if (Def.Flare.Multiply.Count != 0) {
            EfxDef part{};
            part.Flare = Def.Flare;
            // The copies are child effects that carry this part alone. With the count cleared,
            // their own Start does not multiply again; otherwise each copy would spawn copies
            // without end. The sprite and the strip below do the same.
            part.Flare.Multiply.Count = 0;
            Multiply(part, Def.Flare.Multiply);
        }
    }
    // 3. Animated sprite: a kind that cannot be made (outside the table, texture missing) is left out.
    if (Def.Ani.Index != 0) {
        const int32_t kind = DrawBetween(Def.Ani.Index, Def.Ani.IndexMax);
        AniFlare = FlareSet ? FlareSet->AddFlare(kind) : nullptr;
        if (AniFlare) {
            AniFlare->SetFrameRate(Def.Ani.Speed * 25.0f);
            AniFlare->Active = false;
        } else {
            LogPrint("Effect %d: animated sprite kind %d cannot be made; the sprite is left out\n", Def.Id, kind);
        }
        if (Def.Ani.Multiply.Count != 0) {
            EfxDef part{};
            part.Ani = Def.Ani;
            part.Ani.Multiply.Count = 0;
            Multiply(part, Def.Ani.Multiply);
        }
    }
    // 4. Strip.
    if (Def.Strip.Texture != 0 || Def.Strip.Ani != 0) {
        StripTrail = FlareSet ? FlareSet->AddLongItem() : nullptr;
        if (StripTrail) {
            StripTrail->TextureSlot = Def.Strip.Texture;
            StripTrail->AnimationValue = DrawBetween(Def.Strip.Ani, Def.Strip.AniMax);
            StripTrail->AnimationRate = Def.Strip.AniSpeed * 25.0f;
            if (Def.Strip.Additive)
                StripTrail->Blend = 3;
            StripTrail->Active = false;
        }
        if (Def.Strip.Multiply.Count != 0) {
            EfxDef part{};
            part.Strip = Def.Strip;
            part.Strip.Multiply.Count = 0;
            Multiply(part, Def.Strip.Multiply);
        }
    }
    // 5. Snake.
    if ((flags & FlagSnakes) && Def.Snake.Texture != 0 && FlareSet) {
        SnakeTrail = FlareSet->AddLongItem();
        if (SnakeTrail) {
            SnakeTrail->TextureSlot = Def.Snake.Texture;
            SnakeTrail->TexVScale = Def.Snake.TexScale;
            SnakeTrail->EndOnFade = Def.Snake.CrSect;
            if (Def.Snake.Additive)
                SnakeTrail->Blend = 3;
            if (!SnakeTrail->SetLifetime(Def.Snake.Period, Def.Snake.NodeAtt, Def.Snake.NodeSus, Def.Snake.NodeDec))
                LogPrint("Effect %d: snake period %g is below 0.01; the snake is drawn as a beam\n", Def.Id,
                         double(Def.Snake.Period));
            SnakeTrail->Active = false;
        }
    }
    // 6. Combustion.
    if ((flags & FlagCombustion) && Def.Combust.Size > 0.0f && Scene) {
        // The emitter is made now but stays disabled until the envelope first runs in Update,
        // which also gives it its position and puff size.
        Combust = new SEmitter;
        if (Combust->Init(Scene)) {
            Combust->Rate = Def.Combust.Intensity;
            Combust->Spread = Def.Combust.Spread;
            Combust->Heat = Def.Combust.Heat;
            Combust->Enabled = false;
        } else {
            delete Combust;
            Combust = nullptr;
        }
    }
    // 7. Sparks: a count of 0 or less makes none, and the count is held to a limit.
    SparksDone = true;
    if ((flags & FlagParticles) && Def.Spark.Count != 0) {
        if (Def.Spark.Count < 0) {
            LogPrint("Effect %d: a spark count of %d makes no sparks\n", Def.Id, Def.Spark.Count);
        } else {
            SparkCount = std::min(Def.Spark.Count, EfxSparkLimit);
            Sparks = new Spark[size_t(SparkCount)];
            for (int32_t i = 0; i < SparkCount; ++i) {
                Vec3 d{};
                RandomUnitVector(d, VisualRand);
                // The speed is spread evenly between the two limits, in a random direction. The
                // velocity never changes afterwards, so Time alone gives a spark's place.
                Sparks[i].Velocity =
                    d * (Def.Spark.MinSpeed + VisualRandUnit() * (Def.Spark.MaxSpeed - Def.Spark.MinSpeed));
                // Draws run up to 32767, so the length lies between 0.05 and 0.1 and the next
                // line's cooling between 0.7 and 1.3 times HeatDecay. Length is a span of time:
                // the head of the spark is drawn that far ahead of its tail.
                Sparks[i].Length = 0.05f + float(VisualRand()) * 1.5258789e-6f;
                Sparks[i].Cooling = (0.7f + float(VisualRand()) * 1.8310546e-5f) * Def.Spark.HeatDecay;
            }
            // Two vertices of 16 bytes for each spark, 12 for the position and 4 for the colour,
            // matching the struct that RenderSparks fills. Without a device there is no buffer,
            // yet the sparks still cool down and end in Update.
            if (DS)
                SparkBuffer = DS->CreateVertexBuffer(FVF::XYZ | FVF::Diffuse, 16, uint32_t(2 * SparkCount), nullptr,
                                                     Usage::Dynamic | Usage::WriteOnly, Pool::Default);
            SparksDone = false;
        }
    }
    // 8. Ring.
    RingDone = true;
    // LoadRing is asked only when the definition has a ring. If it fails, the ring stays marked as
    // done and the effect starts without waiting for it.
    if (Def.Ring.Speed > 0.0f && owner && owner->LoadRing())
        RingDone = false;
    // 9. A looping sound gets an emitter of its own.
    const int32_t sound = Def.Sound.Index;
    if (sound >= 1 && sound < SoundEntryCount && owner && owner->Sounds && owner->Sounds->Entries[sound].L) {
        LoopEmitter = owner->Sounds->NewEmitter(sound, Def.Sound.Index2);
        if (LoopEmitter)
            LoopEmitter->Active = false;
        // Set even if no emitter was made, so that Update does not play a looping sound a second
        // time as a single one.
        SoundStarted = true;
    }
    // 10. The linked definition, as a child (a chain deeper than the limit is cut).
    if (Def.LinkDef && Scene) {
        if (LinkDepth >= EfxLinkDepthLimit) {
            LogPrint("Effect %d: linked effects nest deeper than %d; the link is not spawned\n", Def.Id,
                     EfxLinkDepthLimit);
        } else {
            // Start runs inside AddEffectDef, so a chain of links nests these calls and the
            // counter holds the current depth. A definition that links back to itself would
            // otherwise recurse until the stack ran out.
            ++LinkDepth;
            SEfx* linked = Scene->AddEffectDef(*Def.LinkDef, 1.0f, nullptr, nullptr);
            --LinkDepth;
            // As a child the linked effect follows this one from its first update with a parent,
            // and this one cannot let go of itself until the child is gone.
            if (linked)
                linked->SetParent(this);
        }
    }
    return true;
}

// Spawns copies of one part as children, each with its own offset, scale and delay. The values
// must be in the child's definition before Start, which reads the animation speed. If a copy
// fails, it is deleted and the remaining ones are not tried; those already made stay.
void SEfx::Multiply(const EfxDef& part, const EfxMultiply& m)
{
    if (!Scene)
        return;
    // A negative count passes the callers' test for nonzero but makes no copies, as the loop does
    // not run.
    const int32_t count = std::min(m.Count, EfxMultiplyLimit);
    for (int32_t i = 0; i < count; ++i) {
        SEfx* child = Acquire(Scene->EffectPool);
        // The base method is called directly because SEfx::Init passes no parent. That is why the
        // starting values it would have set are repeated below.
        if (!child->SObject::Init(Scene, this, NodeKind::Effect)) {
            delete child;
            return;
        }
        ++child->RefCount;
        child->FlareSet = Scene->FlareSet;
        child->IntensityFactor = child->Brightness = child->SoundFactor = child->Scale = child->StripTo =
            child->SnakeSpeed = 1.0f;
        child->Alpha = 0.5f;
        child->World = MatrixIdentity();
        child->Def = part;
        // Each axis is drawn on its own within plus or minus Spread, so the copies fill a box
        // around the parent, not a ball.
        child->Offset = {(VisualRandUnit() * 2.0f - 1.0f) * m.Spread, (VisualRandUnit() * 2.0f - 1.0f) * m.Spread,
                         (VisualRandUnit() * 2.0f - 1.0f) * m.Spread};
        // With a variance of 0.3 and a draw of 24576 this is |0.7 + 0.45| = 1.15. The floor of 0.1
        // keeps the size visible and the division below away from zero.
        child->ScaleFactor =
            std::max(std::fabs(1.0f - m.ScaleVariance + float(VisualRand()) * 2.0f * m.ScaleVariance / 32768.0f), 0.1f);
        // Small copies play faster: a speed of 2 at a factor of 0.5 becomes 4. It never falls
        // below 1, however large the copy.
        child->Def.Ani.Speed = std::max(Def.Ani.Speed / child->ScaleFactor, 1.0f);
        // A single draw is added to all the delays, so whichever part the child carries starts
        // later by the same amount.
        const float d = float(VisualRand()) * m.DelaySpread / 32768.0f;
        child->Def.Flare.Delay += d;
        child->Def.Ani.Delay += d;
        child->Def.Strip.Delay += d;
        child->Def.Sound.Delay += d;
        if (!child->Start()) {
            delete child;
            return;
        }
    }
}

// ---- life --------------------------------------------------------------------------------------------

void SEfx::Update(float dt)
{
    // 1. Position.
    const bool followsEnd = StripTrail || Combust;
    if (Parent && Parent->Kind == NodeKind::Effect) {
        auto* p = static_cast<SEfx*>(Parent);
        // Set from the parent at each update, not multiplied up: a ScaleFactor of 0.5 under a
        // parent of scale 2 always gives 1. A value written to the child's Scale from outside is
        // therefore lost.
        Scale = ScaleFactor * p->Scale;
        IntensityFactor = p->IntensityFactor;
        std::memcpy(TintA, p->TintA, sizeof TintA);
        std::memcpy(TintB, p->TintB, sizeof TintB);
        WorldPos = p->WorldPos + Offset;
        // Only the strip makes use of the end point and the axis values, so effects without a
        // strip or combustion skip the copying.
        if (followsEnd) {
            Def.Strip.Length = p->Def.Strip.Length;
            EndPos = p->EndPos + Offset;
            StripAlongAxis = p->StripAlongAxis;
            StripFrom = p->StripFrom;
            StripTo = p->StripTo;
        }
    } else if (Parent) {
        WorldPos = Parent->WorldPos;
        // The target is a separate node that can go before the effect does. Once it is gone, the
        // end point stays where it was last.
        if (Target && SObject::IsLive(Target))
            EndPos = Target->WorldPos;
    } else {
        WorldPos += Velocity * dt;
        if (followsEnd)
            EndPos += EndVelocity * dt;
    }
    // 2. A finished effect lets go of itself once its children are gone.
    if (Finished) {
        // Children are updated through their own nodes and may outlast the parent's parts.
        // Released is set before the call, so that an effect kept by another reference does not
        // release itself again at the next update.
        if (!Released && (!Children || Children->Count == 0)) {
            Released = true;
            Release();
        }
        return;
    }
    // 3. Time and pulse.
    Time += dt;
    // The phase flips once per update while time moves, and a step of 0 leaves it alone, so a
    // paused effect does not flicker.
    if (TheApp && TheApp->FramesStarted && dt > 0.0f)
        PulsePhase = !PulsePhase;
    // 4.
    bool done = true;
    if (Def.NoModColor)
        TintA[3] = TintB[3] = 0.0f;
    // 5. Particle system.
    if (Particle) {
        // The particle's own position; its World is only a turn (the identity unless the effect's
        // owner turned it): it orients cone and cylinder emitters, whose directions would otherwise
        // take the position in.
        Particle->Position.Value = WorldPos;
        Particle->Scale = Scale * Def.ParticleScale;
        Particle->SetTints({TintA[0], TintA[1], TintA[2], TintA[3]}, {TintB[0], TintB[1], TintB[2], TintB[3]});
        Particle->Wind = Velocity;
        if (!Particle->Dead)
            done = false;
    }
    // 6. Lens flare.
    if (FlareItem) {
        const EfxFlare& f = Def.Flare;
        float v;
        const int s = PartEnvelope(Time, f, v);
        // Hidden both before the delay has passed and after the decay, but only the finished state
        // lets the effect end; a waiting flare keeps it alive.
        FlareItem->Active = s == kFadeRunning;
        if (s == kFadeRunning) {
            v *= IntensityFactor;
            FlareItem->Position = WorldPos;
            FlareItem->Size = f.Size * Scale * v * Pulse(f.PulseFactor);
            FlareItem->ColourA = PartColour(Brightness, v, f.Color, f.Heat, f.Planck, TintA);
            if (FlareItem->VisibleSelect || FlareItem->HiddenSelect)
                FlareItem->ColourB = PartColour(Brightness, v, f.ColorB, f.HeatB, f.Planck, TintB);
            if (f.ShakeFactor > 0.0f && Scene) {
                // The shake falls with the square of the camera's distance. With v and Scale at 1
                // and a factor of 5, Shake is 1, and from 10 units away it adds 0.01 to the
                // scene's angle. The test below avoids a division by zero when the camera sits on
                // the effect.
                Shake = v * Scale * f.ShakeFactor * 0.2f;
                const float d2 = Vec3LengthSq(WorldPos - Scene->CameraPos);
                if (d2 > 0.0f)
                    Scene->ShakeAngle += Shake / d2;
            }
        }
        if (s != kFadeFinished)
            done = false;
    }
    // 7. Animated sprite.
    if (AniFlare) {
        const float t = Time - Def.Ani.Delay;
        AniFlare->Active = t >= 0.0f;
        if (AniFlare->Active) {
            AniFlare->Position = WorldPos;
            AniFlare->Size = Scale * Def.Ani.Size;
            ScaleColor(AniFlare->Colour, Brightness, Tinted(Def.Ani.Color, TintB));
            AniFlare->Time = t;
        }
        // With a delay of 2 and a duration of 1.5 the sprite holds the effect open until Time has
        // passed 3.5. While the delay runs t is negative, which counts as not finished.
        if (!(t > AniFlare->Duration))
            done = false;
    }
    // 8. Strip.
    if (StripTrail) {
        const EfxStrip& p = Def.Strip;
        float v;
        const int s = PartEnvelope(Time, p, v);
        StripTrail->Active = s == kFadeRunning;
        if (StripTrail->AnimationValue != 0)
            StripTrail->AnimationClock = Time - p.Delay;
        if (s == kFadeRunning) {
            v *= IntensityFactor;
            if (!StripAlongAxis) {
                StripTrail->Position = WorldPos;
                StripTrail->End = EndPos;
            } else {
                // StripFrom and StripTo are fractions of Length, measured from WorldPos towards
                // EndPos. With a length of 100, from 0.25 to 1, the strip covers 25 to 100, and
                // the texture values 0 and 0.75 cut the picture to that part instead of squeezing
                // it.
                const Vec3 d = Vec3Normalize(EndPos - WorldPos);
                StripTrail->Position = WorldPos + d * (StripFrom * p.Length);
                StripTrail->End = WorldPos + d * (StripTo * p.Length);
                StripTrail->SetTexRect(0, 1.0f - StripTo, 1, 1.0f - StripFrom);
            }
            StripTrail->Width = p.Radius * Scale * v * Pulse(p.PulseFactor);
            SetTrailColours(*StripTrail, Brightness, v, p, TintA, TintB);
        }
        if (s != kFadeFinished)
            done = false;
    }
    // 9. Snake.
    if (SnakeTrail) {
        const EfxSnake& p = Def.Snake;
        float v;
        const int s = PartEnvelope(Time, p, v);
        // Unlike the strip, the snake is not switched off when its envelope ends. It keeps its
        // last position and widths until FreeParts tells it to stop.
        if (s == kFadeRunning) {
            v *= IntensityFactor;
            SnakeTrail->Active = true;
            SnakeTrail->Speed = SnakeSpeed;
            SnakeTrail->Position = WorldPos;
            SnakeTrail->Drift = TrailDrift;
            SnakeTrail->Width = p.SRadius * Scale * v;
            SnakeTrail->EndWidth = p.ERadius * Scale * v;
            SetTrailColours(*SnakeTrail, Brightness, v, p, TintA, TintB);
        }
        if (s != kFadeFinished)
            done = false;
    }
    // 10. Combustion.
    if (Combust) {
        const EfxCombust& p = Def.Combust;
        float v;
        const int s = PartEnvelope(Time, p, v);
        if (s == kFadeRunning)
            Combust->Enabled = true;
        // Once enabled the emitter stays so; after the envelope has ended it is still moved along,
        // but with a puff size of 0.
        if (Combust->Enabled) {
            Combust->WorldPos = WorldPos;
            const Vec3 m = WorldPos - LastPos;
            // Velocity comes from the distance covered since the last update, and puffs leave
            // against the motion. The first update has no earlier position to compare with, and a
            // zero step or zero move would break the division or the normalising.
            if (HasLastPos && dt > 0.0f && !Vec3IsZero(m)) {
                Combust->EmitterVelocity = m / dt;
                Combust->EmitterDirection = -Vec3Normalize(m);
            }
            Combust->PuffSize = Scale * p.Size * (s == kFadeRunning ? v * IntensityFactor : 0.0f);
            std::memcpy(Combust->PuffTintA, TintA, sizeof TintA);
            std::memcpy(Combust->PuffTintB, TintB, sizeof TintB);
        }
        // Recorded during the delay too, so that the first velocity in use covers one step and not
        // the whole way travelled while waiting.
        LastPos = WorldPos;
        HasLastPos = true;
        if (s != kFadeFinished)
            done = false;
    }
    // 11. Sparks and ring: drawing marks them done as well, but they end by their time whether or not
    // they are drawn, so that an effect out of sight (or in a run that draws nothing) ends too.
    if (!RingDone && Def.Ring.Speed > 0.0f && !((Time - Def.Ring.Delay) * Scale * Def.Ring.Speed < 10000.0f))
        RingDone = true;
    if (!SparksDone && Sparks) {
        bool hot = false;
        // One spark above zero heat is enough, so the search stops at the first. A heat of 2 with
        // a cooling of 1 lasts until Time 2.
        for (int32_t i = 0; i < SparkCount && !hot; ++i)
            hot = Def.Spark.Heat - Sparks[i].Cooling * Time > 0.0f;
        SparksDone = !hot;
    }
    if (!SparksDone || !RingDone)
        done = false;
    // 12. Flash.
    const int flash = UpdateFlash();
    if (flash == kFadeRunning || flash == kFadeWaiting)
        done = false;
    // 13. Sound.
    EngineFx* owner = Scene ? Scene->Owner : nullptr;
    if (LoopEmitter) {
        LoopEmitter->Active = Time >= Def.Sound.Delay;
        if (LoopEmitter->Active) {
            LoopEmitter->Position = WorldPos;
            LoopEmitter->Volume = Scale * Def.Sound.Level;
            LoopEmitter->Pitch = SoundFactor;
        }
        return;  // a looping sound never ends by itself
    }
    if (Def.Sound.Index != 0 && !SoundStarted) {
        if (owner && owner->Sounds)
            owner->Sounds->Play3D(WorldPos, Def.Sound.Index, Def.Sound.Index2, Scale * Def.Sound.Level);
        SoundStarted = true;
    }
    if (done)
        Finish();
}

// Adds the flash for this update and returns its fade state, which Update uses to decide whether
// the effect is over. The state is returned even when there is no owner to take the flash, so the
// effect lasts equally long either way.
int32_t SEfx::UpdateFlash()
{
    const EfxFlash& f = Def.Flash;
    if (f.Type == 0)
        return kFadeFinished;
    float value;
    const int s = PartEnvelope(Time, f, value);
    if (s != kFadeRunning)
        return s;
    EngineFx* owner = Scene ? Scene->Owner : nullptr;
    if (!owner)
        return s;
    ColorF c{};
    ScaleColor(c, value * IntensityFactor, f.Color, f.Heat, false);
    const float scale = Scale * Pulse(f.PulseFactor);
    const float r2 = (f.Radius * Scale) * (f.Radius * Scale);
    // Heads 1 to 3 are separate views only in the three-view mode; otherwise the picture is one.
    const bool separateHeads = DS && DS->TripleHead == 2;
    for (int h = separateHeads ? 1 : 0; h <= (separateHeads ? 3 : 0); ++h) {
        float g = scale;
        if (r2 > 0.0f) {
            const float q = Vec3LengthSq(WorldPos - Scene->CameraPos) / r2;
            // Full strength inside the scaled radius, then falling with the square of the
            // distance: with a radius of 10 and the camera 20 away, q is 4 and a quarter remains.
            // A radius of 0 turns the falloff off.
            if (q > 1.0f)
                g /= q;
        }
        const ColorF t = Tinted({c.r * g, c.g * g, c.b * g, c.a}, TintA);
        const float rgb[3] = {t.r, t.g, t.b};
        owner->AddFlash(h, f.Type, rgb);
    }
    return s;
}

// Hides the items and ends the effect, at once if it has no children. Disabling it first matters
// when someone else still holds a reference: the object then stays around, but the scene no longer
// updates it.
void SEfx::Finish()
{
    if (FlareItem)
        FlareItem->Active = false;
    if (AniFlare)
        AniFlare->Active = false;
    if (StripTrail)
        StripTrail->Active = false;
    if (LoopEmitter)
        LoopEmitter->Active = false;
    Finished = true;
    if (!Released && (!Children || Children->Count == 0)) {
        Enabled = false;
        Released = true;
        Release();
    }
    // With children left the node stays enabled, so that its updates let it go once they are gone
    // (the scene updates enabled nodes only); it draws nothing any more.
}

// The flare set draws these items and not the effect, so disabling has to hide them one by one.
// Enabling shows nothing by itself: the next Update switches on those whose time has come.
void SEfx::SetEnabled(bool flag)
{
    Enabled = flag;
    if (flag)
        return;
    if (FlareItem)
        FlareItem->Active = false;
    if (AniFlare)
        AniFlare->Active = false;
    if (StripTrail)
        StripTrail->Active = false;
    if (LoopEmitter)
        LoopEmitter->Active = false;
}

void SEfx::Scatter()
{
    if (Combust)
        Combust->Scatter();
}

// ---- drawing -----------------------------------------------------------------------------------------

void SEfx::Render()
{
    if (Finished || !DS)
        return;
    if (FlareItem && (Def.Flare.Flags & 0x10) && Scene)
        FlareItem->Position = WorldPos + Scene->CameraPos;  // a distant flare moves with the camera
    uint32_t fog = 0;
    // Ring and sparks are drawn without fog, and the caller's setting is put back afterwards.
    DS->GetRenderState(RenderState::FogEnable, &fog);
    DS->SetRenderState(RenderState::FogEnable, 0);
    RenderRing();
    RenderSparks();
    DS->SetRenderState(RenderState::FogEnable, fog);
}

void SEfx::RenderRing()
{
    RingDone = true;
    const EfxRing& ring = Def.Ring;
    if (ring.Speed <= 0.0f)
        return;
    float r = (Time - ring.Delay) * Scale * ring.Speed;
    // Taken from the growing radius before the reversal, so a reversed ring, which closes at 5000,
    // still counts as busy until 10000.
    RingDone = !(r < 10000.0f);
    if (ring.Reverse)
        r = 5000.0f - r;
    EngineFx* owner = Scene ? Scene->Owner : nullptr;
    // Covers a growing ring whose delay has not passed and a reversed one that has closed; it also
    // protects the division by r squared.
    if (r <= 0.0f || !owner || !owner->RingMesh)
        return;
    ColorF c{};
    // The factor is 1 at a radius of 1000 and 0.25 at 2000. Nearer in it would grow without limit,
    // so below 1000 the channels are held to 1 and multiplied by (r / 1000) squared: at 500 a
    // channel of 0.5 becomes 2, is cut to 1 and ends as 0.25.
    ScaleColor(c, 1000000.0f / (r * r), ring.Color);
    if (r < 1000.0f) {
        c.r = std::min(c.r, 1.0f);
        c.g = std::min(c.g, 1.0f);
        c.b = std::min(c.b, 1.0f);
        const float k = (r * 0.001f) * (r * 0.001f);
        c = {c.r * k, c.g * k, c.b * k, c.a * k};
        ColorF bright{};
        ScaleColor(bright, Brightness, Tinted(c, TintB));
        c = bright;
    }
    Matrix orient{};
    MatrixOrientation(orient, Scene->CameraPos - WorldPos);
    // Scaling comes first, then the turn towards the camera, then the move; in another order the
    // position would be scaled or turned as well.
    DS->SetWorld(MatrixScaling(r) * orient * MatrixTranslation(WorldPos));
    DS->SetZBuffer(true, false);
    DS->SetTextureFactor(ColorToArgb(c));
    if (owner->RingTexture && owner->RingTexture->Texture)
        DS->SetTexture(0, owner->RingTexture->Texture);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::TFactor);
    DS->SetAlphaOp(0, TexOp::Disable);
    DS->SetRenderState(RenderState::CullMode, Cull::CCW);
    DS->SetBlendMode(2);
    for (DMeshObject* o = owner->RingMesh->Objects.First; o; o = o->Next)
        if (o->Parts.First)
            o->Parts.First->Draw(false, true, 0);
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
}

void SEfx::RenderSparks()
{
    // Assumed done until the loop meets a spark that still has heat.
    SparksDone = true;
    if (!Sparks || !SparkBuffer)
        return;
    struct V {
        Vec3 P;
        uint32_t C;
    };
    V* v = nullptr;
    DXCheck(DS->LockVertexBuffer(SparkBuffer, 0, 0, reinterpret_cast<void**>(&v), Lock::Discard),
            "DS->LockVertexBuffer(SparkVtxs, 0, 0, (void**)&V, D3DLOCK_DISCARD)", __FILE__, __LINE__);
    // Fades the sparks in over the first half unit of Time: at 0.25 the factor is 0.5 squared, or
    // 0.25, and from 0.5 on it is 1.
    const float a2 = std::min(2.0f * Time, 1.0f);
    const float a = a2 * a2;
    for (int32_t i = 0; i < SparkCount; ++i) {
        const Spark& s = Sparks[i];
        const float h = Def.Spark.Heat - s.Cooling * Time;
        // Positions are relative to the effect and the world matrix adds WorldPos, so the whole
        // cloud moves along with it.
        v[2 * i].P = s.Velocity * (Time * Scale);
        v[2 * i + 1].P = s.Velocity * ((Time + s.Length) * Scale);
        if (h <= 0.0f) {
            // A cold spark still needs its vertices written: the lock discards the old contents
            // and the draw call covers all SparkCount lines.
            v[2 * i].C = v[2 * i + 1].C = 0;
            continue;
        }
        SparksDone = false;
        auto colour = [&](float heat) {
            const ColorF hc = HeatColor(heat);
            ColorF out{};
            ScaleColor(out, Brightness, Tinted({hc.r * a, hc.g * a, hc.b * a, hc.a * a}, TintB));
            return SparkArgb(out);
        };
        // The tail is drawn 0.25 cooler than the head, which shades the line along its length.
        v[2 * i].C = colour(h - 0.25f);
        v[2 * i + 1].C = colour(h);
    }
    SparkBuffer->Buffer->Unlock();
    DS->SetWorld(MatrixTranslation(WorldPos));
    DS->SetZBuffer(true, false);
    DS->DisableStage(0);
    DS->SetBlendMode(3);
    DS->SetFVF(FVF::XYZ | FVF::Diffuse);
    DS->SetStream(0, SparkBuffer, sizeof(V));
    DS->DrawPrimitive(PrimitiveType::LineList, 0, uint32_t(SparkCount));
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
}

// ---- the end -----------------------------------------------------------------------------------------

void SEfx::FreeParts()
{
    // The particle ends with its effect, whatever its life: one of endless life would go on emitting.
    if (Particle) {
        // The serial guards against an instance that has since been used for another particle,
        // which must not be destroyed here.
        if (Particle->Alive && Particle->Serial == ParticleSerial)
            Particle->Destroy();
        Particle = nullptr;
    }
    if (FlareSet) {
        FlareSet->FreeItem(FlareItem);
        FlareSet->Free(AniFlare);
        FlareSet->FreeLongItem(StripTrail);
    }
    FlareItem = nullptr;
    AniFlare = nullptr;
    StripTrail = nullptr;
    if (SnakeTrail)
        SnakeTrail->Stopped = true;  // it frees itself once faded
    SnakeTrail = nullptr;
    // The emitter is a scene node of its own and may already be gone, so it is checked before it
    // is deleted.
    if (Combust && SObject::IsLive(Combust))
        delete Combust;
    Combust = nullptr;
    delete[] Sparks;
    Sparks = nullptr;
    SparkCount = 0;
    if (SparkBuffer)
        SparkBuffer->Release();
    SparkBuffer = nullptr;
    if (LoopEmitter)
        LoopEmitter->Release();
    LoopEmitter = nullptr;
}

SEfx::~SEfx() { FreeParts(); }

// Counts one reference down and, at zero, pools the effect, or deletes it when it has no scene.
// The scene and the count are kept in locals because Recycle clears both members. PoolNext is
// written after Recycle for the same reason.
int32_t SEfx::OnRelease()
{
    const int32_t count = --RefCount;
    if (count > 0)
        return count;
    if (Scene) {
        SScene* scene = Scene;
        Recycle();
        PoolNext = scene->EffectPool.First;
        scene->EffectPool.First = this;
        ++scene->EffectPool.Count;
    } else {
        delete this;
    }
    return count;
}

void SEfx::Recycle()
{
    FreeParts();
    SScene* scene = Scene;
    while (Children && Children->First) {
        SObject* child = Children->First;
        // Detached first, so that the child's own Recycle does not reach back into this list and
        // the loop always moves on to a new first child.
        Children->Remove(child);
        child->Parent = nullptr;
        if (child->Kind == NodeKind::Effect && scene) {
            auto* e = static_cast<SEfx*>(child);
            e->Recycle();
            e->PoolNext = scene->EffectPool.First;
            scene->EffectPool.First = e;
            ++scene->EffectPool.Count;
        } else {
            delete child;
        }
    }
    if (Parent && Parent->Children)
        Parent->Children->Remove(this);
    Parent = nullptr;
    if (scene && scene->Nodes.Contains(this)) {
        scene->Nodes.Remove(this);
        scene->ListChanged = true;
    }
    // Last, because it clears Scene and Parent, which the steps above still need.
    ResetMembers();
}

// Puts the members back to an empty state for the next Acquire. It does not touch the pointers to
// the parts, so FreeParts must have run before, or they would be carried into the next effect.
void SEfx::ResetMembers()
{
    // The node's own state back to zero; the child list (empty now) is kept for the next use.
    SChildList* children = Children;
    DS = nullptr;
    Scene = nullptr;
    ScenePrev = SceneNext = Parent = SiblingPrev = SiblingNext = nullptr;
    Kind = 0;
    Id = 0;
    RefCount = 0;
    Enabled = Attached = InheritAlpha = CameraRelative = UseParentWorld = false;
    Local = World = PrevLocal = Matrix{};
    Scaled = Dirty = TransformHookOn = Changed = TreeScaled = false;
    WorldPos = {};
    SizeFactor = ApparentSize = Distance = Alpha = 0.0f;
    Visible = DrawAsPoint = InEnvMap = ShadowCaster = PrevUseParentWorld = false;
    UpdatePass = 0;
    Color = {};
    PoolNext = nullptr;
    Children = children;
    FlareSet = nullptr;
    PuffPrev = PuffNext = nullptr;
    Target = nullptr;
    Def = EfxDef{};
    ParticleSerial = 0;
    Scale = IntensityFactor = Brightness = SoundFactor = 0.0f;
    std::memset(TintA, 0, sizeof TintA);
    std::memset(TintB, 0, sizeof TintB);
    EndPos = Velocity = EndVelocity = TrailDrift = Offset = LastPos = {};
    StripAlongAxis = false;
    StripFrom = StripTo = SnakeSpeed = Time = Shake = ScaleFactor = 0.0f;
    Finished = SparksDone = RingDone = Released = HasLastPos = SoundStarted = PulsePhase = false;
}
