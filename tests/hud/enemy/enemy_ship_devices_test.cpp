// The enemy ship devices panel: the scanned devices of the targeted foreign ship by kind, in a grid of
// three or four columns, and the marks the player's selected ships' race sets on them.
#include "../hud_fixture.h"
#include "hud/enemy/enemy_ship_devices.h"
#include "hud/enemy/enemy_ship_list.h"
#include "tactical/device/tdevice.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

constexpr int32_t PulseLance = 1, ArcCannon = 2, HornetBay = 7, AegisScreen = 10, DriftDrive = 20, CoreReactor = 30;

class EnemyDevicesTest : public HudTest {
protected:
    EnemyDevicesTest()
    {
        Scene->GUIEnable[7] = 1;
        Panel = Screen->mEnemyDevices;
        Own = ShipAt(0, 0, 0, 0, 0);
        Enemy = ShipAt(2, 0, 0, 0, 0, true, 3);
        Enemy->Identified[0] = 2;
    }

    // A device of the type added to the ship, scanned by the player's race unless asked otherwise.
    TDevice* Add(TShip* ship, int32_t type, bool scanned = true)
    {
        EXPECT_NE(ship->UShipPtr->AddDevice(type, 0), nullptr);
        EntityList devices;
        ship->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        ship->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        TDevice* last = nullptr;
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            last = d;
        last->Scanned[0] = scanned ? 1 : 0;
        return last;
    }
    void Show(TShip* ship)
    {
        HudState.Target = ship;
        Screen->Update(0.01f);
        Screen->Update(0.01f);
    }
    std::vector<TDevice*> Shown() const
    {
        std::vector<TDevice*> out;
        for (int i = 0; i < Panel->mCount; ++i)
            out.push_back(Panel->mButtons[i]->Device);
        return out;
    }

    EnemyShipDevices* Panel = nullptr;
    TShip* Own = nullptr;
    TShip* Enemy = nullptr;
};

TEST_F(EnemyDevicesTest, AShipWithoutShieldShowsThreeColumnsAndARememberedShieldTabFallsBack)
{
    Add(Enemy, DriftDrive);
    HudState.EnemyDevSelTab = 3;
    Panel->mTab = 3;
    Show(Enemy);
    EXPECT_NE(Panel->mOpenState, GuiClosed);
    EXPECT_EQ(Panel->mColumns, 3);
    EXPECT_EQ(Panel->mTabs[3]->mOpenState, GuiClosed);
    EXPECT_EQ(Panel->mTab, 0);
    EXPECT_EQ(Panel->mRect.Width(), 3 * EnemyShipDevices::CellWidth);
    EXPECT_EQ(Panel->mRect.Left, float(Screen->mWidth) - 3 * EnemyShipDevices::CellWidth - 353);

    // With a shield device: four columns and the Shield tab.
    TShip* shielded = ShipAt(2, 0, 0, 0, 0, true, 3);
    Add(shielded, AegisScreen);
    ASSERT_NE(shielded->ShieldDevice, nullptr);
    Show(shielded);
    EXPECT_EQ(Panel->mColumns, 4);
    EXPECT_NE(Panel->mTabs[3]->mOpenState, GuiClosed);
    Panel->mTabs[3]->Click();
    Screen->Update(0.01f);
    EXPECT_EQ(Shown(), std::vector<TDevice*>{shielded->ShieldDevice});
    EXPECT_EQ(HudState.EnemyDevSelTab, 3);
}

TEST_F(EnemyDevicesTest, OnlyScannedDevicesOfTheTabsKindAreListedAndLeaveWhenNoLongerScanned)
{
    TDevice* lance = Add(Enemy, PulseLance);
    Add(Enemy, HornetBay);  // a launcher: a squadron, not a device to aim at
    TDevice* cannon = Add(Enemy, ArcCannon);
    TDevice* hidden = Add(Enemy, PulseLance, false);
    Add(Enemy, CoreReactor);
    Show(Enemy);
    Panel->mTabs[2]->Click();  // weapons
    Screen->Update(0.01f);
    EXPECT_EQ(Shown(), (std::vector<TDevice*>{lance, cannon}));
    EXPECT_EQ(Panel->mRows, 1);
    EXPECT_EQ(Panel->mRect.Height(), 32 + EnemyShipDevices::CellHeight);
    // The lance is no longer scanned: the cannon moves up one cell; a newly scanned device is added at
    // the end.
    lance->Scanned[0] = 0;
    hidden->Scanned[0] = 1;
    Screen->Update(0.01f);
    EXPECT_EQ(Shown(), (std::vector<TDevice*>{cannon, hidden}));
}

