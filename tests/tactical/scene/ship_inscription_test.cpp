// Two ships of one class in a battle, each with its own name on the hull: the class's mesh, and with it
// the slot the name is drawn from, is shared, and the battle's shared shadow map draws every ship into
// it while the first ship is drawn. Each hull must still carry its own name (the first ship showed the
// last one's).
#include <string>

#include "basic/math/random.h"
#include "engine/ship/inscription_texture.h"
#include "scene_device_fixture.h"
#include "tactical/ship/tship.h"

namespace {

class ShipInscription : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        SeedRandom(1);
        Fx.Inscriptions = true;
        Nebula(0.0f, {0, 0, 0, 1});
        Settings.Display_Flags &= ~DisplayDust;
    }
};

}  // namespace

TEST_F(ShipInscription, TwoShipsOfOneClassCarryTheirOwnNames)
{
    UShip* first = NewUShip(3, 0, true);
    first->SetKey("Hearthward");
    UShip* second = NewUShip(3, 0, true);
    second->SetKey("Scorch Tusk");
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(View, 0, places));
    TShip* a = Scene->FindShipByUShip(first, true);
    TShip* b = Scene->FindShipByUShip(second, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Scene->ActiveShips.First, a) << "the first ship is drawn first";
    ASSERT_EQ(a->Mesh, b->Mesh) << "the class's mesh is shared";
    ASSERT_NE(a->Inscription, nullptr);
    ASSERT_NE(b->Inscription, nullptr);
    ASSERT_NE(Scene->SharedShadowMap, nullptr) << "the device draws shadow maps";
    EXPECT_EQ(a->ShadowMap, b->ShadowMap);
    // Side by side; the eye looks down at the first ship's top name plate.
    a->SetPosition({-30, 0, 0}, {0, 0, 0});
    b->SetPosition({30, 0, 0}, {0, 0, 0});
    a->AllReady();
    b->AllReady();
    for (int i = 0; i < 3; ++i)
        Scene->SScene::Update(0.05f);
    Look({-30, 45, 18}, {-30, 10, 30});
    Frame();
    const std::string result = CompareScreen("tests/tactical/reference/ship_inscriptions.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}
