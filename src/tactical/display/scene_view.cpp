// The ship view of the GUI screens (see scene_view.h).
#include "tactical/display/scene_view.h"
#include "basic/math/scalar.h"

#include <algorithm>
#include <cmath>

#include "basic/app/dapplication.h"
#include "basic/core/app_host.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "basic/texture/texture.h"
#include "engine/scene/render_target.h"
#include "tactical/ship/ship_attach.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// Shows one ship in a rectangle of a GUI screen, turned and framed by three animated values: the
// angles and two opposite corners of the visible box. Init makes the render targets and the frame
// mesh, FocusShip puts in a ship, and FocusSlot picks a slot and sets Refocus. Update then
// advances the motion, finishes the refocus and leaves ViewMatrix, with which Render draws the
// ship into a target and then the target onto the screen. The two targets are shared by all views
// and released with the last one.
EnvMapTarget* TSceneView::SharedTargets[2] = {};
int32_t TSceneView::ViewCount = 0;

namespace {

constexpr float HalfPi = 1.5707964f;
constexpr float MoveTime = 0.2f;
// A slot is framed at most this much closer than the default framing: closer in, a mount point on a
// plain stretch of hull would fill the whole view with one colour and the ship would no longer be
// seen.
constexpr float MaxSlotZoom = 2.0f;

void DrawLoading()
{
    if (TheAppHost)
        TheAppHost->ShowLoading(false);
}

}  // namespace

// Counted here and not in Init, so the destructor's decrement is matched even for a view that was
// never initialised.
TSceneView::TSceneView() { ++ViewCount; }

TSceneView::~TSceneView()
{
    if (FrameVertices)
        FrameVertices->Release();
    if (FrameIndices)
        FrameIndices->Release();
    FrameVertices = nullptr;
    FrameIndices = nullptr;
    if (ViewShip)
        DeleteShip(ViewShip);
    ViewShip = nullptr;
    if (--ViewCount == 0)
        for (EnvMapTarget*& t : SharedTargets) {
            if (t)
                t->Unref();
            t = nullptr;
        }
}

bool TSceneView::Init(DSpace* device, float left, float top, float width, float height)
{
    DrawLoading();
    Create(nullptr, device, false);
    Left = left;
    Top = top;
    Width = std::max(width, 1.0f);
    Height = std::max(height, 1.0f);
    if (TheUniverse && TheUniverse->PlayersRace >= 0 && TheUniverse->PlayersRace < RaceCount) {
        PlayerRaceIndex = TheUniverse->PlayersRace;
        PlayerRace = &TheUniverse->Races[PlayerRaceIndex];
    }
    Restore();
    const int32_t w = int32_t(Width), h = int32_t(Height);
    for (EnvMapTarget*& t : SharedTargets) {
        // A target that already has the right size is kept. One that cannot be created is left
        // null: without the first, Render draws nothing, and without the second it skips the glow.
        if (t && t->Width == w && t->Height == h)
            continue;
        if (t)
            t->Unref();
        t = new EnvMapTarget;
        if (!t->Create(device, w, h, TexDisplayFormat, true)) {
            t->Unref();
            t = nullptr;
        }
    }
    // Has to follow the targets, since the texture coordinates depend on the size of the first
    // one's texture.
    BuildFrame();
    CameraPos = {0.0f, 0.0f, -1.0f};
    View = MatrixLookAtLH(CameraPos, {0, 0, 0}, {0, 1, 0});
    return true;
}

