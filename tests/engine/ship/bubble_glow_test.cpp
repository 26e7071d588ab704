// The distortion bubble's shape while a ship fades, and the long-range drive glow's funnel, flare and
// sound as the charge rises into overdrive, without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "basic/math/random.h"
#include "basic/mesh/mesh_fixture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene_fixture.h"
#include "engine/ship/distortion_bubble.h"
#include "engine/ship/drive_glow.h"
#include "engine/ship/ship_model.h"
#include "engine/sound/sound_table.h"

namespace {

TEST(DistortionBubbleTest, TheBubbleShrinksAndGlowsAsTheShipBecomesWhole)
{
    struct Case {
        float visibility, xy, z, glowA, glowB;
    };
    const float p = std::pow(0.002f, 0.2f);  // about 0.288
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {0.5f, 1.0f, 1.0f, 0.0f, 0.0f},
        {0.75f, 0.7f * std::pow(0.5f, 0.2f) + 0.3f, 0.3f * std::pow(0.5f, 0.2f) + 0.7f, 1.5f, 1.0f},
        {0.999f, 0.7f * p + 0.3f, 0.3f * p + 0.7f, 2.994f, 1.996f},
        {1.0f, 0.3f, 0.7f, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        const SShieldTarget::Shape s = SShieldTarget::ShapeFor(c.visibility);
        EXPECT_NEAR(s.ScaleXY, c.xy, 1e-4f) << c.visibility;
        EXPECT_NEAR(s.ScaleZ, c.z, 1e-4f) << c.visibility;
        EXPECT_NEAR(s.GlowA, c.glowA, 1e-4f) << c.visibility;
        EXPECT_NEAR(s.GlowB, c.glowB, 1e-4f) << c.visibility;
    }
    EXPECT_NEAR(SShieldTarget::ShapeFor(0.999f).ScaleXY, 0.50f, 0.005f);
    EXPECT_NEAR(SShieldTarget::ShapeFor(0.999f).ScaleZ, 0.79f, 0.005f);
}

class ShipNodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeedRandom(9);
        Fx.Sounds = std::make_unique<SoundTable>(nullptr);
        Scene.Owner = &Fx;
        Scene.FlareSet = &Flares;
        Mesh = meshtest::Load(meshtest::BoxFile({10, 5, 20}));
        Ship = new SShipModel;
        ASSERT_TRUE(Ship->Init(&Scene, Mesh.get(), false, false, 50));
        Ship->Prepare();
        Ship->ExtentRadius = 1.2f;
    }
    void TearDown() override
    {
        Scene.Clear();
        Scene.FlareSet = nullptr;
    }

    EngineFx Fx;
    DFlareSet Flares;  // a set without device: its items are records only
    meshtest::MeshPtr Mesh;
    TestScene Scene;
    SShipModel* Ship = nullptr;
};

