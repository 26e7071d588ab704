#pragma once
// The sound output device: the stand-in for the desktop sound interface on OpenAL Soft. One device
// mixes every buffer into the output; its primary buffer sets the output format and gives the 3-D
// listener. Volumes are hundredths of a decibel (gain 10^(v/2000)); 3-D positions are in the game's
// left-handed frame (z forward) and are turned into OpenAL's right-handed frame here.
// OpenAL mixes through one current context per process: one device is in use at a time (closing a
// second one makes the first current again). Nothing outside src/platform/audio/ calls OpenAL.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_types.h"
#include "platform/system/message_box.h"
#include "platform/system/result_codes.h"

namespace audio {

class AudioBuffer;
class AudioListener;

using DeviceId = std::array<uint8_t, 16>;

// An output device as the system lists it, with the 16-byte identifier the settings store.
struct DeviceInfo {
    std::string name;
    DeviceId id;
};
std::vector<DeviceInfo> EnumerateDevices();
// The identifier of a device name (a fixed hash, never all zero).
DeviceId DeviceIdFromName(const std::string& name);

class AudioDevice {
public:
    // Opens the device with the given identifier (none or all zero: the default device).
    // SoundNoDriver when there is no such device or no output at all.
    static result::Code Create(const uint8_t* deviceId, std::unique_ptr<AudioDevice>& out);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    result::Code SetCooperativeLevel(platform::WindowHandle window, uint32_t level);
    result::Code GetCaps(DeviceCaps& caps);
    // Creates the primary buffer (flag caps::PrimaryBuffer) or a secondary buffer.
    result::Code CreateBuffer(const BufferDesc& desc, std::unique_ptr<AudioBuffer>& out);

    const std::string& Name() const { return name_; }
    uint32_t OutputRate() const { return outputRate_; }

private:
    friend class AudioBuffer;
    friend class AudioListener;
    AudioDevice() = default;

    // The output format of the primary buffer: the device is re-opened at that rate when it differs.
    result::Code SetOutputFormat(const WaveFormat& format);
    void Register(AudioBuffer* buffer);
    void Unregister(AudioBuffer* buffer);
    void PumpLoop();
    void CommitDeferred();
    void ApplyListener();  // with mutex_ held

    struct Listener3D {
        Vector3 position{0, 0, 0};
        Vector3 velocity{0, 0, 0};
        Vector3 front{0, 0, 1};
        Vector3 top{0, 1, 0};
        bool dirty = false;
        float distanceFactor = 1.0f, rolloff = 1.0f, doppler = 1.0f;
        bool factorsDirty = false;
    };

    void* device_ = nullptr;  // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    std::string name_;
    uint32_t outputRate_ = 44100;
    uint32_t monoSources_ = 0;

    std::mutex mutex_;  // buffers_, pending listener values, pump state; taken before a buffer's own
    std::vector<AudioBuffer*> buffers_;
    Listener3D pendingListener_;
    float rolloff_ = 1.0f;
    std::thread pump_;
    std::condition_variable pumpWake_;
    bool pumpQuit_ = false;
};

// The 3-D listener of a device (from the primary buffer).
class AudioListener {
public:
    explicit AudioListener(AudioDevice* device) : device_(device) { }
    result::Code SetDistanceFactor(float metresPerUnit, uint32_t apply);
    result::Code SetRolloffFactor(float rolloff, uint32_t apply);
    result::Code SetDopplerFactor(float doppler, uint32_t apply);
    result::Code SetPosition(float x, float y, float z, uint32_t apply);
    result::Code SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                uint32_t apply);
    result::Code SetVelocity(float x, float y, float z, uint32_t apply);
    // Applies every deferred listener and buffer setting at once.
    result::Code CommitDeferredSettings();

private:
    // Stores a distance, rolloff or Doppler factor; applies it now unless the apply mode defers it.
    result::Code SetFactor(float AudioDevice::Listener3D::*factor, float value, uint32_t apply);

    AudioDevice* device_;
};

}  // namespace audio
