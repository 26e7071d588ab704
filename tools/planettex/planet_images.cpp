// Planet surfaces from value noise on the sphere, ring bands and the specular spot.
#include "planet_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265f;

struct Lcg {
    uint32_t State;
    float Next()
    {
        State = State * 1664525u + 1013904223u;
        return float(State >> 8) / 16777216.0f;
    }
};

RgbaImage Blank(int width, int height)
{
    RgbaImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(size_t(width) * height * 4, 0);
    return image;
}

// Value noise on a 3-D lattice: continuous over the sphere, so the maps have no seam at the date
// line and no pinch at the poles.
class Noise3 {
public:
    explicit Noise3(uint32_t seed)
    {
        Lcg rng{seed};
        for (float& v : Table)
            v = rng.Next();
    }
    float At(float x, float y, float z) const
    {
        int x0 = int(std::floor(x)), y0 = int(std::floor(y)), z0 = int(std::floor(z));
        float fx = Smooth(x - float(x0)), fy = Smooth(y - float(y0)), fz = Smooth(z - float(z0));
        auto v = [&](int i, int j, int k) { return Table[Hash(x0 + i, y0 + j, z0 + k)]; };
        auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        float a = lerp(lerp(v(0, 0, 0), v(1, 0, 0), fx), lerp(v(0, 1, 0), v(1, 1, 0), fx), fy);
        float b = lerp(lerp(v(0, 0, 1), v(1, 0, 1), fx), lerp(v(0, 1, 1), v(1, 1, 1), fx), fy);
        return lerp(a, b, fz);
    }
    // Octaves of the noise at a point of the unit sphere, 0..1.
    float Fractal(float x, float y, float z, float frequency, int octaves) const
    {
        float sum = 0.0f, weight = 1.0f, total = 0.0f;
        for (int o = 0; o < octaves; ++o) {
            sum += weight * At(x * frequency + 17.0f * float(o), y * frequency, z * frequency);
            total += weight;
            weight *= 0.5f;
            frequency *= 2.0f;
        }
        return sum / total;
    }

private:
    static float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    static size_t Hash(int x, int y, int z)
    {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return h & 1023u;
    }
    float Table[1024];
};

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void Put(RgbaImage& image, int x, int y, Rgb c, float a = 1.0f)
{
    uint8_t* p = image.At(x, y);
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(a);
}

// The point of the unit sphere at pixel (x, y) of an equirectangular map.
void SpherePoint(int x, int y, int width, int height, float& px, float& py, float& pz)
{
    float lon = (float(x) + 0.5f) / float(width) * 2.0f * kPi;
    float lat = kPi / 2.0f - (float(y) + 0.5f) / float(height) * kPi;
    px = std::cos(lat) * std::cos(lon);
    py = std::sin(lat);
    pz = std::cos(lat) * std::sin(lon);
}

// A height field over the sphere and the maps drawn from it.
struct Surface {
    int Width, Height;
    std::vector<float> Heights;
    float At(int x, int y) const
    {
        x = (x % Width + Width) % Width;
        y = std::clamp(y, 0, Height - 1);
        return Heights[size_t(y) * Width + x];
    }
};

Surface HeightField(int width, int height, uint32_t seed, float frequency, int octaves)
{
    Noise3 noise(seed);
    Surface s{width, height, std::vector<float>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float px, py, pz;
            SpherePoint(x, y, width, height, px, py, pz);
            s.Heights[size_t(y) * width + x] = noise.Fractal(px, py, pz, frequency, octaves);
        }
    return s;
}

// The tangent-space normal map of the height field (x east, y north, z out).
RgbaImage NormalMap(const Surface& s, float strength)
{
    RgbaImage image = Blank(s.Width, s.Height);
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            float dx = (s.At(x + 1, y) - s.At(x - 1, y)) * strength;
            float dy = (s.At(x, y - 1) - s.At(x, y + 1)) * strength;
            float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            Put(image, x, y, Rgb{0.5f - 0.5f * dx / len, 0.5f - 0.5f * dy / len, 0.5f + 0.5f / len});
        }
    return image;
}

