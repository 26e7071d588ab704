// Trails: ring sizes, emission from a moving or still emitter, fading and freeing, the geometry of
// beams and ribbons (camera-facing sides, mitred joins, end caps), texture wrapping and pre-roll.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/flare/flare_trail.h"
#include "engine/flare_fixture.h"

namespace {

using FlareTrailTest = FlareTest;

float Dist(const Vec3& a, float x, float y, float z) { return Vec3Length(a - Vec3{x, y, z}); }

}  // namespace

TEST_F(FlareTrailTest, RingsAreSizedFromLifeAndIntervalWithinLimits)
{
    DFlareTrail* t = Set->AddLongItem();
    struct Case {
        float Interval, FadeIn, Hold, FadeOut;
        bool Ok;
        int Capacity;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 1.0f, 0.5f, true, 12},  // life 2
        {0.25f, -1.0f, 1.0f, -1.0f, true, 8},  // negative times count as 0
        {0.005f, 0, 1, 0, false, 0},
        {std::nanf(""), 0, 1, 0, false, 0},
        {0.01f, 0, 1e30f, 0, true, TrailRingLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Interval);
        EXPECT_EQ(t->SetLifetime(c.Interval, c.FadeIn, c.Hold, c.FadeOut), c.Ok);
        EXPECT_EQ(t->Capacity, c.Capacity);
        EXPECT_EQ(int(t->Ring.size()), c.Capacity);
        if (c.Ok) {
            EXPECT_EQ(t->VMin, 0.5f);
        }
    }
    EXPECT_FALSE(t->SetCapacity(0));
    EXPECT_FALSE(t->SetCapacity(-5));
    EXPECT_EQ(t->Capacity, 0);
    ASSERT_TRUE(t->SetCapacity(3));
    EXPECT_EQ(t->Hold, TrailHoldForever);
    EXPECT_NE(t->AddPoint(), nullptr);
    EXPECT_NE(t->AddPoint(), nullptr);
    EXPECT_NE(t->AddPoint(), nullptr);
    EXPECT_EQ(t->AddPoint(), nullptr) << "a full ring";
    EXPECT_EQ(t->Count, 3);
}

TEST_F(FlareTrailTest, AMovingEmitterLeavesPointsAndAStillOneDoesNot)
{
    DFlareTrail* t = Set->AddLongItem();
    ASSERT_TRUE(t->SetLifetime(0.1f, 0.0f, 1.0f, 0.5f));
    for (int i = 0; i < 10; ++i)
        t->Update(0.1f, true);
    EXPECT_EQ(t->Count, 1) << "a still emitter without drift adds no points";
    for (int i = 0; i < 5; ++i) {
        t->Position.x += 1.0f;
        t->Update(0.1f, true);
    }
    EXPECT_EQ(t->Count, 6);
    // The head follows the emitter; released points keep their places.
    EXPECT_LT(Dist(t->PointAt(0).Position, 5, 0, 0), 1e-5f);
    EXPECT_LT(Dist(t->PointAt(1).Position, 4, 0, 0), 1e-5f);
    // With a drift the released points move and a still emitter keeps emitting.
    t->Drift = {0, 1, 0};
    for (int i = 0; i < 3; ++i)
        t->Update(0.1f, true);
    EXPECT_EQ(t->Count, 9);
    EXPECT_GT(t->PointAt(3).Position.y, 0.05f);
    EXPECT_EQ(t->PointAt(0).Position.y, 0.0f) << "the head does not drift";
}

TEST_F(FlareTrailTest, AStoppedTrailFreesItselfOnceItsLastPointHasFaded)
{
    DFlareTrail* t = Set->AddLongItem();
    ASSERT_TRUE(t->SetLifetime(0.1f, 0.1f, 0.2f, 0.2f));
    t->Width = 0.5f;
    for (int i = 0; i < 8; ++i) {
        t->Position.x += 0.5f;
        Frame(0.1f);
    }
    ASSERT_GT(t->Count, 3);
    EXPECT_GT(Set->TrailBatchBuffers[0]->Used, 0) << "the ribbon is drawn";
    t->Stopped = true;
    int passes = 0;
    while (Set->Trails.Count > 0 && passes < 50) {
        Frame(0.1f);
        ++passes;
    }
    EXPECT_EQ(Set->Trails.Count, 0);
    EXPECT_EQ(Set->TrailPool.Count, 1);
    // The oldest point has about 0.5 s left, and at most one point goes per pass.
    EXPECT_GE(passes, 5);
    EXPECT_LE(passes, 12);
}

TEST_F(FlareTrailTest, ABeamIsACameraFacingQuadWithACore)
{
    DFlareTrail* beam = Set->AddLongItem();
    beam->Width = 0.5f;
    beam->End = beam->Position;
    Frame();
    EXPECT_EQ(Set->TrailBatchBuffers[0]->Used, 0) << "a beam whose end equals its start";

    beam->End = {4, 0, 0};
    beam->ColourB = {0, 0, 1, 1};
    Frame();
    auto v = Vertices<TrailVertex>(Set->TrailBatchBuffers[0]);
    ASSERT_EQ(v.size(), 12u);
    // Seen from -z, the side of a beam along x is along y: the outer quad first, then the core.
    EXPECT_LT(Dist({v[0].X, v[0].Y, v[0].Z}, 0, 0.5f, 0), 1e-5f);
    EXPECT_LT(Dist({v[1].X, v[1].Y, v[1].Z}, 4, 0.5f, 0), 1e-5f);
    EXPECT_LT(Dist({v[5].X, v[5].Y, v[5].Z}, 4, -0.5f, 0), 1e-5f);
    EXPECT_EQ(v[0].Colour, 0xFF0000FFu);
    EXPECT_LT(Dist({v[6].X, v[6].Y, v[6].Z}, 0, 0.1f, 0), 1e-5f);
    EXPECT_EQ(v[6].Colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].V, 1.0f);  // the start takes vmax
    EXPECT_EQ(v[1].V, 0.0f);

    // A pair of slot and blend mode without a batch is never drawn; blend 3 takes batch 1.
    beam->Blend = 6;
    beam->TextureSlot = 12;
    Frame();
    for (auto* b : Set->TrailBatchBuffers)
        EXPECT_EQ(b->Used, 0);
    beam->Blend = 3;
    beam->TextureSlot = 11;
    Frame();
    EXPECT_EQ(Set->TrailBatchBuffers[1]->Used, 12);
}