TEST_F(EnemyDevicesTest, AShipWithNothingScannedLiesOutOfSightAndAShipWithoutClassClosesThePanel)
{
    Add(Enemy, DriftDrive, false);
    Show(Enemy);
    EXPECT_NE(Panel->mOpenState, GuiClosed);
    EXPECT_EQ(Panel->mRect.Top, -200);
    Enemy->Devices.First->Scanned[0] = 1;
    Screen->Update(0.01f);
    EXPECT_EQ(Panel->mRect.Top, 0);
    EXPECT_EQ(Panel->mCount, 1);
    TShip* rock = ShipAt(2, 0, 0, 0, 0, true, 0);
    Show(rock);
    EXPECT_EQ(Panel->mOpenState, GuiClosed);
}

TEST_F(EnemyDevicesTest, AClickMarksADeviceForTheSelectedShipsRaceUnlessItCannotBeAimedAt)
{
    TDevice* engine = Add(Enemy, PulseLance);
    TDevice* broken = Add(Enemy, ArcCannon);
    Show(Enemy);
    Panel->mTabs[2]->Click();
    Screen->Update(0.01f);
    ASSERT_EQ(Shown(), (std::vector<TDevice*>{engine, broken}));
    EnemyDeviceButton* first = Panel->mButtons[0];
    EnemyDeviceButton* second = Panel->mButtons[1];
    // Nothing selected: nothing is marked.
    HudState.Selection.Clear();
    first->Click();
    EXPECT_FALSE(engine->IsTargetedBy(Own));
    Screen->PickObject(Own, false);
    first->Click();
    EXPECT_TRUE(engine->IsTargetedBy(Own));
    first->OnUpdate(0.01f, true);
    EXPECT_TRUE(first->PulseLabel) << "a marked device's label pulses";
    first->Click();
    EXPECT_FALSE(engine->IsTargetedBy(Own)) << "a second click takes the mark away";
    first->Click();
    first->RightClick();
    EXPECT_FALSE(engine->IsTargetedBy(Own)) << "a right click clears the mark";
    first->RightClick();
    EXPECT_FALSE(engine->IsTargetedBy(Own));
    // A destroyed device and a type that may not be aimed at are refused.
    broken->Condition = DeviceDestroyed;
    second->OnUpdate(0.01f, true);
    second->Click();
    EXPECT_FALSE(broken->IsTargetedBy(Own));
    TheUniverse->DeviceTypes[PulseLance].NoTarget = 1;
    first->Click();
    EXPECT_FALSE(engine->IsTargetedBy(Own));
}

TEST_F(EnemyDevicesTest, TheDevicesButtonAndTheMissionSwitchThePanel)
{
    Add(Enemy, DriftDrive);
    Show(Enemy);
    EXPECT_NE(Panel->mOpenState, GuiClosed);
    Screen->mEnemyList->mDevicesButton->Click();
    EXPECT_EQ(Panel->mOpenState, GuiClosed);
    Screen->mEnemyList->mDevicesButton->Click();
    EXPECT_NE(Panel->mOpenState, GuiClosed);
    Scene->GUIEnable[7] = 0;
    Screen->Update(0.01f);
    EXPECT_EQ(Panel->mOpenState, GuiClosed);
    // The ship goes: the panel lets it go too.
    Scene->GUIEnable[7] = 1;
    Screen->Update(0.01f);
    Screen->DropShip(Enemy);
    delete Enemy;
    Screen->Update(0.01f);
    EXPECT_EQ(Panel->mShip, nullptr);
    EXPECT_EQ(Panel->mOpenState, GuiClosed);
}

}  // namespace
