// The slot panel as the data set draws it: a selected card with its device (its remove plate and
// trash icon), an empty card, and a damaged device's card in the damaged colours with its repair
// button, over a gradient.
#include <memory>
#include <string>

#include "basic/device/dspace.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/gui_draw_fixture.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"
#include "screens/fleet/fleet_fixture.h"

namespace {

class FleetPicture : public GuiDrawTest, public FleetUniverse {
protected:
    void SetUp() override
    {
        GuiDrawTest::SetUp();
        Make();
    }
    void TearDown() override
    {
        Free();
        GuiDrawTest::TearDown();
    }
    // The fleet screen laid out for a screen of width x height, on its configuration page.
    static std::unique_ptr<GSFleet> ConfigurationAt(FleetQueue& queue, int width, int height)
    {
        const int oldWidth = DS->Width, oldHeight = DS->Height;
        DS->Width = width;
        DS->Height = height;
        auto screen = std::make_unique<GSFleet>(&queue);
        DS->Width = oldWidth;
        DS->Height = oldHeight;
        screen->Activate(false);
        screen->SetPage(1);
        return screen;
    }
    // Only the slot window stays: the ship list, its bar, the ship display and Back close.
    static void CloseAllButTheSlots(GSFleet& screen)
    {
        for (GuiWidget* w : {static_cast<GuiWidget*>(screen.mShipList), static_cast<GuiWidget*>(screen.mDisplay),
                             static_cast<GuiWidget*>(screen.mBack), static_cast<GuiWidget*>(screen.mShipList->mBar)})
            w->Close(false);
    }
    // The screen's own frame, backdrop and caption stay out of the picture.
    static void HideTheScreensFrame(GSFleet& screen)
    {
        screen.mBackdrop->SetVisible(false);
        screen.mCaption->SetVisible(false);
        for (int i = 0; i < screen.mFrame.Count(); ++i)
            screen.mFrame.At(i)->SetVisible(false);
    }
};

TEST_F(FleetPicture, TheSlotCards)
{
    for (const char* variant : {"Blue", "Grey"})
        for (const char* part : {"L", "LHov", "M", "MHov", "R", "RHov"})
            DataSetTexture(std::string("Gui\\Fleet\\SlotBkg") + variant + part);
    for (const char* prefix : {"", "Grey"})
        for (const char* suffix : {"", "Hov", "Sel", "SelHov"})
            DataSetTexture(std::string("Gui\\Fleet\\SlotBtn") + prefix + suffix);
    for (const char* name : {"TrashIcon", "IconSlotRepair", "DevPerSqBkg", "SlotsBottom", "Icons\\normal_weapon",
                             "Icons\\normal_weapon_sm", "Icons\\normal_shield", "Icons\\normal_shield_sm"})
        DataSetTexture(std::string("Gui\\Fleet\\") + name);
    PutGuiFont();
    GuiLoadResources();
    Alpha->AvailResourcePoints = 20;
    Alpha->AddDevice(1, 1);
    Alpha->AddDevice(3, 3)->Damage = 10.0f;

    // The screen is laid out for 1024 x 768; the picture shows the slot panel moved to its top-left.
    FleetQueue queue;
    std::unique_ptr<GSFleet> screen = ConfigurationAt(queue, 1024, 768);
    CloseAllButTheSlots(*screen);
    FleetSlotWindow* window = screen->mSlots;
    window->mStock->Close(false);
    // The slot panel, the window's rightmost 230 pixels, moves into the picture.
    window->SetPosition({13.0f - (window->mRect.Width() - 230.0f), -25.0f});
    FleetSlotPanel* panel = window->mSlotPanel;
    for (FleetSlotButton* b : panel->mButtons)
        b->Close(false);
    screen->Update(0.0f);
    screen->PrepareFrame();
    panel->Select(panel->CardOf(1));
    screen->Update(0.0f);
    screen->PrepareFrame();
    // Only the panel.
    HideTheScreensFrame(*screen);
    DrawScreenOver(0xFF102030, 0xFF806040);
    EXPECT_EQ(CompareScreen("tests/screens/fleet/reference/slot_cards.png", 24), "");
}

// The stock panel's head with the data set's pictures and font, laid out for each screen size the
// options offer and for 800 x 600: both repair buttons and the cost under each stand inside the panel,
// each cost below its own button (not behind it, where the button hid it) and clear of the other (at
// 800 x 600 the costs once stood in the unit cards' column, left of the panel).
TEST_F(FleetPicture, TheRepairCostsStandUnderTheirButtonsInsideTheStockPanelAtEverySize)
{
    for (const char* name : {"DevicesTL", "DevicesTTile", "DevicesTRight", "DevicesRight", "DevBtnLeft",
                             "DevBtnLeftHov", "DevBtnLeftSel", "HullRepairIcon", "DevRepairIcon"})
        DataSetTexture(std::string("Gui\\Fleet\\") + name);
    PutGuiFont();
    GuiLoadResources();
    Alpha->AvailResourcePoints = 40;
    Alpha->RepairDone = 0;
    Alpha->HullDamage = 100.0f;
    for (float& step : U->EnergySystem.ResourcePointRepair)
        step = 30.0f;
    Alpha->AddDevice(3, 3)->Damage = 10.0f;
    const int sizes[][2] = {{800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        FleetQueue queue;
        std::unique_ptr<GSFleet> screen = ConfigurationAt(queue, size[0], size[1]);
        screen->Update(0.0f);
        screen->PrepareFrame();
        FleetStockPanel* panel = screen->mSlots->mStock;
        ASSERT_TRUE(panel->IsVisible());
        const GuiRect inside = panel->mAbsRect;
        ASSERT_GT(panel->mHullCost, 0);
        ASSERT_GT(panel->mDeviceCost, 0);
        GuiRect costs[2];
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "hull" : "devices");
            const FleetRepairButton* button = panel->mRepair[i];
            ASSERT_TRUE(button->IsVisible());
            const GuiRect b = button->mAbsRect;
            EXPECT_GE(b.Left, inside.Left);
            EXPECT_LE(b.Right, inside.Right);
            const GuiQuads* cost = panel->mQuads.At(6 + i);
            ASSERT_TRUE(cost->mVisible);
            costs[i] = cost->mBounds;
            EXPECT_GT(costs[i].Width(), 0.0f) << "the cost is drawn";
            EXPECT_GE(costs[i].Left, inside.Left);
            EXPECT_LE(costs[i].Right, inside.Right);
            EXPECT_GE(costs[i].Left, b.Left) << "under its own button";
            EXPECT_LE(costs[i].Right, b.Right);
            EXPECT_GE(costs[i].Top, b.Bottom) << "below its button, which would hide it";
            EXPECT_LE(costs[i].Bottom, inside.Top + 60.0f) << "above the stock list";
        }
        EXPECT_LE(costs[0].Right, costs[1].Left) << "the hull's cost left of the devices'";
    }

    // The head's right end as 800 x 600 lays it out, drawn over a gradient: the costs (4 for the
    // hull's 100 damage at 30 a point, 5 for the shield) stand readable below their buttons.
    FleetQueue queue;
    std::unique_ptr<GSFleet> screen = ConfigurationAt(queue, 800, 600);
    CloseAllButTheSlots(*screen);
    const int width = DS->Width;
    FleetSlotWindow* window = screen->mSlots;
    window->mSlotPanel->Close(false);
    FleetStockPanel* panel = window->mStock;
    panel->mDevices->Close(false);
    panel->mDevicesBar->Close(false);
    window->SetPosition({float(width) - 8.0f - panel->mRect.Right, 8.0f - panel->mRect.Top});
    screen->Update(0.0f);
    screen->PrepareFrame();
    EXPECT_EQ(panel->mHullCost, 4);
    EXPECT_EQ(panel->mDeviceCost, 5);
    HideTheScreensFrame(*screen);
    DrawScreenOver(0xFF102030, 0xFF806040);
    EXPECT_EQ(CompareScreen("tests/screens/fleet/reference/repair_costs.png", 24), "");
}

}  // namespace
