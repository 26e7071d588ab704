// The bounded byte reader and writer and the reader failure helper.
#include "basic/core/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "basic/core/byte_writer.h"
#include "basic/core/read_failure.h"

namespace {

// Runs ByteReader over hand-written bytes and over bytes that ByteWriter has just produced, so
// that the two must agree on layout. A reader carries its position and its failed state from one
// call to the next, so the order of the expectations within a test matters. A read that does not
// fit clears Ok and yields zeros from then on, while Has merely answers a question. ReadFailure is
// checked last: it formats a reason into an optional string and returns false.
TEST(ByteReader, ReadsLittleEndianFieldsOfEveryWidth)
{
    // The reads below split this as 81, 34 12, FE FF, 78 56 34 12, four FF, 00 00 C0 3F and F0.
    // The float bits are 0x3FC00000, which is 1.5, and F0 as a signed byte is 240 - 256 = -16. The
    // widths add up to 18, so nothing remains.
    const uint8_t bytes[] = {0x81, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,
                             0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 0xF0};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U8(), 0x81);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.I8(), -16);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, AShortReadFailsForGoodAndReadsZerosAfterwards)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u);  // only three bytes left
    EXPECT_FALSE(r.Ok());
    // The three bytes are still there, but a failed reader hands out nothing more.
    EXPECT_EQ(r.U8(), 0);
    // Filled with nines so that the zeros below prove that a refused Bytes call clears its
    // destination.
    uint8_t out[2] = {9, 9};
    EXPECT_FALSE(r.Bytes(out, 2));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(r.Take(1), nullptr);
}

TEST(ByteReader, RecordCountsAreCheckedWithoutWrappingAround)
{
    const std::vector<uint8_t> bytes(64, 0);
    ByteReader r(bytes.data(), bytes.size());
    // Eight records of 8 bytes fill the 64 exactly; a ninth would need 72.
    EXPECT_TRUE(r.Has(8, 8));
    EXPECT_FALSE(r.Has(9, 8));
    // Records of no size need no room, so the count does not matter.
    EXPECT_TRUE(r.Has(1000, 0));
    // 2^32 records of 2^32 bytes multiply to 2^64, which a 64-bit product wraps to 0.
    EXPECT_FALSE(r.Has(uint64_t(1) << 32, uint64_t(1) << 32));
    EXPECT_FALSE(r.Has(UINT64_MAX, 2));
    EXPECT_TRUE(r.Ok());  // asking fails nothing
}

TEST(ByteReader, SeekAndSkipStayInsideTheBytes)
{
    const uint8_t bytes[] = {10, 20, 30, 40};
    struct Case {
        const char* What;
        bool Seek;
        uint64_t Amount;
        bool Good;
    };
    // The end itself, offset 4 of four bytes, is a valid position; one further is not.
    const Case cases[] = {
        {"seek to the last byte", true, 3, true},    {"seek to the end", true, 4, true},
        {"seek past the end", true, 5, false},       {"seek to 2^64 - 1", true, UINT64_MAX, false},
        {"skip everything", false, 4, true},         {"skip one byte too many", false, 5, false},
        {"skip 2^64 - 1", false, UINT64_MAX, false},
    };
    for (const Case& c : cases) {
        // A fresh reader for each case, since one refused move would fail the cases after it.
        ByteReader r(bytes, sizeof bytes);
        EXPECT_EQ(c.Seek ? r.Seek(c.Amount) : r.Skip(c.Amount), c.Good) << c.What;
        EXPECT_EQ(r.Ok(), c.Good) << c.What;
        EXPECT_LE(r.Pos(), sizeof bytes) << c.What;
    }
    ByteReader r(bytes, sizeof bytes);
    ASSERT_TRUE(r.Seek(2));
    EXPECT_EQ(r.U8(), 30);
    // Seeking backwards is allowed as long as the reader has not failed.
    ASSERT_TRUE(r.Seek(0));
    EXPECT_EQ(r.U8(), 10);
}

TEST(ByteReader, NameFieldsStopAtTheirZeroOrTheirWidth)
{
    // Two fields of four bytes and a lone 'g', which is too short for a third.
    const uint8_t bytes[] = {'a', 'b', 0, 'x', 'c', 'd', 'e', 'f', 'g'};
    ByteReader r(bytes, sizeof bytes);
    bool terminated = false;
    EXPECT_EQ(r.Name(4, &terminated), "ab");  // the byte after the zero is skipped with the field
    EXPECT_TRUE(terminated);
    EXPECT_EQ(r.Name(4, &terminated), "cdef");
    EXPECT_FALSE(terminated);
    EXPECT_EQ(r.Name(4, &terminated), "");  // one byte left
    EXPECT_FALSE(terminated);
    EXPECT_FALSE(r.Ok());
}

TEST(ByteReader, NoBytesAtAllIsAnEmptyInput)
{
    // A null pointer overrides the claimed length of 100.
    ByteReader r(nullptr, 100);
    EXPECT_EQ(r.Length(), 0u);
    EXPECT_EQ(r.U8(), 0);
    EXPECT_FALSE(r.Ok());
}

TEST(ByteWriter, WritesWhatTheReaderReadsBack)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.U8(0xAB);
    w.U16(0xBEEF);
    w.I16(-300);
    w.U32(0xCAFEF00Du);
    w.I32(-70000);
    w.F32(-0.25f);
    w.Name("shortname", 12);
    // The text is cut to its field without a terminating zero, which is why the reader reports it
    // as unterminated below.
    w.Name("much too long", 4);
    // Six zeros hold the place of a U16 and a U32 whose values are filled in later. Patching
    // overwrites in place, so the size stays at 39.
    const size_t patched = w.Pos();
    w.Zeros(6);
    w.PutU16At(patched, 0x0102);
    w.PutU32At(patched + 2, 0x03040506u);
    ASSERT_EQ(out.size(), 1u + 2 + 2 + 4 + 4 + 4 + 12 + 4 + 6);

    ByteReader r(out.data(), out.size());
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.U16(), 0xBEEF);
    EXPECT_EQ(r.I16(), -300);
    EXPECT_EQ(r.U32(), 0xCAFEF00Du);
    EXPECT_EQ(r.I32(), -70000);
    EXPECT_EQ(r.F32(), -0.25f);
    bool terminated = false;
    EXPECT_EQ(r.Name(12, &terminated), "shortname");
    EXPECT_TRUE(terminated);
    EXPECT_EQ(r.Name(4, &terminated), "much");
    EXPECT_FALSE(terminated);
    EXPECT_EQ(r.U16(), 0x0102);
    EXPECT_EQ(r.U32(), 0x03040506u);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ReadFailure, FormatsTheWholeReasonAndReturnsFalse)
{
    std::string error;
    EXPECT_FALSE(ReadFailure(&error, "level %d of %s past the end", 3, "DXT1"));
    EXPECT_EQ(error, "level 3 of DXT1 past the end");

    // Reasons are not cut to a buffer: a long name arrives whole.
    const std::string longName(700, 'n');
    EXPECT_FALSE(ReadFailure(&error, "frame '%s' names no parent", longName.c_str()));
    EXPECT_EQ(error, "frame '" + longName + "' names no parent");

    // Without a place for the reason the refusal still returns false.
    EXPECT_FALSE(ReadFailure(nullptr, "ignored %d", 1));
}

}  // namespace
