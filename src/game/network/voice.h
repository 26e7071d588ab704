#pragma once
// Voice chat over the session. A machine with voice switched on runs a GVoice: while its player holds
// the push-to-talk key it records 20 ms frames from the microphone, encodes them (Opus) and sends them
// to the server as voice messages; the server passes each talker's frames on to the team mates that
// hear him, and their GVoice decodes and plays each talker on a stream of its own. Without a
// microphone a player only listens; without a sound output nothing is played.
//
// Voice messages (the talker's frame to the server, 2006, and the server's relay to a listener, 1030)
// share one layout: 2: u32 player (the sender, or the talker for the relay); 6: u8 sequence number;
// 7: u8 n, 1..MaxVoicePacket; 8: n bytes of the encoded frame. Their size is 8 + n exactly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace audio {
class VoiceEncoder;
class VoiceDecoder;
class VoiceCapture;
class VoicePlayback;
}  // namespace audio

inline constexpr size_t VoiceHeaderSize = 8;

// Voice capabilities of a player slot: none, listening only (no microphone), talking and listening.
enum : int32_t { VoiceNone = 0, VoiceListen = 1, VoiceTalk = 2 };

struct VoiceMessage {
    uint16_t Type = 0;
    uint32_t Player = 0;
    uint8_t Sequence = 0;
    const uint8_t* Packet = nullptr;
    size_t Size = 0;
};
// Reads a voice message of the given type; false for another type, a size that is not 8 + n, or an n
// of 0 or beyond the largest packet.
bool ReadVoiceMessage(const uint8_t* message, size_t size, uint16_t type, VoiceMessage& out);
// Writes a voice message; empty for a packet of 0 or too many bytes.
std::vector<uint8_t> WriteVoiceMessage(uint16_t type, uint32_t player, uint8_t sequence, const uint8_t* packet,
                                       size_t size);

// True when the system has a microphone to talk through (the options say when there is none).
bool VoiceMicrophoneAvailable();

class GVoice {
public:
    // The codec with the microphone (when there is one) and the sound output (when one is open);
    // null when the codec cannot be made.
    static std::unique_ptr<GVoice> Create();
    ~GVoice();

    // VoiceTalk with a microphone, else VoiceListen.
    int32_t Capability() const;
    // The push-to-talk key: recording runs while it is held.
    void SetTalking(bool held);
    bool Talking() const { return TalkHeld; }
    // Every whole frame recorded since the last call, encoded and handed over as a voice message of
    // the player (type 2006).
    void Pump(uint32_t player, const std::function<void(const uint8_t*, size_t)>& send);
    // A talker's frame from the server (type 1030): decoded and played on the talker's stream; a gap
    // in the sequence of up to three frames is concealed. False for a malformed message.
    // A talker not yet heard gets a decoder of his own, at most MaxTalkers of them: a frame of one
    // more talker is refused (false).
    bool Play(const uint8_t* message, size_t size);
    // Forgets the talkers that left (the predicate names them), with their decoders and streams.
    void ForgetTalkers(const std::function<bool(uint32_t talker)>& left);
    size_t TalkerCount() const { return Talkers.size(); }
    static constexpr size_t MaxTalkers = 12;  // one per player slot of the session
    // The voice volume setting 0..1: 0 dB at full volume, -10 dB at none.
    void SetVolume(float volume);
    // Frames decoded for the talker so far (what reached the speakers, or would have without output).
    uint32_t FramesDecoded(uint32_t talker) const;
    // The last decoded frame's peak level of the talker, 0..32767.
    int32_t LastPeak(uint32_t talker) const;

private:
    GVoice() = default;
    struct Talker {
        std::unique_ptr<audio::VoiceDecoder> Decoder;
        std::unique_ptr<audio::VoicePlayback> Playback;
        uint8_t NextSequence = 0;
        bool Started = false;
        uint32_t Frames = 0;
        int32_t Peak = 0;
        Talker();
        ~Talker();
        Talker(Talker&&) noexcept;
    };
    void Output(Talker& talker, const int16_t* frame);

    std::unique_ptr<audio::VoiceEncoder> Encoder;
    std::unique_ptr<audio::VoiceCapture> Capture;
    std::map<uint32_t, Talker> Talkers;
    bool TalkHeld = false;
    uint8_t Sequence = 0;
    float Gain = 1.0f;
};
