/*
 * Sound requests are collected during a frame and carried out by Update. PickInstance ties an
 * entry to one instance of its group by loudness and sets the entry's State to 1, while StopSound
 * and a released emitter set it to 2; Update then starts or stops the samples and clears the
 * State. An entry and its instance point at each other, so a sound plays on one instance at a
 * time. The two voice channels have their own samples and bypass groups and instances. Init has to
 * succeed first, because it sets Enabled and Ready.
 */
#include "engine/sound/sound_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "basic/sound/sound_buffer.h"
#include "basic/sound/wave_io.h"
#include "engine/sound/sound_entries.h"

namespace {

// Apply sets a frequency on every game sound, so each needs that control; LoadSample adds the 3-D
// one for positional sounds.
constexpr uint32_t SampleFlags = audio::caps::LocDefer | audio::caps::CtrlFrequency;

// The squared distance used for loudness: a sound at the listener would divide by zero, so distances
// below one unit count as one.
float LoudnessDistanceSq(const Vec3& a, const Vec3& b) { return std::max(Vec3LengthSq(a - b), 1.0f); }

bool Skipping() { return TheApp && TheApp->Skipping; }

// Loads one radio sound of a voice channel (looped for the static).
bool LoadRadioSound(std::unique_ptr<SoundSample>& sample, WaveIO* wave, const char* name, bool looped)
{
    // A failed load leaves the pointer null, which the three helpers below accept.
    sample = std::make_unique<SoundSample>();
    if (!sample->Load(wave, name, audio::caps::LocDefer, false)) {
        sample.reset();
        return false;
    }
    sample->SetLevelGroup(1);
    if (looped)
        sample->PlayFlags |= audio::PlayLooping;
    return true;
}

// Null is normal here: a channel has no Voice between messages.
void PlaySample(SoundSample* s)
{
    if (s)
        s->Play();
}

void StopSample(SoundSample* s)
{
    if (s)
        s->Stop();
}

void SetSampleVolume(SoundSample* s, float factor)
{
    if (s)
        s->SetVolume(SoundVolumeFromFactor(factor));
}

}  // namespace

// Linear in hundredths of a decibel: a factor of 0.5 gives -3000 + 1500 = -1500.
int32_t SoundVolumeFromFactor(float factor)
{
    const float v = 3000.0f * factor;
    // Written as a negation so that NaN also ends here; with the upper test below, the conversion
    // to int32_t cannot overflow.
    if (!(v > -1e6f))
        return -10000;
    if (v > 1e6f)
        return 0;
    return -3000 + int32_t(v);
}

// ---- instances --------------------------------------------------------------------------------------

void SoundInstance::Apply()
{
    SoundSample* s = Entry ? Entry->Sample.get() : nullptr;
    if (!s)
        return;
    // A table PitchScale of 0.5 plays a 22050 Hz sample at 11025 Hz, unless the entry has F.
    const float pitch = Pitch * (Entry->F ? 1.0f : Table->PitchScale);
    const float hz = pitch * float(s->Format.SamplesPerSec);
    // 4e9 still fits in uint32_t; zero, negative, larger and NaN rates are all passed on as 0.
    s->SetFrequency(hz > 0 && hz < 4e9f ? uint32_t(hz) : 0);
    // These samples were loaded without the 3-D control, so they get a volume but no place.
    if (Entry->N) {
        s->SetVolume(SoundVolumeFromFactor(Volume));
        return;
    }
    s->SetDistances(Table->MinDistance, 1e9f);
    if (Entry->D) {
        // Only the direction counts: the sound sits 1000 units away, inside the 2000 unit minimum
        // distance that Init sets, and no velocity is passed on.
        s->SetPosition(Table->ListenerPos + 1000.0f * Vec3Normalize(Position - Table->ListenerPos));
    } else {
        s->SetPosition(Position);
        s->SetVelocity(Velocity);
    }
    s->SetVolume(SoundVolumeFromFactor(Volume));
}

