// LZRW3-A: hand-worked vectors of the published algorithm, round trips across the sizes where its
// coding changes, and damaged streams that must fail without reading or writing out of bounds.
#include "basic/files/lzrw3a.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& in)
{
    Bytes out(in.size() + Lzrw3aCompressSlack);
    uint32_t n = 0;
    EXPECT_TRUE(Lzrw3a(Lzrw3aCompress, in.data(), uint32_t(in.size()), out.data(), n));
    out.resize(n);
    return out;
}

bool Decompress(const Bytes& in, uint32_t capacity, Bytes& out)
{
    out.assign(capacity, 0xEE);
    uint32_t n = capacity;
    bool ok = Lzrw3a(Lzrw3aDecompress, in.data(), uint32_t(in.size()), out.data(), n);
    out.resize(ok ? n : 0);
    return ok;
}

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Vectors worked out by hand from the algorithm's description (hash of "aaa" is partition 14, entry
// 0x70; of "123" partition 240, entry 0x780; of "abc" partition 189, entry 0x5E8).
TEST(Lzrw3a, HandWorkedVectors)
{
    struct Case {
        const char* what;
        Bytes input;
        Bytes expected;
    } cases[] = {
        {"empty input is stored", {}, {0x01, 0, 0, 0}},
        {"shorter than a flag and control word is stored", FromString("abc"), {0x01, 0, 0, 0, 'a', 'b', 'c'}},
        {"the start text matches from an empty table",
         FromString("123456789012345678"),
         {0x00, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0x80}},
        {"a run: three literals, two copies of 18, a literal",
         Bytes(40, 'a'),
         {0x00, 0, 0, 0, 0xD8, 0xFF, 'a', 'a', 'a', 0x0F, 0x70, 0x0F, 0x70, 'a'}},
        // Literals a b c d X enter "abc", "bcd" and "cdX" at entries 0-2 of their partitions; the copy of
        // "abcd" (entry 0x5E8, the partition of "abc") enters "dXa", "Xab" and itself at entries 3-5;
        // after the literal Y the longer match is entry 5, the copy of nine bytes at 0x5ED. The 20
        // zeros end in literals, so a second control word holds 13 items and three unused ones.
        {"a copy from a later entry of a partition",
         FromString("abcdXabcdYabcdYabcdX" + std::string(20, '0')),
         {0x00, 0,   0,   0,   0xA0, 0x00, 'a', 'b', 'c', 'd', 'X', 0x51, 0xE8, 'Y', 0x56, 0xED, 'X', '0', '0', '0',
          '0',  '0', '0', '0', 0x00, 0xE0, '0', '0', '0', '0', '0', '0',  '0',  '0', '0',  '0',  '0', '0', '0'}},
        // "123" and a letter, 26 times: every "123" matches exactly three bytes, of the start text or of
        // an earlier "123" (entry 0x780 of the partition of "123", whatever it holds), never four. 22
        // copies alternate with letters until the last 18 bytes, which are literals.
        {"copies of exactly three bytes",
         [] {
             std::string s;
             for (char c = 'a'; c <= 'z'; ++c)
                 s += std::string("123") + c;
             return FromString(s);
         }(),
         [] {
             Bytes e = {0x00, 0, 0, 0};
             char letter = 'a';
             for (int group = 0; group < 2; ++group) {
                 e.insert(e.end(), {0x55, 0x55});
                 for (int k = 0; k < 8; ++k)
                     e.insert(e.end(), {0x70, 0x80, uint8_t(letter++)});
             }
             e.insert(e.end(), {0x55, 0x05});
             for (int k = 0; k < 5; ++k)
                 e.insert(e.end(), {0x70, 0x80, uint8_t(letter++)});
             e.insert(e.end(), {0x70, 0x80, 'v', '1', '2', '3', 'w', 0x00, 0xF0});
             for (char c : {'x', 'y', 'z'})
                 e.insert(e.end(), {'1', '2', '3', uint8_t(c)});
             return e;
         }()},
        {"a run that does not shrink is stored", Bytes(20, 'a'), {0x01, 0,   0,   0,   'a', 'a', 'a', 'a',
                                                                  'a',  'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                                                  'a',  'a', 'a', 'a', 'a', 'a', 'a', 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Compress(c.input), c.expected);
        Bytes back;
        ASSERT_TRUE(Decompress(c.expected, uint32_t(c.input.size()), back));
        EXPECT_EQ(back, c.input);
    }
}

Bytes Sample(const std::string& kind, size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(size);
    if (kind == "random") {
        for (auto& x : b)
            x = uint8_t(rng());
    } else if (kind == "text") {
        static const char* words[] = {"ship ", "fleet ",     "Energy ", "= ",      "1.5 ",
                                      "\r\n",  "<1, 0, 0> ", "END ",    "// note "};
        std::string s;
        while (s.size() < size)
            s += words[rng() % 9];
        b.assign(s.begin(), s.begin() + long(size));
    } else if (kind == "runs") {
        for (size_t i = 0; i < size; ++i)
            b[i] = uint8_t((i / 37) % 3 == 0 ? 'x' : (rng() % 4));
    } else {  // the start text repeated and cut: matches against the initial table
        for (size_t i = 0; i < size; ++i)
            b[i] = uint8_t("123456789012345678"[i % 18]);
    }
    return b;
}

// Round trips across the thresholds of the coder: tiny inputs, the 18-byte endgame, the 288-byte
// group boundary, multiples of 16 items and large blocks.
TEST(Lzrw3a, RoundTripsAcrossSizesAndKinds)
{
    const size_t sizes[] = {0, 1, 5, 6, 7, 17, 18, 19, 35, 36, 100, 287, 288, 289, 290, 1000, 4096, 65537, 300000};
    uint32_t seed = 1;
    for (const char* kind : {"random", "text", "runs", "start"}) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(size));
            const Bytes in = Sample(kind, size, seed++);
            const Bytes packed = Compress(in);
            ASSERT_GE(packed.size(), Lzrw3aFlagBytes);
            EXPECT_LE(packed.size(), in.size() + Lzrw3aFlagBytes);
            if (std::string(kind) == "random" && size > 0) {
                EXPECT_EQ(packed[0], Lzrw3aFlagStored) << "random bytes do not compress";
            }
            if (std::string(kind) != "random" && size >= 1000) {
                EXPECT_LT(packed.size(), in.size() * 3 / 4) << "repetitive data compresses";
            }
            Bytes back;
            ASSERT_TRUE(Decompress(packed, uint32_t(in.size()), back));
            EXPECT_EQ(back, in);
        }
    }
}

