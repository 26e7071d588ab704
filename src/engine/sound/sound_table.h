#pragma once
// SoundTable: the engine's numbered game sounds. Up to 299 sounds from the engine's sound files, each
// bound to one of nine sound groups; a group owns a fixed number of playing instances that its sounds
// compete for by loudness. The table places each playing instance in 3-D, moves sound emitters that
// follow effects, and runs two radio voice channels with switch clicks, static and ducking.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class InFile;
class SoundSample;
class SoundTable;
class WaveIO;

inline constexpr int SoundGroupCount = 10;  // group numbers 0..9; only 1..9 can be defined
inline constexpr int SoundEntryCount = 300;  // sound ids 1..299
inline constexpr int SoundFileNameSize = 52;
inline constexpr int SoundGroupMaxInstances = 64;  // more instances than this per group are refused

// A buffer volume (hundredths of a decibel) from a factor: 1.0 gives 0, 0 gives -30 dB.
int32_t SoundVolumeFromFactor(float factor);

struct SoundEntry;

struct SoundInstance {
    // Hands the instance's pitch, volume and place to its entry's sample before it starts.
    void Apply();
    // Free when nothing plays on it any more (or a non-looping sound has played 2 seconds); the
    // loudness by which later sounds compete for it.
    void UpdateState();

    SoundTable* Table = nullptr;
    bool Free = true;
    SoundEntry* Entry = nullptr;
    Vec3 Position{};
    Vec3 Velocity{};
    float Volume = 0;
    float Loudness = 0;
    float Pitch = 0;
};

struct SoundGroup {
    int32_t Id = 0;
    int32_t Count = 0;
    std::unique_ptr<SoundInstance[]> Instances;
};

struct SoundEntry {
    int32_t Id = 0;  // 0: not defined
    char FileName[SoundFileNameSize] = {};
    int32_t GroupNumber = 0;
    bool N = false;  // not positional
    bool L = false;  // looped
    bool C = false;  // an emitter's loudness falls with distance
    bool D = false;  // direction only: placed 1000 units from the listener
    bool F = false;  // fixed pitch
    SoundGroup* Group = nullptr;
    std::unique_ptr<SoundSample> Sample;
    bool WasPlaying = false;
    SoundInstance* Instance = nullptr;
    int32_t State = 0;  // 0 nothing, 1 start at the next update, 2 stop at the next update
};

class SoundEmitter {
public:
    // Lets the emitter go: its sound stops at the next update and the record returns to the pool.
    void Release();
    void Update(float dt);

    SoundTable* Table = nullptr;
    int32_t Id = 0;
    bool Active = false;  // for the owner's use
    Vec3 Position{};
    float Volume = 0;
    float Pitch = 0;
    SoundEntry* Entry = nullptr;
    Vec3 PrevRelative{};  // the previous position relative to the listener
};

struct VoiceChannel {
    std::unique_ptr<SoundSample> Voice;
    std::unique_ptr<SoundSample> Static;
    std::unique_ptr<SoundSample> CommOutA;
    std::unique_ptr<SoundSample> CommOutB;
    std::unique_ptr<SoundSample> RadioSwitch;
    float VoiceVolume = 0;
    int32_t VoiceMode = 0;  // 0 comm, 1 radio, other plain
    bool VoiceStarting = false;
};

class SoundTable {
public:
    explicit SoundTable(WaveIO* wave);
    ~SoundTable();  // Destroy
    SoundTable(const SoundTable&) = delete;
    SoundTable& operator=(const SoundTable&) = delete;

    // The readiness check: loads the radio sounds of both voice channels and enables the table.
    // Without a sound system it does nothing and returns true; a radio sound that fails to load
    // returns false.
    bool Init();
    // Loads the sample of every defined sound; false at the first that fails.
    bool LoadSamples();

    // The "SOUNDGROUPS" and "SOUNDS" sections of an engine file, after their opening keyword.
    void ReadGroups(InFile& file);
    void ReadSounds(InFile& file);

    // Asks for sound start (end < start: exactly that sound; else a random one of start..end) at a
    // position with a volume factor. It starts at the next update. None when no instance is free for it.
    SoundInstance* Play3D(const Vec3& position, int32_t start, int32_t end, float volume);
    void StopSound(int32_t id);  // stops at the next update
    bool PlayVoice(int32_t channel, const char* fileName, float volume, int32_t mode);
    void StopVoice(int32_t channel, bool free);
    void PauseAll(bool voices, bool free);
    void ResumeAll(bool voices);
    SoundEmitter* NewEmitter(int32_t start, int32_t end);
    void Update(float dt);

    SoundInstance* PickInstance(const Vec3& position, int32_t start, int32_t end, float volume);
    bool LoadSample(SoundEntry& entry);
    // True when game sounds may start: a sound system, sound enabled in the settings, not skipping.
    bool CanPlay() const;

    WaveIO* Wave = nullptr;
    bool Enabled = false;
    float PitchScale = 1.0f;
    float MinDistance = 2000.0f;
    uint32_t GroupMask = 0xFFFFFFFFu;
    Vec3 ListenerPos{};
    Matrix ViewMatrix{};
    SoundGroup Groups[SoundGroupCount];
    SoundEntry Entries[SoundEntryCount];
    std::list<SoundEmitter*> Emitters;
    int32_t NextEmitterId = 0;
    float StaticLevel = 0;
    VoiceChannel Voices[2];
    bool Ready = false;

private:
    friend class SoundEmitter;
    void UpdateVoices();
    void UpdateListener();

    std::vector<std::unique_ptr<SoundEmitter>> EmitterStore;  // every emitter record ever made
    std::vector<SoundEmitter*> EmitterPool;  // the free ones
};