// An ocean world: seas, coasts, green and dry land, ice caps; city lights on its coasts at night.
// The day map's alpha is 0.4 over the seas, where the specular spot shows through.
void DrawOceanWorld(std::vector<PlanetImage>& out, const std::string& name)
{
    const int w = 512, h = 256;
    Surface s = HeightField(w, h, 0x7a1au, 2.2f, 6);
    RgbaImage day = Blank(w, h), night = Blank(w, h);
    Noise3 lights(0x11e5u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = s.At(x, y);
            float lat = std::fabs(float(y) / float(h - 1) * 2.0f - 1.0f);
            Rgb c;
            if (v < 0.5f)
                c = Mix(Rgb{0.02f, 0.08f, 0.30f}, Rgb{0.08f, 0.30f, 0.55f}, (v - 0.3f) / 0.2f);
            else
                c = Mix(Rgb{0.20f, 0.45f, 0.15f}, Rgb{0.62f, 0.52f, 0.32f}, (v - 0.5f) / 0.2f);
            if (lat > 0.82f)
                c = Mix(c, Rgb{0.92f, 0.95f, 1.0f}, (lat - 0.82f) / 0.06f);
            // The alpha masks the specular spot: the seas shine, land and ice do not.
            Put(day, x, y, c, v < 0.5f && lat <= 0.82f ? 0.4f : 1.0f);
            float px, py, pz;
            SpherePoint(x, y, w, h, px, py, pz);
            bool coast = v > 0.5f && v < 0.58f && lat < 0.75f;
            float city = coast ? std::pow(lights.Fractal(px, py, pz, 24.0f, 2), 3.0f) * 3.0f : 0.0f;
            Put(night, x, y, Rgb{city, city * 0.8f, city * 0.45f});
        }
    out.push_back({"textures/planets/" + name, std::move(day)});
    out.push_back({"textures/planets/" + name + "__night", std::move(night)});
    out.push_back({"textures/planets/" + name + "__bump", NormalMap(s, 6.0f)});
}

// A dry world of rust-red plains, dark basalt and pale highlands.
void DrawRustWorld(std::vector<PlanetImage>& out, const std::string& name)
{
    const int w = 512, h = 256;
    Surface s = HeightField(w, h, 0xfe77u, 3.0f, 6);
    RgbaImage day = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = s.At(x, y);
            Rgb c = Mix(Rgb{0.25f, 0.10f, 0.06f}, Rgb{0.72f, 0.36f, 0.18f}, (v - 0.35f) / 0.2f);
            c = Mix(c, Rgb{0.86f, 0.70f, 0.52f}, (v - 0.62f) / 0.1f);
            Put(day, x, y, c);
        }
    out.push_back({"textures/planets/" + name, std::move(day)});
    out.push_back({"textures/planets/" + name + "__bump", NormalMap(s, 9.0f)});
}

// A gas giant: latitude bands bent by turbulence, with one pale oval storm.
void DrawGasGiant(std::vector<PlanetImage>& out, const std::string& name)
{
    const int w = 512, h = 256;
    Noise3 turbulence(0x6a5u);
    RgbaImage day = Blank(w, h);
    const Rgb bands[4] = {{0.85f, 0.74f, 0.55f}, {0.62f, 0.42f, 0.28f}, {0.93f, 0.88f, 0.76f}, {0.50f, 0.36f, 0.30f}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px, py, pz;
            SpherePoint(x, y, w, h, px, py, pz);
            float t = turbulence.Fractal(px, py, pz, 4.0f, 4);
            float b = (py * 0.5f + 0.5f) * 11.0f + (t - 0.5f) * 1.6f;
            int i = int(std::floor(b));
            Rgb c = Mix(bands[((i % 4) + 4) % 4], bands[(((i + 1) % 4) + 4) % 4], b - float(i));
            float sx = (float(x) - w * 0.3f) / 26.0f, sy = (float(y) - h * 0.62f) / 12.0f;
            float storm = std::exp(-(sx * sx + sy * sy));
            c = Mix(c, Rgb{0.95f, 0.93f, 0.88f}, storm);
            Put(day, x, y, c);
        }
    out.push_back({"textures/planets/" + name, std::move(day)});
}

