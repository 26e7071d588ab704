// Briefings in the running game: a script starts the data set's briefing with "uPlayBriefing", Space
// pauses it (with the pause caption) and resumes it, the game ends it when it has finished and raises
// the script's end event; Escape ends one early; a briefing whose file does not parse ends at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "astron/briefing/brief_item.h"
#include "astron/briefing/briefing.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/sound_table.h"
#include "game/flow/real_views.h"
#include "game/game.h"
#include "game/loading_animation.h"
#include "game/screens/gscreen.h"
#include "game/state/gvspace.h"
#include "gui/text_printer.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "screen_capture.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "support/test_paths.h"

namespace {

class GameBriefingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Previous = std::filesystem::current_path();
        Root = ulvax::test::ScratchDir("game_briefing");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        const auto pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        std::error_code ec;
        std::filesystem::create_hard_link(pack, Root / "ulvax_00.dat", ec);
        if (ec)
            std::filesystem::copy_file(pack, Root / "ulvax_00.dat");
        // A loose briefing beside the pack that does not parse.
        std::filesystem::create_directories(Root / "universe" / "story" / "briefings");
        std::ofstream(Root / "universe" / "story" / "briefings" / "broken.brief") << "Wait 1\nJump\n";
        G = new Game();
        // The galaxy map's start word starts no intro.
        ASSERT_TRUE(G->Init((Root / "ulvax_dx9").c_str(), "starmap", "Ulvax", ""));
        ASSERT_NE(TheGameState, nullptr);
        ASSERT_EQ(TheGameState->Intro, nullptr);
    }
    void TearDown() override
    {
        if (G) {
            G->Shutdown();
            delete G;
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

    // The briefing that plays and the star-system view it plays over.
    static ABriefing* Briefing() { return TheGameState ? BriefingOf(TheGameState->Briefing) : nullptr; }
    static ASystemScene* View() { return TheGameState ? SceneOf(TheGameState->SystemView) : nullptr; }

    std::filesystem::path Previous, Root;
    Game* G = nullptr;
};

TEST_F(GameBriefingTest, AScriptPlaysTheBriefingWhichPausesEndsAndRaisesItsEvent)
{
    std::ofstream(Root / "universe" / "brief.script")
        << "Rule Event Go Action 'uPlayBriefing(\"tolvane_crossing\", Ended)' END\n"
           "Rule Event Ended Action 'U.ended := U.ended + 1; uPlayBriefing(\"short\", Again)' END\n"
           "Rule Event Again Action \"U.again := 1\" END\n";
    // The briefing that the end event starts, with its own end event.
    std::ofstream(Root / "universe" / "story" / "briefings" / "short.brief") << "Wait 0.5\n";
    auto script = std::make_unique<cScript>();
    ASSERT_TRUE(script->LoadFile("universe\\brief.script"));
    ScriptArgs owner;
    script->Attach(&owner);
    ScriptArgs args;
    G->Update(0.01f);
    ASSERT_NE(G->Loading, nullptr);
    ASSERT_FALSE(G->Loading->Active) << "the start-up's picture has gone with its first frame";
    EXPECT_EQ(script->RaiseEvent(&args, "Go", true), 1.0f);
    ASSERT_NE(Briefing(), nullptr);
    EXPECT_TRUE(Briefing()->ClockRunning);
    EXPECT_TRUE(G->Loading->Active) << "the loading picture shows while the briefing is built";
    G->Update(0.01f);
    EXPECT_TRUE(G->CursorHidden) << "no pointer over the briefing";
    ASSERT_NE(View(), nullptr) << "the briefing plays over the view of its system";
    EXPECT_EQ(Briefing()->MapScene, View());
    EXPECT_FLOAT_EQ(Briefing()->EndTime, 21.0f);

    G->Update(1.0f);
    const float clock = Briefing()->Clock;
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Space, 0));
    EXPECT_FALSE(Briefing()->ClockRunning);
    G->Update(1.0f);
    EXPECT_FLOAT_EQ(Briefing()->Clock, clock) << "paused";
    const auto& shown = Briefing()->Printer->Visible();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const TextPrinter::Glyph& g) { return g.Id == 1000000; }))
        << "the pause caption";
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Space, 0));
    EXPECT_TRUE(Briefing()->ClockRunning);
    EXPECT_FALSE(G->OnWindowMessage(msg::KeyDown, 'A', 0)) << "other keys are not the briefing's";
    EXPECT_TRUE(G->OnWindowMessage(msg::LButtonDown, 0, 0)) << "the mouse is";
    EXPECT_FALSE(G->OnWindowMessage(msg::MButtonDown, 0, 0));

    for (int frame = 0; frame < 300 && GlobalVariables->GetVal("ended") == 0; ++frame)
        G->Update(0.1f);
    EXPECT_EQ(GlobalVariables->GetVal("ended"), 1.0f) << "the end event reached the script";
    ASSERT_NE(Briefing(), nullptr) << "and started the next briefing";
    for (int frame = 0; frame < 20 && Briefing(); ++frame)
        G->Update(0.1f);
    EXPECT_EQ(Briefing(), nullptr);
    EXPECT_FALSE(G->CursorHidden) << "the pointer is back after the briefing";
    EXPECT_EQ(GlobalVariables->GetVal("again"), 1.0f) << "the next briefing kept its own end event";
    EXPECT_EQ(G->InputBlock, 3);
}

