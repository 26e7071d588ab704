// The flare set: record pools and lists, the styles of items, the light items throw, the state a pass
// leaves on the device, the batches a pass fills, and the set across a device reset.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_trail.h"
#include "engine/flare_fixture.h"

namespace {

using FlareSetTest = FlareTest;

// The tests take records from the set, run passes with Frame and then read what the pass left on
// the items, in the row batches, in PointBatch and on the device. Flags, masks and quality are set
// before Frame because the pass turns them into vertices. A row holds the vertices of the latest
// pass, six to a quad: v[0] is the bottom left corner and v[5] the top right one, as long as the
// quad is not turned. Style masks, light and clipping are tested by direct calls, without a pass.
uint32_t RenderState(DSpace* ds, uint32_t state)
{
    uint32_t v = 0;
    ds->GetRenderState(state, &v);
    return v;
}

}  // namespace

TEST_F(FlareSetTest, RecordsComeFromPoolsAndListsKeepTheirOrder)
{
    DFlareItem* a = Set->AddItem();
    DFlareItem* b = Set->AddItem();
    DFlareItem* c = Set->AddItem();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Set->Items.Count, 3);
    EXPECT_EQ(Set->Items.First, a);
    EXPECT_EQ(a->Next, b);
    EXPECT_EQ(Set->Items.Last, c);
    // Defaults of a new item.
    EXPECT_EQ(b->VisibleMask, 0x480u);
    EXPECT_EQ(b->HiddenMask, 2u);
    EXPECT_TRUE(b->Active);
    EXPECT_EQ(b->ColourA, (ColorF{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(b->GlowFactor, 1.0f);

    // The record is made dirty before it is freed, so that a value surviving the trip through the
    // pool would show in the checks on d.
    b->Flags = 0x3F;
    b->Size = 77;
    Set->FreeItem(b);
    EXPECT_EQ(Set->Items.Count, 2);
    EXPECT_EQ(a->Next, c);
    EXPECT_EQ(c->Prev, a);
    EXPECT_EQ(Set->ItemPool.Count, 1);
    // The record comes back reset, and is linked at the tail.
    DFlareItem* d = Set->AddItem();
    EXPECT_EQ(d, b);
    EXPECT_EQ(d->Flags, 0u);
    EXPECT_EQ(d->Size, 0.0f);
    EXPECT_EQ(Set->Items.Last, d);
    EXPECT_EQ(Set->ItemPool.Count, 0);
    Set->FreeItem(nullptr);  // nothing happens

    // Animated flares: kinds outside 1..59 are refused and the list stays as it was.
    for (int kind : {0, -3, 60, 1000}) {
        EXPECT_EQ(Set->AddFlare(kind), nullptr) << kind;
        EXPECT_EQ(Set->AniFlares.Count, 0);
    }
    DAniFlare* f = Set->AddFlare(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Frames, 32);
    // The length follows from the frame count at 25 frames a second: 1.28 s.
    EXPECT_FLOAT_EQ(f->Duration, 32.0f / 25.0f);
    Set->Free(f);
    EXPECT_EQ(Set->AniPool.Count, 1) << "the refused records went back to the pool too";

    DFlareTrail* t = Set->AddLongItem();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TextureSlot, 11);
    EXPECT_EQ(t->Blend, 2);
    EXPECT_FLOAT_EQ(t->Speed, 1.0f);
    ASSERT_TRUE(t->SetCapacity(8));
    Set->FreeLongItem(t);
    EXPECT_EQ(Set->Trails.Count, 0);
    // The freed record is read through the pool's head. A ring left on it would still be there for
    // the next trail to take the record.
    EXPECT_EQ(Set->TrailPool.Head->Capacity, 0);
    EXPECT_TRUE(Set->TrailPool.Head->Ring.empty()) << "the ring goes with the record";
}

TEST_F(FlareSetTest, StylesWriteTheirFourMasks)
{
    struct Case {
        int Type;
        bool Alternate;
        uint32_t V, VS, H, HS;
    };
    // With Alternate set, the select masks pick bits out of the element masks, such as 8 out of
    // 0x488. Type 13 without it writes the element masks but leaves both selects alone, and types
    // 0, 15 and -1 leave all four fields alone; the start values 0x11, 0x77, 0x22 and 0x99 in the
    // table mark such untouched fields.
    const Case cases[] = {
        {1, false, 0x480, 0, 2, 0},
        {1, true, 0x488, 8, 3, 1},
        {5, true, 0x2688, 0x2208, 3, 1},
        {9, false, 0x20400, 0, 0x8000, 0},
        {10, true, 0x50C00, 0x10000, 0xC000, 0x4000},
        {12, true, 0x80004, 4, 0x80004, 4},
        {13, true, 0x3002, 2, 0x1002, 2},
        {13, false, 0x3002, 0x77, 0x1002, 0x99},
        {14, false, 0x2280, 0, 0x2280, 0},
        {0, false, 0x11, 0x77, 0x22, 0x99},
        {15, true, 0x11, 0x77, 0x22, 0x99},
        {-1, true, 0x11, 0x77, 0x22, 0x99},
    };
    DFlareItem* item = Set->AddItem();
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.Type) + (c.Alternate ? " alternate" : ""));
        // One item serves all cases, so the markers are written again each time; otherwise an
        // untouched field would show the result of the case before.
        item->VisibleMask = 0x11;
        item->VisibleSelect = 0x77;
        item->HiddenMask = 0x22;
        item->HiddenSelect = 0x99;
        DFlares::SetBlendType(item, c.Type, c.Alternate);
        EXPECT_EQ(item->VisibleMask, c.V);
        EXPECT_EQ(item->VisibleSelect, c.VS);
        EXPECT_EQ(item->HiddenMask, c.H);
        EXPECT_EQ(item->HiddenSelect, c.HS);
    }
    // A null item is accepted; the check is that the call returns.
    DFlares::SetBlendType(nullptr, 1, false);
}

