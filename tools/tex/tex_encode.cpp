#include "tex_encode.h"

#include <algorithm>
#include <bit>
#include <cstring>

RgbaImage HalveImage(const RgbaImage& image)
{
    RgbaImage out;
    out.Width = std::max(1, image.Width / 2);
    out.Height = std::max(1, image.Height / 2);
    out.Pixels.resize(size_t(out.Width) * out.Height * 4);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) {
            int x0 = std::min(2 * x, image.Width - 1), x1 = std::min(2 * x + 1, image.Width - 1);
            int y0 = std::min(2 * y, image.Height - 1), y1 = std::min(2 * y + 1, image.Height - 1);
            for (int c = 0; c < 4; ++c) {
                int sum = image.At(x0, y0)[c] + image.At(x1, y0)[c] + image.At(x0, y1)[c] + image.At(x1, y1)[c];
                out.At(x, y)[c] = uint8_t((sum + 2) / 4);
            }
        }
    return out;
}

uint16_t FloatToHalf(float value)
{
    uint32_t f = std::bit_cast<uint32_t>(value);
    uint32_t sign = (f >> 16) & 0x8000;
    int exp = int((f >> 23) & 0xFF);
    uint32_t mant = f & 0x7FFFFF;
    if (exp == 255)
        return uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));
    int e = exp - 127 + 15;
    if (e >= 31)
        return uint16_t(sign | 0x7C00);
    if (e <= 0) {
        if (e < -10)
            return uint16_t(sign);
        mant |= 0x800000;
        int shift = 14 - e;
        uint32_t half = mant >> shift;
        uint32_t rest = mant & ((1u << shift) - 1), mid = 1u << (shift - 1);
        if (rest > mid || (rest == mid && (half & 1)))
            ++half;
        return uint16_t(sign | half);
    }
    uint32_t half = sign | uint32_t(e) << 10 | mant >> 13;
    uint32_t rest = mant & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half;  // may carry into the exponent, which is the correct rounding
    return uint16_t(half);
}

namespace {

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

int Luminance(const uint8_t* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000; }

uint16_t Pack565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
void Unpack565(uint16_t c, int out[3])
{
    int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = r << 3 | r >> 2;
    out[1] = g << 2 | g >> 4;
    out[2] = b << 3 | b >> 2;
}

// One 8-byte colour block: the endpoints are the two block colours farthest apart along the
// block's luminance, each pixel takes the nearest of the four palette colours.
void EncodeColourBlock(const uint8_t px[16][4], uint8_t* out)
{
    int lo = 0, hi = 0;
    for (int i = 1; i < 16; ++i) {
        if (Luminance(px[i]) < Luminance(px[lo]))
            lo = i;
        if (Luminance(px[i]) > Luminance(px[hi]))
            hi = i;
    }
    uint16_t c0 = Pack565(px[hi][0], px[hi][1], px[hi][2]);
    uint16_t c1 = Pack565(px[lo][0], px[lo][1], px[lo][2]);
    if (c0 < c1)
        std::swap(c0, c1);
    Put16(out, c0);
    Put16(out + 2, c1);
    uint32_t bits = 0;
    if (c0 != c1) {
        int p[4][3];
        Unpack565(c0, p[0]);
        Unpack565(c1, p[1]);
        for (int c = 0; c < 3; ++c) {
            p[2][c] = (2 * p[0][c] + p[1][c]) / 3;
            p[3][c] = (p[0][c] + 2 * p[1][c]) / 3;
        }
        for (int i = 0; i < 16; ++i) {
            int best = 0, bestDist = 1 << 30;
            for (int k = 0; k < 4; ++k) {
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += (px[i][c] - p[k][c]) * (px[i][c] - p[k][c]);
                if (d < bestDist) {
                    bestDist = d;
                    best = k;
                }
            }
            bits |= uint32_t(best) << (2 * i);
        }
    }
    Put32(out + 4, bits);
}

// Explicit 4-bit alpha (DXT2, DXT3).
void EncodeExplicitAlpha(const uint8_t px[16][4], uint8_t* out)
{
    for (int i = 0; i < 16; i += 2)
        out[i / 2] = uint8_t((px[i][3] * 15 + 127) / 255 | ((px[i + 1][3] * 15 + 127) / 255) << 4);
}

// Interpolated alpha (DXT4, DXT5) in the eight-value mode (a0 > a1), or a constant block.
void EncodeInterpolatedAlpha(const uint8_t px[16][4], uint8_t* out)
{
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max<int>(a0, px[i][3]);
        a1 = std::min<int>(a1, px[i][3]);
    }
    std::memset(out, 0, 8);
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    if (a0 == a1)
        return;  // every index 0 selects a0
    int palette[8] = {a0, a1};
    for (int k = 1; k < 7; ++k)
        palette[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        for (int k = 1; k < 8; ++k)
            if (std::abs(palette[k] - px[i][3]) < std::abs(palette[best] - px[i][3]))
                best = k;
        bits |= uint64_t(best) << (3 * i);
    }
    for (int b = 0; b < 6; ++b)
        out[2 + b] = uint8_t(bits >> (8 * b));
}