bool TSceneView::BuildFrame()
{
    if (!DS)
        return false;
    // The mesh is a 4 by 4 grid of vertices whose border is a tenth of the shorter side: 30 for a
    // view of 400 by 300. The four inner vertices get full alpha, the outer twelve only what
    // FrameColour carries.
    const float margin = 0.1f * std::min(Width, Height);
    const float xs[4] = {0.0f, margin, Width - margin, Width};
    const float ys[4] = {0.0f, margin, Height - margin, Height};
    // The picture fills the top left of the target's texture, which may be larger than the view.
    float su = 1.0f, sv = 1.0f;
    if (const EnvMapTarget* t = SharedTargets[0];
        t && t->Texture && t->Texture->TexWidth > 0 && t->Texture->TexHeight > 0) {
        // A view 400 wide in a texture 512 wide gives su = 0.78125, which keeps the unused part
        // out of the picture.
        su = Width / float(t->Texture->TexWidth);
        sv = Height / float(t->Texture->TexHeight);
    }
    ScreenVertex v[FrameVertexCount];
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t col = 0; col < 4; ++col) {
            const bool inner = row > 0 && row < 3 && col > 0 && col < 3;
            v[row * 4 + col] = {
                Left + xs[col],       Top + ys[row],        0.0f, 1.0f, (inner ? 0xFF000000u : 0u) | FrameColour,
                xs[col] / Width * su, ys[row] / Height * sv};
        }
    uint16_t idx[FrameIndexCount];
    int32_t n = 0;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 3; ++col) {
            const uint16_t a = uint16_t(row * 4 + col), b = uint16_t(a + 1), c = uint16_t(a + 4), d = uint16_t(a + 5);
            for (uint16_t i : {a, b, d, a, d, c})
                idx[n++] = i;
        }
    if (!FrameVertices)
        FrameVertices = DS->CreateVertexBuffer(ScreenVertexFVF, sizeof(ScreenVertex), FrameVertexCount, v,
                                               gfx::Usage::Dynamic | gfx::Usage::WriteOnly, gfx::Pool::Default);
    if (!FrameIndices)
        FrameIndices = DS->CreateIndexBuffer(FrameIndexCount, idx, gfx::Usage::WriteOnly, gfx::Pool::Default);
    return FrameVertices && FrameIndices;
}

Vec3 TSceneView::DefaultFar() const
{
    // These are half sizes: the default box runs from minus this vector to plus this vector. Its
    // height follows the view's shape so the ship is not distorted; radius 100 in a view of 400 by
    // 300 gives 80, 60 and 200.
    const float r = ViewShip ? ViewShip->Radius() : 1.0f;
    return {0.8f * r, 0.8f * r * Height / Width, 2.0f * r};
}

void TSceneView::FocusShip(UShip* ship)
{
    FocusedSlot = nullptr;
    PointCount = 0;
    if (ViewShip) {
        DestroyShip(ViewShip);
        DeleteShip(ViewShip);
        ViewShip = nullptr;
    }
    if (!ship)
        return;
    DrawLoading();
    ViewShip = CreateShip(ship, false);
    if (!ViewShip)
        return;
    ViewShip->Animating = 0;
    ViewShip->AllReady();
    // The negated middle of the bounding box. Update rotates this offset together with the ship,
    // so the ship turns about the middle of its box and not about its own origin.
    Centre = -(ViewShip->BoxMin + ViewShip->BoxMax) * 0.5f;
    MvAngles.WrapAngles = true;
    MvAngles.Set({DefaultPitch, DefaultYaw, DefaultRoll});
    TargetAngles = MvAngles.Pos;
    const Vec3 far = DefaultFar();
    MvFar.Set(far);
    MvNear.Set(-far);
}

// Chooses angles from the main axes the mount points face. An opposite pair on y or z gets a
// quarter turn, negative if some point faces -x. Failing that, a pair on x also gets a quarter
// turn in the third angle, negative if some point faces -y. In the remaining cases the first point
// alone decides: -z gives (0, 0, 0) and +y gives (0, pi/2, pi/2). A count of 0 acts like a first
// point facing +x.
Vec3 TSceneView::FocusAngles(const MountPoint* points, int32_t count)
{
    bool present[6] = {};
    int32_t first = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t cls = Vec3MajorAxis(points[i].Direction);  // +x 0, -x 1, +y 2, -y 3, +z 4, -z 5
        present[cls] = true;
        if (i == 0)
            first = cls;
    }
    float a = 0.0f, b = 0.0f;
    if ((present[2] && present[3]) || (present[4] && present[5])) {
        a = present[1] ? -HalfPi : HalfPi;
    } else if (present[0] && present[1]) {
        a = HalfPi;
        b = present[3] ? -HalfPi : HalfPi;
    } else {
        const float table[6][2] = {{HalfPi, 0}, {-HalfPi, 0}, {HalfPi, HalfPi}, {HalfPi, -HalfPi}, {-kPi, 0}, {0, 0}};
        a = table[first][0];
        b = table[first][1];
    }
    return {0.0f, a, b};
}

