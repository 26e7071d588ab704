// Wormholes: the streaks and their rings, the plates, the parts' visibility, the jump wormholes of a
// tunnel (opening, closing, the open kind) and a picture of the plates.
#include "engine/wormhole/wormhole.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "basic/core/settings.h"
#include "basic/math/color.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh_device_fixture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/scene/scene.h"
#include "engine/wormhole/wormhole_jump.h"
#include "engine/wormhole/wormhole_streaks.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

// Checks wormholes by driving a real scene: a test makes a node, steps Scene->Update by a chosen
// time and compares the node's public fields with the formulas they should follow. The fixture
// supplies the colour table, a mist texture, a scene on the test device and a fixed random seed;
// the tunnel fixture further down adds a tunnel on top, from which jumps are spawned. Sizes,
// states and scroll phases are read only after an update has moved them, so the order of steps
// within a test matters. The last test renders the plates and compares the pixels with a reference
// picture.
class WormholeTest : public meshtest::MeshFolderTest {
protected:
    void SetUp() override
    {
        MeshFolderTest::SetUp();
        std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        // A missing file gives an empty buffer. If the table is refused, this assert ends SetUp
        // before the scene is made and the test body does not run.
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        // The mist texture the plates are drawn with: diagonal bands over a gradient, so that the
        // texture mapping and its scrolling show in the picture.
        RgbaImage image;
        image.Width = image.Height = 64;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Bands are 8 pixels wide along x + y: (0,0) gives 0 and shows the gradient, (8,0)
                // gives 1 and is a band. The gradient stays within a byte, its red ending at 40 +
                // 3 x 63 = 229.
                const bool band = ((x + y) / 8) % 2;
                const std::array<uint8_t, 4> c{uint8_t(band ? 255 : 40 + 3 * x), uint8_t(band ? 220 : 3 * y),
                                               uint8_t(band ? 120 : 200), 255};
                image.Pixels.insert(image.Pixels.end(), c.begin(), c.end());
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("A8R8G8B8"), 0);
        WriteBytes("starfields/mist.tex", WriteTexFile(content));
        Scene = new SScene;
        Scene->Create(nullptr, Device, true);
        // The same random sequence for each test, so that a failure can be repeated.
        SeedRandom(7);
    }
    void TearDown() override
    {
        // The scene was created on the device of the base fixture, so it goes before the base's
        // TearDown, in the reverse order of SetUp.
        delete Scene;
        Scene = nullptr;
        MeshFolderTest::TearDown();
    }

    // Counts from the streaks themselves, independently of LiveStreaks. A streak may have no trail
    // yet, or keep one that is switched off; neither counts.
    int ActiveStreakTrails(const SWormhole& w) const
    {
        int n = 0;
        for (const SWormhole::Streak& s : w.Streaks)
            n += s.Trail && s.Trail->Active;
        return n;
    }

    // Null until SetUp has got as far as the scene; deleting it after an early failure then does
    // nothing.
    SScene* Scene = nullptr;
};

