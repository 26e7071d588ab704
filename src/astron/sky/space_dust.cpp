// Space dust around the tactical camera.
#include "astron/sky/space_dust.h"

#include <algorithm>
#include <cmath>

#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/scene.h"

namespace {

// Keeps a crowd of flares in numbered slots around the eye. Update turns the eye's movement into
// Speed and ages the flares; Render then turns Speed into a live count, fills or renews those
// slots, wraps the remaining specks around the eye and frees the slots past the count. The flares
// come from the scene's flare set and go back to it, and FlareCount bounds the slots in use.
constexpr float kHalfCube = 2000.0f;

// Wraps one coordinate of an offset from the eye into -2000..2000.
float WrapOffset(float d)
{
    if (!std::isfinite(d))
        return 0.0f;
    // fmod keeps the sign of its argument, hence the correction below: 2500 gives 500 and then
    // -1500, while -2500 gives -500, 3500 and then 1500.
    d = std::fmod(d + kHalfCube, 2.0f * kHalfCube);
    if (d < 0.0f)
        d += 2.0f * kHalfCube;
    return d - kHalfCube;
}

}  // namespace

ASpaceDust::~ASpaceDust()
{
    for (int32_t i = 0; i < FlareCount; ++i)
        if (Flares[i]) {
            if (Scene && Scene->FlareSet)
                Scene->FlareSet->Free(Flares[i]);
            Flares[i] = nullptr;
        }
    FlareCount = 0;
}

bool ASpaceDust::Init(SScene* scene) { return SObject::Init(scene, nullptr, NodeKind::SpaceDust); }

int32_t ASpaceDust::LiveCount() const { return std::clamp(int32_t((Speed + 1.0f) * 50.0f), 0, MaxFlares); }

float ASpaceDust::Brightness(float u, float a)
{
    float k = 1.0f;
    if (u < 0.2f)
        k = 5.0f * u;
    else if (u > 0.8f)
        k = 1.0f - (u - 0.8f) * 5.0f;
    // Rises to 1 at 800 and falls to 0 at 2000, so 1400 gives 0.5. A speck that WrapOffset moves
    // to the opposite face is at least 2000 away before and after, so the jump is dark.
    float d = a <= 800.0f ? a * 0.00125f : 1.0f - (a - 800.0f) * 0.00083333335f;
    return std::max(0.0f, k) * std::max(0.0f, d);
}

void ASpaceDust::Update(float dt)
{
    if (!(Settings.Display_Flags & DisplayDust))
        return;
    Vec3 eye = Scene->CameraPos;
    // 10000 units per second count as full speed: 100 units in 0.02 s give 0.5.
    Speed = dt > 0.0f ? std::min(1.0f, Vec3Distance(eye, LastEye) / dt * 0.0001f) : 0.0f;
    if (!std::isfinite(Speed))
        Speed = 0.0f;
    LastEye = eye;
    for (int32_t i = 0; i < FlareCount; ++i)
        if (Flares[i]) {
            Age[i] += 0.4f * dt;
            Flares[i]->Time += 0.4f * dt;
        }
}

void ASpaceDust::Respawn(int32_t i, const Vec3& eye)
{
    DAniFlare* f = Flares[i];
    Vec3 dir;
    RandomUnitVector(dir, VisualRand);
    // The factor is 1400 / 32768, so draws from 0 to 32767 place the speck 600 to just under 2000
    // from the eye.
    f->Position = eye + (600.0f + 0.042724609375f * float(VisualRand())) * dir;
    f->Size = 8000.0f + 0.1220703125f * float(VisualRand());
    f->Time = (0.1f + 0.2f * float(VisualRand()) / 32768.0f) * f->Duration;
    Age[i] = 0.0f;
    // Time and Age advance at the same rate, so the speck ends by 90% of its animation. With
    // Duration 10 and Time 2, Life is 5.6 to 7.
    Life[i] = (0.8f + 0.2f * float(VisualRand()) / 32768.0f) * (0.9f * f->Duration - f->Time);
}

void ASpaceDust::Render()
{
    if (!(Settings.Display_Flags & DisplayDust) || !Scene->FlareSet)
        return;
    const Vec3 eye = Scene->CameraPos;
    int32_t live = LiveCount();
    for (int32_t i = 0; i < live; ++i) {
        if (!Flares[i]) {
            Flares[i] = Scene->FlareSet->AddFlare(FlareKind);
            if (!Flares[i])
                break;  // no flare to be had: the rest of this frame's dust is skipped
            // Equal age and life make the test below respawn the new flare in this same pass.
            Age[i] = Life[i] = 0.0f;
            FlareCount = std::max(FlareCount, i + 1);
        }
        DAniFlare* f = Flares[i];
        if (Age[i] >= Life[i]) {
            Respawn(i, eye);
        } else {
            Vec3 d = f->Position - eye;
            f->Position = eye + Vec3{WrapOffset(d.x), WrapOffset(d.y), WrapOffset(d.z)};
        }
        float u = Life[i] > 0.0f ? Age[i] / Life[i] : 0.0f;
        float b = Brightness(u, Vec3Distance(f->Position, eye)) * 2.0f * Alpha;
        f->Colour = ColorF{Color.x * b, Color.y * b, Color.z * b, Color.w};
        f->Active = true;
    }
    for (int32_t i = live; i < FlareCount; ++i)
        if (Flares[i]) {
            Scene->FlareSet->Free(Flares[i]);
            Flares[i] = nullptr;
        }
    FlareCount = std::min(FlareCount, live);
}
