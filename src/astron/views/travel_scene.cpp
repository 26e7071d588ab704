// The wormhole flight: its wormhole, its timeline of fade, camera and exit flash, and its sound.
#include "astron/views/travel_scene.h"

#include <algorithm>
#include <cmath>

#include "basic/core/app_host.h"
#include "basic/device/dspace.h"
#include "basic/sound/sound_buffer.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/wormhole/wormhole.h"

namespace {

// The vertical angle of the flight's view (70 degrees).
constexpr float kViewAngle = 0.61086524f;

}  // namespace

ATravelScene::~ATravelScene()
{
    delete Sound;
    Sound = nullptr;
    delete FadeSprite;
    FadeSprite = nullptr;
    delete Wormhole;
    Wormhole = nullptr;
}

float ATravelScene::FadeAt(float elapsed)
{
    const float d = std::clamp(0.2f * elapsed, 0.0f, 1.0f);
    const float left = 1.0f - d;
    return left * left * left * left * left;
}

bool ATravelScene::Init(EngineFx* owner, bool outward, bool fast, DSpace* device)
{
    HostShowLoading();
    Create(owner, device, true);
    Outward = outward;
    Fast = fast;
    Wormhole = new SWormhole;
    // The funnel is a flat disc stretched along the flight; it is shaded by c^2 unless the flight runs
    // outward at full length.
    const int32_t flags = WormholeFlag::MouthFlare | WormholeFlag::Plates | WormholeFlag::Disc |
                          ((fast || !outward) ? WormholeFlag::DiscSquareShade : 0);
    if (!Wormhole->Init(this, 200000.0f, flags, ColorF{1, 1, 1, 1}, NodeKind::Wormhole))
        return false;
    Wormhole->PlateScrollV = -0.4f;
    Wormhole->PlateScrollU = 0.05f;
    Wormhole->StreakCount = fast ? 0 : 40;
    Wormhole->StreakRate = 1.0f;
    Wormhole->DriftVector = Vec3{0.0f, 0.0f, -2000000.0f};
    Wormhole->Outward = outward;
    if (DS) {
        FadeSprite = Sprite::Create(DS);
        if (!FadeSprite)
            return false;
        FadeSprite->BlendMode = 3;
        FadeSprite->Colour = ColorF{1, 1, 1, 1};
        FadeSprite->Fade.Intensity = FadeAt(0.0f);
    }
    if (owner && owner->SoundOutput) {
        Sound = new SoundSample;
        if (!Sound->Load(owner->SoundOutput, TravelSound, 0x40000, false))
            return false;
    }
    Restore();
    const float cot = std::cos(kViewAngle) / std::sin(kViewAngle);
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    Projection = Matrix{};
    Projection._11 = cot / aspect;
    Projection._22 = cot;
    Projection._33 = 1.0000002f;
    Projection._34 = 1.0f;
    Projection._43 = -1.0000002f;
    return true;
}

void ATravelScene::Update(float dt)
{
    SScene::Update(dt);
    const float t = Fast ? 15.0f * dt : dt;
    Elapsed += t;
    if (!Flashed && FlightTime - Elapsed <= 0.47f) {
        AddEffect(ExitFlashEffect, 1.0f, nullptr, nullptr);
        Flashed = true;
    }
    const float d = std::min(0.2f * Elapsed, 1.0f);
    if (FadeSprite)
        FadeSprite->Fade.Intensity = FadeAt(Elapsed);
    // The camera runs down the funnel to its mouth at z = 0; a fast flight starts half-way.
    const float f = Fast ? (d + 1.0f) / 2.0f : d;
    const float length = Outward ? 2000000.0f : 1400000.0f;
    CameraPos = Vec3{0.0f, 0.0f, (f - 1.0f) * length};
    MatrixLookAt(View, CameraPos, CameraPos + Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    ShakeAngle += 0.5f * f;  // the camera shakes harder as the flight goes on
    AdvanceFlares(t);
    UpdateEngineFx(t);
    if (Sound)
        Sound->Play();
}

void ATravelScene::Render()
{
    if (!DS)
        return;
    SScene::Render();
    RenderFlares();
    if (FadeSprite)
        FadeSprite->Draw();
}
