// Every star system of the data set opens in the star-system view from the built data pack: its nebula
// sky from its ".bg" file on top of the generated one, a node per location, a textured surface for
// every planet and moon, and a first frame without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "astron/bodies/body_node.h"
#include "astron/bodies/planet.h"
#include "astron/sky/cosmic_background.h"
#include "astron/views/system_scene.h"
#include "basic/core/settings.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/math/color.h"
#include "basic/texture/device_fixture.h"
#include "support/test_paths.h"
#include "universe/entities/celestial.h"
#include "universe/universe.h"

namespace {

class DataSetSystemsTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= 0x20 | 0x40 | DisplayAtmospheres;
        CloseDataPacks();
        const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        PackChain = new PackFile;
        ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
        // The game's texture folders.
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\;textures\\planets\\");
        std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        Constants::LoadFile("universe\\consts.ini");
        TheUniverse = new Universe();
        ASSERT_TRUE(TheUniverse->Load());
    }
    void TearDown() override
    {
        delete TheUniverse;
        TheUniverse = nullptr;
        Constants::Clear();
        Settings.Display_Flags = SavedFlags;
        DeviceTest::TearDown();
        CloseDataPacks();
    }
    uint32_t SavedFlags = 0;
};

}  // namespace

TEST_F(DataSetSystemsTest, EverySystemOpensWithItsNebulaeAndTexturedPlanets)
{
    EntityList systems;
    TheUniverse->CollectChildrenByKindCode(KindSystem, systems);
    ASSERT_GE(systems.size(), 6u);
    for (UEntity* system : systems) {
        SCOPED_TRACE(system->Name());
        auto view = std::make_unique<ASystemScene>();
        ASSERT_TRUE(view->Init(nullptr, system, Device));
        // Twelve generated patches and the system's two to four nebulae.
        ASSERT_TRUE(view->Background && view->Background->Mist);
        const size_t clouds = view->Background->Mist->Clouds.size();
        EXPECT_GE(clouds, 14u);
        EXPECT_LE(clouds, 16u);
        EXPECT_TRUE(view->Stars);
        view->ResetView(0.0f);
        for (int i = 0; i < 3; ++i)
            view->Update(0.1f);
        BeginFrame(0xff000000u);
        view->Render();
        view->DrawOrbits();
        EndFrame();
        // Every body with a surface name has that surface in the data set.
        for (ABody* b = view->Bodies; b; b = b->NextBody) {
            auto* body = static_cast<UCelestial*>(b->Owner);
            if (!b->Surface || body->Mesh.empty())
                continue;
            b->Surface->LoadTextures(true);
            EXPECT_TRUE(b->Surface->DayTexture) << body->Mesh;
            if (b->Surface->Ring) {
                EXPECT_TRUE(b->Surface->Ring->RingTexture) << body->RingTexture;
            }
        }
        EXPECT_TRUE(std::isfinite(view->Camera.Eye.x) && std::isfinite(view->Camera.Eye.y));
    }
}
