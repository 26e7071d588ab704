/*
 * Rewrites the control bytes (below 0x20, and 0x7F) of a text, either as caret pairs in a new
 * string or as blanks in place; bytes from 0x80 up pass unchanged.
 */
#include "basic/core/visible_text.h"

#include <cstdint>

std::string VisibleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = uint8_t(ch);
        if (c < 0x20 || c == 0x7F) {
            out.push_back('^');
            // A carriage return, 0x0D, gives 0x0D + 0x40 = 0x4D and so shows as "^M".
            out.push_back(c == 0x7F ? '?' : char(c + 0x40));
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

void MakePlainLine(char* field, size_t size)
{
    for (size_t i = 0; i < size && field[i]; ++i)
        if (const auto c = uint8_t(field[i]); c < 0x20 || c == 0x7F)
            field[i] = ' ';
}