void EncodePixel(const uint8_t* p, int format, uint8_t* out)
{
    int r = p[0], g = p[1], b = p[2], a = p[3];
    switch (format) {
    case 0: Put16(out, Pack565(r, g, b)); break;
    case 1: Put16(out, uint32_t(a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    case 2: Put16(out, uint32_t(a) << 8 | (r >> 5) << 5 | (g >> 5) << 2 | b >> 6); break;
    case 3:
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        out[3] = 0xFF;
        break;
    case 4:
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        out[3] = uint8_t(a);
        break;
    case 5: out[0] = uint8_t(Luminance(p)); break;
    case 11:
        out[0] = uint8_t(int8_t(r - 128));
        out[1] = uint8_t(int8_t(g - 128));
        break;
    case 12: {
        uint32_t u = uint32_t((r - 128) >> 3) & 31, v = uint32_t((g - 128) >> 3) & 31, l = uint32_t(b >> 2);
        Put16(out, u | v << 5 | l << 10);
        break;
    }
    case 13:
        for (int c = 0; c < 4; ++c)
            Put16(out + 2 * c, FloatToHalf(p[c] / 255.0f));
        break;
    case 14:
        for (int c = 0; c < 4; ++c)
            Put32(out + 4 * c, std::bit_cast<uint32_t>(p[c] / 255.0f));
        break;
    case 15:
        for (int c = 0; c < 4; ++c)
            Put16(out + 2 * c, uint32_t(p[c]) * 257);
        break;
    }
}

}  // namespace

TexLevelData EncodeLevel(const RgbaImage& image, int format)
{
    const TexFormatInfo& f = TexFormats[format];
    TexLevelData level;
    if (f.Bits > 0) {
        int bpp = f.Bits / 8;
        level.Rows = uint16_t(image.Height);
        level.RowBytes = uint16_t(image.Width * bpp);
        level.Bytes.resize(size_t(level.Rows) * level.RowBytes);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                EncodePixel(image.At(x, y), format, &level.Bytes[size_t(y) * level.RowBytes + size_t(x) * bpp]);
        return level;
    }
    int bw = (image.Width + 3) / 4, bh = (image.Height + 3) / 4;
    level.Rows = uint16_t(bh);
    level.RowBytes = uint16_t(bw * f.BlockBytes);
    level.Bytes.resize(size_t(level.Rows) * level.RowBytes);
    const bool premultiply = format == 7 || format == 9;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            uint8_t px[16][4];
            for (int i = 0; i < 16; ++i) {
                // Pixels beyond the image repeat its last column and row.
                const uint8_t* s =
                    image.At(std::min(bx * 4 + i % 4, image.Width - 1), std::min(by * 4 + i / 4, image.Height - 1));
                for (int c = 0; c < 4; ++c)
                    px[i][c] = s[c];
                if (premultiply)
                    for (int c = 0; c < 3; ++c)
                        px[i][c] = uint8_t((s[c] * s[3] + 127) / 255);
            }
            uint8_t* out = &level.Bytes[size_t(by) * level.RowBytes + size_t(bx) * f.BlockBytes];
            if (format == 6) {
                EncodeColourBlock(px, out);
            } else {
                if (format == 7 || format == 8)
                    EncodeExplicitAlpha(px, out);
                else
                    EncodeInterpolatedAlpha(px, out);
                EncodeColourBlock(px, out + 8);
            }
        }
    return level;
}

void AddFormat(TexFileContent& content, const RgbaImage& image, int format, int levels)
{
    content.Width = image.Width;
    content.Height = image.Height;
    auto& out = content.Formats[format];
    out.clear();
    RgbaImage level = image;
    for (int i = 0;; ++i) {
        out.push_back(EncodeLevel(level, format));
        bool last = levels > 0 ? i + 1 >= levels : (level.Width == 1 && level.Height == 1);
        if (last)
            break;
        level = HalveImage(level);
    }
}