void SoundInstance::UpdateState()
{
    SoundSample* s = Entry ? Entry->Sample.get() : nullptr;
    // A one-shot past the limit may still be heard but can be taken over. The limit grows as the
    // pitch scale falls: 2 / 0.5 = 4.
    Free = !s || !s->IsPlaying() || (!Entry->L && s->GetPlayPosition() >= 2.0f / Table->PitchScale);
    if (!Entry)
        Loudness = 0;
    else if (Entry->N)
        Loudness = Volume;
    else
        Loudness = Volume / LoudnessDistanceSq(Position, Table->ListenerPos);
}

// ---- the table --------------------------------------------------------------------------------------

SoundTable::SoundTable(WaveIO* wave) : Wave(wave)
{
    ViewMatrix = MatrixIdentity();
    for (int i = 0; i < SoundGroupCount; ++i)
        Groups[i].Id = i;
}

SoundTable::~SoundTable()
{
    for (VoiceChannel& v : Voices) {
        v.Voice.reset();
        v.Static.reset();
        v.CommOutA.reset();
        v.CommOutB.reset();
        v.RadioSwitch.reset();
    }
    // The plain pointers go before EmitterStore, which owns the records they point to.
    Emitters.clear();
    EmitterPool.clear();
    EmitterStore.clear();
    for (SoundEntry& e : Entries)
        e.Sample.reset();
    for (SoundGroup& g : Groups)
        g.Instances.reset();
}

bool SoundTable::Init()
{
    // Ready and Enabled stay false, so PlayVoice and Play3D go on refusing.
    if (!Wave)
        return true;
    Wave->SetListenerFactors(0.001f, 1.0f, 1.0f);
    PitchScale = 1.0f;
    MinDistance = 2000.0f;
    for (VoiceChannel& v : Voices) {
        // The same comm out file is loaded twice per channel: A opens a message and B closes it,
        // so one can still sound while the other starts.
        if (!LoadRadioSound(v.Static, Wave, "communication\\static_noise_04.wav", true) ||
            !LoadRadioSound(v.CommOutA, Wave, "communication\\comm out.wav", false) ||
            !LoadRadioSound(v.CommOutB, Wave, "communication\\comm out.wav", false) ||
            !LoadRadioSound(v.RadioSwitch, Wave, "communication\\radioswitch.wav", false))
            return false;
    }
    // Reached only when both channels have all four radio sounds.
    Ready = true;
    Enabled = true;
    GroupMask = 0xFFFFFFFFu;
    return true;
}

// Loading here saves the delay of PickInstance loading a sample at its first use.
bool SoundTable::LoadSamples()
{
    for (int i = 1; i < SoundEntryCount; ++i)
        if (Entries[i].Id && !LoadSample(Entries[i]))
            return false;
    return true;
}

bool SoundTable::LoadSample(SoundEntry& entry)
{
    if (entry.Sample)
        return true;
    auto s = std::make_unique<SoundSample>();
    const uint32_t flags = SampleFlags | (entry.N ? 0u : audio::caps::Ctrl3D);
    if (!s->Load(Wave, entry.FileName, flags, false))
        return false;
    if (entry.L)
        s->PlayFlags |= audio::PlayLooping;
    // Level group 1 is taken by the voice and radio samples, so group 8 gets 2 and all other game
    // sounds 0.
    s->SetLevelGroup(entry.GroupNumber == 8 ? 2 : 0);
    entry.Sample = std::move(s);
    return true;
}

bool SoundTable::CanPlay() const { return Wave && Settings.Sound_Enabled != 0 && !Skipping(); }

// ---- sections ---------------------------------------------------------------------------------------

