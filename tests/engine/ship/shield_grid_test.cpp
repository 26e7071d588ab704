// Shield grids and fortress shields without drawing: the hit table (who gets a slot, how long hits
// live, how white they start, the cap of strong hits), rising, falling and flashing, the frames and
// sizes of the patches, and the fortress shield's wave simulation and impulses worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "basic/mesh/mesh_fixture.h"
#include "engine/scene/pick_volume.h"
#include "engine/scene_fixture.h"
#include "engine/ship/fortress_shield.h"
#include "engine/ship/shield_grid.h"
#include "engine/ship/ship_model.h"

namespace {

class ShieldGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeedRandom(3);
        Mesh = meshtest::Load(meshtest::BoxFile({10, 5, 20}));
        Ship = new SShipModel;
        ASSERT_TRUE(Ship->Init(&Scene, Mesh.get(), false, false, 50));
        Ship->Prepare();
        Ship->ExtentRadius = 1.0f;
        Grid = new SShieldGrid;
        ASSERT_TRUE(Grid->Init(&Scene, Ship, 1.0471975f, 5, 3, true));
        Grid->Layers[1].ColorA = {0.2f, 0.4f, 1.0f, 1.0f};
        Grid->Layers[1].ColorB = {0.1f, 0.2f, 0.8f, 1.0f};
        Scene.Update(0.0f);
    }
    int Strong() const
    {
        int n = 0;
        for (const SShieldHit& h : Grid->Hits)
            n += h.Active && h.Strength > 0.0f;
        return n;
    }

    meshtest::MeshPtr Mesh;
    TestScene Scene;
    SShipModel* Ship = nullptr;
    SShieldGrid* Grid = nullptr;
};

TEST_F(ShieldGridTest, TheGridBelongsToItsShip)
{
    EXPECT_EQ(Grid->Kind, NodeKind::ShieldGrid);
    EXPECT_EQ(Grid->Parent, Ship);
    EXPECT_EQ(Ship->ShieldGrid, Grid);
    EXPECT_EQ(Grid->VertexCount, 36);
    EXPECT_EQ(Grid->TriangleCount, 50);
    EXPECT_FLOAT_EQ(Grid->Alpha, 0.5f);
    // The grid maps the unit sphere onto the ship's box: (0, 0, 1) is the box's front.
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, Grid->World).z, 20.0f, 1e-4f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 20}, Grid->InvMatrix).z, 1.0f, 1e-5f);

    // Another ship takes it over; the first forgets it.
    auto* other = new SShipModel;
    ASSERT_TRUE(other->Init(&Scene, Mesh.get(), false, false, 50));
    Grid->SetParent(other);
    EXPECT_EQ(Ship->ShieldGrid, nullptr);
    EXPECT_EQ(other->ShieldGrid, Grid);
    EXPECT_EQ(Grid->Owner, other);
    // The ship's deletion takes the grid along; a ship without a grid gets no fortress shield.
    delete other;
    EXPECT_FALSE(Ship->InitShield(100.0f));
    EXPECT_EQ(Scene.Nodes.Count, 1 + Ship->Parts.Count);
}

TEST_F(ShieldGridTest, AHitStartsThreeStrongPatchesAndTheIdleShimmer)
{
    Grid->AddHit({0, 0, 25}, 5.0f, 1);
    EXPECT_EQ(Grid->StrongCount, 3);
    EXPECT_EQ(Grid->ActiveCount, 13);  // ten idle hits beside them
    for (const SShieldHit& h : Grid->Hits) {
        if (!h.Active || h.Strength == 0.0f)
            continue;
        EXPECT_FLOAT_EQ(h.Duration, 1.0f);
        EXPECT_EQ(h.Color, (ColorF{1, 1, 1, 1}));  // strength 5: all the way to white
        // Each patch faces the struck side within 30 degrees of yaw and of pitch.
        const Vec3 facing = Vec3TransformNormal({0, 0, 1}, h.Orientation);
        EXPECT_GT(facing.z, std::cos(0.75f));
    }
    // Four hits within one lifetime start 3, 3, 3 and 1 strong patches: every slot is then in use.
    Grid->AddHit({0, 0, 25}, 20.0f, 2);
    Grid->AddHit({25, 0, 0}, 20.0f, 2);
    EXPECT_EQ(Grid->StrongCount, 9);
    Grid->AddHit({0, 25, 0}, 20.0f, 2);
    EXPECT_EQ(Grid->StrongCount, 10);
    EXPECT_EQ(Grid->ActiveCount, 20);
    EXPECT_EQ(Strong(), 10);
    Grid->AddSideHit({0, 25, 0}, 20.0f, 2);
    EXPECT_EQ(Grid->StrongCount, 10);

    // Strength 5 lives 1 s, strength 20 lives 2 s.
    Scene.Update(0.99f);
    EXPECT_EQ(Strong(), 10);
    Scene.Update(0.02f);
    EXPECT_EQ(Strong(), 7);
    Scene.Update(1.0f);
    EXPECT_EQ(Strong(), 0);
    EXPECT_EQ(Grid->StrongCount, 0);
}

