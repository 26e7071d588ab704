// The typed readers of InFile, built on ScanToken. Every mismatch is an input error naming the file
// and line; kind 7 (a malformed token) is never accepted.
#include "basic/files/in_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "basic/core/key_names.h"
#include "basic/core/text.h"

namespace {

constexpr float DegToRad = 0.017453293f;
constexpr float AngleDegToRad = 0.017453292f;

// A decimal integer as strtoll reads it (leading white space, one sign, the digits up to the first
// other character; none is 0), clamped to int32 ("+" and "-" alone read as 0).
int32_t ToInt(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = std::min<int64_t>(v * 10 + (*text - '0'), int64_t(INT32_MAX) + 1);  // beyond int32 is clamped
    if (negative)
        v = -v;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The shortest-path conversion for a plain decimal number (the same correctly rounded value), and
// strtof for every other form it accepts and for values beyond the float range.
float ToFloat(const char* text, size_t length)
{
    // A whole number of at most seven digits is a float exactly (below 2^24): the most common number
    // of the files, and no conversion can round it otherwise.
    if (length && length <= 8) {
        const size_t first = text[0] == '-' ? 1 : 0;
        if (first < length) {
            uint32_t whole = 0;
            size_t i = first;
            while (i < length && text[i] >= '0' && text[i] <= '9')
                whole = whole * 10 + uint32_t(text[i++] - '0');
            if (i == length && length - first <= 7)
                return first ? -float(whole) : float(whole);
        }
    }
    const char* end = text + length;
    float value = 0.0f;
    const std::from_chars_result r = std::from_chars(text, end, value);
    if (r.ec == std::errc() && r.ptr == end)
        return value;
    char copy[TokenBufferSize];
    length = std::min(length, sizeof copy - 1);
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return std::strtof(copy, nullptr);
}
float ToFloat(const char* text) { return ToFloat(text, std::strlen(text)); }

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

}  // namespace

const char* InFile::ReadIdent(char* buffer, size_t capacity, const char* expected, bool endAllowed)
{
    const int32_t kind = ScanToken(buffer, capacity);
    if (kind == TokenEnd) {
        if (!endAllowed || expected)
            InputError("Unexpected end of file");
        if (capacity)
            buffer[0] = 0;
        return buffer;
    }
    if (kind != TokenIdent)
        InputError("Not an identifier");
    if (expected && std::strcmp(buffer, expected) != 0)
        InputError("Not the expected identifier");
    return buffer;
}

int32_t InFile::ReadInt(bool endAllowed)
{
    const char* text;
    uint32_t length;
    bool isFloat;
    if (ScanPlainNumber(text, length, isFloat)) {
        if (!isFloat)
            return ToInt(text);  // ends at the first character after the digits
        PutBack();  // reported below, as any other token
    } else if (int32_t hex = 0; ScanPlainHex(hex)) {
        return hex;
    }
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind == TokenEnd) {
        if (!endAllowed)
            InputError("Unexpected end of file");
        return 0;
    }
    if (kind != TokenInt)
        InputError("Not an integer");
    return ToInt(token);
}

float InFile::ReadFloat(bool endAllowed)
{
    const char* text;
    uint32_t length;
    bool isFloat;
    if (ScanPlainNumber(text, length, isFloat)) {
        const float value = ToFloat(text, length);
        if (!std::isfinite(value))
            InputError("Number out of range");
        return value;
    }
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind == TokenEnd) {
        if (!endAllowed)
            InputError("Unexpected end of file");
        return 0;
    }
    if (kind != TokenInt && kind != TokenFloat)
        InputError("Not a float");
    const float value = ToFloat(token);
    // A number beyond the float range would become an infinity that no reader expects.
    if (!std::isfinite(value))
        InputError("Number out of range");
    return value;
}

double InFile::ReadDouble()
{
    const char* text;
    uint32_t length;
    bool isFloat;
    double value = 0.0;
    if (ScanPlainNumber(text, length, isFloat)) {
        // A plain decimal number converts with the same correct rounding as strtod; any other form
        // goes through strtod.
        const std::from_chars_result r = std::from_chars(text, text + length, value);
        if (r.ec != std::errc() || r.ptr != text + length) {
            char copy[TokenBufferSize];
            std::memcpy(copy, text, length);
            copy[length] = 0;
            value = std::strtod(copy, nullptr);
        }
    } else {
        char token[TokenBufferSize];
        const int32_t kind = ScanToken(token, sizeof token);
        if (kind != TokenInt && kind != TokenFloat)
            InputError("Not a float");
        value = std::strtod(token, nullptr);
    }
    if (!std::isfinite(value))
        InputError("Number out of range");
    return value;
}

