/*
 * Opens an OpenAL output with its context, creates the buffers that play on it and runs a thread
 * that services the ring buffers. CreateBuffer sets up an AudioBuffer's private state and
 * registers it, and PumpLoop then calls Pump on the registered rings under mutex_. AudioListener
 * stores its values in pendingListener_, from where ApplyListener sends them to OpenAL at once or
 * on CommitDeferred. Where both mutexes are needed, the device's is taken before the buffer's.
 * Listeners and buffers keep a plain pointer to the device, so it has to outlive them.
 */
#include "platform/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_buffer.h"

namespace audio {

namespace {

// Voices the mixer offers; the game counts them as "hardware 3-D buffers".
constexpr ALCint MonoVoices = 1024;
constexpr ALCint StereoVoices = 64;
// The pump's period: ring buffers are serviced this often (a segment is about 50 ms).
constexpr auto PumpPeriod = std::chrono::milliseconds(4);
constexpr float SpeedOfSoundMetres = 343.3f;

// OpenAL has one current context for the whole process: the sound output is one device at a time.
// Should a second one be opened meanwhile (tests), closing it makes the previous one current again.
std::mutex g_devicesMutex;
// Guarded by g_devicesMutex and kept in order of opening, so the last entry is the one to make
// current when another closes.
std::vector<ALCcontext*> g_liveContexts;

bool AllZero(const uint8_t* id)
{
    for (int i = 0; i < 16; ++i)
        if (id[i] != 0)
            return false;
    return true;
}

// The names in a list of zero-terminated strings ending with an empty one.
std::vector<std::string> SplitList(const ALCchar* list)
{
    // Each step skips a name and its terminator. A null list gives no names.
    std::vector<std::string> names;
    while (list && *list) {
        names.emplace_back(list);
        list += names.back().size() + 1;
    }
    return names;
}

}  // namespace

bool IsPlayableFormat(const WaveFormat& f)
{
    if (f.formatTag != FormatPcm || (f.channels != 1 && f.channels != 2))
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    if (f.samplesPerSec < FrequencyMin || f.samplesPerSec > FrequencyMax)
        return false;
    // The derived fields have to agree with the others: 2 channels of 16 bits need blockAlign 4
    // and, at 44100 Hz, 176400 bytes per second. AudioBuffer divides by blockAlign, and this check
    // also keeps it from being zero.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8)
        return false;
    return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// The id depends on the name alone, so a device keeps its id from one run to the next. Devices of
// the same name get the same id, and Create then takes the first in the list.
DeviceId DeviceIdFromName(const std::string& name)
{
    // Two FNV-1a hashes with different offsets fill the 16 bytes.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : name) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull;
    }
    DeviceId id{};
    for (int i = 0; i < 8; ++i) {
        // Written low byte first by shifting, so the id does not depend on the machine's byte
        // order.
        id[i] = static_cast<uint8_t>(a >> (8 * i));
        id[8 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    // Create takes an id of zeros as a request for the default device, so a real device must not
    // have one.
    if (AllZero(id.data()))
        id[0] = 1;
    return id;
}

std::vector<DeviceInfo> EnumerateDevices()
{
    std::vector<DeviceInfo> out;
    const ALCchar* list = nullptr;
    // With this extension the list names the individual outputs; the plain specifier is the
    // fallback. Both return names that alcOpenDevice accepts.
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    else
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    for (auto& name : SplitList(list))
        out.push_back({name, DeviceIdFromName(name)});
    return out;
}

result::Code AudioDevice::Create(const uint8_t* deviceId, std::unique_ptr<AudioDevice>& out)
{
    out.reset();
    std::string name;
    // A null or all-zero id leaves the choice to OpenAL, which opens its default device for a null
    // name.
    bool chosen = deviceId && !AllZero(deviceId);
    if (chosen) {
        bool found = false;
        for (auto& info : EnumerateDevices()) {
            if (std::memcmp(info.id.data(), deviceId, 16) == 0) {
                name = info.name;
                found = true;
                break;
            }
        }
        // An id that is not in the list is an error and does not fall back to the default device.
        if (!found)
            return result::SoundNoDriver;
    }
    ALCdevice* dev = alcOpenDevice(chosen ? name.c_str() : nullptr);
    if (!dev)
        return result::SoundNoDriver;
    // These are requests. What the device really gives is read back below into outputRate_ and
    // monoSources_.
    const ALCint attrs[] = {ALC_FREQUENCY, 44100, ALC_MONO_SOURCES, MonoVoices, ALC_STEREO_SOURCES, StereoVoices, 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    if (!ctx) {
        alcCloseDevice(dev);
        return result::SoundNoDriver;
    }
    {
        // The context must be current before the al calls further down, because they act on the
        // current context.
        std::lock_guard<std::mutex> lock(g_devicesMutex);
        alcMakeContextCurrent(ctx);
        g_liveContexts.push_back(ctx);
    }
    std::unique_ptr<AudioDevice> d(new AudioDevice());
    d->device_ = dev;
    d->context_ = ctx;
    // Asked about an open device, alcGetString returns that device's own name and not the list.
    const ALCchar* spec = alcGetString(dev, ALC_ALL_DEVICES_SPECIFIER);
    if (!spec || !*spec)
        spec = alcGetString(dev, ALC_DEVICE_SPECIFIER);
    d->name_ = spec ? spec : "";
    ALCint v = 0;
    alcGetIntegerv(dev, ALC_FREQUENCY, 1, &v);
    d->outputRate_ = v > 0 ? static_cast<uint32_t>(v) : 44100;
    v = 0;
    alcGetIntegerv(dev, ALC_MONO_SOURCES, 1, &v);
    d->monoSources_ = v > 0 ? static_cast<uint32_t>(v) : 0;
    // With the clamped model a sound gets no louder inside its minimum distance and no quieter
    // beyond its maximum.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListener3f(AL_POSITION, 0, 0, 0);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    // Looking along -z with y up, which is forward in the game's frame once z has changed sign.
    const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    // Started last, when the fields above are set. The raw pointer stays good when d moves into
    // out, since only the ownership moves and not the object.
    d->pump_ = std::thread([raw = d.get()] { raw->PumpLoop(); });
    out = std::move(d);
    return result::Ok;
}

AudioDevice::~AudioDevice()
{
    {
        // Set under the mutex so that the pump cannot test the flag, miss the change and then
        // sleep through the notification. The lock is released before join, because the pump needs
        // it to wake up and leave.
        std::lock_guard<std::mutex> lock(mutex_);
        pumpQuit_ = true;
    }
    pumpWake_.notify_all();
    if (pump_.joinable())
        pump_.join();
    // Buffers still alive belong to their owners; they must not outlive the device.
    auto* ctx = static_cast<ALCcontext*>(context_);
    {
        std::lock_guard<std::mutex> lock(g_devicesMutex);
        g_liveContexts.erase(std::remove(g_liveContexts.begin(), g_liveContexts.end(), ctx), g_liveContexts.end());
        // Another device's context may be the current one and then stays so. If it is this one, it
        // is replaced first, because a current context should not be destroyed.
        if (alcGetCurrentContext() == ctx)
            alcMakeContextCurrent(g_liveContexts.empty() ? nullptr : g_liveContexts.back());
    }
    // The context goes before its device, as alcCloseDevice fails while contexts remain. The pump
    // has been joined by now, so it makes no more calls on them.
    alcDestroyContext(ctx);
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Checks the range of the level and does nothing else: neither the window nor the level is kept.
result::Code AudioDevice::SetCooperativeLevel(platform::WindowHandle, uint32_t level)
{
    if (level < CoopNormal || level > CoopExclusive)
        return result::InvalidArg;
    return result::Ok;
}

result::Code AudioDevice::GetCaps(DeviceCaps& caps)
{
    // Fields not set below stay at their defaults. The free count is the full number of mono
    // voices, however many buffers exist.
    caps = DeviceCaps{};
    caps.maxHwMixingAllBuffers = monoSources_;
    caps.maxHw3DAllBuffers = monoSources_;
    caps.freeHw3DAllBuffers = monoSources_;
    caps.minSecondarySampleRate = FrequencyMin;
    caps.maxSecondarySampleRate = FrequencyMax;
    return result::Ok;
}

result::Code AudioDevice::SetOutputFormat(const WaveFormat& format)
{
    if (!IsPlayableFormat(format))
        return result::SoundBadFormat;
    // A reset disturbs the running output, so it is left out when the rate already fits.
    if (format.samplesPerSec == outputRate_)
        return result::Ok;
    auto* dev = static_cast<ALCdevice*>(device_);
    // The function belongs to an extension and is looked up at run time, since a driver may not
    // have it.
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(dev, "alcResetDeviceSOFT"));
    if (!reset)
        return result::Ok;  // the mixer resamples: the rate only matters for quality
    // The voice counts are asked for again, because the reset works from a new attribute list.
    const ALCint attrs[] = {ALC_FREQUENCY,
                            static_cast<ALCint>(format.samplesPerSec),
                            ALC_MONO_SOURCES,
                            MonoVoices,
                            ALC_STEREO_SOURCES,
                            StereoVoices,
                            0};
    if (reset(dev, attrs)) {
        ALCint v = 0;
        // The device may settle on another rate than the one requested, so the real one is read
        // back. If the reset fails, the old rate stays and the call still succeeds.
        alcGetIntegerv(dev, ALC_FREQUENCY, 1, &v);
        if (v > 0)
            outputRate_ = static_cast<uint32_t>(v);
    }
    return result::Ok;
}

result::Code AudioDevice::CreateBuffer(const BufferDesc& desc, std::unique_ptr<AudioBuffer>& out)
{
    out.reset();
    std::unique_ptr<AudioBuffer> b(new AudioBuffer());
    b->device_ = this;
    b->flags_ = desc.flags;
    if (desc.flags & caps::PrimaryBuffer) {
        // The primary buffer takes its format from the device, so a description that brings its
        // own size or format is refused.
        if (desc.bufferBytes != 0 || desc.format)
            return result::InvalidArg;
        b->primary_ = true;
        // 16-bit stereo at the output rate, 4 bytes a frame: 44100 Hz gives 176400 bytes per
        // second. It has no source and is not registered, and the destructor of AudioBuffer leaves
        // the registration out for it.
        b->format_ = WaveFormat{FormatPcm, 2, outputRate_, outputRate_ * 4, 4, 16, 0};
        out = std::move(b);
        return result::Ok;
    }
    if (!desc.format || !IsPlayableFormat(*desc.format))
        return result::SoundBadFormat;
    // At least one sample frame and at most 16 MB, a whole number of frames.
    if (desc.bufferBytes < desc.format->blockAlign || desc.bufferBytes > 0x1000000 ||
        desc.bufferBytes % desc.format->blockAlign != 0)
        return result::InvalidArg;
    b->format_ = *desc.format;
    b->size_ = desc.bufferBytes;
    // A new buffer holds silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
    b->data_.assign(desc.bufferBytes, desc.format->bitsPerSample == 8 ? 0x80 : 0);

    // Errors stay set until they are read, so an old one is cleared to let the check below speak
    // of alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
        return result::OutOfMemory;
    // Handed over at once, so that the later error return lets the buffer's destructor free it.
    b->source_ = source;
    // The distances match the defaults in Pending3D, and the rolloff is the listener's last
    // applied one, so a late buffer behaves like those that existed when it was set.
    if (desc.flags & caps::Ctrl3D) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(source, AL_MAX_DISTANCE, 1e9f);
        alSourcef(source, AL_ROLLOFF_FACTOR, rolloff_);
    } else {
        // Placed relative to the listener at distance 0, so the sound stays put however the
        // listener moves or turns.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // A stereo buffer without 3-D control plays its left and right channels on the left and right
        // speakers as they are; a mono one sits in the centre. A buffer with pan control reaches
        // OpenAL as stereo with the pan's gains applied (see AudioBuffer::AlUpload).
        b->panned_ = (desc.flags & caps::CtrlPan) != 0;
        if ((desc.format->channels == 2 || b->panned_) && alIsExtensionPresent("AL_SOFT_direct_channels"))
            alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    if (b->IsRing()) {
        // Until positions are set, the whole ring is one segment without events. The three vectors
        // have to keep the same length.
        b->segments_ = {0};
        b->fresh_ = {false};
        b->segmentEvents_ = {{}};
    } else {
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            return result::OutOfMemory;  // the destructor frees the source
        b->alBuffer_ = buffer;
        // The format, data and panned_ must be set by now, since the upload picks its layout from
        // them. No lock is needed, because no other thread knows the buffer yet.
        b->UploadStatic();
    }
    // Done last: from here on the pump may call the buffer at any time.
    Register(b.get());
    out = std::move(b);
    return result::Ok;
}

void AudioDevice::Register(AudioBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(buffer);
}

// Waits for a running pump round to end, so after it returns the pump is not inside this buffer. A
// buffer that was not registered changes nothing.
void AudioDevice::Unregister(AudioBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void AudioDevice::PumpLoop()
{
    // Held through a whole round, so buffers_ cannot change during the walk. Only wait_for lets it
    // go, and other callers get in during that time.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!pumpQuit_) {
        for (AudioBuffer* b : buffers_)
            if (b->IsRing())
                b->Pump();
        // The predicate ends the sleep at once when the destructor sets the flag and ignores other
        // early wake-ups.
        pumpWake_.wait_for(lock, PumpPeriod, [this] { return pumpQuit_; });
    }
}

void AudioDevice::CommitDeferred()
{
    // The listener and all buffers change under one lock, so no other commit or listener change
    // comes in between.
    std::lock_guard<std::mutex> lock(mutex_);
    ApplyListener();
    for (AudioBuffer* b : buffers_)
        b->CommitDeferred();
}

// The caller holds mutex_. Placement and factors have separate flags, so moving the listener does
// not send the rolloff to all buffers again.
void AudioDevice::ApplyListener()
{
    if (pendingListener_.dirty) {
        const Listener3D& l = pendingListener_;
        alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
        alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, -l.velocity.z);
        // The first three values are the view direction, the last three the top. The game's
        // forward (0, 0, 1) becomes (0, 0, -1), as Create set it.
        const ALfloat orientation[6] = {l.front.x, l.front.y, -l.front.z, l.top.x, l.top.y, -l.top.z};
        alListenerfv(AL_ORIENTATION, orientation);
        pendingListener_.dirty = false;
    }
    // With game units of a centimetre the distance factor is 0.01, and the speed of sound becomes
    // 34330 units per second.
    if (pendingListener_.factorsDirty) {
        const Listener3D& l = pendingListener_;
        // Positions and distances stay in game units; the distance factor scales the speed of sound
        // (Doppler).
        alSpeedOfSound(SpeedOfSoundMetres / l.distanceFactor);
        alDopplerFactor(l.doppler);
        // Kept for buffers created later; CreateBuffer reads it for their sources.
        rolloff_ = l.rolloff;
        for (AudioBuffer* b : buffers_)
            b->ApplyRolloff(rolloff_);
        pendingListener_.factorsDirty = false;
    }
}

// The member pointer tells which factor to store, so the three setters share the locking and the
// flag. Applying at once also sends whatever was deferred before.
result::Code AudioListener::SetFactor(float AudioDevice::Listener3D::*factor, float value, uint32_t apply)
{
    std::lock_guard<std::mutex> lock(device_->mutex_);
    device_->pendingListener_.*factor = value;
    device_->pendingListener_.factorsDirty = true;
    if (apply == ApplyImmediate)
        device_->ApplyListener();
    return result::Ok;
}

// ---- listener ------------------------------------------------------------------------------------

result::Code AudioListener::SetDistanceFactor(float metresPerUnit, uint32_t apply)
{
    // It must be above zero because ApplyListener divides by it. NaN fails the negated comparison.
    if (!(metresPerUnit > 0.0f) || !std::isfinite(metresPerUnit))
        return result::InvalidArg;
    return SetFactor(&AudioDevice::Listener3D::distanceFactor, metresPerUnit, apply);
}

result::Code AudioListener::SetRolloffFactor(float rolloff, uint32_t apply)
{
    // Zero is allowed and switches off the fading with distance. NaN fails the first test and
    // infinity the second.
    if (!(rolloff >= 0.0f) || rolloff > 10.0f)
        return result::InvalidArg;
    return SetFactor(&AudioDevice::Listener3D::rolloff, rolloff, apply);
}

result::Code AudioListener::SetDopplerFactor(float doppler, uint32_t apply)
{
    // The same range as for the rolloff; zero switches the Doppler shift off.
    if (!(doppler >= 0.0f) || doppler > 10.0f)
        return result::InvalidArg;
    return SetFactor(&AudioDevice::Listener3D::doppler, doppler, apply);
}

result::Code AudioListener::SetPosition(float x, float y, float z, uint32_t apply)
{
    {
        std::lock_guard<std::mutex> lock(device_->mutex_);
        device_->pendingListener_.position = {x, y, z};
        device_->pendingListener_.dirty = true;
    }
    // The lock was released after storing and is taken anew here, since ApplyListener expects it
    // held. What is sent is whatever is pending by then.
    if (apply == ApplyImmediate) {
        std::lock_guard<std::mutex> lock(device_->mutex_);
        device_->ApplyListener();
    }
    return result::Ok;
}

result::Code AudioListener::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, uint32_t apply)
{
    {
        // Both vectors are stored under one lock, so ApplyListener cannot pair a new front with an
        // old top.
        std::lock_guard<std::mutex> lock(device_->mutex_);
        device_->pendingListener_.front = {fx, fy, fz};
        device_->pendingListener_.top = {tx, ty, tz};
        device_->pendingListener_.dirty = true;
    }
    if (apply == ApplyImmediate) {
        std::lock_guard<std::mutex> lock(device_->mutex_);
        device_->ApplyListener();
    }
    return result::Ok;
}

result::Code AudioListener::SetVelocity(float x, float y, float z, uint32_t apply)
{
    {
        std::lock_guard<std::mutex> lock(device_->mutex_);
        // Stored in game units per second, the measure ApplyListener also converts the speed of
        // sound to.
        device_->pendingListener_.velocity = {x, y, z};
        device_->pendingListener_.dirty = true;
    }
    if (apply == ApplyImmediate) {
        std::lock_guard<std::mutex> lock(device_->mutex_);
        device_->ApplyListener();
    }
    return result::Ok;
}

result::Code AudioListener::CommitDeferredSettings()
{
    // Goes through the device, so the deferred settings of the buffers are applied along with the
    // listener's.
    device_->CommitDeferred();
    return result::Ok;
}

}  // namespace audio
