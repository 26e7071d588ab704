// The zoom between the galaxy map and a star system.
#include "astron/views/zoom_scene.h"

#include <algorithm>
#include <climits>

#include "astron/sky/cosmic_fields.h"
#include "basic/core/app_host.h"
#include "basic/device/dspace.h"
#include "engine/flare/flare_set.h"
#include "universe/entities/star_system.h"

// An eye move takes precedence over a view move. While only the view moves, the fade follows its
// scale, so a scale of 50 gives 1.0. In an eye move it stays 0 until less than 0.7 s remain: with
// 0.35 s left f is 0.5 and the fade 0.51, and at the end it is 0.02, the value a view scale of 1
// gives.
float TransitionFade(const SmoothMover& eye, const SmoothMover& view)
{
    float fade = 0.0f;
    if (!eye.Moving && view.Moving)
        fade = 0.02f * view.Pos.x;
    if (eye.Moving) {
        const float remaining = eye.Duration - eye.Time;
        const float f = 1.0f - remaining / 0.7f;
        if (f > 0.0f)
            fade = 1.0f - 0.98f * std::min(f, 1.0f);
    }
    return fade;
}

bool AZoomScene::Init(EngineFx* owner, USystem* system, bool starCloud, DSpace* device)
{
    System = system;
    static const float kNone[8] = {};
    const float* colours = system ? system->Background : kNone;
    // The cap keeps Build's 5 x count within int32_t: 429496729 x 5 is 2147483645. Without a
    // system the field gets zero colours and no stars.
    const int32_t stars = system ? int32_t(std::min<uint32_t>(system->NumStars, INT32_MAX / 5)) : 0;
    return Build(owner, colours, stars, starCloud, device);
}

bool AZoomScene::Build(EngineFx* owner, const float colours[8], int32_t numStars, bool starCloud, DSpace* device)
{
    HostShowLoading();
    Create(owner, device, true);
    if (FlareSet)
        FlareSet->LoadTextures(true, false, false, false, false);
    StarCloud = starCloud;
    if (starCloud) {
        auto* cloud = new AStarCloud;
        Field = cloud;
        cloud->Build(this, colours, 5 * std::max(numStars, 0));
    } else {
        auto* band = new AGalaxyBand;
        Field = band;
        band->Build(this, colours);
    }
    Restore();
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    BaseProjection = MatrixPerspectiveFovLH(ViewAngle, aspect, 0.1f, 400000.0f);
    Projection = BaseProjection;
    ZoomMover.SetLinear(true);
    ZoomMover.Set(Vec3{});
    ViewMover.SetLinear(true);
    // The picture opens at a tenth of its scale and grows to full in 0.3 s; while the eye rests,
    // the fade goes from 0.002 to 0.02.
    ViewMover.Set(Vec3{0.1f, 0.0f, 0.0f});
    ViewMover.MoveTo(0.3f, Vec3{1.0f, 0.0f, 0.0f});
    return true;
}

void AZoomScene::MoveOut(bool immediate)
{
    ZoomMover.MoveTo(immediate ? 0.0f : 2.5f, Vec3{0.0f, 0.0f, StarCloud ? 80000.0f : 40000.0f});
}

void AZoomScene::ResetMovers()
{
    ZoomMover.MoveTo(1.0f, Vec3{});
    ViewMover.Set(Vec3{1.0f, 0.0f, 0.0f});
}

void AZoomScene::StartViewBlend() { ViewMover.MoveTo(0.3f, Vec3{50.0f, 0.0f, 0.0f}); }

void AZoomScene::Update(float dt)
{
    SScene::Update(dt);
    ZoomMover.Advance(dt);
    ViewMover.Advance(dt);
    CameraPos = ZoomMover.Pos;
    // The target lies beyond the farthest eye position, 80000, so the camera looks along +z during
    // the whole flight.
    MatrixLookAt(View, CameraPos, Vec3{0.0f, 0.0f, 200000.0f}, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    const float s = ViewMover.Pos.x;
    // Starting from the base each frame keeps the scale from piling up on the last frame's.
    Projection = BaseProjection;
    if (s != 1.0f)
        Projection = BaseProjection * MatrixScaling(s, s, 1.0f);
    AdvanceFlares(dt);
    FadeLevel = TransitionFade(ZoomMover, ViewMover);
    UpdateEngineFx(dt);
}

void AZoomScene::Render()
{
    if (!DS || DS->Lost)
        return;
    SScene::Render();
    RenderFlares();
}