// The coder written plainly, one byte at a time, as the algorithm describes it: the optimized
// compressor must make exactly its bytes (a saved file is read by the decompressor's table updates,
// and files written before must stay byte-equal when written again).
Bytes PlainCompress(const Bytes& in)
{
    const uint32_t n = uint32_t(in.size());
    const uint8_t* src = in.data();
    static const uint8_t start[] = "123456789012345678";
    const uint8_t* table[4096];
    for (auto& entry : table)
        entry = start;
    Bytes out = {0, 0, 0, 0, 0, 0};
    size_t controlAt = 4;
    uint32_t control = 0, items = 0, cycle = 0;
    int64_t h1 = -1, h2 = -1;  // partitions of the literals not yet entered
    auto partitionOf = [](const uint8_t* p) {
        const uint32_t x = (uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ p[2];
        return (((40543u * x) >> 4) & 511u) << 3;
    };
    auto enter = [&](uint32_t partition, const uint8_t* p) {
        table[partition + cycle] = p;
        cycle = (cycle + 1) & 7;
    };
    auto item = [&](bool copy) {
        control |= uint32_t(copy) << items;
        if (++items == 16) {
            out[controlAt] = uint8_t(control);
            out[controlAt + 1] = uint8_t(control >> 8);
            controlAt = out.size();
            out.insert(out.end(), {0, 0});
            control = items = 0;
        }
    };
    uint32_t s = 0;
    while (s < n) {
        if (out.size() > n)
            break;  // stored instead (below)
        if (n - s < 18) {
            out.push_back(src[s++]);  // the last bytes are literals without table updates
            item(false);
            continue;
        }
        const uint32_t partition = partitionOf(src + s);
        uint32_t bestLen = 0, bestPos = 0;
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t len = 0;
            while (len < 18 && table[partition + k][len] == src[s + len])
                ++len;
            if (len > bestLen) {
                bestLen = len;
                bestPos = k;
            }
        }
        if (bestLen < 3) {
            out.push_back(src[s]);
            if (h2 >= 0)
                enter(uint32_t(h2), src + s - 2);
            h2 = h1;
            h1 = partition;
            ++s;
            item(false);
        } else {
            const uint32_t index = partition + bestPos;
            out.push_back(uint8_t(((index & 0xF00) >> 4) | (bestLen - 3)));
            out.push_back(uint8_t(index));
            if (h1 >= 0) {
                if (h2 >= 0)
                    enter(uint32_t(h2), src + s - 2);
                enter(uint32_t(h1), src + s - 1);
            }
            h1 = h2 = -1;
            enter(partition, src + s);
            s += bestLen;
            item(true);
        }
    }
    if (out.size() > n) {
        Bytes stored = {1, 0, 0, 0};
        stored.insert(stored.end(), in.begin(), in.end());
        return stored;
    }
    if (items == 0) {
        out.resize(out.size() - 2);  // no items after the last full group
    } else {
        control |= 0xFFFFu << items;  // unused bits are ones
        out[controlAt] = uint8_t(control);
        out[controlAt + 1] = uint8_t(control >> 8);
    }
    return out;
}

