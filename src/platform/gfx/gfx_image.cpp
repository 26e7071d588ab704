// Pixel formats, row conversion to and from ARGB, DXT blocks, surface copies, mip filtering and BMP
// saving.
#include "platform/gfx/gfx_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// Lookup table searched by format value, so the order of rows carries no meaning. The third value
// marks block-compressed formats and the last marks depth formats. For the DXT rows the bit count
// is an average over the 4x4 block: 4 bits times 16 pixels is the 8-byte DXT1 block, and 8 bits
// gives the 16-byte block. RowBytes relies on exactly these two counts. DXT1 has its alpha flag
// clear even though the block coder below handles its transparent index.
const FormatInfo kFormats[] = {
    {Format::R8G8B8, 24, false, false, false},
    {Format::A8R8G8B8, 32, false, true, false},
    {Format::X8R8G8B8, 32, false, false, false},
    {Format::R5G6B5, 16, false, false, false},
    {Format::X1R5G5B5, 16, false, false, false},
    {Format::A1R5G5B5, 16, false, true, false},
    {Format::A4R4G4B4, 16, false, true, false},
    {Format::R3G3B2, 8, false, false, false},
    {Format::A8, 8, false, true, false},
    {Format::A8R3G3B2, 16, false, true, false},
    {Format::X4R4G4B4, 16, false, false, false},
    {Format::A8B8G8R8, 32, false, true, false},
    {Format::X8B8G8R8, 32, false, false, false},
    {Format::A16B16G16R16, 64, false, true, false},
    {Format::P8, 8, false, false, false},
    {Format::L8, 8, false, false, false},
    {Format::A8L8, 16, false, true, false},
    {Format::V8U8, 16, false, false, false},
    {Format::L6V5U5, 16, false, false, false},
    {Format::D16, 16, false, false, true},
    {Format::D24S8, 32, false, false, true},
    {Format::D24X8, 32, false, false, true},
    {Format::D32, 32, false, false, true},
    {Format::Index16, 16, false, false, false},
    {Format::Index32, 32, false, false, false},
    {Format::R16F, 16, false, false, false},
    {Format::R32F, 32, false, false, false},
    {Format::A16B16G16R16F, 64, false, true, false},
    {Format::A32B32G32R32F, 128, false, true, false},
    {Format::DXT1, 4, true, false, false},
    {Format::DXT2, 8, true, true, false},
    {Format::DXT3, 8, true, true, false},
    {Format::DXT4, 8, true, true, false},
    {Format::DXT5, 8, true, true, false},
};

// Widens a channel of fewer than 8 bits to 0..255 by scaling with rounding, so zero stays 0 and
// the largest input becomes exactly 255. For 5 bits, 16 becomes (16 * 255 + 15) / 31 = 132 and 31
// becomes 255. The value must already be masked to its bit count.
inline uint32_t Expand(uint32_t v, int bits)
{
    return bits >= 8 ? v : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}
// Each channel must already be within 0..255, because nothing is masked here and a larger value
// would spill into the channel above it.
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Rebuilds the number from its bits: the exponent bias changes from 127 to 15 and the lower 13
// mantissa bits are cut off rather than rounded. 1.0 has a stored exponent of 127, which becomes
// 15, giving 0x3C00.
uint16_t FloatToHalf(float f)
{
    uint32_t x;
    std::memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000;
    int32_t exp = int32_t((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mant = x & 0x7FFFFF;
    // Magnitudes below the smallest normal half collapse to zero with the sign kept; no denormal
    // halves are produced.
    if (exp <= 0)
        return uint16_t(sign);
    // Anything too large for a half becomes infinity with its sign. NaN also lands here, since its
    // exponent is the maximum, and comes out as infinity.
    if (exp >= 31)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | (uint32_t(exp) << 10) | (mant >> 13));
}
// Handles the three exponent classes separately, because only normal values can be converted by
// rebiasing the exponent from 15 to 127 and widening the mantissa by 13 bits.
float HalfToFloat(uint16_t h)
{
    uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t x;
    // Zero and denormal halves have no implicit leading one, so the value is simply the mantissa
    // times 2 to the power -24. This path computes a float directly because most of these values
    // are normal numbers in float format.
    if (exp == 0) {
        float f = std::ldexp(float(mant), -24);
        return sign ? -f : f;
    }
    // Infinity and NaN need the largest float exponent, 255, which rebiasing 31 would not reach.
    // The mantissa is carried over so that NaN stays NaN.
    if (exp == 31)
        x = sign | 0x7F800000 | (mant << 13);
    else
        x = sign | ((exp - 15 + 127) << 23) | (mant << 13);
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}
// Clamps to 0..1 and rounds to the nearest byte, so 0.5 gives 128. The test v != v catches NaN and
// turns it into 0; converting NaN to an integer would be undefined.
inline uint32_t FloatToByte(float v)
{
    return v >= 1.0f ? 255u : (v <= 0.0f || v != v) ? 0u : uint32_t(v * 255.0f + 0.5f);
}

}  // namespace

// Returns an all-zero record for an unknown format. Callers detect that by testing the Format
// field, so a format whose value is 0 could not be told apart from a missing one.
FormatInfo GetFormatInfo(uint32_t format)
{
    for (const FormatInfo& f : kFormats)
        if (f.Format == format)
            return f;
    return FormatInfo{0, 0, false, false, false};
}

