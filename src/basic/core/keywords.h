#pragma once
// Keyword comparison for the file readers, which compare each word they read against dozens of
// keywords.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Whether word equals keyword without regard to the case of ASCII letters, every other byte as it is.
// For an ASCII keyword this is StrICmp(word, keyword) == 0 in every code page (no code page maps a
// byte beyond ASCII to an ASCII letter or the other way), without the code page's tables.
constexpr bool IdentEquals(const char* word, const char* keyword)
{
    for (;; ++word, ++keyword) {
        const char a = *word, b = *keyword;
        if (a != b && ((a ^ b) != 0x20 || (a | 0x20) < 'a' || (a | 0x20) > 'z'))
            return false;
        if (!a)
            return true;
    }
}

// A reader's keywords, looked up by the word read (equal as IdentEquals compares): a reader of dozens
// of keywords finds a line's keyword with one hash of the word and, mostly, one comparison, instead of
// trying its keywords in turn. A keyword is named by its position in the list, which Of gives when
// compiling: a name that is not in the list does not compile, nor does a list that holds a keyword
// twice.
template <size_t N> class KeywordTable {
public:
    consteval explicit KeywordTable(const char* const (&words)[N])
    {
        for (size_t i = 0; i < N; ++i) {
            Words[i] = words[i];
            Lengths[i] = LengthOf(words[i]);
            size_t slot = Hash(words[i], Lengths[i]) & (Slots - 1);
            for (; Slot[slot]; slot = (slot + 1) & (Slots - 1))
                if (IdentEquals(words[i], Words[size_t(Slot[slot] - 1)]))
                    throw "a keyword is listed twice";
            Slot[slot] = int16_t(i + 1);
        }
    }

    // The position of word in the list, or -1 when it is no keyword of the list.
    constexpr int Find(const char* word) const { return Find(word, LengthOf(word)); }
    // The same for the length characters at word (no zero among them; none need follow).
    constexpr int Find(const char* word, size_t length) const
    {
        for (size_t slot = Hash(word, length) & (Slots - 1); Slot[slot]; slot = (slot + 1) & (Slots - 1)) {
            const size_t position = size_t(Slot[slot] - 1);
            if (Lengths[position] == length && Equal(word, Words[position], length))
                return int(position);
        }
        return -1;
    }

    // The position of a keyword of the list.
    consteval int Of(const char* keyword) const
    {
        const int position = Find(keyword);
        if (position < 0)
            throw "not a keyword of the list";
        return position;
    }

private:
    static_assert(N > 0 && N < 16384);
    // At most half the slots are taken, so that a probe ends soon.
    static constexpr size_t Slots = std::bit_ceil(2 * N + 1);
    // The bit of an ASCII letter's case, set in every byte of a word.
    static constexpr uint64_t CaseBits = 0x2020202020202020u;

    static constexpr size_t LengthOf(const char* word)
    {
        size_t length = 0;
        if (std::is_constant_evaluated()) {
            while (word[length])
                ++length;
            return length;
        }
        return __builtin_strlen(word);
    }

    // count (at most 8) bytes from p as a little-endian number, the first byte the lowest.
    static constexpr uint64_t Load(const char* p, size_t count)
    {
        uint64_t v = 0;
        if (!std::is_constant_evaluated() && count == 8) {
            __builtin_memcpy(&v, p, 8);
            if constexpr (std::endian::native == std::endian::big)
                v = __builtin_bswap64(v);
            return v;
        }
        if (!std::is_constant_evaluated() && count == 4) {
            uint32_t w = 0;
            __builtin_memcpy(&w, p, 4);
            if constexpr (std::endian::native == std::endian::big)
                w = __builtin_bswap32(w);
            return w;
        }
        for (size_t i = 0; i < count; ++i)
            v |= uint64_t(uint8_t(p[i])) << (8 * i);
        return v;
    }

    // A word's first and last bytes (eight each, four each below eight, or three of a word shorter
    // than four) read whole, with the case bit set in every byte, mixed with the length: words that
    // IdentEquals finds equal hash alike (their bytes are equal or differ in the case bit alone). Only
    // bytes of the word are read.
    static constexpr uint32_t Hash(const char* word, size_t length)
    {
        uint64_t first = 0, last = 0;
        if (length >= 8) {
            first = Load(word, 8);
            last = Load(word + length - 8, 8);
        } else if (length >= 4) {
            first = Load(word, 4);
            last = Load(word + length - 4, 4);
        } else if (length) {
            first = uint64_t(uint8_t(word[0])) | uint64_t(uint8_t(word[length / 2])) << 8 |
                    uint64_t(uint8_t(word[length - 1])) << 16;
        }
        const uint64_t h =
            ((first | CaseBits) * 0x9E3779B97F4A7C15u) ^ (((last | CaseBits) ^ length) * 0xC2B2AE3D27D4EB4Fu);
        return uint32_t(h >> 32) ^ uint32_t(h);
    }

    // Whether the word equals a keyword of the same length: the same bytes, compared eight or four at
    // a time (the files write their keywords as listed), or else equal as IdentEquals compares.
    static constexpr bool Equal(const char* word, const char* keyword, size_t length)
    {
        if (!std::is_constant_evaluated() && length >= 8) {
            bool same = true;
            for (size_t at = 0; same && at + 8 < length; at += 8)
                same = Load(word + at, 8) == Load(keyword + at, 8);
            if (same && Load(word + length - 8, 8) == Load(keyword + length - 8, 8))
                return true;
        } else if (!std::is_constant_evaluated() && length >= 4) {
            if (Load(word, 4) == Load(keyword, 4) && Load(word + length - 4, 4) == Load(keyword + length - 4, 4))
                return true;
        }
        for (size_t i = 0; i < length; ++i) {
            const char a = word[i], b = keyword[i];
            if (a != b && ((a ^ b) != 0x20 || (a | 0x20) < 'a' || (a | 0x20) > 'z'))
                return false;
        }
        return true;
    }

    std::array<const char*, N> Words{};
    std::array<size_t, N> Lengths{};
    std::array<int16_t, Slots> Slot{};  // a keyword's position + 1; 0 for an empty slot
};

// A keyword of a table, named when compiling: Is(key, "Name") reads as the comparison it replaces.
template <const auto& Table> struct KeywordOf {
    consteval KeywordOf(const char* keyword) : Position(Table.Of(keyword)) { }
    int Position;
};
