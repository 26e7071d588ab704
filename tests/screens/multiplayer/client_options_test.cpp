// The client-options pop-up of a menu screen: made once on first use, filled from the multiplayer
// settings when it opens, hiding the screen's main buttons and menu items while open, and telling the
// screen when it closes (the screen takes that notification); the console's "mpoptions" opens it on
// the current menu screen only.
#include <gtest/gtest.h>

#include <cstring>

#include "basic/core/settings.h"
#include "game/flow/console_commands.h"
#include "newgui/screen/gs_menu_base.h"
#include "screens/multiplayer/client_options_popup.h"
#include "script/text/debug_console.h"

namespace {

class Menu : public GSMenuBase {
public:
    Menu() : GSMenuBase(nullptr, "menu")
    {
        mLeftMode = 1;
        mItemCount = 2;
        mItemCaptions[0].AssignCStr("one");
        mItemCaptions[1].AssignCStr("two");
        Refresh();
    }
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override
    {
        const bool taken = GSMenuBase::OnNotify(sender, id, data);
        Taken += taken ? 1 : 0;
        return taken;
    }
    int Taken = 0;
};

TEST(ClientOptions, OpeningHidesTheMenuAndClosingShowsItAndTellsTheScreen)
{
    const SettingsRecord kept = Settings;
    std::strcpy(Settings.Multiplay_PlayerName, "Vesk");
    Settings.Multiplay_PlayerFace = 4;
    Settings.Multiplay_VoiceEnabled = 1;
    {
        Menu menu;
        menu.Activate(false);
        EXPECT_EQ(menu.mClientOptions, nullptr);
        ShowClientOptions(&menu);
        auto* popup = static_cast<ClientOptionsPopup*>(menu.mClientOptions);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->mOpenState, GuiOpen);
        EXPECT_EQ(popup->mPlayerName, "Vesk");
        EXPECT_EQ(popup->mPlayerFace, 4);
        EXPECT_EQ(popup->mVoiceEnabled, 1);
        EXPECT_FALSE(menu.mButtons[0]->IsVisible());
        EXPECT_FALSE(menu.mItems[1]->IsVisible());

        // Settings changed while it is closed are read again when it opens; it is made only once.
        popup->Close(false);
        EXPECT_EQ(menu.Taken, 1);
        EXPECT_TRUE(menu.mButtons[0]->IsVisible());
        EXPECT_TRUE(menu.mItems[0]->IsVisible());
        std::strcpy(Settings.Multiplay_PlayerName, "Orrin");
        ShowClientOptions(&menu);
        EXPECT_EQ(menu.mClientOptions, popup);
        EXPECT_EQ(popup->mPlayerName, "Orrin");
        // Closing twice tells the screen once.
        popup->Close(false);
        popup->Close(false);
        EXPECT_EQ(menu.Taken, 2);
        // Another widget's notification is not the screen's to take.
        EXPECT_FALSE(menu.GSMenuBase::OnNotify(menu.mButtons[0], ClientOptionsPopup::ClosedNotification, 0));
        menu.Deactivate(false);
    }
    Settings = kept;
}

TEST(ClientOptions, TheConsoleOpensItOnTheCurrentMenuScreenOnly)
{
    RegisterClientOptionsCommand();
    ASSERT_NE(ConsoleGameHooks.ShowClientOptions, nullptr);
    // Without a menu screen nothing happens.
    ConsoleGameHooks.ShowClientOptions();
    Menu menu;
    ConsoleGameHooks.ShowClientOptions();
    EXPECT_EQ(menu.mClientOptions, nullptr) << "the screen is not the current one";
    menu.Activate(false);
    ConsoleGameHooks.ShowClientOptions();
    ASSERT_NE(menu.mClientOptions, nullptr);
    EXPECT_EQ(menu.mClientOptions->mOpenState, GuiOpen);
    menu.Deactivate(false);
}

}  // namespace
