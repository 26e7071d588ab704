#include "gui_images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

struct Rgba {
    float R, G, B, A;
};

const std::map<std::string, Rgba>& Colours()
{
    static const std::map<std::string, Rgba> colours = {
        {"normal", {0.20f, 0.34f, 0.52f, 1}}, {"hover", {0.32f, 0.52f, 0.78f, 1}}, {"sel", {0.22f, 0.62f, 0.42f, 1}},
        {"dis", {0.30f, 0.31f, 0.33f, 1}},    {"load", {0.70f, 0.48f, 0.16f, 1}},  {"low", {0.55f, 0.22f, 0.20f, 1}},
        {"grey", {0.45f, 0.47f, 0.50f, 1}},   {"white", {0.92f, 0.94f, 0.96f, 1}}, {"yellow", {0.92f, 0.84f, 0.22f, 1}},
        {"orange", {0.92f, 0.52f, 0.16f, 1}}, {"red", {0.86f, 0.20f, 0.18f, 1}},   {"blue", {0.26f, 0.52f, 0.92f, 1}},
        {"green", {0.26f, 0.80f, 0.34f, 1}},
    };
    return colours;
}

void Put(RgbaImage& img, int x, int y, Rgba c)
{
    uint8_t* p = img.At(x, y);
    const float v[4] = {c.R, c.G, c.B, c.A};
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(std::clamp(v[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

Rgba Shade(Rgba c, float f) { return {c.R * f, c.G * f, c.B * f, c.A}; }
Rgba Mix(Rgba a, Rgba b, float t)
{
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

// The panel colour of frames and bars: a dark, slightly transparent blue-grey shaded by the colour.
Rgba PanelFill(Rgba tint) { return Mix({0.08f, 0.10f, 0.14f, 0.88f}, tint, 0.25f); }
Rgba Rim(Rgba tint) { return Mix({0.62f, 0.70f, 0.80f, 1.0f}, tint, 0.35f); }

// A frame or bar piece: the fill with a 2-pixel rim along the outer sides named.
void Piece(RgbaImage& img, Rgba tint, bool left, bool top, bool right, bool bottom)
{
    const int w = img.Width, h = img.Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dl = left ? x : 99, dt = top ? y : 99, dr = right ? w - 1 - x : 99, db = bottom ? h - 1 - y : 99;
            const int d = std::min(std::min(dl, dt), std::min(dr, db));
            // A flat fill, so that tiled pieces join without seams.
            Rgba c = PanelFill(tint);
            if (d == 0)
                c = Shade(Rim(tint), 0.7f);
            else if (d == 1)
                c = Rim(tint);
            // Rounded outer corners: the corner pixel itself is left out.
            if ((left || right) && (top || bottom) && ((left && x == 0) || (right && x == w - 1)) &&
                ((top && y == 0) || (bottom && y == h - 1)))
                c.A = 0;
            Put(img, x, y, c);
        }
}

void Button(RgbaImage& img, Rgba c)
{
    const int w = img.Width, h = img.Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
            Rgba p = Shade(c, 1.15f - 0.4f * float(y) / float(std::max(h - 1, 1)));
            if (edge)
                p = x == 0 || y == 0 ? Mix(c, {1, 1, 1, 1}, 0.5f) : Shade(c, 0.45f);
            if (corner)
                p.A = 0;
            Put(img, x, y, p);
        }
}

void Icon(RgbaImage& img, Rgba c)
{
    const float cx = (img.Width - 1) * 0.5f, cy = (img.Height - 1) * 0.5f, r = std::min(cx, cy);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const float d = std::hypot(x - cx, y - cy) / std::max(r, 0.5f);
            Rgba p = d < 0.75f ? Shade(c, 1.1f - 0.3f * d) : d < 1.0f ? Shade(c, 0.5f) : Rgba{0, 0, 0, 0};
            Put(img, x, y, p);
        }
}

// A triangle pointing up, down, left or right, on a button face.
void Arrow(RgbaImage& img, Rgba c, char dir)
{
    Button(img, Shade(c, 0.7f));
    const int w = img.Width, h = img.Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = (x + 0.5f) / w - 0.5f, v = (y + 0.5f) / h - 0.5f;  // -0.5..0.5
            if (dir == 'd')
                v = -v;
            if (dir == 'l' || dir == 'r') {
                std::swap(u, v);
                if (dir == 'r')
                    v = -v;
            }
            // Apex at the top: the half-width grows from the apex downwards.
            if (v > -0.28f && v < 0.22f && std::fabs(u) < (v + 0.28f) * 0.7f)
                Put(img, x, y, Mix(c, {1, 1, 1, 1}, 0.6f));
        }
}

void Gauge(RgbaImage& img, Rgba c)
{
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const float t = float(y) / float(std::max(img.Height - 1, 1));
            Put(img, x, y, Shade(c, 1.2f - 0.6f * std::fabs(t - 0.35f) * 2));
        }
}

