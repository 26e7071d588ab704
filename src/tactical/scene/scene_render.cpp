// Drawing the battle: the star-system view behind it, the scene graph, the flares, the flight overlay
// and the 2-D overlay with the ships' marks; the projection for the field of view.
#include <algorithm>
#include <cmath>

#include "astron/views/system_scene.h"
#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/game_link.h"
#include "tactical/ship/tship.h"
#include "universe/entities/battle_space.h"

namespace {

constexpr float AuPerUnit = 6.6845873e-12f;

}  // namespace

void TScene::SetFieldOfView(float angle)
{
    if (angle == CurrentFov)
        return;
    CurrentFov = angle;
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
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
    // Field of view, eye and view.
    float fov = Owner ? Owner->FOV[0] : 0.0f;
    if (!(fov > 0.01f && fov < 3.1f))
        fov = 1.2f;
    SetFieldOfView(fov);
    const int32_t screen = std::clamp(DS->Head, 0, 3);
    CameraPos = CameraOverride ? CameraOverrideEye : ViewEyes[screen];
    View = CameraOverride ? CameraOverrideView : ViewMatrices[screen];

    // The star-system view, from the same direction, scaled into its units.
    if (SystemView) {
        SystemView->ExternalView = true;
        const Vec3 eye = Hub ? CameraPos * 0.2f : CameraPos * (SystemView->ZoomScale * AuPerUnit) + SystemOffset;
        SystemView->CameraPos = eye + (CameraOverride ? CameraOverrideOffset : Vec3{});
        Matrix view = View;
        view.m[3][0] = view.m[3][1] = view.m[3][2] = 0.0f;
        SystemView->View = MatrixMultiply(MatrixTranslation(-SystemView->CameraPos), view);
        SystemView->Render();
        // The stars of the system light the battle from where they stand.
        SystemView->UpdateStarLights(SystemView->CameraPos, 0.0f);
        SystemView->ApplyStarLights(0.35f, 1.0f, 1.0f);
    }
    // The stars' light also fills the shadows a little, so that the far sides of the ships show.
    {
        const ColorF c = SystemView ? SystemView->StarColor : ColorF{1, 1, 1, 1};
        auto channel = [](float v) { return uint32_t(std::clamp(v * 0.3f + 0.1f, 0.0f, 1.0f) * 255.0f); };
        DS->SetRenderState(gfx::RenderState::Ambient,
                           0xFF000000u | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b));
    }
    DS->ClearZBuffer();
    // Without the system's fog the asteroid field's mist stands around the battle.
    if (!(SystemView && SystemView->FogDensity > 0.0f))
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
    if (SystemView)
        SystemView->DisableStarLights();
    RenderFlares();
    if (FlightOverlay && FlightOverlay->Fade.Intensity > 0.0f)
        FlightOverlay->Draw();
    if (!ViewportOverride && !UseRenderTarget)
        RenderOverlay();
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
