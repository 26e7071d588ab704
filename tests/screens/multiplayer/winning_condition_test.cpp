// What ends a network game, named where the players read it, in the data set's texts: the host's game
// options offer the conditions by captions that say what each tests (the value only where there is
// one), the data set's melee reads as the kills limit its referee plays by, a joining player's lobby
// shows the condition of the game that runs and his results say who reached it, also once the winner
// has left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "basic/files/pack_file.h"
#include "game/network/game_definitions.h"
#include "game/network/net_fixture.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/results/game_results_popup.h"
#include "screens/multiplayer/winning_condition.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"

namespace {

class WinningConditionTest : public NetFixture {
protected:
    // The data set's texts and game list, read from the source folder as the game reads its pack.
    static void SetUpTestSuite()
    {
        SavedChain = PackChain;
        Chain = new PackFile;
        Chain->Open(nullptr, "ulvax");
        Chain->Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackChain = Chain;
        TextTable.Clear();
        LoadTextFolders(0);
        Games.clear();
        ASSERT_TRUE(LoadGameList(Games, "universe\\multiplayer\\", ".mpgame",
                                 (ulvax::test::ScratchDir("winning_condition") / "").string().c_str()));
    }
    static void TearDownTestSuite()
    {
        Games.clear();
        TextTable.Clear();
        PackChain = SavedChain;
        delete Chain;
        Chain = nullptr;
    }
    void SetUp() override
    {
        NetFixture::SetUp();
        NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    }
    void TearDown() override
    {
        NetGame = nullptr;
        NetFixture::TearDown();
    }
    static const ServerInfo* Melee()
    {
        for (const ServerInfo& g : Games)
            if (g.Name == "cinder_melee")
                return &g;
        return nullptr;
    }
    static void Step(GSMP_Lobby& lobby)
    {
        lobby.OnUpdate(0.02f, true);
        lobby.mGameView->OnUpdate(0.02f, true);
        lobby.OnUpdate(0.02f, false);
    }

    static inline std::vector<ServerInfo> Games;
    static inline PackFile* Chain = nullptr;
    static inline PackFile* SavedChain = nullptr;
};

TEST_F(WinningConditionTest, TheOptionsOfferEachConditionByWhatItTestsAndTheMeleeReadsAsItsKillsLimit)
{
    const ServerInfo* melee = Melee();
    ASSERT_NE(melee, nullptr);
    EXPECT_STREQ(melee->Desc.GameName, "Cinder Melee");
    EXPECT_EQ(WinningConditionLine(melee->Desc), "Kills limit: 1");

    auto server = StartServer(true);
    server->GameList = Games;
    for (ServerInfo& g : server->GameList)
        g.SettingsPath = Dir + g.Name + ".mpgcfg";
    GSMP_Games screen(nullptr);
    ASSERT_NE(screen.mCurrent, nullptr);
    ASSERT_EQ(screen.mCurrent->mCaption, "Cinder Melee");
    std::vector<std::string> offered;
    for (int i = 0; i < screen.mWinning->mEntryCount; ++i)
        offered.emplace_back(screen.mWinning->mEntries[i].Text());
    EXPECT_EQ(offered, (std::vector<std::string>{"POINTS LIMIT", "KILLS LIMIT", "LAST TEAM STANDING"}));
    EXPECT_EQ(screen.mWinning->mSelected, 1);
    EXPECT_EQ(screen.mWinParam->Value(), 1);

    // The value goes with the limits and not with the last team standing (a game file that lets the
    // host choose).
    screen.mWork.StarredKeys |= starred::WinningCondition | starred::WinningConditionParam;
    screen.UpdateWidgets();
    for (const auto& [condition, valued] : {std::pair{0, true}, {1, true}, {2, false}}) {
        SCOPED_TRACE(offered[size_t(condition)]);
        screen.mWinning->SetSelected(condition);
        screen.OnCheckBoxChanged(screen.mWinning);
        EXPECT_EQ(screen.mWinParam->IsVisible(), valued);
    }
}

// Bravo reaches the melee's kills limit; Alpha, who joined, reads the condition in his lobby while the
// game runs and in his results, then who reached it, also after Bravo has left.
TEST_F(WinningConditionTest, AJoiningPlayerReadsTheConditionInHisLobbyAndWhoReachedItInHisResults)
{
    const ServerInfo* melee = Melee();
    ASSERT_NE(melee, nullptr);
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    ASSERT_TRUE(server->LaunchGame(*melee));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));
    NetGame = a.get();
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Step(lobby);
    EXPECT_EQ(lobby.mGameView->mCondition, "KILLS LIMIT: 1");
    lobby.mResults->Show();
    lobby.mResults->OnUpdate(0.02f, true);
    EXPECT_EQ(lobby.mResults->mOutcome, "KILLS LIMIT: 1");
    lobby.mResults->Close(false);

    // The referee's end: Bravo's kill, Bravo the winner, the game over.
    const uint32_t bravo = b->Own.PlayerId;
    server->FindPlayer(bravo)->Kills = 1;
    server->Block.Game.WinnerPlayer = bravo;
    server->EndGame();
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->Block.Game.GameState == GameFinished; }));
    Step(lobby);
    ASSERT_TRUE(lobby.mResults->IsOpen());
    lobby.mResults->OnUpdate(0.02f, true);
    EXPECT_EQ(lobby.mResults->mOutcome, "BRAVO REACHED 1 KILL");
    EXPECT_EQ(lobby.mGameView->mCondition, "KILLS LIMIT: 1") << "the finished game's condition";

    b->Leave();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->FindPlayer(bravo) == nullptr; }));
    lobby.mResults->OnUpdate(0.02f, true);
    EXPECT_EQ(lobby.mResults->mOutcome, "BRAVO REACHED 1 KILL") << "the winner who left is still named";
    lobby.Deactivate(false);
}

