/*
 * Computes the pictures from formulas alone: no input files, no random source, only fixed seeds.
 * DrawFlareImages hands a colour function either to Draw, for one picture, or to Sheet, for a grid
 * of animation frames. Both start from Blank and go through Fill, which calls the function at each
 * pixel's centre and stores the result with Put, where floats become bytes. The soft, irregular
 * shapes come from Clouds, which sums Noise, which blends values of Hash. Nothing is shared
 * between pictures, so one can be changed without touching another.
 */
#include "flare_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr float Pi = 3.14159265f;

// A colour whose 0..1 range maps to bytes 0..255. Values may go beyond that range while a picture
// is worked out, because Byte clamps them when they are stored.
struct Rgba {
    float r, g, b, a;
};

// All bytes start at zero, transparent black, and that is what a sheet cell without a frame keeps.
// The cast comes first so that the whole product is computed in size_t.
RgbaImage Blank(int w, int h)
{
    RgbaImage img;
    img.Width = w;
    img.Height = h;
    img.Pixels.assign(size_t(w) * h * 4, 0);
    return img;
}

// Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

void Put(RgbaImage& img, int x, int y, Rgba c)
{
    uint8_t* p = img.At(x, y);
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(c.a);
}

// Fills a w x h cell at (ox, oy) from a function of the cell's coordinates (-1..1 both ways, y down).
void Fill(RgbaImage& img, int ox, int oy, int w, int h, const std::function<Rgba(float, float)>& f)
{
    // Sampling at pixel centres keeps the picture symmetric: with w = 64 the first column is at
    // -0.984 and the last at +0.984. With an even size no sample falls on the exact centre.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Put(img, ox + x, oy + y, f((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1));
}

RgbaImage Draw(int w, int h, const std::function<Rgba(float, float)>& f)
{
    RgbaImage img = Blank(w, h);
    Fill(img, 0, 0, w, h, f);
    return img;
}

