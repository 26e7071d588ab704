/*
 * Wraps one device sound buffer that belongs to a WaveIO. Create enters it in the WaveIO's Buffers
 * list and Close takes it out again. Volume and pan are kept as the caller set them, and the
 * WaveIO's value for the buffer's level group is added on the way to the device. Wave is set
 * whenever DSBuffer is, so the setters test DSBuffer before they use Wave.
 */
#include "basic/sound/sound_buffer.h"

#include <algorithm>

#include "basic/core/failure.h"
#include "basic/sound/sound_format.h"
#include "basic/sound/wave_io.h"

namespace {
// Callers add in 64 bits, so the sum of two 32-bit values cannot overflow before it is limited.
int32_t Clamp(int64_t v, int32_t low, int32_t high) { return static_cast<int32_t>(std::clamp<int64_t>(v, low, high)); }
}  // namespace

// The WaveIO's list holds a plain pointer to this object, which must be gone before the object is.
SoundBuffer::~SoundBuffer() { Close(); }

// Software mixing clears the hardware and deferred location flags first, since they would
// contradict the software one.
uint32_t SoundBuffer::DeviceFlags(uint32_t flags, bool softwareOnly)
{
    flags |= audio::caps::CtrlVolume | audio::caps::GlobalFocus;
    if (softwareOnly) {
        flags &= ~(audio::caps::LocHardware | audio::caps::LocDefer);
        flags |= audio::caps::LocSoftware;
    }
    if (flags & audio::caps::CtrlPositionNotify)
        flags |= audio::caps::GetCurrentPosition2;
    return flags;
}

bool SoundBuffer::Create(WaveIO* waveIO, const WaveFormat& format, uint32_t size, uint32_t flags)
{
    if (!waveIO || !waveIO->DSound)
        return false;
    // An earlier buffer is let go first, which also keeps this object from standing in the list
    // twice.
    Close();
    Wave = waveIO;
    waveIO->Buffers.push_back(this);
    Size = size;
    Flags = DeviceFlags(flags, waveIO->SoftwareOnly);
    Format = format;
    audio::WaveFormat wf = ToAudioFormat(format);
    audio::BufferDesc dsbd{Flags, Size, &wf};
    DXCHECK(waveIO->DSound->CreateBuffer(dsbd, DSBuffer));
    DS3DBuffer = (Flags & audio::caps::Ctrl3D) != 0;
    if (Flags & audio::caps::CtrlPositionNotify) {
        Events = std::make_shared<audio::EventSet>(NWOBNOTIF);
        DSNotify = true;
    }
    Volume = 0;
    DSBuffer->SetVolume(Clamp(waveIO->Levels[Group], audio::VolumeMin, audio::VolumeMax));
    SetPan(0);
    return true;
}

void SoundBuffer::SetVolume(int32_t volume)
{
    Volume = volume;
    if (DSBuffer)
        DSBuffer->SetVolume(Clamp(int64_t{volume} + Wave->Levels[Group], audio::VolumeMin, audio::VolumeMax));
}

// Without pan control the call returns before storing, so Pan keeps its old value.
void SoundBuffer::SetPan(int32_t pan)
{
    if (!(Flags & audio::caps::CtrlPan))
        return;
    Pan = pan;
    if (DSBuffer)
        DSBuffer->SetPan(Clamp(int64_t{pan} + Wave->PanOffsets[Group], audio::PanLeft, audio::PanRight));
}

void SoundBuffer::SetFrequency(uint32_t hz)
{
    if (DSBuffer)
        DSBuffer->SetFrequency(std::clamp(hz, audio::FrequencyMin, audio::FrequencyMax));
}

void SoundBuffer::SetDistances(float minimum, float maximum)
{
    if (!DSBuffer || !DS3DBuffer)
        return;
    DSBuffer->SetMinDistance(minimum, Wave->Deferred);
    DSBuffer->SetMaxDistance(maximum, Wave->Deferred);
}

void SoundBuffer::SetPosition(const Vec3& p)
{
    if (DSBuffer && DS3DBuffer)
        DSBuffer->SetPosition(p.x, p.y, p.z, Wave->Deferred);
}

void SoundBuffer::SetVelocity(const Vec3& v)
{
    if (DSBuffer && DS3DBuffer)
        DSBuffer->SetVelocity(v.x, v.y, v.z, Wave->Deferred);
}

// Sends the stored volume and pan again, so that the new group's offsets take effect at once. A
// group out of range changes nothing.
void SoundBuffer::SetLevelGroup(int32_t group)
{
    if (group < 0 || group >= SoundLevelGroups)
        return;
    Group = group;
    SetVolume(Volume);
    SetPan(Pan);
}

void SoundBuffer::Rewind()
{
    if (DSBuffer)
        DSBuffer->SetCurrentPosition(0);
}

// The position in seconds: byte 88200 at 176400 bytes per second is 0.5.
float SoundBuffer::GetPlayPosition()
{
    uint32_t play = 0;
    if (!DSBuffer || Format.AvgBytesPerSec == 0)
        return 0.0f;
    DSBuffer->GetCurrentPosition(&play, nullptr);
    return static_cast<float>(play) / static_cast<float>(Format.AvgBytesPerSec);
}

bool SoundBuffer::Play()
{
    if (DSBuffer)
        DSBuffer->Play(0, 0, PlayFlags);
    return true;
}

bool SoundBuffer::PlayLoop()
{
    if (DSBuffer)
        DSBuffer->Play(0, 0, PlayFlags | audio::PlayLooping);
    return true;
}

void SoundBuffer::Stop()
{
    if (DSBuffer)
        DSBuffer->Stop();
}

bool SoundBuffer::IsPlaying()
{
    uint32_t status = 0;
    if (!DSBuffer)
        return false;
    DSBuffer->GetStatus(&status);
    return (status & audio::StatusPlaying) != 0;
}

// Can be called repeatedly or before Create: the resets do nothing on empty pointers, and the list
// is touched only while Wave is set.
void SoundBuffer::Close()
{
    DSNotify = false;
    DS3DBuffer = false;
    DSBuffer.reset();
    Events.reset();
    if (Wave) {
        auto& list = Wave->Buffers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        Wave = nullptr;
    }
}
