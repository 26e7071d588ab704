// Drawing the battle: the star-system view behind it, the scene graph, the flares, the flight overlay
// and the 2-D overlay with the ships' marks; the projection for the field of view.
#include <algorithm>
#include <cmath>

#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/formats/tex_file.h"
#include "basic/math/matrix.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/render_target.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/game_link.h"
#include "tactical/ship/tship.h"
#include "universe/entities/battle_space.h"

namespace {

constexpr float AuPerUnit = 6.6845873e-12f;

// The scene's viewport override, given in the 1024 x 768 layout, in the device's pixels and inside
// the screen (or the target drawn into).
gfx::Viewport DeviceViewport(const TScene& scene)
{
    const float w = float(scene.DS->Width > 0 ? scene.DS->Width : 1024);
    const float h = float(scene.DS->Height > 0 ? scene.DS->Height : 768);
    auto scaled = [](int32_t value, float size, float layout) {
        return uint32_t(std::clamp(float(value) / layout, 0.0f, 1.0f) * size + 0.5f);
    };
    gfx::Viewport v{};
    v.X = scaled(scene.ViewportX, w, 1024.0f);
    v.Y = scaled(scene.ViewportY, h, 768.0f);
    v.Width = std::min(scaled(scene.ViewportWidth, w, 1024.0f), uint32_t(w) - v.X);
    v.Height = std::min(scaled(scene.ViewportHeight, h, 768.0f), uint32_t(h) - v.Y);
    v.MinZ = std::clamp(scene.ViewportMinZ, 0.0f, 1.0f);
    v.MaxZ = std::clamp(scene.ViewportMaxZ, v.MinZ, 1.0f);
    return v;
}

}  // namespace

void TScene::SetFieldOfView(float angle)
{
    if (angle == CurrentFov)
        return;
    CurrentFov = angle;
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    ProjectionAspect = DS ? DS->Aspect : 0.0f;
    Projection = FieldOfViewProjection(angle, aspect, EnvironmentDistance);
}

Matrix TScene::FieldOfViewProjection(float angle, float aspect, float environmentDistance)
{
    const float v = 2.0f * std::atan(std::tan(angle / 2.0f) / (0.75f * aspect));
    const float f = v < 0.017453292f ? environmentDistance * 15.0f : environmentDistance;
    const float cot = 1.0f / std::tan(v / 2.0f);
    Matrix m{};
    m.m[0][0] = cot / aspect;
    m.m[1][1] = cot;
    m.m[2][2] = f / (f - 1.0f);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -f / (f - 1.0f);
    return m;
}

