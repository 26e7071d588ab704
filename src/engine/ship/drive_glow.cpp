/*
 * Shows a ship's charge as a spinning funnel of coloured rings, a flare at its narrowest point and
 * a sound. Update does the work: it places the funnel along JumpDirection, derives size, volume
 * and speed from Charge, scrolls the rings and writes the vertices. Render only draws what the
 * last Update left, and nothing unless that set Shown. Ring directions and colours persist between
 * frames and move through the arrays as the funnel scrolls.
 */
#include "engine/ship/drive_glow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/scene.h"
#include "engine/ship/ship_model.h"
#include "engine/sound/sound_table.h"

using namespace gfx;

namespace {

struct GlowVertex {
    float X, Y, Z;
    uint32_t Colour;
};
static_assert(sizeof(GlowVertex) == 16, "the stride the funnel is drawn with");
constexpr uint32_t DriveGlowFvf = FVF::XYZ | FVF::Diffuse;

}  // namespace

bool SShieldGlow::Init(SShipModel* owner)
{
    // The node gets no parent, so it follows the ship only through Owner and the World matrix
    // built in Update.
    if (!owner || !SObject::Init(owner->Scene, nullptr, NodeKind::ShieldGlow))
        return false;
    Owner = owner;
    Alpha = 0.5f;
    if (Scene->FlareSet) {
        Item = Scene->FlareSet->AddItem();
        if (Item) {
            DFlares::SetBlendType(Item, 3, true);
            Item->Active = false;
        }
    }
    if (Scene->Owner && Scene->Owner->Sounds) {
        Emitter = Scene->Owner->Sounds->NewEmitter(ChargeSound, 0);
        if (Emitter)
            Emitter->Volume = 0.0f;
    }
    // The start angle has to be chosen before the rings are generated, because each ring is laid
    // out from it.
    SpinAngle = VisualRandUnit() * 2.0f * kPi - kPi;
    for (int32_t r = 0; r < Rings; ++r)
        GenerateRing(r);
    World = MatrixIdentity();
    if (!DS)
        return true;
    // The indices never change: they are made once and kept by a managed buffer.
    constexpr int32_t c = RingVertices;
    std::vector<uint16_t> indices;
    indices.reserve(3 * size_t(TriangleCount));
    for (int32_t i = 0; i < Rings - 1; ++i)
        for (int32_t n = 0; n < c; ++n)
            for (int32_t x : {n + i * c, n + (i + 1) * c, i * c + (n + 1) % c, i * c + (n + 1) % c, n + (i + 1) * c,
                              (i + 1) * c + (n + 1) % c})
                indices.push_back(uint16_t(x));
    Vertices = DS->CreateVertexBuffer(DriveGlowFvf, sizeof(GlowVertex), VertexCount, nullptr,
                                      Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    Indices = DS->CreateIndexBuffer(uint32_t(indices.size()), indices.data(), 0, Pool::Managed);
    return true;
}

SShieldGlow::~SShieldGlow()
{
    if (Vertices)
        Vertices->Release();
    if (Indices)
        Indices->Release();
    Vertices = nullptr;
    Indices = nullptr;
    if (Emitter)
        Emitter->Release();
    Emitter = nullptr;
    // Scene is tested as well, since Init may have failed before the node had one.
    if (Item && Scene && Scene->FlareSet)
        Scene->FlareSet->FreeItem(Item);
    Item = nullptr;
}

void SShieldGlow::GenerateRing(int32_t ring)
{
    for (int32_t k = 0; k < RingVertices; ++k) {
        // A ring keeps the angle it was born with while SpinAngle moves on, so successive rings
        // are turned against each other and the funnel looks twisted.
        const float angle = -SpinAngle + float(k) * 2.0f * kPi / float(RingVertices);
        float* d = RingDirections[ring * RingVertices + k];
        d[0] = std::cos(angle);
        d[1] = std::sin(angle);
        const float e = VisualRandUnit();
        // A random e of 0 gives pure blue, and 1 gives the paler (0.5, 0.7, 0.9).
        RingColours[ring * RingVertices + k] = {0.5f * e, 0.7f * e, 1.0f - 0.100000024f * e, 1.0f};
    }
}

// Grows from 1 at no charge to 2 at half charge and stays at 3 from full charge on.
float SShieldGlow::LengthFactor(float charge) { return 2.0f * std::min(charge, 1.0f) + 1.0f; }

void SShieldGlow::Update(float dt)
{
    // Everything is switched off first, so each early return below leaves the glow hidden and
    // silent.
    Shown = false;
    if (Item)
        Item->Active = false;
    // A glow that is not shown is silent.
    if (Emitter)
        Emitter->Volume = 0.0f;
    if (!Owner || !Owner->Enabled)
        return;
    // The funnel opens along the jump direction as the owner's box sees it.
    const Matrix& toBox = Owner->GetInvWorldMatrix();
    // Subtracting the transformed origin cancels the translation, leaving a pure direction in the
    // owner's frame. A zero direction skips the normalisation and keeps the funnel on the owner's
    // own axis.
    const Vec3 direction = Vec3TransformCoord(JumpDirection, toBox) - Vec3TransformCoord({0, 0, 0}, toBox);
    Matrix turn = MatrixIdentity();
    if (!Vec3IsZero(direction))
        MatrixOrientation(turn, Vec3Normalize(direction));
    World = turn * Owner->GetWorldMatrix();
    WorldPos = {World._41, World._42, World._43};

    if (!(Charge >= 0.001f))
        return;
    // The charge is split at 1: a charge of 1.4 gives u = 1 and an overdrive of 0.4. The first
    // drives brightness and speed, the second widens the flare and lengthens the funnel's tail.
    const float u = std::min(Charge, 1.0f);
    const float length = LengthFactor(Charge) * Owner->ExtentRadius;
    const float overdrive = std::max(Charge - 1.0f, 0.0f);
    Shown = true;
    if (Item) {
        Item->Active = true;
        Item->Position = Vec3TransformCoord({0, 0, -length}, World);
        Item->Size = (15.0f * overdrive + 6.0f) * Owner->Radius * u;
        const float a = Owner->Alpha;
        Item->ColourA = {a, a, a, 1.0f};
        Item->ColourB = {0.2f * a, 0.5f * a, 1.0f * a, 1.0f};
    }
    if (Emitter) {
        Emitter->Position = Owner->WorldPos;
        // The sound belongs to the charging phase only. Volume is already full at u = 0.2, while
        // the pitch climbs from about 0.5 to 1 and falls silent past full charge.
        if (overdrive > 0.0f) {
            Emitter->Volume = 0.0f;
        } else {
            Emitter->Volume = std::min(5.0f * u, 1.0f);
            Emitter->Pitch = (u + 1.0f) * 0.5f;
        }
    }
    // Time runs at a fifth of its speed near zero charge and at full speed from a charge of 1,
    // where the funnel turns 250 degrees and scrolls 7 rings per second.
    const float j = (0.8f * u + 0.2f) * dt;
    SpinAngle = WrapPi(SpinAngle + 4.363323f * j);
    RingScroll += 7.0f * j;
    // Each whole step of the scroll moves the rings one place towards the start and makes a new last
    // ring (at most a full set of rings per frame).
    for (int32_t shifts = 0; RingScroll >= 1.0f && shifts < Rings; ++shifts) {
        RingScroll -= 1.0f;
        std::memmove(RingDirections[0], RingDirections[RingVertices],
                     sizeof(RingDirections[0]) * RingVertices * (Rings - 1));
        std::memmove(RingColours, RingColours + RingVertices, sizeof(ColorF) * RingVertices * (Rings - 1));
        GenerateRing(Rings - 1);
    }
    // After a very long frame the capped loop can leave whole steps over; dropping them keeps the
    // scroll in the range below 1 that FillVertices relies on.
    RingScroll = std::fmod(std::max(RingScroll, 0.0f), 1.0f);
    FillVertices(u, overdrive, length);
}

void SShieldGlow::FillVertices(float u, float overdrive, float length)
{
    if (!Vertices)
        return;
    GlowVertex* V = nullptr;
    DXCheck(DS->LockVertexBuffer(Vertices, 0, 0, reinterpret_cast<void**>(&V), Lock::Discard),
            "DS->LockVertexBuffer(Vertices, 0, 0, (void**)&V, D3DLOCK_DISCARD)", __FILE__, __LINE__);
    if (!V)
        return;
    const float r = Owner->ExtentRadius;
    const float w = 20.0f * overdrive + 2.0f;
    const float step = (w + 0.5f) / 19.0f;
    // Scrolling by a whole step puts ring i + 1 exactly where ring i stood at scroll 0, so moving
    // the arrays one place and subtracting 1 causes no visible jump.
    float P = -w - step * RingScroll;
    for (int32_t ring = 0; ring < Rings; ++ring, P += step) {
        // The radius is zero at P = -1, which is also where Update puts the flare (z = -length).
        // At P = -2 it is 3.3 r. Between -1 and 1 it is negative, which only mirrors the ring
        // through the axis.
        const float R = (P * P - 1.0f) * r * 1.1f;
        const bool behind = P < -1.0f;
        const float q = behind ? -1.0f - P : P + 1.0f;
        const float S = behind ? w - 1.0f : 1.5f;
        // Brightness is 1 at the narrow point and reaches 0 one step before either end, so rings
        // are already black when they enter or leave. Behind the narrow point F is squared once
        // more: 0.5 ends as 0.0625 there, against 0.25 in front.
        float F = std::max(1.0f - q / (S - step), 0.0f);
        if (behind)
            F *= F;
        const float intensity = F * F * Owner->Alpha * u * 0.5f;
        const float z = P * length;
        for (int32_t k = 0; k < RingVertices; ++k) {
            const int32_t i = ring * RingVertices + k;
            const ColorF& c = RingColours[i];
            V[i] = {R * RingDirections[i][0], R * RingDirections[i][1], z,
                    ColorToArgb({c.r * intensity, c.g * intensity, c.b * intensity, c.a * intensity})};
        }
    }
    Vertices->Buffer->Unlock();
}

void SShieldGlow::Render()
{
    if (!Shown || !DS || !Vertices || !Indices)
        return;
    DS->SetWorld(World);
    uint32_t fogMode = 0, fogColour = 0;
    DS->GetRenderState(RenderState::FogTableMode, &fogMode);
    DS->GetRenderState(RenderState::FogColor, &fogColour);
    // Black fog lets the glow fade with distance without adding the scene's fog colour. Mode and
    // colour are both read beforehand and put back at the end.
    DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
    DS->SetRenderState(RenderState::FogColor, 0);
    DS->SetZBuffer(true, false);
    DS->DisableStage(0);
    DS->SetBlendMode(2);
    DS->SetFVF(DriveGlowFvf);
    DS->SetStream(0, Vertices, sizeof(GlowVertex));
    DS->SetIndices(Indices);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, VertexCount, 0, TriangleCount);
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
    DS->SetRenderState(RenderState::FogTableMode, fogMode);
    DS->SetRenderState(RenderState::FogColor, fogColour);
}
