// The drawing steps a tactical ship adds to its model: the shrink while it passes a gate, the screen
// rectangle it is marked and picked with, the drawing itself (star lights for its place, the light of
// nearby flares where the stars are dim, the shared shadow map, the inscription, the cloak), the dust
// sparks of its boosters in a nebula and the ripple it makes on an enclosing shield bubble.
#include <algorithm>
#include <cmath>
#include <vector>

#include "astron/bodies/star_node.h"
#include "astron/views/system_scene.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/sefx.h"
#include "engine/scene/shadow_map.h"
#include "engine/ship/distortion_bubble.h"
#include "engine/ship/inscription_texture.h"
#include "engine/ship/shield_grid.h"
#include "tactical/display/overlay_drawing.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"

bool (*TShip::GateJumpOf)(const TShip* ship, GateJumpView& view) = nullptr;

namespace {

constexpr int32_t BlinkLightKind = 71;
constexpr int32_t DustSparkEffect = 21;

bool SpecialPass(const TScene& s) { return s.EnvMapPass || s.TexturePass || s.ShadowVolumePass || s.ShadowFillPass; }

// A light whose colour has a component at or below 0.05 (a dim star's light, free for the flares).
bool IsDim(const DLight* l)
{
    const gfx::ColorValue& c = l->Light.Diffuse;
    return c.r <= 0.05f || c.g <= 0.05f || c.b <= 0.05f;
}

}  // namespace

void TShip::ApplyJumpShrink()
{
    GateJumpView jump;
    if (!GateJumpOf || !GateJumpOf(this, jump))
        return;
    const float p = jump.Progress;
    if (jump.PipeGate) {
        if (p > 0.2f) {
            const float f = (p - 0.2f) * 1.25f;
            World = MatrixShrinkToward(World, jump.GatePosition, f * f * f);
        }
    } else if (p > 0.0f) {
        World = MatrixShrinkToward(World, jump.HasWormhole ? jump.WormholePosition : jump.GatePosition, p * p * p);
    }
}

void TShip::PreRender()
{
    const int32_t view = DS ? std::clamp(DS->Head, 0, 3) : 0;
    GateJumpView jump;
    if (GateJumpOf && GateJumpOf(this, jump) && jump.HasWormhole && (!jump.WormholeActive || jump.Progress >= 1.0f)) {
        Visible = false;
        OnScreenIn[view] = 0;
        return;
    }
    SShipModel::PreRender();
    if (!Scene || SpecialPass(*Scene) || !DS)
        return;
    UpdateAlpha();
    OnScreenIn[view] = 0;
    if (!Visible)
        return;
    const UShipClass* cls = Class();
    const MarkRect r =
        ShipMarkRect(ScreenMin.x, ScreenMin.y, ScreenMax.x, ScreenMax.y, DS->ScaleX, Distance, cls && cls->Id == 0);
    ScreenRect[view][0] = r.X0;
    ScreenRect[view][1] = r.Y0;
    ScreenRect[view][2] = r.X1;
    ScreenRect[view][3] = r.Y1;
    ScreenDepth[view] = ScreenMin.z;
    RectEnlarged[view] = uint8_t(r.Enlarged);
    const gfx::Viewport& vp = DS->Viewport;
    const bool overlaps =
        r.X1 >= float(vp.X) && r.X0 <= float(vp.X + vp.Width) && r.Y1 >= float(vp.Y) && r.Y0 <= float(vp.Y + vp.Height);
    OnScreenIn[view] = overlaps && ScreenMin.z >= 0.0f ? 1 : 0;
}