TEST_F(FlareSetTest, LightAtWeighsItemsBySizeAndDistance)
{
    Vec3 dir{};
    ColorF col{};
    EXPECT_FALSE(Set->LightAt({0, 0, 0}, 500, 400, 2000, dir, col));
    // The colour is written even when no light is found, so the caller's old value does not
    // survive a false result.
    EXPECT_EQ(col, (ColorF{0, 0, 0, 1}));

    DFlareItem* sun = Set->AddItem();
    sun->Position = {1000, 0, 0};
    sun->Size = 1200;  // weight (1200 - 400) / 1600 = 0.5 at distance up to the radius
    sun->ColourA = {1, 0.5f, 0, 1};
    // Both colours are equal, so the expected light does not depend on how the two are combined.
    sun->ColourB = {1, 0.5f, 0, 1};
    DFlareItem* small = Set->AddItem();  // below lowSize: no light
    small->Position = {0, 1000, 0};
    small->Size = 100;
    // By size alone this item would have the full weight of 1, so only the flag keeps it out of
    // the sums below.
    DFlareItem* dark = Set->AddItem();  // throws no light
    dark->Position = {0, -1000, 0};
    dark->Size = 2000;
    dark->Flags = FlareNoLight;

    ASSERT_TRUE(Set->LightAt({1200, 0, 0}, 500, 400, 2000, dir, col));
    EXPECT_NEAR(col.r, 0.5f, 1e-6f);  // closer than the radius: full weight
    EXPECT_NEAR(col.g, 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(col.a, 1.0f);
    EXPECT_NEAR(dir.x, 1.0f, 1e-6f);  // from the light towards the point

    // The distance is 2000 against a radius of 500, and the light falls with the square: (500 /
    // 2000)^2 = 1/16, times the size weight of 0.5.
    ASSERT_TRUE(Set->LightAt({3000, 0, 0}, 500, 400, 2000, dir, col));
    EXPECT_NEAR(col.r, 0.5f / 16.0f, 1e-6f);  // four radii away: 1/16

    sun->Active = false;
    EXPECT_FALSE(Set->LightAt({1200, 0, 0}, 500, 400, 2000, dir, col));
    sun->Active = true;
    // At distance 0 there is no direction to normalise, and no other item here gives light, so the
    // result is false.
    EXPECT_FALSE(Set->LightAt({1000, 0, 0}, 500, 400, 2000, dir, col)) << "a point on the light gets none of it";
}

TEST_F(FlareSetTest, AnEmptyPassTestsTheReferencePointAndLeavesTheDeviceReady)
{
    // Cleared first, so that the counter holds the points of the next frame alone.
    Device->Counters.Clear();
    Frame(0.1f);
    EXPECT_EQ(Set->PointBatch->Used, 1) << "the reference point";
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Points], 1);
    // Colour writes left off would make whatever is drawn next on the device invisible.
    EXPECT_NE(RenderState(Device, gfx::RenderState::ColorWriteEnable), 0u);
    EXPECT_EQ(RenderState(Device, gfx::RenderState::ZEnable), 0u);
    EXPECT_NE(RenderState(Device, gfx::RenderState::DitherEnable), 0u);
    EXPECT_EQ(RenderState(Device, gfx::RenderState::AlphaBlendEnable), 0u);
    // The pass moves the waiting time into TimeStep, so the same time is not counted again by a
    // later pass.
    EXPECT_EQ(Set->PendingTime, 0.0f);
    EXPECT_FLOAT_EQ(Set->TimeStep, 0.1f);
    EXPECT_GE(Set->VisibilityCapacity, 128);
}

