// The own ship list: a row per own ship and squadron kept in line with the battle, the sort keys and
// directions, collapsing and expanding with its animation, the rows' clicks, and ships or squadrons
// that leave in the middle of it.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/ownship/own_ship_list.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/panels/own_panels_fixture.h"
#include "tactical/fleet/tgroup.h"

namespace {

class OwnShipListTest : public OwnPanelsTest {
protected:
    OwnShipList* List() { return Screen->mOwnShipList; }
    OwnShipListBox* Box() { return List()->mListBox; }
    // The shown rows in list order: the ship's number, with the squadron's number after a slash.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Box()->Count(); ++i) {
            OwnShipRow* r = Box()->Row(i);
            if (!r->mShown)
                continue;
            std::string s = std::to_string(r->mShip ? r->mShip->Index : -1);
            if (!r->mIsShip)
                s += "/" + std::to_string(r->mSquadronIndex);
            out.push_back(s);
        }
        return out;
    }
    TShip* Carrier(int squadrons)
    {
        std::vector<int32_t> types;
        for (int i = 0; i < squadrons; ++i)
            types.push_back(dev::WaspBay);
        TShip* s = ShipWith(types);
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            d->UDev->Count = 8;
        return s;
    }
};

TEST_F(OwnShipListTest, RowsFollowTheBattleAndSortByKey)
{
    TShip* a = Carrier(2);
    TShip* b = ShipWith({dev::PulseLance});
    TShip* c = ShipWith({dev::PulseLance});
    TShip* foe = ShipWith({dev::PulseLance}, 2);
    (void)foe;
    a->State.Damage = 0.5f;
    b->State.Damage = 0.1f;
    c->State.Damage = 0.8f;
    // Damage, ascending (the fresh battle's order): the least health first; squadrons follow their ship.
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"3", "1", "1/1", "1/2", "2"}));
    struct Case {
        int Key;
        bool Ascending;
        std::vector<std::string> Order;
    };
    a->Priority = 2;
    b->Priority = 1;
    c->Priority = 3;
    const Case cases[] = {
        {2, false, {"2", "1", "1/1", "1/2", "3"}},
        {3, true, {"2", "1", "1/1", "1/2", "3"}},
        {3, false, {"3", "1", "1/1", "1/2", "2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.Key << (k.Ascending ? " up" : " down"));
        HudState.OSLSort = k.Key;
        HudState.OSLSortAsc = k.Ascending ? 1 : 0;
        Frame();
        EXPECT_EQ(Rows(), k.Order);
    }
    // Range without a target: by name, which are all alike here, so the order only has to be stable
    // and keep each squadron after its ship.
    HudState.OSLSort = 1;
    HudState.Target = nullptr;
    Frame();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == "1/1") {
            EXPECT_EQ(rows[i - 1], "1");
        }
    }
    // The sort button steps through the four keys, its caption with them.
    HudState.OSLSort = 0;
    for (int expected : {1, 2, 3, 0}) {
        List()->mSortButton->Click();
        EXPECT_EQ(HudState.OSLSort, expected);
    }
    HudState.OSLSortAsc = 1;
    List()->mSortDirButton->Click();
    EXPECT_EQ(HudState.OSLSortAsc, 0);
    EXPECT_TRUE(List()->mSortDirButton->IsActive());
}

TEST_F(OwnShipListTest, RowHeightsAreThreeModuloFour)
{
    TShip* a = Carrier(1);
    ShipWith({dev::AegisScreen});
    Frame();
    for (int i = 0; i < Box()->Count(); ++i) {
        const float h = Box()->Row(i)->Height();
        EXPECT_EQ(std::fmod(h, 4.0f), 3.0f) << i;
    }
    (void)a;
}

TEST_F(OwnShipListTest, CollapseAndExpandAnimate)
{
    TShip* a = Carrier(2);
    Frame();
    OwnShipRow* ship = Box()->FindShipRow(a);
    OwnShipRow* squadron = Box()->FindSquadronRow(a->Devices.First);
    ASSERT_TRUE(ship && squadron);
    const float full = squadron->Height();
    ASSERT_GT(full, 0.0f);
    Press('C');
    EXPECT_TRUE(ship->mCollapsed);
    EXPECT_EQ(a->GUIPanelMode, 1);
    Frame(0.125f);
    EXPECT_GT(squadron->Height(), 0.0f);
    EXPECT_LT(squadron->Height(), full);
    Frame(0.125f);
    Frame(0.05f);
    EXPECT_EQ(squadron->Height(), 0.0f);
    EXPECT_TRUE(squadron->mCollapsed);
    Press('E');
    EXPECT_EQ(a->GUIPanelMode, 0);
    Frame(0.1f);
    EXPECT_GT(squadron->Height(), 0.0f);
    Frame(0.3f);
    EXPECT_EQ(squadron->Height(), full);
    // A new squadron row under a collapsed ship starts collapsed and still.
    ship->Collapse();
    Frame(0.5f);
    TShip* b = Carrier(1);
    b->GUIPanelMode = 1;
    Frame();
    OwnShipRow* late = Box()->FindSquadronRow(b->Devices.First);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Height(), 0.0f);
}

