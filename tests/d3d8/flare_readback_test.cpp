// Flare occlusion on the reduced device, which has no occlusion queries: marker pixels drawn with the
// depth test and read back from the back buffer, against an occluder; the disc measurement of large
// items; and the read-back texture's growth.
#include <gtest/gtest.h>

#include <memory>

#include "d3d8/flare_readback.h"
#include "d3d8/readback_texture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare_fixture.h"
#include "reduced_fixture.h"

namespace {

class ReducedFlareTest : public FlareTest {
protected:
    void SetUp() override
    {
        Path = std::make_unique<ReducedPathScope>();
        FlareTest::SetUp();
    }
    void TearDown() override
    {
        FlareTest::TearDown();
        Path.reset();
    }
    DFlareItem* Item(Vec3 position, float size, uint32_t flags = 0)
    {
        DFlareItem* item = Set->AddItem();
        item->Position = position;
        item->Size = size;
        item->Flags = flags;
        return item;
    }
    FlarePixelReadBack* ReadBack() const { return static_cast<FlarePixelReadBack*>(Set->ReadBack); }

    std::unique_ptr<ReducedPathScope> Path;
};

TEST_F(ReducedFlareTest, MarkerPixelsHiddenByAnOccluderMakeTheirItemsInvisible)
{
    SetQuality(false);
    ASSERT_NE(Set->ReadBack, nullptr);
    EXPECT_EQ(Set->Query, nullptr) << "the reduced device has no queries";
    DFlareItem* behind = Item({-2, 0, 0}, 10);
    DFlareItem* open = Item({2, 0, 0}, 10);
    DFlareItem* untested = Item({-2, 1, 0}, 10, FlareNoOcclusion);
    DFlareItem* never = Item({2, 1, 0}, 10, FlareNeverVisible | FlareNoOcclusion);
    // A grey occluder over the left half, between the camera and the items; the background is lit
    // with a colour near the marker's, so that only an exact match counts.
    Frame(
        0.0f, [&] { DrawOccluder(-20, -20, 0, 20, -5, 0xFF5555A9); }, 0xFF5554AA);
    EXPECT_EQ(ReadBack()->Reference, 0x5555AAu) << "calibrated from one marker pixel";
    EXPECT_EQ(behind->TestPoint, 1);
    EXPECT_EQ(open->TestPoint, 2);
    EXPECT_FLOAT_EQ(behind->Visibility, 0.0f);
    EXPECT_FLOAT_EQ(open->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(untested->Visibility, 1.0f) << "an untested item is shown by its flags";
    EXPECT_FLOAT_EQ(never->Visibility, 0.0f);
    // The row read-back grew by its step and is unlocked after the frame.
    EXPECT_EQ(ReadBack()->Row->Width, 128);
    EXPECT_EQ(ReadBack()->Row->Height, 2);
    EXPECT_EQ(ReadBack()->Row->LockBits, nullptr);

    // The occluder moved behind the items hides nothing; moved to the right half it hides the other.
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 20, 20, 5); });
    EXPECT_FLOAT_EQ(behind->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(open->Visibility, 1.0f);
    Frame(0.0f, [&] { DrawOccluder(0, -20, 20, 20, -5); });
    EXPECT_FLOAT_EQ(behind->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(open->Visibility, 0.0f);
}

TEST_F(ReducedFlareTest, ASetWithoutTestedItemsStillUpdatesEveryItem)
{
    SetQuality(false);
    DFlareItem* shown = Item({0, 0, 0}, 10, FlareNoOcclusion);
    DFlareItem* hidden = Item({1, 0, 0}, 10, FlareNeverVisible | FlareNoOcclusion);
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 20, 20, -5); });
    EXPECT_EQ(Set->PointBatch->Used, 1) << "only the reference point";
    EXPECT_FLOAT_EQ(shown->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(hidden->Visibility, 0.0f);
    // Drawn: its elements are in the rows.
    int used = 0;
    for (auto* r : Set->Rows)
        used += r->Used;
    EXPECT_GT(used, 0);
}

TEST_F(ReducedFlareTest, LargeItemsCountTheMarkerPixelsOfTheirDisc)
{
    SetQuality(true);
    DFlareItem* big = Item({0, 0, 0}, 100, FlareMeasure);
    Frame();
    ASSERT_GT(big->ScreenSize, 2.5f);
    EXPECT_EQ(big->TestPoint, -1) << "a measured item has no marker point";
    const float inTheOpen = big->Visibility;
    EXPECT_GT(inTheOpen, 0.5f);
    EXPECT_LE(inTheOpen, 1.0f);
    const int side = 2 * (1 - int(-5.0f * big->ScreenSize)) + 1;
    ASSERT_LT(side, ScreenHeight) << "the disc lies wholly on screen";
    EXPECT_GE(ReadBack()->Disc->Width, side);
    EXPECT_EQ(ReadBack()->Disc->Width % 64, 0);

    Frame(0.0f, [&] { DrawOccluder(-20, -20, 0, 20, -5); });
    const float half = big->Visibility;
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, inTheOpen);
    Frame(0.0f, [&] { DrawOccluder(-20, -20, 20, 20, -5); });
    EXPECT_FLOAT_EQ(big->Visibility, 0.0f) << "covered: limited to 0, never negative";
}