TEST_F(FlareSetTest, TheVisibilityArrayGrowsByAtLeast128AndNeverShrinks)
{
    Frame();
    ASSERT_EQ(Set->VisibilityCapacity, 128);
    for (int i = 0; i < 200; ++i) {
        DFlareItem* item = Set->AddItem();
        // The integer division i / 20 gives the row of a 20 by 10 grid, x from -5 to 4.5 and y
        // from -4 to 3.2, which keeps the items in view so that each one gets a test point.
        item->Position = {float(i % 20) * 0.5f - 5.0f, float(i / 20) * 0.8f - 4.0f, 0};
        item->Size = 10;
    }
    Frame();
    // 200 items and the reference point. That is more than 128, so the array grows by one step of
    // 128 to 256.
    EXPECT_EQ(Set->PointBatch->Used, 201);
    EXPECT_EQ(Set->VisibilityCapacity, 256);
    while (Set->Items.First)
        Set->FreeItem(Set->Items.First);
    Frame();
    // One reference point is all that is left to test, yet the larger array is kept.
    EXPECT_EQ(Set->VisibilityCapacity, 256);
}

TEST_F(FlareSetTest, VisibleAndHiddenItemsFillTheRowsOfTheirElements)
{
    SetQuality(false);
    DFlareItem* item = Set->AddItem();
    item->Position = {0, 0, 0};
    item->Size = 40;
    item->Flags = FlareNoOcclusion;
    DFlares::SetBlendType(item, 2, false);  // visible 0x80 (row 9 without quality), hidden 2 (row 1)
    item->ColourA = {1, 0.5f, 0.25f, 1};
    Frame();
    ASSERT_EQ(item->ProjectionBits, 7u);
    EXPECT_FLOAT_EQ(item->Visibility, 1.0f);
    EXPECT_EQ(Set->Rows[1]->Used, 0) << "a fully visible item draws no hidden element";
    auto v = Vertices(Set->Rows[9]);
    ASSERT_EQ(v.size(), 6u);
    // The factor 0.68 is also the share of the texture used, from 0.16 to 0.84, so cropping the
    // border does not change the scale of the picture.
    const float half = 40 * item->ScreenSize * 0.68f;
    EXPECT_NEAR(v[0].X, item->ScreenX - half, 1e-3f);
    // Screen y grows downwards, so adding half gives the bottom edge, where V is largest.
    EXPECT_NEAR(v[0].Y, item->ScreenY + half, 1e-3f);
    EXPECT_NEAR(v[5].X, item->ScreenX + half, 1e-3f);
    EXPECT_NEAR(v[5].Y, item->ScreenY - half, 1e-3f);
    EXPECT_NEAR(v[0].U, 0.16f, 1e-6f);
    EXPECT_NEAR(v[0].V, 0.84f, 1e-6f);
    EXPECT_NEAR(v[5].V, 0.16f, 1e-6f);
    // Channels are rounded to the nearest step, with alpha on top: 0.5 x 255 = 127.5 gives 0x80
    // and 0.25 x 255 = 63.75 gives 0x40.
    EXPECT_EQ(v[0].Colour, 0xFFFF8040u);
    EXPECT_NEAR(v[0].Z, item->Z, 1e-7f);

    // Never visible: only the hidden set, at full weight.
    item->Flags = FlareNeverVisible;
    Set->HideAll = true;
    Frame();
    EXPECT_EQ(Set->Rows[9]->Used, 0);
    EXPECT_EQ(Set->Rows[1]->Used, 6);
    EXPECT_EQ(Set->PointBatch->Used, 1) << "HideAll makes no test points";

    // With quality the visible element moves to the star row and the 0x400 glow is added.
    Set->HideAll = false;
    item->Flags = FlareNoOcclusion;
    // Type 1 has the visible mask 0x480, that is 0x400 and 0x80, so two rows receive one quad
    // each.
    DFlares::SetBlendType(item, 1, false);
    SetQuality(true);
    Frame();
    EXPECT_EQ(Set->Rows[11]->Used, 6);
    EXPECT_EQ(Set->Rows[7]->Used, 6);
    EXPECT_EQ(Set->Rows[9]->Used, 0);
}