TEST_F(WormholeTest, StreaksStayWithinTheCountAndRunDownTheirRings)
{
    for (bool outward : {false, true}) {
        auto* w = new SWormhole;
        ASSERT_TRUE(w->Init(Scene, 1000.0f, WormholeFlag::MouthFlare, ColorF{1, 1, 1, 1}, NodeKind::Wormhole));
        w->Outward = outward;
        w->StreakCount = 10;
        w->StreakRate = 0.5f;
        // Away from the origin, so the distances below only hold if the trails follow the node's
        // world position.
        w->Local = MatrixTranslation(100.0f, -50.0f, 20.0f);
        std::set<int> ringsSeen;
        // 200 steps of 0.05 are ten seconds, long enough for the streaks to pass through all
        // rings, as checked at the end.
        for (int frame = 0; frame < 200; ++frame) {
            Scene->Update(0.05f);
            ASSERT_LE(w->LiveStreaks, 10);
            ASSERT_EQ(ActiveStreakTrails(*w), w->LiveStreaks);
            for (const SWormhole::Streak& s : w->Streaks) {
                if (!s.Trail || !s.Trail->Active)
                    continue;
                ASSERT_GE(s.Life, 0.0f);
                ASSERT_LE(s.Life, s.LifeEnd);
                ASSERT_EQ(s.RingIndex, SWormhole::RingOfLife(s.Life));
                ringsSeen.insert(s.RingIndex);
                // Without a drift the streak runs from the centre out to Size x life along its direction.
                EXPECT_NEAR(Vec3Length(s.Trail->Position - w->WorldPos), 0.0f, 1e-2f);
                // At life 0.25 the end lies 250 from the centre, and the width below is 0.02 x
                // 1000 x 0.75 = 15: a streak thins to nothing as its life nears 1.
                EXPECT_NEAR(Vec3Length(s.Trail->End - w->WorldPos), 1000.0f * s.Life, 0.05f);
                EXPECT_NEAR(s.Trail->Width, 0.02f * 1000.0f * (1.0f - s.Life), 1e-3f);
            }
        }
        EXPECT_EQ(w->LiveStreaks, 10);
        EXPECT_EQ(ringsSeen.size(), size_t(SWormhole::RingCount)) << "outward " << outward;
        delete w;
    }
}

TEST_F(WormholeTest, HidingThePartsFreesEveryStreakAndShowingStartsThemAgain)
{
    auto* w = new SWormhole;
    ASSERT_TRUE(w->Init(Scene, 500.0f, WormholeFlag::MouthFlare | WormholeFlag::HaloFlare | WormholeFlag::CoreFlare,
                        ColorF{1, 1, 1, 1}, NodeKind::Wormhole));
    // Taken after Init, so that whatever trails exist by then are left out of the comparisons.
    const int trailsBefore = Scene->FlareSet->Trails.Count;
    Scene->Update(0.1f);
    // The test sets no StreakCount, so this is the count the node has from Init, reached within a
    // single step.
    EXPECT_EQ(w->LiveStreaks, 100);
    EXPECT_EQ(ActiveStreakTrails(*w), 100);
    // A streak that ends in its first step keeps its trail switched off for the next start.
    EXPECT_GE(Scene->FlareSet->Trails.Count, trailsBefore + 100);
    w->SetPartsVisible(false);
    EXPECT_FALSE(w->Enabled);
    EXPECT_EQ(w->LiveStreaks, 0);
    // The trails leave the flare set during the SetPartsVisible call itself, before another
    // update. The three flares are treated differently: they stay and are only switched off, so
    // their pointers remain usable.
    EXPECT_EQ(Scene->FlareSet->Trails.Count, trailsBefore);
    for (DFlareItem* item : {w->MouthFlare, w->HaloFlare, w->CoreFlare})
        EXPECT_FALSE(item->Active);
    Scene->Update(0.1f);  // a hidden node is not updated: nothing starts again
    EXPECT_EQ(w->LiveStreaks, 0);
    w->SetPartsVisible(true);
    for (DFlareItem* item : {w->MouthFlare, w->HaloFlare, w->CoreFlare})
        EXPECT_TRUE(item->Active);
    Scene->Update(0.1f);
    EXPECT_EQ(w->LiveStreaks, 100);
    delete w;
    // Deleting the node with 100 streaks live must hand their trails back too, without hiding it
    // first.
    EXPECT_EQ(Scene->FlareSet->Trails.Count, trailsBefore);
}

