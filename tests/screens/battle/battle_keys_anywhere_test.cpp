// The battle's keys and clicks as the player gives them at a low frame rate: the input goes into the
// window's system queue (as the system's own events) and the game takes every message waiting in one
// frame, so that a pointer's move, a key's press and its release, or Ctrl's press and release around
// a click, fall into the same frame. Each key of the README's battle table (the order keys, the group
// keys, the panels' toggles) acts whether the pointer rests on the enemy list, the own list, the own
// ship panel or the battle's view, and a group key that cannot act says why in the battle's message
// line; a Ctrl+click on an own row adds the row's ship, also when the pointer came onto the row in the
// same frame, and when the system reports the press as the second press of a double click because
// the one before it, on another row, came in the same frame.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "hud/commands/tactical_command.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "platform/system/key_codes.h"
#include "platform/window/message_source.h"
#include "platform/window/window_message.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {

class BattleKeysAnywhere : public BattleGameTest {
protected:
    // The own list shows four rows at this size.
    BattleKeysAnywhere()
    {
        Width = 1024;
        Height = 768;
    }
    // The system's input, as the user gives it.
    void Inject(uint32_t message, uint64_t wParam = 0, GuiPoint at = {})
    {
        WindowMessage m;
        m.Message = message;
        m.WParam = wParam;
        m.LParam = message == msg::KeyDown || message == msg::KeyUp ? 1 : MakePointParam(int(at.X), int(at.Y));
        game->Messages()->InjectInput(m);
    }
    void Down(key::Code k) { Inject(msg::KeyDown, k); }
    void Up(key::Code k) { Inject(msg::KeyUp, k); }
    // A key pressed and released, with a modifier key (Ctrl or Shift) held around it, or none.
    void Tap(key::Code k, key::Code modifier = 0)
    {
        if (modifier)
            Down(modifier);
        Down(k);
        Up(k);
        if (modifier)
            Up(modifier);
    }
    void MoveTo(GuiPoint p) { Inject(msg::MouseMove, 0, p); }
    void Click(GuiPoint p, bool right = false)
    {
        Inject(right ? msg::RButtonDown : msg::LButtonDown, 0, p);
        Inject(right ? msg::RButtonUp : msg::LButtonUp, 0, p);
    }
    // One frame: the game takes every message waiting, then steps and lays its screen out.
    void Frame()
    {
        ASSERT_TRUE(game->PumpMessages());
        game->Update(0.1f);
        if (TacticalScreen && CurrentScreen == TacticalScreen)
            TacticalScreen->PrepareFrame();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The battle shown, paused, with the own and enemy lists filled.
    void StartPaused()
    {
        EnterBattle(20261216);
        Tap(key::Enter);
        Frames(2);
        ASSERT_NE(TacticalScreen, nullptr);
        for (int i = 0; i < 100 && (EnemyRows().size() < 2 || OwnRows().size() < 4); ++i)
            Frame();
        ASSERT_GE(EnemyRows().size(), 2u);
        ASSERT_GE(OwnRows().size(), 4u);
        Scene()->Pause = 1;
        Frame();
    }
    // The ship rows with room inside the list's view.
    static std::vector<GuiListItem*> RowsIn(GuiList* list, bool own)
    {
        std::vector<GuiListItem*> out;
        for (GuiListItem* item : list->mItems) {
            const bool ship = own ? static_cast<OwnShipRow*>(item)->mIsShip != 0
                                  : static_cast<EnemyShipRow*>(item)->mKind == EnemyShipRow::KindShip;
            if (item->mShown && item->Height() > 0 && ship && item->mRect.Bottom <= list->mAbsRect.Bottom)
                out.push_back(item);
        }
        return out;
    }
    static std::vector<GuiListItem*> EnemyRows() { return RowsIn(TacticalScreen->mEnemyList->mList, false); }
    static std::vector<GuiListItem*> OwnRows() { return RowsIn(TacticalScreen->mOwnShipList->mListBox, true); }
    static TShip* OwnShipOf(GuiListItem* row) { return static_cast<OwnShipRow*>(row)->mShip; }
    // Where the pointer takes an own row (its icon and name) and an enemy row (its name).
    static GuiPoint OnOwn(GuiListItem* row)
    {
        return {row->mRect.Left + 6.0f, (row->mRect.Top + row->mRect.Bottom) / 2};
    }
    static GuiPoint OnEnemy(GuiListItem* row)
    {
        return {row->mRect.Right - 20.0f, (row->mRect.Top + row->mRect.Bottom) / 2};
    }
    static std::vector<TShip*> Selection()
    {
        std::vector<TShip*> out;
        for (int i = 0; i < HudState.Selection.Count(); ++i)
            out.push_back(HudState.Selection.ShipAt(i));
        return out;
    }
};

// Where the pointer rests while the keys are pressed.
enum Place { OnEnemyList, OnOwnList, OnOwnPanel, OnView };
const char* const PlaceNames[] = {"on the enemy list", "on the own list", "on the own ship panel", "over the view"};
const char* const PlaceCaseNames[] = {"EnemyList", "OwnList", "OwnPanel", "View"};

class BattleKeysWherever : public BattleKeysAnywhere, public ::testing::WithParamInterface<Place> {
protected:
    GuiPoint PointerPlace(Place place)
    {
        switch (place) {
        case OnEnemyList: return OnEnemy(EnemyRows()[0]);
        case OnOwnList: return OnOwn(OwnRows()[1]);
        case OnOwnPanel: {
            const GuiRect& r = TacticalScreen->mOwnShipPanel->mAbsRect;
            return {(r.Left + r.Right) / 2, r.Top + 8.0f};
        }
        default: return {float(TacticalScreen->mWidth) / 2, float(TacticalScreen->mHeight) * 0.6f};
        }
    }
};

TEST_P(BattleKeysWherever, EveryKeyOfTheBattleActs)
{
    StartPaused();
    if (HasFatalFailure())
        return;
    const Place place = GetParam();
    SCOPED_TRACE(PlaceNames[place]);
    TShip* first = OwnShipOf(OwnRows()[0]);
    TShip* second = OwnShipOf(OwnRows()[1]);
    TShip* third = OwnShipOf(OwnRows()[2]);
    auto select = [&](std::initializer_list<TShip*> ships) {
        bool add = false;
        for (TShip* s : ships) {
            TacticalScreen->PickObject(s, add);
            add = true;
        }
    };
    select({third});
    const GuiPoint at = PointerPlace(place);
    MoveTo(at);
    Frames(2);

    // A group needs two ships: Ctrl+2 with one stores nothing, and the battle's message line says why
    // in the data set's words.
    Tap(key::Digit(2), key::Control);
    Frame();
    EXPECT_TRUE(HudState.Groups[1].Empty()) << "a group of one ship was stored";
    const std::string said = TacticalScreen->mStatusText.Text();
    EXPECT_NE(said.find("TWO SHIPS"), std::string::npos) << "the message line says: " << said;
    select({first, second});
    Frames(2);

    // Group keys: Ctrl+1 stores the selection as group 1, 1 recalls it, Backspace selects its ships.
    Tap(key::Digit(1), key::Control);
    Frame();
    EXPECT_EQ(HudState.Groups[0].Count(), 2) << "Ctrl+1 stored no group";
    select({third});
    Tap(key::Digit(1));
    Frame();
    EXPECT_EQ(HudState.SelMode, SelGroup) << "1 recalled no group";
    EXPECT_EQ(HudState.SelGroupIndex, 0);
    Tap(key::Back);
    Frame();
    EXPECT_EQ(Selection(), (std::vector<TShip*>{first, second})) << "Backspace selected not the group's ships";

    // Shift+3 selects the ship numbered 3 in the list, Ctrl+Shift+2 adds the one numbered 2; A selects
    // all.
    auto numbered = [](int n) {
        TShip* found = nullptr;
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (TacticalScreen->IsPlayerSide(s) && s->Index == n)
                found = s;
        return found;
    };
    ASSERT_TRUE(numbered(2) && numbered(3));
    Tap(key::Digit(3), key::Shift);
    Frame();
    EXPECT_EQ(Selection(), std::vector<TShip*>{numbered(3)}) << "Shift+3";
    Down(key::Control);
    Tap(key::Digit(2), key::Shift);
    Up(key::Control);
    Frame();
    EXPECT_EQ(Selection(), (std::vector<TShip*>{numbered(3), numbered(2)})) << "Ctrl+Shift+2";
    Tap(key::Letter('A'));
    Frame();
    EXPECT_GE(HudState.Selection.Count(), 4) << "A";

    // Order keys: F1 (Idle) orders at once; F4 (Run away) waits for a right click on a target, and
    // the order under the pointer is then Run away, also on the row the pointer rested on before.
    size_t before = Log().size();
    Tap(key::Function(1));
    Frame();
    EXPECT_NE(Log().substr(before).find("Order \"Idle\""), std::string::npos) << "F1 gave no order";
    select({first, second});
    Frame();
    Tap(key::Function(4));
    Frame();
    ASSERT_NE(HudState.PendingCommand, nullptr) << "F4 is not waiting for a target";
    EXPECT_STREQ(HudState.PendingCommand->Name(), "RunAway");
    if (place == OnEnemyList) {
        EXPECT_EQ(HudState.CursorCommand, HudState.PendingCommand) << "the order under the pointer is not F4's";
        const std::string target = static_cast<EnemyShipRow*>(EnemyRows()[0])->mShip->Name();
        before = Log().size();
        Click(at, true);
        Frame();
        EXPECT_NE(Log().substr(before).find("Order \"RunAway\" given to 2 unit(s) on \"" + target + "\""),
                  std::string::npos)
            << "the right click's order: " << Log().substr(before);
    } else {
        Tap(key::Function(4));  // a second press lets the waiting order go
        Frame();
        EXPECT_EQ(HudState.PendingCommand, nullptr);
    }

    // Toggles: the manual panel and the device sections of one ship, the objectives, the pause, the
    // folds of the own list and of the enemy list's squadrons.
    select({first});
    Frame();
    Tap(key::Letter('M'));
    Frame();
    EXPECT_EQ(HudState.OwnPanelState, 1) << "M";
    Tap(key::Letter('R'));
    Frame();
    EXPECT_EQ(HudState.OwnPanelState, 2) << "R";
    Tap(key::Letter('R'));
    Frame();
    EXPECT_EQ(HudState.OwnPanelState, 0) << "R again";
    Tap(key::Letter('O'));
    Frame();
    EXPECT_TRUE(TacticalScreen->ObjectivesOpen()) << "O";
    Tap(key::Letter('O'));
    Frame();
    EXPECT_FALSE(TacticalScreen->ObjectivesOpen()) << "O again";
    Tap(key::Space);
    Frame();
    EXPECT_EQ(Scene()->Pause, 0) << "Space";
    Tap(key::Space);
    Frame();
    EXPECT_EQ(Scene()->Pause, 1) << "Space again";
    Tap(key::Letter('S'));
    Frame();
    EXPECT_EQ(HudState.SelMode, SelSquadrons) << "S";
    select({first, second});
    Tap(key::Letter('S'), key::Control);
    Frame();
    EXPECT_EQ(HudState.SelMode, SelSquadrons) << "Ctrl+S";
    auto folded = [] {
        int parents = 0, collapsed = 0;
        for (GuiListItem* item : TacticalScreen->mOwnShipList->mListBox->mItems)
            if (auto* r = static_cast<OwnShipRow*>(item); r->mShown && r->mIsShip && r->mCount > 0) {
                ++parents;
                collapsed += r->mCollapsed;
            }
        return std::pair{parents, collapsed};
    };
    Tap(key::Letter('C'));
    Frame();
    const auto [parents, collapsed] = folded();
    ASSERT_GT(parents, 0) << "no own ship shows squadrons";
    EXPECT_EQ(collapsed, parents) << "C";
    Tap(key::Letter('E'));
    Frame();
    EXPECT_EQ(folded().second, 0) << "E";

    // Insert: the camera follows the target, and stops following it.
    TShip* enemy = static_cast<EnemyShipRow*>(EnemyRows()[0])->mShip;
    TacticalScreen->PickObject(enemy, false);
    Frame();
    Tap(key::Insert);
    Frame();
    EXPECT_EQ(Scene()->FollowedShip, enemy) << "Insert";
    Tap(key::Insert);
    Frame();
    EXPECT_EQ(Scene()->FollowedShip, nullptr) << "Insert again";
}

INSTANTIATE_TEST_SUITE_P(Places, BattleKeysWherever, ::testing::Values(OnEnemyList, OnOwnList, OnOwnPanel, OnView),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             return std::string(PlaceCaseNames[info.param]);
                         });

