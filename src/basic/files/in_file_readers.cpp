// The typed readers of InFile, built on ScanToken. Every mismatch is an input error naming the file
// and line; kind 7 (a malformed token) is never accepted.
#include "basic/files/in_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A whole number's digits as ToInt reads them: clamped to int32.
int32_t IntOf(uint64_t digits, bool negative)
{
    const int64_t v = int64_t(std::min<uint64_t>(digits, uint64_t(INT32_MAX) + 1));
    return int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
}

// The powers of ten that a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits times ten to the power exponent as strtod reads it, when both are exact doubles: one product
// or quotient of exact values is rounded once, correctly. False for any other number.
bool ExactDouble(uint64_t digits, int32_t exponent, bool negative, double& value)
{
    if (digits == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (digits > (uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    const double whole = double(digits);
    const double v = exponent < 0 ? whole / ExactPowersOfTen[-exponent] : whole * ExactPowersOfTen[exponent];
    value = negative ? -v : v;
    return true;
}

// The reciprocals of ExactPowersOfTen, each the double nearest to it.
constexpr double ReciprocalPowersOfTen[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                            1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                            1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// The same as strtof reads it, from a double near the number: digits times an exact power of ten
// (rounded once), or times the rounded reciprocal of one (rounded twice, within three units of the
// double's last place of the number; a multiplication instead of a division, which takes several
// times as long). The float nearest to that double is the float nearest to the number unless a point
// halfway between two floats lies between the two: a double within four units of such a point (the 29
// bits below a float's precision near 0x10000000), and one outside the normal float range, is left to
// the text's conversion.
bool ExactFloat(uint64_t digits, int32_t exponent, bool negative, float& value)
{
    if (digits == 0) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    if (digits > (uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    const double whole = double(digits);
    const double v = exponent < 0 ? whole * ReciprocalPowersOfTen[-exponent] : whole * ExactPowersOfTen[exponent];
    if (!(v >= double(FLT_MIN) && v <= double(FLT_MAX)))
        return false;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    if (uint32_t(bits & 0x1FFFFFFFu) - (0x10000000u - 4) <= 8)
        return false;
    value = negative ? -float(v) : float(v);
    return true;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

static_assert(std::endian::native == std::endian::little, "AddDigits reads the text as little-endian words");

// The powers of ten below 10^9, for appending a run of digits at once.
constexpr uint64_t DigitRunScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits from p on appended to digits (wrapping past 19 digits), p moved past them. Eight bytes at
// a time while eight lie before stop: the run's length within them is found at once, and its digits
// are converted together, without a branch per digit (the files' numbers end after a few digits at
// unforeseeable places).
inline void AddDigits(const char*& p, const char* stop, uint64_t& digits)
{
    constexpr uint64_t zeros = 0x3030303030303030u, high = 0xF0F0F0F0F0F0F0F0u;
    // A single digit, the commonest run of all, alone.
    if (stop - p >= 2 && IsDigitChar(p[0]) && !IsDigitChar(p[1])) {
        digits = digits * 10 + uint64_t(*p++ - '0');
        return;
    }
    while (stop - p >= 8) {
        uint64_t v = 0;
        std::memcpy(&v, p, sizeof v);
        // A byte within '0'..'9' has the high half 3, and still 3 with 6 added; any other byte leaves
        // a bit in its place here. A carry out of such a byte only reaches the bytes after it.
        const uint64_t other = ((v & high) ^ zeros) | (((v + 0x0606060606060606u) & high) ^ zeros);
        const uint32_t count = other ? uint32_t(std::countr_zero(other)) / 8 : 8;
        if (!count)
            return;
        // The first character is the lowest byte: the run's digits moved to the top, so that the bytes
        // below them count as leading zeros; then pairs, fours, and the eight digits' value.
        uint64_t d = (v - zeros) << (8 * (8 - count));
        d = d * 10 + (d >> 8);
        d = ((d & 0x000000FF000000FFu) * (100 + (uint64_t(1000000) << 32)) +
             ((d >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t(10000) << 32))) >>
            32;
        digits = digits * DigitRunScale[count] + (d & 0xFFFFFFFFu);
        p += count;
        if (count < 8)
            return;
    }
    for (; p < stop && IsDigitChar(*p); ++p)
        digits = digits * 10 + uint64_t(*p - '0');
}

// The characters that begin an identifier token and those it goes on with (the tokenizer's).
bool IdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
constexpr auto IdentChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
                           c == '.' || c == '_';
    return table;
}();

// How many of the 16 bytes from p on are identifier characters before the first that is not one
// (16 when all are), the 16 tested at once.
inline uint32_t IdentRun16(const char* p)
{
    using Bytes = uint8_t __attribute__((vector_size(16)));
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    // Each test is 0xFF in a byte that passes it: a letter in either case (the case bit set, within
    // 'a'..'z'), a digit, '$', '.' or '_'.
    const Bytes letter = Bytes((v | 0x20) - 'a') < 26;
    const Bytes digit = Bytes(v - '0') < 10;
    const Bytes ident = letter | digit | Bytes(v == '$') | Bytes(v == '.') | Bytes(v == '_');
    uint64_t low = 0, high = 0;
    std::memcpy(&low, &ident, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&ident) + 8, 8);
    if (~low)
        return uint32_t(std::countr_zero(~low)) / 8;
    return ~high ? 8 + uint32_t(std::countr_zero(~high)) / 8 : 16;
}

// Whether c is above the space: it begins a token (or is a comment's slash), never white space.
bool AboveSpace(char c) { return static_cast<unsigned char>(c) > ' '; }

// The white space that ends a raw token.
bool IsSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of a hexadecimal digit, -1 for any other character (looked up: the hexadecimal blocks of
// a saved battle hold tens of thousands of digits).
constexpr auto HexValues = [] {
    std::array<int8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = c >= '0' && c <= '9'                     ? int8_t(c - '0')
                           : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? int8_t((c | 0x20) - 'a' + 10)
                                                                    : int8_t(-1);
    return table;
}();
int HexDigit(char c) { return HexValues[static_cast<unsigned char>(c)]; }

// The characters after a number's digits that ScanNumber leaves to the whole way: those that go on
// with its token (an exponent, a sign, another point), '#', which may begin the old "#INF" form, and
// 'x', which makes "0x" a hexadecimal number.
constexpr auto NumberGoesOn = [] {
    std::array<bool, 256> table{};
    for (const char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', 'e', 'E', '+', '-', '#', 'x'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// A number as ScanNumber finds it: its text (in the file's data, not terminated) and, when the text has
// the usual form (a sign, digits with at most one point among them, an exponent) with at most 19
// significant digits, its value's parts: Digits times ten to the power Exponent, negated with Negative.
// Exact is false for any other number (its value comes from its text).
struct PlainNumber {
    const char* Text = nullptr;
    uint32_t Length = 0;
    bool IsFloat = false;  // a point or an exponent: ScanToken's TokenFloat
    bool Exact = false;
    bool Negative = false;
    int32_t Exponent = 0;
    uint64_t Digits = 0;
};

// The readers' short ways through the commonest tokens, made within each reader instead of called.
// Each works on a file without an open include whose data is held: it passes the white space before
// the token, counting lines, and takes the token when it is of its kind, marking it as the last token
// (tokenLine is the file's own record of the line it began on). A comment before the token, or a token
// of another kind, is left to the tokenizer's own way (false, with only white space passed).

// The white space before the next token: false when a comment follows.
[[gnu::always_inline]] inline bool SkipWhite(InFile& f)
{
    const char* const d = f.Data.get();
    const uint32_t size = f.Size;
    // A position moved past the end by hand (Pos is public) reads as the end: every look-ahead below
    // is measured from a position within the data.
    uint32_t pos = std::min(f.Pos, size);
    // The white space the files mostly hold before a token, taken at once: one space between the
    // values of a line, or a line's end (CR LF) and the next line's indent of tabs.
    if (pos < size && d[pos] == ' ') {
        ++pos;
    } else if (size - pos >= 2 && d[pos] == '\r' && d[pos + 1] == '\n') {
        pos += 2;
        ++f.Line;
        while (pos < size && d[pos] == '\t')
            ++pos;
    }
    if (pos < size && AboveSpace(d[pos])) {
        f.Pos = pos;
        return d[pos] != '/';
    }
    int32_t line = f.Line;
    for (; pos < size; ++pos) {
        const char c = d[pos];
        if (static_cast<unsigned char>(c) > ' ')
            break;
        if (c == '\n' || (c == '\r' && (pos + 1 >= size || d[pos + 1] != '\n')))
            ++line;  // a line ends at CR LF (counted at the LF), LF, or a CR alone
        else if (c != ' ' && c != '\t' && c != '\r')
            break;
    }
    f.Pos = pos;
    f.Line = line;
    return !(pos < size && d[pos] == '/');
}

// An identifier, found where it lies in the file's data: start and end bound it.
[[gnu::always_inline]] inline bool ScanIdentHere(InFile& f, int32_t& tokenLine, uint32_t& start, uint32_t& end)
{
    if (f.Include || !f.Data || !SkipWhite(f))
        return false;
    const char* const d = f.Data.get();
    const uint32_t size = f.Size;
    start = f.Pos;
    if (start >= size || !IdentStart(d[start]))
        return false;
    // The identifier branch of ScanHere.
    end = start + 1;
    // Sixteen characters at a time while sixteen lie within the data, then one at a time.
    for (;;) {
        if (size - end < 16) {
            while (end < size && IdentChars[static_cast<unsigned char>(d[end])])
                ++end;
            break;
        }
        const uint32_t run = IdentRun16(d + end);
        end += run;
        if (run < 16)
            break;
    }
    f.TokenStart = start;
    tokenLine = f.Line;
    f.Pos = end;
    return true;
}

// An identifier, copied into buffer (cut to capacity - 1 characters) as ScanToken copies it.
[[gnu::always_inline]] inline bool ScanIdent(InFile& f, int32_t& tokenLine, char* buffer, size_t capacity)
{
    uint32_t start = 0, end = 0;
    if (!capacity || !ScanIdentHere(f, tokenLine, start, end))
        return false;
    const char* const d = f.Data.get();
    const size_t length = std::min<size_t>(end - start, capacity - 1);
    // A short word is copied as sixteen bytes at once when both the data and the buffer hold them
    // (the bytes past it are overwritten by its end or lie beyond it in the buffer).
    if (length < 16 && capacity >= 16 && f.Size - start >= 16)
        std::memcpy(buffer, d + start, 16);
    else
        std::memcpy(buffer, d + start, length);
    buffer[length] = 0;
    return true;
}

// ScanNumber's whole way, for every form, from the token's first character on (the white space before
// it passed); a number without a text when there is none.
[[gnu::noinline]] PlainNumber ScanAnyNumber(InFile& f, int32_t& tokenLine)
{
    PlainNumber number;
    const uint32_t start = f.Pos;
    const char* const d = f.Data.get();
    const char* const stop = d + f.Size;
    const char* p = d + start;
    if (p >= stop)
        return {};
    const char c = *p;
    if (!(IsDigitChar(c) || c == '+' || c == '-' || c == '.') || (c == '0' && p + 1 < stop && p[1] == 'x'))
        return {};
    // The usual form in one pass: sign, digits, point, digits, exponent, with the value's parts made
    // on the way (digits beyond the 19 that fit are found out below).
    number.Negative = c == '-';
    if (c == '-' || c == '+')
        ++p;
    uint64_t digits = 0;
    const char* const whole = p;
    AddDigits(p, stop, digits);
    int32_t count = int32_t(p - whole), exponent = 0;
    bool dot = false, exponentPart = false;
    if (p < stop && *p == '.') {
        dot = true;
        const char* const fraction = ++p;
        AddDigits(p, stop, digits);
        exponent = -int32_t(p - fraction);
        count -= exponent;
    }
    bool usual = count > 0;
    if (usual && count > 19) {
        // Leading zeros add nothing to the digits; past 19 other digits the value no longer fits.
        int32_t leading = 0;
        for (const char* z = whole; z < p && (*z == '0' || *z == '.'); ++z)
            leading += *z == '0';
        usual = count - leading <= 19;
    }
    if (usual && p < stop && (*p == 'e' || *p == 'E')) {
        exponentPart = true;
        ++p;
        const bool negative = p < stop && *p == '-';
        if (p < stop && (*p == '-' || *p == '+'))
            ++p;
        const char* const power = p;
        int32_t value = 0;
        for (; p < stop && IsDigitChar(*p); ++p)
            value = std::min(value * 10 + (*p - '0'), 100000);
        usual = p > power;
        exponent += negative ? -value : value;
    }
    // A number of another form (signs within it, an exponent without digits) is scanned as the
    // tokenizer scans it; its value comes from its text.
    if (usual && p < stop) {
        const char n = *p;
        usual = !(IsDigitChar(n) || n == '.' || n == 'e' || n == 'E' || n == '+' || n == '-');
    }
    if (!usual) {
        dot = exponentPart = false;
        for (p = d + start; p < stop; ++p) {
            const char n = *p;
            if (n == '.') {
                if (dot)
                    return {};
                dot = true;
            } else if (n == 'e' || n == 'E') {
                if (exponentPart)
                    return {};
                exponentPart = true;
            } else if (!IsDigitChar(n) && n != '+' && n != '-') {
                break;
            }
        }
    }
    const uint32_t end = uint32_t(p - d);
    const bool isFloat = dot || exponentPart;
    if (end - start >= TokenBufferSize || (isFloat && end + 4 <= f.Size && std::memcmp(p, "#INF", 4) == 0))
        return {};
    number.Text = d + start;
    number.Length = end - start;
    number.IsFloat = isFloat;
    number.Exact = usual;
    number.Exponent = exponent;
    number.Digits = digits;
    f.TokenStart = start;
    tokenLine = f.Line;
    f.Pos = end;
    return number;
}

// A number that ScanToken would return whole as TokenInt or TokenFloat (not hexadecimal, not malformed,
// not the old "#INF" form, shorter than a token buffer).
[[gnu::always_inline]] inline bool ScanNumber(InFile& f, int32_t& tokenLine, PlainNumber& number)
{
    if (f.Include || !f.Data || !SkipWhite(f))
        return false;
    // The commonest form inline: a minus or not, digits, a point and digits or not, and a character
    // that cannot go on with the number; any other text goes the whole way, out of line.
    const uint32_t start = f.Pos;
    const char* const d = f.Data.get();
    const char* const stop = d + f.Size;
    const char* p = d + start;
    const bool negative = p < stop && *p == '-';
    p += negative;
    uint64_t digits = 0;
    const char* const whole = p;
    AddDigits(p, stop, digits);
    int32_t count = int32_t(p - whole), exponent = 0;
    const bool dot = p < stop && *p == '.';
    if (dot) {
        const char* const fraction = ++p;
        AddDigits(p, stop, digits);
        exponent = -int32_t(p - fraction);
        count -= exponent;
    }
    if (!(count > 0 && count <= 19 && (p == stop || !NumberGoesOn[static_cast<unsigned char>(*p)]))) {
        // Returned whole, so that the number of the short way stays out of memory.
        number = ScanAnyNumber(f, tokenLine);
        return number.Text != nullptr;
    }
    const uint32_t end = uint32_t(p - d);
    number.Text = d + start;
    number.Length = end - start;
    number.IsFloat = dot;
    number.Exact = true;
    number.Negative = negative;
    number.Exponent = exponent;
    number.Digits = digits;
    f.TokenStart = start;
    tokenLine = f.Line;
    f.Pos = end;
    return true;
}

// An object's ID, the commonest number that is not decimal: ScanPlainHex's way made within the reader
// ("0x" and at least one more character; the digits up to the first other character, saturated like
// strtoul, as the int32 its "%d" text reads back as).
[[gnu::always_inline]] inline bool ScanHex(InFile& f, int32_t& tokenLine, int32_t& value)
{
    if (f.Include || !f.Data || !SkipWhite(f))
        return false;
    const char* const d = f.Data.get();
    const uint32_t pos = f.Pos, size = f.Size;
    if (pos + 2 >= size || d[pos] != '0' || d[pos + 1] != 'x')
        return false;
    f.TokenStart = pos;
    tokenLine = f.Line;
    uint32_t at = pos + 2;
    uint64_t number = 0;
    for (int digit = 0; at < size && (digit = HexDigit(d[at])) >= 0; ++at)
        number = std::min<uint64_t>(number * 16 + uint32_t(digit), 0xFFFFFFFFu);
    f.Pos = at;
    value = int32_t(uint32_t(number));
    return true;
}

// The next item of a list of whole numbers (ReadId, ReadValues): true with its value, or false with
// the kind of the token that ends the list and its text in token.
bool ScanListInt(InFile& f, int32_t& tokenLine, int32_t& value, char* token, size_t capacity, int32_t& kind)
{
    if (PlainNumber n; ScanNumber(f, tokenLine, n)) {
        if (!n.IsFloat) {
            value = n.Exact ? IntOf(n.Digits, n.Negative) : ToInt(n.Text);
            return true;
        }
        f.PutBack();  // the list ends at it, as at any other token
    }
    kind = f.ScanToken(token, capacity);
    if (kind != TokenInt)
        return false;
    value = ToInt(token);
    return true;
}

// A list of integers ends with ";": what stands there instead is reported.
[[noreturn]] void EndListError(InFile& f, int32_t kind)
{
    if (kind == TokenEnd)
        f.UnexpectedEnd();
    f.InputError("Not the expected symbol: a list of numbers ends with \";\"");
}

}  // namespace

bool InFile::ScanPlainNumber(const char*& text, uint32_t& length, bool& isFloat)
{
    if (Include || !Data)
        return false;
    SkipSpaceAndComments();
    PlainNumber n;
    if (!ScanNumber(*this, TokenLine, n))
        return false;
    text = n.Text;
    length = n.Length;
    isFloat = n.IsFloat;
    return true;
}

const char* InFile::ReadIdent(char* buffer, size_t capacity, const char* expected, bool endAllowed)
{
    if (ScanIdent(*this, TokenLine, buffer, capacity)) {
        if (expected && std::strcmp(buffer, expected) != 0)
            InputError("Not the expected identifier");
        return buffer;
    }
    return ReadIdentRest(buffer, capacity, expected, endAllowed);
}

[[gnu::noinline]] const char* InFile::ReadIdentRest(char* buffer, size_t capacity, const char* expected,
                                                    bool endAllowed)
{
    const int32_t kind = ScanToken(buffer, capacity);
    if (kind == TokenEnd) {
        if (!endAllowed || expected || InsideBlock())
            UnexpectedEnd();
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

std::string_view InFile::ReadIdentInPlace(bool endAllowed)
{
    if (uint32_t start = 0, end = 0; ScanIdentHere(*this, TokenLine, start, end))
        return {Data.get() + start, std::min<size_t>(end - start, TokenBufferSize - 1)};
    return ReadIdentInPlaceRest(endAllowed);
}

[[gnu::noinline]] std::string_view InFile::ReadIdentInPlaceRest(bool endAllowed)
{
    char word[TokenBufferSize];
    ReadIdentRest(word, sizeof word, nullptr, endAllowed);
    if (!word[0])
        return {};
    // The tokenizer took the identifier whole from the data of the file it lies in.
    const InFile* f = Innermost();
    return {f->Data.get() + f->TokenStart, std::strlen(word)};
}

int32_t InFile::ReadInt(bool endAllowed)
{
    if (PlainNumber n; ScanNumber(*this, TokenLine, n)) {
        if (!n.IsFloat)
            return n.Exact ? IntOf(n.Digits, n.Negative) : ToInt(n.Text);  // ends after the digits
        PutBack();  // reported below, as any other token
    } else if (int32_t hex = 0; ScanHex(*this, TokenLine, hex)) {
        return hex;
    }
    return ReadIntRest(endAllowed);
}

[[gnu::noinline]] int32_t InFile::ReadIntRest(bool endAllowed)
{
    // A number after a comment is scanned after the comment is passed; its value comes from its text.
    if (PlainNumber n; ScanPlainNumber(n.Text, n.Length, n.IsFloat)) {
        if (!n.IsFloat)
            return ToInt(n.Text);
        PutBack();
    } else if (int32_t hex = 0; ScanPlainHex(hex)) {
        return hex;
    }
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind == TokenEnd) {
        if (!endAllowed || InsideBlock())
            UnexpectedEnd();
        return 0;
    }
    if (kind != TokenInt)
        InputError("Not an integer");
    return ToInt(token);
}

float InFile::ReadFloat(bool endAllowed)
{
    if (PlainNumber n; ScanNumber(*this, TokenLine, n)) {
        // ExactFloat's values are finite.
        if (float value = 0.0f; n.Exact && ExactFloat(n.Digits, n.Exponent, n.Negative, value))
            return value;
        return FloatOfText(n.Text, n.Length);
    }
    return ReadFloatRest(endAllowed);
}

[[gnu::noinline]] float InFile::FloatOfText(const char* text, uint32_t length)
{
    const float value = ToFloat(text, length);
    // A number beyond the float range would become an infinity that no reader expects.
    if (!std::isfinite(value))
        InputError("Number out of range");
    return value;
}

[[gnu::noinline]] float InFile::ReadFloatRest(bool endAllowed)
{
    // A number after a comment is scanned after the comment is passed.
    if (PlainNumber n; ScanPlainNumber(n.Text, n.Length, n.IsFloat))
        return FloatOfText(n.Text, n.Length);
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind == TokenEnd) {
        if (!endAllowed || InsideBlock())
            UnexpectedEnd();
        return 0;
    }
    if (kind != TokenInt && kind != TokenFloat)
        InputError("Not a float");
    return FloatOfText(token, uint32_t(std::strlen(token)));
}

double InFile::ReadDouble()
{
    // A plain decimal number converts with the same correct rounding as strtod (and is finite).
    if (PlainNumber n; ScanNumber(*this, TokenLine, n)) {
        if (double value = 0.0; n.Exact && ExactDouble(n.Digits, n.Exponent, n.Negative, value))
            return value;
        return DoubleOfText(n.Text, n.Length);
    }
    return ReadDoubleRest();
}

[[gnu::noinline]] double InFile::DoubleOfText(const char* text, uint32_t length)
{
    // Any other form goes through strtod.
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(text, text + length, value);
    if (r.ec != std::errc() || r.ptr != text + length) {
        char copy[TokenBufferSize];
        std::memcpy(copy, text, length);
        copy[length] = 0;
        value = std::strtod(copy, nullptr);
    }
    if (!std::isfinite(value))
        InputError("Number out of range");
    return value;
}

[[gnu::noinline]] double InFile::ReadDoubleRest()
{
    // A number after a comment is scanned after the comment is passed.
    if (PlainNumber n; ScanPlainNumber(n.Text, n.Length, n.IsFloat))
        return DoubleOfText(n.Text, n.Length);
    char token[TokenBufferSize];
    const int32_t kind = ScanToken(token, sizeof token);
    if (kind != TokenInt && kind != TokenFloat)
        InputError("Not a float");
    const double value = std::strtod(token, nullptr);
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
        if (!optional && (!endAllowed || InsideBlock()))
            UnexpectedEnd();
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
        if (!endAllowed || InsideBlock())
            UnexpectedEnd();
        return nullptr;
    }
    if (kind != TokenString)
        InputError("Not a string");
    return buffer;
}

void InFile::ReadVector(float* v, bool scalarAllowed, bool bracketed)
{
    if (!bracketed) {
        ReadFloats(v, 3);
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

void InFile::ReadFloats(float* values, int count, bool bracketed)
{
    if (!bracketed) {
        // ReadFloat's short way made within the loop: a line of numbers is read without a call for each.
        for (int i = 0; i < count; ++i) {
            if (PlainNumber n; ScanNumber(*this, TokenLine, n)) {
                if (!n.Exact || !ExactFloat(n.Digits, n.Exponent, n.Negative, values[i]))
                    values[i] = FloatOfText(n.Text, n.Length);
            } else {
                values[i] = ReadFloatRest(false);
            }
        }
        return;
    }
    ReadToken("<");
    for (int i = 0; i < count; ++i) {
        if (i)
            ReadToken(",");
        values[i] = ReadFloat();
    }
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
        ReadFloats(values, 16);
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
    const InBlock block(*this, "}");
    char word[TokenBufferSize];
    uint32_t stored = 0;
    for (;;) {
        // The common item, two hexadecimal digits standing alone, is read in place.
        if (!Include && Data && SkipWhite(*this)) {
            const char* d = Data.get();
            if (Size - Pos >= 2 && HexDigit(d[Pos]) >= 0 && HexDigit(d[Pos + 1]) >= 0 &&
                (Size - Pos == 2 || IsSpaceChar(d[Pos + 2]))) {
                TokenStart = Pos;
                TokenLine = Line;
                if (stored < count)
                    bytes[stored++] = uint8_t(HexDigit(d[Pos]) * 16 + HexDigit(d[Pos + 1]));
                Pos += 2;
                continue;
            }
        }
        if (ScanToken(word, sizeof word, true) == TokenEnd)
            UnexpectedEnd();  // the bytes were cut short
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
    int32_t kind = TokenInt, value = 0;
    while (ScanListInt(*this, TokenLine, value, token, sizeof token, kind)) {
        if (value < low || value >= high)
            InputError("Id out of range");
        flags[value] = 1;
    }
    if (kind != TokenSymbol || std::strcmp(token, ";") != 0)
        EndListError(*this, kind);
}

void InFile::ReadValues(int32_t* values, int32_t& count, int32_t maximum, int32_t low, int32_t high)
{
    char token[TokenBufferSize];
    int32_t kind = TokenInt, value = 0;
    while (ScanListInt(*this, TokenLine, value, token, sizeof token, kind)) {
        if (count >= maximum)
            InputError("Too many values");
        if (value < low || value >= high)
            InputError("Value out of range");
        values[count++] = value;
    }
    if (kind != TokenSymbol || std::strcmp(token, ";") != 0)
        EndListError(*this, kind);
}

const char* InFile::ReadLocalized(char* buffer, size_t capacity, bool endAllowed)
{
    const int32_t kind = ScanToken(buffer, capacity);
    if (kind == TokenString)
        return buffer;
    if (kind == TokenEnd) {
        if (!endAllowed || InsideBlock())
            UnexpectedEnd();
        return nullptr;
    }
    if (kind != TokenSymbol || std::strcmp(buffer, "{") != 0)
        InputError("Bad localized text");
    if (capacity)
        buffer[0] = 0;
    const InBlock block(*this, "}");
    char token[TokenBufferSize];
    char text[TokenBufferSize];
    for (;;) {
        const int32_t k = ScanToken(token, sizeof token);
        if (k == TokenSymbol && std::strcmp(token, "}") == 0)
            break;
        if (k == TokenEnd)
            UnexpectedEnd();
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

template <class Put> void InFile::ScanUntil(const char* terminator, Put&& put)
{
    InFile* f = Innermost();
    const size_t length = std::strlen(terminator);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const char* d = f->Data ? f->Data.get() : "";
    f->Pos = std::min(f->Pos, f->Size);
    const int32_t begun = f->Line;
    for (;;) {
        if (!f->Data || f->Size - std::min(f->Pos, f->Size) < length)
            f->InputError("'%s' terminator not found for the text begun at line %d", terminator, int(begun));
        const uint32_t p = f->Pos;
        if (std::memcmp(d + p, terminator, length) == 0 && (p == 0 || isSpace(d[p - 1])) &&
            (p + length == f->Size || isSpace(d[p + length]))) {
            f->Pos += uint32_t(length);
            return;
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
}

const char* InFile::ReadUntil(char* buffer, size_t capacity, const char* terminator)
{
    size_t n = 0;
    ScanUntil(terminator, [&](char c) {
        if (n + 1 < capacity)
            buffer[n++] = c;
    });
    if (capacity)
        buffer[n] = 0;
    return buffer;
}

std::string InFile::ReadUntil(const char* terminator)
{
    std::string text;
    ScanUntil(terminator, [&](char c) { text += c; });
    return text;
}
