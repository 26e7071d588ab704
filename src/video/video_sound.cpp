#include "video/video_sound.h"

#include <cmath>

#include "basic/core/wave_format.h"
#include "basic/sound/wave_io.h"

VideoSoundStream::~VideoSoundStream()
{
    Stop();  // the refill thread reads the track: it ends before the track goes
}

void VideoSoundStream::Fill(uint8_t* block)
{
    if (!Track || Format.BlockAlign == 0)
        return;
    // A short read at the end of the sound leaves the rest of the block silent.
    Track->Read(reinterpret_cast<int16_t*>(block), BlockSize / Format.BlockAlign);
}

void VideoSoundStream::Rewind()
{
    if (Track)
        Track->Rewind();
}

VideoSoundOutput::~VideoSoundOutput()
{
    if (Stream)
        Stream->Stop();
}

int32_t VideoSoundOutput::ToHundredthsOfDecibel(int32_t volume)
{
    if (volume <= 0)
        return audio::VolumeMin;
    if (volume >= video::FullVolume)
        return audio::VolumeMax;
    const double v = 2000.0 * std::log10(double(volume) / double(video::FullVolume));
    return v <= audio::VolumeMin ? audio::VolumeMin : int32_t(std::lround(v));
}

void VideoSoundOutput::SetVolume(int32_t volume)
{
    if (Stream && Stream->DSBuffer)
        Stream->DSBuffer->SetVolume(ToHundredthsOfDecibel(volume));
}

void VideoSoundOutput::Pause(bool pause)
{
    if (!Stream || pause == Paused)
        return;
    Paused = pause;
    if (pause)
        Stream->SoundBuffer::Stop();  // the cursor stays; the refill thread waits
    else
        Stream->PlayLoop();
}

std::unique_ptr<video::SoundOutput> VideoSoundSystem::Play(std::unique_ptr<video::SoundTrack> track)
{
    if (!Wave || !Wave->DSound || !track)
        return nullptr;
    auto stream = std::make_unique<VideoSoundStream>(std::move(track));
    WaveFormat format{};
    MakeWaveFormat(format, video::SoundChannels, video::SoundRate, 16);
    if (!stream->Start(Wave, format, 0.05f, audio::caps::CtrlVolume, 0))
        return nullptr;
    // Primed but silent: the movie's picture clock starts at its first update, and the sound with it
    // (Pause(false)).
    auto output = std::make_unique<VideoSoundOutput>(std::move(stream));
    output->Paused = true;
    return output;
}