void SoundTable::ReadGroups(InFile& file)
{
    const InBlock block(file, "SOUNDGROUPS");
    char token[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind == TokenIdent && strcasecmp(token, "SOUNDGROUPS") == 0)
            return;
        if (kind != TokenInt)
            file.InputError();
        const long id = std::strtol(token, nullptr, 10);
        if (id < 1 || id > 9)
            file.InputError("Invalid sound group");
        // A group given twice would replace the instances that its sounds already point into.
        if (Groups[id].Instances)
            file.InputError("Sound group already defined");
        const int32_t count = ReadSoundGroupEntry(file);
        if (count < 0 || count > SoundGroupMaxInstances)
            file.InputError("Invalid sound group count");
        SoundGroup& g = Groups[id];
        g.Id = int32_t(id);
        g.Count = count;
        // A count of 0 still allocates one instance, so that Instances is non-null and marks the
        // group as defined. Loops go by Count and never reach the spare one.
        g.Instances = std::make_unique<SoundInstance[]>(size_t(std::max(count, 1)));
        for (int32_t i = 0; i < count; ++i)
            g.Instances[i].Table = this;
    }
}

void SoundTable::ReadSounds(InFile& file)
{
    const InBlock block(file, "SOUNDS");
    char token[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind == TokenIdent && (strcasecmp(token, "SOUNDS") == 0 || strcasecmp(token, "END") == 0))
            return;
        if (kind != TokenInt)
            file.InputError();
        const long id = std::strtol(token, nullptr, 10);
        if (id < 1 || id >= SoundEntryCount)
            file.InputError("Invalid sound ID");
        SoundEntry& e = Entries[id];
        if (e.Id)
            file.InputError("Sound ID already defined");
        ReadSoundEntry(file, e);
        // Set after the read, as a non-zero Id is what marks the entry as defined.
        e.Id = int32_t(id);
        // Groups is a fixed array, so this address stays valid even if the group itself is defined
        // by a later section.
        e.Group = &Groups[e.GroupNumber];
    }
}

// ---- playing ----------------------------------------------------------------------------------------

SoundInstance* SoundTable::Play3D(const Vec3& position, int32_t start, int32_t end, float volume)
{
    if (!CanPlay() || !Enabled || start < 1 || start >= SoundEntryCount || end >= SoundEntryCount)
        return nullptr;
    SoundInstance* inst = PickInstance(position, start, end, volume);
    if (inst) {
        const int32_t g = inst->Entry->GroupNumber;
        // Groups 2 to 4 vary between 0.85 and just under 1.0 so that repeats differ: a random
        // 16384 adds 0.075 and gives 0.925.
        inst->Pitch = (g >= 2 && g <= 4) ? float(VisualRand()) * 4.577636e-6f + 0.85f : 1.0f;
        // The instance may last have served a moving emitter, whose velocity would otherwise
        // remain.
        inst->Velocity = Vec3{0, 0, 0};
    }
    return inst;
}

