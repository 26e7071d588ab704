#pragma once
// A movie's soundtrack: decoded from its own reader of the movie's bytes, so the sound output's
// thread can pull it while the main thread decodes pictures, and delivered as 16-bit interleaved
// stereo at 44100 Hz (more channels are mixed down, other rates resampled).
//
// The player hands the soundtrack to a SoundSystem of its own, which plays it through the program's
// sound output; the movie only sets that output's volume and pauses it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/byte_source.h"

namespace video {

inline constexpr int SoundRate = 44100;
inline constexpr int SoundChannels = 2;
// The movie volume that plays the sound at its recorded level (0 is silent).
inline constexpr int32_t FullVolume = 32768;

class SoundTrack {
public:
    ~SoundTrack();
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // The first audio stream of the movie, or none when it has none or it cannot be decoded.
    static std::unique_ptr<SoundTrack> Open(std::unique_ptr<ByteSource> source);

    // Up to frames sample frames (SoundChannels samples each) into destination; fewer only at the end
    // of the sound, 0 after it. A damaged packet is skipped.
    size_t Read(int16_t* destination, size_t frames);
    // Starts the sound again from its beginning; false when the stream cannot go back.
    bool Rewind();

private:
    struct State;
    SoundTrack();
    bool Refill();  // decodes until converted samples are pending or the stream has ended

    std::unique_ptr<State> S;
};

// What the player gives the movie to play its sound with.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void SetVolume(int32_t volume) = 0;  // 0..FullVolume (more is kept at full)
    virtual void Pause(bool pause) = 0;
};

class SoundSystem {
public:
    virtual ~SoundSystem() = default;
    // Starts playing the track; none when the sound output cannot take it (the movie plays silent).
    virtual std::unique_ptr<SoundOutput> Play(std::unique_ptr<SoundTrack> track) = 0;
};

}  // namespace video
