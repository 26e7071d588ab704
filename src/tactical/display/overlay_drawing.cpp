// Screen-space marks and the display's small geometric rules (see overlay_drawing.h).
#include "tactical/display/overlay_drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "platform/gfx/gfx_constants.h"

namespace {

// Works out the corner points of flat screen marks and draws them, and holds a few helpers for the
// ships' labels. Each Draw function fills a small local array of points and passes it to
// DrawMarks, which packs the colour once, copies the points into a temporary vertex buffer and
// issues a single draw call. The matrix, rectangle, serial number and text helpers need no device
// and share no state.
struct MarkVertex {
    float X, Y, Z, Rhw;
    uint32_t Colour;
};
// The format has to match MarkVertex field by field: four position floats, then the packed colour.
// Changing one without the other makes the device misread the vertices.
constexpr uint32_t MarkVertexFVF = gfx::FVF::XYZRHW | gfx::FVF::Diffuse;

// Draws the points as lines or one triangle list, untextured and unlit.
void DrawMarks(DSpace* ds, const float (*points)[2], int32_t count, uint32_t type, const float colour[4])
{
    if (!ds || count <= 0)
        return;
    DDynVertexBuffer buffer(ds, count, MarkVertexFVF, sizeof(MarkVertex), false);
    auto* v = static_cast<MarkVertex*>(buffer.Lock(0, count));
    if (!v)
        return;
    const uint32_t c = OverlayColour(colour);
    for (int32_t i = 0; i < count; ++i)
        v[i] = {points[i][0], points[i][1], 0.0f, 1.0f, c};
    buffer.Unlock();
    // Only these two states are saved and put back at the end. Stage 0 stays disabled and the
    // vertex format stays set, so whatever draws next must choose its own.
    uint32_t lighting = 0, cull = 0;
    ds->GetRenderState(gfx::RenderState::Lighting, &lighting);
    ds->GetRenderState(gfx::RenderState::CullMode, &cull);
    ds->SetRenderState(gfx::RenderState::Lighting, 0);
    ds->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
    ds->DisableStage(0);
    ds->SetFVF(MarkVertexFVF);
    ds->SetStream(0, buffer.Buffer, sizeof(MarkVertex));
    // A line takes two points and a triangle three, so the ring's 48 points give 24 lines. A type
    // other than LineList is counted as triangles.
    const uint32_t primitives = type == gfx::PrimitiveType::LineList ? uint32_t(count / 2) : uint32_t(count / 3);
    ds->DrawPrimitive(type, 0, primitives);
    ds->SetStream(0, nullptr, 0);
    ds->SetRenderState(gfx::RenderState::Lighting, lighting);
    ds->SetRenderState(gfx::RenderState::CullMode, cull);
}

}  // namespace

