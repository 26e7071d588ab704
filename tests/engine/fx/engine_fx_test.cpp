// The engine files: which file is read when, the section dispatcher, the rendering and sound-system
// sections, effect IDs and links across files, group volumes and the flash colours.
#include <gtest/gtest.h>

#include <cstring>

#include "basic/sound/wave_io.h"
#include "engine/engine_files_fixture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/particle_manager.h"
#include "engine/scene/scene.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"

using files_test::LooseChain;

TEST(EngineFiles, EverySectionIsReadFromAnyFileAndLaterFilesAddToEarlierOnes)
{
    LooseChain chain("engine_files_order");
    // Sections stand in files they do not belong to: the one dispatcher reads them all the same.
    chain.Write("universe\\engine\\rendering.ini", "SOUNDSYSTEM MusicFade 1.5 SOUNDSYSTEM\n"
                                                   "RENDERING FOV 90 45 30 ShotFormat JPG 85 RENDERING\n");
    // Order within this text matters little to the checks, but the forms do: a SOUNDGROUPS row is
    // group and count, a SOUNDS row is ID, group, flag letters and file name, and MUSIC closes
    // with END where the others repeat their own name.
    chain.Write("universe\\engine\\sound.ini", "SOUNDGROUPS 2 3 SOUNDGROUPS\n"
                                               "SOUNDS 7 2 lNx \"fx\\a.wav\" SOUNDS\n"
                                               "MUSIC 4 0.5 \"four.ogg\" END\n"
                                               "EFX 12 Link 13 EFX\n");
    // A second RENDERING section that names no FOV must leave the 90 45 30 of the first one
    // standing.
    chain.Write("universe\\engine\\mod_sound.ini", "RENDERING ShotFormat BMP Inscriptions FakeLods\n"
                                                   "EmvPath \"env\\maps\" RENDERING\n");
    chain.Write("universe\\engine\\particles\\p.prt", "PARTICLE \"spark\" duration 2 END\n");
    // The particle was defined as "spark" and is asked for as "SPARK", so the lookup must ignore
    // case. 399 is the highest effect ID accepted; the bad-content test below has 400 refused.
    chain.Write("universe\\engine\\efx.ini", "EFX 13 Particle \"SPARK\" 2.5 EFX\nEFX 399 EFX\n");
    chain.Write("universe\\engine\\mod_efx.ini", "EFX 14 Link 12 EFX\n");
    // The checks run in the callback on the loaded engine, while the returned report tells whether
    // reading succeeded. Both are needed: the values alone would not show an input error.
    const std::string report = LoadEngineFiles(chain, [](EngineFx& fx) {
        // Angles are written in degrees and kept in radians; the factor is pi / 180, so 90 becomes
        // about 1.5708.
        EXPECT_FLOAT_EQ(fx.FOV[0], 90 * 0.017453293f);
        EXPECT_FLOAT_EQ(fx.FOV[2], 30 * 0.017453293f);
        // The later "bmp" replaces "jpg" and reads no quality: the quality of "jpg" stays.
        EXPECT_STREQ(fx.ShotFormat, "bmp");
        EXPECT_EQ(fx.ShotQuality, 85);
        EXPECT_TRUE(fx.Inscriptions && fx.FakeLods);
        EXPECT_STREQ(fx.EmvPath, "env\\maps");
        EXPECT_FLOAT_EQ(fx.Music->FadeTime, 1.5f);
        EXPECT_EQ(fx.Sounds->Groups[2].Count, 3);
        const SoundEntry& s = fx.Sounds->Entries[7];
        EXPECT_EQ(s.Id, 7);
        // The letters "lNx" set L and N whatever their case. The x sets none of the five flags and
        // is still no input error.
        EXPECT_TRUE(s.L && s.N && !s.C && !s.D && !s.F);
        EXPECT_STREQ(s.FileName, "fx\\a.wav");
        // The entry holds a pointer into the table of groups, not a group number, so group 2 is
        // compared by address.
        EXPECT_EQ(s.Group, &fx.Sounds->Groups[2]);
        EXPECT_EQ(fx.Music->Table[4].Level, 0.5f);
        EXPECT_STREQ(fx.Music->Table[4].FileName, "four.ogg");
        // Effect 12 links forward to 13, which a later file defines; 14 of the mod file links back.
        EXPECT_EQ(fx.Defs[12].LinkDef, &fx.Defs[13]);
        EXPECT_EQ(fx.Defs[14].LinkDef, &fx.Defs[12]);
        // A failed ASSERT returns from this lambda only, so the null pointer is not compared
        // further and the test goes on to check the report.
        ASSERT_NE(fx.Defs[13].ParticleDef, nullptr);
        EXPECT_EQ(fx.Defs[13].ParticleDef, fx.Particles->Find("spark"));
        EXPECT_FLOAT_EQ(fx.Defs[13].ParticleScale, 2.5f);
        EXPECT_EQ(fx.Defs[399].Id, 399);
        // An Id of 0 marks an entry that no file defined, which is also why 0 is refused as an
        // effect ID.
        EXPECT_EQ(fx.Defs[398].Id, 0);
    });
    EXPECT_EQ(report, "(no input error)");
}

