// The lobby against sessions of this process over 127.0.0.1: the player list follows the slots and
// teams (headers, order, players leaving while selected), team buttons and ship requests reach the
// server and its refusals show in the ship panel for ten seconds, the server's kick and ban buttons
// follow the selection, stopping a game turns the start/stop button into Back and opens the
// results, and what is typed after a game's end is gone from the lobby once the next game runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/network/mp_files.h"
#include "game/network/net_fixture.h"
#include "game/network/net_message.h"
#include "game/network/voice.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/windows/chat_history.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/results/game_results_popup.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"

namespace {

int32_t Answer = 3;
std::vector<std::string> Asked;
int32_t RecordLobbyQuestion(const char* text, int32_t)
{
    Asked.emplace_back(text ? text : "");
    return Answer;
}

std::string LobbyUpper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class Lobby : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        Asked.clear();
        Answer = 3;
        CampaignAsk = RecordLobbyQuestion;
        NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        NetGame = nullptr;
        NetFixture::TearDown();
    }
    static ServerInfo TwoTeams()
    {
        ServerInfo game;
        game.Name = "reef_duel";
        std::strcpy(game.Desc.GameName, "Reef Duel");
        std::strcpy(game.Desc.GameType, "Duel");
        game.Desc.Teams[1].Number = 1;
        std::strcpy(game.Desc.Teams[1].Name, "Reef");
        game.Desc.Teams[1].AvailShipValue = 500;
        game.Desc.Teams[2].Number = 2;
        std::strcpy(game.Desc.Teams[2].Name, "Shoal");
        game.Desc.Teams[2].TeamChangeEnabled = 5.0f;
        game.Desc.Teams[2].AvailShipValue = 500;
        game.Desc.Duration = 600;
        game.Desc.JumpInTime = NeverTime;
        return game;
    }
    // The rows of the player list: "A", "B", "-" for the headers, the player names for the players.
    static std::vector<std::string> Rows(GSMP_Lobby& lobby)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < lobby.mPlayers->Count(); ++i) {
            GuiListItem* item = lobby.mPlayers->Item(i);
            if (item->IsA(LobbyTeamHeader::Type())) {
                const int team = static_cast<LobbyTeamHeader*>(item)->mTeam;
                rows.push_back(team == 1 ? "A" : team == 2 ? "B" : "-");
            } else {
                rows.push_back(static_cast<LobbyPlayerItem*>(item)->mName);
            }
        }
        return rows;
    }
    static void Step(GSMP_Lobby& lobby, float dt = 0.02f)
    {
        lobby.OnUpdate(dt, true);
        lobby.mShips->OnUpdate(dt, true);
        for (int i = 0; i < lobby.mPlayers->Count(); ++i)
            lobby.mPlayers->Item(i)->Update(dt);
        lobby.OnUpdate(dt, false);
    }
};

