// The own ship list: a row per own ship and squadron kept in line with the battle, the sort keys and
// directions, collapsing and expanding with its animation, the rows' clicks, and ships or squadrons
// that leave in the middle of it.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/ownship/own_ship_list.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/panels/own_panels_fixture.h"
#include "tactical/fleet/tgroup.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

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

// A station's module with a squadron hangs below the station with its squadron below it; the trees
// are sorted among themselves by their top rows, so a lone ship of a lower priority comes first.
TEST_F(OwnShipListTest, StationTreesSortByTheirTopRows)
{
    TShip* station = ShipWith({dev::PulseLance});
    TShip* module = Carrier(1);
    TShip* lone = ShipWith({dev::PulseLance});
    module->MainShip = station;
    station->Priority = 5;
    module->Priority = 1;
    lone->Priority = 3;
    HudState.OSLSort = 3;
    const std::string s = std::to_string(station->Index), m = std::to_string(module->Index),
                      l = std::to_string(lone->Index);
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        HudState.OSLSortAsc = ascending ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Rows(), ascending ? (std::vector<std::string>{l, s, m, m + "/1"})
                                    : (std::vector<std::string>{s, m, m + "/1", l}));
    }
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

// A squadron row dims its craft icons while its launcher cannot launch: a mecha launcher (start kind
// 3) whose carrier has mecha launches switched off, or whose energy threshold is above the carrier's
// stored energy. A ship whose class lives on its energy shows that energy instead of its hull.
TEST_F(OwnShipListTest, SquadronsDimWhileTheyCannotLaunchAndEnergyLivesShowTheirEnergy)
{
    TShip* carrier = Carrier(1);
    TDevice* bay = carrier->Devices.First;
    UDeviceType* type = bay->Type();
    carrier->Energy.ReserveCapacity = 100.0f;
    const struct {
        int Start;
        uint8_t Off;
        float Threshold, Stored;
        bool Dimmed;
    } cases[] = {
        {3, 1, 0, 50, true}, {3, 0, 60, 50, true},  {3, 0, 40, 50, false},
        {3, 0, 0, 0, false}, {1, 1, 60, 50, false}, {2, 0, 60, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << " off " << int(c.Off) << " threshold " << c.Threshold
                                        << " stored " << c.Stored);
        type->Weapon.Start.A = c.Start;
        carrier->MechaEmitDisabled = c.Off;
        type->EnergyIn = c.Threshold;
        carrier->Energy.ReserveTotal = c.Stored;
        Frame();
        OwnShipRow* row = Box()->FindSquadronRow(bay);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mDimmed != 0, c.Dimmed);
    }
    OwnShipRow* row = Box()->FindShipRow(carrier);
    ASSERT_NE(row, nullptr);
    carrier->State.Damage = 0.5f;
    carrier->Energy.ReserveTotal = 25.0f;
    Frame();
    EXPECT_FLOAT_EQ(row->mHealth[0], 0.5f);
    ASSERT_EQ(carrier->Class(), &U->ShipClasses[9]);
    U->ShipClasses[9].Absorb = 2.0f;
    Frame();
    EXPECT_FLOAT_EQ(row->mHealth[0], 0.25f);
    carrier->Energy.ReserveCapacity = 0.0f;
    Frame();
    EXPECT_FLOAT_EQ(row->mHealth[0], 0.0f);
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