void Glow(RgbaImage& img, Rgba c)
{
    const float cx = (img.Width - 1) * 0.5f, cy = (img.Height - 1) * 0.5f;
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const float d = std::hypot((x - cx) / std::max(cx, 0.5f), (y - cy) / std::max(cy, 0.5f));
            Rgba p = c;
            p.A = std::pow(std::max(0.0f, 1.0f - d), 2.0f);
            Put(img, x, y, p);
        }
}

// The menu screens' emblem: a ring around a star of four points, with a row of wing strokes on
// either side, all with soft edges on a clear ground.
void Logo(RgbaImage& img, Rgba c)
{
    const float w = float(img.Width), h = float(img.Height);
    const float cx = (w - 1) * 0.5f, cy = (h - 1) * 0.5f, r = h * 0.40f;
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const float dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
            float a = 0;
            a = std::max(a, 1.0f - std::fabs(d - r) / 2.0f);  // the ring
            // The star: its arms narrow from the centre to the ring.
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            if (d < r)
                a = std::max(a,
                             1.0f - std::min(ax * r / std::max(r - ay, 0.5f), ay * r / std::max(r - ax, 0.5f)) / 2.5f);
            // Wing strokes: slanted bars that shorten away from the ring.
            const float side = ax - r - 6;
            if (side > 0 && ay < h * 0.3f) {
                const int bar = int(side / 10);
                const float len = w * 0.5f - r - 6 - bar * 10;
                const float slant = std::fmod(side + dy * 0.5f + 1000, 10.0f);
                if (bar < 12 && len > 0 && ay < h * 0.3f * (1.0f - bar / 12.0f))
                    a = std::max(a, slant < 5.0f ? 0.85f : 0.0f);
            }
            if (a <= 0)
                continue;
            Rgba p = Mix(c, {1, 1, 1, 1}, 0.35f * a);
            p.A = std::clamp(a, 0.0f, 1.0f);
            Put(img, x, y, p);
        }
}

// A jagged bolt of light across the picture, bright in the middle, fading to its ends.
void Bolt(RgbaImage& img, Rgba c)
{
    const float w = float(img.Width), h = float(img.Height);
    for (int x = 0; x < img.Width; ++x) {
        const float t = x / std::max(w - 1, 1.0f);
        const float zig = std::fabs(std::fmod(t * 7.0f, 2.0f) - 1.0f);  // 0..1 saw
        const float line = h * (0.2f + 0.6f * zig);
        const float fade = std::sin(t * 3.14159265f);
        for (int y = 0; y < img.Height; ++y) {
            const float a = std::max(0.0f, 1.0f - std::fabs(y - line) / 1.5f) * fade;
            if (a <= 0)
                continue;
            Rgba p = Mix(c, {1, 1, 1, 1}, 0.5f);
            p.A = a;
            Put(img, x, y, p);
        }
    }
}

void Grid(RgbaImage& img, Rgba c)
{
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            Rgba p = c;
            p.A = x == 0 || y == 0 ? 0.5f : 0.0f;
            Put(img, x, y, p);
        }
}

// A selection highlight, repeated over a row: an even wash of the colour with a faint line every other
// pixel row, so that it reads as a lit band rather than as lines of its own.
void Highlight(RgbaImage& img, Rgba c)
{
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            Rgba p = c;
            p.A = y % 2 == 0 ? 0.34f : 0.26f;
            Put(img, x, y, p);
        }
}

