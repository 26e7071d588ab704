// The small celestial body of the battle's place found through the star-system view: it stands on the
// far side of the battle from the view's main star, and only with a main star and without the
// asteroid field's mist.
#include "scene_device_fixture.h"
#include "universe/entities/celestial.h"

namespace {

using NearbyBody = SceneDeviceTest;

}  // namespace

TEST_F(NearbyBody, TheBodyStandsAwayFromTheViewsMainStar)
{
    // A star at the origin of the system (AU) with the battle's place beside it, and a rock of 40 km
    // on the place, a little above and beyond it as the view shows it.
    auto* star = new UCelestial;
    star->InitKind();
    star->SetName("Kessel");
    star->SetType(1);
    star->Radius = 500000.0f;
    star->SetParent(U.get(), 0);
    Port->SetParent(star, 0);
    Port->AbsPosition = {1.0f, 0.0f, 0.0f};
    auto* rock = new UCelestial;
    rock->InitKind();
    rock->SetName("Kessel Rock");
    rock->SetType(4);
    rock->Mesh = "props\\asteroid";
    rock->Radius = 40.0f;
    rock->SetParent(Port, 0);
    rock->AbsPosition = {1.0f, 0.3f, 0.4f};
    ASSERT_TRUE(View->AddObject(star, false));
    View->SScene::Update(0.0f);
    ASSERT_NE(View->Stars, nullptr);

    struct Case {
        const char* what;
        bool star, mist, stands;
    };
    const Case cases[] = {
        {"no main star in the view", false, false, false},
        {"a main star", true, false, true},
        {"the asteroid field's mist", true, true, false},
    };
    AStarNode* stars = View->Stars;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View->Stars = c.star ? stars : nullptr;
        if (c.mist) {
            ASSERT_TRUE(Scene->CreateMist("starfields\\ember_veil"));
        }
        TShip* ship = Scene->BuildNearbyBody();
        ASSERT_EQ(ship != nullptr, c.stands);
        if (!ship)
            continue;
        EXPECT_STREQ(ship->Name(), "Kessel Rock");
        // From the star (0, 0, 0) to the rock (1, 0.3, 0.4): the battle's rock lies that way, beyond
        // the battle by its size and 5,000 units.
        const Vec3 at = ship->Position();
        const float distance = ship->Mesh->MaxExtent(MatrixIdentity()) * 1.2f + 5000.0f;
        const Vec3 expected = Vec3Normalize(Vec3{1.0f, 0.3f, 0.4f}) * distance;
        EXPECT_NEAR(at.x, expected.x, 1.0f);
        EXPECT_NEAR(at.y, expected.y, 1.0f);
        EXPECT_NEAR(at.z, expected.z, 1.0f);
    }
    View->Stars = stars;
}