TEST_F(ReducedFlareTest, ADiscOutsideTheViewportGivesNothingWithoutDrawing)
{
    SetQuality(true);
    DFlareItem* big = Item({0, 0, 0}, 100, FlareMeasure);
    Frame();  // calibrated, prepared
    // Measured as if its centre lay far to the left of the viewport.
    Device->Counters.Clear();
    big->ScreenX = -5000.0f;
    EXPECT_FLOAT_EQ(ReadBack()->MeasureDisc(*big), 0.0f);
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Triangles], 0);
}

// A disc far larger than the screen (a modification's giant star seen close) reserves only the part
// of it that lies on screen: never more than the viewport, whatever its size, and still measured.
TEST_F(ReducedFlareTest, ADiscLargerThanTheScreenReservesOnlyWhatIsOnScreen)
{
    SetQuality(true);
    DFlareItem* big = Item({0, 0, 0}, 100, FlareMeasure);
    Frame();
    const float screenSize = big->ScreenSize;
    ASSERT_GT(screenSize, 2.5f);
    for (float size : {400.0f, 1700.0f, 5.0e6f, 3.0e38f}) {
        SCOPED_TRACE(size);
        big->ScreenSize = size;
        const float visibility = ReadBack()->MeasureDisc(*big);
        EXPECT_GE(visibility, 0.0f);
        EXPECT_LE(visibility, 1.0f);
        EXPECT_LE(ReadBack()->Disc->Width, (ScreenWidth + 63) / 64 * 64);
        EXPECT_LE(ReadBack()->Disc->Height, (ScreenHeight + 63) / 64 * 64);
    }
    // Measured on: back at its own size the disc counts its marker pixels again.
    big->ScreenSize = screenSize;
    Frame();
    EXPECT_GT(big->Visibility, 0.5f);
}

// A read-back of steps 128 x 2: the size each reserve leaves.
TEST_F(ReducedFlareTest, ReadBackGrowsInWholeStepsAndOnlyWhereAsked)
{
    std::unique_ptr<DReadbackTexture> t(DReadbackTexture::Create(Device, 128, 2, 0));
    EXPECT_EQ(t->Format, Device->DisplayFormat);
    EXPECT_TRUE(t->Is32Bit);
    EXPECT_EQ(t->Texture, nullptr) << "nothing before the first reserve";
    struct Step {
        int W, H;
        int ExpectW, ExpectH;
        bool NewTexture;
    };
    const Step steps[] = {
        {3, 2, 128, 2, true},    {100, 1, 128, 2, false},
        {129, 2, 256, 2, true},  {10, 5, 256, 6, true},  // a larger height alone keeps the width
        {256, 6, 256, 6, false},
    };
    for (const Step& s : steps) {
        gfx::Texture* before = t->Texture;
        if (before)
            before->AddRef();
        EXPECT_TRUE(t->Reserve(s.W, s.H));
        EXPECT_EQ(t->Width, s.ExpectW) << s.W << "x" << s.H;
        EXPECT_EQ(t->Height, s.ExpectH) << s.W << "x" << s.H;
        EXPECT_EQ(t->Texture != before, s.NewTexture) << s.W << "x" << s.H;
        if (before)
            before->Release();
    }
    // Lock twice gives the same bits; unlock clears them; unlocking again does nothing.
    int32_t pitch = 0;
    void* a = t->Lock(&pitch);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pitch, 256 * 4);
    EXPECT_EQ(t->Lock(&pitch), a);
    t->Unlock();
    EXPECT_EQ(t->LockBits, nullptr);
    t->Unlock();
}

TEST(ReadBackFormat, OnlyThe32BitFormatsCountAs32Bit)
{
    EXPECT_TRUE(Is32BitFormat(gfx::Format::A8R8G8B8));
    EXPECT_TRUE(Is32BitFormat(gfx::Format::X8R8G8B8));
    for (uint32_t f : {uint32_t(gfx::Format::R5G6B5), uint32_t(gfx::Format::A1R5G5B5), uint32_t(gfx::Format::A4R4G4B4),
                       uint32_t(gfx::Format::R8G8B8), 0u})
        EXPECT_FALSE(Is32BitFormat(f)) << f;
}

}  // namespace