TEST_F(WormholeTest, PlatesAreTwoFunnelsOrDiscsAndOnlyWithTheirFlag)
{
    // The counts are two funnels of 20 rings: 2 x 20 x 20 = 800 vertices, or 2 x 20 x 21 = 840 for
    // the disc, which has one more vertex in each ring.
    struct Case {
        int32_t Flags;
        int VertexCount;
    };
    for (const Case& c : {Case{WormholeFlag::MouthFlare, 0}, Case{WormholeFlag::Plates, 800},
                          Case{WormholeFlag::Plates | WormholeFlag::Disc, 840}}) {
        auto* w = new SWormhole;
        ASSERT_TRUE(w->Init(Scene, 2000.0f, c.Flags, ColorF{1, 1, 1, 1}, NodeKind::Wormhole));
        ASSERT_EQ(int(w->PlateVertices.size()), c.VertexCount);
        Scene->Update(0.25f);
        Scene->CameraPos = Vec3{0, 0, -5000};
        // Called directly, without rendering. The camera is set first because the plates' facing,
        // checked below, depends on it.
        w->PreRender();
        if (c.VertexCount == 0) {
            EXPECT_TRUE(w->PlateIndices.empty());
            EXPECT_FALSE(w->Visible);
            delete w;
            continue;
        }
        ASSERT_EQ(w->PlateIndices.size(), size_t(SWormhole::PlateIndexCount));
        for (uint16_t i : w->PlateIndices)
            ASSERT_LT(int(i), c.VertexCount);
        const bool disc = c.Flags & WormholeFlag::Disc;
        EXPECT_EQ(w->Wrap, !disc);
        const int perRing = c.VertexCount / 40;
        // The first, an inner and the last ring. For k = 7, cc is about 0.368: the funnel has
        // radius 0.607 and z -0.136, the disc radius 0.368 and z about -5.
        for (int k : {0, 7, 19}) {
            const float cc = float(k) / 19.0f;
            // Vertex 5 of a ring of 20 steps is at 90 degrees in both layouts, so the disc's
            // radius can be read from y alone.
            const Vec3 p = w->PlateVertices[size_t(k * perRing + 5)].Position;  // a quarter turn round
            if (disc) {
                EXPECT_NEAR(p.y, cc, 1e-5f);
                EXPECT_NEAR(p.z, -100.0f * cc * cc * cc, 1e-3f);
            } else {
                EXPECT_NEAR(std::hypot(p.x, p.y), std::sqrt(cc), 1e-5f);
                EXPECT_NEAR(p.z, -cc * cc, 1e-5f);
            }
        }
        // Only the wrapped funnels keep their coordinates in [0, 1). The disc's may run past 1, as
        // the scroll test's plain sums rely on.
        if (!disc)
            for (const WormholeVertex& v : w->PlateVertices) {
                ASSERT_GE(v.U, 0.0f);
                ASSERT_LT(v.U, 1.0f);
                ASSERT_GE(v.V, 0.0f);
                ASSERT_LT(v.V, 1.0f);
            }
        // The plates face the camera: the node's forward axis points from the camera to the node.
        const Vec3 forward = Vec3Normalize(Vec3{w->World._31, w->World._32, w->World._33});
        EXPECT_NEAR(forward.z, 1.0f, 1e-4f);
        // The length of a matrix row is the scale along that axis, here 0.07 x 2000 = 140.
        EXPECT_NEAR(Vec3Length(Vec3{w->World._11, w->World._12, w->World._13}), 0.07f * 2000.0f, 1e-2f);
        delete w;
    }
}

TEST_F(WormholeTest, PlateScrollRunsBackwardsWhenOutward)
{
    for (bool outward : {false, true}) {
        auto* w = new SWormhole;
        // The disc kind is used because its coordinates are not wrapped and can be compared with
        // plain sums.
        ASSERT_TRUE(
            w->Init(Scene, 2000.0f, WormholeFlag::Plates | WormholeFlag::Disc, ColorF{1, 1, 1, 1}, NodeKind::Wormhole));
        w->Outward = outward;
        w->PlateScrollV = 0.4f;
        w->PlateScrollU = 0.1f;
        // The phases are read after Init and only differences are tested, so their starting values
        // do not matter.
        const float u1 = w->ScrollU1, v1 = w->ScrollV1, u2 = w->ScrollU2, v2 = w->ScrollV2;
        Scene->Update(0.5f);
        // Outward turns only the V scroll round; U runs the same way in both cases. For V1 the
        // half second gives 0.5 x 0.4 x 0.8 = 0.16, or -0.16 outward.
        const float sign = outward ? -1.0f : 1.0f;
        EXPECT_NEAR(w->ScrollU1 - u1, 0.5f * 0.1f * 0.5f, 1e-5f);
        EXPECT_NEAR(w->ScrollV1 - v1, sign * 0.5f * 0.4f * 0.8f, 1e-5f);
        EXPECT_NEAR(w->ScrollU2 - u2, 0.5f * 0.1f * 0.9f, 1e-5f);
        EXPECT_NEAR(w->ScrollV2 - v2, sign * 0.5f * 0.4f * 1.5f, 1e-5f);
        // Ring 3 of the second funnel starts at its phases.
        const WormholeVertex& v = w->PlateVertices[size_t(20 * 21 + 3 * 21 + 2)];
        EXPECT_NEAR(v.U, w->ScrollU2 + 2 * 0.05f, 1e-5f);
        EXPECT_NEAR(v.V, w->ScrollV2 + 3 * 0.042105265f, 1e-5f);
        delete w;
    }
}