// Ctrl+clicks on the own list's rows, each in one frame with the pointer's move onto the row, and
// Ctrl's press and release around it.
TEST_F(BattleKeysAnywhere, ACtrlClickAddsTheRowsShipInTheFrameThePointerCameIn)
{
    StartPaused();
    if (HasFatalFailure())
        return;
    const std::vector<GuiListItem*> rows = OwnRows();
    TShip* first = OwnShipOf(rows[0]);
    TShip* second = OwnShipOf(rows[1]);
    TShip* third = OwnShipOf(rows[2]);
    TShip* fourth = OwnShipOf(rows[3]);
    const GuiPoint a = OnOwn(rows[0]), b = OnOwn(rows[1]), c = OnOwn(rows[2]), d = OnOwn(rows[3]);
    MoveTo(a);
    Click(a);
    Frame();
    ASSERT_EQ(Selection(), std::vector<TShip*>{first});

    MoveTo(b);
    Down(key::Control);
    Click(b);
    Up(key::Control);
    Frame();
    EXPECT_EQ(Selection(), (std::vector<TShip*>{first, second})) << "the Ctrl+click in the pointer's frame";

    // Two Ctrl+clicks on neighbouring rows in one frame: the system counts the second as a double
    // click (the clicks are close in time and place), which is no double click on a row of its own.
    MoveTo(c);
    Down(key::Control);
    Click(c);
    MoveTo(d);
    Inject(msg::LButtonDblClk, 0, d);
    Inject(msg::LButtonUp, 0, d);
    Up(key::Control);
    Frame();
    EXPECT_EQ(Selection(), (std::vector<TShip*>{first, second, third, fourth}))
        << "two Ctrl+clicks on two rows in one frame";

    // A plain click after them, in the frame Ctrl was released: the row's ship alone.
    Down(key::Control);
    Up(key::Control);
    MoveTo(b);
    Click(b);
    Frame();
    EXPECT_EQ(Selection(), std::vector<TShip*>{second}) << "the plain click after a Ctrl release";
}

}  // namespace