// Gives the tightly packed size of one row, or of one row of blocks for compressed formats; an
// unknown format gives 0. A DXT1 image 5 pixels wide needs (5 + 3) / 4 = 2 blocks, hence 16 bytes.
// Surfaces may use a larger pitch, which is why the copy code below steps by the locked pitch and
// not by this value.
uint32_t RowBytes(uint32_t format, uint32_t width)
{
    FormatInfo f = GetFormatInfo(format);
    if (!f.Format)
        return 0;
    if (f.Compressed)
        return std::max(1u, (width + 3) / 4) * (f.BitsPerPixel == 4 ? 8u : 16u);
    return width * f.BitsPerPixel / 8;
}

// Counts the rows that RowBytes measures: block rows for compressed formats, at least one, and
// pixel rows otherwise. A DXT image 6 pixels high has 2.
uint32_t RowCount(uint32_t format, uint32_t height)
{
    FormatInfo f = GetFormatInfo(format);
    return f.Compressed ? std::max(1u, (height + 3) / 4) : height;
}

// An unknown format yields 0 here, because RowBytes returns 0 for it even though RowCount passes
// the height through.
uint32_t ImageBytes(uint32_t format, uint32_t width, uint32_t height)
{
    return RowBytes(format, width) * RowCount(format, height);
}

// Converts one row to 8-bit ARGB, the common form through which the surface copies, scaling and
// saving pass. It returns false for a format without a case, which includes the depth, index,
// palette, bump and DXT formats. That is only found out inside the loop, so a width of 0 succeeds
// for any format. Channels the format lacks are filled in: alpha becomes 255 wherever there is
// none to read.
bool RowToArgb(uint32_t format, const void* source, uint32_t* argb, uint32_t width)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t v16 = 0, v32 = 0;
        switch (format) {
        case Format::A8R8G8B8:
            // Pixels wider than a byte are fetched with memcpy because the row pointer carries no
            // alignment guarantee, and reading through a cast pointer would also break the
            // aliasing rules.
            std::memcpy(&v32, s + x * 4, 4);
            argb[x] = v32;
            break;
        case Format::X8R8G8B8:
            std::memcpy(&v32, s + x * 4, 4);
            argb[x] = v32 | 0xFF000000u;
            break;
        case Format::A8B8G8R8:
            std::memcpy(&v32, s + x * 4, 4);
            // Alpha and green keep their places while red and blue trade theirs: 0xFF112233
            // becomes 0xFF332211.
            argb[x] = (v32 & 0xFF00FF00u) | ((v32 & 0xFF) << 16) | ((v32 >> 16) & 0xFF);
            break;
        case Format::X8B8G8R8:
            std::memcpy(&v32, s + x * 4, 4);
            argb[x] = 0xFF000000u | (v32 & 0x0000FF00u) | ((v32 & 0xFF) << 16) | ((v32 >> 16) & 0xFF);
            break;
        // The bytes lie in memory as blue, green, red, so the indices run backwards compared with
        // the arguments of Pack.
        case Format::R8G8B8: argb[x] = Pack(255, s[x * 3 + 2], s[x * 3 + 1], s[x * 3]); break;
        case Format::R5G6B5:
            std::memcpy(&v16, s + x * 2, 2);
            argb[x] = Pack(255, Expand(v16 >> 11, 5), Expand((v16 >> 5) & 63, 6), Expand(v16 & 31, 5));
            break;
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
            std::memcpy(&v16, s + x * 2, 2);
            // The condition groups as (X format or top bit set), so the unused bit of X1R5G5B5 is
            // ignored and the pixel is opaque, while A1R5G5B5 gives alpha 255 or 0.
            argb[x] = Pack(format == Format::X1R5G5B5 || (v16 & 0x8000) ? 255 : 0, Expand((v16 >> 10) & 31, 5),
                           Expand((v16 >> 5) & 31, 5), Expand(v16 & 31, 5));
            break;
        case Format::A4R4G4B4:
        case Format::X4R4G4B4:
            std::memcpy(&v16, s + x * 2, 2);
            argb[x] = Pack(format == Format::X4R4G4B4 ? 255 : Expand(v16 >> 12, 4), Expand((v16 >> 8) & 15, 4),
                           Expand((v16 >> 4) & 15, 4), Expand(v16 & 15, 4));
            break;
        case Format::A8R3G3B2:
            std::memcpy(&v16, s + x * 2, 2);
            argb[x] = Pack(v16 >> 8, Expand((v16 >> 5) & 7, 3), Expand((v16 >> 2) & 7, 3), Expand(v16 & 3, 2));
            break;
        case Format::R3G3B2:
            argb[x] = Pack(255, Expand(s[x] >> 5, 3), Expand((s[x] >> 2) & 7, 3), Expand(s[x] & 3, 2));
            break;
        // An alpha-only pixel has black as its colour.
        case Format::A8: argb[x] = uint32_t(s[x]) << 24; break;
        case Format::L8: argb[x] = Pack(255, s[x], s[x], s[x]); break;
        case Format::A8L8: argb[x] = Pack(s[x * 2 + 1], s[x * 2], s[x * 2], s[x * 2]); break;
        case Format::R32F: {
            float f;
            std::memcpy(&f, s + x * 4, 4);
            // A format with only a red channel reads as 1 in green and blue, hence the two
            // constants of 255.
            argb[x] = Pack(255, FloatToByte(f), 255, 255);
            break;
        }
        case Format::A16B16G16R16: {
            uint16_t c[4];
            std::memcpy(c, s + x * 8, 8);
            // The four words are stored red first and alpha last. Taking the high byte exactly
            // undoes the multiplication by 257 in RowFromArgb.
            argb[x] = Pack(c[3] >> 8, c[0] >> 8, c[1] >> 8, c[2] >> 8);
            break;
        }
        case Format::A16B16G16R16F: {
            uint16_t c[4];
            std::memcpy(c, s + x * 8, 8);
            argb[x] = Pack(FloatToByte(HalfToFloat(c[3])), FloatToByte(HalfToFloat(c[0])),
                           FloatToByte(HalfToFloat(c[1])), FloatToByte(HalfToFloat(c[2])));
            break;
        }
        case Format::A32B32G32R32F: {
            float c[4];
            std::memcpy(c, s + x * 16, 16);
            argb[x] = Pack(FloatToByte(c[3]), FloatToByte(c[0]), FloatToByte(c[1]), FloatToByte(c[2]));
            break;
        }
        default: return false;
        }
    }
    return true;
}

