// Lit nebula patches of the tactical sky.
#include <algorithm>
#include <cmath>
#include <memory>

#include "astron/sky/mist.h"
#include "basic/device/dspace.h"
#include "basic/texture/texture.h"

namespace {

// Init turns a texture and a direction into a patch: texture size gives the angular span, span
// gives the grid, and each vertex's direction from the origin decides its light. Its last step
// hands the cloud to the mist's list. Release ends the cloud's life whether or not it got that
// far.
constexpr float kTexelAngle = 0.0015339808f;  // 2 pi / 4096: one texel's angle at full size
constexpr float kDetailFactor = 0.5092958f;

int32_t GridCount(float span, float detail)
{
    float n = std::round(span * detail * kDetailFactor);
    // The negated test also sends NaN to 2, which keeps the step divisors in Init at 1 or more.
    // The cap of 256 a side allows exactly MaxPatchVertices. A span of 1.5708 at detail 10 gives
    // 8.
    if (!(n >= 2.0f))
        return 2;
    return int32_t(std::min(n, 256.0f));
}

float LightFactor(const Vec3& n, const Vec3* light)
{
    if (!light)
        return 1.0f;
    // With unit vectors the half facing the light gets 1, and behind it the factor falls to 0: a
    // dot of -0.5 gives 0.5.
    return std::min(1.0f, Vec3Dot(n, *light) + 1.0f);
}

}  // namespace

bool AMistCloud::Init(AMist* mist, const Vec3& angles, float distance, float widthFactor, float heightFactor,
                      const char* texture, int32_t blendMode, const ColorF& colour, const Vec3* light,
                      const ColorF* secondColour, const Vec3* secondLight, float detail, bool sphere)
{
    Mist = mist;
    if (!mist || !mist->DS || !texture || !*texture)
        return false;
    DTexture* tex = mist->DS->GetTexture(texture);
    if (!tex)
        return false;
    if (TextureRef)
        TextureRef->Release();
    TextureRef = tex;
    Texture = texture;
    float w = float(tex->Width) * widthFactor * kTexelAngle;
    float h = float(tex->Height) * heightFactor * kTexelAngle;
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(distance))
        return false;
    float e = angles.x, a = angles.y;
    MistPatchShape s;
    s.Center = distance * Vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
    s.Roll = angles.z;
    s.Width = w;
    s.Height = h;
    s.Columns = GridCount(w, detail);
    s.Rows = GridCount(h, detail);
    s.StepU = 1.0f / float(s.Columns - 1);
    s.StepV = 1.0f / float(s.Rows - 1);
    s.Sphere = sphere;
    if (!Shape(s, IsStarSkyName(Texture)))
        return false;
    Colors.assign(Vertices.size(), colour);
    for (size_t i = 0; i < Vertices.size(); ++i) {
        Vec3 n = Vec3Normalize(Vertices[i].Position);
        float k = LightFactor(n, light);
        ColorF c{colour.r * k, colour.g * k, colour.b * k, colour.a};
        if (secondColour) {
            float k2 = LightFactor(n, secondLight);
            c.r += secondColour->r * k2;
            c.g += secondColour->g * k2;
            c.b += secondColour->b * k2;
            c.a = 1.0f;
        }
        Colors[i] = c;
    }
    WriteColors(1.0f);
    BlendMode = blendMode;
    FadeOffset = -1.0f;
    // The list's unique_ptr takes over this object, so it must come from new and have no other
    // owner.
    mist->Insert(std::unique_ptr<AMistCloud>(this));
    return true;
}

void AMistCloud::Release()
{
    if (!Mist) {
        delete this;
        return;
    }
    // The mist owns the cloud: removing it from the list deletes it.
    AMist* mist = Mist;
    // A cloud can name a mist without being listed, as after a failed Init, which sets Mist first.
    auto it = std::find_if(mist->Clouds.begin(), mist->Clouds.end(), [this](const auto& c) { return c.get() == this; });
    if (it == mist->Clouds.end()) {
        delete this;
        return;
    }
    mist->Remove(this);
}