TEST_F(FlareSetTest, GhostsHaloAndStreakFollowTheAxisThroughTheScreenCentre)
{
    SetQuality(true);
    DFlareItem* item = Set->AddItem();
    item->Position = {2, 1, 0};
    item->Size = 40;
    item->Flags = FlareNoOcclusion;
    // The mask is written directly to get these elements alone. Bit 0x400 stays out because its
    // glow would add a second quad to row 7, where the streak is expected.
    item->VisibleMask = 0x2000 | 0x200 | 0x800;
    Frame();
    ASSERT_EQ(item->ProjectionBits, 7u);
    int ghosts = 0;
    for (int r = 14; r <= 18; ++r)
        ghosts += Set->Rows[r]->Used;
    // The ghosts are spread over five rows, so only the sum is fixed: 16 quads of six vertices.
    EXPECT_EQ(ghosts, 16 * 6);
    const float cx = ScreenWidth / 2.0f, cy = ScreenHeight / 2.0f;
    // The last ghost (row 18) lies at t = -1.31: beyond the centre, opposite the light.
    auto g = Vertices(Set->Rows[18]);
    ASSERT_EQ(g.size(), 6u);
    // The mean of two opposite corners is the centre of the quad.
    const float gx = (g[0].X + g[5].X) / 2, gy = (g[0].Y + g[5].Y) / 2;
    // A light 100 pixels right of the centre puts this ghost 131 pixels left of it.
    EXPECT_NEAR(gx, cx - 1.31f * (item->ScreenX - cx), 1e-3f);
    EXPECT_NEAR(gy, cy - 1.31f * (item->ScreenY - cy), 1e-3f);
    EXPECT_EQ(g[0].Z, 0.0f);
    // The halo ring sits on the light.
    auto h = Vertices(Set->Rows[13]);
    ASSERT_EQ(h.size(), 6u);
    EXPECT_NEAR((h[0].X + h[5].X) / 2, item->ScreenX, 1e-3f);
    // The streak is a thin quad turned by 40 degrees.
    auto s = Vertices(Set->Rows[7]);
    ASSERT_EQ(s.size(), 6u);
    const float dx = s[5].X - s[4].X, dy = s[5].Y - s[4].Y;  // corner K0 to corner K1
    // 40 degrees in radians, measured along the quad's top edge.
    EXPECT_NEAR(std::atan2(dy, dx), 0.6981317f, 1e-3f);
}

