// Fuzzes what a listener does with the voice frames other players send through the server: the relay
// message's reader, the talkers' decoders (at most one per player slot), the sequence numbers' gaps
// and the codec itself. The input is a run of messages, each introduced by a byte B: with its top bit
// set, B & 0x7F bytes follow and go to the listener as they are; otherwise a relay message is made of
// the talker B & 0x0F, the next byte as its sequence number and the next byte N as its packet's
// length, with the N bytes after those as the packet (its header then always reads right, so that the
// packets reach the codec). Each packet is also given to a decoder of its own as it is. A message that
// is accepted writes back as the very same bytes, only such a message is taken, a frame that is
// refused is silence, and no more talkers are kept than there are player slots.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/network/net_message.h"
#include "game/network/voice.h"
#include "platform/audio/voice.h"

namespace {

struct Reader {
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    bool Take(uint8_t& out)
    {
        if (Pos >= Size)
            return false;
        out = Data[Pos++];
        return true;
    }
    // The next n bytes (fewer at the end of the input).
    std::vector<uint8_t> Bytes(size_t n)
    {
        const size_t k = n < Size - Pos ? n : Size - Pos;
        std::vector<uint8_t> out(Data + Pos, Data + Pos + k);
        Pos += k;
        return out;
    }
};

// The listener's voice, made once: a sound output is not opened (no frame is played), and the talkers
// of one input are forgotten before the next.
GVoice& Listener()
{
    static std::unique_ptr<GVoice> voice = [] {
        // No sound device is needed to decode; OpenAL's null driver keeps the capture list empty.
        setenv("ALSOFT_DRIVERS", "null", 0);
        return GVoice::Create();
    }();
    if (!voice)
        std::abort();  // the codec cannot be made
    return *voice;
}

void CheckDecoder(const std::vector<uint8_t>& packet)
{
    static std::unique_ptr<audio::VoiceDecoder> decoder = audio::VoiceDecoder::Create();
    if (!decoder)
        std::abort();
    std::vector<int16_t> frame(audio::VoiceFrame, int16_t(0x5A5A));
    if (!decoder->Decode(packet.data(), packet.size(), frame.data()))
        for (int16_t s : frame)
            if (s != 0)
                std::abort();  // a refused packet leaves a frame that is not silence
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    GVoice& voice = Listener();
    voice.ForgetTalkers([](uint32_t) { return true; });
    Reader in{data, size};
    uint8_t b = 0;
    while (in.Take(b)) {
        std::vector<uint8_t> message;
        if (b & 0x80) {
            message = in.Bytes(b & 0x7F);
        } else {
            uint8_t sequence = 0, n = 0;
            if (!in.Take(sequence) || !in.Take(n))
                break;
            const std::vector<uint8_t> packet = in.Bytes(n);
            CheckDecoder(packet);
            message = WriteVoiceMessage(msg::VoiceRelay, 0x100u + (b & 0x0Fu), sequence, packet.data(), packet.size());
            if (message.empty())
                continue;  // a packet of no bytes or too many: nothing to send
        }
        VoiceMessage read;
        const bool wellFormed = ReadVoiceMessage(message.data(), message.size(), msg::VoiceRelay, read);
        if (wellFormed) {
            const std::vector<uint8_t> again =
                WriteVoiceMessage(msg::VoiceRelay, read.Player, read.Sequence, read.Packet, read.Size);
            if (again != message)
                std::abort();  // what was read does not write back as itself
        }
        if (voice.Play(message.data(), message.size()) && !wellFormed)
            std::abort();  // a malformed message taken
        if (voice.TalkerCount() > GVoice::MaxTalkers)
            std::abort();
        if (wellFormed) {
            const int32_t peak = voice.LastPeak(read.Player);
            if (peak < 0 || peak > 32768)
                std::abort();
        }
    }
    return 0;
}
