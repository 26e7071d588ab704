// The music player on the sound output: fades between pieces, pieces asked for during a fade, silence,
// levels, a zero fade time, sound switched off and on, pause and resume.
#include <gtest/gtest.h>

#include "basic/sound/sound_stream.h"
#include "engine/engine_sound_fixture.h"

namespace {

const char* const Music = "MUSIC 1 1.0 \"one.wav\" 3 0.8 \"three.wav\" 5 0.5 \"five.wav\" 7 1.0 \"seven.wav\" "
                          "8 1.0 \"missing.wav\" MUSIC\n";

}  // namespace

class MusicTest : public EngineSoundTest {
protected:
    MusicPlayer& Player(float fade)
    {
        for (const char* f : {"one", "three", "five", "seven"})
            Tone(std::string("music\\") + f + ".wav", 1.0);
        MusicPlayer& m =
            *Engine(std::string("SOUNDSYSTEM MusicFade ") + std::to_string(fade) + " SOUNDSYSTEM\n" + Music).Music;
        EXPECT_FLOAT_EQ(m.FadeTime, fade);
        return m;
    }
    static int32_t Volume(const MusicPlayer& m) { return m.Stream ? m.Stream->Volume : 1; }
};

TEST_F(MusicTest, APieceFadesOutOverTheFadeTimeAndTheNextStartsAtItsFullLevel)
{
    MusicPlayer& m = Player(2.0f);
    m.Start(1);
    ASSERT_NE(m.Stream, nullptr);
    EXPECT_TRUE(m.Stream->IsPlaying());
    EXPECT_EQ(Volume(m), 0);
    SoundStream* first = m.Stream.get();

    m.Play(3);
    const int32_t expected[] = {MusicPlayer::StreamVolume(0.75f), MusicPlayer::StreamVolume(0.5f),
                                MusicPlayer::StreamVolume(0.25f)};
    for (int32_t v : expected) {
        m.Update(0.5f);
        EXPECT_EQ(m.Stream.get(), first);
        EXPECT_EQ(Volume(m), v);
    }
    m.Update(0.5f);
    EXPECT_EQ(m.CurrentId, 3);
    ASSERT_NE(m.Stream, nullptr);
    EXPECT_EQ(Volume(m), MusicPlayer::StreamVolume(0.8f));
    EXPECT_TRUE(m.Stream->IsPlaying());
    EXPECT_EQ(MusicPlayer::StreamVolume(0.5f), -3500);  // a level of 0.5 plays at -35 dB

    // The same piece again without a fade changes nothing.
    SoundStream* third = m.Stream.get();
    m.Play(3);
    m.Update(0.5f);
    EXPECT_EQ(m.Stream.get(), third);
    EXPECT_EQ(m.FadeLeft, 0.0f);
}

TEST_F(MusicTest, OnlyTheLastPieceAskedForDuringAFadeStartsAndPieceZeroIsSilence)
{
    MusicPlayer& m = Player(1.0f);
    m.Start(1);
    m.Play(7);
    m.Update(0.5f);
    m.Play(5);
    EXPECT_EQ(m.PendingId, 5);
    m.Update(0.6f);
    EXPECT_EQ(m.CurrentId, 5);
    EXPECT_EQ(Volume(m), -3500);

    m.Play(0);
    m.Update(0.5f);
    EXPECT_NE(m.Stream, nullptr);  // still fading out
    m.Update(0.6f);
    EXPECT_EQ(m.Stream, nullptr);
    EXPECT_EQ(m.CurrentId, 0);

    // A piece whose file cannot be opened leaves the music silent; another piece plays after it.
    m.Start(8);
    EXPECT_EQ(m.CurrentId, 8);
    EXPECT_EQ(m.Stream, nullptr);
    m.Play(1);
    m.Update(0.1f);
    EXPECT_EQ(m.CurrentId, 1);
    EXPECT_NE(m.Stream, nullptr);
}

TEST_F(MusicTest, WithoutAFadeTimeTheNextPieceStartsAtOnce)
{
    MusicPlayer& m = Player(0.0f);
    m.Start(1);
    m.Play(3);
    EXPECT_EQ(m.CurrentId, 3);
    ASSERT_NE(m.Stream, nullptr);
    EXPECT_EQ(Volume(m), MusicPlayer::StreamVolume(0.8f));
}

TEST_F(MusicTest, SoundSwitchedOffDropsTheStreamAndThePendingPieceStartsWhenItIsBack)
{
    MusicPlayer& m = Player(2.0f);
    m.Start(1);
    Settings.Sound_Enabled = 0;
    m.Update(0.1f);
    EXPECT_EQ(m.Stream, nullptr);
    m.Update(0.1f);
    EXPECT_EQ(m.Stream, nullptr);
    Settings.Sound_Enabled = 1;
    m.Update(0.1f);
    ASSERT_NE(m.Stream, nullptr);
    EXPECT_EQ(m.CurrentId, 1);
    EXPECT_TRUE(m.Stream->IsPlaying());
}

TEST_F(MusicTest, PauseStopsTheStreamUntilResumeOrTheNextRequest)
{
    MusicPlayer& m = Player(2.0f);
    m.Start(1);
    m.Pause();
    EXPECT_TRUE(m.Paused);
    EXPECT_FALSE(m.Stream->IsPlaying());
    m.Resume();
    EXPECT_FALSE(m.Paused);
    EXPECT_TRUE(m.Stream->IsPlaying());
    m.Pause();
    m.Play(1);  // a request resumes the paused piece
    EXPECT_FALSE(m.Paused);
    EXPECT_TRUE(m.Stream->IsPlaying());
}
