/*
 * Sets up the output device, its primary buffer and, on request, a 3-D listener, and keeps one
 * level per sound group. Listener changes carry the Deferred flag that Init sets for 3-D use and
 * take effect together at CommitDeferred; without a listener those calls do nothing. Shutdown
 * deletes the buffers still listed before it lets go of the device.
 */
#include "basic/sound/wave_io.h"

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/sound/sound_buffer.h"
#include "basic/sound/sound_format.h"

bool WaveIO::Init(platform::WindowHandle window, const uint8_t* driver, const WaveFormat& format, bool use3D)
{
    Buffers.clear();
    if (result::Failed(audio::AudioDevice::Create(driver, DSound))) {
        LogPrint("Sound: no output device; the game runs silent");
        return false;
    }
    DXCHECK(DSound->SetCooperativeLevel(window, audio::CoopExclusive));
    audio::DeviceCaps caps{};
    DXCHECK(DSound->GetCaps(caps));
    // 9 hardware 3-D buffers still count as software only, 10 do not; SoundSample::Load reads this
    // to choose its flags.
    SoftwareOnly = caps.maxHw3DAllBuffers < 10;
    audio::BufferDesc dsbd{audio::caps::PrimaryBuffer | (use3D ? audio::caps::Ctrl3D : 0u), 0, nullptr};
    DXCHECK(DSound->CreateBuffer(dsbd, DSBPrimary));
    audio::WaveFormat wf = ToAudioFormat(format);
    DXCHECK(DSBPrimary->SetFormat(wf));
    if (use3D) {
        DXCHECK(DSBPrimary->QueryListener(DSListener));
        Deferred = audio::ApplyDeferred;
    }
    LogPrint("Sound: output on \"%s\"", DSound->Name().c_str());
    return true;
}

void WaveIO::Shutdown()
{
    // Each deleting destructor leaves the list, so take them from the end.
    while (!Buffers.empty()) {
        SoundBuffer* b = Buffers.back();
        delete b;
        // Pops the pointer only if it is still last, so the loop ends even when the destructor did
        // not remove it.
        if (!Buffers.empty() && Buffers.back() == b)
            Buffers.pop_back();
    }
    DSListener.reset();
    DSBPrimary.reset();
    DSound.reset();
    Deferred = 0;
}

void WaveIO::SetLevel(int32_t level, int32_t group)
{
    if (group < 0 || group >= SoundLevelGroups || Levels[group] == level)
        return;
    // Stored before the loop because SetVolume adds the group's level: own volume -500 with level
    // -1000 plays at -1500.
    Levels[group] = level;
    for (SoundBuffer* b : Buffers)
        if (b->Group == group)
            b->SetVolume(b->Volume);
}

void WaveIO::SetListenerFactors(float distanceFactor, float rolloff, float doppler)
{
    if (!DSListener)
        return;
    DSListener->SetDistanceFactor(distanceFactor, Deferred);
    DSListener->SetRolloffFactor(rolloff, Deferred);
    DSListener->SetDopplerFactor(doppler, Deferred);
}

void WaveIO::SetListener(const Vec3& position, const Vec3& front, const Vec3& top, const Vec3& velocity)
{
    if (!DSListener)
        return;
    DSListener->SetPosition(position.x, position.y, position.z, Deferred);
    DSListener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, Deferred);
    DSListener->SetVelocity(velocity.x, velocity.y, velocity.z, Deferred);
}

void WaveIO::CommitDeferred()
{
    if (DSListener)
        DSListener->CommitDeferredSettings();
}
