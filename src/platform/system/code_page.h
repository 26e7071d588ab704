#pragma once
// Code pages of the game's 8-bit text: 1250 (central European), 1251 (Cyrillic), 1252 (western),
// 936 (simplified Chinese, double-byte) and 932 (Japanese, double-byte). Game text stays in its code
// page; conversion to and from UTF-8 happens only at the OS boundary (window titles, message boxes,
// text input, the terminal). Conversions use iconv.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Case and lead-byte tables of one code page. In the double-byte code pages only single-byte
// characters change case; a lead byte starts a two-byte character.
struct CodePageTables {
    int codePage;
    bool doubleByte;
    uint8_t upper[256];
    uint8_t lower[256];
    bool lead[256];
};

// The process's current code page (initially 1252): the one used at the OS boundary for game text.
// The text language sets it (SetLanguageCodePage). Any thread may read it.
void SetCurrentCodePage(int codePage);
int CurrentCodePage();

// The code pages the game knows; any other number is treated as 1252.
bool IsKnownCodePage(int codePage);
// Built once per code page, then shared (any thread).
const CodePageTables& CodePageTablesFor(int codePage);

// Text in the code page to UTF-8 and back. Characters that cannot be converted become '?'.
std::string CodePageToUtf8(int codePage, std::string_view text);
std::string Utf8ToCodePage(int codePage, std::string_view utf8);

}  // namespace platform
