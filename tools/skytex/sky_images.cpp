// The sky textures: tiling value noise for the mist, scattered soft dots for the star fields.
#include "sky_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A small deterministic generator, so that every build draws the same images.
struct Lcg {
    uint32_t State;
    float Next()
    {
        State = State * 1664525u + 1013904223u;
        return float(State >> 8) / 16777216.0f;
    }
};

RgbaImage Blank(int size)
{
    RgbaImage image;
    image.Width = image.Height = size;
    image.Pixels.assign(size_t(size) * size * 4, 0);
    return image;
}

// Value noise on a lattice of period cells that wraps at the image edge.
float LatticeNoise(const std::vector<float>& lattice, int period, float x, float y)
{
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        return lattice[size_t(((j % period) + period) % period) * size_t(period) +
                       size_t(((i % period) + period) % period)];
    };
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Fractal lattice noise over a size x size tile: octaves from firstPeriod doubling up to lastPeriod,
// each weighted by `falloff` times the one before, normalised by the sum of the weights.
std::vector<float> FractalNoise(int size, uint32_t seed, int firstPeriod, int lastPeriod, float falloff)
{
    Lcg rng{seed};
    std::vector<float> field(size_t(size) * size, 0.0f);
    float weight = 1.0f, total = 0.0f;
    for (int period = firstPeriod; period <= lastPeriod; period *= 2) {
        std::vector<float> lattice(size_t(period) * period);
        for (float& v : lattice)
            v = rng.Next();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                field[size_t(y) * size + x] +=
                    weight * LatticeNoise(lattice, period, float(x) * period / size, float(y) * period / size);
        total += weight;
        weight *= falloff;
    }
    for (float& v : field)
        v /= total;
    return field;
}

RgbaImage DrawMist(int size)
{
    RgbaImage image = Blank(size);
    const std::vector<float> field = FractalNoise(size, 0x6d697374u, 4, 64, 0.55f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float v = field[size_t(y) * size + x];
            float cloud = std::clamp((v - 0.3f) / 0.5f, 0.0f, 1.0f);
            uint8_t level = uint8_t(std::lround(cloud * cloud * 255.0f));
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = level;
            p[3] = level;
        }
    return image;
}

RgbaImage DrawStars(int size, int count, uint32_t seed)
{
    RgbaImage image = Blank(size);
    std::vector<float> light(size_t(size) * size, 0.0f);
    Lcg rng{seed};
    for (int i = 0; i < count; ++i) {
        float cx = rng.Next() * size, cy = rng.Next() * size;
        float peak = 0.25f + 0.75f * std::pow(rng.Next(), 3.0f);
        float radius = 0.6f + 1.4f * peak;
        int reach = int(std::ceil(radius * 2));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                int x = int(cx) + dx, y = int(cy) + dy;
                float ex = float(x) + 0.5f - cx, ey = float(y) + 0.5f - cy;
                float v = peak * std::exp(-(ex * ex + ey * ey) / (radius * radius * 0.5f));
                float& l = light[size_t((y + size) % size) * size + size_t((x + size) % size)];
                l = std::min(1.0f, l + v);
            }
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t level = uint8_t(std::lround(light[size_t(y) * size + x] * 255.0f));
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = p[3] = level;
        }
    return image;
}

// A single nebula: wispy noise under a soft round falloff, clear at the edges (it does not tile).
RgbaImage DrawNebula(int size)
{
    RgbaImage image = Blank(size);
    const std::vector<float> field = FractalNoise(size, 0x6e656275u, 3, 48, 0.6f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            float dy = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            float falloff = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            float v = field[size_t(y) * size + x];
            float cloud = std::clamp((v - 0.25f) / 0.55f, 0.0f, 1.0f) * falloff * 1.6f;
            uint8_t level = uint8_t(std::lround(std::min(1.0f, cloud) * 255.0f));
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = p[3] = level;
        }
    return image;
}

// A veil of dust for the sky around a battle: dim wisps that thin out toward every edge, so that
// overlapping layers blend into one another without a visible border or a round outline.
RgbaImage DrawVeil(int size, uint32_t seed)
{
    RgbaImage image = Blank(size);
    const std::vector<float> field = FractalNoise(size, seed, 4, 64, 0.6f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float border = float(std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y)));
            const float t = std::clamp(border / (0.3f * float(size)), 0.0f, 1.0f);
            const float edge = t * t * (3.0f - 2.0f * t);
            const float v = field[size_t(y) * size + x];
            const float cloud = std::clamp((v - 0.35f) / 0.5f, 0.0f, 1.0f) * edge * 0.35f;
            uint8_t level = uint8_t(std::lround(cloud * 255.0f));
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = p[3] = level;
        }
    return image;
}

}  // namespace

std::vector<SkyImage> DrawSkyImages()
{
    std::vector<SkyImage> images;
    images.push_back({"starfields/mist", DrawMist(256)});
    images.push_back({"starfields/starsbg_low", DrawStars(256, 120, 11u)});
    images.push_back({"starfields/starsbg", DrawStars(256, 500, 12u)});
    images.push_back({"starfields/starsbg_dense", DrawStars(256, 1800, 13u)});
    images.push_back({"starfields/nebula", DrawNebula(256)});
    // The veil of the battle's asteroid field: three layers, each a quarter of the sky wide.
    images.push_back({"starfields/ember_veil_1", DrawVeil(512, 0x7665696cu)});
    images.push_back({"starfields/ember_veil_2", DrawVeil(512, 0x7665696du)});
    images.push_back({"starfields/ember_veil_3", DrawVeil(512, 0x7665696eu)});
    return images;
}
