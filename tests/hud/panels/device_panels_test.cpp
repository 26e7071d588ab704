// The device buttons' status and switches, the manual panel (filling, weapon selection and manual
// fire, switching devices), its move panel (power steps, close modes) and the own device sections
// (repair priorities), as the player reaches them through clicks and keys.
#include <gtest/gtest.h>

#include "hud/devices/repair_panel.h"
#include "hud/manual/manual_move_panel.h"
#include "hud/manual/manual_panel.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/panels/own_panels_fixture.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "tactical/fake_session.h"
#include "universe/universe.h"

namespace {

class DevicePanels : public OwnPanelsTest {
protected:
    ManualPanel* Manual() { return Screen->mManualPanel; }
    RepairPanel* Repair() { return Screen->mRepairPanel; }
    // Selects the ship alone and opens the manual panel (M) or the device sections (R) for it.
    void Open(TShip* ship, uint32_t key)
    {
        Screen->PickObject(ship, false);
        Press(key);
        Release(key);
        Frame();
    }
};

TEST_F(DevicePanels, StatusFollowsConditionAndAmmunition)
{
    TShip* ship = ShipWith({dev::PulseLance, dev::AegisScreen});
    TDevice* gun = Nth(ship, 0);
    UDeviceType* type = gun->Type();
    struct Case {
        int32_t Condition;
        int32_t EndKind;  // of the gun's type
        int32_t CountDec;
        int32_t Count;
        int Status;
        bool Ammunition;
    };
    const Case cases[] = {
        {DeviceWorking, 1, 0, 0, 1, true},  // no ammunition used up: always has some
        {DeviceWorking, 1, 1, 3, 1, true},
        {DeviceWorking, 1, 1, 0, 2, false},
        {DeviceWorking, 3, 1, 0, 1, true},  // only direct weapons run out
        {DeviceDisabled, 1, 0, 0, 2, true},
        {DeviceDestroyed, 1, 0, 0, 0, true},
        {7, 1, 0, 0, 0, true},  // an unknown condition counts as gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << c.Condition << " end " << c.EndKind << " count " << c.Count);
        gun->Condition = c.Condition;
        type->Weapon.End.A = c.EndKind;
        type->Weapon.CountDec = c.CountDec;
        gun->UDev->Count = c.Count;
        EXPECT_EQ(DeviceStatus(gun), c.Status);
        EXPECT_EQ(HasAmmunition(gun), c.Ammunition);
    }
    EXPECT_EQ(DeviceStatus(nullptr), 0);
    // A shield never runs out.
    EXPECT_TRUE(HasAmmunition(Nth(ship, 1)));
}

TEST_F(DevicePanels, SwitchesActOnReadyDevicesOnly)
{
    TShip* ship = ShipWith({dev::VeilJammer});
    TDevice* d = ship->Devices.First;
    d->SetActive(false, false);
    ToggleDeviceActive(d);
    EXPECT_TRUE(d->IsActive());
    SwitchDeviceOn(d);
    EXPECT_TRUE(d->IsActive());
    SwitchDeviceOff(d);
    EXPECT_FALSE(d->IsActive());
    d->Condition = DeviceDisabled;
    ToggleDeviceActive(d);
    SwitchDeviceOn(d);
    EXPECT_FALSE(d->IsActive());
    ToggleDeviceActive(nullptr);  // nothing to switch
}

TEST_F(DevicePanels, TheManualPanelShowsTheFirstTenWeaponsInTwoColumns)
{
    std::vector<int32_t> types = {dev::AegisScreen, dev::WaspBay};
    for (int i = 0; i < 11; ++i)
        types.push_back(i % 2 ? dev::ArcCannon : dev::PulseLance);
    types.push_back(dev::DriftDrive);
    types.push_back(dev::CapacitorBank);  // automatic: no button
    types.push_back(dev::VeilJammer);
    TShip* ship = ShipWith(types);
    Open(ship, 'M');
    ASSERT_EQ(Manual()->Ship(), ship);
    EXPECT_NE(Manual()->mOpenState, GuiClosed);
    EXPECT_EQ(HudState.OwnPanelState, 1);
    ManualSection* weapons = Manual()->mWeapons;
    EXPECT_EQ(weapons->mUsed, 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(weapons->mButtons[i]->Device, Nth(ship, 2 + i));  // the launcher is no weapon here
        EXPECT_EQ(weapons->mButtons[i]->BoxSide, i % 2 ? 2 : 1);
        EXPECT_EQ(weapons->mButtons[i]->mRect.Left, i % 2 ? 114.0f : 5.0f);
        EXPECT_EQ(weapons->mButtons[i]->mRect.Top, 16.0f + 14.0f * float(i / 2));
    }
    EXPECT_EQ(weapons->mButtons[0]->Label, DeviceLabel(Nth(ship, 2)));
    EXPECT_EQ(weapons->mButtons[0]->Label, "DEV_PULSELANCE");  // no text table here: the key, upper case
    EXPECT_EQ(Manual()->mShield->mButtons[0]->Device, Nth(ship, 0));
    EXPECT_EQ(Manual()->mEngines->mUsed, 1);
    EXPECT_EQ(Manual()->mSupports->mUsed, 1);
    EXPECT_EQ(Manual()->mSupports->mButtons[0]->Device, Nth(ship, 15));
    EXPECT_EQ(Manual()->mSupports->mButtons[1]->mOpenState, GuiClosed);

    // Another ship without a shield hides the shield block; M again closes the panel.
    TShip* bare = ShipWith({dev::PulseLance});
    Screen->PickObject(bare, false);
    EXPECT_EQ(Manual()->Ship(), bare);
    EXPECT_EQ(Manual()->mShield->mOpenState, GuiClosed);
    EXPECT_EQ(Manual()->mWeapons->mUsed, 1);
    Press('M');
    EXPECT_EQ(Manual()->mOpenState, GuiClosed);
    EXPECT_EQ(HudState.OwnPanelState, 0);
}

TEST_F(DevicePanels, WeaponButtonsSelectFireAndClearTargets)
{
    TShip* ship = ShipWith({dev::PulseLance, dev::ArcCannon});
    TShip* enemy = ShipWith({}, 2);
    Open(ship, 'M');
    ManualDeviceButton* a = Manual()->mWeapons->mButtons[0];
    ManualDeviceButton* b = Manual()->mWeapons->mButtons[1];
    a->Device->SetActive(false, false);
    b->Device->SetActive(false, false);

    // A switched-off ready weapon is switched on and selected in one click; a second click deselects.
    a->Click();
    EXPECT_TRUE(a->Device->IsActive());
    EXPECT_TRUE(a->Selected);
    EXPECT_TRUE(HudState.ManualFire);
    a->Click();
    EXPECT_FALSE(a->Selected);
    Frame();  // nothing flagged: manual fire ends with the frame
    EXPECT_FALSE(HudState.ManualFire);

    // Two weapons selected, one runs out of ammunition: only the other fires.
    a->Click();
    b->Click();
    Frame();
    EXPECT_EQ(Manual()->mWeapons->CountFlagged(), 2);
    b->Device->Type()->Weapon.CountDec = 1;
    b->Device->UDev->Count = 0;
    Frame();
    EXPECT_EQ(Manual()->mWeapons->CountFlagged(), 1);
    ASSERT_TRUE(HudState.ManualFire);
    HudState.Hovered = enemy;
    Screen->ApplyCommand(enemy);
    EXPECT_EQ(a->Device->AsWeapon()->Target, enemy);
    EXPECT_EQ(b->Device->AsWeapon()->Target, nullptr);
    EXPECT_FALSE(a->Selected);
    EXPECT_FALSE(HudState.ManualFire);
    EXPECT_EQ(HudState.Target, enemy);
    Frame();
    EXPECT_EQ(a->Mark[0], ShipTag(enemy)[0]);

    // A right click first clears the target, the next one switches the weapon off.
    a->RightClick();
    EXPECT_EQ(a->Device->AsWeapon()->Target, nullptr);
    EXPECT_TRUE(a->Device->IsActive());
    a->RightClick();
    EXPECT_FALSE(a->Device->IsActive());
}

TEST_F(DevicePanels, ManualFireRefusesOwnAndFriendlyTargets)
{
    TShip* ship = ShipWith({dev::PulseLance});
    TShip* other = ShipWith({});
    Open(ship, 'M');
    ManualDeviceButton* a = Manual()->mWeapons->mButtons[0];
    a->Click();
    if (!a->Selected)
        a->Click();
    Frame();
    Screen->ApplyCommand(other);
    EXPECT_EQ(a->Device->AsWeapon()->Target, nullptr);
    EXPECT_FALSE(HudState.ManualFire);
}

TEST_F(DevicePanels, SupportEngineAndShieldButtonsToggle)
{
    TShip* ship = ShipWith({dev::AegisScreen, dev::DriftDrive, dev::VeilJammer});
    Open(ship, 'M');
    struct Case {
        ManualSection* Section;
        TDevice* Device;
    };
    const Case cases[] = {
        {Manual()->mShield, Nth(ship, 0)}, {Manual()->mEngines, Nth(ship, 1)}, {Manual()->mSupports, Nth(ship, 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Section->mName.Text());
        ManualDeviceButton* button = c.Section->mButtons[0];
        ASSERT_EQ(button->Device, c.Device);
        c.Device->SetActive(false, false);
        Frame();
        EXPECT_EQ(button->Look, LookReady);
        button->Click();
        EXPECT_TRUE(c.Device->IsActive());
        Frame();
        EXPECT_GE(button->Look, LookLoading);
        button->RightClick();
        EXPECT_FALSE(c.Device->IsActive());
        c.Device->Condition = DeviceDisabled;
        Frame();
        EXPECT_EQ(button->Look, LookIdle);
        button->Click();
        EXPECT_FALSE(c.Device->IsActive());
        c.Device->Condition = DeviceDestroyed;
        Frame();
        EXPECT_EQ(button->Look, LookOff);
        EXPECT_FALSE(button->PulseLabel);
    }
}

TEST_F(DevicePanels, ShieldLoadShowsItsIntegrityAndComponents)
{
    TShip* ship = ShipWith({dev::AegisScreen});
    Open(ship, 'M');
    TDevice* shield = Nth(ship, 0);
    shield->SetActive(true, false);
    const float max = shield->Type()->Shield.MaxIntegrity;
    ASSERT_GT(max, 0.0f);
    shield->AsShield()->Integrity = max * 0.25f;
    for (uint8_t& c : shield->UDev->ShieldComponents)
        c = 1;
    Frame();
    ManualDeviceButton* b = Manual()->mShield->mButtons[0];
    EXPECT_EQ(b->Look, LookLoading);
    EXPECT_FLOAT_EQ(b->LoadFraction, 0.25f);
    // All five components: power, particles and bomber are shown (the first three in display order).
    ASSERT_EQ(Manual()->mShield->mComponentCount, 3);
    EXPECT_EQ(Manual()->mShield->mComponents[0], 0);
    EXPECT_EQ(Manual()->mShield->mComponents[1], 1);
    EXPECT_EQ(Manual()->mShield->mComponents[2], 2);
    shield->AsShield()->Integrity = max;
    Frame();
    EXPECT_EQ(b->Look, LookLoaded);
    // A shield type without a maximum shows full rather than dividing by nothing.
    shield->Type()->Shield.MaxIntegrity = 0.0f;
    shield->AsShield()->Integrity = 5.0f;
    Frame();
    EXPECT_EQ(b->Look, LookLoaded);
}

TEST_F(DevicePanels, PowerStepsAndDistanceMarkers)
{
    const float M = 3.0f;
    const float factors[PowerStepCount] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f + 2.0f / 3.0f, 1.0f + 4.0f / 3.0f,
                                           3.0f};
    for (int i = 0; i < PowerStepCount; ++i) {
        EXPECT_NEAR(PowerStepFactor(i, M), factors[i], 1e-5f) << i;
        EXPECT_NEAR(PowerSliderValue(factors[i], M), PowerSteps[i], 0.01f) << i;
    }
    struct Case {
        float Distance;
        float Marker;
    };
    const Case cases[] = {{5000, 126}, {3000, 126}, {2000, 80}, {2500, 103}, {1000, 34}, {1500, 57}, {10, 34}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DistanceMarker(c.Distance, 1000, 2000, 2000, 3000), c.Marker) << c.Distance;
}

TEST_F(DevicePanels, TheMovePanelSetsPowerAndCloseModes)
{
    TShip* ship = ShipWith({dev::DriftDrive});
    TShip* enemy = ShipWith({}, 2);
    Open(ship, 'M');
    ManualMovePanel* move = Manual()->mMove;
    ship->SpeedFactor = 1.0f;
    Frame();
    EXPECT_EQ(move->mSlider->StepIndex(), 5);
    // Moving the slider to the first step sets the slowest speed and the engines' automatic mode.
    ship->Energy.AutoConsType[3] = 0;
    move->mSlider->SetValueClamped(0.0f, true);
    EXPECT_FLOAT_EQ(ship->SpeedFactor, 0.1f);  // the ship's setter raises 0 to its least speed
    EXPECT_EQ(ship->Energy.AutoConsType[3], 1);

    // The combat button arms the mode; a second click disarms it.
    move->mButtons[0]->Click();
    EXPECT_EQ(HudState.MoveMode, 1);
    move->mButtons[0]->Click();
    EXPECT_EQ(HudState.MoveMode, 0);
    // Armed, the next right click at a ship closes on it at combat range.
    move->mButtons[0]->Click();
    HudState.Hovered = enemy;
    Screen->ApplyCommand(enemy);
    EXPECT_EQ(HudState.MoveMode, 0);
    ASSERT_EQ(ship->State.ClosingCount, 1);
    EXPECT_EQ(ship->State.Closings[0].Ship, enemy);
    EXPECT_EQ(ship->State.Closings[0].Range, 2);
    Frame();
    EXPECT_EQ(move->mActiveMode, 0);
    EXPECT_TRUE(move->mButtons[0]->IsActive());
    EXPECT_EQ(move->mTargetTag, ShipTag(enemy));
    // The button of the mode the ship runs cancels the close order.
    move->mButtons[0]->Click();
    EXPECT_EQ(ship->State.ClosingCount, 0);
    Frame();
    EXPECT_EQ(move->mActiveMode, -1);
    // Without an engine the speed display goes; the slider stays.
    ship->EngineDevice = nullptr;
    Frame();
    EXPECT_EQ(move->mSpeed, -1);
    EXPECT_NE(move->mSlider->mOpenState, GuiClosed);
}

TEST_F(DevicePanels, RepairPrioritiesCycleAndDevicesShowTheirHealth)
{
    TShip* ship = ShipWith({dev::AegisScreen, dev::PulseLance, dev::WaspBay, dev::DriftDrive, dev::CoreReactor,
                            dev::CapacitorBank, dev::SeekerArray});
    Open(ship, 'R');
    ASSERT_EQ(Repair()->Ship(), ship);
    EXPECT_NE(Repair()->mOpenState, GuiClosed);
    EXPECT_EQ(Manual()->mOpenState, GuiClosed);
    RepairSection* supports = Repair()->mSections[0];
    RepairSection* weapons = Repair()->mSections[1];
    RepairSection* generators = Repair()->mSections[2];
    RepairSection* engines = Repair()->mSections[3];
    EXPECT_EQ(supports->mUsed, 1);  // the automatic capacitor bank is left out
    EXPECT_EQ(weapons->mUsed, 2);  // the gun and the scanner; not the launcher
    ASSERT_GE(generators->mUsed, 1);
    EXPECT_EQ(generators->mButtons[0]->Device, Nth(ship, 0));  // the shield comes first
    EXPECT_EQ(engines->mUsed, 1);

    RepairButton* gun = weapons->mButtons[0];
    gun->Device->UDev->RepairPriority = 1;
    for (int expected : {2, 3, 1}) {
        gun->Click();
        EXPECT_EQ(gun->Device->UDev->RepairPriority, expected);
    }
    gun->Device->Damage = 0.25f;
    Frame();
    EXPECT_STREQ(gun->Mark, "1");
    EXPECT_FLOAT_EQ(gun->BarValue, 0.75f);
    EXPECT_EQ(gun->Look, LookReady);
    EXPECT_FALSE(gun->PulseLabel);
    // A disabled device that the crew repairs pulses and still takes priority clicks.
    gun->Device->Condition = DeviceDisabled;
    gun->Device->Repairing = 1;
    Frame();
    EXPECT_EQ(gun->Look, LookIdle);
    EXPECT_TRUE(gun->PulseLabel);
    gun->Click();
    EXPECT_EQ(gun->Device->UDev->RepairPriority, 2);
    // A destroyed device: the disabled look, no digit, an empty bar, clicks do nothing.
    gun->Device->Condition = DeviceDestroyed;
    Frame();
    EXPECT_EQ(gun->Look, LookOff);
    EXPECT_EQ(gun->Mark[0], 0);
    EXPECT_EQ(gun->BarValue, 0.0f);
    gun->Click();
    EXPECT_EQ(gun->Device->UDev->RepairPriority, 2);
    // A priority that a damaged save left outside 1..3 starts the cycle again.
    gun->Device->Condition = DeviceWorking;
    gun->Device->UDev->RepairPriority = 7;
    gun->Click();
    EXPECT_EQ(gun->Device->UDev->RepairPriority, 1);
}

TEST_F(DevicePanels, PanelsFollowTheSelectionPermissionsAndLosses)
{
    TShip* a = ShipWith({dev::PulseLance});
    TShip* b = ShipWith({dev::PulseLance});
    Open(a, 'M');
    EXPECT_NE(Manual()->mOpenState, GuiClosed);
    // R swaps to the device sections, M back.
    Press('R');
    EXPECT_EQ(Manual()->mOpenState, GuiClosed);
    EXPECT_NE(Repair()->mOpenState, GuiClosed);
    Press('M');
    EXPECT_NE(Manual()->mOpenState, GuiClosed);
    EXPECT_EQ(Repair()->mOpenState, GuiClosed);
    // Two ships selected: the panels show nothing and M does nothing.
    Screen->PickObject(b, true);
    EXPECT_EQ(Manual()->Ship(), nullptr);
    EXPECT_EQ(Manual()->mOpenState, GuiClosed);
    Press('M');
    EXPECT_EQ(Manual()->mOpenState, GuiClosed);
    // One again: the panel comes back by the kept panel state, unless the script forbids it.
    Screen->PickObject(b, false);
    EXPECT_NE(Manual()->mOpenState, GuiClosed);
    Scene->GUIEnable[4] = 0;
    Frame();
    EXPECT_EQ(Manual()->mOpenState, GuiClosed);
    Scene->GUIEnable[4] = 1;
    Frame();
    EXPECT_NE(Manual()->mOpenState, GuiClosed);
    // The shown ship leaves the battle: the panel shows nothing and no button keeps its devices.
    Screen->OnShipRemoved(b);
    EXPECT_NE(Manual()->Ship(), b);
    for (ManualDeviceButton* button : Manual()->mWeapons->mButtons) {
        if (button && button->Device) {
            EXPECT_NE(button->Device->Ship, b);
        }
    }
}

}  // namespace