// The results' line for the ways a game ends, from the session block as it stands.
TEST_F(WinningConditionTest, TheResultsSayWhoReachedWhatEndedTheGame)
{
    struct Case {
        const char* what;
        int32_t state, condition, value;
        uint32_t winnerPlayer;
        int32_t winnerTeam;
        std::string line;
        bool twoTeams = false;
    };
    const Case cases[] = {
        {"running: the condition", GameRunning, WinByKills, 3, 0, 0, "Kills limit: 3"},
        {"running without a value", GameRunning, WinLastStanding, 7, 0, 0, "Last team standing"},
        {"no game", GameNone, WinByKills, 3, 0, 0, ""},
        {"a kills limit of several", GameFinished, WinByKills, 3, 0x11, 0, "Cyd reached 3 kills"},
        {"a points limit", GameFinished, WinByPoints, 1, 0x11, 0, "Cyd reached 1 point"},
        {"a limit without a value: what he holds", GameFinished, WinByPoints, 0, 0x11, 0, "Cyd reached 42 points"},
        {"the last standing", GameFinished, WinLastStanding, 0, 0x11, 0, "Cyd is the last standing"},
        {"a winning team", GameFinished, WinByKills, 5, 0, 2, "Ash reached 5 kills", true},
        {"a team game's team before its captain", GameFinished, WinByKills, 5, 0x11, 2, "Ash reached 5 kills", true},
        {"a one-team game's captain before the team", GameFinished, WinByKills, 5, 0x11, 1, "Cyd reached 5 kills"},
        {"a winning team without a name", GameFinished, WinByKills, 5, 0, 1, "Team A reached 5 kills", true},
        {"a winning team that is not in the game", GameFinished, WinByKills, 5, 0, 3, "No winner"},
        {"stopped without a winner", GameFinished, WinByKills, 5, 0, 0, "No winner"},
        {"a winner unknown to the session", GameFinished, WinByKills, 5, 0x99, 0, "No winner"},
        {"a condition the options do not offer", GameFinished, 9, 5, 0x11, 0, "Cyd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionBlock block{};
        std::strcpy(block.Game.GameName, "Cinder Melee");
        block.Game.GameState = c.state;
        block.Game.WinningCondition = c.condition;
        block.Game.WinningConditionParam = c.value;
        block.Game.WinnerPlayer = c.winnerPlayer;
        block.Game.WinnerTeam = c.winnerTeam;
        block.Game.Teams[1].Number = 1;
        block.Game.Teams[2].Number = c.twoTeams ? 2 : 0;
        std::strcpy(block.Game.Teams[2].Name, "Ash");
        block.Slots[4].PlayerId = 0x11;
        std::strcpy(block.Slots[4].Name, "Cyd");
        block.Slots[4].Gain = 42.7f;
        EXPECT_EQ(GameOutcomeLine(block, nullptr), c.line);
    }
}

}  // namespace
