/*
 * Draws a wobbling double sphere around a fading ship, textured with the image of that ship held
 * in a shared render target. Init lays out fixed directions and indices, Update lets each vertex's
 * offset and glows drift, and Render combines both with the owner's visibility into a vertex
 * buffer that it refills on every draw. The ship must have been rendered between BeginShared and
 * EndShared before Render, or the sphere shows an old image. The static target is counted by
 * bubble and goes with the last one.
 */
#include "engine/ship/distortion_bubble.h"

#include <cmath>
#include <vector>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/random_vector.h"
#include "basic/math/scalar.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/render_target.h"
#include "engine/scene/scene.h"
#include "engine/ship/ship_model.h"

using namespace gfx;

EnvMapTarget* SShieldTarget::Shared = nullptr;
int32_t SShieldTarget::BubbleCount = 0;

bool SShieldTarget::Init(SShipModel* owner)
{
    if (!owner || !SObject::Init(owner->Scene, owner, NodeKind::ShieldTarget))
        return false;
    Owner = owner;
    Alpha = 0.5f;
    // When creation fails, Shared stays null and the next bubble to be initialised tries again.
    if (!Shared && DS) {
        auto* target = new EnvMapTarget;
        if (target->Create(DS, TargetSize, TargetSize, 99, true))
            Shared = target;
        else
            target->Unref();
    }
    // The count goes up even without a target. It matches the destructor, which counts down only
    // when Owner was set, so a bubble whose Init failed early does not disturb it.
    ++BubbleCount;
    // Two layers of s + 1 rings of s vertices from pole to pole; the second layer is turned by half a
    // step, so that the two wobble against each other.
    constexpr int32_t s = Segments;
    for (int32_t layer = 0; layer < 2; ++layer)
        for (int32_t j = 0; j <= s; ++j)
            for (int32_t k = 0; k < s; ++k) {
                // a runs from pole to pole: j = 0 gives -90 degrees, j = 5 the equator and j = 10
                // the other pole. b advances by 36 degrees per k, and the second layer is shifted
                // by 18. All ten vertices of a pole ring share one direction, yet each drifts on
                // its own.
                const float a = -kHalfPi + float(j) * kPi / float(s);
                const float b = float(k) * 2.0f * kPi / float(s) + (layer ? kPi / float(s) : 0.0f);
                States[(layer * (s + 1) + j) * s + k].Direction = {std::sin(b) * std::cos(a), std::cos(b) * std::cos(a),
                                                                   std::sin(a)};
            }
    if (!DS)
        return true;
    // The indices never change: they are made once and kept by a managed buffer.
    std::vector<uint16_t> indices;
    indices.reserve(3 * size_t(TriangleCount));
    for (int32_t layer = 0; layer < 2; ++layer)
        for (int32_t j = 0; j < s; ++j)
            for (int32_t k = 0; k < s; ++k) {
                const int32_t base = layer * (s + 1) * s;
                // The modulo closes the ring: for j = 0 and k = 9 in the first layer the corners
                // are 9, 0, 19 and 10. The highest index is 219, so 16 bits are enough.
                const int32_t v0 = base + j * s + k, v1 = base + j * s + (k + 1) % s;
                const int32_t v2 = base + (j + 1) * s + k, v3 = base + (j + 1) * s + (k + 1) % s;
                for (int32_t x : {v0, v1, v2, v1, v3, v2})
                    indices.push_back(uint16_t(x));
            }
    Vertices = DS->CreateVertexBuffer(TrailVertexFVF, sizeof(TrailVertex), VertexCount, nullptr,
                                      Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    Indices = DS->CreateIndexBuffer(uint32_t(indices.size()), indices.data(), 0, Pool::Managed);
    return true;
}

SShieldTarget::~SShieldTarget()
{
    if (Vertices)
        Vertices->Release();
    if (Indices)
        Indices->Release();
    Vertices = nullptr;
    Indices = nullptr;
    // Owner is set only by an Init that got as far as counting this bubble.
    if (Owner && --BubbleCount <= 0) {
        BubbleCount = 0;
        if (Shared)
            Shared->Unref();
        Shared = nullptr;
    }
}

void SShieldTarget::BeginShared()
{
    if (Shared)
        Shared->BeginRender(true, true);
}

void SShieldTarget::EndShared()
{
    if (Shared)
        Shared->EndRender();
}

bool SShieldTarget::OwnerFading() const
{
    // Any visibility other than exactly 1 counts as fading.
    return Owner && Owner->Enabled && !Owner->DrawAsPoint && Owner->Visibility != 1.0f;
}

void SShieldTarget::Update(float dt)
{
    if (!OwnerFading())
        return;
    for (BubbleVertexState& v : States) {
        DriftVec3(dt, v.Offset, v.OffsetTarget, v.OffsetSpeed, -0.05f, 0.05f, 0.1f, 0.2f, false, true, VisualRand);
        DriftValue(dt, v.GlowA, v.GlowATarget, v.GlowASpeed, -0.5f, 1.0f, 0.2f, 0.5f, false, true, VisualRand);
        DriftValue(dt, v.GlowB, v.GlowBTarget, v.GlowBSpeed, -3.0f, 0.5f, 0.05f, 0.1f, false, true, VisualRand);
    }
}

// Up to a visibility of 0.5 the sphere has full size and no extra glow. At 0.75, k is 0.5 and p
// about 0.87, giving scales of about 0.91 and 0.96 and glows of 1.5 and 1. At 1 it has shrunk to
// 0.3 and 0.7 with glows of 3 and 2.
SShieldTarget::Shape SShieldTarget::ShapeFor(float visibility)
{
    const float k = visibility >= 0.5f ? (visibility - 0.5f) * 2.0f : 0.0f;
    const float p = std::pow(std::max(1.0f - k, 0.0f), 0.2f);
    return {0.7f * p + 0.3f, 0.3f * p + 0.7f, 3.0f * k, 2.0f * k};
}

void SShieldTarget::Render()
{
    if (Scene->TexturePass || !OwnerFading() || !DS || !Vertices || !Indices || !Shared || !Shared->Texture)
        return;
    const Shape shape = ShapeFor(Owner->Visibility);
    const float r = Owner->ExtentRadius;
    const Matrix world =
        MatrixScaling(shape.ScaleXY * r, shape.ScaleXY * r, shape.ScaleZ * r) * Owner->GetWorldMatrix();
    // Must precede GetWorldViewProj, whose matrix has to include the bubble's own scaling for the
    // screen positions below.
    DS->SetWorld(world);
    const Matrix& wvp = DS->GetWorldViewProj();
    const ColorF sets[2] = {{1.0f, 0.9f, 0.6f, 1.0f}, {0.6f, 0.9f, 1.0f, 1.0f}};

    TrailVertex* V = nullptr;
    DXCheck(DS->LockVertexBuffer(Vertices, 0, 0, reinterpret_cast<void**>(&V), Lock::Discard),
            "DS->LockVertexBuffer(Vertices, 0, 0, (void**)&V, D3DLOCK_DISCARD)", __FILE__, __LINE__);
    if (!V)
        return;
    for (int32_t i = 0; i < VertexCount; ++i) {
        const BubbleVertexState& s = States[i];
        const ColorF& c = sets[i < VertexCount / 2 ? 0 : 1];
        const Vec3 p = s.Direction + s.Offset;
        const float fa = (shape.GlowA + s.GlowA) * Owner->Alpha;
        const float fb = (shape.GlowB + s.GlowB) * Owner->Alpha;
        // The vertex's place on the screen is its place in the shared image.
        const Vec4 h = Vec3Transform(p, wvp);
        const float w = h.w != 0.0f ? h.w : 1.0f;
        // Clip space runs from -1 to 1 with y up, texture space from 0 to 1 with y down: x/w = 0.5
        // and y/w = 0.5 become (0.75, 0.25).
        V[i] = {p.x,
                p.y,
                p.z,
                ColorToArgb({c.r * fa, c.g * fa, c.b * fa, c.a}),
                ColorToArgb({c.r * fb, c.g * fb, c.b * fb, c.a}),
                (h.x / w + 1.0f) * 0.5f,
                (1.0f - h.y / w) * 0.5f};
    }
    Vertices->Buffer->Unlock();

    DS->SetTexture(0, Shared->Texture->Texture);
    uint32_t fogColour = 0;
    DS->GetRenderState(RenderState::FogColor, &fogColour);
    DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
    // The bubble is added to the picture, so fog has to fade it to black; a coloured fog would
    // brighten the screen instead.
    DS->SetRenderState(RenderState::FogColor, 0);
    DS->SetZBuffer(true, false);
    DS->SetRenderState(RenderState::CullMode, Cull::CW);
    DS->SetRenderState(RenderState::SpecularEnable, 1);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    DS->SetAlphaOp(0, TexOp::Disable);
    DS->SetBlendMode(3);
    DS->SetFVF(TrailVertexFVF);
    DS->SetStream(0, Vertices, sizeof(TrailVertex));
    DS->SetIndices(Indices);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, VertexCount, 0, TriangleCount);
    // Only the fog colour gets its earlier value back. The other states are set to fixed values,
    // so whatever draws next finds culling and table fog off.
    DS->SetBlendMode(0);
    DS->SetRenderState(RenderState::SpecularEnable, 0);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::FogTableMode, 0);
    DS->SetRenderState(RenderState::FogColor, fogColour);
}