// Works in three steps: choose an entry and perhaps its present instance, find an instance in the
// group if there is none, then link the two and mark the entry to start. Nothing is played here,
// so the caller can still change the returned instance before Update applies it.
SoundInstance* SoundTable::PickInstance(const Vec3& position, int32_t start, int32_t end, float volume)
{
    if (start < 1 || start >= SoundEntryCount || end >= SoundEntryCount)
        return nullptr;
    SoundEntry* entry = &Entries[start];
    // For a range the first id decides: it must be defined and its group's bit set in GroupMask,
    // for example bit value 8 for group 3.
    if (!entry->Id || !(GroupMask & (1u << entry->GroupNumber)))
        return nullptr;
    const bool positional = !entry->N;
    // Volume 1 at 10 units ranks as 0.01, while sounds with N or D rank by volume alone.
    const float loud = (entry->N || entry->D) ? volume : volume / LoudnessDistanceSq(position, ListenerPos);

    SoundInstance* inst = nullptr;
    if (end < start) {
        // A sound that already has an instance is restarted on it, unless it is busy there with a
        // louder request.
        if (entry->Instance) {
            if (!entry->Instance->Free && loud < entry->Instance->Loudness)
                return nullptr;
            inst = entry->Instance;
        }
    } else {
        const int32_t span = end - start + 1;
        // Scales a random number below 32768 to the range: 16384 with a span of 4 from id 10 gives
        // id 12.
        int32_t j = start + VisualRand() * span / 32768;
        entry = nullptr;
        // Walks on from the random id, going back to start after end, until an entry is found that
        // is not busy.
        for (int32_t tries = 0; tries < span; ++tries) {
            SoundEntry& e = Entries[j];
            if (!e.Id)
                continue;  // an undefined entry uses up a try without moving on
            if (!e.Instance || e.Instance->Free) {
                entry = &e;
                break;
            }
            j = j >= end ? start : j + 1;
        }
        if (!entry)
            return nullptr;
        inst = entry->Instance;
        if (inst && !inst->Free)
            inst = nullptr;
    }

    if (!inst) {
        SoundGroup* g = entry->Group;
        if (!g || g->Count <= 0)
            return nullptr;
        SoundInstance* quietest = nullptr;
        std::vector<SoundInstance*> free;
        for (int32_t i = 0; i < g->Count; ++i) {
            SoundInstance& c = g->Instances[i];
            if (c.Free)
                free.push_back(&c);
            else if (!quietest || c.Loudness < quietest->Loudness)
                quietest = &c;
        }
        if (!free.empty()) {
            // With 3 free instances a random 20000 gives 60000 / 32768 = 1, the second one.
            inst = free[size_t(VisualRand()) * free.size() / 32768];
        } else {
            // A positional sound must be more than twice as loud as the quietest instance, so one
            // at 0.1 yields only to a sound above 0.2. A sound with N takes it regardless.
            if (!quietest || (positional && 2.0f * quietest->Loudness >= loud))
                return nullptr;
            inst = quietest;
        }
    }

    if (inst->Entry != entry) {
        // Loaded before any link changes, so a failure leaves the present owner playing.
        if (!LoadSample(*entry))
            return nullptr;
        // The sound that loses its instance stops at the next update, even if it was asked to
        // start in this same frame.
        if (inst->Entry) {
            inst->Entry->State = 2;
            inst->Entry->Instance = nullptr;
        }
        if (entry->Instance) {
            entry->Instance->Entry = nullptr;
            entry->Instance->Free = true;
        }
        inst->Entry = entry;
        entry->Instance = inst;
    }
    inst->Position = position;
    inst->Volume = volume;
    inst->Loudness = loud;
    // Marked busy at once, so a second request in the same frame does not see it as free.
    inst->Free = false;
    entry->State = 1;
    return inst;
}

void SoundTable::StopSound(int32_t id)
{
    // The instance stays linked, and UpdateState frees it once the sample has stopped. Until the
    // update, the last request for a sound wins.
    if (id >= 1 && id < SoundEntryCount)
        Entries[id].State = 2;
}

bool SoundTable::PlayVoice(int32_t channel, const char* fileName, float volume, int32_t mode)
{
    if (!Wave || Settings.Sound_Enabled == 0 || !Ready || channel < 0 || channel > 1)
        return false;
    // Skipped speech is reported as success, so only real failures return false.
    if (Skipping())
        return true;
    VoiceChannel& v = Voices[channel];
    v.VoiceVolume = volume;
    v.VoiceMode = mode;
    // Drops the channel's previous message together with its static and opening click.
    StopVoice(channel, true);
    v.Voice = std::make_unique<SoundSample>();
    if (!v.Voice->Load(Wave, fileName, audio::caps::LocDefer, true)) {
        v.Voice.reset();
        return false;
    }
    v.Voice->SetLevelGroup(1);
    // Channel 1 gets 0.9 x 0.95 = 0.855, the factor UpdateVoices keeps applying while channel 0 is
    // silent.
    SetSampleVolume(v.Voice.get(), volume * (channel == 1 ? 0.9f : 1.0f) * 0.95f);
    if (mode == 1) {
        SetSampleVolume(v.RadioSwitch.get(), volume * 0.66499996f);
        PlaySample(v.RadioSwitch.get());
    } else if (mode == 0) {
        SetSampleVolume(v.CommOutA.get(), volume * 0.95f);
        SetSampleVolume(v.CommOutB.get(), volume * 0.95f);
        PlaySample(v.CommOutA.get());
    } else {
        v.Voice->Play();
        v.VoiceStarting = false;
        return true;
    }
    // The click sounds first; the voice itself is started by the next UpdateVoices.
    v.VoiceStarting = true;
    return true;
}