TEST_F(WormholeTest, ThePulseStaysBetweenNothingAndItsTarget)
{
    auto* w = new SWormhole;
    ASSERT_TRUE(w->Init(Scene, 1000.0f, WormholeFlag::MouthFlare | WormholeFlag::HaloFlare, ColorF{1, 0.5f, 0.2f, 1},
                        NodeKind::Wormhole));
    // Both start outside the pulse's range, so the first frame sets them.
    float low = 2.0f, high = -1.0f;
    for (int frame = 0; frame < 600; ++frame) {
        Scene->Update(0.1f);
        ASSERT_GE(w->Pulse, 0.0f);
        ASSERT_LE(w->Pulse, 1.0f + 0.02f);
        low = std::min(low, w->Pulse);
        high = std::max(high, w->Pulse);
        // A pulse of 0.5 gives a mouth of 450 and a halo of 90. Even at pulse 0 the flares keep a
        // size, 100 and 80.
        ASSERT_NEAR(w->MouthFlare->Size, (0.7f * w->Pulse + 0.1f) * 1000.0f, 1e-2f);
        ASSERT_NEAR(w->HaloFlare->Size, (0.02f * w->Pulse + 0.08f) * 1000.0f, 1e-2f);
    }
    // A pulse that stood still could pass the bounds above; these two make sure that it moves.
    EXPECT_LT(low, 0.05f);
    EXPECT_GT(high, 0.2f);
    EXPECT_EQ(w->MouthFlare->ColourA, (ColorF{1, 0.5f, 0.2f, 1}));
    delete w;
}

class TunnelTest : public WormholeTest {
protected:
    void SetUp() override
    {
        WormholeTest::SetUp();
        Tunnel = new SWormholeStreaks;
        ASSERT_TRUE(Tunnel->Init(Scene, 6, 40));
        // One update before a test asks for points or spawns a jump, with no time passing.
        Scene->Update(0.0f);
    }
    SWormholeStreaks* Tunnel = nullptr;
};

TEST_F(TunnelTest, AJumpOpensWithAnOvershootAndClosesInFiveSeconds)
{
    SWormholeJump* jump = Tunnel->Spawn(Tunnel->PointAt(20), true, false);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(Tunnel->Jumps.size(), 1u);
    // Slot 0 is not given to a jump. The slot decides the point as well, so the tests read
    // PointIndex instead of expecting the point they asked for.
    EXPECT_GE(jump->Slot, 1);
    EXPECT_LE(jump->Slot, 4);
    const float full = Tunnel->Unit * 300.0f * 30.0f;
    EXPECT_GT(full, 0.0f);
    Scene->Update(0.1f);
    // The opening grows by 5 a second towards 1.2 times the full size: after 0.1 s it is at 0.6 of
    // full, after 0.2 s at 1.2.
    EXPECT_NEAR(jump->Size, full * (1.0f - 5.0f * 0.1f) * 1.2f, full * 1e-3f);
    Scene->Update(0.1f);  // the opening ends at the overshoot
    EXPECT_EQ(jump->State, JumpState::Settling);
    EXPECT_NEAR(jump->Size, full * 1.2f, full * 1e-3f);
    Scene->Update(0.1f);
    EXPECT_NEAR(jump->Size, full * 1.1f, full * 1e-3f);
    // Settling loses a full size per second, so 0.1 s remained. The longer step must stop at the
    // full size and not shrink past it.
    Scene->Update(0.15f);
    EXPECT_EQ(jump->State, JumpState::Steady);
    EXPECT_NEAR(jump->Size, full, full * 1e-3f);
    EXPECT_EQ(jump->WorldPos, Tunnel->PointAt(jump->PointIndex));

    jump->Close();
    // Closing takes a tenth of the full size each half second: nine steps leave 0.1, the tenth
    // removes the jump. After that only the list is looked at, not the jump.
    for (int step = 1; step < 10; ++step) {
        Scene->Update(0.5f);
        ASSERT_EQ(Tunnel->Jumps.size(), 1u) << "gone early, step " << step;
        ASSERT_NEAR(jump->Size, full * (1.0f - 0.1f * float(step)), full * 1e-3f);
    }
    Scene->Update(0.5f);
    EXPECT_TRUE(Tunnel->Jumps.empty());
}