TEST_F(ShieldGridTest, AFallingOrDownShieldTakesNoHits)
{
    Grid->Up = false;
    Scene.Update(0.1f);
    EXPECT_NEAR(Grid->Collapse, 0.2f, 1e-6f);
    Grid->AddHit({0, 0, 25}, 5.0f, 1);
    Grid->AddSideHit({0, 0, 25}, 5.0f, 1);
    EXPECT_EQ(Grid->StrongCount, 0);
    Scene.Update(0.5f);
    EXPECT_EQ(Grid->Collapse, 1.0f);
    EXPECT_EQ(Grid->ActiveCount, 0);  // idle hits end when the shield is down

    // Rising takes half a second; a layer the grid lacks is ignored.
    Grid->Up = true;
    Scene.Update(0.25f);
    EXPECT_NEAR(Grid->Collapse, 0.5f, 1e-6f);
    Scene.Update(0.25f);
    EXPECT_EQ(Grid->Collapse, 0.0f);
    Grid->AddHit({0, 0, 25}, 5.0f, 3);
    Grid->AddHit({0, 0, 25}, 5.0f, -1);
    EXPECT_EQ(Grid->StrongCount, 0);
}

TEST_F(ShieldGridTest, AShieldThatStaysDownLeavesTheVisualSequenceAsARisingOneWithTheSameShimmer)
{
    Grid->Up = false;
    Scene.Update(1.0f);
    ASSERT_EQ(Grid->Collapse, 1.0f);
    ASSERT_EQ(Grid->ActiveCount, 0);
    // Staying down, the ten idle hits of the update end with it; rising, the same ten are made and kept.
    SeedRandom(11);
    Scene.Update(0.1f);
    EXPECT_EQ(Grid->ActiveCount, 0);
    const int afterDown = VisualRand();
    Grid->Up = true;
    SeedRandom(11);
    Scene.Update(0.1f);
    EXPECT_EQ(Grid->ActiveCount, 10);
    EXPECT_EQ(VisualRand(), afterDown) << "the down shield took another count of visual draws";
}

TEST_F(ShieldGridTest, StrongHitsVanishAsSoonAsTheShieldStartsToFall)
{
    Grid->AddHit({0, 0, 25}, 10.0f, 1);
    ASSERT_EQ(Strong(), 3);
    Grid->Up = false;
    Scene.Update(0.01f);
    EXPECT_EQ(Strong(), 0);
    EXPECT_GT(Grid->ActiveCount, 0);  // the idle shimmer stays until the shield is down
}

TEST_F(ShieldGridTest, FlashDecaysWhileUpAndPatchesSwell)
{
    Grid->Flash = 2.5f;
    Scene.Update(0.25f);
    EXPECT_FLOAT_EQ(Grid->Flash, 2.0f);  // capped after the decay
    Scene.Update(2.5f);
    EXPECT_EQ(Grid->Flash, 0.0f);

    struct Case {
        float flash, collapse, scale;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{2, 0, 2}, Case{0, 0.5f, 3}, Case{1, 0.25f, 2.5f}}) {
        Grid->Flash = c.flash;
        Grid->Collapse = c.collapse;
        EXPECT_FLOAT_EQ(Grid->PatchScale(), c.scale) << c.flash << " " << c.collapse;
    }
    // A flash while falling is dropped.
    Grid->Collapse = 0.5f;
    Grid->Flash = 1.0f;
    Scene.Update(0.01f);
    EXPECT_EQ(Grid->Flash, 0.0f);
}