TEST_F(FlareSetTest, QuadsAreClippedToTheViewportWithTheirTextureCoordinates)
{
    DFlareItem* item = Set->AddItem();
    // No pass runs here, so the projected values that one would compute are filled in by hand.
    item->ScreenX = 10;
    item->ScreenY = 100;
    item->ScreenSize = 1;
    item->Z = 0.5f;
    item->Rhw = 1;
    item->AddElementQuad(8, 20, 0xFFFFFFFF);  // row 8: slot 1, full extents; 40 pixels wide
    auto v = Vertices(Set->Rows[8]);
    ASSERT_EQ(v.size(), 6u);
    // The quad spans x from -10 to 30. Ten of its 40 pixels are cut, and U moves by the same
    // quarter, so the texture is cropped and not squeezed.
    EXPECT_FLOAT_EQ(v[0].X, 0.0f);
    EXPECT_FLOAT_EQ(v[0].U, 0.25f) << "the left quarter is cut off";
    EXPECT_FLOAT_EQ(v[5].X, 30.0f);
    EXPECT_FLOAT_EQ(v[5].U, 1.0f);
    // Entirely outside: nothing.
    item->ScreenX = -25;
    item->AddElementQuad(8, 20, 0xFFFFFFFF);
    // The right edge would be at -25 + 20 = -5, so the row keeps only the first quad.
    EXPECT_EQ(Set->Rows[8]->Used, 6);
    // Right and bottom edges use the unclipped left and top.
    item->ScreenX = ScreenWidth - 10.0f;
    item->ScreenY = ScreenHeight - 10.0f;
    item->AddElementQuad(8, 20, 0xFFFFFFFF);
    v = Vertices(Set->Rows[8]);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[11].X, float(ScreenWidth));
    // Of 40 pixels 30 fit before the edge, hence 0.75; V at the bottom follows the same sum.
    EXPECT_FLOAT_EQ(v[6 + 2].U, 0.75f);
    EXPECT_FLOAT_EQ(v[6 + 0].V, 0.75f);
}

TEST_F(FlareSetTest, SmallFarAndScreenSizedItems)
{
    // Screen size exactly 0.04 (screen units): one point in row 0.
    DFlareItem* item = Set->AddItem();
    item->Flags = FlareScreenSize;
    // A size in screen units is multiplied by ScaleY and not divided by distance, so dividing by
    // ScaleY here gives exactly the limit of 0.04.
    item->Size = 0.04f / Device->ScaleY;
    Frame();
    EXPECT_FLOAT_EQ(item->ScreenSize, 0.04f);
    EXPECT_EQ(Set->Rows[0]->Used, 1);
    EXPECT_EQ(Set->PointBatch->Used, 1) << "no occlusion test for a single point";

    // Beyond the far plane: in front, drawn on it.
    item->Flags = FlareNoOcclusion;
    item->Position = {0, 0, 5000};
    // The huge size keeps the item from shrinking to a point at this distance.
    item->Size = 1e6f;
    Frame();
    EXPECT_EQ(item->ProjectionBits, 7u);
    // Depth is held just under 1.0, the far end of the range, so the item is not lost behind the
    // far plane.
    EXPECT_FLOAT_EQ(item->Z, 0.999999f);
    EXPECT_FLOAT_EQ(item->Rhw, 0.00001f);

    // Behind the camera: skipped.
    item->Position = {0, 0, -50};
    Frame();
    EXPECT_EQ(item->ProjectionBits, 0u);

    // An inactive item is skipped too.
    item->Position = {0, 0, 0};
    item->Active = false;
    Frame();
    EXPECT_EQ(item->ProjectionBits, 0u);
}

TEST_F(FlareSetTest, FlashesStartWhenAnItemAppearsAndDecayOncePerFrame)
{
    DFlareItem* item = Set->AddItem();
    item->Size = 20;
    // Without a test the item counts as visible in its first frame, which is what starts the
    // flash.
    item->Flags = FlareNoOcclusion;
    item->FlashStrength = 0.5f;
    Frame(0.05f);
    EXPECT_FLOAT_EQ(item->FlashMultiplier, 11.0f);  // 1 + 20 x 0.5
    Frame(0.05f);
    EXPECT_NEAR(item->FlashMultiplier, 10.2f, 1e-4f);  // 10 - 0.8, + 1
    // Heads 2 and 3 reuse the step of head 1 and keep their own history.
    Device->Head = 2;
    Frame(0.0f);
    // The frame passes 0, but the step of the earlier pass on head 0 is kept.
    EXPECT_FLOAT_EQ(Set->TimeStep, 0.05f);
    EXPECT_FLOAT_EQ(item->FlashMultiplier, 11.0f) << "head 2 sees the item appear on its own";
    Device->Head = 0;
}