TEST_F(Lobby, TheClientsListFollowsTheTeamsAndItsRequestsReachTheServer)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    ASSERT_TRUE(server->LaunchGame(TwoTeams()));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));
    NetGame = a.get();

    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Step(lobby);
    EXPECT_EQ(Rows(lobby), (std::vector<std::string>{"A", "B", "-", "ALPHA", "BRAVO"}));
    EXPECT_EQ(lobby.mButtons[1], nullptr);  // a client has no start/stop button
    EXPECT_EQ(lobby.mSelected, 0u);
    // Without a team nobody is selectable, and there is no battle to return to.
    EXPECT_FALSE(IsPlayerSelectable(b->Own.PlayerId));
    EXPECT_FALSE(lobby.mItems[0]->IsVisible());

    // Team A: the request goes to the server; the own player is selected once the team is his.
    lobby.RequestTeam(1);
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        Step(lobby);
        return lobby.mSelected == a->Own.PlayerId;
    }));
    EXPECT_EQ(Rows(lobby), (std::vector<std::string>{"A", "ALPHA", "B", "-", "BRAVO"}));
    EXPECT_TRUE(lobby.mShips->AvailableOpen());
    EXPECT_TRUE(lobby.mShips->FleetOpen());
    EXPECT_TRUE(lobby.mTeamChoice->mButtons[0]->IsActive());

    // The own team's button sends nothing.
    a->LastResult = -1;
    lobby.RequestTeam(1);
    Frames({server.get(), a.get(), b.get()}, 40);
    EXPECT_EQ(a->LastResult, -1);

    // A ship request the server refuses (no battle runs here): its answer shows in the ship panel and
    // goes after ten seconds.
    a->LastResult = 0;
    lobby.SendAddShip(0);
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->LastResult != 0; }));
    EXPECT_EQ(a->LastResult, ResultInvalid);
    Step(lobby);
    EXPECT_EQ(lobby.mShips->ReplyText(), LobbyUpper(TextTable.Get("mps_reply_99")));
    Step(lobby, 6.0f);
    EXPECT_FALSE(lobby.mShips->ReplyText().empty());
    Step(lobby, 6.0f);
    EXPECT_TRUE(lobby.mShips->ReplyText().empty());
    EXPECT_EQ(a->LastResult, 0);

    // Bravo in another team cannot be selected by a client; the server would refuse the request.
    EXPECT_FALSE(IsPlayerSelectable(b->Own.PlayerId));
    lobby.Deactivate(false);
}

TEST_F(Lobby, TheServerKicksTheSelectedPlayerAndLosesTheSelectionWhenHeLeaves)
{
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(server->LaunchGame(TwoTeams()));
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return server->FindPlayer(server->Own.PlayerId) != nullptr; }));
    NetGame = server.get();

    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Step(lobby);
    ASSERT_NE(lobby.mButtons[1], nullptr);
    ASSERT_NE(lobby.mSideButtons[0], nullptr);
    EXPECT_FALSE(lobby.mSideButtons[0]->IsVisible());
    // The server selects anyone; kick and ban show for another player only.
    lobby.SelectPlayer(server->Own.PlayerId);
    Step(lobby);
    EXPECT_FALSE(lobby.mSideButtons[0]->IsVisible());
    lobby.SelectPlayer(a->Own.PlayerId);
    Step(lobby);
    EXPECT_TRUE(lobby.mSideButtons[0]->IsVisible());
    EXPECT_TRUE(lobby.mSideButtons[1]->IsVisible());

    const uint32_t alpha = a->Own.PlayerId;
    lobby.KickSelected(false);
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] {
        Step(lobby);
        return server->FindPlayer(alpha) == nullptr;
    }));
    Step(lobby);
    EXPECT_EQ(lobby.mSelected, 0u);
    EXPECT_FALSE(lobby.mSideButtons[0]->IsVisible());
    for (const std::string& row : Rows(lobby))
        EXPECT_NE(row, "ALPHA");
    lobby.Deactivate(false);
}

TEST_F(Lobby, TheVoiceSwitchGivesAClientItsVoiceAtOnceAndTheServerLearnsIt)
{
    Settings.Multiplay_VoiceEnabled = 0;
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    NetGame = a.get();
    const uint32_t alpha = a->Own.PlayerId;
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Step(lobby);
    GuiButton* voice = lobby.mChatButtons[1];
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(voice->IsVisible());
    for (int on : {1, 0}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        voice->OnClick();
        EXPECT_EQ(Settings.Multiplay_VoiceEnabled, on);
        EXPECT_EQ(voice->IsActive(), on != 0);
        EXPECT_TRUE(Pump({server.get(), a.get()}, [&] {
            Step(lobby);
            const PlayerSlot* seen = server->FindPlayer(alpha);
            return (a->Voice != nullptr) == (on != 0) && seen && (seen->Voice != VoiceNone) == (on != 0);
        })) << "the client's voice and the server's slot of him follow the switch";
    }
    lobby.Deactivate(false);
}