// The reverse of RowToArgb, covering the same set of formats and likewise returning false for the
// others. Narrow integer channels are cut to their top bits, not rounded. For the X formats the
// incoming alpha is still written into the unused bits; RowToArgb ignores them when reading back.
bool RowFromArgb(uint32_t format, const uint32_t* argb, void* destination, uint32_t width)
{
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t c = argb[x];
        uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        uint16_t v16;
        switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: std::memcpy(d + x * 4, &c, 4); break;
        case Format::A8B8G8R8:
        case Format::X8B8G8R8: {
            // The mask keeps alpha and green in place; red drops to the lowest byte and blue moves
            // up to bits 16 to 23.
            uint32_t v = (c & 0xFF00FF00u) | (r) | (b << 16);
            std::memcpy(d + x * 4, &v, 4);
            break;
        }
        case Format::R8G8B8:
            d[x * 3] = uint8_t(b);
            d[x * 3 + 1] = uint8_t(g);
            d[x * 3 + 2] = uint8_t(r);
            break;
        case Format::R5G6B5:
            v16 = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            std::memcpy(d + x * 2, &v16, 2);
            break;
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
            // One bit of alpha is left, so the threshold is half: 128 and above count as opaque.
            // EncodeColorBlock uses the same limit for DXT1.
            v16 = uint16_t(((a >= 128 ? 1 : 0) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            std::memcpy(d + x * 2, &v16, 2);
            break;
        case Format::A4R4G4B4:
        case Format::X4R4G4B4:
            v16 = uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
            std::memcpy(d + x * 2, &v16, 2);
            break;
        case Format::A8R3G3B2:
            v16 = uint16_t((a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6));
            std::memcpy(d + x * 2, &v16, 2);
            break;
        case Format::R3G3B2: d[x] = uint8_t(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
        case Format::A8: d[x] = uint8_t(a); break;
        // The luminance weights add up to 256, so the shift by 8 keeps the range: white gives 255
        // * 256 >> 8 = 255 and no clamp is needed.
        case Format::L8: d[x] = uint8_t((r * 54 + g * 183 + b * 19) >> 8); break;
        case Format::A8L8:
            d[x * 2] = uint8_t((r * 54 + g * 183 + b * 19) >> 8);
            d[x * 2 + 1] = uint8_t(a);
            break;
        case Format::R32F: {
            float f = r / 255.0f;
            std::memcpy(d + x * 4, &f, 4);
            break;
        }
        case Format::A16B16G16R16: {
            // Multiplying by 257 repeats the byte in both halves of the word, so 0xAB becomes
            // 0xABAB and 255 becomes the full 65535.
            uint16_t v[4] = {uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), uint16_t(a * 257)};
            std::memcpy(d + x * 8, v, 8);
            break;
        }
        case Format::A16B16G16R16F: {
            uint16_t v[4] = {FloatToHalf(r / 255.0f), FloatToHalf(g / 255.0f), FloatToHalf(b / 255.0f),
                             FloatToHalf(a / 255.0f)};
            std::memcpy(d + x * 8, v, 8);
            break;
        }
        case Format::A32B32G32R32F: {
            float v[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
            std::memcpy(d + x * 16, v, 16);
            break;
        }
        default: return false;
        }
    }
    return true;
}

// ---- DXT ------------------------------------------------------------------------------------------

namespace {

// Both the decoder and the encoder expand endpoints through this function, so the encoder picks
// its indices against the same colours that the decoder will later produce.
void Decode565(uint16_t v, int rgb[3])
{
    rgb[0] = int(Expand(v >> 11, 5));
    rgb[1] = int(Expand((v >> 5) & 63, 6));
    rgb[2] = int(Expand(v & 31, 5));
}

// Decodes the colour part of a block into 16 ARGB values (alpha 255, or 0 for DXT1's transparent).
void DecodeColorBlock(const uint8_t* b, bool dxt1, uint32_t out[16])
{
    // Endpoints are assembled byte by byte as little-endian values, independent of the alignment
    // of the block.
    uint16_t c0 = uint16_t(b[0] | (b[1] << 8)), c1 = uint16_t(b[2] | (b[3] << 8));
    int p[4][4];
    Decode565(c0, p[0]);
    Decode565(c1, p[1]);
    p[0][3] = p[1][3] = 255;
    // In DXT1 the order of the two endpoints selects the mode: c0 > c1 means four opaque colours,
    // otherwise three colours plus a transparent one. Blocks of the other DXT formats have
    // separate alpha, so they use four colours whatever the order.
    if (!dxt1 || c0 > c1) {
        for (int i = 0; i < 3; ++i) {
            // The two inner colours lie one third and two thirds of the way, with the added 1
            // rounding to nearest. Endpoint channels of 255 and 0 give 170 and 85.
            p[2][i] = (2 * p[0][i] + p[1][i] + 1) / 3;
            p[3][i] = (p[0][i] + 2 * p[1][i] + 1) / 3;
        }
        p[2][3] = p[3][3] = 255;
    } else {
        for (int i = 0; i < 3; ++i) {
            p[2][i] = (p[0][i] + p[1][i]) / 2;
            p[3][i] = 0;
        }
        p[2][3] = 255;
        p[3][3] = 0;
    }
    uint32_t bits = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 24);
    for (int i = 0; i < 16; ++i) {
        // Each pixel has a 2-bit index, with the top-left pixel in the lowest bits and the rest
        // following row by row.
        int k = (bits >> (2 * i)) & 3;
        out[i] = Pack(uint32_t(p[k][3]), uint32_t(p[k][0]), uint32_t(p[k][1]), uint32_t(p[k][2]));
    }
}

// Squared distance with green weighted most and blue least, roughly as the eye responds. The
// maximum is 7 * 255 * 255 = 455175, far below the starting value of 1 << 30 used in the search.
int ColorDistance(const int a[3], const int b[3])
{
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr * 2 + dg * dg * 4 + db * db;
}

// Works in three steps: find the colour range, order the two endpoints so that they select the
// wanted mode, then give each pixel the nearest palette entry. With dxt1Alpha set, pixels with
// alpha below 128 switch the block to the three-colour mode; without it alpha is ignored, since it
// is stored in the other half of the block.
void EncodeColorBlock(const uint32_t px[16], bool dxt1Alpha, uint8_t* out)
{
    // Endpoints: the extremes along the colour box's diagonal, a simple and stable fit.
    int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
    // Transparent pixels are left out of the range, because their colour is never shown and would
    // only pull the endpoints away from the visible pixels.
    bool anyTransparent = false;
    for (int i = 0; i < 16; ++i) {
        if (dxt1Alpha && (px[i] >> 24) < 128) {
            anyTransparent = true;
            continue;
        }
        int c[3] = {int((px[i] >> 16) & 255), int((px[i] >> 8) & 255), int(px[i] & 255)};
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::min(mn[k], c[k]);
            mx[k] = std::max(mx[k], c[k]);
        }
    }
    // The minimum is still above the maximum only when every pixel was skipped as transparent.
    // Both endpoints then become black, so the starting values are not encoded as colours.
    if (mn[0] > mx[0])
        mn[0] = mn[1] = mn[2] = mx[0] = mx[1] = mx[2] = 0;
    auto to565 = [](const int c[3]) { return uint16_t(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)); };
    uint16_t c0 = to565(mx), c1 = to565(mn);
    bool fourColor = !anyTransparent;
    if (fourColor && c0 < c1)
        std::swap(c0, c1);
    // Equal endpoints would select the three-colour mode in a DXT1 decoder. For a flat colour c0
    // stays exact and c1 drops by one, so the pixels match index 0. For black c1 cannot drop, so
    // c0 becomes 1 and the pixels match c1 at index 1.
    if (fourColor && c0 == c1) {
        // A single colour: any index 0 works; keep four-colour mode by making c0 > c1 when possible.
        if (c1 > 0)
            --c1;
        else if (c0 < 0xFFFF)
            ++c0;
    }
    // A transparent entry exists only when c0 <= c1, so the order is reversed for blocks that need
    // it. Equal endpoints already meet the condition.
    if (!fourColor && c0 > c1)
        std::swap(c0, c1);
    int p[4][3];
    Decode565(c0, p[0]);
    Decode565(c1, p[1]);
    int count = 4;
    // The palette must follow the same rule and the same rounding as DecodeColorBlock; if the two
    // differ, the chosen indices no longer stand for the nearest colours.
    if (c0 > c1) {
        for (int i = 0; i < 3; ++i) {
            p[2][i] = (2 * p[0][i] + p[1][i] + 1) / 3;
            p[3][i] = (p[0][i] + 2 * p[1][i] + 1) / 3;
        }
    } else {
        for (int i = 0; i < 3; ++i)
            p[2][i] = (p[0][i] + p[1][i]) / 2;
        // Only three entries are offered to the search, because index 3 is the transparent one in
        // this mode and an opaque pixel must not receive it.
        count = 3;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int k = 0;
        if (!fourColor && (px[i] >> 24) < 128) {
            k = 3;
        } else {
            int c[3] = {int((px[i] >> 16) & 255), int((px[i] >> 8) & 255), int(px[i] & 255)};
            int best = 1 << 30;
            for (int j = 0; j < count; ++j) {
                int d = ColorDistance(c, p[j]);
                // The strict comparison lets the lowest index win a tie.
                if (d < best) {
                    best = d;
                    k = j;
                }
            }
        }
        bits |= uint32_t(k) << (2 * i);
    }
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(bits >> (8 * i));
}

