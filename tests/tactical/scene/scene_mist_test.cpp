// The battle's nebulae on the real device: the asteroid field's mist made from its background name
// (its six clouds, the smaller battle area, a name without textures refused) and drawn around the
// battle from an eye far off its centre; and the places' background images as clouds in the sky of the
// star-system view, added and removed in step with their parallel list.
#include <gtest/gtest.h>

#include "astron/sky/cosmic_background.h"
#include "astron/sky/mist.h"
#include "astron/views/system_scene.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "engine/flare_fixture.h"
#include "engine/scene/render_target.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/battle_space.h"

namespace {

class SceneMist : public FlareTest {
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        Settings.Display_Flags |= DisplayMist | DisplayStars;
        SeedRandom(7);
        Scene = new TScene;
        Scene->Create(nullptr, Device, true);
    }
    void TearDown() override
    {
        delete Scene;
        Scene = nullptr;
        FlareTest::TearDown();
    }

    // The eye, looking toward a point, with the battle's own projection.
    void Look(const Vec3& eye, const Vec3& at)
    {
        Scene->CameraPos = eye;
        Scene->View = MatrixLookAtLH(eye, at, {0, 1, 0});
        Scene->SetFieldOfView(1.2f);
    }

    TScene* Scene = nullptr;
};

TEST_F(SceneMist, TheAsteroidFieldsMistSurroundsTheBattle)
{
    EXPECT_FALSE(Scene->CreateMist("starfields\\no_such_veil"));
    EXPECT_EQ(Scene->Mist, nullptr);
    ASSERT_TRUE(Scene->CreateMist("starfields\\ember_veil"));
    ASSERT_NE(Scene->Mist, nullptr);
    EXPECT_EQ(Scene->Mist->Clouds.size(), 6u);
    EXPECT_EQ(Scene->SceneRadius, 30000.0f);
    // Far to near: the largest layer first; each layer has a cloud on both sides of the battle.
    EXPECT_NEAR(Scene->Mist->Clouds.front()->Distance, 4.0f, 1e-4f);
    EXPECT_NEAR(Scene->Mist->Clouds.back()->Distance, 1.0f, 1e-4f);
    EXPECT_LT(Scene->Mist->Clouds[0]->Center.z * Scene->Mist->Clouds[1]->Center.z, 0.0f);

    // From near the edge of the battle area the near layer (100,000 out) lies beyond the battle's far
    // plane; it still shows, over the gradient, with the far layers behind it.
    Look({0, 3000, -25000}, {8000, 9000, 40000});
    BeginFrame(0xFF000000);
    Background();
    Scene->RenderMist();
    EndFrame();
    const std::string result = CompareScreen("tests/tactical/reference/asteroid_mist.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}

TEST_F(SceneMist, BackgroundImagesAreCloudsOfTheSystemSkyInStepWithTheirList)
{
    ASystemScene view;
    ASSERT_TRUE(view.Create(nullptr, Device, true));
    auto* sky = new ASystemBackground;
    const float colours[8] = {0.3f, 0.5f, 0.7f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(sky->InitSystemBackground(&view, colours, 0));
    view.Background = sky;
    AMist& mist = *sky->Mist;
    const size_t skyClouds = mist.Clouds.size();
    Scene->SystemView = &view;

    struct Image {
        const char* texture;
        float orientation[3];
        float color[4];
        bool drawn;
    } images[] = {
        {"starfields\\nebula", {0.25f, 0.3f, 0.4f}, {1.0f, 0.45f, 0.2f, 1.0f}, true},
        {"starfields\\no_such_image", {0.0f, 0.0f, 0.0f}, {1, 1, 1, 1}, false},
        {"starfields\\nebula", {-0.2f, -0.35f, 0.0f}, {0.3f, 0.6f, 1.0f, 1.0f}, true},
    };
    UBgImage bg[3];
    for (int i = 0; i < 3; ++i) {
        bg[i].InitKind();
        bg[i].Texture = images[i].texture;
        std::copy(images[i].orientation, images[i].orientation + 3, bg[i].Orientation);
        std::copy(images[i].color, images[i].color + 4, bg[i].Color);
        bg[i].Blend = 2;
        bg[i].Scale[0] = 1.6f;
        Scene->AddBgImage(&bg[i]);
        EXPECT_EQ((Scene->MistClouds.ItemAt(i) != nullptr), images[i].drawn) << i;
    }
    Scene->AddBgImage(&bg[0]);
    EXPECT_EQ(Scene->BgImages.Count, 3) << "an image is added once";
    ASSERT_EQ(Scene->MistClouds.Count, 3);
    EXPECT_EQ(mist.Clouds.size(), skyClouds + 2);

    // The sky seen from the battle's eye: two tinted nebulae over the system's mist.
    view.CameraPos = {};
    view.View = MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    Device->SetView(view.View);
    Device->SetProjection(MatrixPerspectiveFovLH(1.3f, float(ScreenWidth) / ScreenHeight, 1.0f, 5000.0f));
    BeginFrame(0xFF000000);
    Background();
    sky->Render();
    EndFrame();
    const std::string result = CompareScreen("tests/tactical/reference/background_images.png", 10);
    EXPECT_TRUE(result.empty()) << result;

    // Removing the image without a cloud frees nothing; removing a drawn one frees the cloud at its
    // place, and the other keeps its own.
    auto* third = static_cast<AMistCloud*>(Scene->MistClouds.ItemAt(2));
    Scene->RemoveBgImage(&bg[1]);
    EXPECT_EQ(mist.Clouds.size(), skyClouds + 2);
    EXPECT_EQ(Scene->MistClouds.ItemAt(1), third);
    Scene->RemoveBgImage(&bg[0]);
    EXPECT_EQ(mist.Clouds.size(), skyClouds + 1);
    ASSERT_EQ(Scene->MistClouds.Count, 1);
    EXPECT_EQ(Scene->MistClouds.ItemAt(0), third);
    EXPECT_EQ(Scene->BgImages.ItemAt(0), &bg[2]);
    Scene->RemoveBgImage(&bg[0]);
    EXPECT_EQ(Scene->BgImages.Count, 1) << "an image that is not there";

    // The sky made anew keeps its nebula patches; the scene's destructor frees the last cloud.
    ASSERT_TRUE(sky->BuildSky(colours, 0));
    EXPECT_EQ(mist.Clouds.size(), skyClouds + 1);
    delete Scene;
    Scene = nullptr;
    EXPECT_EQ(mist.Clouds.size(), skyClouds);
}

}  // namespace

TEST_F(SceneMist, AViewportOfItsOwnAndAnOffscreenTargetKeepTheBattleInTheirFrame)
{
    ASSERT_TRUE(Scene->CreateMist("starfields\\ember_veil"));
    const Vec3 eye{0, 3000, -25000};
    const Matrix view = MatrixLookAtLH(eye, {8000, 9000, 40000}, {0, 1, 0});
    for (int i = 0; i < 4; ++i) {
        Scene->ViewEyes[i] = eye;
        Scene->ViewMatrices[i] = view;
    }
    const float aspect = Device->Aspect;

    // The right half of the lower half of the layout: the veil shows there only, over the gradient.
    Scene->ViewportOverride = 1;
    Scene->ViewportX = 512;
    Scene->ViewportY = 384;
    Scene->ViewportWidth = 512;
    Scene->ViewportHeight = 384;
    Scene->ViewportMinZ = 0.0f;
    Scene->ViewportMaxZ = 1.0f;
    BeginFrame(0xFF000000);
    Background();
    Scene->Render();
    gfx::Viewport after{};
    Device->GetViewport(&after);
    EXPECT_EQ(after.Width, uint32_t(ScreenWidth)) << "the screen's viewport comes back";
    EndFrame();
    std::string result = CompareScreen("tests/tactical/reference/battle_viewport.png", 10);
    EXPECT_TRUE(result.empty()) << result;

    // Into a wide target of its own; the screen keeps its gradient and its shape, and the target is
    // shown in the upper left corner at its own size.
    Scene->ViewportOverride = 0;
    Scene->UseRenderTarget = 1;
    Scene->RenderTargetWidth = 128;
    Scene->RenderTargetHeight = 48;
    BeginFrame(0xFF000000);
    Background();
    Scene->Render();
    EXPECT_EQ(Device->Aspect, aspect);
    ASSERT_NE(Scene->OffscreenTarget, nullptr);
    EXPECT_EQ(Scene->OffscreenTarget->Width, 128);
    Scene->OffscreenTarget->Draw(8, 8, 136, 56, 0xFFFFFFFF);
    EndFrame();
    result = CompareScreen("tests/tactical/reference/battle_target.png", 10);
    EXPECT_TRUE(result.empty()) << result;

    // A target of another size is made anew; none once it is switched off.
    Scene->RenderTargetWidth = 64;
    Scene->Render();
    ASSERT_NE(Scene->OffscreenTarget, nullptr);
    EXPECT_EQ(Scene->OffscreenTarget->Width, 64);
    Scene->UseRenderTarget = 0;
    Scene->Render();
    EXPECT_EQ(Scene->OffscreenTarget, nullptr);
}
