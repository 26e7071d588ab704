#pragma once
// The tactical fixture with a drawing device on the null back end and the data set's fleet meshes
// written by the mesh tool's builder into the test's loose folder, so that ships are set up from their
// class's model as in the game.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../model_meshes.h"
#include "../tactical_fixture.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"

class FleetTest : public TacticalTest {
protected:
    FleetTest()
    {
        SavedBackEnd = DSpace::GetBackEnd();
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        EXPECT_TRUE(Device->Create(nullptr, 0, 640, 480, DM_WINDOW, true));
        DS = Device;
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        // The ships' name plates take the inscription texture of the generated data.
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/",
                      (ulvax::test::BinaryDir() / "generated-data" / "textures").string().c_str());
        Device->FourTextureShaders = false;  // no illumination map to load
        Scene->Create(nullptr, Device, false);
        EXPECT_TRUE(tactical_test::WriteModelMeshes(Chain.Dir));
    }
    ~FleetTest() override
    {
        Scene.reset();
        DS = nullptr;
        Device->Destroy();
        delete Device;
        DSpace::SetBackEnd(SavedBackEnd);
    }

    // A tactical ship made by the scene for a new universe ship of the class with its default devices.
    TShip* Ship(int32_t shipClass, int32_t race) { return Scene->CreateShip(NewUShip(shipClass, race, true), false); }

    DSpace* Device = nullptr;
    gfx::BackEnd SavedBackEnd{};
};
