// Dynamic buffers grow and keep what was written, static ones are never dynamic, and a device reset
// releases a held lock and leaves the buffer usable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/texture/device_fixture.h"
#include "basic/texture/texture.h"

namespace {

using DynBufferTest = DeviceTest;

}  // namespace

TEST_F(DynBufferTest, AGrowingBufferKeepsTheVerticesWrittenSoFar)
{
    DDynVertexBuffer vb(Device, 100, 0x144, 28, false, true, false, false);
    auto* v = static_cast<ScreenVertex*>(vb.Lock(0, 100));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(vb.Capacity, 100);
    for (int i = 0; i < 100; ++i)
        v[i] = {float(i), 0, 0, 1, uint32_t(i), 0, 0};
    vb.Unlock();

    // Vertices 95 to 104 run past the capacity of 100, so this lock has to grow the buffer to 200.
    // Used becomes 95 + 10 = 105.
    auto* tail = static_cast<ScreenVertex*>(vb.Lock(95, 10));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(vb.Capacity, 200);
    EXPECT_EQ(vb.Used, 105);
    // The lock returns the address of vertex 95, so stepping back 95 vertices reaches vertex 0 of
    // the grown buffer. Vertices 95 to 99 lie inside the new lock and must still hold their old
    // values.
    const auto* all = tail - 95;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(all[i].Colour, uint32_t(i)) << "vertex " << i << " was lost in the growth";
    vb.Unlock();

    // A request far beyond the growth step grows to the request itself.
    ASSERT_NE(vb.Lock(0, 1000), nullptr);
    EXPECT_EQ(vb.Capacity, 1000);
    vb.Unlock();
}

TEST_F(DynBufferTest, IndexBuffersGrowTheSameWay)
{
    DDynIndexBuffer ib(Device, 8, false, true, false, false);
    uint16_t* p = ib.Lock(0, 8);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i)
        p[i] = uint16_t(100 + i);
    ib.Unlock();
    // Indices 6 to 9 need 10 places where 8 exist, so the capacity goes to 16. The comparison
    // covers indices 0 to 5, those before the relocked range.
    uint16_t* q = ib.Lock(6, 4);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ib.Capacity, 16);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(q[i - 6], 100 + i);
    ib.Unlock();
    EXPECT_EQ(ib.Lock(-1, 4), nullptr);
    // INT32_MAX plus 4 does not fit in a signed 32-bit integer, so the range has to be refused
    // without relying on that sum.
    EXPECT_EQ(ib.Lock(INT32_MAX, 4), nullptr);
}

TEST_F(DynBufferTest, FlagsFollowTheStaticFlagFirst)
{
    struct Case {
        bool Static, Dynamic, Discard, WriteOnly;
        bool ExpDynamic, ExpDiscard, ExpWriteOnly;
    };
    // Static clears the other three flags. Without Dynamic, Discard and WriteOnly are dropped too,
    // as the last row shows.
    const Case cases[] = {
        {true, true, true, true, false, false, false},
        {false, true, true, false, true, true, true},  // discarding implies write-only
        {false, true, false, true, true, false, true},
        {false, true, false, false, true, false, false},
        {false, false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        DDynVertexBuffer vb(Device, 4, 0x144, 28, c.Static, c.Dynamic, c.Discard, c.WriteOnly);
        EXPECT_EQ(vb.Dynamic, c.ExpDynamic);
        EXPECT_EQ(vb.Discard, c.ExpDiscard);
        EXPECT_EQ(vb.WriteOnly, c.ExpWriteOnly);
        ASSERT_NE(vb.Lock(0, 4), nullptr);
        vb.Unlock();
        // The flag must reach the usage of the device buffer, not just the member of the wrapper.
        EXPECT_EQ((vb.Buffer->Desc.Usage & gfx::Usage::Dynamic) != 0, c.ExpDynamic);
        if (c.Static) {
            EXPECT_EQ(vb.Buffer->Desc.Pool, uint32_t(gfx::Pool::Managed));
        }
    }
}

TEST_F(DynBufferTest, ADeviceResetReleasesAHeldLockAndTheBufferRefillsAfterwards)
{
    DDynVertexBuffer vb(Device, 16, 0x144, 28, false);
    ASSERT_NE(vb.Lock(0, 16), nullptr);  // left locked on purpose
    Device->Device->ForceLost(0);
    ASSERT_EQ(Device->TestCooperativeLevel(), result::DeviceNotReset);
    Device->Reset(ScreenWidth, ScreenHeight);
    // The reset must clear the pointer, since memory locked before the loss no longer belongs to
    // the buffer.
    EXPECT_EQ(vb.Locked, nullptr);
    ASSERT_NE(vb.Buffer, nullptr);
    EXPECT_NE(vb.Buffer->Buffer, nullptr);
    ASSERT_NE(vb.Lock(0, 16), nullptr);
    vb.Unlock();
}
