// The flare-set records of a particle: its lens-flare item, animated flare, beam trail and point trail.
// A particle without a flare set (or whose set went away) keeps running without them.
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/fx/particle_instance.h"
#include "engine/fx/particle_manager.h"

// Gives a particle its items in a flare set and keeps them in step with it. CreateRecords makes
// the records that the definition asks for, UpdateRecords copies position, sizes and colours into
// those that exist, and FreeRecords hands them back while the particle still has its set.
// DetachFlareSet forgets the records and the set without touching either, so a later FreeRecords
// has nothing to free. A record pointer may be null at any time, and HasRecords tells whether at
// least one was made.
void ParticleInstance::CreateRecords()
{
    // Cleared before the set is looked at, so that the early return leaves no stale pointers for
    // the other methods to follow.
    FlareItem = nullptr;
    Sequence = nullptr;
    Strip = nullptr;
    Snake = nullptr;
    HasRecords = false;
    DFlareSet* set = FlareSet;
    if (!set)
        return;
    const ParticleDef& d = *Def;
    if (d.FlareType != 0) {
        FlareItem = set->AddItem();
        if (FlareItem) {
            DFlares::SetBlendType(FlareItem, d.FlareType, d.FlareHasB);
            FlareItem->Flags = uint32_t(d.FlareFlags);
            FlareItem->GlowFactor = d.FlareGlow;
        }
    }
    if (d.HasSequence) {
        // A kind without an animated texture gives no sprite: the particle runs without one.
        Sequence = set->AddFlare(int32_t(d.SeqKind.Draw()));
        if (Sequence) {
            Sequence->SetFrameRate(d.SeqFps.Draw());
            const float frame = d.SeqStartFrame.Draw();
            // Turns the start frame into an offset that UpdateRecords adds to Age: frame 10 at 20
            // frames a second gives 0.5. A rate of 0 or less gives 0 and avoids the division.
            SeqStart = Sequence->FrameRate > 0 ? frame / Sequence->FrameRate : 0.0f;
        }
    }
    if (d.StripType != 0) {
        Strip = set->AddLongItem();
        if (Strip)
            Strip->AnimationValue = d.StripType;
    }
    if (d.SnakeType != 0) {
        Snake = set->AddLongItem();
        if (Snake) {
            Snake->AnimationValue = d.SnakeType;
            Snake->SetLifetime(d.SnakePeriod, d.SnakeAttack, d.SnakeSustain, d.SnakeDecay);
            Snake->TexVScale = d.SnakeTexScale;
            Snake->EndOnFade = d.SnakeCrossSect;
        }
    }
    HasRecords = FlareItem || Sequence || Strip || Snake;
}

void ParticleInstance::UpdateRecords(float)
{
    const ParticleDef& d = *Def;
    // The pulse factors count only while the manager's phase is on; otherwise, and without a
    // manager, they are 1.
    const bool pulse = TheParticles && TheParticles->PulsePhase;
    if (FlareItem) {
        FlareItem->Position = Position.Value;
        FlareItem->Size = FlareSize.Value * Scale * (pulse ? FlarePulse.Value : 1.0f);
        FlareItem->ColourA = ParticleColor(FlareColor.Value, d.FlareHeat, Brightness, TintA);
        if (d.FlareHasB)
            FlareItem->ColourB = ParticleColor(FlareColorB.Value, d.FlareHeatB, Brightness, TintB);
    }
    if (Sequence) {
        Sequence->Position = Position.Value;
        Sequence->Time = SeqStart + Age;
        Sequence->Size = SeqSize.Value * Scale;
        Sequence->Aspect = SeqHeight.Value;
        Sequence->Angle = SeqRotation.Value;
        Sequence->Colour = ParticleColor(SeqColor.Value, d.SeqHeat, Brightness, TintB);
        // Must follow the colour above, which would otherwise overwrite this alpha.
        Sequence->Colour.a = SeqAlpha.Value * Brightness;
    }
    if (Strip) {
        Strip->Position = Position.Value;
        Strip->End = StripEnd.Value;
        Strip->Width = StripRadius.Value * Scale * (pulse ? StripPulse.Value : 1.0f);
        Strip->ColourA = ParticleColor(StripColor.Value, d.StripHeat, Brightness, TintA);
        if (d.StripHasB)
            Strip->ColourB = ParticleColor(StripColorB.Value, d.StripHeatB, Brightness, TintB);
    }
    if (Snake) {
        Snake->Position = Position.Value;
        Snake->Drift = SnakeNodeVelocity.Value;
        Snake->Width = SnakeStartRadius.Value * Scale;
        Snake->EndWidth = SnakeEndRadius.Value * Scale;
        Snake->ColourA = ParticleColor(SnakeColor.Value, d.SnakeHeat, Brightness, TintA);
        if (d.SnakeHasB)
            Snake->ColourB = ParticleColor(SnakeColorB.Value, d.SnakeHeatB, Brightness, TintB);
    }
}

void ParticleInstance::FreeRecords()
{
    if (FlareSet) {
        if (FlareItem)
            FlareSet->FreeItem(FlareItem);
        if (Sequence)
            FlareSet->Free(Sequence);
        if (Strip)
            FlareSet->FreeLongItem(Strip);
        // The trail outlives the particle, so only the pointer is dropped below; nothing here may
        // use it afterwards.
        if (Snake)
            Snake->Stopped = true;  // the trail frees itself once its points have faded
    }
    FlareItem = nullptr;
    Sequence = nullptr;
    Strip = nullptr;
    Snake = nullptr;
    HasRecords = false;
}

void ParticleInstance::DetachFlareSet()
{
    FlareItem = nullptr;
    Sequence = nullptr;
    Strip = nullptr;
    Snake = nullptr;
    HasRecords = false;
    FlareSet = nullptr;
}
