// The word "IP" typed in the running game: the window's key capture (Shift and Ctrl held, Tab pressed,
// the letters, Tab released) hands the word to the game, which gives it to the current screen. On the
// server browser it opens the fields for joining a server by its address; on the game options and the
// lobby of a hosted game it shows the server's own addresses in the screen's message box. Another word
// does nothing.
#include <initializer_list>
#include <string>

#include "battle_game_fixture.h"
#include "game/network/server.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/windows/message_box.h"
#include "platform/system/key_codes.h"
#include "platform/window/message_source.h"
#include "screens/multiplayer/browser/gsmp_server_browser.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "support/loopback_server.h"

namespace {

void Key(Game* game, bool down, uint64_t code)
{
    WindowMessage m;
    m.Message = down ? msg::KeyDown : msg::KeyUp;
    m.WParam = code;
    m.LParam = 1;
    game->Messages()->InjectInput(m);
}

// The player types the word with the key capture, then presses and releases the keys after it (the
// answer to a box the word opens); the game takes the window's messages.
void TypeWord(Game* game, const char* word, std::initializer_list<key::Code> after = {})
{
    Key(game, true, key::Shift);
    Key(game, true, key::Control);
    Key(game, true, key::Tab);
    for (const char* c = word; *c; ++c) {
        Key(game, true, key::Letter(*c));
        Key(game, false, key::Letter(*c));
    }
    Key(game, false, key::Tab);
    Key(game, false, key::Control);
    Key(game, false, key::Shift);
    for (key::Code k : after) {
        Key(game, true, k);
        Key(game, false, k);
    }
    game->PumpMessages();
    game->Update(0.02f);
}

class TypedAddressWord : public BattleGameTest {
protected:
    TypedAddressWord() { StartLine = "/c mpclient"; }
};

TEST_F(TypedAddressWord, IpOnTheBrowserOpensTheAddressFields)
{
    ASSERT_NE(TheGameState, nullptr);
    game->Update(0.02f);
    GSMP_ServerBrowser* browser = ServerBrowserScreen;
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(TheGameState->Mode, ModeServerBrowser);
    EXPECT_FALSE(browser->mDirect);
    // Another word, also one that begins with the two letters, does nothing.
    TypeWord(game, "IPX");
    EXPECT_FALSE(browser->mDirect);
    TypeWord(game, "IP");
    EXPECT_TRUE(browser->mDirect);
    EXPECT_TRUE(browser->mAddress->IsVisible());
    EXPECT_EQ(TheGameState->Mode, ModeServerBrowser);
}

class TypedAddressWordOnTheHost : public BattleGameTest {
protected:
    TypedAddressWordOnTheHost() { StartLine = "/c mpserver"; }
};

TEST_F(TypedAddressWordOnTheHost, IpOnTheGameOptionsAndTheLobbyShowsTheServersAddresses)
{
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_EQ(TheGameState->Mode, ModeStartServer);
    GSMP_StartServer* start = StartServerScreen;
    ASSERT_NE(start, nullptr);
    const int port = ulvax::test::FreeUdpPort();
    ASSERT_GT(port, 0);
    start->mPort->mCheckBox->SetTicked(true);
    start->mPort->SetValue(port);
    start->OnMenuItem(0);
    game->Update(0.02f);
    ASSERT_NE(NetServer, nullptr);
    const std::string addresses = NetServer->LocalAddresses(" ,");
    ASSERT_FALSE(addresses.empty());

    struct Case {
        const char* Name;
        int Mode;
        GSBase* (*Screen)();
    };
    const Case cases[] = {
        {"game options", ModeGames, [] { return static_cast<GSBase*>(GamesScreen); }},
        {"lobby", ModeLobby, [] { return static_cast<GSBase*>(LobbyScreen); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Mode == ModeLobby) {
            // The game options start the selected game, which leads to the lobby.
            ASSERT_NE(GamesScreen, nullptr);
            GamesScreen->OnMenuItem(0);
            game->Update(0.02f);
        }
        ASSERT_EQ(TheGameState->Mode, c.Mode);
        GSBase* screen = c.Screen();
        ASSERT_NE(screen, nullptr);
        MessageBoxWnd* box = FindMessageBox(screen);
        ASSERT_NE(box, nullptr) << "the screen has a message box";
        box->mText.AssignCStr("");
        box->mLastAnswer = 0;

        TypeWord(game, "IPX");
        EXPECT_STREQ(box->mText.Text(), "") << "another word shows nothing";
        EXPECT_EQ(box->mLastAnswer, 0);

        // The box waits for the player's answer; Return closes it and the screen goes on.
        TypeWord(game, "IP", {key::Enter});
        EXPECT_EQ(std::string(box->mText.Text()), addresses);
        EXPECT_NE(box->mLastAnswer, 0) << "the box was answered";
        EXPECT_EQ(box->mOpenState, GuiClosed);
        EXPECT_EQ(game->ModalDepth, 0);
        EXPECT_EQ(TheGameState->Mode, c.Mode);
    }
}

}  // namespace
