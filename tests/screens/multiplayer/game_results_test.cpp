// The game results pop-up against sessions of this process over 127.0.0.1: its team lists follow the
// slots (a stable sort by points or kills, a player changing teams, a one-team game's centred list),
// the winners blink only once the game is over, and the tactical screen's own pop-up opens with Tab
// in a network game and by itself when the game ends under it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/network/net_fixture.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/input/gui_event.h"
#include "screens/multiplayer/results/game_results_popup.h"
#include "screens/popups/gui_popup.h"

namespace {

class NullQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

bool Opened(const GuiWidget* w) { return w->mOpenState == GuiOpen; }

class GameResults : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
        RegisterTacticalResults();
    }
    void TearDown() override
    {
        MakeTacticalResults = nullptr;
        NetGame = nullptr;
        NetFixture::TearDown();
    }
    static ServerInfo Game(bool twoTeams)
    {
        ServerInfo game;
        game.Name = "reef_duel";
        std::strcpy(game.Desc.GameName, "Reef Duel");
        std::strcpy(game.Desc.GameType, "Duel");
        game.Desc.Teams[1].Number = 1;
        std::strcpy(game.Desc.Teams[1].Name, "Reef");
        game.Desc.Teams[1].AvailShipValue = 500;
        if (twoTeams) {
            game.Desc.Teams[1].TeamChangeEnabled = 5.0f;
            game.Desc.Teams[2].Number = 2;
            std::strcpy(game.Desc.Teams[2].Name, "Shoal");
            game.Desc.Teams[2].TeamChangeEnabled = 5.0f;
            game.Desc.Teams[2].AvailShipValue = 500;
        }
        game.Desc.Duration = 600;
        game.Desc.JumpInTime = NeverTime;
        return game;
    }
    // The names in a team list (0: team A, 1: team B), top to bottom.
    static std::vector<std::string> Names(const GameResultsPopup& popup, int list)
    {
        std::vector<std::string> names;
        for (int i = 0; i < popup.mLists[list]->Count(); ++i)
            names.push_back(static_cast<GameResultsItem*>(popup.mLists[list]->Item(i))->mName);
        return names;
    }
    static void Score(GServer& server, uint32_t player, int32_t kills, float points)
    {
        PlayerSlot* slot = server.FindPlayer(player);
        ASSERT_NE(slot, nullptr);
        slot->Kills = kills;
        slot->Gain = points;
    }
};

TEST_F(GameResults, TheListsSortStablyAndFollowTeamChanges)
{
    std::strcpy(Settings.Multiplay_PlayerName, "Hosta");
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    ASSERT_TRUE(server->LaunchGame(Game(true)));
    const uint32_t host = server->Own.PlayerId, alpha = a->Own.PlayerId, bravo = b->Own.PlayerId;
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return server->FindPlayer(host) != nullptr; }));
    for (uint32_t p : {host, alpha, bravo})
        ASSERT_EQ(server->HandleTeam(p, 1, false), 0);
    // Alpha and Bravo tie on points; the host leads. Bravo has the most kills.
    Score(*server, host, 1, 80.9f);
    Score(*server, alpha, 0, 50.0f);
    Score(*server, bravo, 4, 50.0f);
    NetGame = server.get();

    GSBase owner(nullptr, "Owner");
    auto* popup = new GameResultsPopup(&owner);
    EXPECT_FALSE(popup->IsOpen()) << "made closed";
    popup->Show();
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(popup->mMode, 2);
    EXPECT_EQ(popup->mLabels[1]->mText.Text(), std::string("REEF DUEL"));
    EXPECT_EQ(popup->mLabels[2]->mText.Text(), std::string("DUEL"));
    EXPECT_EQ(Names(*popup, 0), (std::vector<std::string>{"Hosta", "Alpha", "Bravo"}));
    EXPECT_TRUE(Names(*popup, 1).empty());
    auto* top = static_cast<GameResultsItem*>(popup->mLists[0]->Item(0));
    EXPECT_EQ(top->mPoints, 80) << "points are shown truncated";

    // By kills (the bar's Cancel button): Bravo first, then Hosta; the others keep their order.
    popup->OnNotify(popup->mSortBar, PopupCancelEvent(), 0);
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(Names(*popup, 0), (std::vector<std::string>{"Bravo", "Hosta", "Alpha"}));
    // Back by points: equal points keep the order they had.
    popup->OnNotify(popup->mSortBar, PopupOkEvent(), 0);
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(Names(*popup, 0), (std::vector<std::string>{"Hosta", "Bravo", "Alpha"}));

    // Alpha changes to team B: he leaves list A and is the one row of list B.
    ASSERT_EQ(server->HandleTeam(alpha, 2, false), 0);
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(Names(*popup, 0), (std::vector<std::string>{"Hosta", "Bravo"}));
    EXPECT_EQ(Names(*popup, 1), (std::vector<std::string>{"Alpha"}));
    // Bravo follows him with more points: appended, then sorted to the top of list B.
    Score(*server, bravo, 4, 60.0f);
    ASSERT_EQ(server->HandleTeam(bravo, 2, false), 0);
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(Names(*popup, 1), (std::vector<std::string>{"Bravo", "Alpha"}));

    // Nothing blinks while the game runs, even with a winner named.
    server->Block.Game.WinnerTeam = 2;
    server->Block.Game.WinnerPlayer = bravo;
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(popup->mWinnerTeam, 0);
    EXPECT_EQ(popup->mWinnerPlayer, 0u);
    server->EndGame();
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(popup->mWinnerTeam, 2);
    EXPECT_EQ(popup->mWinnerPlayer, bravo);
}

