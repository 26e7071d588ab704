#pragma once
// The movie soundtrack through the program's sound output: a streaming sound buffer of the output
// (WaveIO) whose refill thread pulls the decoded soundtrack instead of a sound file. The buffer is
// the movie's own and takes no part in the level groups: the movie's volume alone sets its level.
#include <cstdint>
#include <memory>

#include "basic/sound/sound_stream.h"
#include "platform/video/movie_sound.h"

class WaveIO;

// The stream of a soundtrack: refilled from the track on the stream's thread, silent after its end.
class VideoSoundStream : public SoundStream {
public:
    explicit VideoSoundStream(std::unique_ptr<video::SoundTrack> track) : Track(std::move(track)) { }
    ~VideoSoundStream() override;
    void Fill(uint8_t* block) override;
    void Rewind() override;

private:
    std::unique_ptr<video::SoundTrack> Track;
};

class VideoSoundOutput : public video::SoundOutput {
public:
    explicit VideoSoundOutput(std::unique_ptr<VideoSoundStream> stream) : Stream(std::move(stream)) { }
    ~VideoSoundOutput() override;
    void SetVolume(int32_t volume) override;
    void Pause(bool pause) override;

    // The output volume (hundredths of a decibel) of a movie volume 0..FullVolume.
    static int32_t ToHundredthsOfDecibel(int32_t volume);

    std::unique_ptr<VideoSoundStream> Stream;
    bool Paused = false;
};

class VideoSoundSystem : public video::SoundSystem {
public:
    explicit VideoSoundSystem(WaveIO* waveIO) : Wave(waveIO) { }
    // Starts a stream of the track on the sound output, playing at once.
    std::unique_ptr<video::SoundOutput> Play(std::unique_ptr<video::SoundTrack> track) override;

    WaveIO* Wave;
};
