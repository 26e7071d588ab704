// The client-options pop-up of a menu screen: made once on first use, filled from the multiplayer
// settings each time it opens (Cancel drops every change), storing them on OK (not with a name that
// cannot be sent), hiding the screen's main buttons and menu items while open and telling the screen
// when it closes; the console's "mpoptions" opens it on the current menu screen only. The face
// chooser's row holds only the portraits that exist.
#include <gtest/gtest.h>

#include <cstring>

#include "basic/core/settings.h"
#include "game/flow/console_commands.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/screen/gs_menu_base.h"
#include "platform/system/settings_store.h"
#include "screens/multiplayer/client_options_popup.h"
#include "screens/popups/npc_chooser.h"
#include "script/text/debug_console.h"
#include "support/test_paths.h"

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
        Taken += taken && id == PopupClosedEvent() ? 1 : 0;
        return taken;
    }
    int Taken = 0;
};

class ClientOptions : public testing::Test {
protected:
    void SetUp() override
    {
        Kept = Settings;
        SetSettingsPath((ulvax::test::ScratchDir("client_options") / "settings.ini").c_str());
        std::strcpy(Settings.Multiplay_PlayerName, "Vesk");
        Settings.Multiplay_PlayerFace = 4;
        Settings.Multiplay_VoiceEnabled = 1;
        Settings.Multiplay_ChatEnabled = 0;
        Settings.Multiplay_Port = 0;
        Settings.Multiplay_MasterClientPort = 2500;
        Settings.Sound_Levels[4] = 0.37f;
    }
    void TearDown() override
    {
        SetSettingsPath(nullptr);
        Settings = Kept;
    }
    ClientOptionsPopup* Open(Menu& menu)
    {
        ShowClientOptions(&menu);
        return static_cast<ClientOptionsPopup*>(menu.mClientOptions);
    }
    SettingsRecord Kept;
};