// Expands the 8-byte alpha half of DXT4 and DXT5: two endpoint bytes followed by sixteen 3-bit
// indices in 48 bits.
void DecodeAlpha5(const uint8_t* b, uint8_t out[16])
{
    int a[8];
    a[0] = b[0];
    a[1] = b[1];
    // The order of the endpoints selects the palette. With the first one larger, six values are
    // interpolated between them: for 255 and 0 the first is (6 * 255 + 3) / 7 = 219. Otherwise
    // four are interpolated and the last two entries are the fixed values 0 and 255.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i)
            a[1 + i] = ((7 - i) * a[0] + i * a[1] + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            a[1 + i] = ((5 - i) * a[0] + i * a[1] + 2) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The indices cross byte boundaries, so the six bytes are joined into one 64-bit number before
    // being cut into groups of 3 bits.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(a[(bits >> (3 * i)) & 7]);
}

// Uses the smallest and largest alpha of the block as endpoints and picks the nearest of the eight
// palette values for each pixel. It does not use the mode with fixed 0 and 255 entries for blocks
// of mixed alpha.
void EncodeAlpha5(const uint8_t alpha[16], uint8_t* out)
{
    int mn = 255, mx = 0;
    for (int i = 0; i < 16; ++i) {
        mn = std::min(mn, int(alpha[i]));
        mx = std::max(mx, int(alpha[i]));
    }
    // The larger value goes first, which makes DecodeAlpha5 choose the eight-value palette
    // computed below. When all alphas are equal the decoder takes its other mode, but every pixel
    // then has index 0, which means the first endpoint in both modes.
    out[0] = uint8_t(mx);
    out[1] = uint8_t(mn);
    int a[8];
    a[0] = mx;
    a[1] = mn;
    for (int i = 1; i < 7; ++i)
        a[1 + i] = ((7 - i) * mx + i * mn + 3) / 7;
    if (mx == mn)
        for (int i = 2; i < 8; ++i)
            a[i] = mx;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 1 << 30, k = 0;
        for (int j = 0; j < 8; ++j) {
            int d = std::abs(a[j] - alpha[i]);
            if (d < best) {
                best = d;
                k = j;
            }
        }
        bits |= uint64_t(k) << (3 * i);
    }
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(bits >> (8 * i));
}

}  // namespace

