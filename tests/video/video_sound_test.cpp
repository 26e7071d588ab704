// The movie's soundtrack through the sound output, captured by OpenAL Soft's wave-file writer: the
// tone of the source at the level the settings give, and silence without sound.
#include <chrono>
#include <cmath>
#include <thread>

#include "basic/sound/wave_io.h"
#include "game/game.h"
#include "game/network/net_base.h"
#include "platform/audio/wave_capture.h"
#include "platform/video/movie.h"
#include "video/bink_player.h"
#include "video/video_sound.h"
#include "video_fixture.h"

namespace {

class VideoSoundTest : public VideoTest {
protected:
    void SetUp() override
    {
        wavecap::Enable();
        VideoTest::SetUp();
    }
    void TearDown() override
    {
        Wave.Shutdown();
        VideoTest::TearDown();
    }
    WaveIO Wave;
};

}  // namespace

TEST(VideoSoundVolume, MovieVolumesBecomeOutputLevels)
{
    EXPECT_EQ(VideoSoundOutput::ToHundredthsOfDecibel(video::FullVolume), 0);
    EXPECT_EQ(VideoSoundOutput::ToHundredthsOfDecibel(video::FullVolume / 2), -602);
    EXPECT_EQ(VideoSoundOutput::ToHundredthsOfDecibel(28000), -137);
    EXPECT_EQ(VideoSoundOutput::ToHundredthsOfDecibel(0), -10000);
    EXPECT_EQ(VideoSoundOutput::ToHundredthsOfDecibel(1), -9031);
    EXPECT_EQ(VideoSoundOutput::ToHundredthsOfDecibel(-5), -10000);
}

