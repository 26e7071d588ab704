// The game options screen and its ship and device type pop-up against a server of this process:
// games grouped by type, options enabled by the game file's marks, teamed and individual games, the
// edits written to the game's settings file and launched, a launch the server refuses shown as a
// message; the pop-up edits copies of the teams that only OK writes back, with its limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/network/game_definitions.h"
#include "game/network/net_fixture.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/games/ship_dev_type_popup.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/popups/campaign_popups.h"
#include "screens/popups/gui_popup.h"
#include "script/text/text_table.h"

namespace {

std::vector<std::string> Told;
int32_t Record(const char* text, int32_t)
{
    Told.emplace_back(text ? text : "");
    return 1;
}

ServerInfo Game(const char* name, const char* type, uint32_t editable, bool twoTeams)
{
    ServerInfo g;
    g.Name = name;
    std::strcpy(g.Desc.GameName, name);
    std::strcpy(g.Desc.GameType, type);
    g.Desc.StarredKeys = editable;
    g.Desc.PrepareTime = 30;
    g.Desc.Duration = 1200;
    g.Desc.JumpInTime = 300;
    g.Desc.WinningCondition = 1;
    g.Desc.WinningConditionParam = 40;
    g.Desc.Teams[1].Number = 1;
    g.Desc.Teams[1].Individual = twoTeams ? 0 : 1;
    g.Desc.Teams[1].MaxShips = 6;
    g.Desc.Teams[1].AvailShipValue = 800;
    g.Desc.Teams[1].CommandPanel = 1;
    g.Desc.Teams[1].TeamChangeEnabled = twoTeams ? 20 : 0;
    g.Desc.Teams[1].ShipTypeCount = 2;
    g.Desc.Teams[1].ShipTypes[0] = 11;
    g.Desc.Teams[1].ShipTypes[1] = 12;
    if (twoTeams) {
        g.Desc.Teams[2] = g.Desc.Teams[1];
        g.Desc.Teams[2].Number = 2;
    }
    return g;
}

class GameOptions : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        Told.clear();
        CampaignAsk = Record;
        Launched.clear();
        NetFlow.LaunchBattle = [this](GServer&, const ServerInfo& e) {
            Launched.push_back(e);
            return Accept;
        };
        Server = StartServer(true);
        Server->GameList.clear();
        Server->GameList.push_back(Game("Reef Duel", "Duel", 0xFFFFFFFF, true));
        Server->GameList.push_back(Game("Cinder Melee", "Melee", 0xFFFFFFFF, false));
        Server->GameList.push_back(Game("Shoal Duel", "duel", 0, true));
        for (ServerInfo& g : Server->GameList)
            g.SettingsPath = Dir + g.Name + ".mpgcfg";
    }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        Server.reset();
        NetFixture::TearDown();
    }
    static GameListItem* Find(GSMP_Games& s, const char* name)
    {
        for (int i = 0; i < s.mList->Count(); ++i)
            if (auto* g = dynamic_cast<GameListItem*>(s.mList->Item(i)); g && g->mCaption == name)
                return g;
        return nullptr;
    }
    std::unique_ptr<GServer> Server;
    std::vector<ServerInfo> Launched;
    bool Accept = true;
};

TEST_F(GameOptions, GamesAreGroupedByTypeAndTheFirstIsChosen)
{
    GSMP_Games screen(nullptr);
    std::vector<std::string> rows;
    for (int i = 0; i < screen.mList->Count(); ++i) {
        GuiListItem* item = screen.mList->Item(i);
        if (auto* c = dynamic_cast<GameCategoryItem*>(item))
            rows.push_back("[" + c->mCaption + "]");
        else
            rows.push_back(static_cast<GameListItem*>(item)->mCaption);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"[Duel]", "Reef Duel", "Shoal Duel", "[Melee]", "Cinder Melee"}));
    ASSERT_NE(screen.mCurrent, nullptr);
    EXPECT_EQ(screen.mCurrent->mCaption, "Reef Duel");
    EXPECT_EQ(screen.mDuration->Value(), 20);
    EXPECT_EQ(screen.mWinParam->Value(), 40);
}