// Decodes block by block into an ARGB image. Both pitches are in bytes; the source pitch is the
// distance between rows of blocks, not rows of pixels. Returns false, leaving the output
// untouched, unless the format is one of the five DXT formats.
bool DecodeDxt(uint32_t format, const void* blocks, int32_t sourcePitch, uint32_t width, uint32_t height,
               uint32_t* argb, int32_t destPitch)
{
    if (format != Format::DXT1 && format != Format::DXT2 && format != Format::DXT3 && format != Format::DXT4 &&
        format != Format::DXT5)
        return false;
    const uint32_t blockBytes = format == Format::DXT1 ? 8 : 16;
    const uint8_t* src = static_cast<const uint8_t*>(blocks);
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        const uint8_t* row = src + size_t(by) * size_t(sourcePitch);
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            const uint8_t* b = row + bx * blockBytes;
            uint32_t px[16];
            uint8_t alpha[16];
            if (format == Format::DXT1) {
                DecodeColorBlock(b, true, px);
            } else {
                // In the 16-byte formats the alpha half comes first and the colour half starts at
                // byte 8.
                DecodeColorBlock(b + 8, false, px);
                if (format == Format::DXT2 || format == Format::DXT3) {
                    // Explicit alpha holds 4 bits per pixel, two pixels to a byte with the earlier
                    // one in the low half. Pixel 3 therefore sits in the high half of byte 1.
                    for (int i = 0; i < 16; ++i)
                        alpha[i] = uint8_t(Expand((b[i / 2] >> ((i & 1) * 4)) & 15, 4));
                } else {
                    DecodeAlpha5(b, alpha);
                }
                bool premultiplied = format == Format::DXT2 || format == Format::DXT4;
                for (int i = 0; i < 16; ++i) {
                    uint32_t c = px[i] & 0xFFFFFF;
                    if (premultiplied) {
                        uint32_t a = alpha[i];
                        // DXT2 and DXT4 store colours already multiplied by alpha, so they are
                        // divided back to give straight ARGB. With alpha 128 a stored 64 returns
                        // to (64 * 255 + 64) / 128 = 128. Compression can leave a channel above
                        // its alpha, hence the clamp, and alpha 0 has no colour to recover, so it
                        // gives black.
                        auto un = [a](uint32_t v) { return a ? std::min(255u, (v * 255 + a / 2) / a) : 0u; };
                        c = (un((c >> 16) & 255) << 16) | (un((c >> 8) & 255) << 8) | un(c & 255);
                    }
                    px[i] = (uint32_t(alpha[i]) << 24) | c;
                }
            }
            for (uint32_t y = 0; y < 4; ++y) {
                uint32_t py = by * 4 + y;
                // Blocks at the right and bottom edges may reach past the image. Their extra
                // pixels are dropped so that nothing is written outside the destination.
                if (py >= height)
                    break;
                uint32_t* drow =
                    reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + size_t(py) * size_t(destPitch));
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t pxx = bx * 4 + x;
                    if (pxx < width)
                        drow[pxx] = px[y * 4 + x];
                }
            }
        }
    }
    return true;
}

// The reverse of DecodeDxt, with the same meaning of the pitches: the destination pitch steps over
// rows of blocks. Takes straight ARGB and premultiplies it itself for DXT2 and DXT4.
bool EncodeDxt(uint32_t format, const uint32_t* argb, int32_t sourcePitch, uint32_t width, uint32_t height,
               void* blocks, int32_t destPitch)
{
    if (format != Format::DXT1 && format != Format::DXT2 && format != Format::DXT3 && format != Format::DXT4 &&
        format != Format::DXT5)
        return false;
    const uint32_t blockBytes = format == Format::DXT1 ? 8 : 16;
    uint8_t* dst = static_cast<uint8_t*>(blocks);
    bool premultiply = format == Format::DXT2 || format == Format::DXT4;
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            uint32_t px[16];
            uint8_t alpha[16];
            for (uint32_t y = 0; y < 4; ++y) {
                // Partial blocks are filled by repeating the last row and column, which adds no
                // foreign colours to the endpoint search. With a width of 5, the second block
                // takes all four of its columns from column 4.
                uint32_t sy = std::min(by * 4 + y, height - 1);
                const uint32_t* srow = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(argb) +
                                                                         size_t(sy) * size_t(sourcePitch));
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t c = srow[std::min(bx * 4 + x, width - 1)];
                    if (premultiply) {
                        // The multiplication must come before the block is encoded, so that
                        // endpoints and indices are fitted to the colours actually stored. A
                        // channel of 255 with alpha 128 becomes 128.
                        uint32_t a = c >> 24;
                        c = (c & 0xFF000000u) | ((((c >> 16) & 255) * a / 255) << 16) |
                            ((((c >> 8) & 255) * a / 255) << 8) | ((c & 255) * a / 255);
                    }
                    px[y * 4 + x] = c;
                    alpha[y * 4 + x] = uint8_t(c >> 24);
                }
            }
            uint8_t* b = dst + size_t(by) * size_t(destPitch) + bx * blockBytes;
            if (format == Format::DXT1) {
                EncodeColorBlock(px, true, b);
            } else {
                if (format == Format::DXT2 || format == Format::DXT3) {
                    // Packs two 4-bit alphas into each byte, the even pixel in the low half,
                    // matching the order in which DecodeDxt reads them. The low 4 bits are cut
                    // off, so alpha 200 is stored as 12 and reads back as 204.
                    for (int i = 0; i < 8; ++i)
                        b[i] = uint8_t((alpha[2 * i] >> 4) | (alpha[2 * i + 1] & 0xF0));
                } else {
                    EncodeAlpha5(alpha, b);
                }
                EncodeColorBlock(px, false, b + 8);
            }
        }
    }
    return true;
}

