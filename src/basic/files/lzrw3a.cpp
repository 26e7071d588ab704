// LZRW3-A, written from Ross Williams' description of the algorithm (1991). The compressor and the
// decompressor keep identical hash tables: after every item both insert the same positions in the
// same order, so a copy item only needs to name the table entry. One cycle counter (0..7), shared by
// all partitions, picks the entry of a partition that the next insertion replaces.
#include "basic/files/lzrw3a.h"

#include <bit>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t MaxRawItem = 18;  // the longest copy
constexpr uint32_t MaxRawGroup = 16 * MaxRawItem;  // the most input a group of 16 items covers
constexpr uint32_t HashTableLength = 4096;
constexpr uint32_t HashDepthBits = 3;
constexpr uint32_t HashDepth = 1u << HashDepthBits;  // entries per partition
constexpr uint32_t HashMask = (HashTableLength >> HashDepthBits) - 1;
constexpr uint32_t DepthMask = HashDepth - 1;
constexpr uint32_t TopWord = 0xFFFF0000u;

// Where every table entry points before anything was inserted (19 bytes with the terminator; a match
// never reads past the 18 characters).
constexpr char StartString[] = "123456789012345678";

// The first entry of the partition of the three bytes at p.
inline uint32_t HashPartition(const uint8_t* p)
{
    uint32_t x = (uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ uint32_t(p[2]);
    return (((40543u * x) >> 4) & HashMask) << HashDepthBits;
}

// Matches are measured on little-endian words: the lowest differing bit lies in the first differing byte.
static_assert(std::endian::native == std::endian::little);

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How many of the first 18 bytes at p equal those at ziv when the first eight do; middle holds ziv's
// bytes 8..15.
inline uint32_t MatchTail(const uint8_t* p, const uint8_t* ziv, uint64_t middle)
{
    if (const uint64_t x = Load64(p + 8) ^ middle)
        return 8 + (uint32_t(__builtin_ctzll(x)) >> 3);
    return p[16] != ziv[16] ? 16 : p[17] != ziv[17] ? 17 : 18;
}

struct HashTable {
    const uint8_t* Entry[HashTableLength];
    const uint8_t*& operator[](uint32_t i) { return Entry[i]; }
    const uint8_t* const& operator[](uint32_t i) const { return Entry[i]; }
};

void ResetTable(HashTable& table)
{
    const uint8_t* start = reinterpret_cast<const uint8_t*>(StartString);
    for (auto& entry : table.Entry)
        entry = start;
}

void Compress(HashTable& hash, const uint8_t* src, uint32_t srcLen, uint8_t* dstFirst, uint32_t& dstLen)
{
    // Positions are kept as offsets so that no pointer is formed outside the buffers.
    uint32_t s = 0;  // next source byte
    uint32_t d = 0;  // next output byte
    const int64_t srcMax1 = int64_t(srcLen) - MaxRawItem;  // last start of a full-length item
    const int64_t srcMax16 = int64_t(srcLen) - MaxRawGroup;  // last start of a full group
    uint32_t control = TopWord;
    uint32_t cycle = 0;
    // The pending literals whose positions enter the table once three bytes are known after them:
    // the partitions of the youngest (h1) and second youngest (h2) literal; -1 when none.
    int64_t h1 = -1, h2 = -1;

    dstFirst[d++] = Lzrw3aFlagCompressed;
    for (uint32_t i = 1; i < Lzrw3aFlagBytes; ++i)
        dstFirst[d++] = 0;
    uint32_t controlAt = d;  // the control word of the group being coded
    d += 2;
    ResetTable(hash);

    auto update = [&](uint32_t partition, const uint8_t* position) {
        hash[partition + cycle] = position;
        cycle = (cycle + 1) & DepthMask;
    };

    for (;;) {
        if (d > srcLen)
            goto overrun;  // the output outgrew the input: store it instead
        uint32_t unroll = 16;
        bool endgame = false;
        if (int64_t(s) > srcMax16) {
            unroll = 1;
            if (int64_t(s) > srcMax1) {
                if (s == srcLen)
                    break;
                endgame = true;  // fewer than 18 bytes left: literals without table updates
            }
        }
        while (unroll--) {
            if (endgame) {
                dstFirst[d++] = src[s++];
                control &= 0xFFFEFFFFu;
                control >>= 1;
                continue;
            }
            const uint32_t partition = HashPartition(src + s);
            const uint8_t* const ziv = src + s;
            // The longest match of the partition's entries (the first of equal ones). The first eight
            // bytes of all entries are loaded before any is compared, so that their reads overlap.
            const uint64_t head = Load64(ziv), middle = Load64(ziv + 8);
            const uint8_t* const* const row = &hash[partition];
            uint64_t diff[HashDepth];
            for (uint32_t k = 0; k < HashDepth; ++k)
                diff[k] = Load64(row[k]) ^ head;
            uint32_t bestLen = 0, bestPos = 0;
            for (uint32_t k = 0; k < HashDepth; ++k) {
                const uint32_t len = diff[k] ? uint32_t(__builtin_ctzll(diff[k])) >> 3 : MatchTail(row[k], ziv, middle);
                if (len > bestLen) {
                    bestPos = k;
                    bestLen = len;
                    if (len == MaxRawItem)
                        break;  // nothing can beat a full-length match
                }
            }
            if (bestLen < 3) {
                // Literal: the byte itself and a zero control bit.
                dstFirst[d++] = src[s++];
                control &= 0xFFFEFFFFu;
                if (h2 >= 0)
                    update(uint32_t(h2), ziv - 2);
                h2 = h1;
                h1 = partition;
            } else {
                // Copy: table index (12 bits) and length - 3 (4 bits).
                const uint32_t index = partition + bestPos;
                dstFirst[d++] = uint8_t(((index & 0xF00) >> 4) | (bestLen - 3));
                dstFirst[d++] = uint8_t(index & 0xFF);
                s += bestLen;
                if (h1 >= 0) {
                    if (h2 >= 0) {
                        update(uint32_t(h2), ziv - 2);
                        h2 = -1;
                    }
                    update(uint32_t(h1), ziv - 1);
                    h1 = -1;
                }
                update(partition, ziv);
            }
            control >>= 1;
        }
        if ((control & TopWord) == 0) {
            // The group is full: write its control word and reserve the next one.
            dstFirst[controlAt] = uint8_t(control & 0xFF);
            dstFirst[controlAt + 1] = uint8_t((control >> 8) & 0xFF);
            controlAt = d;
            d += 2;
            control = TopWord;
        }
    }
    // The last group's control word: its unused bits are ones.
    while (control & TopWord)
        control >>= 1;
    dstFirst[controlAt] = uint8_t(control & 0xFF);
    dstFirst[controlAt + 1] = uint8_t((control >> 8) & 0xFF);
    if (controlAt + 2 == d)
        d -= 2;  // the last group holds no items: drop its control word
    dstLen = d;
    return;

overrun:
    dstFirst[0] = Lzrw3aFlagStored;
    for (uint32_t i = 1; i < Lzrw3aFlagBytes; ++i)
        dstFirst[i] = 0;
    if (srcLen)
        std::memcpy(dstFirst + Lzrw3aFlagBytes, src, srcLen);
    dstLen = srcLen + Lzrw3aFlagBytes;
}

bool Decompress(HashTable& hash, const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t& dstLen)
{
    const uint32_t capacity = dstLen;
    dstLen = 0;
    if (srcLen < Lzrw3aFlagBytes)
        return false;
    if (src[0] == Lzrw3aFlagStored) {
        const uint32_t n = srcLen - Lzrw3aFlagBytes;
        if (n > capacity)
            return false;
        if (n)
            std::memcpy(dst, src + Lzrw3aFlagBytes, n);
        dstLen = n;
        return true;
    }
    ResetTable(hash);
    uint32_t s = Lzrw3aFlagBytes;
    uint32_t d = 0;
    uint32_t control = 1;
    uint32_t cycle = 0;
    uint32_t literals = 0;  // literals not yet entered into the table (at most 2 between items)

    auto update = [&](uint32_t partition, const uint8_t* position) {
        hash[partition + cycle] = position;
        cycle = (cycle + 1) & DepthMask;
    };

    while (s != srcLen) {
        if (control == 1) {
            if (srcLen - s < 2)
                return false;  // a control word cut short
            control = 0x10000u | src[s] | (uint32_t(src[s + 1]) << 8);
            s += 2;
            if (s == srcLen)
                break;  // a trailing control word with no items (tolerated)
        }
        if (control & 1) {
            if (srcLen - s < 2)
                return false;
            uint32_t lenmt = src[s];
            const uint32_t index = ((lenmt & 0xF0) << 4) | src[s + 1];
            s += 2;
            lenmt &= 0xF;
            const uint32_t len = lenmt + 3;
            if (capacity - d < len)
                return false;  // the item would write past the declared size
            const uint8_t* p = hash[index];
            uint8_t* const ziv = dst + d;
            // Every table entry points at the start text or at output produced before this item, so
            // the source bytes exist (a copy may overlap the bytes it is producing, as intended). A
            // copy that lies 18 bytes or more behind (or in the start text) and has room for 18 bytes
            // moves them at once; what it writes beyond its length the next items overwrite.
            if (uintptr_t(ziv) - uintptr_t(p) >= MaxRawItem && capacity - d >= MaxRawItem) {
                std::memcpy(ziv, p, 16);
                ziv[16] = p[16];
                ziv[17] = p[17];
            } else {
                for (uint32_t i = 0; i < len; ++i)
                    ziv[i] = p[i];
            }
            d += len;
            if (literals > 0) {
                const uint8_t* r = ziv - literals;
                update(HashPartition(r), r);
                if (literals == 2) {
                    ++r;
                    update(HashPartition(r), r);
                }
                literals = 0;
            }
            update(index & ~DepthMask, ziv);
        } else {
            if (d == capacity)
                return false;
            dst[d++] = src[s++];
            if (++literals == 3) {
                const uint8_t* p = dst + d - 3;
                update(HashPartition(p), p);
                literals = 2;
            }
        }
        control >>= 1;
    }
    dstLen = d;
    return true;
}

}  // namespace

bool Lzrw3a(int mode, const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t& destLength)
{
    // The working area: the hash table, allocated for the call.
    auto table = std::make_unique<HashTable>();
    if (mode == Lzrw3aCompress) {
        Compress(*table, source, sourceLength, destination, destLength);
        return true;
    }
    if (mode == Lzrw3aDecompress)
        return Decompress(*table, source, sourceLength, destination, destLength);
    destLength = 0;
    return false;
}