float InFile::ReadAngle(bool endAllowed) { return ReadFloat(endAllowed) * DegToRad; }

bool InFile::ReadToken(const char* symbol, bool optional, bool endAllowed)
{
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind == TokenSymbol && std::strcmp(token, symbol) == 0)
        return true;
    if (kind == TokenEnd) {
        if (!optional && !endAllowed)
            InputError("Unexpected end of file");
        return false;
    }
    if (!optional)
        InputError("Not the expected symbol");
    PutBack();
    return false;
}

const char* InFile::ReadString(char* buffer, size_t capacity, bool endAllowed)
{
    const int32_t kind = ScanToken(buffer, capacity);
    if (kind == TokenEnd) {
        if (!endAllowed)
            InputError("Unexpected end of file");
        return nullptr;
    }
    if (kind != TokenString)
        InputError("Not a string");
    return buffer;
}

void InFile::ReadVector(float* v, bool scalarAllowed, bool bracketed)
{
    if (!bracketed) {
        v[0] = ReadFloat();
        v[1] = ReadFloat();
        v[2] = ReadFloat();
        return;
    }
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind == TokenSymbol && std::strcmp(token, "<") == 0) {
        v[0] = ReadFloat();
        ReadToken(",");
        v[1] = ReadFloat();
        ReadToken(",");
        v[2] = ReadFloat();
        ReadToken(">");
    } else if ((kind == TokenInt || kind == TokenFloat) && scalarAllowed) {
        v[0] = v[1] = v[2] = ToFloat(token);
        if (!std::isfinite(v[0]))
            InputError("Number out of range");
    } else {
        InputError("Not a vector");
    }
}

// count floats: plain, one after another; bracketed, "<" and the floats separated by "," and ">".
void InFile::ReadFloats(float* values, int count, bool bracketed)
{
    if (bracketed)
        ReadToken("<");
    for (int i = 0; i < count; ++i) {
        if (bracketed && i)
            ReadToken(",");
        values[i] = ReadFloat();
    }
    if (bracketed)
        ReadToken(">");
}

void InFile::ReadVec2(float* v, bool bracketed) { ReadFloats(v, 2, bracketed); }

void InFile::ReadAngles(float* v, bool bracketed)
{
    float degrees[3];
    ReadVector(degrees, false, bracketed);
    v[0] = degrees[1] * AngleDegToRad;
    v[1] = -degrees[0] * AngleDegToRad;
    v[2] = -degrees[2] * AngleDegToRad;
}

void InFile::ReadColorRGB(float* rgba, bool bracketed)
{
    ReadFloats(rgba, 3, bracketed);
    rgba[3] = 1.0f;
}

void InFile::ReadColorRGBA(float* rgba, bool bracketed) { ReadFloats(rgba, 4, bracketed); }

void InFile::ReadFloatList(float* values, bool bracketed)
{
    if (!bracketed) {
        for (int i = 0; i < 16; ++i)
            values[i] = ReadFloat();
        return;
    }
    ReadToken("<");
    for (int g = 0; g < 4; ++g) {
        if (g)
            ReadToken(",");
        ReadColorRGBA(values + g * 4, true);
    }
    ReadToken(">");
}

void InFile::ReadColor(float* rgba)
{
    char token[TokenBufferSize];
    if (ScanToken(token, sizeof token) == TokenColorIndex) {
        // The digits may be many: anything beyond two digits is out of range.
        const size_t digits = std::strlen(token);
        const int32_t n = digits > 3 ? 1000 : ToInt(token);
        if (n < 0 || n >= DefaultColorCount)
            InputError("Invalid color index");
        std::memcpy(rgba, DefaultColors[n], sizeof DefaultColors[n]);
        return;
    }
    PutBack();
    for (int i = 0; i < 4; ++i)
        rgba[i] = ReadFloat();
}

uint32_t InFile::ReadHex(uint8_t* bytes, uint32_t count)
{
    ReadToken("{");
    char word[TokenBufferSize];
    uint32_t stored = 0;
    for (;;) {
        if (ScanToken(word, sizeof word, true) == TokenEnd)
            break;  // the end of the file ends the block without a report
        if (std::strcmp(word, "}") == 0)
            break;
        if (stored < count) {
            // Two hexadecimal digits, the common form, are taken as they are; anything else as strtoul
            // reads the token's first two characters.
            const int high = HexDigit(word[0]), low = word[0] ? HexDigit(word[1]) : -1;
            if (high >= 0 && low >= 0) {
                bytes[stored++] = uint8_t(high * 16 + low);
            } else {
                char digits[3] = {word[0], word[0] ? word[1] : char(0), 0};
                bytes[stored++] = uint8_t(std::strtoul(digits, nullptr, 16));
            }
        }
    }
    return stored;
}