TEST_F(FlareTrailTest, RibbonJoinsAreMitredAndSegmentsSeenEndOnBecomeCaps)
{
    DFlareTrail* t = Set->AddLongItem();
    ASSERT_TRUE(t->SetCapacity(8));
    t->Width = 1.0f;
    t->ColourB = {1, 1, 1, 1};
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}}) {
        t->Position = p;
        ASSERT_NE(t->AddPoint(), nullptr);
    }
    Frame();
    // Two segments of an outer and a core quad each.
    auto v = Vertices<TrailVertex>(Set->TrailBatchBuffers[0]);
    ASSERT_EQ(v.size(), 24u);
    // The first outer quad runs from the head (2, 2) to the corner (2, 0); the second from the corner
    // to (0, 0). Both meet the corner with the same mitred offset, shorter than a full width.
    const Vec3 cornerFirst{v[1].X - 2, v[1].Y, v[1].Z};
    const Vec3 cornerSecond{v[12].X - 2, v[12].Y, v[12].Z};
    EXPECT_LT(Vec3Length(cornerFirst - cornerSecond), 1e-5f);
    EXPECT_NEAR(Vec3Length(cornerFirst), std::sqrt(0.5f), 0.1f);
    // The head end of the first quad is unmitred: a full width across the segment (along x).
    EXPECT_NEAR(std::fabs(v[0].X - 2), 1.0f, 0.05f);
    // The oldest point fades to nothing.
    EXPECT_EQ(v[13].Colour & 0x00FFFFFF, 0u);
    EXPECT_NE(v[12].Colour & 0x00FFFFFF, 0u);

    // A trail pointing at the camera with end-on fading draws caps instead of quads.
    Set->FreeLongItem(t);
    t = Set->AddLongItem();
    ASSERT_TRUE(t->SetCapacity(8));
    t->Width = 1.0f;
    t->EndOnFade = true;
    t->ColourB = {1, 1, 1, 1};
    for (Vec3 p : {Vec3{0, 0, 4}, Vec3{0, 0, 2}, Vec3{0, 0, 0}}) {
        t->Position = p;
        ASSERT_NE(t->AddPoint(), nullptr);
    }
    Frame();
    EXPECT_EQ(Set->TrailBatchBuffers[0]->Used, 0);
    EXPECT_GT(Set->Rows[19]->Used, 0);
}

TEST_F(FlareTrailTest, TextureVWrapsBefore128AndHidesTheWrappingSegment)
{
    DFlareTrail* t = Set->AddLongItem();
    ASSERT_TRUE(t->SetCapacity(8));
    t->Width = 1.0f;
    t->TexVScale = 0.01f;  // 2 units give v about 200
    t->ColourA = t->ColourB = {1, 1, 1, 1};
    t->Position = {0, 0, 0};
    DFlareTrailPoint* a = t->AddPoint();
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->V, 0.0f);
    EXPECT_LT(a->V, 1.0f);
    t->Position = {2, 0, 0};
    DFlareTrailPoint* b = t->AddPoint();
    ASSERT_NE(b, nullptr);
    EXPECT_LT(b->V, 1.0f) << "continues from the fraction";
    EXPECT_GE(b->V, 0.0f);
    EXPECT_EQ(b->ColourA, (ColorF{0, 0, 0, 1}));
    EXPECT_EQ(t->PointAt(1).ColourB, (ColorF{0, 0, 0, 1}));
    EXPECT_LT(Dist(b->Position, 0.02f, 0, 0), 1e-4f) << "moved 99 % towards the older point";
    // A short step stays below the wrap.
    t->Position = b->Position + Vec3{0.1f, 0, 0};
    DFlareTrailPoint* c = t->AddPoint();
    EXPECT_GT(c->V, b->V);
    EXPECT_EQ(c->ColourA, (ColorF{1, 1, 1, 1}));
}

TEST_F(FlareTrailTest, RestartShowsATrailAsIfItHadBeenRunning)
{
    DFlareTrail* t = Set->AddLongItem();
    ASSERT_TRUE(t->SetLifetime(0.5f, 0.0f, 2.0f, 1.0f));  // life 3
    t->Speed = 0.0f;
    t->Position = {10, 0, 0};
    t->Restart({1, 0, 0});
    EXPECT_EQ(t->Speed, 0.0f) << "the speed is given back";
    EXPECT_GT(t->Count, 3);
    EXPECT_LT(Dist(t->Position, 10, 0, 0), 1e-4f) << "the emitter ends where it was";
    // The points lie behind the emitter, the oldest furthest back.
    EXPECT_LT(t->PointAt(t->Count - 1).Position.x, t->PointAt(1).Position.x);
    // A young trail is left as it is.
    DFlareTrail* young = Set->AddLongItem();
    ASSERT_TRUE(young->SetLifetime(0.5f, 0.0f, 2.0f, 1.0f));
    young->Update(0.1f, true);
    ASSERT_EQ(young->Count, 1);
    young->Restart({1, 0, 0});
    EXPECT_EQ(young->Count, 1);
    EXPECT_EQ(young->Position.x, 0.0f);
}
