// Numbers as text without printf (see number_text.h). Decimal digits of a double come from exact
// integer arithmetic: the value m * 2^e is scaled by a power of ten in 128 bits, so the rounding to
// the precision (to nearest, ties to even, as printf rounds) sees the exact remainder.
#include "basic/files/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using U128 = unsigned __int128;

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// The decimal digits of value (no sign) at text; returns the end.
char* Decimal(char* text, uint64_t value)
{
    char digits[20];
    char* p = digits + sizeof digits;
    while (value >= 100) {
        const uint64_t pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, DigitPairs + pair * 2, 2);
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, DigitPairs + value * 2, 2);
    } else {
        *--p = char('0' + value);
    }
    const size_t n = size_t(digits + sizeof digits - p);
    std::memcpy(text, p, n);
    return text + n;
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
        if (-k > MaxPow10)
            return false;
        numerator = m;
        divisor = Power.Ten[-k];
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
    U128 quotient, remainder, halfDivisor;
    if (divisor == 1) {
        quotient = numerator >> shift;
        remainder = numerator - (quotient << shift);
        halfDivisor = shift ? U128(1) << (shift - 1) : 0;
    } else {
        if (shift > 0 && (divisor >> (127 - shift)) != 0)
            return false;
        divisor <<= shift;
        quotient = numerator / divisor;
        remainder = numerator - quotient * divisor;
        // 2 * remainder against the divisor, without overflow: the divisor is a power of ten times a
        // power of two, even unless it is 1 (which leaves no remainder).
        halfDivisor = divisor >> 1;
    }
    if (quotient > U128(UINT64_MAX))
        return false;
    whole = uint64_t(quotient);
    rest = remainder == 0 ? Exact : remainder < halfDivisor ? BelowHalf : remainder == halfDivisor ? Half : AboveHalf;
    return true;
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
    // The decimal exponent of 2^floor(log2(magnitude)) is the value's own or one below it: scaled for
    // it, the whole part has the precision's digits or one more, which a division by ten takes off.
    const int log2 = e + 63 - __builtin_clzll(m);
    int x = log2 >= 0 ? int((uint64_t(log2) * 78913) >> 18) : -int((uint64_t(-log2) * 78913 + 262143) >> 18);
    uint64_t digits = 0;
    Rest rest = Exact;
    if (!Scaled(m, e, precision - 1 - x, digits, rest))
        return Fallback(text, value, precision);
    const uint64_t low = uint64_t(Power.Ten[precision - 1]), high = uint64_t(Power.Ten[precision]);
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
    if (digits == high) {
        digits = low;
        ++x;
    }
    // The precision's digits, then without the trailing zeros (printf's "%G" drops them). Digits are
    // copied 24 at a time: both buffers have room beyond what counts.
    char d[48];
    for (int i = precision; i > 0;) {
        if (i >= 2) {
            std::memcpy(d + i - 2, DigitPairs + (digits % 100) * 2, 2);
            digits /= 100;
            i -= 2;
        } else {
            d[--i] = char('0' + digits);
        }
    }
    int count = precision;
    while (count > 1 && d[count - 1] == '0')
        --count;
    if (x >= -4 && x < precision) {
        if (x >= 0) {
            const int whole = x + 1;  // whole-part digits, the missing ones are zeros
            std::memcpy(out, d, 24);
            if (count <= whole) {
                for (int i = count; i < whole; ++i)
                    out[i] = '0';
                out += whole;
            } else {
                out += whole;
                *out++ = '.';
                std::memcpy(out, d + whole, 24);
                out += count - whole;
            }
        } else {
            std::memcpy(out, "0.00000", 8);
            out += 1 - x;
            std::memcpy(out, d, 24);
            out += count;
        }
    } else {
        *out++ = d[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, d + 1, 24);
            out += count - 1;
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
        ++f;
        bool zeroPad = false;
        if (*f == '0') {
            zeroPad = true;
            ++f;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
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
        const char conversion = *f;
        if (!conversion)
            return false;
        ++f;
        if (conversion == 'G') {
            if (zeroPad || width)
                return false;
            char number[GeneralTextSize];
            const char* end = FormatGeneral(number, va_arg(args, double), precision < 0 ? 6 : precision);
            put(number, size_t(end - number));
            continue;
        }
        // Everything else: no precision nor modifier; a width only with zeros, for "%X".
        if (precision >= 0 || longModifier || ((zeroPad || width) && conversion != 'X') || width > 16)
            return false;
        switch (conversion) {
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
            static constexpr char Hex[] = "0123456789ABCDEF";
            unsigned v = va_arg(args, unsigned);
            char digits[8];
            int n = 0;
            do {
                digits[7 - n++] = Hex[v & 15];
                v >>= 4;
            } while (v);
            const char fill = zeroPad ? '0' : ' ';
            for (int i = n; i < width; ++i)
                put(&fill, 1);
            put(digits + 8 - n, size_t(n));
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
