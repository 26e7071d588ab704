// Voice chat's sound: frames through the codec keep their level and pitch, silence stays silent, a
// lost frame is concealed and an oversized one refused; a talker's stream plays on the sound output
// (read back from the wave-file output), which has no microphone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/voice.h"
#include "platform/audio/wave_capture.h"

using namespace audio;

namespace {

std::vector<int16_t> Tone(int amplitude, double hz, int frame)
{
    std::vector<int16_t> s(VoiceFrame);
    for (int i = 0; i < VoiceFrame; ++i) {
        const double t = double(frame * VoiceFrame + i) / VoiceRate;
        s[size_t(i)] = int16_t(amplitude * std::sin(2.0 * 3.14159265358979 * hz * t));
    }
    return s;
}

}  // namespace

TEST(VoiceCodec, FramesKeepTheirLevelAndPitchAndSilenceStaysSilent)
{
    auto encoder = VoiceEncoder::Create();
    auto decoder = VoiceDecoder::Create();
    ASSERT_TRUE(encoder && decoder);
    struct Case {
        const char* Name;
        int Amplitude;
    };
    for (const Case& c : {Case{"quiet", 1500}, Case{"loud", 12000}, Case{"silence", 0}}) {
        SCOPED_TRACE(c.Name);
        std::vector<int16_t> in, out;
        for (int f = 0; f < 25; ++f) {
            const std::vector<int16_t> frame = Tone(c.Amplitude, 400.0, f);
            uint8_t packet[MaxVoicePacket];
            const size_t n = encoder->Encode(frame.data(), packet, sizeof packet);
            ASSERT_GT(n, 0u);
            ASSERT_LE(n, MaxVoicePacket);
            int16_t decoded[VoiceFrame];
            ASSERT_TRUE(decoder->Decode(packet, n, decoded));
            if (f >= 5) {  // past the codec's start
                in.insert(in.end(), frame.begin(), frame.end());
                out.insert(out.end(), decoded, decoded + VoiceFrame);
            }
        }
        const double rmsIn = wavecap::Rms(in, 0, in.size());
        const double rmsOut = wavecap::Rms(out, 0, out.size());
        if (c.Amplitude == 0) {
            EXPECT_LT(rmsOut, 20.0);
            continue;
        }
        EXPECT_NEAR(rmsOut / rmsIn, 1.0, 0.2);
        EXPECT_NEAR(wavecap::ToneFrequency(out, 0, out.size(), VoiceRate), 400.0, 4.0);
    }
}

TEST(VoiceCodec, ALostFrameIsConcealedAndAnOversizedOneRefused)
{
    auto encoder = VoiceEncoder::Create();
    auto decoder = VoiceDecoder::Create();
    ASSERT_TRUE(encoder && decoder);
    int16_t decoded[VoiceFrame];
    for (int f = 0; f < 10; ++f) {
        const std::vector<int16_t> frame = Tone(8000, 400.0, f);
        uint8_t packet[MaxVoicePacket];
        const size_t n = encoder->Encode(frame.data(), packet, sizeof packet);
        ASSERT_TRUE(decoder->Decode(packet, n, decoded));
    }
    // The frame that did not come: the codec goes on with the tone rather than a click of silence.
    ASSERT_TRUE(decoder->Decode(nullptr, 0, decoded));
    EXPECT_GT(wavecap::Rms(std::vector<int16_t>(decoded, decoded + VoiceFrame), 0, VoiceFrame), 1000.0);
    // A packet larger than any frame: refused, the frame is silence.
    std::vector<uint8_t> big(MaxVoicePacket + 1, 0x7C);
    EXPECT_FALSE(decoder->Decode(big.data(), big.size(), decoded));
    for (int16_t s : decoded)
        ASSERT_EQ(s, 0);
    EXPECT_EQ(encoder->Encode(nullptr, big.data(), big.size()), 0u);
}

TEST(VoicePlayback, ATalkersFramesPlayOnTheSoundOutputWhichHasNoMicrophone)
{
    wavecap::Enable();
    EXPECT_EQ(VoicePlayback::Open(), nullptr) << "no sound output open";
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(AudioDevice::Create(nullptr, device), result::Ok);
    // The wave-file output records nothing: the player listens only.
    EXPECT_FALSE(VoiceCaptureAvailable());
    EXPECT_EQ(VoiceCapture::Open(), nullptr);

    auto stream = VoicePlayback::Open();
    ASSERT_NE(stream, nullptr);
    for (int f = 0; f < 20; ++f)
        ASSERT_TRUE(stream->Queue(Tone(10000, 500.0, f).data()));
    EXPECT_GT(stream->Pending(), 0);
    // A backlog beyond half a second is dropped rather than delayed.
    int queued = 0;
    for (int f = 0; f < 20; ++f)
        queued += stream->Queue(Tone(10000, 500.0, 20 + f).data()) ? 1 : 0;
    EXPECT_LT(queued, 20);
    for (int i = 0; i < 200 && stream->Pending() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stream->Pending(), 0);
    stream.reset();
    device.reset();

    const wavecap::Capture c = wavecap::Read();
    ASSERT_EQ(c.rate, 44100u);
    const auto [first, last] = wavecap::Extent(c.left, 500);
    // 25 frames of 20 ms at most, without gaps: half a second.
    EXPECT_GT(last - first, size_t(0.45 * 44100));
    EXPECT_LT(last - first, size_t(0.55 * 44100));
    EXPECT_NEAR(wavecap::ToneFrequency(c.left, first, last, c.rate), 500.0, 5.0);
    EXPECT_GT(wavecap::Rms(c.left, first, last), 2000.0);
}
