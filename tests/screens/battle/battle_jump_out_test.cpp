// A ship leaves the data set's battle through the Kessarine gate by the player's order: a press on the
// ship's row in the own ship list selects it, a click on the command bar's Jump out button (lit for a
// ship that can be sent to a gate) makes the order wait for its target, and a right press on the
// gate's row in the enemy list gives it. The ship flies to the gate and jumps out, whole; another order
// before the jump keeps it in the battle.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "hud/commands/cmd_bar.h"
#include "hud/commands/tactical_command.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/input/gui_event.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

class BattleJumpOut : public BattleGameTest {
protected:
    void Frame()
    {
        game->Update(0.1f);
        game->RenderFrame();
    }
    // The pointer moves to the middle of the rectangle and the button goes down and up there, given
    // to the tactical screen as its events; a frame follows.
    void Click(const GuiRect& r, bool right)
    {
        GuiEvent e;
        e.InitMouseMove({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, 0);
        TacticalScreen->HandleEvent(e);
        e.InitPress(right ? GuiButtonRight : GuiButtonLeft, right ? GuiModRight : GuiModLeft);
        TacticalScreen->HandleEvent(e);
        e.InitRelease(right ? GuiButtonRight : GuiButtonLeft, 0);
        TacticalScreen->HandleEvent(e);
        Frame();
    }
    static TShip* ShipNamed(const char* name)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (std::strcmp(s->Name(), name) == 0)
                return s;
        return nullptr;
    }
    static TGate* GateNamed(const char* name)
    {
        for (void* item : PtrItems{Scene()->Gates})
            if (auto* g = static_cast<TGate*>(item); std::strcmp(g->Name(), name) == 0)
                return g;
        return nullptr;
    }
    static TacticalCmdButton* JumpOutButton()
    {
        for (TacticalCmdButton* b : TacticalScreen->mCmdBar->mButtons)
            if (b && b->mEntry && std::strcmp(b->mEntry->Name, "JumpOut") == 0)
                return b;
        return nullptr;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(BattleJumpOut, TheBarsJumpOutAndARightClickOnTheGatesRowSendTheShipThroughTheGate)
{
    EnterBattle(20261212);
    // The greeting comes up in the mission dialog window 4 s into the battle; Enter ends it.
    for (int i = 0; i < 60; ++i)
        Frame();
    game->HandleMessage(msg::KeyDown, key::Enter, 0);
    game->HandleMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);
    Frame();
    ASSERT_NE(TacticalScreen, nullptr);
    // The skiff Flint flies on its own (the flagship's four escorts keep its formation).
    TShip* flint = ShipNamed("Flint");
    TGate* gate = GateNamed("Kessarine Gate");
    ASSERT_TRUE(flint && gate);
    const UShip* record = flint->UShipPtr;
    OwnShipRow* own = nullptr;
    EnemyShipRow* gateRow = nullptr;
    for (int i = 0; i < 50 && !(own && own->mShown && gateRow && gateRow->mShown); ++i) {
        Frame();
        own = TacticalScreen->mOwnShipList->mListBox->FindShipRow(flint);
        gateRow = TacticalScreen->mEnemyList->mList->FindGateRow(gate);
    }
    ASSERT_TRUE(own && own->mShown) << "Flint has no row in the own ship list";
    ASSERT_TRUE(gateRow && gateRow->mShown) << "the gate has no row in the enemy list";

    // The rows take their presses as the lists hand them on (the row's own handler).
    own->OnPress(GuiButtonLeft, 0);
    Frame();
    ASSERT_EQ(HudState.Selection.Count(), 1);
    ASSERT_EQ(HudState.Selection.ShipAt(0), flint);
    TacticalCmdButton* jump = JumpOutButton();
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->mCommandState, 1) << "Jump out is lit for a ship that can be sent to a gate";

    // The button waits for a target; a second click drops it, a third takes it again.
    Click(jump->mAbsRect, false);
    ASSERT_NE(HudState.PendingCommand, nullptr) << "Jump out does not wait for its target";
    EXPECT_STREQ(HudState.PendingCommand->Name(), "JumpOut");
    Click(jump->mAbsRect, false);
    EXPECT_EQ(HudState.PendingCommand, nullptr) << "a second click cancels the waiting order";
    Click(jump->mAbsRect, false);
    ASSERT_NE(HudState.PendingCommand, nullptr);

    // The right click on the gate's row gives the order.
    gateRow = TacticalScreen->mEnemyList->mList->FindGateRow(gate);
    ASSERT_NE(gateRow, nullptr);
    gateRow->OnPress(GuiButtonRight, 0);
    Frame();
    ASSERT_NE(flint->PlayerCommand, nullptr);
    EXPECT_STREQ(flint->PlayerCommand->Name(), "JumpOut");
    EXPECT_EQ(HudState.PendingCommand, nullptr);
    EXPECT_NE(Log().find("Order \"JumpOut\" given to 1 unit(s) on \"Kessarine Gate\""), std::string::npos);

    // It forms a leaving formation of its own bound for the gate. Another order before the jump keeps
    // it in the battle: the formation is ended; the order given again sends it once more.
    ASSERT_TRUE(flint->Formation && flint->Formation->ForGate == gate) << "Flint does not make for the gate";
    TCommand* jumpOut = TCommand::FindByName("JumpOut");
    TCommand* hold = TCommand::FindByName("HoldPosition");
    ASSERT_TRUE(jumpOut && hold);
    ASSERT_TRUE(hold->Apply(flint, nullptr, nullptr, true, true));
    Frame();
    EXPECT_FALSE(flint->Formation && flint->Formation->ForGate == gate) << "Flint still leaves after a new order";
    ASSERT_TRUE(jumpOut->Apply(flint, gate, nullptr, true, true));
    Frame();

    // It jumps out within two minutes of battle time (the gate lies some 16 km from the reach),
    // neither destroyed nor lost.
    bool bound = false;
    const double start = Scene()->Time;
    for (int step = 0; step < 1200 && ShipNamed("Flint"); ++step) {
        game->Update(0.1f);
        if (TShip* s = ShipNamed("Flint"); s && s->Formation && s->Formation->Gate == gate)
            bound = true;
    }
    EXPECT_TRUE(bound) << "Flint never made for the gate";
    EXPECT_EQ(ShipNamed("Flint"), nullptr) << "Flint is still in the battle after " << Scene()->Time - start << " s";
    EXPECT_FALSE(record->Destroyed);
}

}  // namespace