// A step that moves no time on (a paused battle) leaves the jump's flickering colours as they were;
// the next real step flickers again.
TEST_F(TunnelTest, AFrozenStepHoldsTheJumpsFlicker)
{
    SWormholeJump* jump = Tunnel->Spawn(Tunnel->PointAt(20), true, false);
    ASSERT_NE(jump, nullptr);
    Scene->Update(0.1f);
    const ColorF colour = jump->Color;
    const ColorF near = jump->StreakColorNear;
    // Repeated and compared exactly, since a flicker drawn anew could come out equal once by
    // chance.
    for (int step = 0; step < 20; ++step) {
        Scene->Update(0.0f);
        ASSERT_EQ(jump->Color.r, colour.r) << "step " << step;
        ASSERT_EQ(jump->Color.b, colour.b) << "step " << step;
        ASSERT_EQ(jump->StreakColorNear.r, near.r) << "step " << step;
    }
    bool changed = false;
    for (int step = 0; step < 20 && !changed; ++step) {
        Scene->Update(0.01f);
        changed = jump->Color.r != colour.r || jump->Color.b != colour.b;
    }
    EXPECT_TRUE(changed) << "time moving on flickers the colours";
}

TEST_F(TunnelTest, SlotsAreSharedOutAndAnOpenJumpBreathesAtTheEnd)
{
    std::set<int> slots;
    // All four ask for the same point, yet each must get a slot of its own; insert reports false
    // for a slot already seen.
    for (int i = 0; i < 4; ++i) {
        SWormholeJump* jump = Tunnel->Spawn(Tunnel->PointAt(20), true, false);
        ASSERT_NE(jump, nullptr);
        EXPECT_TRUE(slots.insert(jump->Slot).second) << "slot " << jump->Slot << " given twice";
        EXPECT_GE(jump->PointIndex, 0);
        EXPECT_LT(jump->PointIndex, 40);
    }
    // Every slot is taken: the fifth sits on the nearest inner point.
    SWormholeJump* extra = Tunnel->Spawn(Tunnel->PointAt(1), true, false);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->Slot, -1);
    // Point 1 was asked for but lies too near the end; 3 is the first inner point on that side.
    EXPECT_EQ(extra->PointIndex, 3);

    SWormholeJump* open = Tunnel->Spawn(Vec3{0, 0, 5000}, false, true);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->State, JumpState::Open);
    // An open jump takes the tunnel's last point, 39 of 0 to 39, which is not an inner one.
    EXPECT_EQ(open->PointIndex, 39);
    const float full = Tunnel->Unit * 300.0f * 30.0f;
    float low = 10.0f, high = 0.0f;
    for (int frame = 0; frame < 400; ++frame) {
        Scene->Update(0.1f);
        low = std::min(low, open->Size / full);
        high = std::max(high, open->Size / full);
        ASSERT_EQ(open->State, JumpState::Open);
    }
    EXPECT_GE(low, 0.7f - 1e-4f);
    EXPECT_LE(high, 1.5f + 1e-4f);
    // The size must really swing over the 40 seconds, not merely stay within 0.7 to 1.5 of full.
    EXPECT_LT(low, 0.9f);
    EXPECT_GT(high, 1.3f);
    EXPECT_EQ(open->WorldPos, Tunnel->PointAt(39));
}