// ---- surfaces ---------------------------------------------------------------------------------------

namespace {

// Reads a whole surface into ARGB pixels.
Code ReadSurface(Surface* s, std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height)
{
    SurfaceDesc desc;
    Code hr = s->GetDesc(&desc);
    if (hr < 0)
        return hr;
    width = desc.Width;
    height = desc.Height;
    // Resized before the lock, so a failed allocation cannot leave the surface locked.
    pixels.assign(size_t(width) * height, 0);
    LockedRect lr;
    hr = s->LockRect(&lr, nullptr, Lock::ReadOnly);
    if (hr < 0)
        return hr;
    bool ok = true;
    FormatInfo f = GetFormatInfo(desc.Format);
    if (f.Compressed) {
        ok = DecodeDxt(desc.Format, lr.Bits, lr.Pitch, width, height, pixels.data(), int32_t(width * 4));
    } else {
        for (uint32_t y = 0; y < height && ok; ++y)
            ok = RowToArgb(desc.Format, static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                           &pixels[size_t(y) * width], width);
    }
    // The conversion result is kept in ok instead of returning at once, so the surface is unlocked
    // even when its format cannot be converted.
    s->UnlockRect();
    return ok ? result::Ok : result::InvalidCall;
}

// Rejects empty and inverted rectangles as well as those outside the surface. The checks on left
// and top come first: together with left < right they ensure that right and bottom are positive
// before the casts to unsigned.
bool RectOk(const Rect& r, uint32_t w, uint32_t h)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= w &&
           uint32_t(r.bottom) <= h;
}

// Reads a whole surface into ARGB pixels and takes the rectangle (the whole surface when none is given);
// a rectangle that does not lie within the surface is an invalid call.
Code ReadSurfaceRect(Surface* s, const Rect* rect, std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height,
                     Rect& taken)
{
    Code hr = ReadSurface(s, pixels, width, height);
    if (hr < 0)
        return hr;
    taken = rect ? *rect : Rect{0, 0, int32_t(width), int32_t(height)};
    return RectOk(taken, width, height) ? result::Ok : result::InvalidCall;
}

}  // namespace