TEST_F(OwnShipListTest, RowClicksSelectAndOrder)
{
    RecordingCommand guard("Guard");
    TShip* a = Carrier(1);
    TShip* b = ShipWith({dev::PulseLance});
    Frame();
    OwnShipRow* ra = Box()->FindShipRow(a);
    OwnShipRow* rb = Box()->FindShipRow(b);
    OwnShipRow* rs = Box()->FindSquadronRow(a->Devices.First);
    ra->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{a->Index}));
    rb->OnPress(GuiButtonLeft, GuiModCtrl);
    EXPECT_EQ(Selected(), (std::vector<int>{a->Index, b->Index}));
    rb->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{b->Index}));
    // A right click gives the command under the cursor on the row's ship.
    ra->OnPress(GuiButtonRight, 0);
    ASSERT_EQ(guard.mGiven.size(), 1u);
    EXPECT_EQ(guard.mGiven[0].Unit, b);
    EXPECT_EQ(guard.mGiven[0].Target, a);
    // A squadron row selects the launcher; a double click on a ship row looks at it and selects it.
    rs->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(HudState.SelMode, SelSquadrons);
    EXPECT_EQ(HudState.CurrentSquadron, a->Devices.First);
    ra->OnDoubleClick(GuiButtonLeft, 0);
    EXPECT_EQ(Scene->LookedShip, a);
    EXPECT_EQ(Selected(), (std::vector<int>{a->Index}));
}

TEST_F(OwnShipListTest, ShipsAndSquadronsThatLeaveFreeTheirRows)
{
    TShip* a = Carrier(1);
    TShip* b = ShipWith({dev::PulseLance});
    Screen->PickObject(b, false);
    Frame();
    const int rows = Box()->Count();
    ASSERT_EQ(Rows().size(), 3u);
    // The squadron's last craft is lost: its row goes and no order reaches the launcher.
    a->Devices.First->UDev->Count = 0;
    Screen->OnSquadronRemoved(a->Devices.First);
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{std::to_string(a->Index), std::to_string(b->Index)}));
    // A wreck leaves the list in the same frame and the selection falls to another ship.
    b->UShipPtr->Behaviour = BehaviourWreck;
    Frame();
    EXPECT_EQ(Box()->FindShipRow(b), nullptr);
    EXPECT_FALSE(HudState.Selection.Contains(b));
    // The next new ship takes a free row: the list does not grow.
    ShipWith({dev::PulseLance});
    Frame();
    EXPECT_EQ(Box()->Count(), rows);
    EXPECT_EQ(Rows().size(), 2u);
}

// A selection that comes to hold ships of both sides: an own ship that goes over to the enemy, and a
// battle brought back from the in-game menu whose scene marks a foreign ship selected beside its own.
// The selection and the own ship panel keep the player's ships, and orders reach those alone.
TEST_F(OwnShipListTest, ASelectionOfBothSidesKeepsThePlayersShipsAlone)
{
    RecordingCommand close("Close");
    TShip* a = ShipWith({dev::PulseLance});
    TShip* b = ShipWith({dev::PulseLance});
    TShip* foe = ShipWith({dev::PulseLance}, 2);
    Screen->PickObject(a, false);
    Screen->PickObject(b, true);
    Frame();
    ASSERT_EQ(Selected(), (std::vector<int>{a->Index, b->Index}));
    auto orderOnFoe = [&] {
        close.mGiven.clear();
        Screen->HoverShip(foe);
        ASSERT_EQ(HudState.CursorCommand, &close);
        Screen->ApplyCommand(foe);
    };

    // b changes sides; in that frame, before the list lets it go, an order reaches a alone.
    b->AIUnitIndex = Scene->TakeAIUnitIndex();
    ASSERT_TRUE(b->ChangeRace(2));
    orderOnFoe();
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Unit, a);
    Frame();
    EXPECT_EQ(Selected(), (std::vector<int>{a->Index}));
    EXPECT_EQ(Screen->mOwnShipPanel->mShips, (std::vector<TShip*>{a}));
    EXPECT_EQ(Box()->FindShipRow(b), nullptr);

    // Back from the in-game menu, the selection is rebuilt from the scene's, which holds the foreign
    // ship too: it is left out (and no longer marked selected).
    TShip* c = ShipWith({dev::PulseLance});
    c->SetSelected(true);
    foe->SetSelected(true);
    TacticalReturnState = 1;
    Screen->ResetHud();
    Screen->RefreshPanels();
    Frame();
    EXPECT_EQ(Selected(), (std::vector<int>{a->Index, c->Index}));
    EXPECT_FALSE(foe->Selected);
    EXPECT_EQ(Screen->mOwnShipPanel->mShips, (std::vector<TShip*>{a, c}));
    orderOnFoe();
    ASSERT_EQ(close.mGiven.size(), 2u);
    EXPECT_EQ(close.mGiven[0].Unit, a);
    EXPECT_EQ(close.mGiven[1].Unit, c);
}

TEST_F(OwnShipListTest, PanelHeightAndGroupButtons)
{
    Frame();
    EXPECT_EQ(List()->mRect.Height(), 100.0f);
    for (int i = 0; i < 40; ++i)
        ShipWith({dev::PulseLance});
    Frame();
    EXPECT_LE(List()->mRect.Height(), float(Screen->mHeight) - 300.0f);
    EXPECT_EQ(List()->mGroupButtons[0]->mOpenState, GuiClosed);
    Screen->SelectAllShips();
    Press('2', GuiModCtrl);  // Ctrl+2 stores the selection as group 2
    Frame();
    EXPECT_NE(List()->mGroupButtons[1]->mOpenState, GuiClosed);
    EXPECT_EQ(List()->mGroupButtons[0]->mOpenState, GuiClosed);
}

}  // namespace
