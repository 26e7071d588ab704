// Occlusion of lens flares on the real device: single-pixel tests behind opaque geometry and in the
// open, items that skip the test, and the two-quad measurement of large items with partial cover.
#include <gtest/gtest.h>

#include "engine/flare/flare_item.h"
#include "engine/flare_fixture.h"

namespace {

class FlareOcclusionTest : public FlareTest {
protected:
    DFlareItem* Item(Vec3 position, float size, uint32_t flags = 0)
    {
        DFlareItem* item = Set->AddItem();
        item->Position = position;
        item->Size = size;
        item->Flags = flags;
        return item;
    }
};

}  // namespace

TEST_F(FlareOcclusionTest, ItemsBehindAnOpaqueSurfaceAreHiddenAndItemsInTheOpenVisible)
{
    SetQuality(false);
    DFlareItem* behind = Item({-2, 0, 0}, 10);
    DFlareItem* open = Item({2, 0, 0}, 10);
    DFlareItem* untested = Item({-2, 1, 0}, 10, FlareNoOcclusion);
    DFlareItem* never = Item({2, 1, 0}, 10, FlareNeverVisible | FlareNoOcclusion);
    // The occluder covers the left half of the view, between the camera and the items.
    auto occluder = [&] { DrawOccluder(-20, -20, 0, 20, -5); };
    Frame(0.0f, occluder);
    EXPECT_TRUE(behind->UsesTest);
    EXPECT_EQ(behind->TestPoint, 1);
    EXPECT_EQ(open->TestPoint, 2);
    EXPECT_FLOAT_EQ(behind->Visibility, 0.0f);
    EXPECT_FLOAT_EQ(open->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(untested->Visibility, 1.0f) << "an untested item is visible behind geometry";
    EXPECT_FLOAT_EQ(never->Visibility, 0.0f);
    EXPECT_EQ(Set->Visibility[0], 1) << "the reference point at the corner is in the open";

    // An occluder behind the items hides nothing.
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 20, 20, 5); });
    EXPECT_FLOAT_EQ(behind->Visibility, 1.0f);

    // With nothing in front the hidden one shows again; and the other way round.
    Frame(0.0f, [&] { DrawOccluder(0, -20, 20, 20, -5); });
    EXPECT_FLOAT_EQ(behind->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(open->Visibility, 0.0f);
}

TEST_F(FlareOcclusionTest, LargeItemsMeasureTheShareOfTheirDiscThatIsSeen)
{
    SetQuality(true);
    // Size 40 at distance 10: screen size 1.28, above 2.5 only when the item is big enough.
    DFlareItem* big = Item({0, 0, 0}, 100, FlareMeasure);
    Frame();
    ASSERT_GT(big->ScreenSize, 2.5f);
    EXPECT_EQ(big->TestPoint, -1) << "a measured item uses no test point";
    EXPECT_EQ(Set->PointBatch->Used, 1);
    // In the open: all pixels pass, (1 - 0.3) / 0.7 = 1.
    EXPECT_NEAR(big->Visibility, 1.0f, 0.01f);

    // Half covered: (0.5 - 0.3) / 0.7.
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 0, 20, -5); });
    EXPECT_NEAR(big->Visibility, 0.2f / 0.7f, 0.05f);

    // Fully covered: below the 30 % threshold the measured visibility goes negative.
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 20, 20, -5); });
    EXPECT_NEAR(big->Visibility, -0.3f / 0.7f, 0.01f);
    // The hidden elements then get their full colour, the visible ones none.
    EXPECT_EQ(Set->Rows[11]->Used, 0);
    EXPECT_GT(Set->Rows[1]->Used, 0);

    // Without quality the same item takes a single-pixel test.
    SetQuality(false);
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 20, 20, -5); });
    EXPECT_EQ(big->TestPoint, 1);
    EXPECT_FLOAT_EQ(big->Visibility, 0.0f);
}

TEST_F(FlareOcclusionTest, AMeasuredItemPartlyOutsideTheViewCountsOnlyItsVisiblePixels)
{
    SetQuality(true);
    // The item sits on the left edge of the view: half its rectangle is clipped away.
    DFlareItem* edge = Item({0, 0, 0}, 100, FlareMeasure);
    Device->SetView(MatrixLookAtLH({7.5f, 0, -10}, {7.5f, 0, 0}, {0, 1, 0}));
    Frame();
    ASSERT_LT(edge->ScreenX, 2.0f);
    EXPECT_GT(edge->Visibility, 0.3f);
    EXPECT_LT(edge->Visibility, 0.7f);
}
