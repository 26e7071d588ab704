/*
 * Fills a table of 256 flags that says which byte values may be typed. Set is the step that pairs
 * upper and lower case; Allow and the predefined types in SetType go through it, while the ranges
 * up to 254 are written directly.
 */
#include "newgui/controls/edit/char_set.h"

#include <cstring>

#include "basic/core/text.h"

namespace {

// Lower case is enough, as Set adds the capitals.
const char Letters[] = "abcdefghijklmnopqrstuvwxyz";

// The accented letters of the code page that names may hold (type 3).
const uint8_t Accented[] = {0xE9, 0xF6, 0xF3, 0xEA, 0xE5, 0xED, 0xE3, 0xF8, 0xF9, 0xE7, 0xF5,
                            0xFA, 0xF4, 0xFB, 0xE2, 0xE0, 0xEF, 0xF0, 0xEE, 0xEB, 0xE4, 0xE6,
                            0xFD, 0xFF, 0xF7, 0xF1, 0xEC, 0xE8, 0xF2, 0xFC, 0xE1, 0xFE, 0xB8};

}  // namespace

CharSet::CharSet()
{
    // The array has no initial values, so codes outside the loop must be cleared here.
    Clear();
    for (int c = 32; c <= 254; ++c)
        mAllowed[c] = 1;
}

void CharSet::Clear() { std::memset(mAllowed, 0, sizeof mAllowed); }

void CharSet::Set(uint8_t code, bool allowed)
{
    // The first form ends in upper case and the second in lower case; 'q' sets the flags of 'q'
    // and 'Q'.
    char forms[3] = {char(code), char(code), 0};
    StrUpper(forms);
    StrLower(forms + 1);
    mAllowed[code] = allowed;
    // char may be signed, so without the cast a code above 127 would give a negative index.
    mAllowed[uint8_t(forms[0])] = allowed;
    mAllowed[uint8_t(forms[1])] = allowed;
}

void CharSet::Allow(const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p)
        Set(uint8_t(*p), true);
}

void CharSet::SetType(int type)
{
    // Tested before Clear, so an unknown type keeps the current set.
    if (type < 0 || type > 8)
        return;
    Clear();
    switch (type) {
    case 0: break;
    case 1:
        Allow(Letters);
        Allow("_1234567890");
        break;
    case 2:
        Allow(" ");
        Allow(Letters);
        Allow("_");
        break;
    case 3:
        Allow(" ");
        Allow(Letters);
        Allow("_");
        for (uint8_t c : Accented)
            Set(c, true);
        break;
    case 4:
        Allow(" ");
        Allow(Letters);
        Allow("1234567890_");
        break;
    case 5:
        for (int c = 32; c <= 126; ++c)
            Set(uint8_t(c), true);
        break;
    case 6: Allow("0123456789"); break;
    // Characters are judged one by one, so "1.-2" passes as well.
    case 7: Allow("0123456789-."); break;
    case 8:
        for (int c = 32; c <= 254; ++c)
            mAllowed[c] = 1;
        break;
    }
}