TEST_F(GameResults, AOneTeamGameShowsOneListInTheMiddleAndNoSessionEmptiesIt)
{
    std::strcpy(Settings.Multiplay_PlayerName, "Hosta");
    auto server = StartServer(false);
    ASSERT_TRUE(server->LaunchGame(Game(true)));
    NetGame = server.get();
    GSBase owner(nullptr, "Owner");
    auto* popup = new GameResultsPopup(&owner);
    popup->Show();
    ASSERT_EQ(popup->mMode, 2);
    const float listLeft = popup->mLists[0]->mRect.Left, captionLeft = popup->mColumns[0][0]->mRect.Left;
    EXPECT_FLOAT_EQ(listLeft - popup->mContent.Left, 4.0f);

    server->AbortGame();
    ASSERT_TRUE(server->LaunchGame(Game(false)));
    popup->OnUpdate(0.02f, true);
    ASSERT_EQ(popup->mMode, 1);
    EXPECT_TRUE(Opened(popup->mLists[0]));
    EXPECT_FALSE(Opened(popup->mLists[1]));
    EXPECT_FALSE(Opened(popup->mColumns[1][0]));
    // List A stands in the middle of both lists' space (4 to 547 in the content), its captions moved
    // with it.
    EXPECT_FLOAT_EQ(popup->mLists[0]->mRect.Left - popup->mContent.Left, 150.0f);
    EXPECT_FLOAT_EQ(popup->mColumns[0][0]->mRect.Left - captionLeft, popup->mLists[0]->mRect.Left - listLeft);

    // Without a network game the lists empty and the texts go.
    NetGame = nullptr;
    popup->OnUpdate(0.02f, true);
    EXPECT_EQ(popup->mMode, 0);
    EXPECT_EQ(popup->mLists[0]->Count(), 0);
    EXPECT_FALSE(Opened(popup->mLists[0]));
    EXPECT_EQ(popup->mLabels[1]->mText.Text(), std::string());
}

TEST_F(GameResults, TheTacticalScreensResultsOpenWithTabAndWhenTheGameEnds)
{
    NullQueue queue;
    {
        // Outside a network game Tab opens nothing.
        GSTactical single(&queue);
        ASSERT_NE(single.mResults, nullptr);
        single.Show();
        single.OnPress({0, 0}, 9, 0);
        EXPECT_FALSE(single.mResults->ResultsOpen());
        single.Hide();
    }

    std::strcpy(Settings.Multiplay_PlayerName, "Hosta");
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(server->LaunchGame(Game(true)));
    const uint32_t host = server->Own.PlayerId, alpha = a->Own.PlayerId;
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return server->FindPlayer(host) != nullptr; }));
    ASSERT_EQ(server->HandleTeam(host, 1, false), 0);
    ASSERT_EQ(server->HandleTeam(alpha, 2, false), 0);
    Score(*server, alpha, 2, 75.0f);
    server->Block.Game.Teams[2].Kills = 2;
    server->Block.Game.Teams[2].Gain = 75.0f;
    // The client's screen: what it shows came over the network.
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] {
        const PlayerSlot* s = a->FindPlayer(alpha);
        return a->Block.Game.GameState == GameRunning && s && s->Team == 2 && s->Kills == 2;
    }));
    NetGame = a.get();

    GSTactical screen(&queue);
    screen.Show();
    auto* results = dynamic_cast<GameResultsPopup*>(screen.mResults);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->mOwner, &screen);
    screen.OnUpdate(0.02f, true);
    EXPECT_FALSE(results->IsOpen()) << "a running game opens nothing by itself";

    // Tab opens and closes the results, filled from the session.
    screen.OnPress({0, 0}, 9, 0);
    ASSERT_TRUE(results->IsOpen());
    EXPECT_EQ(Names(*results, 0), (std::vector<std::string>{"Hosta"}));
    EXPECT_EQ(Names(*results, 1), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(static_cast<GameResultsItem*>(results->mLists[1]->Item(0))->mKills, 2);
    screen.OnPress({0, 0}, 9, 0);
    EXPECT_FALSE(results->IsOpen());

    // The server names the winner and ends the game: the client's screen opens its results, and
    // the winners blink.
    server->Block.Game.WinnerTeam = 2;
    server->Block.Game.WinnerPlayer = alpha;
    server->EndGame();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameFinished; }));
    EXPECT_TRUE(a->ResultsPending);
    screen.OnUpdate(0.02f, true);
    ASSERT_TRUE(results->IsOpen());
    EXPECT_FALSE(a->ResultsPending) << "the results were shown";
    results->OnUpdate(0.02f, true);
    EXPECT_EQ(results->mWinnerTeam, 2);
    EXPECT_EQ(results->mWinnerPlayer, alpha);
    EXPECT_EQ(Names(*results, 1), (std::vector<std::string>{"Alpha"}));

    // Leaving the screen closes them; a screen shown after the end does not open them again.
    screen.Hide();
    EXPECT_FALSE(results->IsOpen());
    screen.Show();
    screen.OnUpdate(0.02f, true);
    EXPECT_FALSE(results->IsOpen());
    screen.Hide();
}

