// Text language and code page, the code-page aware text functions and the small text helpers.
#include "basic/core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "basic/core/memory.h"
#include "basic/core/string.h"
#include "platform/system/code_page.h"

int32_t TextLanguage = 0;
int32_t SpeechLanguage = 0;

namespace {

// The tables in force: ASCII rules while the language is 0, else the code page's.
const platform::CodePageTables* ActiveTables()
{
    if (TextLanguage == 0)
        return nullptr;
    return &platform::CodePageTablesFor(platform::CurrentCodePage());
}

unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Changes the text in place, byte for byte, so its length stays the same. It ends at length or at
// a zero byte, whichever comes first; StrUpper and StrLower pass UINT32_MAX and rely on the zero
// alone.
void MapCase(char* text, uint32_t length, bool upper)
{
    if (!text)
        return;
    const platform::CodePageTables* t = ActiveTables();
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (uint32_t i = 0; i < length && p[i]; ++i) {
        if (!t) {
            p[i] = upper ? AsciiUpper(p[i]) : AsciiLower(p[i]);
        } else if (t->doubleByte && t->lead[p[i]] && i + 1 < length && p[i + 1]) {
            // Together with the loop's own step this passes over both bytes, so a second byte that
            // happens to equal a letter is not changed. A lead byte with nothing after it goes
            // through the table instead.
            ++i;  // a two-byte character stays as it is
        } else {
            p[i] = upper ? t->upper[p[i]] : t->lower[p[i]];
        }
    }
}

}  // namespace

void SetLanguageCodePage(int32_t language)
{
    // The language is stored even when it is outside 0..8; the code page then stays as it was, and
    // ActiveTables uses that page's tables.
    TextLanguage = language;
    if (language < 0 || language > 8)
        return;
    // Languages 0, 1, 3, 4 and 5 keep this page. For 0 it is set as well, although the text
    // functions here then use the ASCII rules.
    int codePage = 1252;
    switch (language) {
    case 2: codePage = 1250; break;
    case 6: codePage = 1251; break;
    case 7: codePage = 936; break;
    case 8: codePage = 932; break;
    default: break;
    }
    platform::SetCurrentCodePage(codePage);
}

int32_t CurrentCodePage() { return platform::CurrentCodePage(); }

void StrUpper(char* text) { MapCase(text, UINT32_MAX, true); }
void StrLower(char* text) { MapCase(text, UINT32_MAX, false); }
void StrUpperObj(String& text) { MapCase(text.Chars, text.Length, true); }
void StrLowerObj(String& text) { MapCase(text.Chars, text.Length, false); }

// Both sides are folded to lower case, which also settles the order against signs between the two
// alphabets: "A" against "_" gives 97 - 95 = 2, so "_" comes first. Callers should use only the
// sign of the result. A null text counts as empty.
int StrICmp(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    const platform::CodePageTables* t = ActiveTables();
    auto* pa = reinterpret_cast<const unsigned char*>(a);
    auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        unsigned ca = *pa, cb = *pb;
        if (!t) {
            ca = AsciiLower(static_cast<unsigned char>(ca));
            cb = AsciiLower(static_cast<unsigned char>(cb));
        } else if (t->doubleByte && (t->lead[ca] || t->lead[cb])) {
            // Compare whole two-byte characters, bytes as they are.
            unsigned wa = t->lead[ca] && pa[1] ? (ca << 8) | pa[1] : ca;
            // A lead byte directly before the terminator counts as a single byte, so the step
            // below cannot jump over the end.
            unsigned wb = t->lead[cb] && pb[1] ? (cb << 8) | pb[1] : cb;
            if (wa != wb)
                return wa < wb ? -1 : 1;
            // The values are equal here, so both sides advance by the same width: 0x81 0x40 gives
            // 0x8140 and a step of 2.
            pa += wa > 0xFF ? 2 : 1;
            pb += wb > 0xFF ? 2 : 1;
            // The test for the end can be skipped, since at least one side was a lead byte and the
            // other matched it.
            continue;
        } else {
            ca = t->lower[ca];
            cb = t->lower[cb];
        }
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        if (!ca)
            return 0;
        ++pa;
        ++pb;
    }
}

// Equal texts under StrICmp have the same length; the code pages map ASCII letters as AsciiLower does,
// other ASCII bytes to themselves and bytes from 0x80 up only to bytes from 0x80 up (a double-byte
// character's bytes are compared as they are).
std::string CaseBlindKey(const char* text)
{
    // The key does not depend on the language, so it stays usable after a change of code page. It
    // only narrows a search: bytes 0xE0 and 0xE1 both become 0x80, so equal keys still need
    // StrICmp to confirm a match.
    std::string key = text ? text : "";
    for (char& c : key) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(byte >= 0x80 ? 0x80 : AsciiLower(byte));
    }
    return key;
}

