// Numbers as text without printf (see number_text.h). Decimal digits of a double come from exact
// integer arithmetic: the value m * 2^e is scaled by a power of ten in 128 bits, so the rounding to
// the precision (to nearest, ties to even, as printf rounds) sees the exact remainder.
#include "basic/files/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using U128 = unsigned __int128;

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are put together in little-endian words");

constexpr uint64_t AsciiZeros = 0x3030303030303030u;

// The eight decimal digits of value (below 10^8) as the bytes of a little-endian word, the first digit
// in the lowest byte, each digit 0..9 (add AsciiZeros for the text). The halves, quarters and digits are
// split in all lanes of the word at once: no division waits for another, and the word is stored whole
// (digits stored two at a time and then copied out of a buffer make the processor wait for the stores).
inline uint64_t EightDigits(uint32_t value)
{
    const uint64_t halves = uint64_t(value / 10000) | (uint64_t(value % 10000) << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;  // each half / 100
    const uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
    const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Fu;  // each quarter / 10
    return tens | ((quarters - tens * 10) << 8);
}

// The decimal digits of value (no sign) at text; returns the end. Up to seven bytes beyond the end
// are written over.
char* Decimal(char* text, uint64_t value)
{
    if (value < 10) {
        *text = char('0' + value);
        return text + 1;
    }
    if (value < 100000000) {
        const uint64_t raw = EightDigits(uint32_t(value));
        const int lead = __builtin_ctzll(raw) / 8;  // the zero digits in front
        const uint64_t word = (raw + AsciiZeros) >> (8 * lead);
        std::memcpy(text, &word, 8);
        return text + 8 - lead;
    }
    text = Decimal(text, value / 100000000);
    const uint64_t word = EightDigits(uint32_t(value % 100000000)) + AsciiZeros;
    std::memcpy(text, &word, 8);
    return text + 8;
}

constexpr U128 Pow(uint32_t base, int exponent)
{
    U128 v = 1;
    for (int i = 0; i < exponent; ++i)
        v *= base;
    return v;
}

// Powers of five and ten that fit in 128 bits (5^55 and 10^38 are the last).
constexpr int MaxPow5 = 55;
constexpr int MaxPow10 = 38;
struct Powers {
    U128 Five[MaxPow5 + 1];
    U128 Ten[MaxPow10 + 1];
};
constexpr Powers MakePowers()
{
    Powers p{};
    for (int i = 0; i <= MaxPow5; ++i)
        p.Five[i] = Pow(5, i);
    for (int i = 0; i <= MaxPow10; ++i)
        p.Ten[i] = Pow(10, i);
    return p;
}
constexpr Powers Power = MakePowers();

// The powers of ten that a double holds exactly (5^22 is below 2^53).
constexpr int MaxExactTen = 22;
struct TensAsDouble {
    double Ten[MaxExactTen + 1];
};
constexpr TensAsDouble MakeTensAsDouble()
{
    TensAsDouble t{};
    double v = 1.0;
    for (int i = 0; i <= MaxExactTen; ++i, v *= 10.0)
        t.Ten[i] = v;
    return t;
}
constexpr TensAsDouble TensDouble = MakeTensAsDouble();
constexpr const double* TenAsDouble = TensDouble.Ten;

// The bits of 5^k: floor(k * log2(5)) + 1.
inline int Pow5Bits(int k) { return int((uint64_t(k) * 1217359) >> 19) + 1; }

// How the part that a division drops compares with one half of the divisor.
enum Rest { Exact, BelowHalf, Half, AboveHalf };

// The whole part of m * 2^e * 10^k and what it drops; false when the exact product does not fit the
// arithmetic.
bool Scaled(uint64_t m, int e, int k, uint64_t& whole, Rest& rest)
{
    U128 numerator, divisor = 1;
    if (k >= 0) {
        // m * 5^k * 2^(e + k)
        if (k > MaxPow5 || 64 - __builtin_clzll(m) + Pow5Bits(k) > 128)
            return false;
        numerator = U128(m) * Power.Five[k];
        e += k;
    } else {
        // m * 2^(e + k) / 5^-k: the twos of 10^-k come off the value's exponent, which leaves room for
        // the largest floats (m << e alone takes 128 bits at 3.4E+38).
        if (-k > MaxPow5)
            return false;
        numerator = m;
        divisor = Power.Five[-k];
        e += k;
    }
    int shift = 0;  // numerator / (divisor * 2^shift)
    if (e > 0) {
        if (e >= 128 || (numerator >> (127 - e)) != 0)
            return false;
        numerator <<= e;
    } else {
        shift = -e;
    }
    if (shift > 127)
        return false;
    U128 quotient, remainder, other;  // other: the divisor less the remainder
    if (divisor == 1) {
        quotient = numerator >> shift;
        remainder = numerator - (quotient << shift);
        other = shift ? (U128(1) << shift) - remainder : 0;
    } else {
        if (shift > 0 && (divisor >> (127 - shift)) != 0)
            return false;
        divisor <<= shift;
        quotient = numerator / divisor;
        remainder = numerator - quotient * divisor;
        other = divisor - remainder;
    }
    if (quotient > U128(UINT64_MAX))
        return false;
    whole = uint64_t(quotient);
    // 2 * remainder against the divisor, without overflow: the remainder against the rest of the divisor.
    rest = remainder == 0 ? Exact : remainder < other ? BelowHalf : remainder == other ? Half : AboveHalf;
    return true;
}

constexpr uint64_t Pow10(int exponent) { return uint64_t(Pow(10, exponent)); }

// The significant digits of digits (below 10^Precision, at least 10^(Precision - 1)) as the text of
// 24 digits in three words, then zeros; returns how many count without the trailing zeros. The word
// boundaries fall at fixed places of the precision, so every division is by a constant.
template <int Precision> int SignificantDigits(uint64_t digits, uint64_t (&words)[4])
{
    uint64_t raw[3] = {0, 0, 0};
    if constexpr (Precision <= 8) {
        raw[0] = EightDigits(uint32_t(digits * Pow10(8 - Precision)));
    } else if constexpr (Precision == 9) {
        raw[0] = EightDigits(uint32_t(digits / 10));
        raw[1] = digits % 10;  // the ninth digit, alone in its word
    } else if constexpr (Precision <= 16) {
        constexpr uint64_t split = Pow10(Precision - 8);
        raw[0] = EightDigits(uint32_t(digits / split));
        raw[1] = EightDigits(uint32_t((digits % split) * Pow10(16 - Precision)));
    } else {
        static_assert(Precision == 17);
        const uint64_t first = digits / Pow10(16), rest = digits % Pow10(16);
        const uint64_t tail = rest % Pow10(9);
        raw[0] = EightDigits(uint32_t(first * Pow10(7) + rest / Pow10(9)));
        raw[1] = EightDigits(uint32_t(tail / 10));
        raw[2] = EightDigits(uint32_t((tail % 10) * Pow10(7)));
    }
    // The last word with a digit other than 0 ends the count (the first digit is never 0).
    constexpr int used = (Precision + 7) / 8;
    int count = 8 - __builtin_clzll(raw[0]) / 8;
    for (int i = 1; i < used; ++i)
        if (raw[i])
            count = 8 * i + 8 - __builtin_clzll(raw[i]) / 8;
    for (int i = 0; i < 3; ++i)
        words[i] = raw[i] + AsciiZeros;
    words[3] = AsciiZeros;
    return count;
}

using DigitsFunction = int (*)(uint64_t, uint64_t (&)[4]);
template <size_t... P> constexpr std::array<DigitsFunction, sizeof...(P)> MakeDigitFunctions(std::index_sequence<P...>)
{
    return {&SignificantDigits<int(P) + 1>...};
}
// By precision - 1.
constexpr std::array<DigitsFunction, 17> DigitFunctions = MakeDigitFunctions(std::make_index_sequence<17>());

// Eight bytes of the digits' text from position at (0..23): taken out of the words, never read back
// from memory at another width than they were stored.
inline uint64_t DigitsAt(const uint64_t (&words)[4], int at)
{
    const int word = at >> 3, shift = (at & 7) * 8;
    return shift ? (words[word] >> shift) | (words[word + 1] << (64 - shift)) : words[word];
}

// count (at most 24 - from) digits from position from at text; returns the end. Up to seven bytes beyond
// the end are written over.
inline char* CopyDigits(char* text, const uint64_t (&words)[4], int from, int count)
{
    for (int at = 0; at < count; at += 8) {
        const uint64_t word = DigitsAt(words, from + at);
        std::memcpy(text + at, &word, 8);
    }
    return text + count;
}

char* Fallback(char* text, double value, int precision)
{
    const int n = std::snprintf(text, GeneralTextSize, "%.*G", precision, value);
    return text + (n < 0 ? 0 : n < int(GeneralTextSize) ? n : int(GeneralTextSize) - 1);
}

}  // namespace

