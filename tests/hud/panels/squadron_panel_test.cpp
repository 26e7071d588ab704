// The squadron panel: one cell per squadron of the selected launcher (at most five), its size, its
// info button, and the launcher or its last craft going away.
#include <gtest/gtest.h>

#include "hud/panels/own_panels_fixture.h"
#include "hud/squadron/squadron_panel.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

namespace {

class SquadronPanelTest : public OwnPanelsTest {
protected:
    TacticalSquadronPanel* Panel() { return Screen->mSquadronPanel; }
    TShip* Carrier(int craft, int perSquadron)
    {
        TShip* s = ShipWith({dev::WaspBay});
        s->Devices.First->UDev->Count = craft;
        s->Devices.First->Type()->Weapon.CountDec = perSquadron;
        return s;
    }
};

TEST_F(SquadronPanelTest, CellsFollowTheLaunchersSquadrons)
{
    struct Case {
        int Craft, PerSquadron, Cells;
    };
    // Eight craft in squadrons of three are three squadrons; more than five squadrons fill five cells.
    const Case cases[] = {{8, 3, 3}, {3, 3, 1}, {4, 1, 4}, {40, 4, 5}, {0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Craft << " craft by " << c.PerSquadron);
        TShip* carrier = Carrier(c.Craft, c.PerSquadron);
        Screen->SelectSquadron(carrier->Devices.First, false);
        ASSERT_EQ(Panel()->Device(), carrier->Devices.First);
        EXPECT_NE(Panel()->mOpenState, GuiClosed);
        EXPECT_EQ(Panel()->mCount, c.Cells);
        EXPECT_GE(Panel()->mCellWidth, 40.0f);
        EXPECT_EQ(Panel()->mRect.Width(), 12.0f + float(c.Cells) * Panel()->mCellWidth);
        EXPECT_EQ(Panel()->mRect.Bottom, float(Screen->mHeight));
        EXPECT_NE(Panel()->mInfoButton->mOpenState, GuiClosed);
        Frame();
        for (int i = 0; i < c.Cells; ++i) {
            EXPECT_EQ(Panel()->mFirstCounts[i], -1) << "no craft out: no counts";
            EXPECT_FLOAT_EQ(Panel()->mBars[i]->mValue, 1.0f);
        }
    }
}

// A squadron at home shows its craft class's weapons with their default counts: the hornet bay's
// craft carry one pulse lance, so its cells show a "1:" count and no "2:" line.
TEST_F(SquadronPanelTest, SquadronsAtHomeShowTheirClasssWeapons)
{
    TShip* carrier = ShipWith({dev::HornetBay});
    TDevice* bay = carrier->Devices.First;
    bay->UDev->Count = 6;
    bay->Type()->Weapon.CountDec = 2;
    const UShipClass& craft = U->ShipClasses[bay->Type()->Weapon.Travel.C];
    ASSERT_GE(craft.DefDeviceCount, 2);
    ASSERT_EQ(U->DeviceType(craft.DefDevices[0].Type)->Category, DeviceWeapon);
    for (int32_t i = 1; i < craft.DefDeviceCount; ++i)
        ASSERT_NE(U->DeviceType(craft.DefDevices[i].Type)->Category, DeviceWeapon) << i;
    Screen->SelectSquadron(bay, false);
    Frame();
    ASSERT_EQ(Panel()->mCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Panel()->mFirstCounts[i], craft.DefDevices[0].Count) << i;
        EXPECT_EQ(Panel()->mSecondCounts[i], -1) << i;
    }
}

TEST_F(SquadronPanelTest, TheSelectionAndLossesCloseIt)
{
    TShip* carrier = Carrier(8, 4);
    Screen->SelectSquadron(carrier->Devices.First, false);
    EXPECT_NE(Panel()->mOpenState, GuiClosed);
    // Back to ships: the panel and its button close.
    Screen->PickObject(carrier, false);
    EXPECT_EQ(Panel()->Device(), nullptr);
    EXPECT_EQ(Panel()->mOpenState, GuiClosed);
    EXPECT_EQ(Panel()->mInfoButton->mOpenState, GuiClosed);
    // The squadron's last craft is lost while it is shown: the panel lets go of the launcher.
    Screen->SelectSquadron(carrier->Devices.First, false);
    carrier->Devices.First->UDev->Count = 0;
    Screen->OnSquadronRemoved(carrier->Devices.First);
    EXPECT_EQ(Panel()->Device(), nullptr);
    EXPECT_EQ(Panel()->mOpenState, GuiClosed);
    Frame();
}

}  // namespace
