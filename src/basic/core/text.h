#pragma once
// Text language, code page and the code-page aware text functions, plus small text helpers.
// While the text language is 0 the case functions work on ASCII only (the single-byte "C" rules);
// otherwise they follow the current code page: accented letters in 1250/1251/1252, and in the
// double-byte code pages 936/932 two-byte characters are kept whole (never split, never case-mapped).
#include <cstddef>
#include <cstdint>
#include <string>

class String;

extern int32_t TextLanguage;  // from Misc_Language
extern int32_t SpeechLanguage;  // from Misc_SpeechLanguage

// TextLanguage := language; the code page by language: 2 -> 1250, 6 -> 1251, 7 -> 936, 8 -> 932, any
// other value from 0 to 8 -> 1252; a value above 8 (or below 0) keeps the code page set before.
void SetLanguageCodePage(int32_t language);
int32_t CurrentCodePage();  // 1252 at start

void StrUpper(char* text);  // in place (none is fine)
void StrLower(char* text);
int StrICmp(const char* a, const char* b);  // <0, 0, >0 without regard to case
// A key that is the same for every two texts StrICmp finds equal, whatever the code page (ASCII letters
// lowered, every byte from 0x80 up one mark): a hash index of names keyed by it finds the few names a
// text could equal, which StrICmp then decides between.
std::string CaseBlindKey(const char* text);
// The first occurrence of the character (a single byte, or lead << 8 | trail for a double-byte
// character), or none. In double-byte code pages trail bytes never match.
const char* StrChr(const char* text, unsigned int character);
char* StrChr(char* text, unsigned int character);
void StrUpperObj(String& text);
void StrLowerObj(String& text);
// Cuts the text at its first "." (not the last).
void StripExtension(char* text);

// A copy in which every character that is not a letter or a digit becomes "_", cut to the buffer.
char* MakeIdentifier(char* destination, size_t size, const char* text);
// Copies at most length characters of text from start; empty when start is at or beyond the end or
// either number is negative. Returns the count copied (cut to the buffer).
int SubStr(char* destination, size_t size, const char* text, int start, int length);
// A text that is none becomes a copy of the addition; otherwise a new text of both replaces it
// (memory from MemAlloc, freed with MemFree).
void StrAppendAlloc(char** text, const char* addition);
// Copies text into a buffer of size bytes, cut, always terminated (size > 0).
void StrCopy(char* destination, size_t size, const char* text);

// A text pointer with an owned flag; an owned text is freed with the object.
class OwnedStr {
public:
    const char* Text = nullptr;
    bool Owned = false;

    OwnedStr() = default;
    ~OwnedStr() { Release(); }
    OwnedStr(const OwnedStr&) = delete;
    OwnedStr& operator=(const OwnedStr&) = delete;

    void Init(const char* text);  // borrows (not owned)
    void Copy(const char* text);  // an owned copy
    void Move(OwnedStr& other);  // takes the other's text and flag; the other no longer owns it
    void Release();  // frees an owned text; the pointer becomes none
};

// Formats into a shared 1,024-byte buffer (cut beyond) and returns it; the next call overwrites it.
// The buffer is per thread, so threads never see each other's texts.
const char* StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <size_t N> char* MakeIdentifier(char (&destination)[N], const char* text)
{
    return MakeIdentifier(destination, N, text);
}
template <size_t N> int SubStr(char (&destination)[N], const char* text, int start, int length)
{
    return SubStr(destination, N, text, start, length);
}
template <size_t N> void StrCopy(char (&destination)[N], const char* text) { StrCopy(destination, N, text); }
