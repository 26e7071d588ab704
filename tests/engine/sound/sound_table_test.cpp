// The engine sound table on the sound output: instances shared by loudness within a group, exact and
// random picks, stops at the next update, emitters, pitch variance, pause and resume, and the radio
// voice channels with their clicks, static and ducking.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "basic/sound/sound_buffer.h"
#include "engine/engine_sound_fixture.h"

namespace {

const char* const Groups = "SOUNDGROUPS 1 2 2 4 SOUNDGROUPS\n";

bool Playing(const SoundEntry& e) { return e.Sample && e.Sample->IsPlaying(); }

}  // namespace

TEST_F(EngineSoundTest, AGroupsInstancesGoToTheLouderSoundOnlyWhenItIsMoreThanTwiceAsLoud)
{
    for (const char* f : {"a", "b", "c", "d"})
        Tone(std::string("sound\\") + f + ".wav", 1.5);
    SoundTable& t =
        *Engine(std::string(Groups) + "SOUNDS 1 1 - \"a.wav\" 2 1 - \"b.wav\" 3 1 - \"c.wav\" 4 1 N \"d.wav\" SOUNDS")
             .Sounds;
    const Vec3 at10{0, 0, 10};  // loudness = volume / 100
    SoundInstance* one = t.Play3D(at10, 1, 0, 1.0f);
    SoundInstance* two = t.Play3D(at10, 2, 0, 1.5f);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    t.Update(0.02f);
    EXPECT_TRUE(Playing(t.Entries[1]) && Playing(t.Entries[2]));

    // Twice as loud as the quietest (sound 1) is not enough for a positional sound; more than twice
    // takes its instance.
    EXPECT_EQ(t.Play3D(at10, 3, 0, 2.0f), nullptr);
    SoundInstance* three = t.Play3D(at10, 3, 0, 2.1f);
    EXPECT_EQ(three, one);
    EXPECT_EQ(t.Entries[1].Instance, nullptr);
    EXPECT_EQ(t.Entries[1].State, 2);
    t.Update(0.02f);
    EXPECT_FALSE(Playing(t.Entries[1]));
    EXPECT_TRUE(Playing(t.Entries[3]));

    // A sound that is not positional takes the quietest instance however quiet it is.
    SoundInstance* four = t.Play3D(at10, 4, 0, 0.0001f);
    EXPECT_EQ(four, two);
    t.Update(0.02f);
    EXPECT_TRUE(Playing(t.Entries[4]));
    EXPECT_FALSE(Playing(t.Entries[2]));
}