TEST_F(ShieldGridTest, APatchRunsThroughItsFramesAt25PerSecond)
{
    SShieldHit hit{};
    hit.FrameOffset = 30;
    struct Case {
        float time;
        int frame;
    };
    for (const Case& c : {Case{0.0f, 30}, Case{0.039f, 30}, Case{0.041f, 31}, Case{0.081f, 0}, Case{1.0f, 23}}) {
        hit.AnimTime = c.time;
        EXPECT_EQ(SShieldGrid::FrameOf(hit), c.frame) << c.time;
    }
}

TEST_F(ShieldGridTest, AShipWithoutSizesStillGivesFiniteMatrices)
{
    Ship->ExtentRadius = 0.0f;
    Ship->Dirty = true;
    Scene.Update(0.1f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(Grid->World.Data()[i]));
        EXPECT_TRUE(std::isfinite(Grid->InvMatrix.Data()[i]));
    }
    Grid->AddHit({0, 0, 0}, 1.0f, 1);  // at the very centre
    for (const SShieldHit& h : Grid->Hits)
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(h.Orientation.Data()[i]));
}

// ---- fortress shields -------------------------------------------------------------------------------

class FortShieldTest : public ShieldGridTest {
protected:
    // A small fortress shield of columns x rows on a grid without owner (unit sphere = world).
    SFortShield& Small(int columns, int rows)
    {
        Grid->SetParent(nullptr);
        Grid->World = Grid->InvMatrix = MatrixIdentity();
        Fort.Init(Grid, columns, rows);
        return Fort;
    }
    SFortShield Fort;
};