// In a network game the server keeps the battle: on a client a click in the device sections or the
// energy section is sent to the server as the same request a script's change would be, and changes
// nothing before the server's answer comes back.
TEST_F(DevicePanels, OnANetworkClientThePanelsChangesGoToTheServer)
{
    TShip* ship = ShipWith({dev::PulseLance, dev::DriftDrive, dev::CoreReactor});
    Open(ship, 'R');
    RepairButton* gun = Repair()->mSections[1]->mButtons[0];
    ASSERT_EQ(gun->Device, Nth(ship, 0));
    gun->Device->UDev->RepairPriority = 1;
    ship->Energy.ConsumptionType[1] = 1;
    FakeSession client(false);
    auto sent = [&](uint16_t type) {
        for (const SentMessage& m : client.Sent)
            if (m.Type() == type && m.Player == ToServer)
                return m.Bytes;
        return std::vector<uint8_t>();
    };

    gun->Click();
    EXPECT_EQ(gun->Device->UDev->RepairPriority, 1);
    ASSERT_FALSE(sent(3080).empty());
    EXPECT_EQ(sent(3080).back(), 2);  // the priority asked for

    EnergyRow* weapons = Screen->mOwnShipPanel->mEnergy->mRows[2];
    weapons->mButtons[2]->Click();
    EXPECT_EQ(ship->Energy.ConsumptionType[1], 1);
    const std::vector<uint8_t> level = sent(3010);
    ASSERT_GE(level.size(), 2u);
    EXPECT_EQ(level[level.size() - 2], 1);  // the weapons' energy group
    EXPECT_EQ(level.back(), 2);  // at the third level
}