TEST_F(GameOptions, AGameWithoutMarksOffersNoOptionButStarts)
{
    GSMP_Games screen(nullptr);
    screen.SelectGame(Find(screen, "Shoal Duel"));
    for (GuiWidget* w : std::initializer_list<GuiWidget*>{
             screen.mMultiType, screen.mPrepare, screen.mDuration, screen.mJumpIn, screen.mWinning, screen.mWinParam,
             screen.mTeamChange, screen.mTeamChangeTime, screen.mMaxPlayers, screen.mMaxShips, screen.mShipsPerPlayer,
             screen.mShipValue, screen.mMinShipValue, screen.mDestroyedReturn, screen.mJumpedReturn, screen.mJumpOut,
             screen.mControl})
        EXPECT_FALSE(w->IsVisible()) << w->mName.Text();
    screen.mPrepare->SetValue(99);  // a disabled field is not written
    ASSERT_TRUE(screen.StartGame());
    ASSERT_EQ(Launched.size(), 1u);
    EXPECT_EQ(std::memcmp(&Launched[0].Desc, &Server->GameList[2].Desc, sizeof(GameDesc)), 0);
}

TEST_F(GameOptions, TeamedAndIndividualGamesSwapTeamTwoAndTheShipLimits)
{
    GSMP_Games screen(nullptr);
    EXPECT_EQ(screen.mMaxShips->mMaximum, 8);
    EXPECT_EQ(screen.mTeamChange->mSelected, 1);
    EXPECT_EQ(screen.mTeamChangeTime->Value(), 20);
    screen.mTeamChangeTime->SetValue(45);
    // Individual: team 2 goes, the team change is off and disabled, sixteen ships may be set.
    screen.mMultiType->SetSelected(1);
    screen.OnCheckBoxChanged(screen.mMultiType);
    EXPECT_EQ(screen.mWork.Teams[2].Number, 0);
    EXPECT_FALSE(screen.mTeamChange->IsVisible());
    EXPECT_EQ(screen.mMaxShips->mMaximum, 16);
    screen.mMaxShips->SetValue(14);
    // Teamed again: team 2 is a copy of team 1 with the time set before; at most eight ships.
    screen.mMultiType->SetSelected(0);
    screen.OnCheckBoxChanged(screen.mMultiType);
    EXPECT_EQ(screen.mWork.Teams[2].Number, 2);
    EXPECT_EQ(screen.mWork.Teams[2].TeamChangeEnabled, 45.0f);
    EXPECT_EQ(screen.mTeamChangeTime->Value(), 45);
    EXPECT_EQ(screen.mMaxShips->Value(), 8);
    // The winning value is disabled while the condition is the last team standing.
    screen.mWinning->SetSelected(2);
    screen.OnCheckBoxChanged(screen.mWinning);
    EXPECT_FALSE(screen.mWinParam->IsVisible());
}

TEST_F(GameOptions, StartingWritesTheSettingsFileAndAClearedJumpInIsUnlimited)
{
    {
        GSMP_Games screen(nullptr);
        screen.mDuration->SetValue(7);
        screen.mJumpIn->mCheckBox->SetTicked(false);
        screen.mDestroyedReturn->SetValue(35);
        ASSERT_TRUE(screen.StartGame());
        ASSERT_EQ(Launched.size(), 1u);
        EXPECT_EQ(Launched[0].Desc.Duration, 420.0f);
        EXPECT_EQ(Launched[0].Desc.JumpInTime, NeverTime);
        EXPECT_FLOAT_EQ(Launched[0].Desc.Teams[2].DestroyedShipValueRet, 0.35f);
    }
    // A new list reads the stored options: the game differs from its file and shows so; the box is
    // shown cleared.
    GSMP_Games screen(nullptr);
    GameListItem* reef = Find(screen, "Reef Duel");
    ASSERT_NE(reef, nullptr);
    EXPECT_TRUE(reef->Modified());
    EXPECT_FALSE(Find(screen, "Cinder Melee")->Modified());
    EXPECT_EQ(screen.mDuration->Value(), 7);
    EXPECT_FALSE(screen.mJumpIn->mCheckBox->mTicked);
    // R drops the stored options.
    screen.RevertGame();
    EXPECT_FALSE(reef->Modified());
    EXPECT_EQ(screen.mDuration->Value(), 20);
}

