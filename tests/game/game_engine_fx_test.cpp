// The game's start-up reads the engine files of our data set into the engine's definitions (over their
// defaults), pauses the sounds and the music while the device is lost, and frees the definitions at
// shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/sound/sound_buffer.h"
#include "basic/sound/sound_stream.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/particle_manager.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "platform/audio/wave_capture.h"
#include "support/test_paths.h"

TEST(GameEngineFx, StartUpLoadsTheDataSetsEngineFilesAndTheLogStaysFreeOfErrors)
{
    wavecap::Enable();  // a sound output without a sound card
    const auto previous = std::filesystem::current_path();
    const auto root = ulvax::test::ScratchDir("game_engine_fx");
    std::filesystem::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", root / "ulvax_00.dat");
    std::ofstream(root / "settings.ini") << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
    SetSettingsPath((root / "settings.ini").c_str());

    auto* game = new Game();
    ASSERT_TRUE(game->Init((root / "ulvax_dx9").c_str(), "", "Ulvax", ""));
    ASSERT_NE(game->Fx, nullptr);
    EngineFx& fx = *game->Fx;
    for (int id : {3, 200, 285})
        EXPECT_EQ(fx.Defs[id].Id, id) << "effect " << id;
    EXPECT_EQ(fx.Defs[20].LinkDef, &fx.Defs[21]);
    // Every effect starts from the defaults: effect 3's flare, which names no "Decay", lasts (-1), and
    // an effect the files leave out has them all.
    EXPECT_EQ(fx.Defs[3].Flare.Decay, -1.0f);
    EXPECT_EQ(fx.Defs[3].Flare.Attack, 0.5f);
    EXPECT_EQ(fx.Defs[399].Id, 0);
    EXPECT_EQ(fx.Defs[399].Strip.Decay, -1.0f);
    EXPECT_EQ(fx.Defs[399].Snake.TexScale, 20.0f);
    EXPECT_NE(fx.Defs[20].ParticleDef, nullptr);
    EXPECT_NE(fx.Particles->Find("fragment"), nullptr);
    EXPECT_GT(fx.Music->FadeTime, 0.0f);
    EXPECT_STREQ(fx.Music->Folder, "music\\");
    EXPECT_EQ(fx.Music->Table[6].Id, 6);
    EXPECT_NE(fx.RingTexture, nullptr);
    EXPECT_NE(fx.RingMesh, nullptr);
    ASSERT_NE(game->Sound, nullptr);
    EXPECT_TRUE(fx.Sounds->Ready);
    EXPECT_NE(fx.Sounds->Entries[116].Sample, nullptr);  // every sound of the table is loaded

    // A lost device pauses what plays; the reset brings it back.
    fx.Music->Start(1);
    ASSERT_NE(fx.Music->Stream, nullptr);
    fx.Sounds->Play3D(Vec3{0, 0, 1}, 116, 0, 1.0f);
    fx.Update(0.02f);
    ASSERT_TRUE(fx.Sounds->Entries[116].Sample->IsPlaying());
    game->OnDeviceLost();
    EXPECT_FALSE(fx.Sounds->Entries[116].Sample->IsPlaying());
    EXPECT_TRUE(fx.Music->Paused);
    EXPECT_FALSE(fx.Music->Stream->IsPlaying());
    game->OnDeviceReset();
    EXPECT_TRUE(fx.Sounds->Entries[116].Sample->IsPlaying());
    EXPECT_FALSE(fx.Music->Paused);
    EXPECT_TRUE(fx.Music->Stream->IsPlaying());

    game->Shutdown();
    EXPECT_EQ(game->Fx, nullptr);
    EXPECT_EQ(TheParticles, nullptr);
    delete game;
    std::filesystem::current_path(previous);
    SetSettingsPath(nullptr);
    LogSetPath("");
    LogEnabled = false;

    std::ifstream log(root / "ulvax_dx9.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_EQ(text.find("rror"), std::string::npos) << text;
}
