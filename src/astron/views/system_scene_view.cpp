// The star-system view's camera: focus, fly-to, close-up scaling, and the frame's update and render.
#include <algorithm>
#include <cmath>

#include "astron/bodies/body_node.h"
#include "astron/bodies/planet.h"
#include "astron/bodies/star_node.h"
#include "astron/sky/cosmic_background.h"
#include "astron/views/system_scene.h"
#include "astron/views/universe_view.h"
#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"

using namespace gfx;

namespace {

// Steers the star-system camera and runs the view's frame. The focus methods pick a node, aim the
// camera and record the choice in Focused; Update then settles the close-up scale, moves the
// scene, limits and advances the camera and works out projection and fog, and Render draws with
// the result. ZoomScale, ScaleFrame and ScaleMatrix tie them together: camera distances are in the
// scaled space, while positions and radii read from objects are not and have to be scaled first.
Vec3 SafeNormalize(const Vec3& v, const Vec3& fallback)
{
    float l = Vec3Length(v);
    return l > 1e-12f && std::isfinite(l) ? v / l : fallback;
}

}  // namespace

// The distance the zoom is heading for, not the present one; with LogZoom the mover holds its
// logarithm, hence the exp.
float ASystemScene::TargetDistance() const
{
    const float z = Camera.OrbitMover.TargetPos.z;
    return Camera.LogZoom ? std::exp(z) : z;
}

float ASystemScene::MinDistanceFor(const AObjectNode* node) const
{
    const float r = node->ViewRadius() * ZoomScale;
    return std::max(2.5f * r, r + 0.0011f);
}

bool ASystemScene::IsCloseUp() const { return Focused && ZoomScale > 1.0f; }

// Must run before Focused changes, since it copies the old value. If the focus point is still
// travelling, no node marks where the new move starts, so the previous focus is cleared.
void ASystemScene::NotePreviousFocus(AObjectNode* node)
{
    if (node != Focused)
        PreviousFocused = Camera.FocusMover.Moving ? nullptr : Focused;
}

// Works out the viewing distance d, then moves the camera. A null node just clears the focus.
// Focused is written last, because the camera calls and the same-node test need the old value.
void ASystemScene::FocusOn(AObjectNode* node, float time, bool closeUp, bool wide, bool alongSystem)
{
    if (node != Focused) {
        NotePreviousFocus(node);
        PendingFocus = nullptr;
    }
    if (!node) {
        Focused = nullptr;
        return;
    }
    const Vec3 at = NodePosition(node);
    float d = 0.02f * ZoomScale;
    if (closeUp) {
        const float r = node->ViewRadius();
        if (!node->BodyObject)
            d = r * 1.3f;
        else if (wide)
            d = r * 2.0f;
        else if (node->Owner && uview::HasCelestials(*node->Owner)) {
            // The view must take in the farthest body below this one. Positions are unscaled here;
            // the factor is applied once after the branches. A radius of 0.001 with a moon 0.004
            // away gives d = 0.0052.
            float extent = r;
            const Vec3 here = uview::Position(*node->Owner);
            for (ABody* b = Bodies; b; b = b->NextBody)
                if (b != node && b->Owner && b->IsBelow(node))
                    extent = std::max(extent, Vec3Distance(uview::Position(*b->Owner), here));
            d = extent * 1.3f;
        } else {
            d = r * 5.0f;
        }
        d *= ZoomScale;
        if (alongSystem && System) {
            const uview::SkyLook sky = uview::Sky(*System);
            const Vec3 dir = SafeNormalize(sky.IdealCamPos, Vec3{0, 0.447f, -0.894f});
            Camera.MoveView(time, at + d * dir, at, sky.IdealCamRoll, node != Focused, true);
            Focused = node;
            return;
        }
    }
    if (node == Focused) {
        if (TargetDistance() > d)
            Camera.ZoomTo(time, d);  // the same node: only ever closer
    } else {
        Camera.ZoomTo(time, d);
        Camera.MoveSecond(0.4f * time, at);
    }
    // An object inside a body other than a star leaves that body as the pending focus, which
    // Update takes up once the camera has stopped. A body never becomes its own pending focus.
    if (closeUp && node->Owner) {
        UEntity* body = uview::EnclosingBody(*node->Owner);
        if (body && body != node->Owner && uview::BodyType(*body) != uview::Star)
            PendingFocus = FindByObject(body);
    }
    Focused = node;
}