void TShip::Render()
{
    TScene* scene = Scene;
    // Ships of a class share their mesh, and with it the slot the name inscription is drawn from: each
    // ship binds its own before its model is drawn.
    auto bindInscription = [this] {
        if (Inscription && Inscription->Texture && Mesh)
            Mesh->TextureSlots[0] = Inscription->Texture;
    };
    bindInscription();
    if (!scene || SpecialPass(*scene)) {
        SShipModel::Render();
        return;
    }
    ASystemScene* system = scene->SystemView;
    // 1. The stars light the ship from where it stands, dimmed in shadow areas.
    if (system) {
        if (scene->Hub)
            system->UpdateStarLights(WorldPos, 0.0f);
        const float base = scene->EffectBaseStrength;
        const float x = base > 0.0f ? std::max(0.0f, AreaValues[0] / base) : 1.0f;
        if (scene->Hub)
            system->ApplyStarLights(1.5f * x, 0.8f * x, 0.8f * x);
        else if (ShadowAreaCount > 0)
            system->ApplyStarLights(0.0f, x, x);
        else
            system->ApplyStarLights(x, x, x);
    }
    // 2. Where the stars are dim, the flares that cast light light the ship through a dim star's light.
    DLight* flareLight = nullptr;
    if (system && !scene->Hub && IsPhysical && Race()) {
        AStarNode* main = system->Stars;
        if (main && main->Light && IsDim(main->Light))
            flareLight = main->Light;
        else if (main && main->NextStar && main->NextStar->Light && IsDim(main->NextStar->Light))
            flareLight = main->NextStar->Light;
    }
    if (flareLight) {
        DFlareSet* flares = scene->SceneFlares ? scene->SceneFlares : scene->FlareSet;
        Vec3 direction{};
        ColorF colour{};
        if (flares && flares->LightAt(WorldPos, 500.0f, 400.0f, 2000.0f, direction, colour)) {
            flareLight->Light.Type = gfx::LightType::Directional;
            flareLight->Light.Direction = gfx::Vector3f{direction.x, direction.y, direction.z};
            flareLight->Light.Diffuse = gfx::ColorValue{colour.r, colour.g, colour.b, colour.a};
            flareLight->Apply();
            flareLight->Enable(true);
        } else if (flareLight == scene->Light) {
            flareLight->Enable(false);
        }
    } else if (scene->Light) {
        scene->Light->Enable(false);
    }
    // 3. Ships that share a shadow map are drawn into it together, once per change of the map. The map
    // looks along the key light, the light its shade takes away: with the map's own default (straight
    // down) the shadows fell where no light threw them.
    if (!scene->ViewportOverride && !scene->UseRenderTarget && ShadowMap && scene->RenderMark != ShadowMap) {
        if (const DLight* key = DS->KeyLight) {
            const Vec3 d{key->Light.Direction.x, key->Light.Direction.y, key->Light.Direction.z};
            if (Vec3Length(d) > 1e-6f)
                ShadowMap->LightDir = Vec3Normalize(d);
        }
        std::vector<SObject*> casters;
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            if (s->ShadowMap == ShadowMap && s->SObject::Enabled)
                casters.push_back(s);
        ShadowMap->Render(casters.data(), int32_t(casters.size()));
        scene->RenderMark = ShadowMap;
    }
    // 4. The shadow map's pass above drew the other ships of the map, each binding its own inscription
    // into the shared mesh: this ship's is bound again (the first ship drawn showed the name of the
    // last ship of its class). 5. A ship fading under its cloak is seen through the cloak's
    // bubble only: it is drawn into the bubble's shared image, with its parts, and then hidden from the
    // rest of the pass.
    bindInscription();
    if (CloakNode && CloakOpac < 1.0f) {
        uint32_t stencil = 0;
        DS->GetRenderState(gfx::RenderState::StencilEnable, &stencil);
        DS->SetRenderState(gfx::RenderState::StencilEnable, 0);
        SShieldTarget::BeginShared();
        SShipModel::Render();
        if (Children)
            for (SObject* c = Children->First; c; c = c->SiblingNext) {
                if (c->Kind == BlinkLightKind || c->Kind == NodeKind::ShieldTarget || !c->Enabled)
                    continue;
                c->RenderTree();
            }
        SShieldTarget::EndShared();
        DS->SetRenderState(gfx::RenderState::StencilEnable, stencil);
        CloakNode->Render();
        Visible = false;
        return;
    }
    // 6. The model as it is.
    SShipModel::Render();
}

void TShip::EmitBoosterSparks(float dt)
{
    if (!IsPhysical || !Scene || !Scene->SystemView)
        return;
    const ASystemScene& system = *Scene->SystemView;
    const float n = system.FogDensity;
    const float b = Throttle;
    const float radius = Radius();
    if (!(n > 0.0f) || !(b > 0.0f) || Vec3Length(Scene->CameraPos - WorldPos) > 6.0f * radius)
        return;
    SparkTimer -= dt;
    if (SparkTimer > 0.0f)
        return;
    const float u = VisualRandUnit();
    const Vec3 at = RandomHullPoint(VisualRand);
    if (SEfx* fx = Scene->AddEffect(DustSparkEffect, (0.01f + 0.005f * u) * (b + 1.0f) / 2.0f * radius, &at, nullptr)) {
        const ColorF nebula = system.FogSprite ? system.FogSprite->Colour : ColorF{1, 1, 1, 1};
        ColorF c{};
        ScaleColor(c, b * n * 0.4f, nebula);
        const float tint[4] = {c.r, c.g, c.b, 1.0f};
        std::copy(tint, tint + 4, fx->TintA);
        std::copy(tint, tint + 4, fx->TintB);
    }
    SparkTimer = 0.2f + 0.2f * VisualRandUnit();
}

void TShip::RippleFortShield()
{
    TShip* fort = EnclosingShieldShip;
    if (Block || !fort || fort == this || !fort->ShieldGrid)
        return;
    if (!(fort->RaceIndex() == RaceIndex() || IsFriendOf(fort)))
        return;
    const float d = Vec3Length(fort->WorldPos - WorldPos);
    const float big = fort->ShieldGrid->ShieldRadius;
    const float r = Radius();
    const float gap = std::fabs(d - big);
    if (gap <= 2.0f * r)
        fort->ShieldGrid->ForwardHit(WorldPos, (2.0f * r - gap) * 0.005f);
}