// A speaker's face for the mission dialogs, one frame of its animation (frame 0 to 68, the last
// three digits of the path): talking frames 0 to 29 open the mouth in turns, silent frames 30 to 68
// keep it shut and blink now and then; the head sways a little from frame to frame. The colour
// tints the uniform.
void Face(RgbaImage& img, Rgba c, int frame)
{
    const int w = img.Width, h = img.Height;
    const float sway = std::sin(float(frame) * 0.7f) * 0.03f * float(w);
    const float cx = 0.5f * float(w) + sway, cy = 0.42f * float(h);
    const float rx = 0.27f * float(w), ry = 0.33f * float(h);
    const bool talking = frame < 30;
    const float mouth = talking ? std::fabs(std::sin(float(frame) * 1.3f)) * 0.07f * float(h) : 0.0f;
    const bool blink = !talking && frame % 10 == 7;
    const Rgba skin{0.86f, 0.68f, 0.54f, 1}, hair{0.22f, 0.15f, 0.10f, 1}, eye{0.10f, 0.12f, 0.16f, 1};
    const Rgba back{0.05f, 0.08f, 0.12f, 1}, uniform = Mix(Shade(c, 0.7f), {0.1f, 0.1f, 0.12f, 1}, 0.3f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float dx = (fx - cx) / rx, dy = (fy - cy) / ry;
            Rgba p = back;
            // Shoulders in the uniform's colour.
            const float sx = (fx - 0.5f * float(w)) / (0.48f * float(w)), sy = (fy - float(h)) / (0.3f * float(h));
            if (sx * sx + sy * sy < 1.0f)
                p = uniform;
            if (dx * dx + dy * dy < 1.0f) {
                p = Shade(skin, 0.85f + 0.15f * (1.0f - dx * dx));
                if (dy < -0.45f)
                    p = hair;  // the hair over the forehead
                // Eyes at a third of the face's width either side.
                for (float ex : {-0.38f, 0.38f}) {
                    const float ux = (dx - ex) / 0.14f, uy = (dy + 0.12f) / (blink ? 0.03f : 0.1f);
                    if (ux * ux + uy * uy < 1.0f)
                        p = eye;
                }
                // The mouth: a line, or open while talking.
                const float my = cy + 0.45f * ry;
                if (std::fabs(fx - cx) < 0.32f * rx && fy >= my - 0.8f - mouth * 0.5f && fy <= my + 0.8f + mouth * 0.5f)
                    p = mouth > 0.5f && std::fabs(fy - my) < mouth * 0.5f - 0.5f ? Rgba{0.30f, 0.06f, 0.06f, 1}
                                                                                 : Rgba{0.45f, 0.18f, 0.16f, 1};
            }
            Put(img, x, y, p);
        }
}

// ---- the command icons: a symbol of the order on a disc -------------------------------------------

// A shape of a symbol as a signed distance (negative inside) in symbol units: the symbol spans -1..1
// across the disc, x to the right and y downwards.
struct P2 {
    float X, Y;
};

float Len(float x, float y) { return std::sqrt(x * x + y * y); }

float SegmentDist(P2 p, P2 a, P2 b, float halfWidth)
{
    const float bx = b.X - a.X, by = b.Y - a.Y, px = p.X - a.X, py = p.Y - a.Y;
    const float t = std::clamp((px * bx + py * by) / std::max(bx * bx + by * by, 1e-6f), 0.0f, 1.0f);
    return Len(px - bx * t, py - by * t) - halfWidth;
}