TEST_F(ShipNodesTest, TheBubbleDriftsOnlyWhileItsShipFades)
{
    auto* bubble = new SShieldTarget;
    ASSERT_TRUE(bubble->Init(Ship));
    EXPECT_EQ(bubble->Kind, NodeKind::ShieldTarget);
    EXPECT_EQ(bubble->Parent, Ship);
    // Two layers of 11 rings of 10 vertices, on the unit sphere.
    EXPECT_NEAR(Vec3Length(bubble->States[0].Direction), 1.0f, 1e-5f);
    EXPECT_NEAR(bubble->States[0].Direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(bubble->States[219].Direction.z, 1.0f, 1e-5f);
    Scene.Update(0.5f);
    EXPECT_EQ(bubble->States[50].Offset.x, 0.0f);  // a whole ship: nothing moves
    Ship->Visibility = 0.6f;
    Scene.Update(0.5f);
    float spread = 0.0f;
    for (const BubbleVertexState& v : bubble->States) {
        EXPECT_LE(std::fabs(v.Offset.x), 0.05f + 1e-6f);
        EXPECT_GE(v.GlowA, -0.5f - 1e-6f);
        EXPECT_LE(v.GlowB, 0.5f + 1e-6f);
        spread += std::fabs(v.Offset.x);
    }
    EXPECT_GT(spread, 0.0f);
    bubble->PreRender();
    EXPECT_FALSE(bubble->Visible);  // drawn by its ship only
}

TEST_F(ShipNodesTest, TheDriveGlowFollowsTheCharge)
{
    auto* glow = new SShieldGlow;
    ASSERT_TRUE(glow->Init(Ship));
    ASSERT_NE(glow->Item, nullptr);
    ASSERT_NE(glow->Emitter, nullptr);
    EXPECT_EQ(glow->Parent, nullptr);
    EXPECT_EQ(glow->Kind, NodeKind::ShieldGlow);
    glow->JumpDirection = {0, 0, 1};
    Scene.Update(0.1f);
    EXPECT_FALSE(glow->Item->Active);
    EXPECT_EQ(glow->Emitter->Volume, 0.0f);

    struct Case {
        float charge, length, volume, pitch, size;
    };
    const float r = Ship->Radius;
    for (const Case& c : {Case{0.5f, 2.0f, 1.0f, 0.75f, 6.0f * 0.5f}, Case{0.1f, 1.2f, 0.5f, 0.55f, 6.0f * 0.1f},
                          Case{1.5f, 3.0f, 0.0f, -1.0f, 13.5f}}) {
        glow->Charge = c.charge;
        Scene.Update(0.02f);
        EXPECT_FLOAT_EQ(SShieldGlow::LengthFactor(c.charge), c.length);
        ASSERT_TRUE(glow->Item->Active) << c.charge;
        EXPECT_NEAR(glow->Item->Size, c.size * r, 1e-3f * r) << c.charge;
        EXPECT_FLOAT_EQ(glow->Emitter->Volume, c.volume) << c.charge;
        if (c.pitch > 0.0f) {
            EXPECT_FLOAT_EQ(glow->Emitter->Pitch, c.pitch) << c.charge;
        }
        // The flare sits at the funnel's far end, behind the ship against the jump direction. The box
        // is 40 long: its unit cube's z runs 20 units per unit.
        const float length = c.length * Ship->ExtentRadius;
        EXPECT_NEAR(glow->Item->Position.z, -length * 20.0f, 1e-2f) << c.charge;
    }
    // Charge gone: no flare and silence again.
    glow->Charge = 0.0f;
    Scene.Update(0.02f);
    EXPECT_FALSE(glow->Item->Active);
    EXPECT_EQ(glow->Emitter->Volume, 0.0f);
}

TEST_F(ShipNodesTest, TheRingsScrollAndSpin)
{
    auto* glow = new SShieldGlow;
    ASSERT_TRUE(glow->Init(Ship));
    glow->JumpDirection = {1, 0, 0};
    glow->Charge = 1.0f;
    const float spin = glow->SpinAngle;
    const ColorF second = glow->RingColours[SShieldGlow::RingVertices];
    Scene.Update(0.1f);  // j = 0.1: scroll 0.7, spin + 0.436
    EXPECT_NEAR(glow->RingScroll, 0.7f, 1e-5f);
    EXPECT_NEAR(std::remainder(glow->SpinAngle - spin - 0.4363323f, 2.0f * 3.14159265f), 0.0f, 1e-4f);
    Scene.Update(0.1f);  // scroll 1.4: the rings move one place towards the start
    EXPECT_NEAR(glow->RingScroll, 0.4f, 1e-5f);
    EXPECT_EQ(glow->RingColours[0], second);
    // A huge step stays bounded and finite.
    Scene.Update(1000.0f);
    EXPECT_GE(glow->RingScroll, 0.0f);
    EXPECT_LT(glow->RingScroll, 1.0f);
    // The funnel turns from +z to the jump direction in the box's frame.
    EXPECT_NEAR(glow->World._31 / Vec3Length({glow->World._31, glow->World._32, glow->World._33}), 1.0f, 1e-5f);
}

}  // namespace