TEST_F(Lobby, StoppingTheGameOpensTheResultsAndTurnsStartStopIntoBack)
{
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(server->LaunchGame(TwoTeams()));
    NetGame = server.get();
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Step(lobby);
    EXPECT_STREQ(lobby.mButtons[1]->mLabel.Text(), TextTable.Get("mpcap_lob_StopGame"));
    EXPECT_FALSE(lobby.mResults->IsOpen());

    // A refused confirmation does nothing; the confirmed one ends the game.
    Answer = 4;
    lobby.OnButton(1);
    EXPECT_EQ(server->Block.Game.GameState, GameRunning);
    Answer = 3;
    lobby.OnButton(1);
    EXPECT_EQ(server->Block.Game.GameState, GameFinished);
    EXPECT_TRUE(IsGameOver());
    Step(lobby);
    EXPECT_TRUE(lobby.mResults->IsOpen());
    EXPECT_STREQ(lobby.mButtons[1]->mLabel.Text(), TextTable.Get("mpcap_BtnBack"));
    EXPECT_EQ(lobby.mResults->mMode, 2);
    // Tab closes and opens the results.
    lobby.OnPress({0, 0}, 9, 0);
    EXPECT_FALSE(lobby.mResults->IsOpen());
    lobby.OnPress({0, 0}, 9, 0);
    EXPECT_TRUE(lobby.mResults->IsOpen());
    lobby.Deactivate(false);
}

// A client reads the results of the finished game in his lobby. When the game gives way to the next
// one, or the server drops it, the results it opened close instead of turning into the next game's
// empty table; Tab then shows the table of the game that runs now.
TEST_F(Lobby, AClientsResultsOfAFinishedGameCloseWhenTheGameGivesWay)
{
    enum Way { NextGame, Dropped };
    for (const Way way : {NextGame, Dropped}) {
        SCOPED_TRACE(way == NextGame ? "the next game" : "the game dropped");
        auto server = StartServer(false);
        auto a = NewClient("ID-A");
        ASSERT_TRUE(Join(*a, *server, "Alpha"));
        ASSERT_TRUE(server->LaunchGame(TwoTeams()));
        const uint32_t alpha = a->Own.PlayerId;
        ASSERT_EQ(server->HandleTeam(alpha, 2, false), 0);
        ASSERT_TRUE(Pump({server.get(), a.get()}, [&] {
            const PlayerSlot* s = a->FindPlayer(alpha);
            return a->Block.Game.GameState == GameRunning && s && s->Team == 2;
        }));
        NetGame = a.get();
        GSMP_Lobby lobby(nullptr);
        lobby.Activate(false);
        Step(lobby);
        EXPECT_FALSE(lobby.mResults->IsOpen());

        // The game ends: the client's lobby opens its results, with the player in his team's list.
        server->EndGame();
        ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameFinished; }));
        Step(lobby);
        ASSERT_TRUE(lobby.mResults->IsOpen());
        lobby.mResults->OnUpdate(0.02f, true);
        ASSERT_EQ(lobby.mResults->mLists[1]->Count(), 1);

        // The finished game gives way: its results close with it.
        if (way == NextGame) {
            ASSERT_TRUE(server->LaunchGame(TwoTeams()));
            ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));
        } else {
            server->AbortGame();
            ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameNone; }));
        }
        Step(lobby);
        EXPECT_FALSE(lobby.mResults->IsOpen());
        // Tab shows the table of the game there is now.
        lobby.OnPress({0, 0}, 9, 0);
        EXPECT_TRUE(lobby.mResults->IsOpen());
        lobby.Deactivate(false);
        NetGame = nullptr;
    }
}

TEST_F(Lobby, EnterWithAnEmptyChatLineOnlyDropsTheFocus)
{
    auto server = StartServer(false);
    NetGame = server.get();
    Settings.Multiplay_ChatEnabled = 1;
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Chat.clear();
    lobby.OnPress({0, 0}, 13, 0);
    EXPECT_TRUE(lobby.mChatInput->mFlags & GuiFlagFocus);
    lobby.OnPress({0, 0}, 13, 0);
    EXPECT_FALSE(lobby.mChatInput->mFlags & GuiFlagFocus);
    Frames({server.get()}, 10);
    EXPECT_TRUE(Chat.empty());
    lobby.Deactivate(false);
}