const char* StrChr(const char* text, unsigned int character)
{
    if (!text)
        return nullptr;
    const platform::CodePageTables* t = ActiveTables();
    if (!t || !t->doubleByte) {
        // With single-byte text a larger value can match nothing, and strchr would reduce it to
        // its low byte and find a wrong character.
        if (character > 0xFF)
            return nullptr;
        return std::strchr(text, static_cast<int>(character));  // also finds the terminator for 0
    }
    auto* p = reinterpret_cast<const unsigned char*>(text);
    for (;; ++p) {
        // Pairs are taken whole, so a search for a backslash (0x5C) does not stop at a two-byte
        // character whose second byte is 0x5C.
        if (t->lead[*p] && p[1]) {
            if (character == ((static_cast<unsigned>(p[0]) << 8) | p[1]))
                return reinterpret_cast<const char*>(p);
            ++p;
            continue;
        }
        // Tested before the end of the text, so that searching for 0 finds the terminator, as
        // strchr does.
        if (*p == character)
            return reinterpret_cast<const char*>(p);
        if (!*p)
            return nullptr;
    }
}

char* StrChr(char* text, unsigned int character)
{
    return const_cast<char*>(StrChr(static_cast<const char*>(text), character));
}

void StripExtension(char* text)
{
    if (!text)
        return;
    // Cuts at the first dot, not the last: "a.b.c" becomes "a", and a dot in a folder name cuts
    // the path there.
    if (char* dot = std::strchr(text, '.'))
        *dot = '\0';
}

char* MakeIdentifier(char* destination, size_t size, const char* text)
{
    if (!destination || size == 0)
        return destination;
    size_t i = 0;
    // The i + 1 keeps room for the terminator: with size 4, "a-bcd" gives "a_b". Each byte is
    // judged alone, so a two-byte character outside ASCII can turn into two underscores.
    for (; text && text[i] && i + 1 < size; ++i) {
        char c = text[i];
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        destination[i] = keep ? c : '_';
    }
    destination[i] = '\0';
    return destination;
}

int SubStr(char* destination, size_t size, const char* text, int start, int length)
{
    if (!destination || size == 0)
        return 0;
    // Set before the remaining checks so that each refusal below leaves an empty text.
    destination[0] = '\0';
    if (!text || start < 0 || length < 0)
        return 0;
    size_t textLength = std::strlen(text);
    if (static_cast<size_t>(start) >= textLength)
        return 0;
    // Cannot wrap, since start is below textLength here. For "abcdef" with start 2, length 10 and
    // size 4, n goes from 4 to 3 and the result is "cde".
    size_t n = textLength - static_cast<size_t>(start);
    if (n > static_cast<size_t>(length))
        n = static_cast<size_t>(length);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(destination, text + start, n);
    destination[n] = '\0';
    return static_cast<int>(n);
}

void StrAppendAlloc(char** text, const char* addition)
{
    if (!text)
        return;
    if (!addition)
        addition = "";
    size_t add = std::strlen(addition);
    size_t old = *text ? std::strlen(*text) : 0;
    // The old text is freed only after both copies, so addition may point into it. *text must be
    // null or come from MemAlloc, because MemFree releases it.
    char* joined = static_cast<char*>(MemAlloc(old + add + 1));
    if (*text)
        std::memcpy(joined, *text, old);
    std::memcpy(joined + old, addition, add + 1);
    MemFree(*text);
    *text = joined;
}

void StrCopy(char* destination, size_t size, const char* text)
{
    if (!destination || size == 0)
        return;
    // snprintf cuts the text to size - 1 characters and always terminates it.
    std::snprintf(destination, size, "%s", text ? text : "");
}

// Only borrows the pointer: the caller must keep the text alive while this object refers to it.
void OwnedStr::Init(const char* text)
{
    Release();
    Text = text;
    Owned = false;
}

void OwnedStr::Copy(const char* text)
{
    Release();
    if (!text)
        return;
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(MemAlloc(n + 1));
    std::memcpy(copy, text, n + 1);
    Text = copy;
    Owned = true;
}

void OwnedStr::Move(OwnedStr& other)
{
    if (&other == this)
        return;
    Release();
    Text = other.Text;
    Owned = other.Owned;
    // Ownership passes on, but other still points to the same characters; they are valid there
    // only until this object releases them.
    other.Owned = false;
}

void OwnedStr::Release()
{
    if (Owned)
        MemFree(const_cast<char*>(Text));
    // Clearing both fields makes a second Release do nothing.
    Text = nullptr;
    Owned = false;
}

const char* StrFormat(const char* format, ...)
{
    // Each thread has one buffer, so a result lasts only until that thread's next StrFormat and
    // must be copied to be kept. Longer output is cut to 1023 characters.
    static thread_local char buffer[1024];
    va_list args;
    va_start(args, format);
    // (No format formats to nothing.)
    if (format)
        std::vsnprintf(buffer, sizeof buffer, format, args);
    else
        buffer[0] = 0;
    va_end(args);
    return buffer;
}
