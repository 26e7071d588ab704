// Ships made after the battle's build (arrivals, a script's ships, ships a loaded battle names) are
// prepared as the build prepares its own: their radius is their mesh's, not the stand-in of a ship
// without a model.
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

}  // namespace
