#pragma once
// SoundBuffer: one buffer of the sound output with its level group, own volume (hundredths of a
// decibel), pan, frequency and 3-D controls. SoundSample: a buffer holding a whole decoded sound,
// optionally with a kept copy of its samples (for the quiet test of speech).
#include <cstdint>
#include <memory>

#include "basic/core/wave_format.h"
#include "basic/math/vector.h"
#include "platform/audio/audio_buffer.h"
#include "platform/audio/event_set.h"

class WaveIO;

inline constexpr int NWOBNOTIF = 16;  // notification positions (and events) of a streaming buffer

class SoundBuffer {
public:
    SoundBuffer() = default;
    virtual ~SoundBuffer();  // closes the buffer
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Appends the buffer to the output's list and creates the device buffer; own volume 0, pan 0.
    bool Create(WaveIO* waveIO, const WaveFormat& format, uint32_t size, uint32_t flags);
    // The flags a buffer is created with: volume control and global focus added; on a software-only
    // device software buffers instead of hardware or deferred ones; notification adds the exact cursor.
    static uint32_t DeviceFlags(uint32_t flags, bool softwareOnly);

    void SetVolume(int32_t volume);  // plus the group's level, clamped to -10000..0
    void SetPan(int32_t pan);  // plus the group's pan offset, clamped to -10000..10000
    void SetFrequency(uint32_t hz);  // clamped to 100..200000
    void SetDistances(float minimum, float maximum);
    void SetPosition(const Vec3& position);
    void SetVelocity(const Vec3& velocity);
    void SetLevelGroup(int32_t group);  // 0..9
    void Rewind();
    float GetPlayPosition();  // the play cursor in seconds
    bool Play();
    bool PlayLoop();
    void Stop();
    bool IsPlaying();
    // Releases the device buffer and the events and leaves the output's list.
    void Close();

    int32_t Group = 0;
    uint32_t Size = 0;
    uint32_t Flags = 0;
    WaveFormat Format{};
    std::shared_ptr<audio::EventSet> Events;  // notification events (notifying buffers only)
    WaveIO* Wave = nullptr;
    std::unique_ptr<audio::AudioBuffer> DSBuffer;
    bool DS3DBuffer = false;  // the buffer has 3-D control
    bool DSNotify = false;  // the buffer has position notification
    int32_t Volume = 0;
    int32_t Pan = 0;
    uint32_t PlayFlags = 0;  // flags for Play (a sample's; looping for looped sounds)
};

class SoundSample : public SoundBuffer {
public:
    ~SoundSample() override;
    // Loads SoundPath + name whole into a new buffer; with keep a copy of the samples stays in Data.
    bool Load(WaveIO* waveIO, const char* name, uint32_t flags, bool keep);
    // True when not playing, or when the kept samples of the next 0.1 s stay within +-5 (high byte).
    bool IsQuiet();

    std::unique_ptr<uint8_t[]> Data;  // the kept copy of the samples (Size bytes), or none
};