bool ASystemScene::FocusStar(float time)
{
    if (!Bodies)
        return false;
    // This has to come first, as it sets the focus target that MoveView reads below.
    FocusOn(Bodies, time, false, false, false);
    const uview::SkyLook sky = uview::Sky(System ? *System : *Hub);
    // IdealCamPos is in unscaled system coordinates, so the eye has to go through ScaleMatrix to
    // join the scaled space.
    Vec4 h = Vec3Transform(sky.IdealCamPos, ScaleMatrix);
    Vec3 eye = h.w != 0.0f ? Vec3{h.x / h.w, h.y / h.w, h.z / h.w} : sky.IdealCamPos;
    Camera.MoveView(time, eye, Camera.FocusMover.TargetPos, sky.IdealCamRoll, true, true);
    return true;
}

void ASystemScene::FocusWhole()
{
    if (Focused)
        NotePreviousFocus(nullptr);
    Focused = PendingFocus = nullptr;
    const uview::SkyLook sky = uview::Sky(System ? *System : *Hub);
    const Vec3 dir = SafeNormalize(sky.IdealCamPos, Vec3{0, 0.447f, -0.894f});
    Camera.MoveView(0.5f, 100.0f * ZoomScale * dir, Vec3{}, sky.IdealCamRoll, true, true);
}

// Cuts to the object, with zero time for both camera moves. A null object reuses the node chosen
// earlier; an object without a node clears that choice and fails.
bool ASystemScene::FocusObject(UEntity* object)
{
    if (Hub)
        return true;
    if (object)
        CloseUpNode = FindByObject(object);
    if (!CloseUpNode)
        return false;
    DropFarDetail(CloseUpNode);
    // The limit is lifted before the zoom, whose distance is far below it. Update leaves it lifted
    // while the zoom target stays under the node's minimum.
    Camera.MinDistance = 0.0f;
    FocusOn(CloseUpNode, 0.0f, false, false, false);
    Camera.ZoomTo(0.0f, 1e-8f / ZoomScale);
    ProjectionScale.Set(Vec3{1, 0, 0});
    CloseUpFocus = true;
    return true;
}

bool ASystemScene::FlyToObject(UEntity* object)
{
    if (Hub)
        return true;
    if (object)
        CloseUpNode = FindByObject(object);
    if (!CloseUpNode)
        return false;
    Camera.MinDistance = 0.0f;
    FocusOn(CloseUpNode, 0.5f, false, false, false);
    Camera.ZoomTo(0.5f, 1e-8f / ZoomScale);
    return true;
}

void ASystemScene::ZoomToSelected()
{
    if (CloseUpNode)
        Camera.ZoomTo(2.0f, MinDistanceFor(CloseUpNode));
    CloseUpFocus = false;
}

void ASystemScene::FocusPointFrom(AObjectNode* node, float time, float distance, const Vec3& angles, bool changed)
{
    (void)changed;
    NotePreviousFocus(node);
    Camera.MoveToAngles(time, node ? NodePosition(node) : Vec3{}, distance, angles, node != Focused);
    Focused = node;
    PendingFocus = nullptr;
}

void ASystemScene::ResetView(float time)
{
    for (SObject* n = Nodes.First; n; n = n->SceneNext)
        if (!n->Parent)
            n->UpdateTree(0.0f);
    // The distance is divided back before ZoomScale is reset, since the old factor is lost
    // afterwards.
    if (ZoomScale > 1.0f)
        Camera.ScaleDistance(1.0f / ZoomScale);
    ZoomScale = 1.0f;
    ScaleFrame = nullptr;
    ScaleMatrix = MatrixIdentity();
    Camera.MaxDistance = 2.0f * SystemRadius();
    if (Bodies && Bodies->Owner) {
        const uview::SkyLook sky = uview::Sky(System ? *System : *Hub);
        const Vec3 dir = SafeNormalize(sky.IdealCamPos, Vec3{0, 0.447f, -0.894f});
        const Vec3 star = uview::Position(*Bodies->Owner);
        Camera.LookAt(star + 100.0f * dir, star, sky.IdealCamRoll);
        FocusStar(time);
    }
    // The picture opens at a tenth of its size and grows to full size in half the given time;
    // Render applies the factor.
    ProjectionScale.Set(Vec3{0.1f, 0, 0});
    ProjectionScale.MoveTo(time * 0.5f, Vec3{1, 0, 0});
}

// ---- frame -------------------------------------------------------------------------------------------------

