// The battle's own flare set: made by the build with its textures, offered to the planets' surface
// battles while the battle runs, its effects drawn from the system view's eye, and taken back (with
// the effects that shine in it) when the battle goes.
#include "astron/bodies/planet.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/sefx.h"
#include "scene_device_fixture.h"

namespace {

using BattleFlares = SceneDeviceTest;

TEST_F(BattleFlares, TheBuildOffersItsOwnFlareSetToSurfaceBattlesUntilTheBattleGoes)
{
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(View, 0, places));
    ASSERT_NE(Scene->SceneFlares, nullptr);
    EXPECT_NE(Scene->SceneFlares, Scene->FlareSet);
    EXPECT_EQ(SurfaceBattleScene, Scene.get());
    EXPECT_EQ(SurfaceBattleFlares, Scene->SceneFlares);

    // A flash as a planet's surface battle spawns it: its flare lives in the battle's own set.
    EfxDef def{};
    def.Flare.Type = 11;
    def.Flare.Flags = 0x1;
    def.Flare.Size = 1.0f;
    def.Flare.Color = ColorF{1, 1, 1, 1};
    def.Flare.ColorB = ColorF{1, 0.5f, 0, 1};
    def.Flare.Attack = 0.5f;
    def.Flare.Decay = 5.0f;
    const Vec3 at{0, 0, 50};
    SEfx* flash = SurfaceBattleScene->AddEffectDef(def, 0.1f, &at, SurfaceBattleFlares);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->FlareSet, Scene->SceneFlares);
    const float before = Scene->SceneFlares->PendingTime;
    Scene->Update(0.05f);
    EXPECT_GT(Scene->SceneFlares->PendingTime, before);
    Look({0, 0, -200}, {0, 0, 0});
    Frame();

    // The battle goes with the flash still shining: the planets no longer reach it (the leak and
    // address checks see the set and the flash freed in the right order).
    Scene.reset();
    EXPECT_EQ(SurfaceBattleScene, nullptr);
    EXPECT_EQ(SurfaceBattleFlares, nullptr);
    Scene = std::make_unique<TScene>();
}

}  // namespace