int32_t InFile::ReadKey()
{
    char word[TokenBufferSize];
    if (ScanToken(word, sizeof word, true) == TokenEnd)
        return 0;
    return int32_t(ParseKeyName(word));
}

void InFile::ReadId(uint8_t* flags, int32_t low, int32_t high)
{
    char token[TokenBufferSize];
    int32_t kind;
    while ((kind = ScanToken(token, sizeof token)) == TokenInt) {
        const int32_t value = ToInt(token);
        if (value < low || value >= high)
            InputError("Id out of range");
        flags[value] = 1;
    }
    if (kind != TokenSymbol || strcasecmp(token, ";") != 0)
        InputError();
}

void InFile::ReadValues(int32_t* values, int32_t& count, int32_t maximum, int32_t low, int32_t high)
{
    char token[TokenBufferSize];
    int32_t kind;
    while ((kind = ScanToken(token, sizeof token)) == TokenInt) {
        const int32_t value = ToInt(token);
        if (count >= maximum)
            InputError("Too many values");
        if (value < low || value >= high)
            InputError("Value out of range");
        values[count++] = value;
    }
    if (kind != TokenSymbol || strcasecmp(token, ";") != 0)
        InputError();
}

const char* InFile::ReadLocalized(char* buffer, size_t capacity, bool endAllowed)
{
    const int32_t kind = ScanToken(buffer, capacity);
    if (kind == TokenString)
        return buffer;
    if (kind == TokenEnd) {
        if (!endAllowed)
            InputError("Unexpected end of file");
        return nullptr;
    }
    if (kind != TokenSymbol || std::strcmp(buffer, "{") != 0)
        InputError("Bad localized text");
    if (capacity)
        buffer[0] = 0;
    char token[TokenBufferSize];
    char text[TokenBufferSize];
    for (;;) {
        const int32_t k = ScanToken(token, sizeof token);
        if (k == TokenSymbol && std::strcmp(token, "}") == 0)
            break;
        if (k != TokenInt)
            InputError("Bad localized text");
        const int32_t language = ToInt(token);
        ReadString(text, sizeof text);
        if (language == 0 || language == TextLanguage)
            StrCopy(buffer, capacity, text);  // a later match replaces an earlier one
        char word[TokenBufferSize];
        if (ScanToken(word, sizeof word) == TokenIdent && std::strcmp(word, "$$data") == 0) {
            ReadString(word, sizeof word);
            ReadString(word, sizeof word);
            ReadInt();
        } else {
            PutBack();
        }
    }
    return buffer;
}

const char* InFile::ReadUntil(char* buffer, size_t capacity, const char* terminator)
{
    InFile* f = Innermost();
    const size_t length = std::strlen(terminator);
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < capacity)
            buffer[n++] = c;
    };
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const char* d = f->Data ? f->Data.get() : "";
    for (;;) {
        if (!f->Data || f->Size - std::min(f->Pos, f->Size) < length)
            f->InputError("'%s' terminator not found", terminator);
        const uint32_t p = f->Pos;
        if (std::memcmp(d + p, terminator, length) == 0 && (p == 0 || isSpace(d[p - 1])) &&
            (p + length == f->Size || isSpace(d[p + length]))) {
            f->Pos += uint32_t(length);
            break;
        }
        const char c = d[p];
        if (c == '/' && p + 1 < f->Size && d[p + 1] == '/') {
            while (f->Pos < f->Size && d[f->Pos] != '\r' && d[f->Pos] != '\n')
                ++f->Pos;
        } else if (c == '/' && p + 1 < f->Size && d[p + 1] == '*') {
            f->Pos += 2;
            while (f->Pos < f->Size && !(d[f->Pos] == '*' && f->Pos + 1 < f->Size && d[f->Pos + 1] == '/')) {
                f->CountLineEnd(f->Pos);
                ++f->Pos;
            }
            f->Pos = f->Pos < f->Size ? f->Pos + 2 : f->Size;
        } else {
            f->CountLineEnd(p);
            if (c != '\r')
                put(c);
            ++f->Pos;
        }
    }
    if (capacity)
        buffer[n] = 0;
    return buffer;
}