void ASystemScene::UpdateCloseUp()
{
    if (!System)
        return;
    const float before = ZoomScale;
    // Dividing by the current scale keeps the 0.01 limit in unscaled units, so entering the
    // close-up does not end it on the next frame. Were the scale 1000, a distance of 5 would count
    // as 0.005.
    if (Focused && Focused->Owner &&
        Vec3Distance(NodePosition(Focused), Camera.Eye) / std::max(ZoomScale, 1.0f) < 0.01f) {
        AObjectNode* frame = Focused;
        // The highest ancestor below a star: a moon's view is framed around its planet.
        while (frame->ParentNode &&
               !(frame->ParentNode->BodyObject && uview::BodyType(*frame->ParentNode->BodyObject) == uview::Star))
            frame = frame->ParentNode;
        ZoomScale = CloseUpScale;
        ScaleFrame = frame;
        // The translation comes first, so the frame's body lands on the origin and only offsets
        // from it are enlarged. It is rebuilt each frame because the body may move.
        ScaleMatrix = MatrixTranslation(-uview::Position(*frame->Owner)) * MatrixScaling(CloseUpScale);
        // Only the step into the close-up rescales the camera; doing it each frame would multiply
        // the distance again and again.
        if (before <= 1.0f) {
            Camera.ScaleDistance(CloseUpScale);
            Camera.MaxDistance *= CloseUpScale;
        }
        return;
    }
    if (before > 1.0f) {
        Camera.ScaleDistance(1.0f / before);
        Camera.MaxDistance /= before;
    }
    ZoomScale = 1.0f;
    ScaleFrame = nullptr;
    ScaleMatrix = MatrixIdentity();
}

void ASystemScene::Update(float dt)
{
    // 1. Close-up scaling, decided on the last frame's camera.
    const AObjectNode* framedBefore = ScaleFrame;
    const float scaleBefore = ZoomScale;
    UpdateCloseUp();
    // A new frame or scale shifts the nodes' coordinates, so the old focus point belongs to
    // another space and cannot be glided from.
    if (ScaleFrame != framedBefore || ZoomScale != scaleBefore) {
        // The focus follows the frame's space at once.
        if (Focused)
            Camera.FocusMover.Set(NodePosition(Focused));
    }
    // 2. The sky hides behind a full fog; the scene graph.
    if (Background)
        Background->Enabled = !(FogSprite && FogSprite->Fade.Intensity >= 1.0f);
    SScene::Update(dt);
    // 3. The blink of highlighted orbits.
    BlinkTimer -= dt;
    if (BlinkTimer <= 0.0f) {
        BlinkState = !BlinkState;
        BlinkTimer = 0.05f;
    }
    // 4. The camera keeps its distance from the focused node.
    float m = 1.0f;
    if (Focused)
        m = MinDistanceFor(Focused);
    if (CloseUpNode && TargetDistance() < m) {
        // flying in: the limit waits until the camera has come out to it
    } else {
        CloseUpNode = nullptr;
        Camera.MinDistance = m;
    }
    // 5. The camera follows a moving body.
    if (Focused && !Camera.FreeLook) {
        const Vec3 target = NodePosition(Focused);
        if (PreviousFocused) {
            const Vec3 start = NodePosition(PreviousFocused);
            Camera.FocusMover.SetState(&start, nullptr, nullptr, &target, nullptr, nullptr);
        } else {
            Camera.FocusMover.SetState(nullptr, nullptr, nullptr, &target, nullptr, nullptr);
        }
    }
    // 6. A pending focus turns the camera once it has stopped.
    if (PendingFocus && !Camera.IsMoving()) {
        Camera.FocusPoint(0.5f, NodePosition(PendingFocus));
        PendingFocus = nullptr;
    }
    // 7. Camera and projection scale.
    Camera.Update(dt);
    ProjectionScale.Advance(dt);
    CameraPos = Camera.Eye;
    if (!ExternalView)
        Camera.GetViewMatrix(View);
    // 8. The projection for the field of view; a missing or unusable one takes the default.
    float fov = Owner ? Owner->FOV[0] : 0.0f;
    // The negated range also catches a NaN, and 3.1 stays below pi, where the tangent of half the
    // angle runs to infinity.
    if (!(fov > 0.01f && fov < 3.1f))
        fov = DefaultFieldOfView;
    if (fov != FieldOfView) {
        FieldOfView = fov;
        const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
        // The given angle holds unchanged at 4:3, where the divisor is 1. Wider screens keep the
        // horizontal angle and lose vertical angle: at 16:9 a fov of 1.0 gives v of about 0.78.
        const float v = 2.0f * std::atan(std::tan(fov / 2.0f) / (aspect * 0.75f));
        BaseProjection = Hub ? MatrixPerspectiveFovLH(v, aspect, 1.0f, 500000.0f)
                             : MatrixPerspectiveFovLH(v, aspect, 0.001f, 10000.0f);
    }
    // 9. Fog.
    UpdateFog();
    // 10. Flares and the engine's frame work.
    if (FlareSet) {
        // Needs the values UpdateFog has just set. Squaring weakens thin fog: density 2 at
        // intensity 0.5, unscaled and without CloseUpFocus, gives 0.0001 * 2 * 10000 * 0.25 = 0.5.
        const float intensity = FogSprite ? FogSprite->Fade.Intensity : 0.0f;
        FlareSet->FogDensity = (CloseUpFocus ? 0.0002f : 0.0001f) * FogDensity * (ZoomScale <= 1.0f ? 10000.0f : 1.0f) *
                               intensity * intensity;
    }
    AdvanceFlares(dt);
    if (!NoEngineFx)
        UpdateEngineFx(dt);
}