// Scales the source to the size of the target rectangle in a temporary ARGB image, then converts
// that into the locked destination. The pitch is in bytes and the source is straight ARGB.
// Unsupported formats and misaligned rectangles are rejected only after scaling, but before the
// destination is locked, so its contents are unchanged in those cases.
Code LoadSurfaceFromArgb(Surface* destination, const Rect* destRect, const uint32_t* argb, int32_t pitch,
                         uint32_t width, uint32_t height, uint32_t filter)
{
    if (!destination || !argb || width == 0 || height == 0)
        return result::InvalidCall;
    SurfaceDesc dd;
    Code hr = destination->GetDesc(&dd);
    if (hr < 0)
        return hr;
    Rect dr = destRect ? *destRect : Rect{0, 0, int32_t(dd.Width), int32_t(dd.Height)};
    if (!RectOk(dr, dd.Width, dd.Height))
        return result::InvalidCall;
    const uint32_t dw = uint32_t(dr.right - dr.left), dh = uint32_t(dr.bottom - dr.top);
    // Scale into a temporary image of the rectangle's size.
    std::vector<uint32_t> scaled(size_t(dw) * dh);
    // With equal sizes the nearest-pixel path maps each position to itself, since x * width / dw
    // is x, so it serves as an exact copy whatever filter was requested.
    bool linear = filter != ImageFilter::None && filter != ImageFilter::Point && !(dw == width && dh == height);
    auto at = [&](uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(argb) + size_t(y) * size_t(pitch))[x];
    };
    for (uint32_t y = 0; y < dh; ++y) {
        for (uint32_t x = 0; x < dw; ++x) {
            if (!linear) {
                // The products are formed in 64 bits because a position times a size can exceed 32
                // bits.
                scaled[size_t(y) * dw + x] = at(std::min(width - 1, uint32_t(uint64_t(x) * width / dw)),
                                                std::min(height - 1, uint32_t(uint64_t(y) * height / dh)));
                continue;
            }
            // One shrinking axis is enough to choose averaging. If the other axis grows, its box
            // would be empty, so the end is forced to at least one pixel past the start. Shrinking
            // 5 columns to 2 gives the boxes 0..1 and 2..4, which cover each source column once.
            if (dw < width || dh < height) {
                // Shrinking: average the source box.
                uint32_t x0 = uint32_t(uint64_t(x) * width / dw),
                         x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * width / dw));
                uint32_t y0 = uint32_t(uint64_t(y) * height / dh),
                         y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * height / dh));
                uint32_t sum[4] = {}, n = 0;
                for (uint32_t sy = y0; sy < y1 && sy < height; ++sy)
                    for (uint32_t sx = x0; sx < x1 && sx < width; ++sx, ++n) {
                        uint32_t c = at(sx, sy);
                        for (int k = 0; k < 4; ++k)
                            sum[k] += (c >> (8 * k)) & 255;
                    }
                uint32_t c = 0;
                // Each of the four bytes is averaged separately with rounding. Colour is not
                // weighted by alpha, so transparent pixels contribute their colour too.
                for (int k = 0; k < 4; ++k)
                    c |= ((sum[k] + n / 2) / std::max(n, 1u)) << (8 * k);
                scaled[size_t(y) * dw + x] = c;
            } else {
                // Pixel centres are aligned, which needs the half-pixel shifts. Enlarging 2
                // columns to 4 puts x = 0 at -0.25 and x = 1 at 0.25.
                float fx = (x + 0.5f) * width / dw - 0.5f, fy = (y + 0.5f) * height / dh - 0.5f;
                // Positions before the first centre are negative, and a plain cast would round
                // them towards zero. With floor, -0.25 gives column -1 and a fraction of 0.75;
                // both neighbours are then clamped to column 0, which extends the edge.
                int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                float tx = fx - ix, ty = fy - iy;
                auto clampx = [&](int v) { return uint32_t(std::clamp(v, 0, int(width) - 1)); };
                auto clampy = [&](int v) { return uint32_t(std::clamp(v, 0, int(height) - 1)); };
                uint32_t c00 = at(clampx(ix), clampy(iy)), c10 = at(clampx(ix + 1), clampy(iy));
                uint32_t c01 = at(clampx(ix), clampy(iy + 1)), c11 = at(clampx(ix + 1), clampy(iy + 1));
                uint32_t c = 0;
                for (int k = 0; k < 4; ++k) {
                    float v = ((c00 >> (8 * k)) & 255) * (1 - tx) * (1 - ty) +
                              ((c10 >> (8 * k)) & 255) * tx * (1 - ty) + ((c01 >> (8 * k)) & 255) * (1 - tx) * ty +
                              ((c11 >> (8 * k)) & 255) * tx * ty;
                    c |= uint32_t(std::clamp(int(v + 0.5f), 0, 255)) << (8 * k);
                }
                scaled[size_t(y) * dw + x] = c;
            }
        }
    }
    FormatInfo f = GetFormatInfo(dd.Format);
    if (!f.Format || f.Depth)
        return result::InvalidCall;
    // Blocks cannot be written partially from their middle, so the left and top edges must be
    // multiples of 4. Joining the two with OR tests the low bits of both at once.
    if (f.Compressed && ((dr.left | dr.top) & 3))
        return result::InvalidCall;
    // Only the target rectangle is locked, and the writes below start at the returned pointer, so
    // it must address the rectangle's top-left pixel or block.
    LockedRect lr;
    hr = destination->LockRect(&lr, &dr, 0);
    if (hr < 0)
        return hr;
    bool ok = true;
    if (f.Compressed)
        ok = EncodeDxt(dd.Format, scaled.data(), int32_t(dw * 4), dw, dh, lr.Bits, lr.Pitch);
    else
        for (uint32_t y = 0; y < dh && ok; ++y)
            ok = RowFromArgb(dd.Format, &scaled[size_t(y) * dw], static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                             dw);
    destination->UnlockRect();
    return ok ? result::Ok : result::InvalidCall;
}

namespace {

// The copy between two uncompressed surfaces of rectangles of one size: row by row through one row
// of ARGB, as the general path below would give, without reading the whole source or scaling. False
// when the copy is not of that kind (the general path then does it, and reports what is wrong).
bool CopyRowsDirectly(Surface* destination, const Rect* destRect, Surface* source, const Rect* sourceRect, Code& hr)
{
    // A copy within one surface would need two locks on it at once, and overlapping rows could be
    // overwritten before being read. The general path reads everything into memory first.
    if (destination == source)
        return false;
    SurfaceDesc sd, dd;
    if (source->GetDesc(&sd) < 0 || destination->GetDesc(&dd) < 0)
        return false;
    const Rect sr = sourceRect ? *sourceRect : Rect{0, 0, int32_t(sd.Width), int32_t(sd.Height)};
    const Rect dr = destRect ? *destRect : Rect{0, 0, int32_t(dd.Width), int32_t(dd.Height)};
    // Only equal sizes qualify, which is also why no filter is needed: the general path would copy
    // such pixels unchanged.
    if (!RectOk(sr, sd.Width, sd.Height) || !RectOk(dr, dd.Width, dd.Height) ||
        sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top)
        return false;
    const FormatInfo sf = GetFormatInfo(sd.Format), df = GetFormatInfo(dd.Format);
    if (!sf.Format || !df.Format || sf.Compressed || df.Compressed || sf.Depth || df.Depth)
        return false;
    LockedRect sl, dl;
    // From here on a failure is final and is reported through hr with a true result, rather than
    // tried again by the general path.
    if (hr = source->LockRect(&sl, &sr, Lock::ReadOnly); hr < 0)
        return true;
    if (hr = destination->LockRect(&dl, &dr, 0); hr < 0) {
        // The source is already locked at this point and must be released before leaving.
        source->UnlockRect();
        return true;
    }
    const uint32_t w = uint32_t(sr.right - sr.left), h = uint32_t(sr.bottom - sr.top);
    std::vector<uint32_t> row(w);
    bool ok = true;
    // The first row that fails to convert ends the loop, and both locks are still released below.
    // This covers formats that are in the table but have no row conversion, such as P8.
    for (uint32_t y = 0; y < h && ok; ++y)
        ok = RowToArgb(sd.Format, static_cast<const uint8_t*>(sl.Bits) + size_t(y) * sl.Pitch, row.data(), w) &&
             RowFromArgb(dd.Format, row.data(), static_cast<uint8_t*>(dl.Bits) + size_t(y) * dl.Pitch, w);
    destination->UnlockRect();
    source->UnlockRect();
    hr = ok ? result::Ok : result::InvalidCall;
    return true;
}

}  // namespace