uint32_t OverlayColour(const float colour[4])
{
    auto byte = [](float v) {
        // The negated comparison sends a NaN channel to 0 along with the negative ones. A value of
        // 0.5 gives 127.5, which rounds to 128.
        if (!(v > 0.0f))
            return 0u;
        return uint32_t(std::lround(std::min(v, 1.0f) * 255.0f));
    };
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

int32_t CornerBracketPoints(float x0, float y0, float x1, float y1, float s, float out[16][2])
{
    // Capping each arm at half the side keeps neighbouring brackets from overlapping: in a
    // rectangle 60 wide and 200 high with s = 40, the horizontal arms are 30 and the vertical ones
    // 40. The directions below point inward only when x0 <= x1 and y0 <= y1.
    const float sx = std::min(s, std::fabs(x1 - x0) * 0.5f);
    const float sy = std::min(s, std::fabs(y1 - y0) * 0.5f);
    const float corners[4][4] = {
        {x0, y0, 1, 1},
        {x1, y0, -1, 1},
        {x0, y1, 1, -1},
        {x1, y1, -1, -1},
    };
    int32_t n = 0;
    for (const auto& c : corners) {
        out[n][0] = c[0];
        out[n++][1] = c[1];
        out[n][0] = c[0] + c[2] * sx;
        out[n++][1] = c[1];
        out[n][0] = c[0];
        out[n++][1] = c[1];
        out[n][0] = c[0];
        out[n++][1] = c[1] + c[3] * sy;
    }
    return n;
}

int32_t SideTickPoints(float x0, float y0, float x1, float y1, float s, float out[8][2])
{
    const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
    const float ticks[8][2] = {
        {mx, y0}, {mx, y0 + s}, {mx, y1}, {mx, y1 - s}, {x0, my}, {x0 + s, my}, {x1, my}, {x1 - s, my},
    };
    for (int32_t i = 0; i < 8; ++i) {
        out[i][0] = ticks[i][0];
        out[i][1] = ticks[i][1];
    }
    return 8;
}

void DrawCornerBrackets(DSpace* ds, float x0, float y0, float x1, float y1, float s, const float colour[4])
{
    float points[16][2];
    DrawMarks(ds, points, CornerBracketPoints(x0, y0, x1, y1, s, points), gfx::PrimitiveType::LineList, colour);
}

void DrawSideTicks(DSpace* ds, float x0, float y0, float x1, float y1, float s, const float colour[4])
{
    float points[8][2];
    DrawMarks(ds, points, SideTickPoints(x0, y0, x1, y1, s, points), gfx::PrimitiveType::LineList, colour);
}

void DrawCornerTriangle(DSpace* ds, float x, float y, float s, const float colour[4])
{
    const float points[3][2] = {{x - s, y}, {x, y - s}, {x, y}};
    DrawMarks(ds, points, 3, gfx::PrimitiveType::TriangleList, colour);
}

void DrawRing(DSpace* ds, float x, float y, float radius, const float colour[4])
{
    constexpr int32_t Segments = 24;
    float points[2 * Segments][2];
    for (int32_t i = 0; i < Segments; ++i) {
        // Each segment spans 15 degrees and stores both of its ends, because a line list shares no
        // points between lines.
        const float a0 = 6.2831853f * float(i) / Segments, a1 = 6.2831853f * float(i + 1) / Segments;
        points[2 * i][0] = x + radius * std::cos(a0);
        points[2 * i][1] = y + radius * std::sin(a0);
        points[2 * i + 1][0] = x + radius * std::cos(a1);
        points[2 * i + 1][1] = y + radius * std::sin(a1);
    }
    DrawMarks(ds, points, 2 * Segments, gfx::PrimitiveType::LineList, colour);
}

Matrix MatrixShrinkToward(const Matrix& m, const Vec3& p, float f)
{
    // At f = 0.25 a point 8 units from p ends up 6 units away. The cap leaves at least a hundredth
    // of the size; a negative f is not limited and enlarges.
    f = std::min(f, 0.99f);
    return m * MatrixTranslation(-p) * MatrixScaling(1.0f - f) * MatrixTranslation(p);
}

MarkRect ShipMarkRect(float x0, float y0, float x1, float y1, float unit, float distance, bool classZero)
{
    MarkRect r{x0, y0, x1, y1, 0};
    if (classZero && distance > 0.0f) {
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        // The box supplies only the centre here. With unit 1 and distance 2000 the half side is
        // 20; at 20000 it is 2, and the minimum below then widens the square to 20 and sets both
        // bits.
        const float half = unit / distance * 40000.0f;
        r = {cx - half, cy - half, cx + half, cy + half, 0};
    }
    const float least = 20.0f * unit;
    if (r.X1 - r.X0 < least) {
        const float c = (r.X0 + r.X1) * 0.5f;
        r.X0 = c - least * 0.5f;
        r.X1 = c + least * 0.5f;
        r.Enlarged |= 1;
    }
    if (r.Y1 - r.Y0 < least) {
        const float c = (r.Y0 + r.Y1) * 0.5f;
        r.Y0 = c - least * 0.5f;
        r.Y1 = c + least * 0.5f;
        r.Enlarged |= 2;
    }
    return r;
}

uint32_t ShipSerialNumber(const char* name)
{
    uint32_t n = 0;
    if (!name)
        return 0;
    // The pairs overlap, so "ABC" gives 0x4241 XOR 0x4342 = 0x0103. A single character has no pair
    // and yields 0, and the result fits in 16 bits.
    for (size_t i = 0; name[i] && name[i + 1]; ++i)
        n ^= uint32_t(uint8_t(name[i])) | uint32_t(uint8_t(name[i + 1])) << 8;
    return n;
}

std::string FormatSerialLine(const char* pattern, uint32_t number, size_t limit)
{
    std::string out;
    bool used = false;
    for (const char* p = pattern ? pattern : ""; *p && out.size() < limit; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // A number directive: flags "0" or "-", a width of at most two digits, then d, i or u.
        const char* q = p + 1;
        bool zero = false, left = false;
        // Leading zeros are taken as flags, so "%05d" with 42 sets zero, reads width 5 and gives
        // 00042. When both flags are present, left alignment wins and the padding is spaces.
        while (*q == '0' || *q == '-') {
            zero |= *q == '0';
            left |= *q == '-';
            ++q;
        }
        int width = 0, digits = 0;
        while (std::isdigit(uint8_t(*q)) && digits < 2) {
            width = width * 10 + (*q - '0');
            ++q;
            ++digits;
        }
        if (!used && (*q == 'd' || *q == 'i' || *q == 'u')) {
            std::string value = std::to_string(number);
            if (int(value.size()) < width) {
                const std::string pad(size_t(width) - value.size(), zero && !left ? '0' : ' ');
                value = left ? value + pad : pad + value;
            }
            out += value;
            used = true;
            p = q;
            continue;
        }
        // Only the percent sign is added and p stays on it, so the characters after it are copied
        // as ordinary text. A second number directive and a percent sign at the end of the pattern
        // also come here.
        out += '%';  // any other directive is text
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}
