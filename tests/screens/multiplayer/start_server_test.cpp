// The start-server screen: filled from the settings, storing what the player set (no password while
// its use is off, port 0 with the box cleared), refusing an empty or unconfirmed password with a
// message and storing nothing then, and giving every field its enabled state back after the client
// options closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "platform/system/settings_store.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "screens/popups/campaign_popups.h"
#include "screens/popups/gui_popup.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"

namespace {

std::vector<std::string> StartTold;
int32_t RecordStartQuestion(const char* text, int32_t)
{
    StartTold.emplace_back(text ? text : "");
    return 1;
}

class StartServer : public testing::Test {
protected:
    void SetUp() override
    {
        Kept = Settings;
        SetSettingsPath((ulvax::test::ScratchDir("start_server") / "settings.ini").c_str());
        Settings.Multiplay_HostInternet = 1;
        std::strcpy(Settings.Multiplay_HostName, "Ember Hall");
        std::strcpy(Settings.Multiplay_HostDescr, "cinder games");
        std::strcpy(Settings.Multiplay_HostPassword, "ash");
        Settings.Multiplay_Port = 2400;
        Settings.Multiplay_HostMaxPlayers = 6;
        StartTold.clear();
        CampaignAsk = RecordStartQuestion;
    }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        SetSettingsPath(nullptr);
        Settings = Kept;
    }
    SettingsRecord Kept;
};

TEST_F(StartServer, TheFieldsComeFromTheSettingsAndStartingStoresThem)
{
    GSMP_StartServer screen(nullptr);
    EXPECT_EQ(screen.mServerType->mSelected, 1);
    EXPECT_STREQ(screen.mName->Text().Text(), "Ember Hall");
    EXPECT_EQ(screen.mUsePassword->mSelected, 1);
    EXPECT_TRUE(screen.mPassword->IsVisible());
    EXPECT_EQ(screen.mPort->Value(), 2400);
    EXPECT_EQ(screen.mMaxPlayers->Value(), 6);
    screen.OnUpdate(0.02f, true);
    EXPECT_TRUE(screen.mItems[0]->IsVisible());

    // Digits cannot go into the server name.
    screen.mName->SetText("");
    for (const char* c = "Cinder 9 Ring"; *c; ++c)
        screen.mName->InsertChar(uint8_t(*c));
    EXPECT_STREQ(screen.mName->Text().Text(), "Cinder  Ring");

    // With the password's use switched off the fields are disabled and their text is not stored; a
    // cleared port box stores port 0. (No game state runs here: the server itself is not started.)
    screen.mUsePassword->SetSelected(0);
    screen.OnCheckBoxChanged(screen.mUsePassword);
    EXPECT_FALSE(screen.mPassword->IsVisible());
    EXPECT_FALSE(screen.mConfirm->IsVisible());
    screen.mServerType->SetSelected(0);
    screen.mPort->mCheckBox->SetTicked(false);
    screen.mMaxPlayers->SetValue(9);
    screen.StartServer();
    EXPECT_TRUE(StartTold.empty());
    EXPECT_EQ(Settings.Multiplay_HostInternet, 0);
    EXPECT_STREQ(Settings.Multiplay_HostName, "Cinder  Ring");
    EXPECT_STREQ(Settings.Multiplay_HostPassword, "");
    EXPECT_EQ(Settings.Multiplay_Port, 0);
    EXPECT_EQ(Settings.Multiplay_HostMaxPlayers, 9);
}

TEST_F(StartServer, AnEmptyOrUnconfirmedPasswordIsRefusedAndNothingIsStored)
{
    struct Case {
        const char *password, *confirm, *message;
    };
    const Case cases[] = {{"", "", "mpcap_ss_MsgEmptyPwd"}, {"ember", "Ember", "mpcap_ss_MsgInvalidPwd2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GSMP_StartServer screen(nullptr);
        StartTold.clear();
        screen.mName->SetText("Other Name");
        screen.mPassword->SetText(c.password);
        screen.mConfirm->SetText(c.confirm);
        EXPECT_FALSE(screen.StartServer());
        ASSERT_EQ(StartTold.size(), 1u);
        EXPECT_EQ(StartTold[0], std::string(TextTable.Get(c.message)));
        EXPECT_STREQ(Settings.Multiplay_HostName, "Ember Hall");
        EXPECT_STREQ(Settings.Multiplay_HostPassword, "ash");
    }
}

TEST_F(StartServer, AFieldOutOfItsLimitsHidesStart)
{
    GSMP_StartServer screen(nullptr);
    for (int players : {1, 13}) {
        SCOPED_TRACE(players);
        screen.mMaxPlayers->SetText(std::to_string(players).c_str());
        screen.OnUpdate(0.02f, true);
        EXPECT_FALSE(screen.AllValuesValid());
        EXPECT_FALSE(screen.mItems[0]->IsVisible());
    }
    screen.mMaxPlayers->SetText("12");
    screen.OnUpdate(0.02f, true);
    EXPECT_TRUE(screen.mItems[0]->IsVisible());
}

TEST_F(StartServer, TheClientOptionsDisableEveryFieldUntilTheyClose)
{
    std::strcpy(Settings.Multiplay_HostPassword, "");
    GSMP_StartServer screen(nullptr);
    screen.Activate(false);
    EXPECT_FALSE(screen.mPassword->IsVisible());
    screen.OnMenuItem(1);
    ASSERT_NE(screen.mClientOptions, nullptr);
    for (GuiWidget* w : screen.mOptions)
        EXPECT_FALSE(w->IsVisible());
    auto* popup = static_cast<GuiPopup*>(screen.mClientOptions);
    popup->Close(false);
    screen.OnNotify(popup, PopupClosedEvent(), 0);
    EXPECT_TRUE(screen.mServerType->IsVisible());
    EXPECT_TRUE(screen.mName->IsVisible());
    // The password fields were disabled before and stay so.
    EXPECT_FALSE(screen.mPassword->IsVisible());
    EXPECT_FALSE(screen.mConfirm->IsVisible());
    screen.Deactivate(false);
}

}  // namespace
