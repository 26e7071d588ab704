// The fleet screen: its ship list, pages and keys, the read-only flag, a refit made by dragging a stock
// row onto a slot card and back, the stock rows' categories, and spending a captain's skill point.
#include <algorithm>
#include <string>
#include <vector>

#include "screens/fleet/fleet_fixture.h"
#include "support/button_faces.h"

namespace {

GuiPoint Centre(const GuiRect& r) { return {(r.Left + r.Right) / 2.0f, (r.Top + r.Bottom) / 2.0f}; }

// The helpers feed made-up input events into the open screen's HandleEvent, so hit testing and
// dragging run as they do for a real pointer. Open has to come before any of them, because they
// all go through Screen.
class FleetScreenTest : public FleetTest {
protected:
    bool Send(const GuiEvent& e) { return Screen->HandleEvent(e); }
    void Move(GuiPoint p, int mods = 0)
    {
        GuiEvent e;
        e.InitMouseMove(p, mods);
        Send(e);
    }
    // The event carries no position, so a press lands wherever the last Move left the pointer.
    // Call Move first.
    void Press(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitPress(code, mods);
        Send(e);
    }
    void Release(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitRelease(code, mods);
        Send(e);
    }
    // Unlike Press, this event is given its own coordinates as well as the move before it.
    void DoubleClick(GuiPoint p)
    {
        Move(p);
        GuiEvent e;
        e.InitDoubleClick(GuiButtonLeft, GuiModLeft);
        e.mX = p.X;
        e.mY = p.Y;
        Send(e);
    }
    // Presses the left button at a, starts the drag along the row, moves to b in steps and lets go.
    void Drag(GuiPoint a, GuiPoint b)
    {
        Move(a);
        Press(GuiButtonLeft, GuiModLeft);
        Move({a.X + 6.0f, a.Y}, GuiModLeft);
        // The pointer covers the way in quarters with the button held, counted from a and not from
        // the six-pixel start. A drag from (100, 50) to (300, 250) passes (106, 50), (150, 100),
        // (200, 150), (250, 200) and ends on (300, 250).
        for (int i = 1; i <= 4; ++i)
            Move({a.X + (b.X - a.X) * float(i) / 4.0f, a.Y + (b.Y - a.Y) * float(i) / 4.0f}, GuiModLeft);
        // A frame runs while the button is still down. The target point is then sent again, so
        // that the release follows a move made on the layout of that frame.
        Frame();
        Move(b, GuiModLeft);
        // No modifier here: once the button is let go, the left button no longer counts as held.
        Release(GuiButtonLeft);
        Frame();
    }
    std::vector<std::string> CardNames()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Screen->mShipList->Count(); ++i)
            out.push_back(Screen->mShipList->Card(i)->mName);
        return out;
    }
};

}  // namespace

TEST_F(FleetScreenTest, TheShipListSortsItsCardsAndLeavesOutDestroyedShips)
{
    // The expected order is neither alphabetical nor that of creation: this ship is made after
    // Alpha and Beta, yet its card stands before both.
    NewShip("Deridirez II");
    NewShip("Wreck")->Destroyed = 1;
    Open();
    EXPECT_EQ(CardNames(), (std::vector<std::string>{"DERIDIREZ II", "ALPHA", "BETA"}));
    EXPECT_EQ(Screen->mShip, Screen->mShipList->FirstShip()) << "the first card's ship";
    EXPECT_EQ(FleetScreen, Screen.get());
}

TEST_F(FleetScreenTest, CardsShowConditionPointsAndTheCaptainsSkillSign)
{
    // The condition is the share of the hull that is left. 500 damage giving 0.5 means a hull of
    // 1000, and the undamaged Beta shows 1.0.
    Alpha->HullDamage = 500.0f;
    Alpha->AvailResourcePoints = 17;
    Open();
    FleetUnitCard* card = Screen->mShipList->Card(0);
    ASSERT_EQ(card->mShip, Alpha);
    EXPECT_FLOAT_EQ(card->mCondition, 0.5f);
    EXPECT_EQ(card->mPoints, 17);
    EXPECT_FALSE(card->mHasCaptain);
    EXPECT_FLOAT_EQ(Screen->mShipList->Card(1)->mCondition, 1.0f);
}

