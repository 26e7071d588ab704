// A refit left pending (the fleet screen left with Backspace, never accepted) is settled when its ship
// goes into a battle: a device fought with is paid for, and taking it out afterwards gives nothing back.
// Before the battle the pending refit is what it was: leaving the screen and coming back keeps its
// refund.
#include "campaign_fixture.h"

using campaign_test::CampaignRun;

namespace {

class RefitSettled : public CampaignRun {
protected:
    // The fleet screen from the star map's 'F', on its configuration page with the lists laid out.
    GSFleet* OpenFleet()
    {
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        EXPECT_NE(map, nullptr);
        if (!map)
            return nullptr;
        EXPECT_TRUE(map->OnPress({}, 'F', 0));
        auto* fleet = GuiCast<GSFleet>(CurrentScreen);
        EXPECT_NE(fleet, nullptr);
        if (!fleet)
            return nullptr;
        fleet->ShowCursor();
        game->Update(0.1f);
        fleet->SetPage(1);
        game->Update(0.1f);
        fleet->PrepareFrame();
        return fleet;
    }
    // Backspace leaves the fleet screen, pending refit and all, for the star map.
    void LeaveFleet(GSFleet* fleet)
    {
        EXPECT_TRUE(fleet->OnPress({}, 8, 0));
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);  // the star map's second without input runs out
        ASSERT_NE(GuiCast<GSStarMap>(CurrentScreen), nullptr);
    }
    void DoubleClick(GSBase* screen, const GuiRect& r)
    {
        const GuiPoint p{(r.Left + r.Right) / 2.0f, (r.Top + r.Bottom) / 2.0f};
        Mouse(screen, 0, p);
        GuiEvent e;
        e.InitDoubleClick(GuiButtonLeft, GuiModLeft);
        e.mX = p.X;
        e.mY = p.Y;
        screen->HandleEvent(e);
        game->Update(0.1f);
        screen->PrepareFrame();
    }
    static StockDeviceRow* StockRow(GSFleet* fleet, int32_t type)
    {
        GuiList* list = fleet->mSlots->mStock->mDevices;
        for (int i = 0; i < list->Count(); ++i)
            if (auto* r = static_cast<StockDeviceRow*>(list->Item(i)); r->mType && r->mType->Id == type)
                return r;
        return nullptr;
    }
    static SlotCard* Card(GSFleet* fleet, uint32_t slot)
    {
        GuiList* list = fleet->mSlots->mSlotPanel->mSlots;
        for (int i = 0; i < list->Count(); ++i)
            if (auto* c = static_cast<SlotCard*>(list->Item(i)); c->mSlot == slot)
                return c;
        return nullptr;
    }
    // The launcher (type 3) double-clicked from the stock into the Reed's first free fitting slot.
    uint32_t InstallLauncher(GSFleet* fleet, UShip* reed)
    {
        StockDeviceRow* row = StockRow(fleet, 3);
        EXPECT_NE(row, nullptr);
        if (!row)
            return 0;
        const uint32_t slot = reed->FindFreeSlot(3, true);
        EXPECT_NE(slot, 0u);
        DoubleClick(fleet, row->mRect);
        EXPECT_NE(reed->SlotDevice(slot), nullptr);
        return reed->SlotDevice(slot) ? slot : 0;
    }
    // The launcher's slot card double-clicked: the launcher goes back to the stock.
    void RemoveLauncher(GSFleet* fleet, UShip* reed, uint32_t slot)
    {
        SlotCard* card = Card(fleet, slot);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->mDevice, nullptr);
        DoubleClick(fleet, card->mRect);
        EXPECT_EQ(reed->SlotDevice(slot), nullptr) << "the launcher is taken out";
    }
};

TEST_F(RefitSettled, ALauncherFoughtWithIsPaidForAndItsRemovalAfterTheBattleRefundsNothing)
{
    SeedRandom(20261218);
    Start();
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    SkipBriefing();
    if (HasFatalFailure())
        return;
    UShip* reed = dynamic_cast<UShip*>(TheUniverse->FindObjectByName("Swift Reed"));
    ASSERT_NE(reed, nullptr);
    const int32_t cost = TheUniverse->DeviceType(3)->InstallRP;
    ASSERT_GT(cost, 0);
    const uint32_t points = reed->AvailResourcePoints;
    const int32_t launchers = Story()->DevTypeStock[3];
    ASSERT_GE(launchers, 1);

    // Before the battle: installed, left with Backspace and taken out again on return, it is refunded.
    GSFleet* fleet = OpenFleet();
    ASSERT_NE(fleet, nullptr);
    uint32_t slot = InstallLauncher(fleet, reed);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(reed->AvailResourcePoints, points - uint32_t(cost));
    LeaveFleet(fleet);
    fleet = OpenFleet();
    ASSERT_NE(fleet, nullptr);
    RemoveLauncher(fleet, reed, slot);
    EXPECT_EQ(reed->AvailResourcePoints, points) << "a pending install is refunded before the battle";
    EXPECT_EQ(Story()->DevTypeStock[3], launchers);

    // Installed again, not accepted, and the screen left with Backspace; the Reed fights the patrol
    // with it and the patrol is won.
    slot = InstallLauncher(fleet, reed);
    ASSERT_NE(slot, 0u);
    LeaveFleet(fleet);
    EXPECT_TRUE(GuiCast<GSStarMap>(CurrentScreen)->OnPress({}, 'M', 0));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
    TScene* scene = State->Battle ? State->Battle->TacticalScene() : nullptr;
    ASSERT_NE(scene, nullptr);
    TShip* ship = scene->FindShipByUShip(reed, false);
    ASSERT_NE(ship, nullptr) << "the Reed fights the patrol";
    EXPECT_NE(ship->FindDeviceByType(3, false), nullptr) << "with its launcher";
    TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    ClickContinue();
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    SkipBriefing();
    if (HasFatalFailure())
        return;

    // After the battle the launcher is the Reed's, paid for: taken out, it goes back to the stock
    // undamaged and gives back nothing, as after Accept.
    reed = dynamic_cast<UShip*>(TheUniverse->FindObjectByName("Swift Reed"));
    ASSERT_NE(reed, nullptr);
    ASSERT_NE(reed->SlotDevice(slot), nullptr);
    ASSERT_EQ(reed->SlotDevice(slot)->Damage, 0.0f) << "an undamaged launcher, which a pending refit refunded";
    const uint32_t after = reed->AvailResourcePoints;
    const int32_t stock = Story()->DevTypeStock[3];
    fleet = OpenFleet();
    ASSERT_NE(fleet, nullptr);
    RemoveLauncher(fleet, reed, slot);
    EXPECT_EQ(reed->AvailResourcePoints, after) << "the launcher fought with is not refunded";
    EXPECT_EQ(Story()->DevTypeStock[3], stock + 1);
}

}  // namespace