// Value noise on an integer lattice that repeats every `period` cells in both directions.
float Hash(int x, int y, int seed)
{
    // The arithmetic is unsigned so that overflow wraps, which is well defined. The low 16 bits of
    // the mixed value give a number from 0 to 1, both included, and equal inputs give equal
    // results.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float Noise(float x, float y, int period, int seed)
{
    // floor and not a plain cast, so that fx and fy stay in 0..1 for negative coordinates too.
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    auto at = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, hence the second step: with
        // period 4, -1 gives -1, then 3, and so matches the lattice point on the opposite edge.
        return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // The blend weights have zero slope at both ends, so neighbouring lattice cells join without a
    // visible crease.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
    const float b = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
    return a + (b - a) * sy;
}

// Three octaves of noise on the unit square, repeating across its edges.
float Clouds(float u, float v, int seed)
{
    float sum = 0, amp = 0.5f;
    int period = 4;
    // Frequency and period double together, so each octave still repeats when u or v grows by 1.
    for (int o = 0; o < 3; ++o, period *= 2, amp *= 0.5f)
        sum += amp * Noise(u * period, v * period, period, seed + o);
    // The weights add up to 0.5 + 0.25 + 0.125 = 0.875, so the division brings the sum back to
    // 0..1.
    return sum / 0.875f;
}

// A soft step from 0 at e0 to 1 at e1. The edges may come in falling order, which makes the step
// fall as x grows: Smooth(0.95, 0.85, 0.9) is 0.5, and a radius below 0.85 gives 1. They must
// differ, as their difference is the divisor.
float Smooth(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Grey and Tint put the brightness into alpha as well, so their colour is already multiplied by
// its alpha.
Rgba Grey(float i) { return {i, i, i, i}; }
Rgba Tint(float i, float r, float g, float b) { return {i * r, i * g, i * b, i}; }

// Runs through the colour circle as h goes from 0 to 1: red at 0, green at 1/3, blue at 2/3 and
// red again at 1.
Rgba Hue(float h, float i)
{
    const float r = std::clamp(std::fabs(h * 6 - 3) - 1, 0.0f, 1.0f);
    const float g = std::clamp(2 - std::fabs(h * 6 - 2), 0.0f, 1.0f);
    const float b = std::clamp(2 - std::fabs(h * 6 - 4), 0.0f, 1.0f);
    return {r * i, g * i, b * i, i};
}

float Radius(float x, float y) { return std::sqrt(x * x + y * y); }

// A fireball at stage t (0 start, 1 gone): a growing ball whose colour cools from white to red and
// fades out, broken up by noise.
Rgba Fireball(float x, float y, float t, int seed, float hueShift)
{
    // hueShift is only compared with zero: it chooses between two palettes and its size has no
    // effect.
    const float r = Radius(x, y);
    // Grows from 0.25 to 0.95, fastest at the start because of the square root.
    const float radius = 0.25f + 0.7f * std::sqrt(t);
    // The noise slides sideways with t, so the pattern changes from frame to frame. Clouds repeats
    // at 1, so sliding past the edge shows no seam.
    const float n = Clouds(x * 0.5f + 0.5f + t * 0.3f, y * 0.5f + 0.5f, seed);
    const float body = Smooth(radius, radius * 0.55f, r) * (0.55f + 0.45f * n);
    // At the centre, t = 0 gives heat 1.2, so green and blue both clamp to 1 and the ball is
    // white. At t = 0.5 heat is 0.6, green 0.84 and blue 0.24, which is orange.
    const float heat = (1 - t) * (1.2f - r / std::max(radius, 0.01f));
    // Zero at t = 1, so the last frame of a sheet is fully transparent.
    const float i = body * std::pow(1 - t, 0.6f);
    const float red = 1.0f, green = std::clamp(heat * 1.4f, 0.0f, 1.0f),
                blue = std::clamp(heat * 1.4f - 0.6f, 0.0f, 1.0f);
    if (hueShift > 0)  // ion clouds: the same shape in blue and violet
        return {i * (0.4f + 0.6f * blue), i * (0.3f + 0.5f * green * 0.6f), i, i};
    return {i * red, i * green, i * blue, i};
}

// A sheet of frames: columns x rows cells of cell pixels, frame f drawn by draw(x, y, f / (frames - 1)).
RgbaImage Sheet(int columns, int rows, int cell, int frames, const std::function<Rgba(float, float, float)>& draw)
{
    RgbaImage img = Blank(columns * cell, rows * cell);
    // The second condition drops frames that have no cell, which would otherwise be written past
    // the end of the image.
    for (int f = 0; f < frames && f < columns * rows; ++f) {
        // The last frame gets exactly t = 1. A single frame gets 0, which avoids dividing by zero.
        const float t = frames > 1 ? float(f) / float(frames - 1) : 0.0f;
        // Frames run along a row first: with 8 columns, frame 9 lands in column 1 of row 1.
        Fill(img, (f % columns) * cell, (f / columns) * cell, cell, cell,
             [&](float x, float y) { return draw(x, y, t); });
    }
    return img;
}

// A rock seen from afar: a lumpy disc lit from the upper left, opaque inside (alpha-blended).
Rgba Rock(float x, float y, int seed, float r0, float g0, float b0)
{
    const float angle = std::atan2(y, x);
    // The angle is mapped to 0..8 and the noise repeats every 8, so the outline closes where atan2
    // jumps from Pi to -Pi. The edge lies between 0.7 and 0.9.
    const float edge = 0.7f + 0.2f * Noise((angle + Pi) / (2 * Pi) * 8, 0.5f, 8, seed);
    const float r = Radius(x, y);
    const float a = Smooth(edge, edge - 0.06f, r);
    // y points down, so x + y is smallest at the upper left, the bright side. The floor of 0.1
    // keeps the far side from going black.
    const float lit = std::clamp(0.55f - 0.5f * (x + y) / std::max(edge, 0.1f), 0.1f, 1.0f);
    const float n = 0.7f + 0.3f * Clouds(x * 0.5f + 0.5f, y * 0.5f + 0.5f, seed + 7);
    // The colour is not multiplied by alpha here, unlike in Grey and Tint. Nebula and Shard do the
    // same.
    return {r0 * lit * n, g0 * lit * n, b0 * lit * n, a};
}

Rgba Nebula(float x, float y, int seed, float r0, float g0, float b0)
{
    const float r = Radius(x, y);
    const float n = Clouds(x * 0.5f + 0.5f, y * 0.5f + 0.5f, seed);
    // The noise drives opacity as well as colour, so the cloud gets thin patches, and it is gone
    // at radius 1, before the corners.
    const float a = Smooth(1.0f, 0.2f, r) * n;
    return {r0 * (0.6f + 0.4f * n), g0 * (0.6f + 0.4f * n), b0 * (0.6f + 0.4f * n), a};
}

// A wreck part: a shard with straight edges (a triangle-like wedge of the given sides).
Rgba Shard(float x, float y, int sides, float turn)
{
    const float angle = std::atan2(y, x) + turn;
    const float sector = 2 * Pi / sides;
    // Adding two full turns keeps the argument of fmod positive for the turns used here. local is
    // then the angle from the middle of the nearest side.
    const float local = std::fmod(angle + 4 * Pi, sector) - sector / 2;
    // The straight side of a regular polygon in polar form: the corners lie at 0.75, and with
    // three sides the middle of a side at 0.75 * cos(60 degrees) = 0.375.
    const float edge = 0.75f * std::cos(sector / 2) / std::cos(local);
    const float r = Radius(x, y);
    const float a = Smooth(edge, edge - 0.05f, r);
    // Every other sector is a little brighter, so the shard looks faceted. The 8 keeps the value
    // positive, where the cast rounds down.
    const float shade = 0.35f + 0.35f * (0.5f - 0.5f * y) + 0.15f * ((int(angle / sector + 8) & 1) ? 1.0f : 0.0f);
    return {shade, shade * 0.95f, shade * 0.9f, a};
}

}  // namespace

std::vector<FlareImage> DrawFlareImages()
{
    std::vector<FlareImage> out;
    // The picture is taken by value and moved into the list, so its pixels are not copied again.
    auto add = [&](const char* path, RgbaImage img) { out.push_back({path, std::move(img)}); };

    // ---- the flare slots ----
    add("fx/flare_disca", Draw(64, 64, [](float x, float y) { return Grey(Smooth(0.95f, 0.85f, Radius(x, y))); }));
    add("fx/flare_disc", Draw(64, 64, [](float x, float y) {
            const float r = Radius(x, y);
            return Tint(Smooth(0.95f, 0.85f, r) * (0.45f + 0.55f * r * r), 1.0f, 0.95f, 0.85f);
        }));
    add("fx/flare_glow", Draw(64, 64, [](float x, float y) {
            const float r = Radius(x, y) / 0.68f;
            // max comes before pow because a negative base with a fractional exponent gives NaN.
            // Other falloffs below do the same.
            return Grey(std::pow(std::max(0.0f, 1 - r), 2.2f));
        }));
    add("fx/flare_star", Draw(64, 64, [](float x, float y) {
            const float r = Radius(x, y) / 0.81f, a = std::atan2(y, x);
            // The cosine of 3a peaks in size six times per turn, which gives six rays, and the
            // high power makes them thin.
            const float rays = std::pow(std::fabs(std::cos(3 * a)), 60.0f) * std::max(0.0f, 1 - r);
            const float core = std::pow(std::max(0.0f, 1 - r * 2.5f), 2.0f);
            return Grey(std::min(1.0f, rays + core));
        }));
    add("fx/flare_gring", Draw(64, 64, [](float x, float y) {
            // Dividing y squashes the ring into an ellipse, 0.8 wide and about 0.54 high.
            const float r = Radius(x, y / 0.67f);
            const float ring = std::exp(-std::pow((r - 0.8f) / 0.08f, 2.0f));
            return Tint(ring, 0.5f + 0.5f * r, 1.0f, 0.6f);
        }));
    add("fx/flare_ring",
        Draw(64, 64, [](float x, float y) { return Grey(std::exp(-std::pow((Radius(x, y) - 0.85f) / 0.05f, 2.0f))); }));
    add("fx/flare_streak", Draw(128, 128, [](float x, float y) {
            const float across = std::exp(-std::pow(y / 0.03f, 2.0f));
            return Tint(across * std::pow(std::max(0.0f, 1 - std::fabs(x)), 1.5f), 0.85f, 0.9f, 1.0f);
        }));
    add("fx/flare_refl_ring", Draw(64, 64, [](float x, float y) {
            const float r = Radius(x, y);
            return Grey(0.25f * Smooth(0.95f, 0.85f, r) + 0.75f * std::exp(-std::pow((r - 0.85f) / 0.07f, 2.0f)));
        }));
    add("fx/flare_refl_even",
        Draw(64, 64, [](float x, float y) { return Grey(0.8f * Smooth(0.95f, 0.75f, Radius(x, y))); }));
    add("fx/flare_refl_dim", Draw(64, 64, [](float x, float y) {
            const float r = Radius(x, y);
            return Grey(Smooth(0.95f, 0.8f, r) * (0.15f + 0.35f * r));
        }));
    add("fx/flare_refl_rainbow", Draw(64, 64, [](float x, float y) {
            const float r = Radius(x, y);
            const float band = Smooth(0.55f, 0.65f, r) * Smooth(0.98f, 0.9f, r);
            // The hue stops at 0.8, violet, because going on to 1 would bring red back at the
            // outer rim.
            return Hue(std::clamp((r - 0.6f) / 0.35f, 0.0f, 1.0f) * 0.8f, band);
        }));
    // Trail strips: u runs across the ribbon, v along it.
    add("fx/beam", Draw(64, 64, [](float x, float y) {
            const float across = std::exp(-std::pow(x / 0.35f, 2.0f));
            // The cosine makes two whole waves along the strip, so its ends match when it repeats.
            return Tint(across * (0.85f + 0.15f * std::cos(y * Pi * 2)), 0.8f, 0.9f, 1.0f);
        }));
    add("fx/flame", Draw(64, 64, [](float x, float y) {
            const float n = Clouds(x * 0.5f + 0.5f, y * 0.5f + 0.5f, 11);
            const float across = std::exp(-std::pow(x / (0.3f + 0.25f * n), 2.0f));
            return Rgba{across, across * (0.35f + 0.6f * n), across * 0.25f * n, across};
        }));
    add("fx/cloud_snake", Draw(64, 64, [](float x, float y) {
            const float n = Clouds(x * 0.5f + 0.5f, y * 0.5f + 0.5f, 23);
            // The fade depends on x alone, so the strip goes on along v, while the next picture
            // fades in all directions.
            return Grey(Smooth(1.0f, 0.3f, std::fabs(x)) * (0.3f + 0.7f * n));
        }));
    add("fx/cloud_snake_circ", Draw(64, 64, [](float x, float y) {
            const float n = Clouds(x * 0.5f + 0.5f, y * 0.5f + 0.5f, 29);
            return Grey(Smooth(1.0f, 0.2f, Radius(x, y)) * (0.35f + 0.65f * n));
        }));

    // ---- animated textures: frame sheets ----
    add("fx/explosion_A", Sheet(8, 4, 32, 32, [](float x, float y, float t) { return Fireball(x, y, t, 31, 0); }));
    // Swapped or mirrored coordinates and another seed make each explosion look different with the
    // same function.
    add("fx/explosion_B", Sheet(8, 4, 32, 32, [](float x, float y, float t) { return Fireball(y, -x, t, 37, 0); }));
    add("fx/explosion_C", Sheet(16, 8, 16, 128, [](float x, float y, float t) { return Fireball(x, y, t, 41, 0); }));
    add("fx/explosion_D", Sheet(16, 16, 16, 256, [](float x, float y, float t) { return Fireball(-x, y, t, 43, 0); }));
    add("fx/ionize_A", Sheet(8, 4, 32, 32, [](float x, float y, float t) { return Fireball(x, y, t, 47, 1); }));
    add("fx/ebomb_A", Sheet(4, 4, 32, 16, [](float x, float y, float t) {
            // A pulsing energy ball: the loop returns to its first frame.
            const float pulse = 0.6f + 0.25f * std::sin(t * 2 * Pi);
            // pulse stays between 0.35 and 0.85, so it is never zero as a divisor.
            const float i = std::pow(std::max(0.0f, 1 - Radius(x, y) / pulse), 1.5f);
            return Tint(i, 0.6f + 0.4f * i, 0.9f, 1.0f);
        }));
    add("fx/mecha", Sheet(16, 8, 16, 128, [](float x, float y, float t) {
            // Four sparks turning once around the centre over the loop.
            const float a = std::atan2(y, x) - t * 2 * Pi;
            // Four peaks per turn, one for each spark. The second term of the next line adds a
            // round core of radius 0.25.
            const float arms = std::pow(std::fabs(std::cos(2 * a)), 30.0f);
            const float i = arms * Smooth(1.0f, 0.3f, Radius(x, y)) + std::max(0.0f, 1 - Radius(x, y) * 4);
            return Tint(std::min(i, 1.0f), 1.0f, 0.8f, 0.5f);
        }));
    // Shield hit patches: a ring of hexagonal cells spreading from the centre and fading out towards
    // the cell's border, where neighbouring frames meet.
    add("fx/shgrid_A", Sheet(8, 4, 32, 32, [](float x, float y, float t) {
            const float r = Radius(x, y);
            // Hexagonal cell walls: three families of lines 60 degrees apart.
            const float a = std::fabs(std::cos(4.5f * Pi * x));
            const float b = std::fabs(std::cos(4.5f * Pi * (0.5f * x + 0.866f * y)));
            const float c = std::fabs(std::cos(4.5f * Pi * (-0.5f * x + 0.866f * y)));
            // The strongest of the three line families wins, and the power thins the walls.
            const float walls = std::pow(std::max({a, b, c}), 12.0f);
            // The bright ring moves from radius 0.15 to 0.85 as t goes from 0 to 1.
            const float front = std::exp(-std::pow((r - 0.15f - 0.7f * t) / 0.22f, 2.0f));
            const float i = (0.25f + 0.75f * walls) * front * Smooth(1.0f, 0.7f, r) * (1.0f - 0.6f * t);
            return Tint(std::min(i, 1.0f), 0.5f + 0.5f * walls, 0.8f, 1.0f);
        }));
    // The fortress shield's skin: a tiling lattice of glowing cell walls over a faint ground (all
    // frequencies whole numbers per texture, so the texture wraps without seams).
    add("fx/fortshield", Draw(128, 128, [](float x, float y) {
            const float u = x * 0.5f + 0.5f, v = y * 0.5f + 0.5f;
            const float a = std::fabs(std::cos(Pi * 8.0f * u));
            const float b = std::fabs(std::cos(Pi * 8.0f * (u + v)));
            const float c = std::fabs(std::cos(Pi * 8.0f * (u - v)));
            const float walls = std::pow(std::max({a, b, c}), 16.0f);
            // The ground varies between 0.02 and 0.22, so it never goes fully dark.
            const float ground = 0.12f + 0.1f * std::sin(2 * Pi * (2 * u + v)) * std::sin(2 * Pi * (u - 3 * v));
            const float i = std::min(1.0f, ground + 0.8f * walls);
            return Tint(i, 0.6f + 0.4f * walls, 0.85f, 1.0f);
        }));
    add("fx/fireadd_08", Draw(64, 64, [](float x, float y) {
            const float i = std::pow(std::max(0.0f, 1 - Radius(x, y)), 1.8f) *
                            (0.7f + 0.3f * Clouds(x * 0.5f + 0.5f, y * 0.5f + 0.5f, 53));
            return Rgba{i, i * 0.6f, i * 0.25f, i};
        }));
    add("fx/part_glow",
        Draw(32, 32, [](float x, float y) { return Grey(std::pow(std::max(0.0f, 1 - Radius(x, y)), 2.0f)); }));
    add("fx/part_wreck_A", Draw(32, 32, [](float x, float y) { return Shard(x, y, 3, 0.2f); }));
    add("fx/part_wreck_B", Draw(32, 32, [](float x, float y) { return Shard(x, y, 4, 0.5f); }));
    add("fx/part_wreck_C", Draw(32, 32, [](float x, float y) { return Shard(x, y, 5, 1.1f); }));
    // Scaling the coordinates makes the triangle narrower in x and longer in y.
    add("fx/part_wreck_D", Draw(32, 32, [](float x, float y) { return Shard(x * 1.4f, y * 0.8f, 3, 2.0f); }));
    add("asteroids/astsprite_01", Draw(64, 64, [](float x, float y) { return Rock(x, y, 61, 0.55f, 0.5f, 0.45f); }));
    add("asteroids/astsprite_02", Draw(64, 64, [](float x, float y) { return Rock(x, y, 67, 0.5f, 0.45f, 0.42f); }));
    add("asteroids/astsprite_03", Draw(64, 64, [](float x, float y) { return Rock(x, y, 71, 0.6f, 0.55f, 0.5f); }));
    add("asteroids/astsprite_04", Draw(64, 64, [](float x, float y) { return Rock(x, y, 73, 0.45f, 0.42f, 0.4f); }));
    add("asteroids/nebsprite_01", Draw(64, 64, [](float x, float y) { return Nebula(x, y, 79, 0.8f, 0.4f, 0.9f); }));
    add("asteroids/nebsprite_02", Draw(64, 64, [](float x, float y) { return Nebula(x, y, 83, 0.3f, 0.6f, 1.0f); }));
    add("asteroids/nebsprite_03", Draw(64, 64, [](float x, float y) { return Nebula(x, y, 89, 1.0f, 0.5f, 0.3f); }));
    add("asteroids/nebsprite_04", Draw(64, 64, [](float x, float y) { return Nebula(x, y, 97, 0.4f, 0.9f, 0.6f); }));
    return out;
}
