// A ship's shadow in a battle, drawn on the real device through both render paths: a lancer flies
// between the key light and a bastion, and the shadow map the battle's build shares among its ships
// darkens the bastion's deck where the lancer stands between it and the light. The full path takes the
// key light away in its bump-mapped mode; the reduced path lays the map's shade over the colour pass.
#include <memory>
#include <string>

#include "basic/math/random.h"
#include "d3d8/reduced_fixture.h"
#include "engine/scene/shadow_map.h"
#include "scene_device_fixture.h"
#include "tactical/ship/tship.h"

namespace {

class ShipShadow : public SceneDeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The reduced path's device is made by the device wrapper's start-up, so it is chosen first.
        if (GetParam())
            Path = std::make_unique<ReducedPathScope>();
        SceneDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The running lights start their blinking cycles at draws of the visual sequence: seeded, the
        // picture does not depend on the cases that ran before in the program.
        SeedRandom(1);
        Fx.Inscriptions = false;
        Nebula(0.0f, {0, 0, 0, 1});  // a clear sky for the hulls to reflect
        Settings.Display_Flags &= ~DisplayDust;
        // The hull plating's bump maps are taken with the illumination map.
        Device->FourTextureShaders = true;
    }
    void TearDown() override
    {
        SceneDeviceTest::TearDown();
        Path.reset();
    }

    // The bastion (a line ship, whose long back deck takes the shadow) and the lancer above it, both
    // of the player's race, from the battle's build; the lancer stands up the light's way from the
    // middle of the bastion's deck.
    void BuildBattle()
    {
        UShip* bastion = NewUShip(3, 0, true);
        UShip* lancer = NewUShip(1, 0, true);
        PtrList places;
        places.Add(Port);
        ASSERT_TRUE(Scene->Build(View, 0, places));
        Receiver = Scene->FindShipByUShip(bastion, true);
        Caster = Scene->FindShipByUShip(lancer, true);
        ASSERT_NE(Receiver, nullptr);
        ASSERT_NE(Caster, nullptr);
        ASSERT_NE(Scene->SharedShadowMap, nullptr) << "the device draws shadow maps";
        EXPECT_EQ(Receiver->ShadowMap, Scene->SharedShadowMap);
        EXPECT_EQ(Caster->ShadowMap, Scene->SharedShadowMap);
        const Vec3 light = Vec3Normalize({-0.6f, -0.5f, 0.4f});  // the fixture's key light
        Receiver->SetPosition({0, 0, 0}, {0, 0, 0});
        Caster->SetPosition(Vec3{0, 12, 5} - light * 45.0f, {0, 0.3f, 0});
        Receiver->AllReady();
        Caster->AllReady();
        for (int i = 0; i < 3; ++i)
            Scene->SScene::Update(0.05f);
    }

    std::unique_ptr<ReducedPathScope> Path;
    TShip* Receiver = nullptr;
    TShip* Caster = nullptr;
};

}  // namespace

TEST_P(ShipShadow, TheLancerShadowsTheBastionsDeckFromTheKeyLight)
{
    BuildBattle();
    if (HasFatalFailure())
        return;
    Look({-100, 120, -60}, {0, 5, 5});
    Frame();
    const std::string reference =
        std::string("tests/tactical/reference/") + (GetParam() ? "ship_shadow_reduced.png" : "ship_shadow.png");
    const std::string result = CompareScreen(reference, 10);
    EXPECT_TRUE(result.empty()) << result;
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ShipShadow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Reduced" : "Full");
                         });
