// The word "IP" typed on the server browser of the running game (the window's key capture hands the
// typed word to the game) opens the browser's fields for joining a server by its address.
#include <gtest/gtest.h>

#include "battle_game_fixture.h"
#include "screens/multiplayer/browser/gsmp_server_browser.h"

namespace {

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
    // Another word does nothing.
    EXPECT_FALSE(game->OnKeyText("IPX"));
    EXPECT_FALSE(browser->mDirect);
    EXPECT_TRUE(game->OnKeyText("IP"));
    game->Update(0.02f);
    EXPECT_TRUE(browser->mDirect);
}

}  // namespace