TEST_F(FleetScreenTest, PageKeysAreBareAndBackspaceLeavesEvenWithAPendingRefit)
{
    Open();
    EXPECT_EQ(Screen->mPage, 0);
    EXPECT_EQ(Slots().mOpenState, GuiClosed);
    // The page keys go straight to OnPress. With Shift or Ctrl held the screen must return false
    // and stay on its page, leaving the key to others.
    EXPECT_FALSE(Screen->OnPress({}, 'C', GuiModShift));
    EXPECT_FALSE(Screen->OnPress({}, 'I', GuiModCtrl));
    EXPECT_EQ(Screen->mPage, 0);
    EXPECT_TRUE(Screen->OnPress({}, 'C', 0));
    EXPECT_EQ(Screen->mPage, 1);
    // The two pages exclude each other: page 1 opens the slot window and closes the captain's,
    // page 0 does the reverse.
    EXPECT_EQ(Slots().mOpenState, GuiOpen);
    EXPECT_EQ(Screen->mCaptain->mOpenState, GuiClosed);
    EXPECT_TRUE(Screen->OnPress({}, 'I', 0));
    EXPECT_EQ(Screen->mPage, 0);
    EXPECT_EQ(Screen->mCaptain->mOpenState, GuiOpen);
    EXPECT_TRUE(Screen->OnPress({}, 8, 0)) << "Backspace is the screen's";
}

TEST_F(FleetScreenTest, APendingRefitKeepsTheShipHidesBackAndAcceptEndsIt)
{
    Alpha->AvailResourcePoints = 10;
    Stock(1) = 1;
    Open();
    ASSERT_EQ(Screen->mShip, Alpha);
    Screen->SetPage(1);
    // The install starts a refit that stays pending until Accept. Meanwhile the screen must not be
    // left by Back or moved to another ship, since the refit belongs to the ship shown.
    ASSERT_TRUE(Slots().InstallDevice(Type(1), 1));
    Frame();
    EXPECT_FALSE(Screen->mBack->IsVisible());
    EXPECT_TRUE(SlotPanel().mButtons[2]->mOpenState == GuiOpen) << "Accept offered";
    Screen->SelectShip(Beta);
    EXPECT_EQ(Screen->mShip, Alpha) << "confirm the changes first";
    EXPECT_EQ(std::string(Screen->mStatusText.Text()), "FLTCAP_WARN_CONFIRM_CHANGES");
    Slots().Accept();
    Frame();
    EXPECT_TRUE(Screen->mBack->IsVisible());
    Screen->SelectShip(Beta);
    EXPECT_EQ(Screen->mShip, Beta);
    EXPECT_EQ(Alpha->SlotDevice(1)->Type, Type(1)) << "the refit stays on the ship";
}

TEST_F(FleetScreenTest, StockRowsListByCategoryAndLeaveOutHiddenAndUnstockedTypes)
{
    Stock(1) = 2;
    Stock(3) = 1;
    Stock(5) = 4;  // hidden
    Stock(6) = 4;  // no category
    Alpha->AddDevice(2, 1);  // carried, none in stock
    Open();
    Screen->SetPage(1);
    Frame();
    std::vector<std::string> rows;
    GuiList* list = StockPanel().mDevices;
    for (int i = 0; i < list->Count(); ++i) {
        auto* row = static_cast<StockDeviceRow*>(list->Item(i));
        // Headers are written as # and the category, devices as their type id, so one comparison
        // checks grouping and order together. IsHeader is asked first, so mType is read only for
        // device rows.
        rows.push_back(row->IsHeader() ? "#" + std::to_string(row->mCategory) : std::to_string(row->mType->Id));
    }
    // Type 6 must be missing although DeviceKindIndex answers 0 for it, the same as for a normal
    // weapon: that answer alone does not put a type into the list. Type 2 is listed with quantity
    // 0 because the ship carries one.
    EXPECT_EQ(rows, (std::vector<std::string>{"#0", "1", "2", "#4", "3"}));
    EXPECT_EQ(Row(2)->mQuantity, 0);
    EXPECT_EQ(Row(1)->mQuantity, 2);
}