char* FormatGeneral(char* text, double value, int precision)
{
    if (precision < 1 || precision > 17 || !std::isfinite(value))
        return Fallback(text, value, precision);
    char* out = text;
    if (std::signbit(value))
        *out++ = '-';
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        *out++ = '0';
        *out = 0;
        return out;
    }
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int field = int(bits >> 52);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e = -1074;  // magnitude = m * 2^e
    if (field) {
        m |= uint64_t(1) << 52;
        e = field - 1075;
    }
    // Without its trailing zero bits (a float's value has at most 24 significant ones), the mantissa
    // leaves room for larger powers of five: small values need them.
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;
    // A whole number below 10^precision is written as it is: it has no more digits than the precision
    // keeps, and the fixed form writes it without a point (positions, counts and times often are).
    if (e >= 0 && e + 64 - __builtin_clzll(m) <= 63) {
        const uint64_t whole = m << e;
        if (whole < uint64_t(Power.Ten[precision])) {
            out = Decimal(out, whole);
            *out = 0;
            return out;
        }
    }
    // The decimal exponent of 2^floor(log2(magnitude)) is the value's own or one below it: scaled for
    // it, the whole part has the precision's digits or one more, which a division by ten takes off.
    const int log2 = e + 63 - __builtin_clzll(m);
    int x = log2 >= 0 ? int((uint64_t(log2) * 78913) >> 18) : -int((uint64_t(-log2) * 78913 + 262143) >> 18);
    const int k = precision - 1 - x;
    const uint64_t low = uint64_t(Power.Ten[precision - 1]), high = uint64_t(Power.Ten[precision]);
    uint64_t digits = 0;
    if (k >= 1 && k <= MaxExactTen && 64 - __builtin_clzll(m) + Pow5Bits(k) <= 53) {
        // m * 5^k fits a double's 53 bits: the product of the value and 10^k (both exact doubles) is
        // exact, and so is its part below 1. Most values come from floats (24 bits) at a precision of
        // nine digits or fewer and take this way, without the 128-bit arithmetic. Scaled one power
        // less when the estimate was one below (the product is exact then too).
        double scaled = magnitude * TenAsDouble[k];
        if (scaled >= TenAsDouble[precision]) {
            scaled = magnitude * TenAsDouble[k - 1];
            ++x;
        }
        digits = uint64_t(scaled);
        const double part = scaled - double(digits);
        // To nearest, a tie to the even neighbour; without branches (the part is as good as random).
        digits += uint64_t(part > 0.5) | (uint64_t(part == 0.5) & digits);
    } else {
        Rest rest = Exact;
        if (!Scaled(m, e, k, digits, rest))
            return Fallback(text, value, precision);
        if (digits >= high) {
            const uint64_t last = digits % 10;
            digits /= 10;
            ++x;
            rest = last == 0   ? (rest == Exact ? Exact : BelowHalf)
                   : last < 5  ? BelowHalf
                   : last == 5 ? (rest == Exact ? Half : AboveHalf)
                               : AboveHalf;
        }
        if (digits < low || digits >= high)
            return Fallback(text, value, precision);  // not reached: the estimate is never above
        if (rest == AboveHalf || (rest == Half && (digits & 1)))
            ++digits;
    }
    if (digits == high) {
        digits = low;
        ++x;
    }
    // The precision's digits, then without the trailing zeros (printf's "%G" drops them).
    uint64_t words[4];
    const int count =
        precision == 9 ? SignificantDigits<9>(digits, words) : DigitFunctions[size_t(precision - 1)](digits, words);
    if (x >= -4 && x < precision) {
        if (x >= 0) {
            // The whole part's digits (the missing ones are zeros, as the words hold), then the rest.
            const int whole = x + 1;
            out = CopyDigits(out, words, 0, whole);
            if (count > whole) {
                *out++ = '.';
                out = CopyDigits(out, words, whole, count - whole);
            }
        } else {
            std::memcpy(out, "0.00000", 8);
            out += 1 - x;
            out = CopyDigits(out, words, 0, count);
        }
    } else {
        out = CopyDigits(out, words, 0, 1);
        if (count > 1) {
            *out++ = '.';
            out = CopyDigits(out, words, 1, count - 1);
        }
        *out++ = 'E';
        *out++ = x < 0 ? '-' : '+';
        const int ax = x < 0 ? -x : x;
        if (ax >= 100)
            *out++ = char('0' + ax / 100);
        std::memcpy(out, DigitPairs + (ax % 100) * 2, 2);
        out += 2;
    }
    *out = 0;
    return out;
}