TEST_F(FlareSetTest, TheSetSurvivesADeviceReset)
{
    DFlareItem* item = Set->AddItem();
    item->Size = 20;
    Frame();
    ASSERT_NE(Set->Query, nullptr);
    EXPECT_FLOAT_EQ(item->Visibility, 1.0f);
    // The lost device must report DeviceNotReset before Reset may be called, which the next check
    // confirms.
    Device->Device->ForceLost(0);
    ASSERT_EQ(Device->TestCooperativeLevel(), result::DeviceNotReset);
    Device->Reset(ScreenWidth, ScreenHeight);
    ASSERT_NE(Set->Query, nullptr) << "the query is made again";
    for (auto* r : Set->Rows)
        EXPECT_EQ(r->Used, 0);
    EXPECT_EQ(Set->PointBatch->Used, 0);
    Frame();
    EXPECT_FLOAT_EQ(item->Visibility, 1.0f);
    // The row depends on the quality setting, which is not fixed here: the 0x80 element goes to
    // row 11 with quality and to row 9 without.
    EXPECT_GT(Set->Rows[11]->Used + Set->Rows[9]->Used, 0);
}

TEST_F(FlareSetTest, TexturesLoadLazilyAndMissingFlareSlotsAreTolerated)
{
    // On an empty texture path the flare slots are missing but reported as loaded; the animated
    // textures are not.
    const std::string path = Device->TexturePath;
    Device->TexturePath[0] = 0;
    {
        // A second set starts with no textures loaded, and the inner scope destroys it before the
        // path is restored.
        DFlareSet other;
        ASSERT_TRUE(other.Init(Device));
        EXPECT_TRUE(other.LoadTextures(true, true, true, true, false));
        EXPECT_EQ(other.Textures[2], nullptr);
        EXPECT_FALSE(other.LoadTextures(false, false, false, false, true));
        EXPECT_EQ(other.AddFlare(1), nullptr) << "a flare whose texture is missing";
    }
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s", path.c_str());
    EXPECT_TRUE(Set->LoadTextures(true, true, true, true, true));
    for (int s = 0; s < FlareTextureCount; ++s)
        EXPECT_NE(Set->Textures[s], nullptr) << FlareTextures[s].File;
    for (int i = 0; i < AniTextureCount; ++i)
        EXPECT_NE(Set->AniBatches[i].Texture, nullptr) << AniTextures[i].File;
    // Indices just outside both ends of the table are refused.
    EXPECT_FALSE(Set->GetAniTexture(-1));
    EXPECT_FALSE(Set->GetAniTexture(AniTextureCount));
}

TEST_F(FlareSetTest, InvertedSetsLightenTheirColoursAndFogWeighsElementsByDistance)
{
    SetQuality(false);
    DFlareItem* item = Set->AddItem();
    item->Size = 40;
    item->Flags = FlareNoOcclusion;
    DFlares::SetBlendType(item, 2, false);  // visible: row 9
    // Black shows the shift alone: 0.2 x 255 = 51, which is 0x33 in each channel.
    item->ColourA = {0, 0, 0, 1};
    Set->Inverted = true;
    Frame();
    auto v = Vertices(Set->Rows[9]);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].Colour, 0xFF333333u) << "moved 20 % towards white";
    Set->Inverted = false;

    // Fog: w = rhw / (density x 0.66); the visible elements take w twice, the hidden ones
    // (1 - w x visibility) x w.
    item->ColourA = {1, 1, 1, 1};
    Set->FogDensity = 0.3f;  // rhw 0.1 at distance 10: w = 0.505
    Frame();
    const float w = 0.1f / (0.3f * 0.66f);
    EXPECT_NEAR(item->Visibility, w, 1e-4f);
    // The vertices are fetched again because the second pass has refilled the row.
    v = Vertices(Set->Rows[9]);
    ASSERT_EQ(v.size(), 6u);
    // About 0.255 x 255 = 65, with one step allowed for rounding.
    EXPECT_NEAR(float(v[0].Colour & 0xFF), w * w * 255.0f, 1.0f);
    auto hidden = Vertices(Set->Rows[1]);
    // Fog lowers the visibility to about 0.5, so the hidden set is drawn although nothing covers
    // the item; its weight is about 0.25, or 64.
    ASSERT_EQ(hidden.size(), 6u);
    EXPECT_NEAR(float(hidden[0].Colour & 0xFF), (1.0f - w) * w * 255.0f, 1.0f);
    // Starts at 1, so a read that wrote nothing could not pass for fog being off.
    uint32_t fog = 1;
    Device->GetRenderState(gfx::RenderState::FogEnable, &fog);
    EXPECT_EQ(fog, 0u) << "the pass leaves fog off";
}
