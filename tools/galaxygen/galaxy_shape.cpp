#include "galaxy_shape.h"

#include <cmath>

#include "astron/sky/mist.h"
#include "basic/math/random.h"

namespace {

constexpr float kPi = 3.14159265f;
// The galaxy's plane on the map, and its size.
constexpr float kPlaneZ = 40000.0f;
constexpr float kRadius = 65000.0f;

float Between(float lo, float hi) { return lo + (hi - lo) * RandUnit(); }

// A flat cloud facing the eye, centred at (x, y) in the galaxy's plane. Its vertices take a
// temperature and a brightness from the callback; the border stays dark, so the clouds blend.
template <class Shade> bool AddCloud(AMist& mist, float x, float y, float width, float height, int grid, Shade shade)
{
    MistPatchShape s;
    s.Center = Vec3{x, y, kPlaneZ};
    s.Reference = s.Center - Vec3{0.0f, 0.0f, 1000.0f};
    s.Sphere = false;
    s.Roll = Between(-kPi, kPi);
    s.Width = width;
    s.Height = height;
    s.Columns = s.Rows = grid;
    s.U0 = RandUnit();
    s.V0 = RandUnit();
    s.StepU = s.StepV = std::max(width, height) / 60000.0f / float(grid - 1);
    AMistCloud* c = mist.AddPatch(s, false);
    if (!c)
        return false;
    c->FadeOffset = -1.0f;  // seen from the map's centre: never faded
    c->Temperatures.resize(c->Vertices.size());
    c->Brightness.resize(c->Vertices.size());
    for (int row = 0; row < grid; ++row)
        for (int col = 0; col < grid; ++col) {
            const size_t i = size_t(row * grid + col);
            const bool border = row == 0 || col == 0 || row == grid - 1 || col == grid - 1;
            // Distance from the cloud's centre in grid units, 0 at the centre and 1 at the border.
            const float dx = 2.0f * float(col) / float(grid - 1) - 1.0f;
            const float dy = 2.0f * float(row) / float(grid - 1) - 1.0f;
            const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            shade(r, c->Temperatures[i], c->Brightness[i]);
            if (border)
                c->Brightness[i] = 0.0f;
        }
    return true;
}

}  // namespace

bool BuildGalaxyShape(AMist& mist, unsigned seed)
{
    SeedRandom(seed);
    mist.Clear();
    mist.Dynamic = false;
    mist.Lit = false;
    // The faint disc under everything, then the yellow-white bulge.
    if (!AddCloud(mist, 0.0f, 0.0f, 2.1f * kRadius, 1.9f * kRadius, 9, [](float r, float& t, float& b) {
            t = 0.75f + 0.3f * r;
            b = 0.35f * (1.0f - r);
        }))
        return false;
    for (int k = 0; k < 3; ++k) {
        const float size = 36000.0f - 8000.0f * float(k);
        if (!AddCloud(mist, Between(-1500.0f, 1500.0f), Between(-1500.0f, 1500.0f), size, 0.85f * size, 7,
                      [k](float r, float& t, float& b) {
                          t = 0.5f + 0.1f * float(k) + 0.25f * r;
                          b = (0.7f + 0.15f * float(k)) * (1.0f - r * r);
                      }))
            return false;
    }
    // Two logarithmic spiral arms of bluish clouds, each arm a run of overlapping clouds.
    for (int arm = 0; arm < 2; ++arm) {
        const float phase = float(arm) * kPi;
        for (int n = 0; n < 46; ++n) {
            const float turn = 0.35f + float(n) * 0.13f;
            const float r = 9000.0f * std::exp(0.33f * turn) + Between(-2500.0f, 2500.0f);
            if (r > kRadius)
                break;
            const float angle = turn + phase;
            const float size = Between(9000.0f, 16000.0f) * (0.6f + 0.6f * r / kRadius);
            const float heat = 0.95f + 0.3f * r / kRadius;
            if (!AddCloud(mist, r * std::cos(angle), r * std::sin(angle), size, size * Between(0.5f, 0.9f), 5,
                          [heat](float d, float& t, float& b) {
                              t = heat + Between(-0.08f, 0.08f);
                              b = Between(0.6f, 0.95f) * (1.0f - d);
                          }))
                return false;
        }
    }
    // Knots of young stars scattered near the arms.
    for (int n = 0; n < 40; ++n) {
        const float turn = Between(0.5f, 6.0f);
        const float r = 9000.0f * std::exp(0.33f * turn) * Between(0.85f, 1.15f);
        if (r > kRadius)
            continue;
        const float angle = turn + (Rand() & 1 ? kPi : 0.0f) + Between(-0.25f, 0.25f);
        const float size = Between(3000.0f, 6000.0f);
        if (!AddCloud(mist, r * std::cos(angle), r * std::sin(angle), size, size, 4, [](float d, float& t, float& b) {
                t = Between(1.15f, 1.4f);
                b = Between(0.8f, 1.0f) * (1.0f - d);
            }))
            return false;
    }
    return mist.Rebuild();
}
