// The scene's render passes on a real device: the order of the opaque, point, translucent and shadow
// passes and the states they leave, and the box nodes' visibility test (frustum, screen rectangle,
// apparent size and the switch to a point).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "basic/math/scalar.h"
#include "basic/texture/device_fixture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/light_node.h"
#include "engine/scene/scene_volume.h"
#include "engine/scene_fixture.h"
#include "engine/sound/sound_table.h"

namespace {

// Gives each test a fresh scene on the real device, with a fixed camera that the tests calculate
// pixel sizes from. Tests run whole frames with Scene->Render, or call PreRender on a single node
// after ApplyCamera.
class SceneRenderTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Scene = new SScene;
        // No owner, and no flare set because the last argument is false. The tests that need
        // either one create a second scene of their own.
        Scene->Create(nullptr, Device, false);
        // A 90-degree camera at the origin looking along +z: at distance 96 one unit is one pixel.
        Scene->Projection = MatrixPerspectiveFovLH(kHalfPi, float(ScreenWidth) / ScreenHeight, 1.0f, 1000.0f);
        // The view matrix and the camera position are separate fields, so a test that moves the
        // camera must set both if they are to agree.
        Scene->View = MatrixIdentity();
        Scene->CameraPos = {0, 0, 0};
    }
    void TearDown() override
    {
        // The scene was created on the device, so it has to go before DeviceTest tears the device
        // down.
        delete Scene;
        DeviceTest::TearDown();
    }
    uint32_t State(uint32_t state)
    {
        uint32_t v = 0;
        // Asks the inner device object, so the tests compare what the device itself holds at that
        // moment, even in the middle of a pass.
        Device->Device->GetRenderState(state, &v);
        return v;
    }
    // Applies the camera to the device, as Render does first.
    void ApplyCamera()
    {
        // Tests that call PreRender directly need this, since no Render has put the camera on the
        // device for them.
        Device->SetProjection(Scene->Projection);
        Device->SetView(Scene->View);
    }

    std::vector<std::string> Journal;  // outlives the scene
    SScene* Scene = nullptr;
};

// A volume with a given box and place, ready for Update and PreRender. The box and Local are
// filled in before Prepare is called.
class BoxNode : public SVolume {
public:
    BoxNode(SScene& scene, Vec3 min, Vec3 max, Vec3 position)
    {
        Init(&scene, nullptr, 1);
        BoxMin = min;
        BoxMax = max;
        Local = MatrixTranslation(position);
        Prepare();
    }
};

}  // namespace

// The nodes are added in a different order from the one expected. "glass" is added second but
// drawn last because its alpha is below 1, "far" shows up only in the point counter, and "hidden"
// and "off" leave no trace at all.
TEST_F(SceneRenderTest, PassesRunInOrderAndTheShadowPassesOnlyWhenRequested)
{
    RecordingNode* opaque = AddNode(*Scene, Journal, "opaque");
    RecordingNode* glass = AddNode(*Scene, Journal, "glass");
    glass->Alpha = 0.5f;
    RecordingNode* far = AddNode(*Scene, Journal, "far");
    far->DrawAsPoint = true;
    RecordingNode* hidden = AddNode(*Scene, Journal, "hidden");
    hidden->Visible = false;
    RecordingNode* off = AddNode(*Scene, Journal, "off");
    off->Enabled = false;
    RecordingNode* caster = AddNode(*Scene, Journal, "caster");
    caster->ShadowCaster = true;
    RecordingNode* second = AddNode(*Scene, Journal, "second");
    // Each start value is the opposite of what the shadow passes should show, so the checks fail
    // if the callback never runs in those passes.
    uint32_t stencilInVolumePass = 0, colourWritesInVolumePass = 1, stencilFuncInFill = 0;
    // The states are read while the caster is being drawn, because Render has put them back by the
    // time it returns. In the ordinary draw neither flag is set and nothing is recorded.
    caster->OnRender = [&] {
        if (Scene->ShadowVolumePass) {
            stencilInVolumePass = State(gfx::RenderState::StencilEnable);
            colourWritesInVolumePass = State(gfx::RenderState::ColorWriteEnable);
        } else if (Scene->ShadowFillPass) {
            stencilFuncInFill = State(gfx::RenderState::StencilFunc);
        }
    };
    (void)opaque;
    (void)second;

    BeginFrame(0xFF000000);
    // Only the difference counts, so points counted earlier do not matter.
    const int32_t pointsBefore = Device->Counters.Values[FrameCounters::Points];
    Scene->Render();
    EXPECT_EQ(Journal, (std::vector<std::string>{"opaque:draw", "caster:draw", "second:draw", "glass:draw"}));
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Points] - pointsBefore, 1);

    Journal.clear();
    // Set only after the first Render, which has shown that a caster alone starts no shadow pass.
    // Now one request brings the volume pass and then the fill pass, and only the node marked as a
    // caster is drawn in them.
    caster->RequestShadows = true;
    Scene->Render();
    EndFrame();
    EXPECT_EQ(Journal, (std::vector<std::string>{"opaque:draw", "caster:draw", "second:draw", "glass:draw",
                                                 "caster:volume", "caster:fill"}));
    EXPECT_EQ(stencilInVolumePass, 1u);
    EXPECT_EQ(colourWritesInVolumePass, 0u);
    EXPECT_EQ(stencilFuncInFill, uint32_t(gfx::Cmp::LessEqual));
    // Render must leave stencil off, colour writes on and both pass flags clear. With colour
    // writes still off, the next frame's opaque nodes would not appear.
    EXPECT_EQ(State(gfx::RenderState::StencilEnable), 0u);
    EXPECT_NE(State(gfx::RenderState::ColorWriteEnable), 0u);
    EXPECT_FALSE(Scene->ShadowVolumePass || Scene->ShadowFillPass);
}