// An ice moon: blue-white plains crossed by darker cracks.
void DrawIceMoon(std::vector<PlanetImage>& out, const std::string& name)
{
    const int w = 256, h = 128;
    Surface s = HeightField(w, h, 0x1ce5u, 4.0f, 5);
    Noise3 cracks(0xc4aeu);
    RgbaImage day = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px, py, pz;
            SpherePoint(x, y, w, h, px, py, pz);
            float crack = std::fabs(cracks.Fractal(px, py, pz, 6.0f, 3) - 0.5f);
            Rgb c = Mix(Rgb{0.70f, 0.80f, 0.92f}, Rgb{0.95f, 0.97f, 1.0f}, s.At(x, y));
            c = Mix(Rgb{0.35f, 0.42f, 0.55f}, c, crack * 25.0f);
            Put(day, x, y, c);
        }
    out.push_back({"textures/planets/" + name, std::move(day)});
    out.push_back({"textures/planets/" + name + "__bump", NormalMap(s, 5.0f)});
}

// A volcanic moon: black crust, its cracks glowing on the night side.
void DrawLavaMoon(std::vector<PlanetImage>& out, const std::string& name)
{
    const int w = 256, h = 128;
    Surface s = HeightField(w, h, 0x1a7au, 3.5f, 5);
    RgbaImage day = Blank(w, h), night = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = s.At(x, y);
            float glow = std::clamp(1.0f - std::fabs(v - 0.5f) * 30.0f, 0.0f, 1.0f);
            Put(day, x, y, Mix(Rgb{0.10f, 0.09f, 0.08f}, Rgb{0.35f, 0.30f, 0.26f}, v));
            Put(night, x, y, Rgb{glow, glow * 0.35f, glow * 0.05f});
        }
    out.push_back({"textures/planets/" + name, std::move(day)});
    out.push_back({"textures/planets/" + name + "__night", std::move(night)});
}

// A ring: bands and gaps from the inner edge (v = 0) to the outer edge (v = 1), the same all around.
RgbaImage DrawRing(uint32_t seed, Rgb tint)
{
    const int w = 16, h = 256;
    RgbaImage image = Blank(w, h);
    Lcg rng{seed};
    std::vector<float> density(h);
    for (int i = 0; i < h; ++i)
        density[size_t(i)] = 0.35f + 0.65f * rng.Next();
    for (int pass = 0; pass < 2; ++pass)  // soften into bands
        for (int i = 1; i + 1 < h; ++i)
            density[size_t(i)] = (density[size_t(i - 1)] + density[size_t(i)] + density[size_t(i + 1)]) / 3.0f;
    for (int y = 0; y < h; ++y) {
        float t = (float(y) + 0.5f) / float(h);
        float a = density[size_t(y)];
        if (std::fabs(t - 0.62f) < 0.025f)
            a *= 0.1f;  // a wide gap
        a *= std::clamp(t * 12.0f, 0.0f, 1.0f) * std::clamp((1.0f - t) * 12.0f, 0.0f, 1.0f);
        Rgb c = Mix(tint, Rgb{1.0f, 1.0f, 1.0f}, density[size_t(y)] - 0.3f);
        for (int x = 0; x < w; ++x)
            Put(image, x, y, c, a);
    }
    return image;
}

// The specular spot: a bright soft disc in the middle, black at the edges.
RgbaImage DrawSpecular(int size)
{
    RgbaImage image = Blank(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            float dy = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            float v = std::pow(std::clamp(1.0f - r, 0.0f, 1.0f), 6.0f);
            Put(image, x, y, Rgb{v, v, v}, v);
        }
    return image;
}

}  // namespace

std::vector<PlanetImage> DrawPlanetImages()
{
    std::vector<PlanetImage> images;
    images.push_back({"textures/fx/specular", DrawSpecular(128)});
    DrawOceanWorld(images, "thalassa");
    DrawRustWorld(images, "ferrox");
    DrawGasGiant(images, "zephyra");
    DrawIceMoon(images, "glacis");
    DrawLavaMoon(images, "cindra");
    images.push_back({"textures/planets/ring_dust", DrawRing(0x71a9u, Rgb{0.75f, 0.66f, 0.52f})});
    images.push_back({"textures/planets/ring_ice", DrawRing(0x1ce9u, Rgb{0.70f, 0.80f, 0.95f})});
    images.push_back({"textures/planets/ring_pale", DrawRing(0x9a1eu, Rgb{0.85f, 0.80f, 0.66f})});
    images.push_back({"textures/planets/ring_green", DrawRing(0x63e7u, Rgb{0.55f, 0.75f, 0.55f})});
    return images;
}