void SoundTable::StopVoice(int32_t channel, bool free)
{
    if (channel < 0 || channel > 1)
        return;
    VoiceChannel& v = Voices[channel];
    // Keeping the sample when free is false lets ResumeAll play it again.
    if (free)
        v.Voice.reset();
    else
        StopSample(v.Voice.get());
    StopSample(v.Static.get());
    StopSample(v.CommOutA.get());
    v.VoiceStarting = false;
}

void SoundTable::PauseAll(bool voices, bool free)
{
    for (SoundEntry& e : Entries) {
        if (!e.Sample)
            continue;
        // A second call before ResumeAll would find everything stopped and record that nothing was
        // playing.
        e.WasPlaying = e.Sample->IsPlaying();
        if (e.WasPlaying)
            e.Sample->Stop();
    }
    if (voices) {
        StopVoice(0, free);
        StopVoice(1, free);
    }
}

void SoundTable::ResumeAll(bool voices)
{
    for (SoundEntry& e : Entries) {
        if (e.Sample && e.WasPlaying)
            e.Sample->Play();
        e.WasPlaying = false;
    }
    // This works only if UpdateVoices has not handled the channel since the pause, because it
    // drops a voice that is no longer playing.
    if (voices) {
        PlaySample(Voices[0].Voice.get());
        PlaySample(Voices[1].Voice.get());
    }
}

// ---- emitters ---------------------------------------------------------------------------------------

SoundEmitter* SoundTable::NewEmitter(int32_t start, int32_t end)
{
    if (start < 1 || start >= SoundEntryCount || end >= SoundEntryCount)
        return nullptr;
    SoundEmitter* em;
    if (!EmitterPool.empty()) {
        em = EmitterPool.back();
        EmitterPool.pop_back();
    } else {
        // Each record is allocated separately, so pointers held by callers survive growth of the
        // store.
        EmitterStore.push_back(std::make_unique<SoundEmitter>());
        em = EmitterStore.back().get();
    }
    *em = SoundEmitter{};
    em->Table = this;
    Emitters.push_back(em);
    em->Id = NextEmitterId++;
    // The random choice is made once, and the emitter keeps that sound until it is released.
    const int32_t id = start < end ? start + VisualRand() * (end - start + 1) / 32768 : start;
    em->Entry = &Entries[id];
    em->Volume = 1.0f;
    em->Pitch = 1.0f;
    em->Active = true;
    return em;
}

void SoundEmitter::Release()
{
    // Kept in a local because the record is reset below. The reset also clears Table, which makes
    // a second Release do nothing.
    SoundTable* t = Table;
    if (!t)
        return;
    // Must not happen while SoundTable::Update walks Emitters, as removing the current element
    // would break that loop.
    t->Emitters.remove(this);
    if (Entry)
        Entry->State = 2;
    *this = SoundEmitter{};
    t->EmitterPool.push_back(this);
}

void SoundEmitter::Update(float dt)
{
    if (!Entry)
        return;
    // With C the volume falls with the square of the distance: at 1000 units it is 0.5 x Volume.
    const float loud = Entry->C ? Volume * 500000.0f / LoudnessDistanceSq(Position, Table->ListenerPos) : Volume;
    // An end of 0 lies below every valid start, so exactly this sound is asked for.
    SoundInstance* inst = Table->PickInstance(Position, int32_t(Entry - Table->Entries), 0, loud);
    if (inst)
        inst->Pitch = Pitch;
    if (!Entry->N) {
        const Vec3 rel = Position - Table->ListenerPos;
        // Velocity is relative to the listener, whose own velocity is set to zero: 5 units in 0.05
        // s gives 100 per second.
        if (inst && dt > 0)
            inst->Velocity = (rel - PrevRelative) / dt;
        PrevRelative = rel;
    }
}