void TScene::Render()
{
    if (!DS)
        return;
    // 1. Drawing into an off-screen target of the stored size, made anew when the size changed.
    const bool intoTarget = UseRenderTarget && RenderTargetWidth > 0 && RenderTargetHeight > 0;
    if (OffscreenTarget &&
        (!intoTarget || OffscreenTarget->Width != RenderTargetWidth || OffscreenTarget->Height != RenderTargetHeight)) {
        OffscreenTarget->Unref();
        OffscreenTarget = nullptr;
    }
    if (intoTarget && !OffscreenTarget) {
        OffscreenTarget = new EnvMapTarget;
        if (!OffscreenTarget->Create(DS, RenderTargetWidth, RenderTargetHeight, TexDisplayFormat, true)) {
            LogPrint("Battle: no off-screen target of %d x %d\n", RenderTargetWidth, RenderTargetHeight);
            OffscreenTarget->Unref();
            OffscreenTarget = nullptr;
        }
    }
    EnvMapTarget* target = intoTarget ? OffscreenTarget : nullptr;
    const float screenAspect = DS->Aspect;
    if (target) {
        target->BeginRender(true, true);
        DS->Aspect = float(RenderTargetWidth) / float(RenderTargetHeight);
    }
    // 2. A viewport of its own, given in the 1024 x 768 layout of the screen.
    gfx::Viewport screenViewport{};
    if (ViewportOverride) {
        DS->GetViewport(&screenViewport);
        const gfx::Viewport v = DeviceViewport(*this);
        DS->SetViewport(&v);
    }

    // 3. Field of view: the override's, else the engine's for the display (the single screen's angle
    // for a viewport of its own and for the framing three-screen mode).
    const int32_t screen = std::clamp(DS->Head, 0, 3);
    const bool threeScreens = DS->TripleHead && !ViewportOverride && TripleMode != 1;
    float fov = CameraOverride && CameraOverrideFov > 0.0f ? CameraOverrideFov
                : Owner                                    ? Owner->FOV[threeScreens ? 1 : 0]
                                                           : 0.0f;
    if (!(fov > 0.01f && fov < 3.1f))
        fov = Owner && Owner->FOV[0] > 0.01f && Owner->FOV[0] < 3.1f ? Owner->FOV[0] : 1.2f;
    if (DS->Aspect != ProjectionAspect)
        CurrentFov = 0.0f;  // a target or a screen of another shape
    SetFieldOfView(fov);
    // 4. Eye and view.
    CameraPos = CameraOverride ? CameraOverrideEye : ViewEyes[screen];
    View = CameraOverride ? CameraOverrideView : ViewMatrices[screen];

    // 5., 6. The star-system view, from the same direction, scaled into its units; first into the
    // environment map that the ships reflect, once after the build and after every device reset.
    if (SystemView) {
        SystemView->ExternalView = true;
        const Vec3 eye = Hub ? CameraPos * 0.2f : CameraPos * (SystemView->ZoomScale * AuPerUnit) + SystemOffset;
        SystemView->CameraPos = eye + (CameraOverride ? CameraOverrideOffset : Vec3{});
        Matrix view = View;
        view.m[3][0] = view.m[3][1] = view.m[3][2] = 0.0f;
        SystemView->View = MatrixMultiply(MatrixTranslation(-SystemView->CameraPos), view);
        if (screen <= 1 && !EnvMapRendered && SharedEnvMap && DS->EnvMapRefresh && !target) {
            // The environment map, when the device asks for it: once, or every frame when the device
            // redraws it every frame.
            RenderEnvironmentMap();
            EnvMapRendered = DS->EnvMapEveryFrame ? 0 : 1;
            DS->EnvMapRefresh = false;
        }
        SystemView->Render();
        // The stars of the system light the battle from where they stand.
        SystemView->UpdateStarLights(SystemView->CameraPos, 0.0f);
        SystemView->ApplyStarLights(0.35f, 1.0f, 1.0f);
        // Outside a nebula the battle's own flares (a planet's surface battle) shine from where the
        // system view's eye sees them.
        if (SceneFlares && !(NebulaFogDensity() > 0.0f)) {
            DS->SetProjection(SystemView->Projection);
            DS->SetView(SystemView->View);
            SceneFlares->EyePos = SystemView->CameraPos;
            SceneFlares->Render();
        }
    }
    // The stars' light also fills the shadows a little, so that the far sides of the ships show.
    {
        const ColorF c = SystemView ? SystemView->StarColor : ColorF{1, 1, 1, 1};
        auto channel = [](float v) { return uint32_t(std::clamp(v * 0.3f + 0.1f, 0.0f, 1.0f) * 255.0f); };
        DS->SetRenderState(gfx::RenderState::Ambient,
                           0xFF000000u | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b));
    }
    DS->ClearZBuffer();
    // In a nebula the battle is drawn in its fog; without one the asteroid field's mist stands around
    // the battle.
    if (NebulaFogDensity() > 0.0f)
        BeginSceneFog();
    else
        RenderMist();

    // The battle's scene graph and its flares.
    DS->SetProjection(Projection);
    BuildView();
    DS->SetView(ShakeEnabled ? ShakenView : View);
    // The ships fill their screen rectangles of this view as they are drawn; the render mark tells them
    // whether the shared shadow map was drawn yet.
    for (TShip* s = ActiveShips.First; s; s = s->ListNext)
        s->OnScreenIn[screen] = 0;
    RenderMark = nullptr;
    SScene::Render();
    // Nothing after the scene graph draws fogged; the flares take the fog factor of their own.
    EndSceneFog();
    RenderFlares();
    if (FlightOverlay && FlightOverlay->Fade.Intensity > 0.0f)
        FlightOverlay->Draw();

    // 12. The screen's viewport and the screen itself again.
    if (ViewportOverride)
        DS->SetViewport(&screenViewport);
    if (target) {
        target->EndRender();
        DS->Aspect = screenAspect;
    }
    if (!ViewportOverride && !UseRenderTarget)
        RenderOverlay();
}

void TScene::RenderEnvironmentMap()
{
    // The sky round the battle's eye, a quarter turn wide and square, into the shared map.
    const Matrix screenProjection = SystemView->Projection;
    SystemView->Projection = MatrixPerspectiveFovLH(1.5707963f, 1.0f, 0.001f, EnvironmentDistance);
    SharedEnvMap->BeginRender(true, true);
    SystemView->EnvMapPass = true;
    DS->SetProjection(SystemView->Projection);
    DS->SetView(SystemView->View);
    SystemView->Render();
    SystemView->EnvMapPass = false;
    SharedEnvMap->EndRender();
    SystemView->Projection = screenProjection;
}

void TScene::RenderOverlay()
{
    if (GameShowsBattle()) {
        // During a placement the centres of the areas that radiate or ionize are marked.
        if (PlacementMode != 0) {
            const float colour[4] = {0.4f, 0.4f, 0.1f, 1.0f};
            for (PtrNode* n = EffectAreas.First; n; n = n->Next)
                if (const auto* area = static_cast<const UEffect*>(n->Item);
                    area && (area->Category == 2 || area->Category == 3))
                    DrawMarker(area->Center, nullptr, colour, nullptr, colour, false);
        }
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            s->RenderMarkers();
        for (SObject* n = Nodes.First; n; n = n->SceneNext)
            if (n->Kind == GateNodeKind && n->Enabled)
                static_cast<TGate*>(n)->DrawOverlay();
    }
    if (FadeOverlay && FadeOverlay->Fade.Intensity > 0.0f && !UseRenderTarget)
        FadeOverlay->Draw();
}

void TScene::RenderSecondView() { }
