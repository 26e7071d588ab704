#pragma once
// The Ogg Vorbis side of a sound source: libogg takes pages and packets out of the file 4096 bytes at
// a time and libvorbis decodes the packets into 16-bit samples, interleaved for two channels.
// Only one- and two-channel streams are accepted, since the output format states no more.
#include <cstdint>
#include <memory>

#include "basic/core/wave_format.h"

class SoundInput;

class OggDecoder {
public:
    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Reads the three Vorbis headers. False, with the reason logged (name is the file's name), when the
    // input is not an Ogg Vorbis stream, is damaged before its audio starts or has an unsupported format.
    bool Open(SoundInput& input, const char* name);
    const WaveFormat& Format() const { return format_; }

    // Decodes up to bytes of 16-bit samples into destination; whole sample frames only, and never
    // more than asked. Fewer bytes only at the end of the stream.
    uint32_t Read(SoundInput& input, void* destination, uint32_t bytes);

private:
    struct State;
    // Reads up to 4096 more bytes into the sync state; the count read.
    uint32_t Feed(SoundInput& input);
    // Decodes packets until frames are available; false at the end of the input.
    bool Decode(SoundInput& input);

    std::unique_ptr<State> s_;
    WaveFormat format_{};
    bool eof_ = false;
};

// One decoded value as a 16-bit sample: times 32767, truncated toward zero, clamped (NaN is 0).
int16_t VorbisSampleToInt16(float value);