TEST_F(GameOptions, ALaunchTheServerRefusesIsShownAndTheEditsStay)
{
    Accept = false;
    GSMP_Games screen(nullptr);
    screen.mDuration->SetValue(9);
    EXPECT_FALSE(screen.StartGame());
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0], std::string(TextTable.Get("mps_cantstart")));
    EXPECT_EQ(Server->Block.Game.GameState, GameNone);
    EXPECT_EQ(screen.mDuration->Value(), 9);
    // A number out of its limits starts nothing.
    screen.mDuration->SetText("501");
    Told.clear();
    EXPECT_FALSE(screen.StartGame());
    EXPECT_TRUE(Told.empty());
    EXPECT_EQ(Launched.size(), 1u);
}

TEST_F(GameOptions, ThePopupEditsCopiesThatOnlyOkWritesBack)
{
    GSMP_Games screen(nullptr);
    screen.SelectGame(Find(screen, "Cinder Melee"));
    ShipDevTypePopup& popup = *screen.mPopup;
    screen.OpenPopup();
    // One team: no tabs.
    EXPECT_EQ(popup.mTeamCount, 1);
    EXPECT_FALSE(popup.mTabs[0]->IsVisible());

    // Ship types: removing one keeps the order of the others; an eleventh cannot be added.
    for (int32_t t = 20; t < 28; ++t)
        popup.ToggleShipType(t);
    EXPECT_EQ(popup.mTeamA.ShipTypeCount, 10);
    EXPECT_FALSE(popup.CanAddShipType());
    popup.ToggleShipType(99);
    EXPECT_EQ(popup.mTeamA.ShipTypeCount, 10);
    popup.ToggleShipType(12);
    EXPECT_EQ(popup.mTeamA.ShipTypeCount, 9);
    EXPECT_EQ(popup.mTeamA.ShipTypes[0], 11);
    EXPECT_EQ(popup.mTeamA.ShipTypes[1], 20);
    EXPECT_EQ(popup.mTeamA.ShipTypes[8], 27);

    // Device counts stop at 999 and 0; a typed count is kept as typed.
    DeviceTypeItem item(&popup, 40);
    item.mRect = {0, 0, 300, 20};
    item.SetCount(998);
    item.mLastPoint = {(item.UpArrow().Left + item.UpArrow().Right) / 2,
                       (item.UpArrow().Top + item.UpArrow().Bottom) / 2};
    item.OnPress(GuiButtonLeft, 8);
    EXPECT_EQ(item.mCount, 999);
    item.mLastPoint = {(item.DownArrow().Left + item.DownArrow().Right) / 2, item.DownArrow().Top + 1};
    item.SetCount(3);
    item.OnPress(GuiButtonLeft, 8);
    EXPECT_EQ(item.mCount, 0);
    popup.OpenCountEditor(&item);
    popup.mCountEditor->SetText("1500");
    popup.EndCountEditor(true);
    EXPECT_EQ(popup.mTeamA.DevTypeStock[40], 1500);

    // Cancel leaves the description as it was; OK writes team 1.
    const GameDesc before = screen.mWork;
    popup.Cancel();
    EXPECT_EQ(std::memcmp(&before, &screen.mWork, sizeof(GameDesc)), 0);
    screen.OpenPopup();
    popup.ToggleShipType(30);
    popup.Confirm();
    EXPECT_EQ(screen.mWork.Teams[1].ShipTypeCount, 3);
    EXPECT_EQ(screen.mWork.Teams[1].ShipTypes[2], 30);
    EXPECT_EQ(screen.mWork.Teams[2].Number, 0);

    // A new civilisation empties the team's ship types and stock.
    screen.OpenPopup();
    popup.mTeamA.DevTypeStock[7] = 4;
    popup.SetCivilization(0);
    EXPECT_EQ(popup.mTeamA.ShipTypeCount, 0);
    EXPECT_EQ(popup.mTeamA.DevTypeStock[7], 0);
}

TEST_F(GameOptions, TypingRIntoTheChatDoesNotRevertTheGame)
{
    Settings.Multiplay_ChatEnabled = 1;
    GSMP_Games screen(nullptr);
    screen.Activate(false);
    screen.mDuration->SetValue(9);
    screen.ApplyWidgets();
    screen.mChatInput->SetFocus();
    EXPECT_TRUE(screen.OnPress({0, 0}, 82, 0));
    EXPECT_EQ(screen.mDuration->Value(), 9);
    screen.SetFocus(nullptr);
    EXPECT_TRUE(screen.OnPress({0, 0}, 82, 0));
    EXPECT_EQ(screen.mDuration->Value(), 20);
    screen.Deactivate(false);
}

}  // namespace