TEST_F(SceneRenderTest, AnEnvironmentPassDrawsOnlyItsNodesAndNoShadows)
{
    RecordingNode* inMap = AddNode(*Scene, Journal, "inmap");
    inMap->InEnvMap = true;
    // Together with ShadowCaster this would bring the volume and fill passes in a normal frame, so
    // their absence from the journal is due to the environment pass.
    inMap->RequestShadows = true;
    inMap->ShadowCaster = true;
    AddNode(*Scene, Journal, "other");
    RecordingNode* glass = AddNode(*Scene, Journal, "glass");
    glass->Alpha = 0.25f;
    glass->InEnvMap = true;
    Scene->EnvMapPass = true;
    Scene->ShakeAngle = 5.0f;  // an environment pass ignores the shake
    BeginFrame(0xFF000000);
    Scene->Render();
    EndFrame();
    EXPECT_EQ(Journal, (std::vector<std::string>{"inmap:draw", "glass:draw"}));
    EXPECT_EQ(Device->View, Scene->View);
}

TEST_F(SceneRenderTest, PointNodesAreDrawnAsOnePixelInTheirColour)
{
    RecordingNode* p = AddNode(*Scene, Journal, "p");
    p->DrawAsPoint = true;
    p->Color = {1.0f, 0.5f, 0.0f, 1.0f};
    // On the view axis, so the point projects to the exact centre of the screen.
    p->Local = MatrixTranslation(0, 0, 10);
    Scene->Update(0.0f);
    BeginFrame(0xFF000000);
    Scene->Render();
    EndFrame();
    std::vector<uint32_t> px = ReadPixels();
    const uint32_t centre = px[size_t(ScreenHeight / 2) * ScreenWidth + ScreenWidth / 2];
    const uint32_t left = px[size_t(ScreenHeight / 2) * ScreenWidth + ScreenWidth / 2 - 1];
    const uint32_t lit = (centre & 0xFFFFFF) ? centre : left;  // the pixel centre may round either way
    // Half green is 127.5 of 255 and may be stored as 127 or 128, hence the small tolerance.
    EXPECT_LE(ColourDistance(lit, 0xFFFF8000), 2) << std::hex << lit;
    // Alpha is masked out because the clear colour is opaque black, and every background pixel
    // would count otherwise.
    EXPECT_EQ(std::count_if(px.begin(), px.end(), [](uint32_t c) { return (c & 0xFFFFFF) != 0; }), 1);
}