namespace {

// A conversion of the forms FormatPrintf takes: "%%", "%c", "%s", "%d", "%i", "%u", "%X" with a width
// (of zeros or blanks, at most 16), "%G" and "%lG" with a precision (at most 17), "%f" and "%lf" with
// a width and a precision.
struct Conversion {
    char Type = 0;
    bool ZeroPad = false;
    int Width = 0;
    int Precision = 6;  // "%G"'s and "%f"'s
};

// Room for any "%f" text of a double (309 digits before the point at most) and its terminator.
constexpr size_t FixedTextSize = 360;

// value as "%<0><width>.<precision>f" writes it, a NaN or an infinity as 0; returns the end.
char* Fixed(char* text, double value, const Conversion& form)
{
    const int n = std::snprintf(text, FixedTextSize, form.ZeroPad ? "%0*.*f" : "%*.*f", form.Width, form.Precision,
                                FiniteNumber(value));
    return text + std::clamp(n, 0, int(FixedTextSize) - 1);
}

// The conversion after a '%' at f (moved past it); false for any other form.
bool ReadConversion(const char*& f, Conversion& form)
{
    ++f;
    if (*f == '0') {
        form.ZeroPad = true;
        ++f;
    }
    while (*f >= '0' && *f <= '9')
        form.Width = form.Width * 10 + (*f++ - '0');
    int precision = -1;
    if (*f == '.') {
        ++f;
        precision = 0;
        while (*f >= '0' && *f <= '9')
            precision = precision * 10 + (*f++ - '0');
        if (precision > 17)
            return false;
    }
    bool longModifier = false;
    if (*f == 'l') {
        longModifier = true;
        ++f;
    }
    form.Type = *f;
    if (!form.Type)
        return false;
    ++f;
    if (form.Type == 'G' || form.Type == 'f') {
        if (precision >= 0)
            form.Precision = precision;
        return form.Type == 'f' ? form.Width <= 16 : !form.ZeroPad && !form.Width;
    }
    // Everything else: no precision nor modifier; a width only for "%X".
    return precision < 0 && !longModifier && (!(form.ZeroPad || form.Width) || form.Type == 'X') && form.Width <= 16;
}

// value as "%X" (with width and its fill) at text; returns the end (at most 16 bytes on).
char* Hex(char* text, unsigned value, int width, bool zeroPad)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    do {
        digits[7 - n++] = Digits[value & 15];
        value >>= 4;
    } while (value);
    for (int i = n; i < width; ++i)
        *text++ = zeroPad ? '0' : ' ';
    std::memcpy(text, digits + 8 - n, size_t(n));
    return text + n;
}

}  // namespace