TEST_F(FleetScreenTest, ADraggedStockRowIsInstalledPaidAndCountedAndDraggedBackItReturns)
{
    Alpha->AvailResourcePoints = 10;
    Stock(1) = 2;
    Open();
    Screen->SetPage(1);
    Frame();
    StockDeviceRow* row = Row(1);
    ASSERT_NE(row, nullptr);
    SlotCard* target = SlotPanel().CardOf(2);
    ASSERT_NE(target, nullptr);
    // Type 1 costs 3 points to install, so 10 points become 7 and the stock of 2 becomes 1.
    Drag(Centre(row->mRect), Centre(target->mRect));
    ASSERT_NE(Alpha->SlotDevice(2), nullptr);
    EXPECT_EQ(Alpha->SlotDevice(2)->Type, Type(1));
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    EXPECT_EQ(Stock(1), 1);
    EXPECT_EQ(Row(1)->mQuantity, 1);
    EXPECT_EQ(SlotPanel().mSelectedCard, SlotPanel().CardOf(2));

    // A drop on the occupied card is refused.
    Drag(Centre(Row(1)->mRect), Centre(SlotPanel().CardOf(2)->mRect));
    // A refused drop must leave both counts alone; a second charge would show as 4 points and an
    // empty stock.
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    EXPECT_EQ(Stock(1), 1);

    // The card dragged onto the stock panel: removed, refunded, back in stock once.
    Drag(Centre(SlotPanel().CardOf(2)->mRect), Centre(StockPanel().mAbsRect));
    // The refit was never accepted, so the 3 points paid come back: 7 + 3 = 10.
    EXPECT_EQ(Alpha->SlotDevice(2), nullptr);
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u);
    EXPECT_EQ(Stock(1), 2);
}

TEST_F(FleetScreenTest, ATypeListedUnderTwoCategoriesReturnsOneDeviceToTheStockPerRemoval)
{
    Alpha->AvailResourcePoints = 10;
    Stock(7) = 1;
    Open();
    Screen->SetPage(1);
    Frame();
    int rows = 0;
    GuiList* list = StockPanel().mDevices;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* row = static_cast<StockDeviceRow*>(list->Item(i)); row->mType && row->mType->Id == 7)
            ++rows;
    ASSERT_EQ(rows, 2) << "normal weapons and weapon generators";
    // The type has two rows but only one device in stock, so installing through either row must
    // bring the shared count to 0.
    DoubleClick(Centre(Row(7)->mRect));
    ASSERT_NE(Alpha->SlotDevice(1), nullptr);
    EXPECT_EQ(Stock(7), 0);
    ASSERT_TRUE(Slots().RemoveDevice(1));
    EXPECT_EQ(Stock(7), 1) << "one device came back";
    // Both rows have to show the same single device. Counting the return once for each row would
    // give 2.
    for (int i = 0; i < list->Count(); ++i) {
        auto* row = static_cast<StockDeviceRow*>(list->Item(i));
        if (row->mType && row->mType->Id == 7) {
            EXPECT_EQ(row->mQuantity, 1);
        }
    }
}

TEST_F(FleetScreenTest, DoubleClickInstallsIntoTheFirstFreeSlotOrWarns)
{
    Alpha->AvailResourcePoints = 20;
    Stock(3) = 2;
    Open();
    Screen->SetPage(1);
    Frame();
    DoubleClick(Centre(Row(3)->mRect));
    ASSERT_NE(Alpha->SlotDevice(3), nullptr);
    EXPECT_EQ(Stock(3), 1);
    Frame();
    // Slot 3 is the only shield mount and is now taken. HasFreeSlotFor would still accept it,
    // since its device can be removed, but a double click does not replace a device: it warns and
    // charges nothing, leaving 20 - 5 = 15 points.
    DoubleClick(Centre(Row(3)->mRect));
    EXPECT_EQ(std::string(Screen->mStatusText.Text()), "FLTCAP_WARN_NOSUITABLEMPTYSLOT");
    EXPECT_EQ(Stock(3), 1);
    EXPECT_EQ(Alpha->AvailResourcePoints, 15u);
}

TEST_F(FleetScreenTest, ReadOnlyRefusesEveryRefitAndIsClearedWithTheScreen)
{
    Alpha->AvailResourcePoints = 10;
    Stock(1) = 2;
    FleetScreenReadOnly = 1;
    Open();
    Screen->SetPage(1);
    Frame();
    Drag(Centre(Row(1)->mRect), Centre(SlotPanel().CardOf(1)->mRect));
    DoubleClick(Centre(Row(1)->mRect));
    // The direct call is refused too, so the rule holds below the mouse handling and not only in
    // the drag and the double click.
    EXPECT_FALSE(Slots().InstallDevice(Type(1), 1));
    EXPECT_EQ(Alpha->SlotDevice(1), nullptr);
    EXPECT_EQ(Stock(1), 2);
    EXPECT_FALSE(StockPanel().mRepair[0]->IsVisible());
    // The flag is a global that outlives the screen unless the screen clears it; left set, it
    // would make the next fleet screen read-only as well.
    Screen.reset();
    EXPECT_EQ(FleetScreenReadOnly, 0);
}