TEST_F(SceneRenderTest, BoxVisibilityAndPointModeFollowTheScreenRectangle)
{
    struct Case {
        const char* what;
        Vec3 min, max, position;
        bool visible, point;
    };
    // A box becomes a point only while both sides are small: 1.5 by 1.9 pixels does, but 2.0 by
    // 0.5 does not, as one side of two pixels is enough to keep it a box.
    const Case cases[] = {
        {"1.5 x 1.9 pixels", {-0.75f, -0.95f, 0}, {0.75f, 0.95f, 0}, {0, 0, 96}, true, true},
        {"2.0 x 0.5 pixels", {-1.0f, -0.25f, 0}, {1.0f, 0.25f, 0}, {0, 0, 96}, true, false},
        {"large", {-10, -10, -10}, {10, 10, 10}, {0, 0, 96}, true, false},
        {"beside the view", {-1, -1, -1}, {1, 1, 1}, {400, 0, 96}, false, false},
        {"behind the camera", {-1, -1, -1}, {1, 1, 1}, {0, 0, -50}, false, false},
    };
    ApplyCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* node = new BoxNode(*Scene, c.min, c.max, c.position);
        node->Update(0.0f);
        node->PreRender();
        EXPECT_EQ(node->Visible, c.visible);
        // Point mode is compared only for visible boxes; for the others the table's value has no
        // meaning.
        if (c.visible) {
            EXPECT_EQ(node->DrawAsPoint, c.point) << node->ScreenSize;
        }
        delete node;
    }
    // Wholly behind the camera: no corner widens the rectangle, so it keeps the largest floats.
    auto* behind = new BoxNode(*Scene, {-1, -1, -1}, {1, 1, 1}, {0, 0, -50});
    behind->Update(0.0f);
    behind->PreRender();
    EXPECT_EQ(behind->ScreenMin.x, FLT_MAX);
    EXPECT_EQ(behind->ScreenMax.y, -FLT_MAX);
    // Around the camera: the corners in front still give a rectangle, and the box stays visible.
    auto* around = new BoxNode(*Scene, {-5, -5, -5}, {5, 5, 5}, {0, 0, 2});
    around->Update(0.0f);
    around->PreRender();
    EXPECT_TRUE(around->Visible);
    EXPECT_LT(around->ScreenMin.x, around->ScreenMax.x);
    delete behind;
    delete around;
}

TEST_F(SceneRenderTest, ApparentSizeDistanceAndAttachedChildren)
{
    ApplyCamera();
    auto* node = new BoxNode(*Scene, {-3, -4, 0}, {3, 4, 0}, {0, 0, 50});
    node->SizeFactor = 2.0f;
    node->Update(0.0f);
    node->PreRender();
    EXPECT_FLOAT_EQ(node->Distance, 50.0f);
    // The half-diagonal is the root of 3² + 4², so the size is 5 x 2 / 50 = 0.2.
    EXPECT_FLOAT_EQ(node->ApparentSize, 5.0f * 2.0f / 50.0f);  // half-diagonal 5

    auto* child = new BoxNode(*Scene, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0});
    child->SetParent(node);
    child->Attached = true;
    child->SizeFactor = 0.5f;
    child->InheritAlpha = true;
    node->Alpha = 0.75f;
    // An attached child takes its distance and size from the parent, so the parent's PreRender has
    // to run first. Its own box plays no part in the size: 0.2 x 0.5 = 0.1. The alpha is read now,
    // which is why the value set after the parent's PreRender still arrives.
    child->PreRender();
    EXPECT_EQ(child->Distance, node->Distance);
    EXPECT_FLOAT_EQ(child->ApparentSize, node->ApparentSize * 0.5f);
    EXPECT_EQ(child->Alpha, 0.75f);
    EXPECT_TRUE(child->Visible);
    node->Enabled = false;
    child->PreRender();
    EXPECT_FALSE(child->Visible);

    // Alpha 0 hides a node without testing it; at the camera the size is the size factor alone.
    auto* ghost = new BoxNode(*Scene, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0});
    ghost->Alpha = 0.0f;
    ghost->Update(0.0f);
    ghost->PreRender();
    EXPECT_FALSE(ghost->Visible);
    EXPECT_EQ(ghost->ApparentSize, 1.0f);
}

