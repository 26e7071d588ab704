// The rocks of an asteroid field with the granite surface look, drawn on the real device: the two
// granites on the two materials of the rock's model with their bump maps, the lava-rock grain laid
// over both, lit by the key light from the upper left over the dark gradient.
#include <string>
#include <vector>

#include "scene_device_fixture.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"

namespace {

using AsteroidSurface = SceneDeviceTest;

}  // namespace

TEST_F(AsteroidSurface, AFieldsRocksShowTheGraniteWithItsGrain)
{
    Device->FourTextureShaders = true;  // the granites' bump maps are taken with the illumination map
    auto* field = new UAsteroidField;
    field->InitKind();
    field->SetName("Reach");
    field->Surface = 1;
    field->SetParent(U.get(), 0);
    struct Rock {
        Vec3 At, Angles;
    };
    // One rock near the eye, where its grain shows, and two farther off.
    const Rock rocks[] = {
        {{-9, -5, -12}, {0.3f, 0.5f, 0.1f}}, {{9, 3, 6}, {1.2f, -0.8f, 0.4f}}, {{-3, 7, 32}, {-0.4f, 2.2f, 0.9f}}};
    std::vector<UShip*> ships;
    for (size_t i = 0; i < std::size(rocks); ++i) {
        UShip* u = NewUShip(7, -1);
        u->Behaviour = BehaviourAsteroid;
        u->SetParent(field, 0);
        ships.push_back(u);
    }
    PtrList places;
    places.Add(field);
    ASSERT_TRUE(Scene->Build(View, 0, places));
    for (size_t i = 0; i < ships.size(); ++i) {
        TShip* ship = Scene->FindShipByUShip(ships[i], true);
        ASSERT_NE(ship, nullptr);
        ship->SetPosition(rocks[i].At, rocks[i].Angles);
        ship->AllReady();
    }
    for (int i = 0; i < 3; ++i)
        Scene->SScene::Update(0.05f);
    Look({0, 3, -30}, {0, 0, 10});
    Frame();

    const std::string result = CompareScreen("tests/tactical/reference/asteroid_surface.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}
