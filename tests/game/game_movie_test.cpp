// The game plays in-engine movies: a ".bbx" start word plays the data set's movie to its end, Escape
// asks the movie's script to skip, "bbPlay" tells its caller's script when the movie is over, and a
// movie that cannot be played is skipped with a log line while the game goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/sound/music_player.h"
#include "game/flow/real_views.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "game/state/movie_preview.h"
#include "platform/audio/wave_capture.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_parser.h"
#include "support/test_paths.h"

namespace {

class GameMovie : public testing::Test {
protected:
    // A game started with the command line beside a copy of the data set.
    Game* StartGame(const char* commandLine)
    {
        wavecap::Enable();  // a sound output without a sound card, whichever test opens it first
        if (Previous.empty())
            Previous = std::filesystem::current_path();
        Root = ulvax::test::ScratchDir(std::string("game_movie_") +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
        std::error_code ec;
        std::filesystem::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat", ec);
        if (ec)
            std::filesystem::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        game = new Game();
        EXPECT_TRUE(game->Init((Root / "ulvax_dx9").c_str(), commandLine, "Ulvax", ""));
        return game;
    }
    void TearDown() override
    {
        if (game) {
            game->Shutdown();
            delete game;
        }
        std::filesystem::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Frame updates of 0.1 s while the movie plays, at most the given number.
    int RunMovie(int frames)
    {
        int n = 0;
        for (; n < frames && PreviewMovie(); ++n)
            game->Update(0.1f);
        return n;
    }
    // The movie of a ".bbx" start word, and the one a script plays in the game's flow.
    BMovie* PreviewMovie() const
    {
        auto* preview = dynamic_cast<GMoviePreview*>(game->State);
        return preview ? preview->Movie : nullptr;
    }
    static BMovie* FlowMovie() { return TheGameState ? MovieOf(TheGameState->Movie) : nullptr; }

    Game* game = nullptr;
    std::filesystem::path Root, Previous;
};

}  // namespace

TEST_F(GameMovie, ABbxStartWordPlaysTheMovieToItsEnd)
{
    StartGame("first_light.BBX");
    ASSERT_NE(PreviewMovie(), nullptr);
    EXPECT_EQ(TheGameState, nullptr) << "the preview plays the movie alone";
    EXPECT_EQ(CurrentMovie, PreviewMovie());
    // A few drawn frames, then the rest of its nine seconds.
    for (int i = 0; i < 3; ++i) {
        game->Update(0.1f);
        game->RenderScene();
    }
    const int frames = RunMovie(200);
    EXPECT_EQ(PreviewMovie(), nullptr);
    EXPECT_NEAR(frames + 3, 90, 2) << "the movie ends itself after nine seconds";
    EXPECT_EQ(CurrentMovie, nullptr);
}

TEST_F(GameMovie, EscapeSkipsAndBbPlayTellsItsCallerAtTheEnd)
{
    StartGame("starmap");
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_EQ(TheGameState->Movie, nullptr);
    const int32_t mode = TheGameState->Mode;
    const int32_t state = TheGameState->State;
    // A caller whose script starts the movie and hears its end.
    ScriptArgs caller;
    cScript script;
    script.Attach(&caller);
    const std::pair<const char*, const char*> rules[] = {{"Go", "bbPlay('first_light', MovieOver)"},
                                                         {"MovieOver", "ended := ended + 1"}};
    for (const auto& [event, action] : rules) {
        auto r = std::make_unique<cScriptRule>();
        r->Event = event;
        cExprNode* tree = nullptr;
        ASSERT_TRUE(cScriptParser::Compile(action, tree, &script, "test", 1)) << action;
        r->Action = MakeExprTree(tree);
        script.AddRule(std::move(r));
    }
    ScriptArgs args;
    const int32_t meshDetail = game->DS->MeshDetail;
    Settings.Display_Flags &= ~0x800u;
    // The settings chose no four-texture shaders; the movie takes them when the adapter has them.
    game->DS->FourTextureShaders = false;
    const bool adapterHasFour = DSpace::GetAdapterCaps(game->DS->D3D, game->DS->Adapter) & CapFourTextureShaders;
    ASSERT_TRUE(adapterHasFour) << "the drawing stand-in reports four texture stages";
    script.RaiseEvent(&args, "Go", true);
    ASSERT_NE(FlowMovie(), nullptr);
    EXPECT_FALSE(TheGameState->PlayMovie("first_light", nullptr, "")) << "one movie at a time";
    // The movie has its own mode (the one before waits on the stack), full mesh detail and no pointer.
    EXPECT_EQ(TheGameState->Mode, ModeMovie);
    EXPECT_EQ(TheGameState->ModeStack.back(), mode);
    EXPECT_EQ(game->DS->MeshDetail, 0);
    EXPECT_TRUE(game->DS->FourTextureShaders);
    EXPECT_TRUE(Settings.Display_Flags & 0x800u);
    EXPECT_TRUE(game->CursorHidden);

    game->Update(0.1f);
    EXPECT_EQ(TheGameState->State, StateMovie) << "the picture had faded out: the movie runs";
    EXPECT_TRUE(game->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    EXPECT_TRUE(FlowMovie()->Finished) << "the movie's Skip rule finishes it";
    game->Update(0.1f);
    EXPECT_EQ(TheGameState->Movie, nullptr);
    EXPECT_EQ(caller.GetVal("ended"), 1.0f);
    // Everything the movie changed is back.
    EXPECT_EQ(TheGameState->Mode, mode);
    EXPECT_EQ(TheGameState->State, state);
    EXPECT_EQ(game->DS->MeshDetail, meshDetail);
    EXPECT_FALSE(game->DS->FourTextureShaders);
    EXPECT_FALSE(Settings.Display_Flags & 0x800u);
    EXPECT_FALSE(game->CursorHidden);
}

TEST_F(GameMovie, AMovieThatCannotBePlayedIsSkippedAndTheGameGoesOn)
{
    StartGame("no_such_movie.bbx");
    EXPECT_EQ(PreviewMovie(), nullptr);
    EXPECT_EQ(CurrentMovie, nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("\"universe\\bbx\\no_such_movie.bbx\" is missing"), std::string::npos) << log;
    EXPECT_NE(log.find("\"no_such_movie\" is skipped"), std::string::npos) << log;
    game->Update(0.1f);
    game->RenderScene();
    game->Shutdown();
    delete game;
    // The same through "bbPlay": the result says the movie did not start, and the flow goes on.
    StartGame("starmap");
    cExprNode* tree = nullptr;
    ASSERT_TRUE(cScriptParser::Compile("bbPlay('..\\secret', 0)", tree, nullptr, "test", 1));
    EXPECT_EQ(cExprNode::Evaluate(tree, nullptr), 0.0f);
    DestroyTree(tree);
    EXPECT_EQ(TheGameState->Movie, nullptr);
    EXPECT_EQ(TheGameState->Mode, ModeGalaxy);
    EXPECT_EQ(TheGameState->PendingState, 0);
}

// With no scene or movie running the game state advances the engine effects, so that a change of
// music fades over and the next piece starts.
TEST_F(GameMovie, WithoutASceneTheMusicStillFadesToTheNextPiece)
{
    StartGame("starmap");
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_EQ(TheGameState->Movie, nullptr);
    ASSERT_EQ(TheGameState->Intro, nullptr);
    MusicPlayer& music = *game->Fx->Music;
    music.Start(1);
    ASSERT_NE(music.Stream, nullptr);
    music.Play(3);
    ASSERT_GT(music.FadeLeft, 0.0f);
    for (int i = 0; i < 10 * int(music.FadeTime + 1.0f) && music.CurrentId != 3; ++i)
        game->Update(0.1f);
    EXPECT_EQ(music.CurrentId, 3);
    EXPECT_EQ(music.FadeLeft, 0.0f);
}
