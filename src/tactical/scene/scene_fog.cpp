// A battle inside a nebula: the star-system view behind the battle says how dense the fog is and what
// colour it has (its full-screen fog sprite covers the sky in that colour). The scene then keeps the
// dust that drifts round the eye as its fog object, re-reads the stars' light on energy ticks (the fog
// dims it), and draws its scene graph with the device's exponential fog in the same colour, so that
// far ships fade into the sky behind them. The fog is switched off again before anything else draws.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "astron/bodies/star_node.h"
#include "astron/sky/space_dust.h"
#include "astron/views/system_scene.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "tactical/scene/tscene.h"

namespace {

// The device's fog density per unit of the view's fog density.
constexpr float DeviceFogPerDensity = 0.0012f;

uint32_t PackClamped(const ColorF& c)
{
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace

float TScene::NebulaFogDensity() const
{
    return SystemView && SystemView->FogDensity > 0.0f ? SystemView->FogDensity : 0.0f;
}

ColorF TScene::NebulaFogColour() const
{
    if (!(NebulaFogDensity() > 0.0f) || !SystemView->FogSprite)
        return ColorF{0, 0, 0, 1};
    ColorF c = SystemView->FogSprite->Colour;
    c.a = 1.0f;
    return c;
}

bool TScene::UpdateFogObject()
{
    if (!(NebulaFogDensity() > 0.0f)) {
        if (FogObject) {
            SObject::Release(FogObject);
            FogObject = nullptr;
        }
        return true;
    }
    if (FogObject)
        return true;
    auto* dust = new ASpaceDust;
    if (!dust->Init(this)) {
        delete dust;
        return false;
    }
    FogObject = dust;
    return true;
}

void TScene::TakeStarStrength(const Vec3& fallback)
{
    if (!SystemView)
        return;
    SystemView->UpdateStarLights(SystemView->Stars ? SystemView->Stars->WorldPos : fallback, 0.0f);
    EffectBaseStrength = SystemView->StarBrightness;
}

void TScene::BeginSceneFog()
{
    const float density = NebulaFogDensity();
    if (!DS || !(density > 0.0f))
        return;
    const ColorF colour = NebulaFogColour();
    const uint32_t packed = PackClamped(colour);
    DS->SetRenderState(gfx::RenderState::FogEnable, 1);
    DS->SetRenderState(gfx::RenderState::FogDensity, std::bit_cast<uint32_t>(density * DeviceFogPerDensity));
    DS->SetRenderState(gfx::RenderState::FogColor, packed);
    DS->SetRenderState(gfx::RenderState::Ambient, (packed >> 1) & 0x7F7F7F7Fu);
    if (FogObject) {
        FogObject->Alpha = density;
        const ColorF c{std::clamp(colour.r, 0.0f, 1.0f) * 0.1f, std::clamp(colour.g, 0.0f, 1.0f) * 0.1f,
                       std::clamp(colour.b, 0.0f, 1.0f) * 0.1f, 0.1f};
        FogObject->Color = Vec4{c.r, c.g, c.b, c.a};
    }
}

void TScene::EndSceneFog()
{
    if (!DS)
        return;
    DS->SetRenderState(gfx::RenderState::FogEnable, 0);
    DS->SetRenderState(gfx::RenderState::Ambient, 0);
    if (SystemView)
        SystemView->DisableStarLights();
    if (Light)
        Light->Enable(false);
    if (FlareSet)
        FlareSet->FogDensity = NebulaFogDensity() * DeviceFogPerDensity;
}