bool FormatPrintf(char* text, size_t size, const char* format, va_list args, size_t* length)
{
    if (size == 0)
        return false;
    size_t used = 0;
    size_t zeroAt = SIZE_MAX;  // where a "%c" of 0 put the first zero byte
    const size_t last = size - 1;  // the bytes written at most, before the zero
    auto put = [&](const char* bytes, size_t n) {
        const size_t room = last - used;
        if (n > room)
            n = room;
        std::memcpy(text + used, bytes, n);
        used += n;
    };
    for (const char* f = format; *f;) {
        if (*f != '%') {
            const char* next = std::strchr(f, '%');
            const size_t n = next ? size_t(next - f) : std::strlen(f);
            put(f, n);
            f += n;
            continue;
        }
        Conversion form;
        if (!ReadConversion(f, form))
            return false;
        if (form.Type == 'G') {
            char number[GeneralTextSize];
            const char* end = FormatGeneral(number, FiniteNumber(va_arg(args, double)), form.Precision);
            put(number, size_t(end - number));
            continue;
        }
        if (form.Type == 'f') {
            char number[FixedTextSize];
            const char* end = Fixed(number, va_arg(args, double), form);
            put(number, size_t(end - number));
            continue;
        }
        switch (form.Type) {
        case '%': put("%", 1); break;
        case 'c': {
            const char c = char(va_arg(args, int));
            if (c == 0 && zeroAt == SIZE_MAX && used < last)
                zeroAt = used;
            put(&c, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s)
                return false;
            put(s, std::strlen(s));
            break;
        }
        case 'd':
        case 'i': {
            const int v = va_arg(args, int);
            char number[24];
            char* p = number;
            if (v < 0)
                *p++ = '-';
            p = Decimal(p, v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v));
            put(number, size_t(p - number));
            break;
        }
        case 'u': {
            char number[24];
            const char* end = Decimal(number, va_arg(args, unsigned));
            put(number, size_t(end - number));
            break;
        }
        case 'X': {
            char digits[24];
            put(digits, size_t(Hex(digits, va_arg(args, unsigned), form.Width, form.ZeroPad) - digits));
            break;
        }
        default: return false;
        }
    }
    text[used] = 0;
    if (length)
        *length = std::min(used, zeroAt);
    return true;
}