TEST_F(SceneRenderTest, FitFrustumEnclosesBothFrustaWithoutAReset)
{
    auto* node = new BoxNode(*Scene, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    node->FitFrustum(MatrixScaling(2.0f));
    EXPECT_EQ(node->BoxMin, (Vec3{-2, -2, -2}));
    // The matrix moves a cube from -1 to 1 on each axis, here to x = 9..11. The box from the first
    // call is only widened, so x now runs from -2 to 11; a reset would have raised the minimum to
    // 9.
    node->FitFrustum(MatrixTranslation(10, 0, 0));
    EXPECT_EQ(node->BoxMin, (Vec3{-2, -2, -2}));
    EXPECT_EQ(node->BoxMax, (Vec3{11, 2, 2}));
}

TEST_F(SceneRenderTest, AFlareSetFollowsTheSceneClockAndCamera)
{
    EXPECT_FALSE(Scene->RenderFlares());  // none asked for
    Scene->AdvanceFlares(0.5f);
    SScene lit;
    lit.Create(nullptr, Device, true);
    ASSERT_NE(lit.FlareSet, nullptr);
    EXPECT_EQ(lit.FlareSet->DS, Device);
    lit.AdvanceFlares(0.25f);
    lit.AdvanceFlares(0.5f);
    // Steps add up until the flares are drawn: 0.25 + 0.5.
    EXPECT_FLOAT_EQ(lit.FlareSet->PendingTime, 0.75f);
    // Set after the last AdvanceFlares, so the eye position checked below can only have come from
    // RenderFlares.
    lit.CameraPos = {1, 2, 3};
    BeginFrame(0xFF000000);
    EXPECT_TRUE(lit.RenderFlares());
    EndFrame();
    EXPECT_EQ(lit.FlareSet->EyePos, (Vec3{1, 2, 3}));
}

TEST_F(SceneRenderTest, LightNodesCarryTheirSpritesAndShowThemOnlyWhileVisible)
{
    DAniFlare flares[2];
    auto* light = new SLightNode;
    ASSERT_TRUE(light->Init(Scene));
    EXPECT_EQ(light->Kind, NodeKind::LightPoint);
    auto* second = new LightSprite{nullptr, {0, 0, 3}, 0.5f, &flares[1]};
    // The sprites form a linked list with this one at its head, and the count is set by hand to
    // match. They are allocated with new because the node frees them.
    light->Sprites = new LightSprite{second, {1, 0, 0}, 2.0f, &flares[0]};
    light->SpriteCount = 2;
    light->Local = MatrixScaling(2.0f) * MatrixTranslation(0, 0, 96);
    light->Prepare();
    Scene->Update(0.1f);
    // Offsets and sizes go through the node's matrix: (1, 0, 0) doubled and moved by 96 gives (2,
    // 0, 96), z = 3 becomes 6 + 96 = 102, and the sizes 2 and 0.5 become 4 and 1.
    EXPECT_EQ(flares[0].Position, (Vec3{2, 0, 96}));
    EXPECT_EQ(flares[1].Position, (Vec3{0, 0, 102}));
    EXPECT_FLOAT_EQ(flares[0].Size, 4.0f);
    EXPECT_FLOAT_EQ(flares[1].Size, 1.0f);

    // A light node is too small to be seen as more than a point: it counts as invisible, and so are
    // its sprites; with a box of its own it is visible and lights them.
    ApplyCamera();
    // Switched on by hand first, so that PreRender has something to switch off.
    flares[0].Active = flares[1].Active = true;
    light->PreRender();
    EXPECT_FALSE(light->Visible);
    EXPECT_FALSE(flares[0].Active || flares[1].Active);
    light->BoxMin = {-10, -10, -10};
    light->BoxMax = {10, 10, 10};
    light->Prepare();
    // No Update runs between the new box and PreRender, so the world box worked out from the old
    // one is marked stale here.
    light->BoxWorldValid = false;
    light->PreRender();
    EXPECT_TRUE(light->Visible);
    EXPECT_TRUE(flares[0].Active && flares[1].Active);

    // The sprites go dark at once, without waiting for another PreRender.
    light->SetEnabled(false);
    EXPECT_FALSE(light->Enabled);
    EXPECT_FALSE(flares[0].Active || flares[1].Active);
    delete light;  // frees the list, not the sprites' flares
}

TEST_F(SceneRenderTest, TheSoundListenerFollowsTheCameraThroughTheOwner)
{
    EngineFx fx;
    ASSERT_TRUE(fx.LoadConfig(nullptr, Device, nullptr));
    ASSERT_NE(fx.Sounds, nullptr);
    // Declared after fx so that it is destroyed first, as it keeps a pointer to its owner.
    SScene owned;
    owned.Create(&fx, nullptr, false);
    EXPECT_EQ(owned.DS, Device);  // the owner's device
    EXPECT_EQ(owned.Owner, &fx);
    owned.CameraPos = {4, 5, 6};
    owned.View = MatrixTranslation(-4, -5, -6);
    owned.ShakeAngle = 3.0f;  // the listener takes the view without shake
    owned.UpdateEngineFx(0.1f);
    EXPECT_EQ(fx.Sounds->ListenerPos, (Vec3{4, 5, 6}));
    EXPECT_EQ(fx.Sounds->ViewMatrix, owned.View);
    BeginFrame(0xFF000000);
    owned.DrawFlashes();
    EndFrame();
    Scene->UpdateEngineFx(0.1f);  // no owner: nothing
    // Without an owner this also does nothing, so it may be called outside BeginFrame and
    // EndFrame.
    Scene->DrawFlashes();
}
