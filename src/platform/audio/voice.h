#pragma once
// Voice chat's sound: the microphone through OpenAL capture, the talkers' voices through streaming
// OpenAL sources of the current sound output, and the Opus codec in between. Voices are 48 kHz mono
// 16-bit in frames of 20 ms; one frame encodes into one packet of at most MaxVoicePacket bytes.
// Nothing outside src/platform/ calls OpenAL or Opus.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

inline constexpr int VoiceRate = 48000;
inline constexpr int VoiceFrame = 960;  // samples in 20 ms
inline constexpr size_t MaxVoicePacket = 200;  // bytes of one encoded frame (about 24 kbit/s is 60)

// True when the system lists a capture device (a microphone) to talk through.
bool VoiceCaptureAvailable();

class VoiceEncoder {
public:
    // Null when the codec cannot be made.
    static std::unique_ptr<VoiceEncoder> Create();
    ~VoiceEncoder();
    // One frame of VoiceFrame samples into at most max bytes; the packet's size, 0 on failure.
    size_t Encode(const int16_t* frame, uint8_t* out, size_t max);

private:
    VoiceEncoder() = default;
    void* state_ = nullptr;  // OpusEncoder
};

class VoiceDecoder {
public:
    static std::unique_ptr<VoiceDecoder> Create();
    ~VoiceDecoder();
    // One packet into VoiceFrame samples; a lost packet (none given) is concealed. False for a packet
    // the codec refuses (the frame is then silence) or one that decodes to another length.
    bool Decode(const uint8_t* packet, size_t size, int16_t* frame);

private:
    VoiceDecoder() = default;
    void* state_ = nullptr;  // OpusDecoder
};

// The default capture device, recording while started.
class VoiceCapture {
public:
    // Null when there is no capture device or it cannot record voices.
    static std::unique_ptr<VoiceCapture> Open();
    ~VoiceCapture();
    void Start();
    void Stop();
    // Takes one whole frame of VoiceFrame samples when one has been recorded.
    bool ReadFrame(int16_t* frame);
    const std::string& Name() const { return name_; }

private:
    VoiceCapture() = default;
    void* device_ = nullptr;  // ALCdevice
    std::string name_;
    bool started_ = false;
};

// One talker's voice on the current sound output: frames are queued and played in order; a stream
// that ran dry starts again with the next frame.
class VoicePlayback {
public:
    // Null when no sound output is open (no current OpenAL context) or no source is free.
    static std::unique_ptr<VoicePlayback> Open();
    ~VoicePlayback();
    // Queues one frame; frames beyond about half a second of backlog are dropped (false).
    bool Queue(const int16_t* frame);
    // Gain 0..1 (the voice volume setting).
    void SetGain(float gain);
    // Frames queued and not yet played.
    int Pending();

private:
    VoicePlayback() = default;
    void Reclaim();
    uint32_t source_ = 0;
    uint32_t buffers_[32] = {};
    int free_ = 0;  // buffers_[0 .. free_) are not queued
};

}  // namespace audio
