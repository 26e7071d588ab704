// The ship and device type pop-up over the data set's own game file and ship types: every ship type the
// game offers its team is listed and counted, also the duelling fits that are not offered to the host
// by themselves (their types lack "Available"), so the host can see what he takes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "game/network/net_fixture.h"
#include "newgui/controls/label/gui_label.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/games/ship_dev_type_popup.h"
#include "script/text/dialog_manager.h"
#include "universe/universe.h"

namespace {

class DataSetShipTypes : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        World = std::make_unique<Universe>();
        TheUniverse = World.get();
        World->DefineConstants = true;
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackFile* kept = PackChain;
        PackChain = &data;
        for (const char* path :
             {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
              "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
            World->LoadDefinitionFile(path);
        World->FinishLoading();
        Server = StartServer(true);
        Server->SaveFolder = Dir;
        Server->GameList.clear();
        const bool listed = Server->LoadGameList("universe\\multiplayer\\", ".mpgame");
        PackChain = kept;
        ASSERT_TRUE(listed);
    }
    void TearDown() override
    {
        Server.reset();
        TheUniverse = nullptr;
        World.reset();
        Constants::Clear();
        NetFixture::TearDown();
    }
    static std::vector<int32_t> Listed(const ShipDevTypePopup& popup)
    {
        std::vector<int32_t> types;
        for (int i = 0; i < popup.mShips->Count(); ++i)
            types.push_back(static_cast<ShipTypeItem*>(popup.mShips->Item(i))->mType);
        return types;
    }
    std::unique_ptr<Universe> World;
    std::unique_ptr<GServer> Server;
};

TEST_F(DataSetShipTypes, ThePopupListsEveryShipTypeTheMeleeOffersAndCountsThem)
{
    ASSERT_EQ(Server->GameList.size(), 1u);
    const TeamDesc& team = Server->GameList[0].Desc.Teams[1];
    const std::vector<int32_t> offered(team.ShipTypes, team.ShipTypes + team.ShipTypeCount);
    ASSERT_EQ(offered, (std::vector<int32_t>{8, 9, 4}));

    GSMP_Games screen(nullptr);
    ASSERT_NE(screen.mCurrent, nullptr);
    screen.OpenPopup();
    ShipDevTypePopup& popup = *screen.mPopup;
    // The three views of the list: all, the selected, the others.
    struct View {
        int show;
        const char* name;
    };
    for (const View& v : {View{0, "all"}, View{1, "selected"}, View{2, "not selected"}}) {
        SCOPED_TRACE(v.name);
        popup.mShipShow = v.show;
        popup.FillShipList();
        const std::vector<int32_t> listed = Listed(popup);
        for (int32_t type : offered) {
            const bool shown = std::find(listed.begin(), listed.end(), type) != listed.end();
            EXPECT_EQ(shown, v.show != 2) << "type " << type;
        }
        if (v.show == 1) {
            EXPECT_EQ(listed.size(), offered.size());
        }
    }
    // The count beside the list is the number the selected view lists.
    const std::string count = popup.mSelection->mText.Text();
    EXPECT_NE(count.find("}3 "), std::string::npos) << count;
}

}  // namespace
