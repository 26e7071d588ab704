/*
 * Carries speech both ways between the audio devices and the session's voice messages. Outgoing,
 * SetTalking starts the capture and Pump, which has to be called repeatedly, drains it through the
 * encoder. Incoming, Play finds or makes the talker, fills short gaps, decodes the packet and
 * passes each frame to Output. Every talker keeps his own decoder, because the codec carries state
 * from one frame to the next.
 */
#include "game/network/voice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/network/net_message.h"
#include "platform/audio/voice.h"

namespace {

// Frames of a gap in a talker's sequence that are concealed; a longer gap starts the stream afresh.
constexpr int MaxConcealed = 3;

}  // namespace

bool ReadVoiceMessage(const uint8_t* m, size_t size, uint16_t type, VoiceMessage& out)
{
    // The length is tested first, so the header bytes read below are known to be there.
    if (!m || size < VoiceHeaderSize || MessageType(m, size) != type)
        return false;
    const size_t n = m[7];
    if (n == 0 || n > audio::MaxVoicePacket || size != VoiceHeaderSize + n)
        return false;
    out.Type = type;
    // The lowest byte comes first: 1, 2, 0, 0 is player 513.
    out.Player = uint32_t(m[2]) | uint32_t(m[3]) << 8 | uint32_t(m[4]) << 16 | uint32_t(m[5]) << 24;
    out.Sequence = m[6];
    // Points into the caller's buffer, which must outlive the result.
    out.Packet = m + VoiceHeaderSize;
    out.Size = n;
    return true;
}

std::vector<uint8_t> WriteVoiceMessage(uint16_t type, uint32_t player, uint8_t sequence, const uint8_t* packet,
                                       size_t size)
{
    if (!packet || size == 0 || size > audio::MaxVoicePacket)
        return {};
    MessageWriter w(type);
    w.U32(player).U8(sequence).U8(uint8_t(size)).Bytes(packet, size);
    return w.Vector();
}

// These are defined here because the header only forward-declares the audio classes, and a
// unique_ptr needs the whole type to destroy its object. The same holds for GVoice's destructor.
GVoice::Talker::Talker() = default;
GVoice::Talker::~Talker() = default;
GVoice::Talker::Talker(Talker&&) noexcept = default;

bool VoiceMicrophoneAvailable() { return audio::VoiceCaptureAvailable(); }

std::unique_ptr<GVoice> GVoice::Create()
{
    std::unique_ptr<GVoice> v(new GVoice());
    v->Encoder = audio::VoiceEncoder::Create();
    if (!v->Encoder)
        return nullptr;
    // This may stay null: the player then only listens. The encoder is required all the same.
    v->Capture = audio::VoiceCapture::Open();
    return v;
}

GVoice::~GVoice() = default;

int32_t GVoice::Capability() const { return Capture ? VoiceTalk : VoiceListen; }

void GVoice::SetTalking(bool held)
{
    // Kept without a microphone too, so Talking() still follows the key.
    TalkHeld = held;
    if (!Capture)
        return;
    if (held)
        Capture->Start();
    else
        Capture->Stop();
}

void GVoice::Pump(uint32_t player, const std::function<void(const uint8_t*, size_t)>& send)
{
    if (!Capture || !TalkHeld)
        return;
    int16_t frame[audio::VoiceFrame];
    uint8_t packet[audio::MaxVoicePacket];
    while (Capture->ReadFrame(frame)) {
        const size_t n = Encoder->Encode(frame, packet, sizeof packet);
        // A frame that yields no packet uses up no sequence number, so the listeners do not take
        // it for a loss.
        if (n == 0)
            continue;
        const std::vector<uint8_t> m = WriteVoiceMessage(msg::VoiceData, player, Sequence++, packet, n);
        if (!m.empty() && send)
            send(m.data(), m.size());
    }
}

void GVoice::Output(Talker& talker, const int16_t* frame)
{
    int32_t peak = 0;
    // Widened before abs, since the magnitude of -32768 does not fit in 16 bits.
    for (int i = 0; i < audio::VoiceFrame; ++i)
        peak = std::max(peak, std::abs(int32_t(frame[i])));
    talker.Peak = peak;
    // Concealed frames count too, and so do frames that have no stream to play on.
    ++talker.Frames;
    if (talker.Playback)
        talker.Playback->Queue(frame);
}

bool GVoice::Play(const uint8_t* m, size_t size)
{
    VoiceMessage v;
    if (!ReadVoiceMessage(m, size, msg::VoiceRelay, v))
        return false;
    auto it = Talkers.find(v.Player);
    if (it == Talkers.end()) {
        if (Talkers.size() >= MaxTalkers)
            return false;
        Talker t;
        t.Decoder = audio::VoiceDecoder::Create();
        if (!t.Decoder)
            return false;
        t.Playback = audio::VoicePlayback::Open();
        // SetVolume reaches only the talkers already known, so a new stream takes the current gain
        // here.
        if (t.Playback)
            t.Playback->SetGain(Gain);
        it = Talkers.emplace(v.Player, std::move(t)).first;
    }
    Talker& t = it->second;
    int16_t frame[audio::VoiceFrame];
    if (t.Started) {
        // A frame older than the expected one (late or repeated) is dropped; a short gap is filled by
        // the codec's concealment so that the voice does not skip.
        const uint8_t gap = uint8_t(v.Sequence - t.NextSequence);
        // The subtraction wraps at 256: expecting 254 and getting 1 is a gap of 3, while expecting
        // 5 and getting 4 gives 255, an old frame. Dropping one still returns true, as the message
        // itself was well formed.
        if (gap >= 128)
            return true;
        if (gap <= MaxConcealed)
            for (uint8_t i = 0; i < gap; ++i)
                if (t.Decoder->Decode(nullptr, 0, frame))
                    Output(t, frame);
    }
    // The expected number moves on before decoding, so a packet that fails to decode is not
    // concealed as a gap later.
    t.Started = true;
    t.NextSequence = uint8_t(v.Sequence + 1);
    if (!t.Decoder->Decode(v.Packet, v.Size, frame))
        return false;
    Output(t, frame);
    return true;
}

void GVoice::ForgetTalkers(const std::function<bool(uint32_t)>& left)
{
    std::erase_if(Talkers, [&](const auto& entry) { return left(entry.first); });
}

void GVoice::SetVolume(float volume)
{
    // A setting that is not finite counts as full volume.
    const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    // A setting of 0.5 gives 10^-0.25, about 0.56, and 0 gives about 0.32, so the lowest setting
    // is still audible.
    Gain = std::pow(10.0f, (v * 1000.0f - 1000.0f) / 2000.0f);
    for (auto& [id, t] : Talkers)
        if (t.Playback)
            t.Playback->SetGain(Gain);
}

uint32_t GVoice::FramesDecoded(uint32_t talker) const
{
    const auto it = Talkers.find(talker);
    return it == Talkers.end() ? 0 : it->second.Frames;
}

int32_t GVoice::LastPeak(uint32_t talker) const
{
    const auto it = Talkers.find(talker);
    return it == Talkers.end() ? 0 : it->second.Peak;
}