TEST_F(FortShieldTest, OneWaveStepWorkedByHand)
{
    SFortShield& f = Small(4, 4);
    f.Entry(2, 1).DispU = 1.0f;
    f.Entry(2, 1).SourceV = 0.5f;
    f.Update(0.1f);
    // The struck entry: four neighbours at 0 pull it back, its own push drives v.
    const FortEntry& e = f.Entry(2, 1);
    EXPECT_NEAR(e.VelU, 0.1f * 10.0f * -4.0f, 1e-5f);
    EXPECT_NEAR(e.VelV, 0.1f * 10.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(e.Energy, 16.0f + 0.25f, 1e-4f);
    EXPECT_NEAR(e.Glow, 0.2f * 0.25f, 1e-6f);
    const float damping = std::exp(-0.1f);
    EXPECT_NEAR(e.DispU, (1.0f - 0.4f) * damping, 1e-5f);
    EXPECT_NEAR(e.DispV, 0.05f * damping, 1e-5f);
    // Its neighbours on the row (the row wraps around) are pulled along.
    for (int j : {0, 2}) {
        EXPECT_NEAR(f.Entry(2, j).VelU, 1.0f, 1e-5f) << j;
        EXPECT_NEAR(f.Entry(2, j).DispU, 0.1f * damping, 1e-5f) << j;
        EXPECT_NEAR(f.Entry(2, j).Energy, 1.0f, 1e-5f) << j;
    }
    EXPECT_EQ(f.Entry(2, 3).VelU, 0.0f);
    // Above and below: velocities from the same step (their displacements are shaken at the poles).
    EXPECT_NEAR(f.Entry(1, 1).VelU, 1.0f, 1e-5f);
    EXPECT_NEAR(f.Entry(3, 1).VelU, 1.0f, 1e-5f);
    // The pole rows are never simulated.
    EXPECT_EQ(f.Entry(0, 1).VelU, 0.0f);
    EXPECT_EQ(f.Entry(4, 1).VelU, 0.0f);

    // Without a reset the push keeps acting, and glowing, every frame.
    f.Update(0.1f);
    EXPECT_GT(f.Entry(2, 1).VelV, 0.05f + 0.4f);
    EXPECT_GT(f.Entry(2, 1).Glow, 0.0f);
    Grid->Fort = &f;
    Grid->ResetWaves();
    Grid->Fort = nullptr;
    f.Update(0.1f);
    EXPECT_EQ(f.Entry(2, 1).Glow, 0.0f);
}

TEST_F(FortShieldTest, AnImpulseSwirlsAroundTheStruckPoint)
{
    SFortShield& f = Small(8, 8);
    f.Impulse({0, 0, 5}, 10.0f);  // latitude 0, longitude 0; g = 3
    const float g = 3.0f;
    auto k = [](float d2) { return (1.0f - d2 * d2 * 0.63661975f * 0.63661975f) / d2; };
    const float q = kPi / 4, e = kPi / 8;
    EXPECT_EQ(f.Entry(4, 0).VelU, 0.0f);  // exactly at the point: untouched
    EXPECT_EQ(f.Entry(4, 0).VelV, 0.0f);
    EXPECT_NEAR(f.Entry(4, 1).VelV, q * k(q * q) * g, 1e-4f);
    EXPECT_NEAR(f.Entry(4, 1).VelU, 0.0f, 1e-6f);
    EXPECT_NEAR(f.Entry(4, 7).VelV, -q * k(q * q) * g, 1e-4f);  // the longitude wraps
    EXPECT_NEAR(f.Entry(3, 0).VelU, e * k(e * e) * g, 1e-4f);
    EXPECT_NEAR(f.Entry(5, 0).VelU, -e * k(e * e) * g, 1e-4f);
    // More than about 1.2533 radians away: untouched.
    EXPECT_EQ(f.Entry(4, 2).VelV, 0.0f);
    EXPECT_EQ(f.Entry(0, 0).VelU, 0.0f);
    // A push is a third as strong and goes to the sources.
    f.Push({0, 0, 5}, 10.0f);
    EXPECT_NEAR(f.Entry(4, 1).SourceV, q * k(q * q) * 1.0f, 1e-4f);
}

TEST_F(FortShieldTest, RowsDisappearFromTheTopAsTheShieldFalls)
{
    struct Case {
        float collapse;
        int rows;
    };
    for (const Case& c : {Case{0.0f, 40}, Case{0.2f, 40}, Case{0.6f, 28}, Case{1.0f, 0}})
        EXPECT_EQ(SFortShield::VisibleRows(c.collapse, 40), c.rows) << c.collapse;
}

TEST_F(FortShieldTest, TheBigShieldShrinksAsItFalls)
{
    EXPECT_FALSE(Ship->InitShield(-1.0f));  // no device here: nothing to draw with
    ASSERT_NE(Grid->Fort, nullptr);
    EXPECT_TRUE(Grid->BigShield);
    EXPECT_FLOAT_EQ(Grid->CollapseRate, 0.7f);
    EXPECT_NE(dynamic_cast<PickEllipsoid*>(Grid->Volume), nullptr);
    Scene.Update(0.01f);
    EXPECT_FLOAT_EQ(Grid->ShieldRadius, 182000.0f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, Grid->World).z, 182000.0f, 1.0f);
    Grid->Up = false;
    Scene.Update(0.5f / 0.7f);
    EXPECT_NEAR(Grid->ShieldRadius, 2000.0f + 180000.0f * std::pow(0.5f, 10.0f), 1.0f);

    // Hits go to the waves instead of patches.
    Grid->Up = true;
    Scene.Update(2.0f);
    Grid->AddHit({0, 0, 182000}, 10.0f, 1);
    Grid->ForwardHit({0, 0, 182000}, 10.0f);
    EXPECT_EQ(Grid->StrongCount, 0);
    float moved = 0.0f, pushed = 0.0f;
    for (const FortEntry& e : Grid->Fort->Entries) {
        moved += std::fabs(e.VelU) + std::fabs(e.VelV);
        pushed += std::fabs(e.SourceU) + std::fabs(e.SourceV);
    }
    EXPECT_GT(moved, 0.0f);
    EXPECT_GT(pushed, 0.0f);
}

TEST_F(FortShieldTest, AShieldOnAShipWithoutGeneratorPointsStaysFinite)
{
    Ship->ExtentRadius = 0.0f;
    Grid->InitShield(0.0f);
    for (int i = 0; i < 20; ++i) {
        Grid->AddHit({3, 4, 5}, 50.0f, 0);
        Grid->ForwardHit({-3, 4, 5}, 50.0f);
        Scene.Update(0.05f);
    }
    for (const FortEntry& e : Grid->Fort->Entries)
        ASSERT_TRUE(std::isfinite(e.DispU) && std::isfinite(e.VelV) && std::isfinite(e.Energy));
}

}  // namespace
