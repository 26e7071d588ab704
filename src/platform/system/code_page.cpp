// Code-page tables and conversions through iconv.
#include "platform/system/code_page.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Converts text between the supported code pages and UTF-8 with iconv, and builds tables of byte
// case and lead bytes for each page. A page number goes through Normalize before it is stored,
// names an encoding for a conversion or picks a table, so an unknown one acts as 1252. Tables are
// built on first request under a lock and then kept. The current code page is a separate atomic
// that the conversions do not consult: callers pass the page they mean.
const char* IconvName(int codePage)
{
    switch (codePage) {
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 936: return "CP936";
    case 932: return "CP932";
    default: return "CP1252";
    }
}

int Normalize(int codePage) { return IsKnownCodePage(codePage) ? codePage : 1252; }

// Runs iconv over the whole input; an unconvertible or broken input sequence is skipped (its
// first byte, or in UTF-8 its whole sequence) and written as '?'.
std::string Convert(const char* to, const char* from, std::string_view in, bool fromUtf8)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // Without a converter the input comes back unchanged, still in its source encoding.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(in);
    }
    out.reserve(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[256];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1))
            break;
        // A full buffer is no error: iconv has moved src past what it converted, so 300 ASCII
        // bytes go out as 256 and then 44.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip the offending character.
        size_t skip = 1;
        if (fromUtf8) {
            // A lead byte takes its continuation bytes along; a stray byte goes alone.
            unsigned char c = static_cast<unsigned char>(*src);
            size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            // These bytes passed the 0xE0 test above and got 3, but they begin no UTF-8 sequence.
            if (c >= 0xF8)
                length = 1;
            // Only real continuation bytes are skipped: E4 B8 AD becomes one '?', while E4
            // followed by 'A' loses just E4 and keeps the 'A'.
            while (skip < length && skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                ++skip;
        }
        src += skip;
        srcLeft -= skip;
        out.push_back('?');
        // Puts the converter back in its initial state before it resumes after the skipped bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// Simple case pairs of the Unicode blocks that the supported single-byte code pages reach.
char32_t ToUpper(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // In this block capital and small letters alternate, but the parity changes by run: 0x160
        // is the capital of 0x161, while 0x17D is that of 0x17E.
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && (c & 1))
            return c - 1;
        if (oddUpper && !(c & 1))
            return c - 1;
        return c;
    }
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    if (c == 0x491)
        return 0x490;
    return c;
}

// The inverse of the ranges in ToUpper; a change to one usually needs the same change in the
// other.
char32_t ToLower(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && !(c & 1) && c != 0x130)
            return c + 1;
        if (oddUpper && (c & 1))
            return c + 1;
        return c;
    }
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x490)
        return 0x491;
    return c;
}

std::unique_ptr<CodePageTables> Build(int codePage)
{
    auto t = std::make_unique<CodePageTables>();
    t->codePage = codePage;
    t->doubleByte = codePage == 932 || codePage == 936;
    for (int b = 0; b < 256; ++b) {
        t->upper[b] = static_cast<uint8_t>(b);
        t->lower[b] = static_cast<uint8_t>(b);
        t->lead[b] = false;
        // The double-byte pages get only this ASCII mapping, as they return before the decoding
        // below.
        if (b >= 'a' && b <= 'z')
            t->upper[b] = static_cast<uint8_t>(b - 32);
        if (b >= 'A' && b <= 'Z')
            t->lower[b] = static_cast<uint8_t>(b + 32);
    }
    if (t->doubleByte) {
        // The lead-byte ranges of the Windows code pages.
        for (int b = 0x81; b <= 0xFE; ++b) {
            // Page 932 leaves out 0xA0 to 0xDF, where its single-byte katakana lie.
            t->lead[b] = codePage == 936 || b <= 0x9F || (b >= 0xE0 && b <= 0xFC);
        }
        return t;
    }
    // Single-byte: decode every byte, map its case, and encode the result when the code page has it.
    char32_t decoded[256] = {};
    // Naming the byte order keeps iconv from writing a byte order mark ahead of the character.
    iconv_t cd = iconv_open("UTF-32LE", IconvName(codePage));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return t;
    for (int b = 0x80; b < 256; ++b) {
        char in = static_cast<char>(b);
        char* src = &in;
        size_t srcLeft = 1;
        char32_t cp = 0;
        char* dst = reinterpret_cast<char*>(&cp);
        size_t dstLeft = sizeof cp;
        // A byte the page does not define stays 0 and is passed over below.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && dstLeft == 0) {
            decoded[b] = cp;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    std::map<char32_t, int> encode;
    for (int b = 0x80; b < 256; ++b) {
        if (decoded[b])
            encode.emplace(decoded[b], b);
    }
    for (int b = 0x80; b < 256; ++b) {
        if (!decoded[b])
            continue;
        // In 1252, byte 0xFF decodes to U+00FF, whose capital U+0178 is byte 0x9F. A partner the
        // page lacks leaves the byte mapped to itself.
        auto up = encode.find(ToUpper(decoded[b]));
        if (up != encode.end())
            t->upper[b] = static_cast<uint8_t>(up->second);
        auto low = encode.find(ToLower(decoded[b]));
        if (low != encode.end())
            t->lower[b] = static_cast<uint8_t>(low->second);
    }
    return t;
}

std::atomic<int> g_currentCodePage{1252};

}  // namespace

void SetCurrentCodePage(int codePage) { g_currentCodePage = Normalize(codePage); }
int CurrentCodePage() { return g_currentCodePage; }

bool IsKnownCodePage(int codePage)
{
    // Must agree with the cases of IconvName: a page added only here would be converted as CP1252.
    return codePage == 1250 || codePage == 1251 || codePage == 1252 || codePage == 936 || codePage == 932;
}

const CodePageTables& CodePageTablesFor(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageTables>> tables;
    codePage = Normalize(codePage);
    // Held during Build too, so two threads cannot build the same page twice.
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = tables[codePage];
    if (!slot)
        slot = Build(codePage);
    // The reference stays valid after unlocking, since entries are never replaced or erased.
    return *slot;
}

std::string CodePageToUtf8(int codePage, std::string_view text)
{
    return Convert("UTF-8", IconvName(Normalize(codePage)), text, false);
}

std::string Utf8ToCodePage(int codePage, std::string_view utf8)
{
    return Convert(IconvName(Normalize(codePage)), "UTF-8", utf8, true);
}

}  // namespace platform
