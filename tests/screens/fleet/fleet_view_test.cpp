// The fleet screen's 3-D view on the drawing device: the view shows the current ship with a battle
// device for each of its devices, and a refit's Undo, which deletes the devices installed since the
// last snapshot, must not leave the view's battle ship holding them (under the address sanitizer a
// view that lets go of its ship after the restore reads and writes the freed devices).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "basic/device/dspace.h"
#include "newgui/gui_draw_fixture.h"
#include "newgui/render/gui_render.h"
#include "screens/fleet/fleet_fixture.h"
#include "support/test_paths.h"
#include "tactical/device/tdevice.h"
#include "tactical/display/scene_view.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"

namespace {

class FleetView : public GuiDrawTest, public FleetUniverse {
protected:
    void SetUp() override
    {
        GuiDrawTest::SetUp();
        Make();
        // The frigate is drawn with the data set's corvette mesh, as the build writes it.
        const std::filesystem::path built =
            ulvax::test::BinaryDir() / "generated-data" / "meshes" / "ships" / "corvette.msh";
        std::ifstream in(built, std::ios::binary);
        ASSERT_TRUE(in) << "the build writes " << built;
        Put("meshes\\ships\\corvette.msh",
            std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        std::snprintf(DS->MeshPath, sizeof DS->MeshPath, "meshes\\");
        DS->FourTextureShaders = false;  // the ship is drawn without the illumination map's shader
        UShipClass* frigate = U->ShipClass(1);
        ASSERT_NE(frigate, nullptr);
        std::snprintf(frigate->Mesh, sizeof frigate->Mesh, "ships\\corvette");
    }
    void TearDown() override
    {
        delete Screen;
        Screen = nullptr;
        Free();
        GuiDrawTest::TearDown();
    }

    // The screen laid out for 1024 x 768 on the configuration page, its current ship Alpha.
    void Open()
    {
        const int width = DS->Width, height = DS->Height;
        DS->Width = 1024;
        DS->Height = 768;
        Screen = new GSFleet(&Queue);
        DS->Width = width;
        DS->Height = height;
        Screen->Activate(false);
        Screen->SetPage(1);
        Frame();
    }
    // An update and a drawn frame.
    void Frame()
    {
        Screen->Update(0.05f);
        Screen->PrepareFrame();
        BeginFrame(0xFF000000);
        GuiRender::UploadAll();
        DrawCurrentScreen();
        EndFrame();
    }
    int32_t& Stock(int id) { return U->Story->DevTypeStock[id]; }
    TSceneView* View() const { return Screen->mDisplay->mView.get(); }
    // The battle devices of the view's ship, by the universe devices they stand for.
    std::vector<const UDevice*> ViewDevices() const
    {
        std::vector<const UDevice*> out;
        if (TShip* ship = View()->ViewShip)
            for (TDevice* d = ship->Devices.First; d; d = d->Next)
                out.push_back(d->UDev);
        return out;
    }

    FleetQueue Queue;
    GSFleet* Screen = nullptr;
};

TEST_F(FleetView, UndoAfterAnInstallLetsTheViewGoBeforeTheInstalledDevicesAreDeleted)
{
    Alpha->AvailResourcePoints = 20;
    Alpha->AddDevice(3, 3);  // the shield, there before the screen opens
    Stock(1) = 2;
    Stock(2) = 1;
    Open();
    ASSERT_EQ(Screen->mShip, Alpha);
    ASSERT_NE(View(), nullptr) << "the screen on a drawing device has its 3-D view";
    ASSERT_NE(View()->ViewShip, nullptr) << "the view shows the frigate";
    EXPECT_EQ(ViewDevices().size(), 1u);

    // Two installs, each shown in the view at once; then Undo back to the ship as it was opened.
    FleetSlotWindow& slots = *Screen->mSlots;
    ASSERT_TRUE(slots.InstallDevice(U->DeviceType(1), 1));
    ASSERT_TRUE(slots.InstallDevice(U->DeviceType(2), 2));
    Frame();
    const UDevice* beam = Alpha->SlotDevice(1);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(ViewDevices().size(), 3u);
    EXPECT_NE(std::find(ViewDevices().begin(), ViewDevices().end(), beam), ViewDevices().end());

    slots.Undo();
    EXPECT_EQ(Alpha->SlotDevice(1), nullptr);
    EXPECT_EQ(Alpha->SlotDevice(2), nullptr);
    ASSERT_NE(View()->ViewShip, nullptr) << "the view shows the ship again";
    ASSERT_EQ(ViewDevices().size(), 1u) << "only the shield is left";
    EXPECT_EQ(ViewDevices()[0], Alpha->SlotDevice(3));
    EXPECT_EQ(Stock(1), 2);
    EXPECT_EQ(Stock(2), 1);
    // The view goes on with the restored ship: turned to a slot, updated and drawn.
    Screen->mDisplay->Highlight(3);
    for (int i = 0; i < 5; ++i)
        Frame();
    // Installed again after the Undo, the view follows once more.
    ASSERT_TRUE(slots.InstallDevice(U->DeviceType(1), 1));
    Frame();
    EXPECT_EQ(ViewDevices().size(), 2u);
}

}  // namespace