// A line typed into a client's chat and sent with Enter reaches the server's player; the server's ban
// button drops the selected player, puts him on the ban list and loses the selection.
TEST_F(Lobby, AChatLineReachesTheServersPlayerAndTheBanButtonBansTheSelectedPlayer)
{
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(server->LaunchGame(TwoTeams()));
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));
    Settings.Multiplay_ChatEnabled = 1;
    const uint32_t alpha = a->Own.PlayerId;
    {
        NetGame = a.get();
        GSMP_Lobby lobby(nullptr);
        lobby.Activate(false);
        Step(lobby);
        Chat.clear();
        lobby.OnPress({0, 0}, 13, 0);
        ASSERT_TRUE(lobby.mChatInput->mFlags & GuiFlagFocus);
        lobby.mChatInput->SetText("Reef at dawn");
        const std::string typed = lobby.mChatInput->Text().Text();  // as the field keeps it
        lobby.OnPress({0, 0}, 13, 0);
        EXPECT_TRUE(lobby.mChatInput->Text().Empty());
        EXPECT_TRUE(Pump({server.get(), a.get()}, [&] {
            for (const auto& [from, line] : Chat)
                if (from == alpha && line == typed)
                    return true;
            return false;
        }));
        lobby.Deactivate(false);
    }

    NetGame = server.get();
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    Step(lobby);
    lobby.SelectPlayer(alpha);
    Step(lobby);
    ASSERT_NE(lobby.mSideButtons[1], nullptr);
    ASSERT_TRUE(lobby.mSideButtons[1]->IsVisible());
    lobby.mSideButtons[1]->OnClick();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] {
        Step(lobby);
        return server->FindPlayer(alpha) == nullptr;
    }));
    Step(lobby);
    EXPECT_EQ(lobby.mSelected, 0u);
    EXPECT_FALSE(lobby.mSideButtons[1]->IsVisible());
    std::vector<BanEntry> bans;
    ASSERT_TRUE(LoadBanList((Dir + "bans.dat").c_str(), bans));
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_STREQ(bans[0].Identifier, "ID-A");
    lobby.Deactivate(false);
}