float BoxDist(P2 p, P2 c, float hx, float hy)
{
    const float dx = std::fabs(p.X - c.X) - hx, dy = std::fabs(p.Y - c.Y) - hy;
    return Len(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}

float RingDist(P2 p, P2 c, float r, float halfWidth) { return std::fabs(Len(p.X - c.X, p.Y - c.Y) - r) - halfWidth; }

float DiscDist(P2 p, P2 c, float r) { return Len(p.X - c.X, p.Y - c.Y) - r; }

// A filled triangle (corners in either winding): the largest distance outside its three edges.
float TriangleDist(P2 p, P2 a, P2 b, P2 c)
{
    const P2 v[3] = {a, b, c};
    const float area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    const float sign = area < 0 ? -1.0f : 1.0f;
    float d = -1e9f;
    for (int i = 0; i < 3; ++i) {
        const P2 e0 = v[i], e1 = v[(i + 1) % 3];
        const float ex = e1.X - e0.X, ey = e1.Y - e0.Y, l = std::max(Len(ex, ey), 1e-6f);
        const float cross = ex * (p.Y - e0.Y) - ey * (p.X - e0.X);  // positive inside for positive area
        d = std::max(d, -sign * cross / l);
    }
    return d;
}

// The arrow from a to b with its head at b.
float ArrowDist(P2 p, P2 a, P2 b, float halfWidth, float head)
{
    const float dx = b.X - a.X, dy = b.Y - a.Y, l = std::max(Len(dx, dy), 1e-6f);
    const float ux = dx / l, uy = dy / l;
    const P2 base{b.X - ux * head, b.Y - uy * head};
    const P2 left{base.X - uy * head * 0.8f, base.Y + ux * head * 0.8f};
    const P2 right{base.X + uy * head * 0.8f, base.Y - ux * head * 0.8f};
    return std::min(SegmentDist(p, a, base, halfWidth), TriangleDist(p, left, right, b));
}

float Angle(P2 p, P2 c) { return std::atan2(p.Y - c.Y, p.X - c.X); }

// The digits 1 and 2, drawn in strokes within the box of the given centre and half height.
float DigitDist(char digit, P2 p, P2 c, float h, float w)
{
    if (digit == '1')
        return std::min({SegmentDist(p, {c.X + 0.1f * h, c.Y - h}, {c.X + 0.1f * h, c.Y + h}, w),
                         SegmentDist(p, {c.X + 0.1f * h, c.Y - h}, {c.X - 0.35f * h, c.Y - 0.55f * h}, w),
                         SegmentDist(p, {c.X - 0.35f * h, c.Y + h}, {c.X + 0.5f * h, c.Y + h}, w)});
    // A 2: the upper bow, the stroke down to the lower left and the foot.
    const P2 bow{c.X, c.Y - 0.45f * h};
    const float r = 0.5f * h;
    const float upper = Angle(p, bow) < 0.6f ? RingDist(p, bow, r, w) : 1e9f;
    return std::min({upper, SegmentDist(p, {bow.X + r * 0.83f, bow.Y + r * 0.56f}, {c.X - 0.5f * h, c.Y + h}, w),
                     SegmentDist(p, {c.X - 0.5f * h, c.Y + h}, {c.X + 0.55f * h, c.Y + h}, w)});
}

// A briefing's page: a frame with lines of text, at the centre and half sizes given.
float PageDist(P2 p, P2 c, float hx, float hy, int lines, float w)
{
    float d = std::fabs(BoxDist(p, c, hx, hy)) - w;
    for (int i = 0; i < lines; ++i) {
        const float y = c.Y - hy + (i + 1) * 2.0f * hy / float(lines + 1);
        d = std::min(d, SegmentDist(p, {c.X - hx + 0.28f, y}, {c.X + hx - 0.28f, y}, w * 0.8f));
    }
    return d;
}

// The campaign commands of the star map's bar, one symbol each: the diary an open book, the mission's
// movie a screen with a play mark, the briefing a page of text (the briefing's first and second part
// a page with the figure 1 or 2), the fleet three ships in a wedge, the mission a flag, and the way
// back to the galaxy a return arrow.
float StarMapSymbolDist(const std::string& name, P2 p)
{
    constexpr float w = 0.1f;  // half the stroke width
    if (name == "diary") {
        // Two pages leaning from the spine, each with a cut of three lines.
        float d = 1e9f;
        for (const float side : {-1.0f, 1.0f}) {
            const P2 a{side * 0.08f, -0.42f}, b{side * 0.86f, -0.56f}, c{side * 0.86f, 0.5f}, e{side * 0.08f, 0.64f};
            float page = std::min(TriangleDist(p, a, b, c), TriangleDist(p, a, c, e));
            for (const float y : {-0.22f, 0.04f, 0.3f})
                page = std::max(page, -SegmentDist(p, {side * 0.26f, y}, {side * 0.7f, y - 0.04f}, 0.055f));
            d = std::min(d, page);
        }
        return d;
    }
    if (name == "movie")
        return std::min(std::fabs(BoxDist(p, {0, 0}, 0.82f, 0.6f)) - w,
                        TriangleDist(p, {-0.24f, -0.34f}, {-0.24f, 0.34f}, {0.36f, 0}));
    if (name == "brief")
        return PageDist(p, {0, 0}, 0.6f, 0.82f, 3, w);
    if (name == "brief1" || name == "brief2")
        return std::min(PageDist(p, {-0.42f, -0.1f}, 0.44f, 0.72f, 3, w),
                        DigitDist(name.back(), p, {0.5f, 0.1f}, 0.72f, w * 1.2f));
    if (name == "fleet") {
        // Three ships pointing up: the leader ahead, two behind it.
        const P2 ships[3] = {{0, -0.34f}, {-0.54f, 0.4f}, {0.54f, 0.4f}};
        float d = 1e9f;
        for (const P2 c : ships)
            d = std::min(d, TriangleDist(p, {c.X, c.Y - 0.42f}, {c.X - 0.3f, c.Y + 0.3f}, {c.X + 0.3f, c.Y + 0.3f}));
        return d;
    }
    if (name == "mission")
        return std::min(SegmentDist(p, {-0.45f, -0.8f}, {-0.45f, 0.85f}, w),
                        TriangleDist(p, {-0.45f, -0.8f}, {0.78f, -0.42f}, {-0.45f, -0.04f}));
    if (name == "back")
        return std::min(SegmentDist(p, {0.62f, -0.7f}, {0.62f, 0.22f}, w),
                        ArrowDist(p, {0.62f, 0.22f}, {-0.8f, 0.22f}, w, 0.4f));
    return 1e9f;
}

// The symbols by name; a large distance (nothing) for an unknown one.
float SymbolDist(const std::string& name, P2 p)
{
    constexpr float w = 0.085f;  // half the stroke width
    if (name == "idle")
        return std::min(BoxDist(p, {-0.2f, 0}, 0.1f, 0.38f), BoxDist(p, {0.2f, 0}, 0.1f, 0.38f));
    if (name == "close")
        return std::min(ArrowDist(p, {-0.55f, 0}, {0.3f, 0}, w, 0.28f), DiscDist(p, {0.52f, 0}, 0.12f));
    if (name == "hold")
        return std::min(std::fabs(BoxDist(p, {0, 0}, 0.36f, 0.36f)) - w, DiscDist(p, {0, 0}, 0.12f));
    if (name == "flee") {
        float d = 1e9f;
        for (float x : {0.05f, 0.4f})
            d = std::min(
                {d, SegmentDist(p, {x, -0.38f}, {x - 0.36f, 0}, w), SegmentDist(p, {x - 0.36f, 0}, {x, 0.38f}, w)});
        return d;
    }
    if (name == "drain") {
        // A shield's arc with a falling arrow through it.
        const float arc = Angle(p, {0, 0.1f}) < -0.25f ? RingDist(p, {0, 0.1f}, 0.5f, w) : 1e9f;
        return std::min(arc, ArrowDist(p, {0, -0.5f}, {0, 0.5f}, w, 0.25f));
    }
    if (name == "cross") {
        float d = std::min(RingDist(p, {0, 0}, 0.36f, w * 0.8f), DiscDist(p, {0, 0}, 0.1f));
        d = std::min(
            {d, SegmentDist(p, {0, -0.6f}, {0, -0.22f}, w * 0.8f), SegmentDist(p, {0, 0.22f}, {0, 0.6f}, w * 0.8f)});
        return std::min(
            {d, SegmentDist(p, {-0.6f, 0}, {-0.22f, 0}, w * 0.8f), SegmentDist(p, {0.22f, 0}, {0.6f, 0}, w * 0.8f)});
    }
    if (name == "destroy")
        return std::min(SegmentDist(p, {-0.4f, -0.4f}, {0.4f, 0.4f}, w * 1.2f),
                        SegmentDist(p, {-0.4f, 0.4f}, {0.4f, -0.4f}, w * 1.2f));
    if (name == "artillery") {
        // A shell's arc from the lower left to a burst at the lower right.
        const float arc = p.Y < 0.25f ? RingDist(p, {0, 0.45f}, 0.55f, w) : 1e9f;
        return std::min(arc, DiscDist(p, {0.5f, 0.38f}, 0.16f));
    }
    if (name == "special") {
        const float d = std::min(TriangleDist(p, {-0.14f, 0}, {0.14f, 0}, {0, -0.62f}),
                                 TriangleDist(p, {-0.14f, 0}, {0.14f, 0}, {0, 0.62f}));
        return std::min({d, TriangleDist(p, {0, -0.14f}, {0, 0.14f}, {-0.62f, 0}),
                         TriangleDist(p, {0, -0.14f}, {0, 0.14f}, {0.62f, 0})});
    }
    if (name == "recon") {
        // An eye: two arcs meeting at the corners, and the pupil.
        const float upper = p.Y <= 0.02f ? RingDist(p, {0, 0.45f}, 0.75f, w) : 1e9f;
        const float lower = p.Y >= -0.02f ? RingDist(p, {0, -0.45f}, 0.75f, w) : 1e9f;
        return std::min({upper, lower, DiscDist(p, {0, 0}, 0.16f)});
    }
    if (name == "guard")
        return std::min(BoxDist(p, {0, -0.2f}, 0.36f, 0.2f), TriangleDist(p, {-0.36f, 0}, {0.36f, 0}, {0, 0.52f}));
    if (name == "longrange") {
        // Waves from a point on the left.
        const P2 o{-0.5f, 0};
        float d = DiscDist(p, o, 0.12f);
        if (std::fabs(Angle(p, o)) < 0.7f)
            for (float r : {0.38f, 0.66f, 0.94f})
                d = std::min(d, RingDist(p, o, r, w * 0.8f));
        return d;
    }
    if (name == "jump")
        return std::min(ArrowDist(p, {0, 0.3f}, {0, -0.55f}, w, 0.3f), SegmentDist(p, {-0.4f, 0.5f}, {0.4f, 0.5f}, w));
    if (name == "stealth") {
        // A broken ring.
        const float a = Angle(p, {0, 0}) + 3.14159265f;
        return std::fmod(a, 0.7854f) < 0.45f ? RingDist(p, {0, 0}, 0.42f, w) : 1e9f;
    }
    if (name == "home")
        return std::min(TriangleDist(p, {-0.48f, -0.02f}, {0.48f, -0.02f}, {0, -0.5f}),
                        std::max(BoxDist(p, {0, 0.26f}, 0.32f, 0.26f), -BoxDist(p, {0, 0.34f}, 0.1f, 0.2f)));
    if (name == "evade") {
        const P2 z[5] = {{-0.55f, 0.2f}, {-0.25f, -0.25f}, {0.05f, 0.2f}, {0.35f, -0.25f}, {0.55f, 0.05f}};
        float d = 1e9f;
        for (int i = 0; i + 1 < 5; ++i)
            d = std::min(d, SegmentDist(p, z[i], z[i + 1], w));
        return d;
    }
    if (name == "transfer")
        return std::min(ArrowDist(p, {-0.55f, -0.22f}, {0.55f, -0.22f}, w, 0.24f),
                        ArrowDist(p, {0.55f, 0.22f}, {-0.55f, 0.22f}, w, 0.24f));
    if (name == "attack")
        return TriangleDist(p, {-0.4f, -0.45f}, {-0.4f, 0.45f}, {0.5f, 0});
    if (name == "patrol") {
        // A circle of flight with its arrowhead.
        const float a = Angle(p, {0, 0});
        const float ring = a < 2.2f || a > 2.9f ? RingDist(p, {0, 0}, 0.42f, w) : 1e9f;
        return std::min(ring, TriangleDist(p, {-0.6f, -0.12f}, {-0.24f, -0.12f}, {-0.42f, 0.18f}));
    }
    return 1e9f;
}

// A command's icon: a dark disc with a rim in the colour and the order's symbol in light on it. The
// disc leans to the lower right, leaving the upper left corner to the button's key caption.
void CommandIcon(RgbaImage& img, Rgba c, const std::string& symbol)
{
    const float cx = img.Width * 0.58f - 0.5f, cy = img.Height * 0.58f - 0.5f;
    const float r = std::max(std::min(img.Width, img.Height) * 0.42f, 0.5f);
    const Rgba light = Mix(c, {1, 1, 1, 1}, 0.55f);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const float u = (x - cx) / r, v = (y - cy) / r;
            const float d = Len(u, v);
            if (d >= 1.0f) {
                Put(img, x, y, {0, 0, 0, 0});
                continue;
            }
            Rgba p = d > 0.86f ? c : Shade(c, 0.32f);
            p.A = std::clamp((1.0f - d) * r, 0.0f, 1.0f);  // a soft outer edge
            // Coverage of the symbol from its distance, over about one pixel.
            const float cover = std::clamp(0.5f - SymbolDist(symbol, {u, v}) * r, 0.0f, 1.0f);
            if (cover > 0.0f) {
                const float a = p.A;
                p = Mix(p, light, cover);
                p.A = a;
            }
            Put(img, x, y, p);
        }
}