// Tries the direct row copy first; otherwise reads the whole source into ARGB and hands the chosen
// part to LoadSurfaceFromArgb for scaling and conversion.
Code LoadSurfaceFromSurface(Surface* destination, const Rect* destRect, Surface* source, const Rect* sourceRect,
                            uint32_t filter)
{
    if (!destination || !source)
        return result::InvalidCall;
    if (Code hr = result::Ok; CopyRowsDirectly(destination, destRect, source, sourceRect, hr))
        return hr;
    std::vector<uint32_t> pixels;
    uint32_t w, h;
    Rect sr;
    if (Code hr = ReadSurfaceRect(source, sourceRect, pixels, w, h, sr); hr < 0)
        return hr;
    const uint32_t sw = uint32_t(sr.right - sr.left), sh = uint32_t(sr.bottom - sr.top);
    // Passes a pointer to the rectangle's first pixel with the pitch of the full image, so the
    // part is used in place without another copy. The index is valid because ReadSurfaceRect has
    // already rejected empty or outlying rectangles.
    return LoadSurfaceFromArgb(destination, destRect, &pixels[size_t(sr.top) * w + sr.left], int32_t(w * 4), sw, sh,
                               filter);
}

// Rebuilds the mip levels below sourceLevel, each from the one directly above it, for all six
// faces of a cube texture. The levels must therefore go in ascending order. When sourceLevel is
// the last level there is nothing to do and the call succeeds. A failure stops the work at once,
// leaving the levels already written as they are.
Code FilterTexture(BaseTexture* texture, uint32_t sourceLevel)
{
    if (!texture)
        return result::InvalidCall;
    const uint32_t levels = texture->GetLevelCount();
    const uint32_t faces = texture->GetType() == ResourceType::CubeTexture ? 6 : 1;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = sourceLevel + 1; level < levels; ++level) {
            // Both start as null so that the releases below can tell which surfaces were obtained,
            // even when the second request fails.
            Surface *src = nullptr, *dst = nullptr;
            Code hr;
            if (faces == 1) {
                auto* t = static_cast<Texture*>(texture);
                hr = t->GetSurfaceLevel(level - 1, &src);
                if (hr >= 0)
                    hr = t->GetSurfaceLevel(level, &dst);
            } else {
                auto* t = static_cast<CubeTexture*>(texture);
                hr = t->GetCubeMapSurface(face, level - 1, &src);
                if (hr >= 0)
                    hr = t->GetCubeMapSurface(face, level, &dst);
            }
            if (hr >= 0)
                hr = LoadSurfaceFromSurface(dst, nullptr, src, nullptr, ImageFilter::Box);
            // The references taken for this step are dropped before the result is checked, so the
            // early return does not leak them.
            if (src)
                src->Release();
            if (dst)
                dst->Release();
            if (hr < 0)
                return hr;
        }
    }
    return result::Ok;
}

// Writes a 24-bit uncompressed BMP; alpha is dropped. BMP and DIB produce the same file, including
// the file header. The surface is read before the file is opened, so an invalid rectangle or
// unreadable format does not create or truncate anything. A write error returns Fail and leaves
// the partial file behind.
Code SaveSurfaceToFile(const char* path, uint32_t fileFormat, Surface* surface, const Rect* rect)
{
    if (!path || !surface)
        return result::InvalidCall;
    if (fileFormat != ImageFileFormat::BMP && fileFormat != ImageFileFormat::DIB)
        return result::NotAvailable;
    std::vector<uint32_t> pixels;
    uint32_t w, h;
    Rect r;
    if (Code hr = ReadSurfaceRect(surface, rect, pixels, w, h, r); hr < 0)
        return hr;
    const uint32_t ow = uint32_t(r.right - r.left), oh = uint32_t(r.bottom - r.top);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint32_t rowBytes = (ow * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * oh;
    uint8_t header[54] = {};
    // Writes the fields byte by byte, giving the little-endian order that BMP requires on any
    // host.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54 + dataBytes);
    // Pixel data begins right after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, ow);
    // A positive height declares the rows to be stored bottom-up, which the loop below must
    // follow.
    put32(22, oh);
    header[26] = 1;
    header[28] = 24;
    put32(34, dataBytes);
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return result::Fail;
    bool ok = std::fwrite(header, 1, 54, f) == 54;
    // One buffer serves all rows. Its padding bytes start at zero and are never overwritten by the
    // pixel loop.
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t y = 0; y < oh && ok; ++y) {
        const uint32_t* src = &pixels[size_t(r.bottom - 1 - y) * w + r.left];  // bottom-up rows
        for (uint32_t x = 0; x < ow; ++x) {
            row[x * 3] = uint8_t(src[x]);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x] >> 16);
        }
        ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
    }
    // The close stands first so that it runs even after a failed write. Its own result matters as
    // well, since buffered data may only reach the disk at this point.
    ok = (std::fclose(f) == 0) && ok;
    return ok ? result::Ok : result::Fail;
}

}  // namespace gfx