TEST(EngineFiles, MissingFilesAreSkippedAndAMissingFieldOfViewGetsADefault)
{
    LooseChain chain("engine_files_missing");
    // This is the only file written; the other engine files do not exist in this chain and must
    // not cause an input error.
    chain.Write("universe\\engine\\efx.ini", "EFX 1 FLARE Type 2 FLARE EFX\n");
    const std::string report = LoadEngineFiles(chain, [](EngineFx& fx) {
        EXPECT_EQ(fx.Defs[1].Flare.Type, 2);
        // No RENDERING section was read, so the first angle falls back to 60 degrees, about 1.0472
        // radians.
        EXPECT_FLOAT_EQ(fx.FOV[0], 60 * 0.017453293f);
        EXPECT_EQ(fx.ShotFormat[0], 0);
        // Without a sound output the sound table and the music player exist and do nothing.
        ASSERT_NE(fx.Sounds, nullptr);
        EXPECT_EQ(fx.Sounds->Play3D(Vec3{0, 0, 0}, 1, 0, 1.0f), nullptr);
        EXPECT_FLOAT_EQ(fx.Music->FadeTime, 0.0f);
        EXPECT_TRUE(fx.Init() == false);  // no device: no ring texture
    });
    EXPECT_EQ(report, "(no input error)");
}