// Lines typed after a game's end belong to no game. A guest's lobby stays through the end and the
// next launch: the lines sent between the games and the line he left half typed are gone once the
// next game runs, while a line sent right after the launch, handled in the same frame as the launch,
// stays, and so does what he types from then on. The host's lobby is made again for the next game:
// his own line sent after the end is gone from it.
TEST_F(Lobby, LinesTypedAfterAGamesEndAreGoneFromTheNextGamesLobbyAndItsOwnLinesStay)
{
    Settings.Multiplay_ChatEnabled = 1;
    auto history = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < ChatHistory.mCount; ++i)
            lines.push_back(ChatHistory.mLines[i].Text);
        return lines;
    };
    auto arrived = [&](const std::string& line) {
        const std::vector<std::string> lines = history();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    {
        SCOPED_TRACE("a guest of a dedicated server");
        auto server = StartServer(true);
        auto a = NewClient("ID-A");
        auto b = NewClient("ID-B");
        ASSERT_TRUE(Join(*a, *server, "Alpha"));
        ASSERT_TRUE(Join(*b, *server, "Bravo"));
        ASSERT_TRUE(server->LaunchGame(TwoTeams()));
        ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));
        // From here on Alpha's chat lines go to the chat history: only while his program runs its
        // frames (Bravo's, in the same process, adds what he receives too).
        ChatHistory.Clear();
        bool alphas = false;
        NetFlow.ChatLine = [&alphas](uint32_t player, const char* line) {
            if (alphas)
                ChatHistory.Add(player, line);
        };
        NetGame = a.get();
        GSMP_Lobby lobby(nullptr);
        lobby.Activate(false);
        Step(lobby);

        server->EndGame();
        ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->Block.Game.GameState == GameFinished; }));
        b->SendChat(-1, "late from bravo");
        alphas = true;
        ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return arrived("late from bravo"); }));
        lobby.OnPress({0, 0}, 13, 0);
        lobby.mChatInput->SetText("HALF TYPED");
        Step(lobby);
        EXPECT_EQ(history(), (std::vector<std::string>{"late from bravo"})) << "between the games the lines show";
        EXPECT_STREQ(lobby.mChatInput->Text().Text(), "HALF TYPED");

        // The next game: Bravo sends a line as soon as he sees it run. Alpha's program takes the launch
        // and the line in the frames that follow (most likely in one drain), his lobby after them.
        alphas = false;
        ASSERT_TRUE(server->LaunchGame(TwoTeams()));
        ASSERT_TRUE(Pump({server.get(), b.get()}, [&] { return b->Block.Game.GameState == GameRunning; }));
        b->SendChat(-1, "next game bravo");
        Frames({server.get(), b.get()}, 20);
        alphas = true;
        ASSERT_TRUE(Pump({server.get(), a.get()},
                         [&] { return a->Block.Game.GameState == GameRunning && arrived("next game bravo"); }));
        Step(lobby);
        EXPECT_EQ(history(), (std::vector<std::string>{"next game bravo"}));
        EXPECT_TRUE(lobby.mChatInput->Text().Empty());
        EXPECT_TRUE(lobby.mChatInput->mFlags & GuiFlagFocus) << "he types on";
        lobby.mChatInput->SetText("TYPED IN THE NEXT GAME");
        Step(lobby);
        EXPECT_STREQ(lobby.mChatInput->Text().Text(), "TYPED IN THE NEXT GAME");
        EXPECT_EQ(history(), (std::vector<std::string>{"next game bravo"}));
        lobby.Deactivate(false);
        NetGame = nullptr;
        NetFlow.ChatLine = nullptr;
    }
    {
        SCOPED_TRACE("the host");
        auto server = StartServer(false);
        NetGame = server.get();
        ASSERT_TRUE(Pump({server.get()}, [&] { return server->FindPlayer(server->Own.PlayerId) != nullptr; }));
        ASSERT_TRUE(server->LaunchGame(TwoTeams()));
        ChatHistory.Clear();
        NetFlow.ChatLine = [](uint32_t player, const char* line) { ChatHistory.Add(player, line); };
        {
            GSMP_Lobby lobby(nullptr);
            lobby.Activate(false);
            Step(lobby);
            server->EndGame();
            Step(lobby);
            lobby.OnPress({0, 0}, 13, 0);
            lobby.mChatInput->SetText("HOST AFTER THE END");
            lobby.OnPress({0, 0}, 13, 0);
            ASSERT_TRUE(Pump({server.get()}, [&] { return arrived("HOST AFTER THE END"); }));
            Step(lobby);
            lobby.Deactivate(false);
        }
        // Back to the game options, and the next game from there.
        server->AbortGame();
        ASSERT_TRUE(server->LaunchGame(TwoTeams()));
        GSMP_Lobby lobby(nullptr);
        lobby.Activate(false);
        Step(lobby);
        EXPECT_TRUE(history().empty()) << history().front();
        lobby.OnPress({0, 0}, 13, 0);
        lobby.mChatInput->SetText("HOST IN THE NEXT GAME");
        lobby.OnPress({0, 0}, 13, 0);
        ASSERT_TRUE(Pump({server.get()}, [&] { return arrived("HOST IN THE NEXT GAME"); }));
        Step(lobby);
        EXPECT_EQ(history(), (std::vector<std::string>{"HOST IN THE NEXT GAME"}));
        lobby.Deactivate(false);
        NetFlow.ChatLine = nullptr;
    }
    ChatHistory.Clear();
}

}  // namespace
