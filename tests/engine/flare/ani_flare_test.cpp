// Animated sprite flares: the frame each animation mode shows over time, the quads and point sprites
// a pass writes (cells, rotation, size cut-off), and the kinds the effect definitions may add.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/flare/ani_flare.h"
#include "engine/flare_fixture.h"

namespace {

using AniFlareTest = FlareTest;

// The frames shown at the middle of each 1/25 s step from 0 to steps - 1.
std::vector<int> Sequence(int mode, int frames, int steps)
{
    DAniFlare f;
    f.Mode = mode;
    f.Frames = frames;
    f.Columns = frames;
    f.Rows = 1;
    f.SetFrameRate(25.0f);
    std::vector<int> out;
    for (int k = 0; k < steps; ++k) {
        f.Time = (float(k) + 0.5f) / 25.0f;
        out.push_back(f.FrameIndex());
    }
    return out;
}

}  // namespace

TEST(AniFlareFrames, EveryModeShowsItsFrameSequence)
{
    EXPECT_EQ(Sequence(0, 4, 6), (std::vector<int>{0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(Sequence(1, 4, 9), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(Sequence(2, 4, 9), (std::vector<int>{0, 1, 2, 3, 2, 1, 0, -1, -1}));
    EXPECT_EQ(Sequence(3, 4, 11), (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}));
    EXPECT_EQ(Sequence(1, 1, 3), (std::vector<int>{0, 0, 0}));
    // Kinds without a usable definition are never drawn (no division by zero frames or columns).
    EXPECT_EQ(Sequence(0, 0, 2), (std::vector<int>{-1, -1}));
    EXPECT_EQ(Sequence(3, 1, 2), (std::vector<int>{-1, -1}));

    DAniFlare f;
    f.Mode = 0;
    f.Frames = 32;
    f.Columns = 8;
    f.Rows = 4;
    f.SetFrameRate(25.0f);
    EXPECT_FLOAT_EQ(f.Duration, 1.28f);
    f.Time = 1.27f;
    EXPECT_EQ(f.FrameIndex(), 31) << "the last frame";
    f.Time = 1.3f;
    EXPECT_EQ(f.FrameIndex(), -1);
    f.Time = std::numeric_limits<float>::infinity();
    EXPECT_EQ(f.FrameIndex(), -1);
    f.Mode = 2;
    f.SetFrameRate(25.0f);
    EXPECT_FLOAT_EQ(f.Duration, 63.0f / 25.0f);
}

TEST_F(AniFlareTest, ASpriteIsTheQuadOfItsFramesCellTurnedByItsAngle)
{
    DAniFlare* f = Set->AddFlare(1);  // 32 frames in 8 x 4 cells, "fx\explosion_A"
    ASSERT_NE(f, nullptr);
    f->Size = 2;
    f->Time = 0.5f;  // frame 12: column 4, row 1
    f->Colour = {1, 0.5f, 0, 1};
    Frame();
    EXPECT_TRUE(f->Drawn);
    DDynVertexBuffer* quads = Set->AniBatches[2].Quads;
    auto v = Vertices(quads);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[1].U, 0.5f);
    EXPECT_FLOAT_EQ(v[1].V, 0.25f);
    EXPECT_FLOAT_EQ(v[5].U, 0.625f);
    EXPECT_FLOAT_EQ(v[0].V, 0.5f);
    EXPECT_EQ(v[0].Colour, 0xFFFF8000u);
    const float h = Set->SpriteScale * 2 * 0.1f * 32;  // rhw 1/10 at the origin
    const float cx = ScreenWidth / 2.0f, cy = ScreenHeight / 2.0f;
    // Unturned: P0 is the left-bottom corner, P2 the right-top.
    EXPECT_NEAR(v[0].X, cx - h, 1e-3f);
    EXPECT_NEAR(v[0].Y, cy + h, 1e-3f);
    EXPECT_NEAR(v[5].X, cx + h, 1e-3f);
    EXPECT_NEAR(v[5].Y, cy - h, 1e-3f);

    // Turned by -90 degrees (table entries of 270): P0 moves to the right-bottom corner.
    f->Angle = -90;
    Frame();
    v = Vertices(quads);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0].X, cx + h, 1e-3f);
    EXPECT_NEAR(v[0].Y, cy + h, 1e-3f);

    // Angles just below zero, or not finite, read the table within its bounds.
    for (float angle :
         {-1e-9f, -360.0f, 719.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        f->Angle = angle;
        Frame();
        v = Vertices(quads);
        ASSERT_EQ(v.size(), 6u) << angle;
        EXPECT_TRUE(std::isfinite(v[0].X)) << angle;
    }

    // Past its last frame, far away or behind the camera it is not drawn.
    f->Angle = 0;
    f->Time = 2.0f;
    Frame();
    EXPECT_FALSE(f->Drawn);
    f->Time = 0.5f;
    f->Position = {0, 0, 1e6f};
    Frame();
    EXPECT_FALSE(f->Drawn);
    f->Position = {0, 0, -20};
    Frame();
    EXPECT_FALSE(f->Drawn);
    EXPECT_EQ(quads->Used, 0);
}

TEST_F(AniFlareTest, UnturnedSingleFramesBecomePointSpritesWhenTheDeviceHasBigPoints)
{
    DAniFlare* glow = Set->AddFlare(17);  // one frame, "fx\part_glow"
    ASSERT_NE(glow, nullptr);
    glow->Size = 3;
    Frame();
    AniBatch& b = Set->AniBatches[15];
    if (Device->BigPoints) {
        auto p = Vertices<PointSpriteVertex>(b.Points);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_FLOAT_EQ(p[0].Size, Set->SpriteScale * 3 * 64);
        EXPECT_EQ(b.Quads->Used, 0);
        EXPECT_FALSE(glow->Drawn);
    } else {
        EXPECT_EQ(b.Quads->Used, 6);
    }
    glow->Aspect = 2.0f;  // a stretched sprite always takes a quad
    Frame();
    EXPECT_EQ(b.Quads->Used, 6);
    EXPECT_TRUE(glow->Drawn);
}

TEST(AniFlareKinds, DefinedKindsAreCheckedBeforeTheyEnterTheTables)
{
    struct Case {
        int Kind, Mode, Frames, Columns, Rows;
        bool Accepted;
    };
    const Case cases[] = {
        {40, 1, 4, 2, 2, true},  {40, 1, 4, 2, 2, false},  // defined once only
        {39, 1, 4, 2, 2, false}, {60, 1, 4, 2, 2, false}, {41, 4, 4, 2, 2, false}, {41, -1, 4, 2, 2, false},
        {41, 2, 1, 1, 1, false}, {41, 3, 1, 1, 1, false}, {41, 0, 0, 1, 1, false}, {41, 0, 4, 0, 1, false},
        {41, 0, 4, 2, 0, false}, {41, 2, 2, 2, 1, true},
    };
    const int before = AniTextureCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(DefineAniKind(c.Kind, c.Mode, c.Frames, c.Columns, c.Rows, "fx\\explosion_A", 3), c.Accepted);
    }
    EXPECT_EQ(AniTextureCount, before + 2);
    EXPECT_EQ(AniKinds[40].Texture, before);
    EXPECT_EQ(AniKinds[41].Mode, 2);
    // The table holds 43 textures in all.
    int added = 0;
    for (int k = 42; k < AniKindCount; ++k)
        added += DefineAniKind(k, 1, 1, 1, 1, "fx\\part_glow", 3);
    EXPECT_EQ(AniTextureCount, AniTextureLimit);
    EXPECT_EQ(added, AniTextureLimit - before - 2);
    ResetAniKinds();
    EXPECT_EQ(AniTextureCount, AniTextureBuiltIn);
    EXPECT_EQ(AniKinds[40].Frames, 0);
    EXPECT_EQ(AniKinds[1].Frames, 32) << "built-in kinds stay";
}
