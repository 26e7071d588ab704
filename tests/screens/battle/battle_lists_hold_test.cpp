// The ship lists of the data set's gate battle under a resting pointer, played through the program's
// window messages: every own ship is selected, both lists sort by range (so that they would re-sort
// as the ships close on each other), and the pointer is left on the enemy list's third row while the
// battle runs half a minute, ships fighting, launching and being destroyed. No row moves meanwhile,
// the row under the pointer is the ship aimed at (or its empty place once it is gone), and a right
// click there gives the order on it; when the pointer leaves, the list holds one row per ship, each
// squadron right below its ship.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {

class BattleListsHold : public BattleGameTest {
protected:
    BattleListsHold() { Mission = "14"; }  // the gate (watch_gate)
    void Frame()
    {
        game->Update(0.1f);
        game->RenderFrame();
    }
    // A frame whose picture is not drawn: the screen's widgets are laid out as for drawing it.
    void QuickFrame()
    {
        game->Update(0.1f);
        if (TacticalScreen && CurrentScreen == TacticalScreen)
            TacticalScreen->PrepareFrame();
    }
    static EnemyShipListBox* List() { return TacticalScreen->mEnemyList->mList; }
    static bool InScene(const TShip* ship)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s == ship)
                return true;
        return false;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(BattleListsHold, TheEnemyListHoldsStillUnderTheRestingPointerThroughTheFight)
{
    EnterBattle(20261216);
    game->OnWindowMessage(msg::KeyDown, key::Enter, 0);
    game->OnWindowMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);
    Frame();
    ASSERT_NE(TacticalScreen, nullptr);
    game->OnWindowMessage(msg::KeyDown, 'A', 0);
    game->OnWindowMessage(msg::KeyUp, 'A', msg::KeyReleaseFlag);
    HudState.ESLSort = 1;
    HudState.OSLSort = 1;
    int ships = 0;
    for (int i = 0; i < 100 && ships < 4; ++i) {
        Frame();
        ships = 0;
        for (GuiListItem* item : List()->mItems)
            if (auto* r = static_cast<EnemyShipRow*>(item); r->mShown && r->mKind == EnemyShipRow::KindShip)
                ++ships;
    }
    ASSERT_GE(ships, 4) << "the enemy list shows fewer than four ships";
    EnemyShipRow* aimed = nullptr;
    int shown = 0;
    for (GuiListItem* item : List()->mItems)
        if (item->mShown && item->Height() > 0 && ++shown == 3)
            aimed = static_cast<EnemyShipRow*>(item);
    ASSERT_TRUE(aimed && aimed->mKind == EnemyShipRow::KindShip) << "the third row is no ship's";
    TShip* ship = aimed->mShip;
    const std::string name = ship->Name();
    const GuiPoint pointer{aimed->mRect.Right - 20.0f, (aimed->mRect.Top + aimed->mRect.Bottom) / 2};
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(int(pointer.X), int(pointer.Y)));
    Frame();
    std::map<const GuiListItem*, float> tops;
    for (GuiListItem* item : List()->mItems)
        if (item->mShown && item->Height() > 0)
            tops[item] = item->mRect.Top;

    // Half a minute of the fight with the pointer resting on the row.
    int moved = 0, elsewhere = 0;
    bool gone = false;
    for (int frame = 0; frame < 300; ++frame) {
        if (frame % 10 == 0)
            Frame();
        else
            QuickFrame();
        gone = gone || !InScene(ship);
        for (const auto& [item, top] : tops)
            if (item->mShown && item->mRect.Top != top)
                ++moved;
        const GuiPoint at{pointer.X - List()->mAbsRect.Left, pointer.Y - List()->mAbsRect.Top};
        if (List()->ItemAt(at) != aimed || (!gone && aimed->mShip != ship))
            ++elsewhere;
    }
    EXPECT_EQ(moved, 0) << "rows moved under the resting pointer";
    EXPECT_EQ(elsewhere, 0) << "frames in which another row stood under the pointer";
    const size_t before = Log().size();
    game->OnWindowMessage(msg::RButtonDown, msg::MouseRight, MakePointParam(int(pointer.X), int(pointer.Y)));
    game->OnWindowMessage(msg::RButtonUp, 0, MakePointParam(int(pointer.X), int(pointer.Y)));
    Frame();
    const std::string orders = Log().substr(before);
    if (gone || !InScene(ship)) {
        EXPECT_EQ(orders.find("Order \""), std::string::npos) << "an order reached a row that is gone: " << orders;
    } else {
        EXPECT_NE(orders.find("on \"" + name + "\""), std::string::npos) << "the right click's order: " << orders;
    }

    // The pointer leaves: one row per ship, each squadron row right below its ship or a sibling.
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(320, 400));
    for (int i = 0; i < 5; ++i)
        Frame();
    std::set<const TShip*> listed;
    const EnemyShipRow* previous = nullptr;
    for (GuiListItem* item : List()->mItems) {
        auto* r = static_cast<EnemyShipRow*>(item);
        if (!r->mShown)
            continue;
        EXPECT_TRUE(r->mShip || r->mGate) << "an empty row is left";
        if (r->mKind == EnemyShipRow::KindShip) {
            EXPECT_TRUE(listed.insert(r->mShip).second) << r->mShip->Name() << " has two rows";
        }
        if (r->mKind == EnemyShipRow::KindSquadron) {
            ASSERT_NE(previous, nullptr);
            EXPECT_EQ(previous->mShip, r->mShip) << "a squadron row apart from its ship";
        }
        previous = r;
    }
}

}  // namespace