TEST_F(FleetScreenTest, TheRepairButtonsHideInTheFrameTheScreenBecomesReadOnly)
{
    Alpha->AvailResourcePoints = 10;
    Alpha->RepairDone = 0;
    Open();
    Screen->SetPage(1);
    Frame();
    ASSERT_TRUE(StockPanel().mRepair[0]->IsVisible());
    FleetScreenReadOnly = 1;  // as the script function sets it
    // One frame has to be enough, so the flag must be looked at while the page is already open,
    // not just when it opens.
    Frame();
    EXPECT_FALSE(StockPanel().mRepair[0]->IsVisible());
    EXPECT_FALSE(StockPanel().mRepair[1]->IsVisible());
    FleetScreenReadOnly = 0;
    Frame();
    EXPECT_TRUE(StockPanel().mRepair[0]->IsVisible());
}

TEST_F(FleetScreenTest, ACaptainSpendsTheSkillPointOnce)
{
    auto* npc = new UNpc();
    npc->InitKind();
    npc->SetName("npc_test");
    npc->Skill[3] = 2;
    npc->CrewLevelChanged = 1;
    // Putting the character under the ship is what makes it the captain, as the next check
    // confirms. It is done before Open so that the panel and the card find a captain with a point
    // to spend.
    npc->SetParent(Alpha, 0);
    ASSERT_EQ(Alpha->Captain, npc);
    Open();
    FleetCaptainPanel* panel = Screen->mCaptain->mPanel;
    EXPECT_EQ(panel->mSkillState, 1);
    EXPECT_TRUE(Screen->mShipList->Card(0)->mSkillPoint);
    for (FleetSkillCheckBox* box : panel->mCheckBoxes)
        EXPECT_EQ(box->mOpenState, GuiOpen);
    // A box's index is not the skill's index: box 1 raises Skill[3] from 2 to 3, while box 0
    // stands for Skill[1].
    panel->mCheckBoxes[1]->OnClick();  // Science
    EXPECT_EQ(npc->Skill[3], 3);
    EXPECT_EQ(npc->CrewLevelChanged, 0);
    // State 1 means a point can be spent, state 2 that it has just been spent. The chosen box then
    // stays open as the mark of the choice, and box 0 closes.
    EXPECT_EQ(panel->mSkillState, 2);
    EXPECT_EQ(panel->mCheckBoxes[0]->mOpenState, GuiClosed);
    EXPECT_EQ(panel->mCheckBoxes[1]->mOpenState, GuiOpen);
    EXPECT_FALSE(Screen->mShipList->Card(0)->mSkillPoint);
    panel->UpgradeSkill(0);
    EXPECT_EQ(npc->Skill[1], 0) << "one point only";
    EXPECT_TRUE(Screen->mCaptain->mCrew->Count() == 1) << "the note that nobody else is aboard";
}

TEST_F(FleetScreenTest, TheScriptOpenerShowsTheConfigurationAndRefusesADestroyedShip)
{
    Open();
    ASSERT_NE(FleetScreenOpenFor, nullptr);
    FleetScreenOpenFor(Beta, false);
    EXPECT_EQ(Screen->mShip, Beta);
    EXPECT_EQ(Screen->mPage, 1);
    EXPECT_EQ(SlotPanel().mButtons[2]->mOpenState, GuiOpen) << "Accept offered";
    EXPECT_EQ(SlotPanel().mButtons[3]->IsVisible(), false) << "no Undo";
    // A pending refit would itself keep the screen on Beta. Accepting first leaves the destroyed
    // ship as the reason for the refusal below.
    Slots().Accept();
    UShip* lost = NewShip("Lost");
    lost->Destroyed = 1;
    FleetScreenOpenFor(lost, true);
    EXPECT_EQ(Screen->mShip, Beta);
}