TEST_F(EngineSoundTest, TheExactSoundReusesItsInstanceAndARangePicksAFreeOne)
{
    for (const char* f : {"a", "b", "c"})
        Tone(std::string("sound\\") + f + ".wav", 1.5);
    SoundTable& t =
        *Engine(std::string(Groups) + "SOUNDS 1 2 - \"a.wav\" 2 2 - \"b.wav\" 3 2 - \"c.wav\" SOUNDS").Sounds;
    SoundInstance* first = t.Play3D(Vec3{0, 0, 10}, 1, 0, 1.0f);
    ASSERT_NE(first, nullptr);
    t.Update(0.02f);
    EXPECT_EQ(t.Play3D(Vec3{0, 0, 10}, 1, 0, 0.5f), nullptr);  // quieter than its own playing instance
    EXPECT_EQ(t.Play3D(Vec3{0, 0, 10}, 1, 0, 1.0f), first);

    // A range never picks a sound whose instance is busy: 1 plays, so 2 or 3 is taken.
    std::set<SoundEntry*> picked;
    for (int i = 0; i < 2; ++i) {
        SoundInstance* r = t.Play3D(Vec3{0, 0, 10}, 1, 3, 1.0f);
        ASSERT_NE(r, nullptr);
        picked.insert(r->Entry);
        t.Update(0.02f);
    }
    EXPECT_EQ(picked, (std::set<SoundEntry*>{&t.Entries[2], &t.Entries[3]}));
    // All three busy: nothing is free in the range.
    EXPECT_EQ(t.Play3D(Vec3{0, 0, 10}, 1, 3, 1.0f), nullptr);

    // Ids outside the table and a stop that waits for the next update.
    EXPECT_EQ(t.Play3D(Vec3{0, 0, 10}, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(t.Play3D(Vec3{0, 0, 10}, 300, 0, 1.0f), nullptr);
    EXPECT_EQ(t.Play3D(Vec3{0, 0, 10}, 1, 300, 1.0f), nullptr);
    t.StopSound(2);
    EXPECT_TRUE(Playing(t.Entries[2]));
    t.Update(0.02f);
    EXPECT_FALSE(Playing(t.Entries[2]));
    t.StopSound(0);
    t.StopSound(300);
}

TEST_F(EngineSoundTest, WeaponAndExplosionGroupsVaryThePitchAndOthersDoNot)
{
    Tone("sound\\a.wav", 1.0);
    SoundTable& t = *Engine("SOUNDGROUPS 1 8 3 8 SOUNDGROUPS SOUNDS 1 1 - \"a.wav\" 2 3 - \"a.wav\" SOUNDS").Sounds;
    for (int i = 0; i < 5; ++i) {
        SoundInstance* fixed = t.Play3D(Vec3{0, 0, 1}, 1, 0, 1.0f);
        SoundInstance* varied = t.Play3D(Vec3{0, 0, 1}, 2, 0, 1.0f);
        ASSERT_TRUE(fixed && varied);
        EXPECT_EQ(fixed->Pitch, 1.0f);
        EXPECT_GE(varied->Pitch, 0.85f);
        EXPECT_LE(varied->Pitch, 1.0f);
    }
}

TEST_F(EngineSoundTest, ANonLoopingSoundCountsAsFreeOnceItPlayedTwoSeconds)
{
    Tone("sound\\a.wav", 3.0);
    SoundTable& t = *Engine("SOUNDGROUPS 1 1 SOUNDGROUPS SOUNDS 1 1 F \"a.wav\" 2 1 LF \"a.wav\" SOUNDS").Sounds;
    // With a pitch scale of 40 two seconds of play count as 0.05 s: the sound, still audible, is free.
    t.PitchScale = 40.0f;
    ASSERT_NE(t.Play3D(Vec3{0, 0, 1}, 1, 0, 1.0f), nullptr);
    t.Update(0.02f);
    EXPECT_FALSE(t.Entries[1].Instance->Free);
    for (int i = 0; i < 200 && !t.Entries[1].Instance->Free; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        t.Update(0.01f);
    }
    EXPECT_TRUE(t.Entries[1].Instance->Free);
    EXPECT_TRUE(Playing(t.Entries[1]));
    EXPECT_NE(t.Play3D(Vec3{0, 0, 1}, 2, 0, 0.001f), nullptr);  // even a much quieter sound takes it
}

TEST_F(EngineSoundTest, EmittersFollowTheirPositionAndStopWhenReleased)
{
    Tone("sound\\loop.wav", 1.0);
    SoundTable& t = *Engine("SOUNDGROUPS 5 2 SOUNDGROUPS SOUNDS 116 5 LC \"loop.wav\" SOUNDS").Sounds;
    EXPECT_EQ(t.NewEmitter(0, 0), nullptr);
    EXPECT_EQ(t.NewEmitter(116, 300), nullptr);
    SoundEmitter* e = t.NewEmitter(116, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Active);
    EXPECT_EQ(e->Volume, 1.0f);
    e->Position = Vec3{0, 0, 100};
    t.Update(0.1f);
    SoundEntry& s = t.Entries[116];
    ASSERT_NE(s.Instance, nullptr);
    EXPECT_TRUE(Playing(s));
    // With "C" the volume falls with the squared distance: 500000 / 100^2.
    EXPECT_FLOAT_EQ(s.Instance->Volume, 50.0f);
    e->Position = Vec3{0, 0, 110};
    t.Update(0.1f);
    EXPECT_NEAR(s.Instance->Velocity.z, 100.0f, 1e-3f);  // 10 units in 0.1 s
    e->Release();
    EXPECT_TRUE(t.Emitters.empty());
    t.Update(0.1f);
    EXPECT_FALSE(Playing(s));
    EXPECT_EQ(t.NewEmitter(116, 0), e);  // the record comes back from the pool
}

TEST_F(EngineSoundTest, PauseRemembersWhatPlayedAndResumePlaysItAgain)
{
    Tone("sound\\a.wav", 1.0);
    Tone("sound\\b.wav", 1.0);
    SoundTable& t = *Engine("SOUNDGROUPS 1 2 SOUNDGROUPS SOUNDS 1 1 L \"a.wav\" 2 1 - \"b.wav\" SOUNDS").Sounds;
    t.Play3D(Vec3{0, 0, 1}, 1, 0, 1.0f);
    t.Update(0.02f);
    t.PauseAll(false, false);
    EXPECT_FALSE(Playing(t.Entries[1]));
    EXPECT_TRUE(t.Entries[1].WasPlaying);
    EXPECT_FALSE(t.Entries[2].WasPlaying);
    t.ResumeAll(false);
    EXPECT_TRUE(Playing(t.Entries[1]));
    EXPECT_FALSE(Playing(t.Entries[2]));
    EXPECT_FALSE(t.Entries[1].WasPlaying);
}

TEST_F(EngineSoundTest, RadioVoicesClickAtStartAndEndAndTheSecondChannelDucksUnderTheFirst)
{
    Tone("sound\\v0.wav", 1.0);
    Tone("sound\\v1.wav", 1.0);
    SoundTable& t = *Engine("").Sounds;
    VoiceChannel& c0 = t.Voices[0];
    VoiceChannel& c1 = t.Voices[1];

    // Mode 1 (radio): the switch clicks at once, voice and static start at the next update.
    ASSERT_TRUE(t.PlayVoice(0, "v0.wav", 1.0f, 1));
    EXPECT_TRUE(c0.RadioSwitch->IsPlaying());
    EXPECT_TRUE(c0.VoiceStarting);
    EXPECT_FALSE(c0.Voice->IsPlaying());
    EXPECT_EQ(c0.Voice->Volume, SoundVolumeFromFactor(0.95f));
    t.Update(0.02f);
    EXPECT_TRUE(c0.Voice->IsPlaying());
    EXPECT_TRUE(c0.Static->IsPlaying());

    // A plain voice on channel 1 plays at once and ducks to 0.513 of its volume under channel 0.
    ASSERT_TRUE(t.PlayVoice(1, "v1.wav", 1.0f, 2));
    EXPECT_TRUE(c1.Voice->IsPlaying());
    EXPECT_EQ(c1.Voice->Volume, SoundVolumeFromFactor(0.9f * 0.95f));
    t.Update(0.02f);
    EXPECT_EQ(c1.Voice->Volume, SoundVolumeFromFactor(0.513f));
    EXPECT_EQ(c1.CommOutA->Volume, SoundVolumeFromFactor(0.513f));

    // Channel 0's voice ends: the switch clicks again, the static stops, the voice is gone, and
    // channel 1 comes back up to 0.855.
    c0.Voice->Stop();
    c0.RadioSwitch->Stop();
    t.Update(0.02f);
    EXPECT_EQ(c0.Voice, nullptr);
    EXPECT_TRUE(c0.RadioSwitch->IsPlaying());
    EXPECT_FALSE(c0.Static->IsPlaying());
    EXPECT_EQ(c1.Voice->Volume, SoundVolumeFromFactor(0.855f));

    // Mode 0 (comm): "comm out" at the start (A) and at the end (B).
    ASSERT_TRUE(t.PlayVoice(0, "v0.wav", 0.5f, 0));
    EXPECT_TRUE(c0.CommOutA->IsPlaying());
    EXPECT_EQ(c0.CommOutB->Volume, SoundVolumeFromFactor(0.5f * 0.95f));
    t.Update(0.02f);
    c0.Voice->Stop();
    t.Update(0.02f);
    EXPECT_TRUE(c0.CommOutB->IsPlaying());
    EXPECT_EQ(c0.Voice, nullptr);

    // The static follows the static level: level^0.3 x the voice volume x 0.95.
    t.StaticLevel = 0.5f;
    t.Update(0.02f);
    EXPECT_EQ(c0.Static->Volume, SoundVolumeFromFactor(std::pow(0.5f, 0.3f) * 0.5f * 0.95f));

    EXPECT_FALSE(t.PlayVoice(0, "missing.wav", 1.0f, 0));
    EXPECT_EQ(c0.Voice, nullptr);
    EXPECT_FALSE(t.PlayVoice(2, "v0.wav", 1.0f, 0));
}
