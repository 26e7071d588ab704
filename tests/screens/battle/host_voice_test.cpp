// The host's voice in the running game. The server that the start-server screen starts makes the host's
// voice when the settings have it on, and none when off; the lobby's voice switch, clicked with the
// mouse, turns the setting over, stores it and makes or releases the voice at once, and the server's
// slot of the host shows what he has.
#include <chrono>
#include <functional>
#include <thread>

#include "battle_game_fixture.h"
#include "game/network/server.h"
#include "game/network/voice.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "platform/window/message_source.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "support/loopback_server.h"

namespace {

class HostVoice : public BattleGameTest {
protected:
    HostVoice() { StartLine = "/c mpserver"; }

    // The player presses start on the start-server screen with the voice setting given.
    void StartHosting(int voice)
    {
        ASSERT_NE(TheGameState, nullptr);
        ASSERT_EQ(TheGameState->Mode, ModeStartServer);
        GSMP_StartServer* start = StartServerScreen;
        ASSERT_NE(start, nullptr);
        Settings.Multiplay_VoiceEnabled = voice;
        const int port = ulvax::test::FreeUdpPort();
        ASSERT_GT(port, 0);
        start->mPort->mCheckBox->SetTicked(true);
        start->mPort->SetValue(port);
        start->OnMenuItem(0);
        game->Update(0.02f);
        ASSERT_NE(NetServer, nullptr);
        ASSERT_EQ(TheGameState->Mode, ModeGames);
    }
    // Runs the game's frames until the condition holds (a bounded count); false when it never did.
    bool RunUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            game->Update(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The server's slot of its own player: the server's network thread makes him after the start.
    static const PlayerSlot* OwnSlot() { return NetServer->FindPlayer(NetServer->Own.PlayerId); }
    // The host talks: he has his voice and his server's slot of him shows it.
    static bool Talks()
    {
        const PlayerSlot* own = OwnSlot();
        return NetServer->Voice && own && own->Voice != VoiceNone;
    }
    // The host is silent: no voice, none on its way, and his slot shows none.
    static bool Silent()
    {
        const PlayerSlot* own = OwnSlot();
        return !NetServer->Voice && !NetServer->VoiceCreatePending && own && own->Voice == VoiceNone;
    }
    // The player clicks the widget with the mouse, through the window's messages.
    void Click(GuiWidget* w)
    {
        const int x = int((w->mAbsRect.Left + w->mAbsRect.Right) / 2);
        const int y = int((w->mAbsRect.Top + w->mAbsRect.Bottom) / 2);
        for (uint32_t m : {msg::MouseMove, msg::LButtonDown, msg::LButtonUp}) {
            WindowMessage message;
            message.Message = m;
            message.WParam = m == msg::LButtonDown ? 1 : 0;
            message.LParam = MakePointParam(x, y);
            game->Messages()->InjectInput(message);
        }
        game->PumpMessages();
        game->Update(0.02f);
    }
    // What the settings file holds for the voice.
    static int StoredVoice()
    {
        SettingsRecord stored;
        EXPECT_TRUE(stored.Load());
        return stored.Multiplay_VoiceEnabled;
    }
};

TEST_F(HostVoice, TheServerStartMakesTheVoiceTheSettingsHave)
{
    StartHosting(1);
    EXPECT_TRUE(RunUntil(Talks));
}

TEST_F(HostVoice, TheLobbySwitchTurnsTheVoiceOnAndOffAtOnce)
{
    StartHosting(0);
    ASSERT_TRUE(RunUntil([] { return OwnSlot() != nullptr; }));
    EXPECT_TRUE(Silent()) << "no voice while the settings have none";
    ASSERT_NE(GamesScreen, nullptr);
    GamesScreen->OnMenuItem(0);
    game->Update(0.02f);
    ASSERT_EQ(TheGameState->Mode, ModeLobby);
    GSMP_Lobby* lobby = LobbyScreen;
    ASSERT_NE(lobby, nullptr);
    GuiButton* voice = lobby->mChatButtons[1];
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(voice->IsVisible());

    for (int on : {1, 0, 1}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        Click(voice);
        EXPECT_EQ(Settings.Multiplay_VoiceEnabled, on);
        EXPECT_EQ(voice->IsActive(), on != 0) << "the switch shows the setting";
        EXPECT_EQ(StoredVoice(), on) << "the setting is stored";
        if (on) {
            EXPECT_TRUE(RunUntil(Talks));
        } else {
            EXPECT_EQ(NetServer->Voice, nullptr) << "released in the frame of the click";
            EXPECT_TRUE(RunUntil(Silent));
        }
    }
}

}  // namespace