TEST(Lzrw3a, CompressesExactlyAsThePlainCoder)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 400; ++i) {
        // Alphabets from one letter to all bytes, with copied stretches of every length: matches of
        // all lengths end at every byte of the compared words.
        const size_t size = rng() % (i < 200 ? 400 : 30000);
        const uint32_t alphabet = 1 + rng() % 256;
        Bytes in(size);
        for (uint8_t& b : in)
            b = uint8_t(rng() % alphabet);
        for (size_t k = 0; size && k < size / 40; ++k) {
            const size_t from = rng() % size, to = rng() % size, length = rng() % 40;
            for (size_t j = 0; j < length && from + j < size && to + j < size; ++j)
                in[to + j] = in[from + j];
        }
        ASSERT_EQ(Compress(in), PlainCompress(in)) << "case " << i << ", " << size << " bytes";
    }
    for (const char* kind : {"text", "runs", "start"}) {
        for (size_t size : {17, 18, 19, 288, 289, 5000, 300000}) {
            const Bytes in = Sample(kind, size, 5);
            ASSERT_EQ(Compress(in), PlainCompress(in)) << kind << " " << size;
        }
    }
}

TEST(Lzrw3a, DamagedStreamsFailInsideTheirBuffers)
{
    const Bytes in = Sample("text", 5000, 7);
    const Bytes good = Compress(in);
    ASSERT_EQ(good[0], Lzrw3aFlagCompressed);
    Bytes out;

    // Fewer bytes than the flag word.
    EXPECT_FALSE(Decompress(Bytes{0, 0, 0}, 100, out));
    // Output larger than the room the caller declared: stored and compressed forms.
    EXPECT_FALSE(Decompress(Bytes{1, 0, 0, 0, 'a', 'b', 'c'}, 2, out));
    EXPECT_FALSE(Decompress(good, uint32_t(in.size() - 1), out));
    // A copy item cut after its first byte; a control word cut after its first byte.
    EXPECT_FALSE(Decompress(Bytes{0, 0, 0, 0, 0x01, 0x00, 0x7F}, 100, out));
    EXPECT_FALSE(Decompress(Bytes{0, 0, 0, 0, 0x00}, 100, out));
    // Every truncation of a real stream either fails or yields a prefix of the input, never more.
    for (size_t cut = 0; cut < good.size(); cut += 13) {
        Bytes part(good.begin(), good.begin() + long(cut));
        if (Decompress(part, uint32_t(in.size()), out)) {
            ASSERT_LE(out.size(), in.size());
            EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
        }
    }
    // Flipped bytes anywhere: any result stays within the declared size (the sanitizers watch the rest).
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) {
        Bytes bad = good;
        for (int k = 0; k < 4; ++k)
            bad[Lzrw3aFlagBytes + rng() % (bad.size() - Lzrw3aFlagBytes)] = uint8_t(rng());
        if (Decompress(bad, uint32_t(in.size()), out)) {
            EXPECT_LE(out.size(), in.size());
        }
    }
}

}  // namespace
