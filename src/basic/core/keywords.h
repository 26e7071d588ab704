#pragma once
// Keyword comparison for the file readers, which compare each word they read against dozens of
// keywords.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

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
            size_t slot = Hash(words[i]) & (Slots - 1);
            for (; Slot[slot]; slot = (slot + 1) & (Slots - 1))
                if (IdentEquals(words[i], Words[size_t(Slot[slot] - 1)]))
                    throw "a keyword is listed twice";
            Slot[slot] = int16_t(i + 1);
        }
    }

    // The position of word in the list, or -1 when it is no keyword of the list.
    constexpr int Find(const char* word) const
    {
        for (size_t slot = Hash(word) & (Slots - 1); Slot[slot]; slot = (slot + 1) & (Slots - 1))
            if (IdentEquals(word, Words[size_t(Slot[slot] - 1)]))
                return Slot[slot] - 1;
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

    // FNV-1a over the bytes with ASCII letters in lower case: words that IdentEquals finds equal hash
    // alike.
    static constexpr uint32_t Hash(const char* word)
    {
        uint32_t h = 2166136261u;
        for (; *word; ++word) {
            const char c = *word;
            h = (h ^ uint8_t(c >= 'A' && c <= 'Z' ? c | 0x20 : c)) * 16777619u;
        }
        return h;
    }

    std::array<const char*, N> Words{};
    std::array<int16_t, Slots> Slot{};  // a keyword's position + 1; 0 for an empty slot
};

// A keyword of a table, named when compiling: Is(key, "Name") reads as the comparison it replaces.
template <const auto& Table> struct KeywordOf {
    consteval KeywordOf(const char* keyword) : Position(Table.Of(keyword)) { }
    int Position;
};
