// Ships made after the battle's build (arrivals, a script's ships, ships a loaded battle names) are
// prepared as the build prepares its own: their radius is their mesh's, not the stand-in of a ship
// without a model. The build hands its ships the engine's shared shadow map where the device draws
// shadow maps.
#include "engine/scene/shadow_map.h"
#include "scene_device_fixture.h"
#include "tactical/ship/tship.h"

namespace {

using ShipPreparation = SceneDeviceTest;

TEST_F(ShipPreparation, AShipMadeAfterTheBuildIsPreparedLikeTheBuildsOwn)
{
    UShip* early = NewUShip(2, 0, true);
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(View, 0, places));
    TShip* built = Scene->FindShipByUShip(early, true);
    ASSERT_NE(built, nullptr);
    ASSERT_GT(built->ModelRadius, 0.0f) << "the build prepares its ships";

    TShip* late = Scene->CreateShip(NewUShip(2, 0, true), false);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->ModelRadius, built->ModelRadius);
    EXPECT_EQ(late->Radius(), built->Radius());
    EXPECT_EQ(late->ExtentRadius, built->ExtentRadius);
}

TEST_F(ShipPreparation, WithShadowMapsTheBuiltShipsShareTheEnginesShadowMap)
{
    const bool saved = Device->ShadowMaps;
    for (bool shadows : {false, true}) {
        SCOPED_TRACE(shadows);
        Device->ShadowMaps = shadows;
        UShip* u = NewUShip(2, 0, true);
        PtrList places;
        places.Add(Port);
        ASSERT_TRUE(Scene->Build(View, 0, places));
        TShip* ship = Scene->FindShipByUShip(u, true);
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(Scene->SharedShadowMap, shadows ? SShadowMap::Shared : nullptr);
        EXPECT_EQ(ship->ShadowMap, Scene->SharedShadowMap);
        EXPECT_EQ(Scene->SharedShadowMap != nullptr, shadows);
        Scene = std::make_unique<TScene>();
        Scene->Create(nullptr, Device, true);
        Scene->Owner = &Fx;
        Scene->SetPlayerRace(0);
        Scene->SystemView = View;
    }
    Device->ShadowMaps = saved;
}

}  // namespace