// ---- the frame --------------------------------------------------------------------------------------

void SoundTable::UpdateVoices()
{
    for (int c = 0; c < 2; ++c) {
        VoiceChannel& v = Voices[c];
        // Channel 0 waits while the table is disabled; channel 1 runs on.
        if ((c == 0 && !Enabled) || !v.Voice)
            continue;
        if (v.VoiceStarting) {
            v.Voice->Play();
            if (v.VoiceMode == 1)
                PlaySample(v.Static.get());
            v.VoiceStarting = false;
        } else if (!v.Voice->IsPlaying()) {
            // The voice has ended by itself, so the closing sound of its mode plays before the
            // channel is emptied.
            if (v.VoiceMode == 1)
                PlaySample(v.RadioSwitch.get());
            else if (v.VoiceMode == 0)
                PlaySample(v.CommOutB.get());
            v.Voice.reset();
            StopSample(v.Static.get());
        }
    }
    // The power lifts weak levels, 0.1 becoming about 0.5, and the lower bound keeps a negative
    // level from giving NaN.
    SetSampleVolume(Voices[0].Static.get(),
                    std::pow(std::max(StaticLevel, 0.0f), 0.3f) * Voices[0].VoiceVolume * 0.95f);
    VoiceChannel& second = Voices[1];
    if (second.Voice) {
        // While channel 0 holds a voice, channel 1 drops to 0.513, which is 60 percent of 0.855.
        const float x = second.VoiceVolume * (Voices[0].Voice ? 0.513f : 0.855f);
        SetSampleVolume(second.Voice.get(), x);
        SetSampleVolume(second.RadioSwitch.get(), x);
        SetSampleVolume(second.CommOutB.get(), x);
        SetSampleVolume(second.CommOutA.get(), x);
    }
}

void SoundTable::UpdateListener()
{
    bool invertible = false;
    Matrix inv = MatrixInverse(ViewMatrix, &invertible);
    // A singular view still gives the listener usable axes.
    if (!invertible)
        inv = MatrixIdentity();
    Vec3 front, top;
    VecDirection(front, Vec3{0, 0, 1}, inv);
    VecDirection(top, Vec3{0, 1, 0}, inv);
    Wave->SetListener(ListenerPos, front - ListenerPos, top - ListenerPos, Vec3{0, 0, 0});
    Wave->CommitDeferred();
}

void SoundTable::Update(float dt)
{
    if (!CanPlay())
        return;
    UpdateVoices();
    if (Enabled) {
        // Cleared so that emitters compete afresh each frame: among those sharing a sound, the
        // loudest ends up with the instance.
        for (int g = 1; g < SoundGroupCount; ++g)
            for (int32_t i = 0; i < Groups[g].Count; ++i)
                Groups[g].Instances[i].Loudness = 0;
        for (SoundEmitter* em : Emitters)
            em->Update(dt);
        for (int id = 1; id < SoundEntryCount; ++id) {
            SoundEntry& e = Entries[id];
            if (e.State == 1 && e.Instance && e.Sample) {
                e.Instance->Apply();
                // An emitter asks for its sound again on every update, so rewinding a looped one
                // would keep it stuck at its beginning.
                if (!e.L)
                    e.Sample->Rewind();
                e.Sample->Play();
            } else if (e.State == 2 && e.Sample) {
                e.Sample->Stop();
            }
            e.State = 0;
        }
        // Runs after the starts and stops, so that Free reflects what is playing now.
        for (int g = 1; g < SoundGroupCount; ++g)
            for (int32_t i = 0; i < Groups[g].Count; ++i)
                Groups[g].Instances[i].UpdateState();
    }
    UpdateListener();
}
