// Pictures of gates drawn over a gradient: an opened jump hole with its tunnel's mouth and halo
// flares, its streaks drifting along the gate's axis and the gate's own flash flare; and a universe
// gate's streak tunnel, glowing bands along a curve that taper to its free ends.
#include <gtest/gtest.h>

#include "basic/math/random.h"
#include "engine/flare_fixture.h"
#include "engine/wormhole/wormhole.h"
#include "engine/wormhole/wormhole_streaks.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/gate.h"

namespace {

class GatePicture : public FlareTest {
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        Scene = new TScene;
        Scene->Create(nullptr, Device, true);
        Scene->CameraPos = Vec3{0, 9000, -36000};
        Scene->View = MatrixLookAtLH(Scene->CameraPos, {0, 0, 0}, {0, 1, 0});
        Scene->Projection = MatrixPerspectiveFovLH(0.9f, float(ScreenWidth) / ScreenHeight, 100.0f, 200000.0f);
        SeedRandom(5);
    }
    void TearDown() override
    {
        delete Scene;
        Scene = nullptr;
        FlareTest::TearDown();
    }

    TScene* Scene = nullptr;
};

TEST_F(GatePicture, AnOpenedGateShowsItsTunnelAlongItsAxis)
{
    auto* gate = new TGate;
    const Vec3 at{0, 0, 0};
    ASSERT_TRUE(gate->Init(Scene, GateKind::FormationOut, nullptr, nullptr, nullptr, &at));
    ASSERT_TRUE(gate->Prepare());
    gate->Direction = Vec3Normalize(Vec3{1, 0.3f, 0.2f});
    gate->Open(false);
    // Half a second in: the level is full and the flash is still bright.
    for (int frame = 0; frame < 10; ++frame) {
        Scene->SScene::Update(0.05f);
        Scene->AdvanceFlares(0.05f);
    }
    ASSERT_NE(gate->Tunnel, nullptr);
    EXPECT_FLOAT_EQ(gate->Level, 1.0f);
    const float e = TGate::FlashOf(gate->FlashGain, gate->Pulse);
    EXPECT_GT(e, 0.5f);
    EXPECT_NEAR(gate->Tunnel->Size, (2.0f * e + 1.0f) * 6000.0f, 1.0f);
    EXPECT_GT(gate->Tunnel->LiveStreaks, 0);

    BeginFrame(0xFF000000);
    Background();
    Scene->SScene::Render();
    Scene->RenderFlares();
    EndFrame();
    const std::string result = CompareScreen("tests/tactical/reference/gate_tunnel.png", 10);
    EXPECT_TRUE(result.empty()) << result;
    delete gate;
}

TEST_F(GatePicture, AUniverseGateShowsItsStreakTunnel)
{
    auto* u = new UGate;
    u->InitKind();
    u->SetName("Picture Gate");
    auto* gate = new TGate;
    const Vec3 at{0, 0, 0};
    ASSERT_TRUE(gate->Init(Scene, GateKind::Universe, u, nullptr, nullptr, &at));
    ASSERT_TRUE(gate->Prepare());
    ASSERT_NE(gate->Streaks, nullptr);
    // Larger than in a battle and turned across the view, so that the whole tunnel shows.
    gate->GateMatrix = MatrixScaling(8000.0f) * MatrixRotationY(1.2f);
    for (int frame = 0; frame < 20; ++frame) {
        Scene->SScene::Update(0.05f);
        Scene->AdvanceFlares(0.05f);
    }
    BeginFrame(0xFF000000);
    Background();
    Scene->SScene::Render();
    Scene->RenderFlares();
    EndFrame();
    const std::string result = CompareScreen("tests/tactical/reference/gate_streaks.png", 10);
    EXPECT_TRUE(result.empty()) << result;
    delete gate;
    delete u;
}

}  // namespace

namespace {

TEST_F(GatePicture, TheMarksOfAFarHoveredAndSelectedGate)
{
    // A gate far enough to cover less than the marks' least size: its rectangle is widened both ways
    // and takes side ticks; hovered it takes corner brackets, selected a corner triangle.
    auto* gate = new TGate;
    const Vec3 at{-6000, 2000, 0};
    ASSERT_TRUE(gate->Init(Scene, GateKind::Arrival, nullptr, nullptr, nullptr, &at));
    ASSERT_TRUE(gate->Prepare());
    gate->GateMatrix = MatrixScaling(50.0f);
    Scene->PickedGate = Scene->SelectedGate = gate;
    Device->ScaleX = 2.0f;
    Scene->SScene::Update(0.05f);
    BeginFrame(0xFF000000);
    Background();
    Scene->SScene::Render();
    ASSERT_TRUE(gate->OnScreenIn[0]);
    EXPECT_EQ(gate->Widened, 3);
    gate->DrawOverlay();
    EndFrame();
    const std::string result = CompareScreen("tests/tactical/reference/gate_marks.png", 10);
    EXPECT_TRUE(result.empty()) << result;
    delete gate;
}

}  // namespace