TEST_F(VideoSoundTest, SoundtrackReachesTheOutputAtTheSettingsLevel)
{
    clipgen::ClipSpec spec = SmallSpec(25);
    spec.AudioCodec = "pcm_s16le";
    spec.ToneHz = 440;
    spec.ToneAmplitude = 0.4;
    Put("v.dat", clipgen::MakeMoviePack(Movie(spec), 0x3C));

    struct Case {
        const char* what;
        int enabled;
        float level;
        bool withOutput;
        double gain;  // expected level of the tone in the mix
    };
    const Case cases[] = {
        {"full level", 1, 1.0f, true, 28000.0 / 32768.0},
        {"half level", 1, 0.5f, true, 14000.0 / 32768.0},
        {"sound disabled", 0, 1.0f, true, 0.0},
        {"no sound output", 1, 1.0f, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.Sound_Enabled = c.enabled;
        Settings.Sound_Levels[1] = c.level;
        WaveFormat f{};
        MakeWaveFormat(f, 2, 44100, 16);
        ASSERT_TRUE(Wave.Init(nullptr, nullptr, f, true));
        {
            BinkPlayer player;
            ASSERT_TRUE(player.Open(Device, c.withOutput ? &Wave : nullptr, "v.dat", nullptr));
            const auto start = std::chrono::steady_clock::now();
            auto last = start;
            while (!player.Ended && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const auto now = std::chrono::steady_clock::now();
                player.Update(std::chrono::duration<float>(now - last).count());
                last = now;
            }
            EXPECT_TRUE(player.Ended);
            // The sound of the last frames is still playing.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        Wave.Shutdown();
        const wavecap::Capture cap = wavecap::Read();
        ASSERT_EQ(cap.rate, 44100u);
        const auto extent = wavecap::Extent(cap.left, 300);
        if (c.gain == 0) {
            EXPECT_EQ(extent.second, 0u) << "the mix is not silent";
            continue;
        }
        // Most of the second of tone is there (the end may be cut when the video ends).
        ASSERT_GT(extent.second - extent.first, size_t(0.8 * 44100));
        const size_t from = extent.first + 4410, to = extent.first + 30870;
        EXPECT_NEAR(wavecap::ToneFrequency(cap.left, from, to, 44100), 440.0, 2.0);
        EXPECT_NEAR(wavecap::ToneFrequency(cap.right, from, to, 44100), 660.0, 3.0);
        const double expected = 0.4 * 32767 * c.gain / std::sqrt(2.0);
        EXPECT_NEAR(wavecap::Rms(cap.left, from, to), expected, 0.05 * expected);
    }
}

// The soundtrack waits from Open until the first Update, which also starts the picture clock: a video
// opened and first updated 0.4 s later starts its tone then, not at Open.
TEST_F(VideoSoundTest, SoundAndPictureStartTogetherAtTheFirstUpdate)
{
    clipgen::ClipSpec spec = SmallSpec(25);
    spec.AudioCodec = "pcm_s16le";
    spec.ToneHz = 440;
    spec.ToneAmplitude = 0.4;
    Put("v.dat", clipgen::MakeMoviePack(Movie(spec), 0x3C));
    WaveFormat f{};
    MakeWaveFormat(f, 2, 44100, 16);
    ASSERT_TRUE(Wave.Init(nullptr, nullptr, f, true));
    {
        BinkPlayer player;
        ASSERT_TRUE(player.Open(Device, &Wave, "v.dat", nullptr));
        ASSERT_TRUE(wavecap::WaitForMixed(0.4));
        player.Update(0.0f);
        ASSERT_TRUE(wavecap::WaitForMixed(0.4));
    }
    Wave.Shutdown();
    const wavecap::Capture cap = wavecap::Read();
    const auto extent = wavecap::Extent(cap.left, 300);
    ASSERT_GT(extent.second, extent.first) << "the tone plays after the first update";
    EXPECT_GT(extent.first, size_t(0.3 * 44100)) << "the tone started before the first update";
}

TEST_F(VideoSoundTest, MutedWhileTheDeviceIsLost)
{
    clipgen::ClipSpec spec = SmallSpec(50);
    spec.AudioCodec = "pcm_s16le";
    Put("v.dat", clipgen::MakeMoviePack(Movie(spec), 0x3C));
    WaveFormat f{};
    MakeWaveFormat(f, 2, 44100, 16);
    ASSERT_TRUE(Wave.Init(nullptr, nullptr, f, true));
    {
        BinkPlayer player;
        ASSERT_TRUE(player.Open(Device, &Wave, "v.dat", nullptr));
        // Muted before the sound starts: muting after the first update would race the mixer, which may
        // mix a period of the tone in between on a loaded machine.
        player.SetVolume(false);
        player.Update(0.0f);  // starts the picture clock and the sound
        ASSERT_TRUE(wavecap::WaitForMixed(0.5));
        player.SetVolume(true);
        ASSERT_TRUE(wavecap::WaitForMixed(0.5));
    }
    Wave.Shutdown();
    const wavecap::Capture cap = wavecap::Read();
    const auto extent = wavecap::Extent(cap.left, 300);
    ASSERT_GT(extent.second, extent.first);
    // The tone starts only when the volume comes back: about half a second of silence first.
    EXPECT_GT(extent.first, size_t(0.35 * 44100));
    EXPECT_GT(extent.second - extent.first, size_t(0.3 * 44100));
}

TEST_F(VideoSoundTest, TheGameMutesItsVideoWhileTheDeviceIsLostOutsideNetworkGames)
{
    clipgen::ClipSpec spec = SmallSpec(50);
    spec.AudioCodec = "pcm_s16le";
    Put("v.dat", clipgen::MakeMoviePack(Movie(spec), 0x3C));
    WaveFormat f{};
    MakeWaveFormat(f, 2, 44100, 16);
    ASSERT_TRUE(Wave.Init(nullptr, nullptr, f, true));
    {
        Game game;
        BinkPlayer player;
        ASSERT_TRUE(player.Open(Device, &Wave, "v.dat", nullptr));
        player.Update(0.0f);  // starts the picture clock and the sound
        game.Video = &player;
        // In a network game the device loss changes nothing: the sound plays on.
        GNetBase net;
        NetGame = &net;
        game.OnDeviceLost();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        NetGame = nullptr;
        // In single play it is muted until the reset.
        game.OnDeviceLost();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        game.OnDeviceReset();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        game.Video = nullptr;
    }
    Wave.Shutdown();
    const wavecap::Capture cap = wavecap::Read();
    // The mix in 10 ms blocks: sound first (the network game), then a silent stretch of about the
    // lost device's 0.6 s, then sound again after the reset.
    const size_t block = 441;
    std::vector<double> level;
    for (size_t at = 0; at + block <= cap.left.size(); at += block)
        level.push_back(wavecap::Rms(cap.left, at, at + block));
    size_t i = 0;
    while (i < level.size() && level[i] < 1000)
        ++i;
    const size_t firstSound = i;
    ASSERT_LT(firstSound, level.size());
    while (i < level.size() && level[i] >= 100)
        ++i;
    const size_t soundBeforeLoss = i - firstSound;
    const size_t silenceStart = i;
    while (i < level.size() && level[i] < 100)
        ++i;
    const size_t silence = i - silenceStart;
    EXPECT_GE(soundBeforeLoss, 20u) << "the network game's device loss must not mute the video";
    EXPECT_GE(silence, 40u);
    EXPECT_LE(silence, 90u);
    ASSERT_LT(i, level.size()) << "the sound must come back after the reset";
    EXPECT_GT(level[i + 5 < level.size() ? i + 5 : i], 1000);
}