TEST(EngineFiles, BadContentIsAnInputErrorNamingFileAndLine)
{
    // The file is part of each case because the report has to name the file the text came from,
    // and because one case needs two files to clash.
    struct Case {
        const char* file;
        const char* text;
        int line;
        const char* description;
    };
    const char* efx = "universe\\engine\\efx.ini";
    const char* snd = "universe\\engine\\sound.ini";
    const Case cases[] = {
        {efx, "EFX 0 EFX", 1, "Invalid effect ID"},
        {efx, "EFX 400 EFX", 1, "Invalid effect ID"},
        {efx, "EFX 5 EFX\n\nEFX 5 EFX", 3, "Effect ID already defined"},
        {"universe\\engine\\mod_efx.ini", "\nEFX 9 EFX", 2, "Effect ID already defined"},  // 9 is in efx.ini
        {efx, "EFX 5 Link 400 EFX", 1, "Invalid effect link"},
        {efx, "EFX 5 Link -2 EFX", 1, "Invalid effect link"},
        {efx, "EFX 5 Link 5 EFX", 1, "Effect link forms a cycle"},
        {efx, "EFX 5 Link 6 EFX\nEFX 7 Link 5 EFX\nEFX 6 Link 7 EFX", 3, "Effect link forms a cycle"},
        {efx, "EFX 5 Particle \"nowhere\" 1 EFX", 1, "Particle not defined"},
        {efx, "\nBogus", 2, "Invalid keyword"},
        {"universe\\engine\\rendering.ini", "RENDERING\nFOV 1 2 3\nShadows\nRENDERING", 3, "Invalid keyword"},
        {snd, "SOUNDSYSTEM\nVolume 1\nSOUNDSYSTEM", 2, "Invalid keyword"},
        {snd, "SOUNDS\n300 1 - \"a.wav\"\nSOUNDS", 2, "Invalid sound ID"},
        {snd, "SOUNDS\n0 1 - \"a.wav\"\nSOUNDS", 2, "Invalid sound ID"},
        {snd, "SOUNDS\n5 1 - \"a.wav\"\n5 1 - \"b.wav\"", 3, "Sound ID already defined"},
        {snd, "SOUNDS\n5 10 - \"a.wav\"", 2, "Invalid sound group"},
        {snd, "SOUNDS\n5 -1 - \"a.wav\"", 2, "Invalid sound group"},
        {snd, "SOUNDGROUPS\n10 2", 2, "Invalid sound group"},
        {snd, "SOUNDGROUPS\n2 2\n2 3", 3, "Sound group already defined"},
        {snd, "SOUNDGROUPS\n2 -1", 2, "Invalid sound group count"},
        {snd, "SOUNDGROUPS\n2 100000", 2, "Invalid sound group count"},
        {snd, "MUSIC\n50 1.0 \"x.ogg\"", 2, "Invalid music ID"},
        {snd, "MUSIC\n3 1.0 \"x.ogg\"\n3 1.0 \"y.ogg\"", 3, "Music ID already defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LooseChain chain("engine_files_bad");
        // Effect 9 exists for the mod_efx.ini case, which defines it again. A case for efx.ini
        // itself replaces this text, so its line numbers count from its own first line.
        chain.Write("universe\\engine\\efx.ini", "EFX 9 EFX\n");
        chain.Write(c.file, c.text);
        const std::string report = LoadEngineFiles(chain, [](EngineFx&) {});
        EXPECT_TRUE(ReportsAt(report, c.file, c.line, c.description));
    }
}

TEST(EngineFiles, GroupVolumesFollowTheLevelsAndIgnoreGroupsOutsideTheFive)
{
    WaveIO wave;  // not started: its levels are kept all the same
    EngineFx fx;
    fx.SoundOutput = &wave;
    struct Case {
        int group;
        float level;
        int32_t expected;
    };
    // The levels above zero follow (level - 1) * 4000: 0.5 gives -2000 and 0.25 gives -3000. Zero
    // and below do not continue that line to -4000 but drop to the floor of -10000.
    const Case cases[] = {{0, 1.0f, 0}, {1, 0.5f, -2000}, {2, 0.0f, -10000}, {3, -1.0f, -10000}, {4, 0.25f, -3000}};
    for (const Case& c : cases) {
        fx.SetGroupVolume(c.group, c.level);
        EXPECT_EQ(wave.Levels[c.group], c.expected) << c.group;
    }
    // Levels has an entry 5, but it is outside the five groups. The marker 123 shows whether the
    // call wrote there; a level of 0 would have left -10000.
    wave.Levels[5] = 123;
    fx.SetGroupVolume(5, 0.0f);
    fx.SetGroupVolume(-1, 0.0f);
    EXPECT_EQ(wave.Levels[5], 123);
    fx.SoundOutput = nullptr;
    fx.SetGroupVolume(1, 1.0f);  // without a sound output nothing changes
    // The loop left -2000 for group 1. Had the call reached the output, level 1.0 would have made
    // it 0.
    EXPECT_EQ(wave.Levels[1], -2000);
}

TEST(EngineFiles, FlashColoursAddUpPerHeadAndSlotUntilReset)
{
    EngineFx fx;
    const float orange[3] = {0.5f, 0.25f, 0.0f};
    // The same head and slot is hit twice to tell adding from overwriting.
    fx.AddFlash(1, 2, orange);
    fx.AddFlash(1, 2, orange);
    fx.AddFlash(4, 2, orange);  // no head 4
    fx.AddFlash(0, 0, orange);  // slot 0 is never used
    fx.AddFlash(0, 5, orange);
    // The colour is the sum, 0.5 + 0.5 and 0.25 + 0.25, but alpha is set to 1 and not summed, or
    // two calls would have given 2.
    EXPECT_EQ(fx.FlashColors[1][2], (ColorF{1.0f, 0.5f, 0.0f, 1.0f}));
    // A new engine starts with all components at 0, alpha included, so the refused call for slot 0
    // must leave exactly that.
    EXPECT_EQ(fx.FlashColors[0][0], (ColorF{0, 0, 0, 0}));
    EXPECT_EQ(fx.FlashColors[0][2], (ColorF{0, 0, 0, 0}));
    fx.ResetFlashes();
    // Slots are walked from 1 because slot 0 is not used. A reset leaves black with alpha 1,
    // unlike the alpha 0 of a slot in a new engine.
    for (int h = 0; h < FlashHeads; ++h)
        for (int s = 1; s < FlashSlots; ++s)
            EXPECT_EQ(fx.FlashColors[h][s], (ColorF{0, 0, 0, 1}));
}

TEST(EngineFiles, AniSectionsDefineNewAnimatedKindsOnceEach)
{
    LooseChain chain("engine_files_ani");
    // After the ID and file name come blend, mode, frames and columns, so the first section means
    // blend 3, mode 1, 16 frames in 4 columns. 40 and 59 are the two ends of the range open to
    // files.
    chain.Write("universe\\engine\\mod_ani.ini", "Ani 40 \"fx\\glow_a\" 3 1 16 4 4\nAni 59 \"fx\\glow_b\" 1 2 8 8 1\n");
    // The tables of kinds and textures are global and already hold entries, so the count is taken
    // before loading and the new textures are expected right behind it.
    const int32_t before = AniTextureCount;
    const std::string report = LoadEngineFiles(chain, [&](EngineFx& fx) {
        EXPECT_EQ(AniTextureCount, before + 2);
        EXPECT_STREQ(AniTextures[before].File, "fx\\glow_a");
        EXPECT_EQ(AniTextures[before].Blend, 3);
        const AniKind& k = AniKinds[40];
        EXPECT_EQ(k.Mode, 1);
        EXPECT_EQ(k.Frames, 16);
        EXPECT_EQ(k.Columns, 4);
        // A kind refers to its texture by index in AniTextures. The first section gets index
        // before, the second before + 1, in the order they were read.
        EXPECT_EQ(k.Texture, before);
        EXPECT_EQ(AniKinds[59].Texture, before + 1);
        // Done is called inside the callback so that the global tables can be checked afterwards:
        // kind 40 is empty again and the count is back at its earlier value.
        fx.Done();  // the engine's own kinds and textures go with it
        EXPECT_EQ(AniKinds[40].Frames, 0);
        EXPECT_EQ(AniTextureCount, before);
    });
    EXPECT_EQ(report, "(no input error)");

    struct Case {
        const char* text;
        int line;
        const char* description;
    };
    // 39 and 60 lie just outside the range 40 to 59. The layout cases each break one number: no
    // frames, no columns, a zero last number, or mode 4. Mode 2 with a single frame is refused as
    // well, although the filler below is accepted with one frame in mode 0.
    const Case cases[] = {
        {"Ani 40 \"a\" 1 0 4 2 2\nAni 40 \"b\" 1 0 4 2 2", 2, "Ani ID already defined"},
        {"Ani 60 \"a\" 1 0 4 2 2", 1, "Invalid ani ID"},
        {"Ani 39 \"a\" 1 0 4 2 2", 1, "Invalid ani ID"},
        {"Ani 41 \"a\" 1 0 0 2 2", 1, "Invalid ani texture layout"},
        {"Ani 41 \"a\" 1 2 1 2 2", 1, "Invalid ani texture layout"},
        {"Ani 41 \"a\" 1 0 4 0 2", 1, "Invalid ani texture layout"},
        {"Ani 41 \"a\" 1 0 4 2 0", 1, "Invalid ani texture layout"},
        {"Ani 41 \"a\" 1 4 4 2 2", 1, "Invalid ani texture layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LooseChain bad("engine_files_ani_bad");
        bad.Write("universe\\engine\\mod_ani.ini", c.text);
        EXPECT_TRUE(
            ReportsAt(LoadEngineFiles(bad, [](EngineFx&) {}), "universe\\engine\\mod_ani.ini", c.line, c.description));
        // Without this, kind 40 from the first case would stay in the global table and reach the
        // cases and tests that follow.
        ResetAniKinds();  // the engine object of a failed read is not finished
    }
    // The table of animated textures is full after 20 appended ones: with all 20 kinds defined, the
    // next section stops before it reads its kind.
    for (int k = 40; k < 60; ++k)
        ASSERT_TRUE(AddAniTexture(k, "fx\\filler", 1, 0, 1, 1, 1));
    LooseChain full("engine_files_ani_full");
    // Kind 45 is already defined by the loop above, yet the expected error is the full table and
    // not a repeated ID, which shows that the room is checked first.
    full.Write("universe\\engine\\mod_ani.ini", "Ani 45 \"fx\\more\" 1 0 1 1 1");
    EXPECT_TRUE(ReportsAt(LoadEngineFiles(full, [](EngineFx&) {}), "universe\\engine\\mod_ani.ini", 1,
                          "No more ani textures enabled"));
    ResetAniKinds();
}

TEST(EngineFiles, AScenesFrameMovesTheListenerToItsCameraAndAdvancesTheParticles)
{
    LooseChain chain("engine_files_scene");
    chain.Write("universe\\engine\\particles\\p.prt", "PARTICLE \"drift\" velocity <1, 0, 0> END\n");
    const std::string report = LoadEngineFiles(chain, [](EngineFx& fx) {
        SScene scene;
        scene.Create(&fx, nullptr, false);
        scene.CameraPos = Vec3{1, 2, 3};
        // The view moves the world by the negated camera position, which matches a camera at (1,
        // 2, 3) without rotation. Its z shift is _43, hence the -3 expected below against the
        // listener's +3.
        scene.View = MatrixTranslation(-1, -2, -3);
        ParticleInstance* p = ParticleInstance::Create(nullptr, fx.Particles->Find("drift"), nullptr);
        // One call must both hand the camera to the sound table and advance the particles. The
        // test never steps p itself: velocity 1 along x over 0.5 seconds puts it at 0.5.
        scene.UpdateEngineFx(0.5f);
        EXPECT_EQ(fx.Sounds->ListenerPos.z, 3.0f);
        EXPECT_EQ(fx.Sounds->ViewMatrix._43, -3.0f);
        EXPECT_FLOAT_EQ(p->Position.Value.x, 0.5f);
        scene.DrawFlashes();  // no device: nothing to draw, nothing breaks
    });
    EXPECT_EQ(report, "(no input error)");
}