TEST_F(TunnelTest, ATunnelLetsGoOfItsJumpsWhenDeleted)
{
    SWormholeJump* jump = Tunnel->Spawn(Tunnel->PointAt(10), false, false);
    ASSERT_NE(jump, nullptr);
    delete Tunnel;
    // Must be cleared by the tunnel's deletion, or the update below would have the jump follow a
    // tunnel that no longer exists.
    EXPECT_EQ(jump->Tunnel, nullptr);
    Scene->Update(0.1f);  // the jump keeps its place without its tunnel
    delete jump;
}

TEST_F(TunnelTest, TrailsFollowTheCurveAndTaperToTheFreeEnds)
{
    Scene->Update(0.1f);
    // Kept across the linking below, which must reshape this same trail.
    DFlareTrail* core = Tunnel->Trails[0];
    ASSERT_EQ(core->Count, 40);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(core->PointAt(i).Position, Tunnel->PointAt(i));
    EXPECT_NEAR(core->PointAt(0).Width, 0.0f, 1e-6f);
    EXPECT_NEAR(core->PointAt(39).Width, 0.0f, 1e-6f);
    EXPECT_GT(core->PointAt(20).Width, 0.9f * 6.0f * Tunnel->Unit);
    // A linked tunnel keeps its width up to the gates, which pin its ends.
    Tunnel->Linked = true;
    Tunnel->WithEffects = false;
    Tunnel->A = Vec3{-1000, 0, 0};
    Tunnel->B = Vec3{1000, 0, 0};
    Scene->Update(0.1f);
    EXPECT_LT(Vec3Distance(Tunnel->PointAt(0), Tunnel->A), 1e-2f);
    EXPECT_LT(Vec3Distance(Tunnel->PointAt(39), Tunnel->B), 1e-2f);
    EXPECT_NEAR(core->PointAt(0).Width, 6.0f * Tunnel->Unit, 1e-6f);
}

TEST_F(WormholeTest, PlatesPicture)
{
    Settings.Display_Flags |= 0x40;
    auto* funnel = new SWormhole;
    ASSERT_TRUE(funnel->Init(Scene, 60.0f, WormholeFlag::Plates, ColorF{1, 1, 1, 1}, NodeKind::Wormhole));
    funnel->Local = MatrixTranslation(-3.0f, 0.0f, 0.0f);
    auto* disc = new SWormhole;
    ASSERT_TRUE(disc->Init(Scene, 4.0f, WormholeFlag::Plates | WormholeFlag::Disc | WormholeFlag::DiscSquareShade,
                           ColorF{0.4f, 0.8f, 1, 1}, NodeKind::Wormhole));
    // At a scale of 0.07 x Size the funnel's rim has a radius of 4.2 and the disc's only 0.28, but
    // the disc is a hundred times as deep as wide, hence its place further back.
    disc->Local = MatrixTranslation(3.0f, -1.5f, 20.0f);
    Scene->CameraPos = Vec3{0, 0, -12};
    Scene->View = MatrixLookAtLH(Scene->CameraPos, {0, 0, 0}, {0, 1, 0});
    Scene->Projection = MatrixPerspectiveFovLH(0.9f, float(ScreenWidth) / ScreenHeight, 1.0f, 500.0f);
    // Without streaks the picture holds the plates alone.
    funnel->StreakCount = disc->StreakCount = 0;
    Scene->Update(0.0f);
    BeginFrame(0xFF000000);
    Scene->Render();
    EndFrame();
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    int lit = 0;
    // The mask drops the alpha, so the black that BeginFrame clears to counts as unlit. More than
    // a twentieth of the picture has to be lit.
    for (uint32_t p : image.Pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, image.Width * image.Height / 20);
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/engine/reference/wormhole_plates.png",
                                                image, 24, 80),
              "");
}

}  // namespace
