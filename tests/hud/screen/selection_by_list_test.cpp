// The picks that walk the own ship list: 'A' selects the ship of every ship row in the list's order,
// Shift+digit picks the row's ship of that number, and when the last selected ship leaves no row's
// ship is picked in its place. The ships are made in another order than the list shows them (sorted by
// damage, the most damaged first), so that the battle's order cannot pass for the list's. And the
// button bar, which shows the selection that is left when a selected ship leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/ownship/own_ship_button_bar.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/panels/own_panels_fixture.h"

namespace {

class SelectionByList : public OwnPanelsTest {
protected:
    SelectionByList()
    {
        // Made 1, 2, 3; listed 2, 3, 1.
        One = ShipWith({dev::PulseLance});
        Two = ShipWith({dev::PulseLance});
        Three = ShipWith({dev::PulseLance});
        One->State.Damage = 0.1f;
        Two->State.Damage = 0.8f;
        Three->State.Damage = 0.5f;
        HudState.OSLSort = 2;  // by damage
        HudState.OSLSortAsc = 1;
        Frame();
    }
    std::vector<int> Listed() const
    {
        std::vector<int> out;
        for (TShip* s : Screen->ListedOwnShips())
            out.push_back(s->Index);
        return out;
    }
    int Current() const { return HudState.CurrentShip ? HudState.CurrentShip->Index : 0; }

    TShip *One = nullptr, *Two = nullptr, *Three = nullptr;
};

TEST_F(SelectionByList, AllShipsAndTheirNumbersFollowTheListsRows)
{
    ASSERT_EQ(Listed(), (std::vector<int>{2, 3, 1}));
    Press('A');
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Current(), 1) << "the last row's ship is the current one";

    // A docked ship has no row: 'A' leaves it out and its number picks nothing.
    TShip* docked = ShipWith({dev::PulseLance});
    Frame();
    docked->State.Docking = 3;
    Frame();
    ASSERT_EQ(Listed(), (std::vector<int>{2, 3, 1}));
    Press('A');
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 1}));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 1}));
    Press('4', GuiModShift);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 1}));
    Press('3', GuiModShift);
    EXPECT_EQ(Selected(), std::vector<int>{3});
    Press('2', GuiModShift | GuiModCtrl);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 2}));
}

TEST_F(SelectionByList, WhenTheLastSelectedShipLeavesNoRowsShipIsPicked)
{
    // Each way the last selected ship can go in the list: nothing takes its place, and the own panels
    // show nothing.
    for (TShip* leaving : {Three, Two}) {
        Screen->PickObject(leaving, false);
        Frame();
        Scene->DeleteShip(leaving);
        EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(Current(), 0);
        EXPECT_EQ(Screen->mOwnShipBar->mShip, nullptr);
        Frame();
        EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(Screen->mOwnShipPanel->mOpenState, GuiClosed) << "the own ship panel shows a ship";
    }
}

TEST_F(SelectionByList, TheButtonBarShowsTheSelectionThatIsLeft)
{
    Screen->PickObject(One, false);
    Screen->PickObject(Two, true);
    Frame();
    EXPECT_EQ(Screen->mOwnShipBar->mShip, nullptr) << "two ships: the bar holds none";
    Scene->DeleteShip(Two);
    EXPECT_EQ(Screen->mOwnShipBar->mShip, One);
    Frame();
    Frame();
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(Screen->mOwnShipBar->mShip, One);
    EXPECT_NE(Screen->mOwnShipBar->mOpenState, GuiClosed);
    // The last one goes: the bar is cleared.
    Scene->DeleteShip(One);
    EXPECT_EQ(Screen->mOwnShipBar->mShip, nullptr);
}

// The battle starts with a ship selected (here the barge). A plain click on another ship selects that
// ship alone, and two Ctrl clicks add two more: the order then goes to those three and not to the
// barge, whether the battle runs or is paused, and whether the ships are clicked in the own ship list
// or in the view.
TEST_F(SelectionByList, APlainClickSelectsThatShipAlonePausedOrNot)
{
    RecordingCommand close("Close");
    TShip* barge = ShipWith({dev::PulseLance});
    TShip* foe = ShipWith({dev::PulseLance}, 2);
    const std::vector<TShip*> picked = {One, Two, Three};
    // Each ship drawn in the view in a rectangle of its own.
    int column = 0;
    for (TShip* s : {barge, One, Two, Three, foe}) {
        s->OnScreenIn[0] = 1;
        const float x = 250.0f + 60.0f * float(column++);
        s->ScreenRect[0][0] = x;
        s->ScreenRect[0][1] = 300.0f;
        s->ScreenRect[0][2] = x + 40.0f;
        s->ScreenRect[0][3] = 340.0f;
    }
    barge->SetSelected(true);
    Screen->Activate(false);
    ASSERT_EQ(Selected(), std::vector<int>{barge->Index}) << "the battle's start selects the barge";
    Screen->ShowCursor();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Frame(0.1f);
            Screen->mOwnShipList->mListBox->Refresh();
        }
    };
    auto rowMiddle = [&](TShip* s) {
        OwnShipRow* row = Screen->mOwnShipList->mListBox->FindShipRow(s);
        EXPECT_NE(row, nullptr);
        return row ? GuiPoint{row->mRect.Left + 6.0f, (row->mRect.Top + row->mRect.Bottom) / 2} : GuiPoint{};
    };
    auto viewMiddle = [](TShip* s) {
        return GuiPoint{(s->ScreenRect[0][0] + s->ScreenRect[0][2]) / 2,
                        (s->ScreenRect[0][1] + s->ScreenRect[0][3]) / 2};
    };
    struct Case {
        bool Paused;
        bool InTheList;
    };
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.Paused ? "paused, " : "running, ") + (c.InTheList ? "the list's rows" : "the view"));
        Screen->PickObject(barge, false);
        frames(2);
        if ((Scene->Pause != 0) != c.Paused) {
            Press(' ');
            Release(' ');
        }
        ASSERT_EQ(Scene->Pause != 0, c.Paused);
        frames(2);
        for (size_t k = 0; k < picked.size(); ++k) {
            const GuiPoint p = c.InTheList ? rowMiddle(picked[k]) : viewMiddle(picked[k]);
            Click(p.X, p.Y, k == 0 ? 0 : GuiModCtrl);
            frames(1);
        }
        EXPECT_EQ(Selected(), (std::vector<int>{One->Index, Two->Index, Three->Index}));
        EXPECT_FALSE(barge->Selected) << "the barge is still marked selected in the battle";
        close.mGiven.clear();
        const GuiPoint target = viewMiddle(foe);
        RightClick(target.X, target.Y);
        std::vector<int> ordered;
        for (const auto& g : close.mGiven)
            ordered.push_back(static_cast<TShip*>(g.Unit)->Index);
        EXPECT_EQ(ordered, (std::vector<int>{One->Index, Two->Index, Three->Index}));
        Move(400.0f, 100.0f);
    }
}

}  // namespace
