#pragma once
// Small readers shared by the definition sections: keyword comparison, ranged integers with their
// error text, percentages, colours that may stand in angle brackets, and the ";" that closes a list.
// Every failure is an input error of the file (file, line and message) and does not return.
#include <cstdint>
#include <initializer_list>
#include <strings.h>

#include "basic/files/in_file.h"

// Keyword buffers of the section loops; longer words are cut to this by the tokenizer.
inline constexpr size_t KeywordSize = 64;

// True when the word equals the keyword without regard to case. Keywords are plain ASCII and the
// records try long lists of them, so the first letters are compared before the whole words.
inline bool KeyIs(const char* word, const char* keyword)
{
    return (word[0] | 0x20) == (keyword[0] | 0x20) && strcasecmp(word, keyword) == 0;
}

// An integer that must lie in low..high (both included); otherwise the input error "message".
int32_t ReadRanged(InFile& file, int32_t low, int32_t high, const char* message);

// A percentage: written in percent, kept as a fraction.
float ReadPercent(InFile& file);

// count floats (3 or 4), optionally written as "<a, b, c>"; a count of 3 gives alpha 1.
void ReadColorFloats(InFile& file, float* rgba, int count);

// True when the next token is an integer; the token stays unread either way.
bool NextIsInt(InFile& file);

// The ";" that ends a list; anything else is an input error without a message.
void ReadListEnd(InFile& file);

// Reads the keywords of a block until endKeyword (any case), handing each to handle, which returns
// false for a keyword it does not know: that is the input error "Invalid keyword". A file that ends
// before endKeyword was cut short (InBlock).
template <class Handle> void ReadKeywords(InFile& file, const char* endKeyword, Handle&& handle)
{
    const InBlock block(file, endKeyword);
    char keyword[KeywordSize];
    for (;;) {
        file.ReadIdent(keyword, sizeof keyword);
        if (KeyIs(keyword, endKeyword))
            return;
        if (!handle(static_cast<const char*>(keyword)))
            file.InputError("Invalid keyword");
    }
}

// A keyword that reads one float into a field, multiplied by Scale (0.01 for a percentage).
struct FloatField {
    const char* Key;
    float* Value;
    float Scale;
};
inline constexpr float Plain = 1.0f;
inline constexpr float Percent = 0.01f;

// When keyword is one of the fields' keys: reads its value and returns true.
bool ReadFloatField(InFile& file, const char* keyword, std::initializer_list<FloatField> fields);