// The first match wins: the scene's own fog, then the first fog body around the camera, then the
// system's. The star lights are updated before StarColor tints the sprite.
void ASystemScene::UpdateFog()
{
    if (!FogSprite)
        return;
    if (LocalFogDensity > 0.0f) {
        FogDensity = LocalFogDensity;
        FogHiding = LocalFogHiding;
        UpdateStarLights(CameraPos, 0.0f);
        FogSprite->Colour = ColorModulate(StarColor, LocalFogColor);
        FogSprite->Fade.Intensity = 1.0f;
        return;
    }
    FogDensity = FogHiding = 0.0f;
    FogSprite->Fade.Intensity = 0.0f;
    for (ABody* b = Bodies; b; b = b->NextBody) {
        if (b->BodyType != uview::FogBody || !b->Owner)
            continue;
        const float r = b->ViewRadius() * ZoomScale;
        const float ratio = r > 0.0f ? Vec3Distance(b->WorldPos, CameraPos) / r : 2.0f;
        if (!(ratio < 1.0f))
            continue;
        FogDensity = uview::FogDensity(*b->Owner);
        FogHiding = uview::FogHiding(*b->Owner);
        UpdateStarLights(b->WorldPos, 0.0f);
        FogSprite->Colour = ColorModulate(StarColor, uview::FogColor(*b->Owner));
        // Full strength up to 0.7 of the radius, then a straight fall to the edge: a ratio of 0.85
        // gives 0.5.
        FogSprite->Fade.Intensity = std::clamp(1.0f - (ratio - 0.7f) * 3.3333333f, 0.0f, 1.0f);
        return;
    }
    if (System) {
        const uview::SkyLook sky = uview::Sky(*System);
        if (sky.FogDensity > 0.0f) {
            FogDensity = sky.FogDensity;
            FogHiding = sky.FogHiding;
            UpdateStarLights(CameraPos, 0.0f);
            FogSprite->Colour = ColorModulate(StarColor, sky.FogColor);
            FogSprite->Fade.Intensity = 1.0f;
        }
    }
}

void ASystemScene::Render()
{
    if (!DS)
        return;
    if (!EnvMapPass) {
        if (!ExternalRender && DS->Lost)
            return;
        const float s = ProjectionScale.Pos.x;
        // Scaling after the projection shrinks x and y around the screen's centre and leaves depth
        // alone.
        Projection = s == 1.0f ? BaseProjection : BaseProjection * MatrixScaling(s, s, 1.0f);
        DS->SetProjection(Projection);
        DS->SetView(View);
        DS->SetBlendMode(0);
        DS->SetZBuffer(false, false);
        DS->SetRenderState(RenderState::Lighting, 0);
        DS->SetRenderState(RenderState::NormalizeNormals, 0);
    }
    if (Hub && Background && HubWormhole)
        Background->LightDirection = SafeNormalize(CameraPos - HubWormhole->WorldPos, Vec3{0, 0, 1});
    SScene::Render();
    // The glows share one pair of buffers and one set of states, set once before the loop and put
    // back afterwards for the fog and flares.
    if ((Settings.Display_Flags & DisplayAtmospheres) && !EnvMapPass && GlowVertices && GlowIndices) {
        Material m{};
        m.Diffuse.a = 1.0f;
        DS->SetMaterial(&m);
        DS->SetRenderState(RenderState::Lighting, 1);
        DS->SetRenderState(RenderState::NormalizeNormals, 1);
        DS->SetZBuffer(true, false);
        DS->SetFVF(GlowVertexFVF);
        DS->DisableStage(0);
        DS->SetBlendMode(2);
        DS->SetStream(0, GlowVertices, sizeof(GlowVertex));
        DS->SetIndices(GlowIndices);
        for (ABody* b = Bodies; b; b = b->NextBody)
            if (b->Surface)
                b->Surface->DrawGlow();
        DS->SetBlendMode(0);
        DS->SetZBuffer(false, false);
        DS->SetRenderState(RenderState::Lighting, 0);
        DS->SetRenderState(RenderState::NormalizeNormals, 0);
    }
    if (FogSprite && FogSprite->Fade.Intensity > 0.0f) {
        FogSprite->BlendMode = FogSprite->Fade.Intensity == 1.0f ? 0 : 1;
        FogSprite->Draw();
    }
    if (!NoFlares)
        RenderFlares();
    DisableStarLights();
}