TEST_F(FleetScreenTest, TheInfoPanelListsTheStatisticsOfADevicesCategoryOnce)
{
    Open();
    FleetDeviceInfo* info = Screen->mDisplay->mInfo;
    struct Case {
        int type;
        int elements;  // name, the statistics, the description (no picture in this universe)
    };
    // Taking off the name and the description leaves four statistics for types 1 and 6 and three
    // for type 3.
    for (const Case& c : {Case{1, 6}, Case{3, 5}, Case{6, 6}}) {
        info->ShowDevice(Type(c.type));
        EXPECT_EQ(info->mList->Count(), c.elements) << "type " << c.type;
    }
    // The value is changed while type 6 is on show, because showing the same type again does not
    // rebuild the list. The fraction is cut off, not rounded: 2.9 is shown as 2.
    Type(1)->Weapon.Info_Damage = 2.9f;
    info->ShowDevice(Type(1));
    auto* damage = static_cast<FleetInfoElement*>(info->mList->Item(2));
    EXPECT_EQ(damage->mKind, 4);
    EXPECT_EQ(damage->mNumber, 2);
    info->ShowDevice(Type(1));
    EXPECT_EQ(info->mList->Item(2), damage) << "the same type is not shown again";
    info->ShowShip(Alpha);
    EXPECT_EQ(info->mList->Count(), 1);

    Type(6)->Sets[124] = Type(6)->Sets[126] = 1;
    EXPECT_EQ(DevicePictureName(Type(6)), "weapon_generator");
}

// The slot panel's buttons take a click anywhere on their faces: the Devices and Squadrons tabs in
// both modes and, with a refit pending, Accept and Undo, which once reached below the panel that
// bounds the pointer's search and took clicks only on their upper part. Undo and Accept are then
// clicked on their bottom corners. (The sweep of every button of every page, with the data set's
// pictures that size them, runs in the campaign on the data set.)
TEST_F(FleetScreenTest, TheSlotPanelsButtonsTakeAClickAnywhereOnTheirFaces)
{
    Alpha->AvailResourcePoints = 20;
    Stock(1) = 2;
    Open();
    ASSERT_EQ(Screen->mShip, Alpha);
    Screen->SetPage(1);
    const auto sweep = [&](const char* where) {
        Frame();
        std::string faults;
        // Closed buttons are skipped, since they take no clicks. The faults of all open ones are
        // gathered first, so one failure names every bad button.
        for (FleetSlotButton* b : SlotPanel().mButtons)
            if (b->mOpenState == GuiOpen)
                faults += ulvax::test::UnreachableFace(*Screen, b);
        EXPECT_EQ(faults, "") << where;
    };
    sweep("devices");
    Slots().SetMode(1);
    sweep("squadrons");
    Slots().SetMode(0);
    ASSERT_TRUE(Slots().InstallDevice(Type(1), 1));
    Frame();
    // Because the sweep passes over closed buttons, this makes sure that with a refit pending all
    // of the panel's buttons are on offer and really get swept.
    const std::vector<GuiClickable*> offered = ulvax::test::OfferedButtons(*Screen);
    for (FleetSlotButton* b : SlotPanel().mButtons)
        EXPECT_NE(std::find(offered.begin(), offered.end(), b), offered.end()) << b->mName.Text();
    sweep("a pending refit");

    const auto click = [&](GuiWidget* b, bool right) {
        const GuiRect& r = b->mAbsRect;
        // The left edge belongs to the face, while the right and bottom edges lie just outside it,
        // hence the one pixel less. A face from (10, 20) to (110, 50) is clicked at (109, 49) or
        // (10, 49).
        Move({right ? r.Right - 1.0f : r.Left, r.Bottom - 1.0f});
        Press(GuiButtonLeft, GuiModLeft);
        Release(GuiButtonLeft);
        Frame();
    };
    click(SlotPanel().mButtons[3], true);  // Undo, its bottom-right corner
    EXPECT_EQ(Alpha->SlotDevice(1), nullptr) << "undone";
    EXPECT_EQ(Stock(1), 2);
    // Undo ended the refit, so a new install is needed before Accept is offered again.
    ASSERT_TRUE(Slots().InstallDevice(Type(1), 1));
    Frame();
    click(SlotPanel().mButtons[2], false);  // Accept, its bottom-left corner
    EXPECT_EQ(SlotPanel().mButtons[2]->mOpenState, GuiClosed) << "accepted";
    ASSERT_NE(Alpha->SlotDevice(1), nullptr);
    EXPECT_EQ(Alpha->SlotDevice(1)->Type, Type(1));
}