TEST_F(GameBriefingTest, EscapeEndsTheBriefingAndABrokenFileEndsAtOnce)
{
    ASSERT_TRUE(TheGameState->StartBriefing("tolvane_crossing", nullptr, ""));
    G->Update(0.5f);
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    EXPECT_EQ(Briefing(), nullptr);
    EXPECT_TRUE(TheGameState->BriefingSkipped);
    for (int frame = 0; frame < 3; ++frame)
        G->Update(0.1f);

    // Ended while paused: the sounds the pause switched off are on again for the rest of the game.
    ASSERT_TRUE(TheGameState->StartBriefing("tolvane_crossing", nullptr, ""));
    G->Update(0.5f);
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Space, 0));
    G->Update(0.1f);
    SoundTable& sounds = *G->Fx->Sounds;
    EXPECT_FALSE(sounds.Enabled) << "paused";
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    EXPECT_EQ(Briefing(), nullptr);
    EXPECT_TRUE(sounds.Enabled);

    // The object to notify goes while the briefing plays: ending it raises nothing.
    {
        auto owner = std::make_unique<ScriptArgs>();
        cScript script;
        script.Attach(owner.get());
        ASSERT_TRUE(TheGameState->StartBriefing("tolvane_crossing", owner.get(), "Ended"));
    }
    // The end of a briefing blocks the mouse and a held key's repeat for three frames; a key pressed
    // then goes on.
    EXPECT_FALSE(G->OnWindowMessage(msg::LButtonDown, 0, 0));
    EXPECT_FALSE(G->OnWindowMessage(msg::KeyDown, key::Escape, msg::KeyRepeatFlag));
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    for (int frame = 0; frame < 3; ++frame)
        G->Update(0.1f);
    EXPECT_TRUE(G->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    EXPECT_EQ(Briefing(), nullptr);

    ASSERT_TRUE(TheGameState->StartBriefing("broken", nullptr, ""));
    ASSERT_NE(Briefing(), nullptr);
    EXPECT_TRUE(Briefing()->Items.empty());
    G->Update(0.1f);
    EXPECT_EQ(Briefing(), nullptr);
    EXPECT_NE(Log().find("broken.brief\" is not played"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Invalid keyword"), std::string::npos) << Log();
}

// A second "System" line that names another system builds that system's view in place of the first:
// the camera moves and tracks read before it follow their locations into the new view, and the
// briefing plays there to its end.
TEST_F(GameBriefingTest, ASecondSystemLineMovesWhatWasReadIntoTheNewView)
{
    std::ofstream(Root / "universe" / "story" / "briefings" / "switch.brief")
        << "System \"sys_kessarine\"\n"
           "TIMELINE \"Ember Claw\"\n\t0 Put \"Kess Prime\"\n\t1 Travel \"Bastion Kest\" 2\nEND\n"
           "CAMMOVE\n\tDur 1\n\tTarget \"Kess Prime\" 6 25 -30 0\nEND\n"
           "System \"sys_ayl\"\n"
           "CAMMOVE\n\tDur 1\n\tTarget \"Ayl Tarn\" 6 25 -30 0\nEND\n"
           "Wait 1\n";
    ASSERT_TRUE(TheGameState->StartBriefing("switch", nullptr, ""));
    ASSERT_NE(Briefing(), nullptr);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(Briefing()->MapScene, View());
    ASSERT_EQ(Briefing()->ObjectTracks.size(), 1u);
    auto inView = [&](const SObject* node) {
        for (const SObject* n = View()->Nodes.First; n; n = n->SceneNext)
            if (n == node)
                return true;
        return false;
    };
    // The track's places and the first move's target lie in the first system: none of them has a
    // node in the new view; the second move's target has.
    for (const auto& entry : Briefing()->ObjectTracks[0]->TrackEntries)
        EXPECT_EQ(entry.EntryNode, nullptr);
    std::vector<ACamMoveItem*> moves;
    for (ATimelineItem* item : Briefing()->Items)
        if (auto* move = dynamic_cast<ACamMoveItem*>(item))
            moves.push_back(move);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]->Target, nullptr);
    ASSERT_NE(moves[1]->Target, nullptr);
    EXPECT_TRUE(inView(moves[1]->Target));
    for (int frame = 0; frame < 60 && Briefing(); ++frame) {
        G->Update(0.1f);
        if (frame % 10 == 0)
            G->RenderFrame();
    }
    EXPECT_EQ(Briefing(), nullptr);
}

}  // namespace

namespace {

TEST_F(GameBriefingTest, AFrameOfTheBriefingOverItsSystem)
{
    // The view's sky is drawn from the random sequence as the briefing builds it.
    SeedRandom(20);
    ASSERT_TRUE(TheGameState->StartBriefing("tolvane_crossing", nullptr, ""));
    ASSERT_NE(View(), nullptr);
    // Into the orders: the box has typed its text, the ring pulses and the arrow has slid in, over
    // the view of Kessarine.
    for (int frame = 0; frame < 61; ++frame)
        G->Update(0.1f);
    SeedRandom(20);
    G->RenderFrame();
    const ulvax::test::ArgbImage image = Screen(G->DS);
    ASSERT_EQ(image.Width, 640);
    const std::string result = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/game/reference/briefing_over_system.png", image, 24, 600);
    EXPECT_TRUE(result.empty()) << result;
}

}  // namespace

// The zoom flight's screen, like the briefing's, shows no pointer while it is up.
TEST_F(GameBriefingTest, TheZoomFlightHidesThePointerWhileItShows)
{
    G->Update(0.01f);
    GScreen* zoom = GScreen::Find("Zoom");
    ASSERT_NE(zoom, nullptr);
    ASSERT_FALSE(G->CursorHidden);
    zoom->Show();
    G->Update(0.01f);
    EXPECT_TRUE(G->CursorHidden) << "no pointer over the zoom flight";
    zoom->Hide();
    G->Update(0.5f);
    EXPECT_FALSE(zoom->Visible);
    EXPECT_FALSE(G->CursorHidden) << "the pointer is back after the zoom flight";
}