// A symbol alone, in the colour on a clear ground, with a dark rim of about a pixel and a half so that
// it stands out on any button face; the button tints it.
void GlyphIcon(RgbaImage& img, Rgba c, const std::string& symbol)
{
    const float cx = (img.Width - 1) * 0.5f, cy = (img.Height - 1) * 0.5f;
    const float r = std::max(std::min(img.Width, img.Height) * 0.5f - 0.5f, 0.5f);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const float d = StarMapSymbolDist(symbol, {(x - cx) / r, (y - cy) / r}) * r;  // in pixels
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            const float rim = std::clamp(2.0f - d, 0.0f, 1.0f);
            Rgba p = Mix({0.02f, 0.03f, 0.05f, 1}, c, cover);
            p.A = std::max(cover, 0.85f * rim);
            Put(img, x, y, p);
        }
}
}  // namespace

bool ReadGuiImageList(const std::string& text, std::vector<GuiImageSpec>& out, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream fields(line);
        GuiImageSpec spec;
        if (!(fields >> spec.Path >> spec.Width >> spec.Height >> spec.Style >> spec.Colour) || spec.Width < 1 ||
            spec.Width > 1024 || spec.Height < 1 || spec.Height > 1024) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        out.push_back(spec);
    }
    return true;
}

bool DrawGuiImage(const GuiImageSpec& spec, RgbaImage& out)
{
    const auto colour = Colours().find(spec.Colour);
    if (colour == Colours().end())
        return false;
    const Rgba c = colour->second;
    out.Width = spec.Width;
    out.Height = spec.Height;
    out.Pixels.assign(size_t(spec.Width) * spec.Height * 4, 0);
    const std::string& s = spec.Style;
    // Which outer sides of a frame or bar piece carry the rim.
    static const std::map<std::string, std::array<bool, 4>> pieces = {
        {"frame-tl", {true, true, false, false}},  {"frame-t", {false, true, false, false}},
        {"frame-tr", {false, true, true, false}},  {"frame-l", {true, false, false, false}},
        {"frame-c", {false, false, false, false}}, {"frame-r", {false, false, true, false}},
        {"frame-bl", {true, false, false, true}},  {"frame-b", {false, false, false, true}},
        {"frame-br", {false, false, true, true}},  {"bar-l", {true, true, false, true}},
        {"bar-m", {false, true, false, true}},     {"bar-r", {false, true, true, true}},
        {"bar-t", {true, true, true, false}},      {"bar-v", {true, false, true, false}},
        {"bar-b", {true, false, true, true}},      {"panel", {true, true, true, true}},
    };
    if (const auto p = pieces.find(s); p != pieces.end()) {
        Piece(out, c, p->second[0], p->second[1], p->second[2], p->second[3]);
    } else if (s == "button") {
        Button(out, c);
    } else if (s == "icon") {
        Icon(out, c);
    } else if (s.rfind("cmd-", 0) == 0) {
        static const char* const symbols[] = {
            "idle",  "close",     "hold", "flee",    "drain", "cross", "destroy",  "artillery", "special", "recon",
            "guard", "longrange", "jump", "stealth", "home",  "evade", "transfer", "attack",    "patrol"};
        if (std::find(std::begin(symbols), std::end(symbols), s.substr(4)) == std::end(symbols))
            return false;
        CommandIcon(out, c, s.substr(4));
    } else if (s.rfind("glyph-", 0) == 0) {
        static const char* const glyphs[] = {"diary", "movie", "brief", "brief1", "brief2", "fleet", "mission", "back"};
        if (std::find(std::begin(glyphs), std::end(glyphs), s.substr(6)) == std::end(glyphs))
            return false;
        GlyphIcon(out, c, s.substr(6));
    } else if (s == "arrow-up" || s == "arrow-down" || s == "arrow-left" || s == "arrow-right") {
        Arrow(out, c, s[6]);
    } else if (s == "gauge") {
        Gauge(out, c);
    } else if (s == "glow") {
        Glow(out, c);
    } else if (s == "logo") {
        Logo(out, c);
    } else if (s == "bolt") {
        Bolt(out, c);
    } else if (s == "grid") {
        Grid(out, c);
    } else if (s == "highlight") {
        Highlight(out, c);
    } else if (s == "face") {
        const size_t digits = spec.Path.find_last_not_of("0123456789");
        const int frame = digits + 1 < spec.Path.size() ? std::atoi(spec.Path.c_str() + digits + 1) : 0;
        Face(out, c, frame);
    } else if (s == "fill") {
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                Put(out, x, y, c);
    } else {
        return false;
    }
    return true;
}