void TSceneView::FocusSlot(uint32_t logicalSlot)
{
    if (!ViewShip)
        return;
    FocusedSlot = nullptr;
    PointCount = 0;
    ModelSlot* slot = ViewShip->MountForSlot(logicalSlot);
    if (slot && slot->PointCount > 0)
        FocusedSlot = slot;
    if (!FocusedSlot) {
        const Vec3 far = DefaultFar();
        MvFar.MoveTo(MoveTime, far);
        MvNear.MoveTo(MoveTime, -far);
    } else {
        const Vec3 target = FocusAngles(FocusedSlot->Points, std::min(FocusedSlot->PointCount, MaxPoints));
        if (target != TargetAngles) {
            TargetAngles = target;
            MvAngles.TurnTo(MoveTime, target);
        }
    }
    // Update does the rest: a slot's framing can be measured only after the turn has ended, and
    // without a slot the angles return to their default there.
    Refocus = true;
}

void TSceneView::Update(float dt)
{
    if (!ViewShip)
        return;
    MvAngles.Advance(dt);
    MvNear.Advance(dt);
    MvFar.Advance(dt);
    Matrix turn{};
    MatrixFromPosAngles(turn, {}, MvAngles.Pos);
    ViewShip->SetPosition(Vec3TransformCoord(Centre, turn), MvAngles.Pos);
    Matrix fit{};
    FitProjection(fit, Vec3Min(MvNear.Pos, MvFar.Pos), Vec3Max(MvNear.Pos, MvFar.Pos));
    Matrix depth = MatrixIdentity();
    // Maps a depth z to 0.5z + 0.5, so -1 becomes 0 and 1 stays 1.
    depth._33 = 0.5f;
    depth._43 = 0.5f;
    ViewMatrix = fit * depth;
    SScene::Update(dt);

    const bool settled = !MvAngles.Moving && !MvNear.Moving && !MvFar.Moving;
    if (Refocus) {
        if (!FocusedSlot) {
            if (!MvAngles.Moving) {
                TargetAngles = {DefaultPitch, DefaultYaw, DefaultRoll};
                MvAngles.TurnTo(MoveTime, TargetAngles);
            }
            Refocus = false;
        } else if (!MvAngles.Moving) {
            // Frame the slot's mount points on screen.
            const float r = ViewShip->Radius();
            // Reached only once the turn has ended, because the points shift on screen while it
            // runs. Until then Refocus stays set and the next update tries again.
            const int32_t n = std::min(FocusedSlot->PointCount, MaxPoints);
            Vec3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
            for (int32_t i = 0; i < n; ++i) {
                const Vec3 p = Vec3TransformCoord(FocusedSlot->Points[i].Position, ViewShip->World);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), 0};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
            }
            const float aspect = Width / Height;
            Vec3 c = (lo + hi) * 0.5f;
            float hw = 0.0f, hh = 0.0f;
            if (n == 1) {
                hw = 0.2f * r * aspect;
                hh = 0.2f * r;
            } else {
                // The extra 20 units keep hw and hh above zero when the points lie on one line, so
                // the division below is defined. Points spread 200 by 40 give 120 and 40, and in a
                // 4:3 view the 40 then grows to 90.
                hw = (hi.x - lo.x) * 0.5f + 20.0f;
                hh = (hi.y - lo.y) * 0.5f + 20.0f;
                if (hw / hh < aspect)
                    hw = hh * aspect;
                else
                    hh = hw / aspect;
            }
            // Both boxes have the view's shape, as has the default framing.
            if (const Vec3 far = DefaultFar(); hw < far.x / MaxSlotZoom) {
                // A single point on a ship of radius 100 in a 4:3 view asks for about 26.7 by 20
                // and gets 40 by 30.
                hw = far.x / MaxSlotZoom;
                hh = far.y / MaxSlotZoom;
            }
            MvNear.MoveTo(MoveTime, {c.x - hw, c.y - hh, MvNear.Pos.z});
            MvFar.MoveTo(MoveTime, {c.x + hw, c.y + hh, MvFar.Pos.z});
            Refocus = false;
        }
    }
    PointCount = 0;
    if (FocusedSlot && settled && !Refocus) {
        const int32_t n = std::min(FocusedSlot->PointCount, MaxPoints);
        for (int32_t i = 0; i < n; ++i) {
            const Vec3 p =
                Vec3TransformCoord(Vec3TransformCoord(FocusedSlot->Points[i].Position, ViewShip->World), ViewMatrix);
            // Converts from -1..1 with y up to pixels with y down: in a view of 400 by 300, (0.5,
            // 0.5) becomes (300, 75). Left and Top are not added, so the result is relative to the
            // view's own corner.
            Points[PointCount++] = {(p.x + 1.0f) * Width / 2.0f, (1.0f - p.y) * Height / 2.0f, p.z};
        }
    }
}