bool FormatPrintfLines(char* text, size_t size, const char* format, va_list args, size_t* length)
{
    if (size == 0)
        return false;
    // The text is whole while it takes at most size bytes with its line ends widened and at most
    // size - 1 before: each step below writes at most GeneralTextSize bytes or two per character
    // before the next check, well within the room of 2 * size.
    char* out = text;
    const char* const full = text + size;
    size_t lineEnds = 0;
    // Characters of a zero-terminated text up to a stop character (or its end), LF as CR LF.
    auto copy = [&](const char* from, char stop) {
        for (char c; (c = *from) != 0 && c != stop && out <= full; ++from) {
            if (c == '\n') {
                *out++ = '\r';
                ++lineEnds;
            }
            *out++ = c;
        }
        return from;
    };
    for (const char* f = format; *f && out <= full;) {
        if (*f != '%') {
            f = copy(f, '%');
            continue;
        }
        Conversion form;
        if (!ReadConversion(f, form))
            return false;
        switch (form.Type) {
        case 'G': out = FormatGeneral(out, FiniteNumber(va_arg(args, double)), form.Precision); break;
        case 'f': {
            // (The copy stops within two bytes past the room's first half, however long the number.)
            char number[FixedTextSize];
            Fixed(number, va_arg(args, double), form);
            copy(number, 0);
            break;
        }
        case '%': *out++ = '%'; break;
        case 'c': {
            const char c = char(va_arg(args, int));
            if (c == 0)
                return false;  // the text would end here: the long way cuts it
            const char one[2] = {c, 0};
            copy(one, 0);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s)
                return false;
            copy(s, 0);
            break;
        }
        case 'd':
        case 'i': {
            const int v = va_arg(args, int);
            if (v < 0)
                *out++ = '-';
            out = Decimal(out, v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v));
            break;
        }
        case 'u': out = Decimal(out, va_arg(args, unsigned)); break;
        case 'X': out = Hex(out, va_arg(args, unsigned), form.Width, form.ZeroPad); break;
        default: return false;
        }
    }
    const size_t written = size_t(out - text);
    if (written > size || written - lineEnds > size - 1)
        return false;
    *length = written;
    return true;
}
