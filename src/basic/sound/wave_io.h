#pragma once
// WaveIO: the program's sound output. One output device with a 44100 Hz 16-bit stereo primary buffer
// and a 3-D listener, the list of every sound buffer, and ten level groups whose volume offsets the
// sound settings control. Start-up creates it (not for the dedicated server); when Init fails the
// game runs silent and callers test for a missing WaveIO.
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/core/wave_format.h"
#include "basic/math/vector.h"
#include "platform/audio/audio_buffer.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_box.h"

class SoundBuffer;

inline constexpr int SoundLevelGroups = 10;
inline constexpr int SoundPathSize = 260;

class WaveIO {
public:
    WaveIO() = default;
    ~WaveIO() { Shutdown(); }
    WaveIO(const WaveIO&) = delete;
    WaveIO& operator=(const WaveIO&) = delete;

    // Opens the device with the identifier driver (none: the default device), sets the primary
    // buffer's format and, with use3D, takes the listener. False, without a message, when there is no
    // sound device; other failures are fatal reports.
    bool Init(platform::WindowHandle window, const uint8_t* driver, const WaveFormat& format, bool use3D);
    // Deletes every buffer still in Buffers and releases the listener, primary buffer and device.
    void Shutdown();

    // The volume offset (hundredths of a decibel) of group 0..9; the group's buffers are updated.
    void SetLevel(int32_t level, int32_t group);
    void SetListenerFactors(float distanceFactor, float rolloff, float doppler);
    void SetListener(const Vec3& position, const Vec3& front, const Vec3& top, const Vec3& velocity);
    // Applies the deferred 3-D settings; once per frame after every sound was updated.
    void CommitDeferred();

    char SoundPath[SoundPathSize] = {};  // prefixed to every sound file name ("sound\")
    uint32_t Deferred = 0;  // 3-D apply mode: deferred once the listener exists
    bool SoftwareOnly = false;  // fewer than 10 voices with 3-D control
    std::unique_ptr<audio::AudioDevice> DSound;
    std::unique_ptr<audio::AudioBuffer> DSBPrimary;
    std::unique_ptr<audio::AudioListener> DSListener;
    std::vector<SoundBuffer*> Buffers;  // every buffer, in creation order
    int32_t Levels[SoundLevelGroups] = {};
    int32_t PanOffsets[SoundLevelGroups] = {};
};