void TSceneView::Render()
{
    if (!ViewShip || !DS || !SharedTargets[0] || !FrameVertices || !FrameIndices)
        return;
    EnvMapTarget* target = SharedTargets[0];
    // With the screen's glow on, the glowing parts of the view's ship go into the second target while
    // the scene is drawn (not into the screen's glow), and come back blurred onto the picture.
    EnvMapTarget* glow = TheApp && TheApp->GlowTarget && DS->RenderTargetEffects ? SharedTargets[1] : nullptr;
    if (glow) {
        glow->BeginRender(true, true);
        glow->EndRender();
    }
    target->BeginRender(true, true);
    RenderPassTarget* screenGlow = glow ? TheApp->GlowTarget : nullptr;
    if (glow) {
        TheApp->GlowTarget = glow;
        TheApp->OffscreenPass = false;
    }
    DS->SetRenderState(gfx::RenderState::Ambient, 0xFFFFFFu);
    Projection = ViewMatrix;
    SScene::Render();
    DS->SetRenderState(gfx::RenderState::Ambient, 0);
    if (glow) {
        // Without this the application would go on sending its glow into the target shared by the
        // views.
        TheApp->GlowTarget = screenGlow;
        TheApp->OffscreenPass = true;
    }
    target->EndRender();
    if (glow) {
        glow->Blur(8.0f, 2.0f);
        target->BeginRender(false, false);
        DS->SetZBuffer(false, false);
        DS->SetBlendMode(2);
        glow->Draw(0.0f, 0.0f, float(target->Width), float(target->Height), 0xFFFFFFFFu);
        DS->SetBlendMode(0);
        target->EndRender();
    }
    // The picture, faded out toward the rectangle's edges.
    if (target->Texture)
        target->Texture->Bind(0);
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetZBuffer(false, false);
    DS->SetBlendMode(1);
    DS->SetFVF(ScreenVertexFVF);
    DS->SetStream(0, FrameVertices, sizeof(ScreenVertex));
    DS->SetIndices(FrameIndices);
    DS->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, FrameVertexCount, 0, FrameIndexCount / 3);
    DS->SetBlendMode(0);
    // Unbinds the view's buffers, so the device is not left pointing at them when the destructor
    // releases them.
    DS->SetStream(0, nullptr, 0);
    DS->SetIndices(nullptr);
    DS->DisableStage(0);
}
