// The jump-in time a game starts with from the game options: the field shows whole minutes, and a
// limited time keeps at least one, so that a game file's half minute does not close the jump-in before
// anybody could buy a ship. The server's clock then runs it down.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/network/game_definitions.h"
#include "game/network/net_fixture.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/popups/campaign_popups.h"

namespace {

int32_t Quiet(const char*, int32_t) { return 1; }

class JumpInTime : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        CampaignAsk = Quiet;
        NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
        Server = StartServer(true);
    }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        Server.reset();
        NetFixture::TearDown();
    }
    // The game list holds one melee whose file gives the jump-in time and marks it as the host's to set.
    // Each game has its own settings file: the screen stores a started game's options there.
    void OfferGame(float jumpInTime, const std::string& settingsName)
    {
        ServerInfo g;
        g.Name = "ash_melee";
        std::strcpy(g.Desc.GameName, "Ash Melee");
        std::strcpy(g.Desc.GameType, "Melee");
        g.Desc.StarredKeys = 0xFFFFFFFF;
        g.Desc.PrepareTime = 0;
        g.Desc.Duration = 1200;
        g.Desc.JumpInTime = jumpInTime;
        g.Desc.Teams[1].Number = 1;
        g.Desc.Teams[1].Individual = 1;
        g.Desc.Teams[1].MaxShips = 6;
        g.Desc.Teams[1].AvailShipValue = 800;
        g.SettingsPath = Dir + settingsName + ".mpgcfg";
        Server->GameList.clear();
        Server->GameList.push_back(g);
    }
    std::unique_ptr<GServer> Server;
};

TEST_F(JumpInTime, ALimitedJumpInTimeStartsWithAtLeastOneMinute)
{
    struct Case {
        const char* name;
        float fileSeconds;  // the game file's jump-in time
        int typedMinutes;  // typed over the field's minutes, or -1
        float started;  // the server's jump-in time once the game runs
    };
    const Case cases[] = {
        {"half a minute", 30.0f, -1, 60.0f},
        {"just under a minute", 59.0f, -1, 60.0f},
        {"a minute and a half: whole minutes", 90.0f, -1, 60.0f},
        {"five minutes", 300.0f, -1, 300.0f},
        {"none typed into the field", 300.0f, 0, 60.0f},
        {"unlimited", NeverTime, -1, NeverTime},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferGame(c.fileSeconds, "game" + std::to_string(++n));
        GSMP_Games screen(nullptr);
        ASSERT_NE(screen.mCurrent, nullptr);
        EXPECT_EQ(screen.mJumpIn->mCheckBox->mTicked, c.fileSeconds < NeverTime);
        if (c.typedMinutes >= 0)
            screen.mJumpIn->SetValue(c.typedMinutes);
        ASSERT_TRUE(screen.StartGame());
        ASSERT_EQ(Server->Block.Game.GameState, GameRunning);
        EXPECT_EQ(Server->Block.Game.JumpInTime, c.started);
        if (c.started == 60.0f) {
            // The server's clock: after 45 seconds of the game a ship may still jump in, after 61 no more.
            for (int second = 0; second < 45; ++second)
                Server->Update(1.0f);
            EXPECT_GT(Server->Block.Game.JumpInTime, 0.0f);
            for (int second = 0; second < 16; ++second)
                Server->Update(1.0f);
            EXPECT_LE(Server->Block.Game.JumpInTime, 0.0f);
        }
        Server->AbortGame();
    }
}

}  // namespace