TEST_F(ClientOptions, OpeningFillsItFromTheSettingsAndHidesTheMenu)
{
    Menu menu;
    menu.Activate(false);
    EXPECT_EQ(menu.mClientOptions, nullptr);
    ClientOptionsPopup* popup = Open(menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_STREQ(popup->mName->Text().Text(), "Vesk");
    EXPECT_EQ(popup->mFace->Selected(), 4);
    EXPECT_EQ(popup->mVoice->mSelected, 1);
    EXPECT_EQ(popup->mChat->mSelected, 0);
    // A port of 0 is no own port: OFF, its editor hidden; a set one shows with its number.
    EXPECT_EQ(popup->mCustomPort->mSelected, 0);
    EXPECT_FALSE(popup->mPort->IsVisible());
    EXPECT_EQ(popup->mCustomMasterPort->mSelected, 1);
    EXPECT_TRUE(popup->mMasterPort->IsVisible());
    EXPECT_EQ(popup->mMasterPort->Value(), 2500);
    EXPECT_EQ(popup->mVolume->Value(), 37.0f);
    EXPECT_FALSE(menu.mButtons[0]->IsVisible());
    EXPECT_FALSE(menu.mItems[1]->IsVisible());

    // Cancel after changing everything leaves the settings as they were; it tells the screen once.
    popup->mName->SetText("Orrin");
    popup->mVoice->SetSelected(0);
    popup->mCustomPort->SetSelected(1);
    popup->mPort->SetValue(4000);
    popup->mVolume->SetValueClamped(80, false);
    popup->mFace->Select(2);
    EXPECT_TRUE(popup->OnNotify(popup->mBar, PopupCancelEvent(), 0));
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(menu.Taken, 1);
    EXPECT_TRUE(menu.mButtons[0]->IsVisible());
    EXPECT_TRUE(menu.mItems[0]->IsVisible());
    EXPECT_STREQ(Settings.Multiplay_PlayerName, "Vesk");
    EXPECT_EQ(Settings.Multiplay_PlayerFace, 4);
    EXPECT_EQ(Settings.Multiplay_Port, 0);
    // The next Open shows the stored values again; the pop-up is made only once.
    EXPECT_EQ(Open(menu), popup);
    EXPECT_STREQ(popup->mName->Text().Text(), "Vesk");
    EXPECT_EQ(popup->mVolume->Value(), 37.0f);
    menu.Deactivate(false);
}

TEST_F(ClientOptions, OkStoresTheValuesButNoNameThatCannotBeSent)
{
    Menu menu;
    menu.Activate(false);
    ClientOptionsPopup* popup = Open(menu);
    // Names that are refused: OK leaves the pop-up open and the settings unchanged.
    for (const char* name : {"", "   ", " Orrin", "Orrin "}) {
        SCOPED_TRACE(name);
        popup->mName->SetText(name);
        EXPECT_TRUE(popup->OnNotify(popup->mBar, PopupOkEvent(), 0));
        EXPECT_TRUE(popup->IsOpen());
        EXPECT_STREQ(Settings.Multiplay_PlayerName, "Vesk");
    }
    // Typing stops at 12 characters.
    popup->mName->SetText("");
    for (const char* c = "Orrin of the Watch"; *c; ++c)
        popup->mName->InsertChar(uint8_t(*c));
    EXPECT_STREQ(popup->mName->Text().Text(), "Orrin of the");
    popup->mFace->Select(2);
    popup->mVoice->SetSelected(0);
    popup->mChat->SetSelected(1);
    // A hidden port editor's number is not stored: OFF stores 0.
    popup->mPort->SetValue(4000);
    popup->mCustomMasterPort->SetSelected(0);
    popup->mVolume->SetValueClamped(80, false);
    EXPECT_TRUE(popup->OnNotify(popup->mBar, PopupOkEvent(), 0));
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_STREQ(Settings.Multiplay_PlayerName, "Orrin of the");
    EXPECT_EQ(Settings.Multiplay_PlayerFace, 2);
    EXPECT_EQ(Settings.Multiplay_VoiceEnabled, 0);
    EXPECT_EQ(Settings.Multiplay_ChatEnabled, 1);
    EXPECT_EQ(Settings.Multiplay_Port, 0);
    EXPECT_EQ(Settings.Multiplay_MasterClientPort, 0);
    EXPECT_FLOAT_EQ(Settings.Sound_Levels[4], 0.8f);
    menu.Deactivate(false);
}

TEST_F(ClientOptions, ThePortSelectorShowsItsEditor)
{
    Menu menu;
    menu.Activate(false);
    ClientOptionsPopup* popup = Open(menu);
    popup->mCustomPort->SetSelected(1);
    EXPECT_TRUE(popup->OnNotify(popup->mCustomPort, GuiEv_OptionChanged, 0));
    EXPECT_TRUE(popup->mPort->IsVisible());
    popup->mCustomMasterPort->SetSelected(0);
    EXPECT_TRUE(popup->OnNotify(popup->mCustomMasterPort, GuiEv_OptionChanged, 0));
    EXPECT_FALSE(popup->mMasterPort->IsVisible());
    EXPECT_TRUE(popup->mPort->IsVisible());
    popup->mPort->SetValue(3100);
    EXPECT_TRUE(popup->OnNotify(popup->mBar, PopupOkEvent(), 0));
    EXPECT_EQ(Settings.Multiplay_Port, 3100);
    menu.Deactivate(false);
}

TEST_F(ClientOptions, WithoutPortraitsTheFaceRowIsEmptyAndDoesNotScroll)
{
    Menu menu;
    menu.Activate(false);
    ClientOptionsPopup* popup = Open(menu);
    NpcChooserPopup* face = popup->mFace;
    EXPECT_EQ(face->ButtonCount(), 0);
    EXPECT_EQ(face->mSlider->mMax, 0.0f) << "fewer portraits than the strip holds do not scroll";
    // A stored face whose portrait is missing stays chosen with an empty box.
    face->Select(4);
    EXPECT_EQ(face->Selected(), 4);
    EXPECT_EQ(face->mChosen, nullptr);
    face->Select(-7);
    EXPECT_EQ(face->Selected(), -1);
    menu.Deactivate(false);
}

TEST_F(ClientOptions, TheConsoleOpensItOnTheCurrentMenuScreenOnly)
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