// The same pop-up as the player reaches it: keys and clicks go through the screen's routing (hot keys,
// the widget under the mouse, the keyboard focus) as the program's queue hands them. Tab closes what
// Tab opened wherever the mouse stands and after a click on the pop-up's own buttons; the close
// button closes it; Escape leaves for the lobby, and leaving the screen closes it.
GSTactical* LeavingScreen = nullptr;

TEST_F(GameResults, TheTacticalScreensResultsCloseByTabByTheirButtonAndByLeavingThroughTheScreensRouting)
{
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(server->LaunchGame(Game(false)));
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));
    NetGame = a.get();

    NullQueue queue;
    GSTactical screen(&queue);
    screen.mWidth = 1024;
    screen.mHeight = 768;
    screen.Show();
    auto* results = dynamic_cast<GameResultsPopup*>(screen.mResults);
    ASSERT_NE(results, nullptr);
    // Centred on the screen as the program's, whose size the screen has from its start; the pointer
    // shown, as the program's frame shows it.
    screen.ShowCursor();
    results->SetPosition({(1024 - GameResultsPopup::Width) / 2, (768 - GameResultsPopup::Height) / 2});
    auto send = [&](auto init) {
        GuiEvent e;
        init(e);
        return screen.HandleEvent(e);
    };
    auto key = [&](uint32_t code) { send([&](GuiEvent& e) { e.InitPress(code, 0); }); };
    auto moveTo = [&](GuiPoint p) { send([&](GuiEvent& e) { e.InitMouseMove(p, 0); }); };
    auto clickOn = [&](GuiWidget* w) {
        ASSERT_NE(w, nullptr);
        results->RefreshTree();
        const GuiRect r = w->mAbsRect;
        moveTo({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        send([](GuiEvent& e) { e.InitPress(GuiButtonLeft, 0); });
        send([](GuiEvent& e) { e.InitRelease(GuiButtonLeft, 0); });
    };
    auto frame = [&] { screen.Update(0.02f); };

    key(9);
    frame();
    ASSERT_TRUE(results->IsOpen());
    // The mouse over the pop-up, a click on its sort button: the sort changes, Tab still closes.
    clickOn(results->mSortBar ? results->mSortBar->mCancel : nullptr);
    frame();
    EXPECT_EQ(results->mSort, 2);
    EXPECT_TRUE(results->IsOpen());
    key(9);
    frame();
    EXPECT_FALSE(results->IsOpen()) << "Tab closes the results with the mouse over them";
    key(9);
    frame();
    ASSERT_TRUE(results->IsOpen());
    clickOn(results->mChildren->FindByName("CloseBtn"));
    frame();
    EXPECT_FALSE(results->IsOpen()) << "the close button closes them";

    // Escape in a network battle leads to the lobby; the screen left behind closes its results.
    key(9);
    frame();
    ASSERT_TRUE(results->IsOpen());
    LeavingScreen = &screen;
    ShowTacticalLobby = [] { LeavingScreen->Hide(); };
    key(27);
    ShowTacticalLobby = nullptr;
    LeavingScreen = nullptr;
    EXPECT_FALSE(results->IsOpen());
    EXPECT_EQ(TacticalReturnState, 2);
}

}  // namespace
