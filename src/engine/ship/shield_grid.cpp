/*
 * Shows where a ship's shield is struck by drawing patches of one spherical cap, or passes the
 * strikes to a fortress bubble. Init must come first: it builds the cap and layers and links grid
 * and owner, and InitShield then adds the bubble and its generator flares. AddHit and AddSideHit
 * turn a world point into a direction through InvMatrix and fill a slot of the hit table; Update
 * ages the slots and moves Collapse and Flash, which set how Render draws them. ActiveCount and
 * StrongCount must agree with the table, so slots are filled in AddHitAt and emptied in EndHit.
 */
#include "engine/ship/shield_grid.h"

#include <algorithm>
#include <cmath>

#include "basic/app/dapplication.h"
#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/pick_volume.h"
#include "engine/scene/scene.h"
#include "engine/ship/fortress_shield.h"
#include "engine/ship/ship_model.h"

using namespace gfx;

namespace {

// A random angle in [-pi, pi).
float RandomTurn() { return VisualRandUnit() * 2.0f * kPi - kPi; }

// A matrix of zeros would squash the grid to a point and has no inverse, so UpdateMatrix keeps its
// old matrices when the owner's World is one.
bool AllZero(const Matrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.Data()[i] != 0.0f)
            return false;
    return true;
}

// A radius that can be divided by: the unit sphere itself for a radius that is not positive.
float UsableRadius(float r) { return r > 0.0f && std::isfinite(r) ? r : 1.0f; }

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------

bool SShieldGrid::Init(SScene* scene, SShipModel* owner, float capAngle, int32_t segments, int32_t layers, bool up)
{
    ++Generation;
    if (!SObject::Init(scene, owner, NodeKind::ShieldGrid))
        return false;
    Alpha = 0.5f;
    Owner = owner;
    // This replaces a grid the owner already had; the destructor compares pointers, so the older
    // grid does not clear this link when it goes.
    if (owner)
        owner->ShieldGrid = this;
    CapAngle = capAngle;
    // At the limit of 180 the cap has 181 * 181 = 32761 vertices, so the uint16_t casts in
    // BuildCap lose nothing. The lower bound of 1 prevents a division by zero there.
    Segments = std::clamp(segments, 1, MaxSegments);
    VertexCount = (Segments + 1) * (Segments + 1);
    TriangleCount = 2 * Segments * Segments;
    BuildCap();
    LayerCount = std::max(layers, 0);
    Layers = new SShieldLayer[size_t(LayerCount)];
    for (int32_t i = 0; i < LayerCount; ++i) {
        SShieldLayer& l = Layers[i];
        l.Texture = DS ? DS->GetTexture(i == 0 ? "fx\\ionize_A" : "fx\\shgrid_A") : nullptr;
        l.ColorA = l.ColorB = {1, 1, 1, 1};
        l.Weight = 1.0f;
    }
    // UpdateMatrix may return early and set neither, so both start as identity.
    World = InvMatrix = MatrixIdentity();
    Up = up;
    CollapseRate = 2.0f;
    if (!up)
        Collapse = 1.0f;
    UpdateMatrix();
    return true;
}

// Lays a grid of unit directions over the cap, i for elevation and j for the sideways turn, each
// from -CapAngle / 2 to +CapAngle / 2. The centre looks along +z, the axis that a hit's
// Orientation turns to the impact.
bool SShieldGrid::BuildCap()
{
    const int32_t n = Segments;
    Directions = new Vec3[size_t(VertexCount)];
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = 0; j <= n; ++j) {
            const float a = -CapAngle / 2 + float(i) * CapAngle / float(n);
            const float b = -CapAngle / 2 + float(j) * CapAngle / float(n);
            Directions[i * (n + 1) + j] = {std::sin(b) * std::cos(a), std::sin(a), std::cos(b) * std::cos(a)};
        }
    if (!DS)
        return false;
    Vertices = DS->CreateVertexBuffer(TrailVertexFVF, sizeof(TrailVertex), uint32_t(VertexCount), nullptr,
                                      Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    Indices = DS->CreateIndexBuffer(uint32_t(3 * TriangleCount), nullptr, 0, Pool::Managed);
    if (!Vertices || !Indices)
        return false;
    uint16_t* I = nullptr;
    DXCheck(DS->LockIndexBuffer(Indices, 0, 0, reinterpret_cast<void**>(&I), 0),
            "DS->LockIndexBuffer(Indices, 0, 0, (void**)&I, 0)", __FILE__, __LINE__);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            // Two triangles that share a diagonal. With n = 2, cell (0, 0) gives 3, 0, 4 and 4, 0,
            // 1.
            const int32_t cell[6] = {j + (i + 1) * (n + 1),     j + i * (n + 1), j + (i + 1) * (n + 1) + 1,
                                     j + (i + 1) * (n + 1) + 1, j + i * (n + 1), j + 1 + i * (n + 1)};
            for (int32_t x : cell)
                *I++ = uint16_t(x);
        }
    Indices->Buffer->Unlock();
    return true;
}

SShieldGrid::~SShieldGrid()
{
    ++Generation;
    for (DFlareItem*& item : Generators) {
        if (item && Scene && Scene->FlareSet)
            Scene->FlareSet->FreeItem(item);
        item = nullptr;
    }
    delete Fort;
    Fort = nullptr;
    for (int32_t i = 0; i < LayerCount; ++i)
        if (Layers[i].Texture)
            Layers[i].Texture->Release();
    delete[] Layers;
    Layers = nullptr;
    LayerCount = 0;
    if (Indices)
        Indices->Release();
    if (Vertices)
        Vertices->Release();
    Indices = nullptr;
    Vertices = nullptr;
    delete[] Directions;
    Directions = nullptr;
    if (Owner && Owner->ShieldGrid == this)
        Owner->ShieldGrid = nullptr;
}

bool SShieldGrid::InitShield(float radius)
{
    ++Generation;
    if (radius < 0.0f) {
        BigShield = true;
        ShieldRadius = 2000.0f;
    } else {
        ShieldRadius = radius;
    }
    auto* ellipsoid = new PickEllipsoid;
    ellipsoid->Attach(this);
    bool ok = true;
    // A second call keeps the bubble and flare items that exist and tries again for the missing
    // items.
    if (!Fort) {
        Fort = new SFortShield;
        ok = Fort->Init(this, 80, 40);
    }
    DFlareSet* set = Scene->FlareSet;
    for (DFlareItem*& item : Generators) {
        if (!item)
            item = set ? set->AddItem() : nullptr;
        if (!item) {
            ok = false;
            continue;
        }
        DFlares::SetBlendType(item, 11, true);
        item->ColourA = {0.8f, 0.9f, 1.0f, 1.0f};
        item->ColourB = {0.0f, 0.0f, 1.0f, 1.0f};
        if (BigShield) {
            item->ColourA.r += 0.2f;
            item->ColourB.r += 0.2f;
        }
        item->Active = false;
    }
    // A full rise or fall now takes about 1.4 seconds (1 / 0.7) instead of the half second of
    // Init's rate.
    CollapseRate = 0.7f;
    UpdateMatrix();
    return ok;
}

void SShieldGrid::SetParent(SObject* parent)
{
    ++Generation;
    SObject::SetParent(parent);
    if (Parent != parent)
        return;  // refused (a cycle)
    if (Owner && Owner->ShieldGrid == this)
        Owner->ShieldGrid = nullptr;
    // Null when the new parent is not a ship model; UpdateMatrix then leaves the matrices as they
    // were.
    Owner = dynamic_cast<SShipModel*>(parent);
    if (Owner)
        Owner->ShieldGrid = this;
    UpdateMatrix();
}

void SShieldGrid::UpdateMatrix()
{
    if (!Owner || AllZero(Owner->World))
        return;
    if (Fort) {
        const float r = UsableRadius(ShieldRadius);
        World = MatrixScaling(r) * Owner->World;
        InvMatrix = Owner->GetInvLocalMatrix() * MatrixScaling(1.0f / r);
    } else {
        // Vectors are rows, so the scaling acts first: with r = 200 the unit point (0, 0, 1) goes
        // 200 units along the owner's z axis, then through the owner's transform. InvMatrix undoes
        // the two in reverse order.
        const float r = UsableRadius(Owner->ExtentRadius);
        World = MatrixScaling(r) * Owner->GetWorldMatrix();
        InvMatrix = Owner->GetInvWorldMatrix() * MatrixScaling(1.0f / r);
    }
    WorldPos = {World._41, World._42, World._43};
    if (auto* ellipsoid = dynamic_cast<PickEllipsoid*>(Volume)) {
        ellipsoid->ToWorld = World;
        ellipsoid->FromWorld = InvMatrix;
        ellipsoid->Centre = WorldPos;
    }
}

// ---- hits ---------------------------------------------------------------------------------------------

void SShieldGrid::AddHitAt(float strength, int32_t layer, const Vec3* angles)
{
    SShieldHit* hit = nullptr;
    for (SShieldHit& h : Hits)
        if (!h.Active) {
            hit = &h;
            break;
        }
    // A full table or an unknown layer adds nothing and reports nothing; callers that loop compare
    // ActiveCount before and after to notice it.
    if (!hit || layer < 0 || layer >= LayerCount)
        return;
    *hit = SShieldHit{};
    hit->Strength = strength;
    hit->Layer = layer;
    Vec3 a{};
    if (angles) {
        a = *angles;
    } else {
        a.x = VisualRandUnit() * kPi - kHalfPi;
        a.y = RandomTurn();
        a.z = RandomTurn();
    }
    MatrixFromPosAngles(hit->Orientation, {0, 0, 0}, a);
    const SShieldLayer& l = Layers[layer];
    hit->Color = ColorLerp(l.ColorA, l.ColorB, VisualRandUnit());
    hit->FrameOffset = VisualRand() * HitFrames / 32768;
    if (strength > 0.0f) {
        ++StrongCount;
        // Strength sets both whiteness and life: 3 gives 60 % white for 0.6 seconds, 5 is fully
        // white, and from 10 on the life stays at 2 seconds.
        hit->Color = ColorLerp(hit->Color, {1, 1, 1, 1}, std::min(strength * 0.2f, 1.0f));
        hit->Duration = std::min(strength * 0.2f, 2.0f);
    } else {
        // A draw of 16384 gives 0.5 + 0.75 = 1.25 seconds. SkipIdleHits counts the draws an idle
        // hit takes here, so a change in their number must be made there too.
        hit->Duration = 0.5f + float(VisualRand()) * 0.0000457763671875f;
    }
    ++ActiveCount;
    hit->Active = true;
}

void SShieldGrid::EndHit(SShieldHit& hit)
{
    // Without this test a second call for the same slot would lower the counts twice.
    if (!hit.Active)
        return;
    hit.Active = false;
    --ActiveCount;
    if (hit.Strength > 0.0f)
        --StrongCount;
}

void SShieldGrid::RefreshIdleHits()
{
    if (Fort)
        return;
    // Age goes back to 0 but AnimTime runs on, so an idle hit lives longer without a jump in its
    // animation.
    for (SShieldHit& h : Hits)
        if (h.Active && h.Strength == 0.0f)
            h.Age = 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < LayerCount; ++i)
        sum += std::max(Layers[i].Weight, 0.0f);
    // The negated test also catches a NaN sum, which would make the weighted choice below
    // meaningless.
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return;
    // ActiveCount includes strong hits, so four strong ones leave room for six idle ones. The
    // layer is drawn by weight: with weights 1 and 3, a draw of 0.2 gives 0.8 and picks layer 0,
    // while 0.5 gives 2 and picks layer 1. The inner loop stops at the last layer, so rounding
    // cannot run past it.
    while (ActiveCount < IdleHits) {
        float pick = VisualRandUnit() * sum;
        int32_t layer = 0;
        for (; layer < LayerCount - 1; ++layer) {
            pick -= std::max(Layers[layer].Weight, 0.0f);
            if (pick < 0.0f)
                break;
        }
        const int32_t before = ActiveCount;
        AddHitAt(0.0f, layer, nullptr);
        // No slot was taken, so another round could repeat without end.
        if (ActiveCount == before)
            break;
    }
}

void SShieldGrid::SkipIdleHits()
{
    float sum = 0.0f;
    for (int32_t i = 0; i < LayerCount; ++i)
        sum += std::max(Layers[i].Weight, 0.0f);
    if (!(sum > 0.0f) || !std::isfinite(sum) || ActiveCount >= IdleHits)
        return;
    // RefreshIdleHits tops up to IdleHits hits (twenty slots: a free one is always there), each of
    // them one draw for its layer and six in AddHitAt (three angles, colour, frame, duration).
    SkipVisualRand(uint32_t(IdleHits - ActiveCount) * 7u);
}

void SShieldGrid::AddHit(const Vec3& point, float strength, int32_t layer)
{
    if (Collapse > 0.0f)
        return;
    if (Fort) {
        Fort->Impulse(point, strength);
        return;
    }
    RefreshIdleHits();
    float pitch = 0.0f, yaw = 0.0f;
    VecToAngles(Vec3Normalize(Vec3TransformCoord(point, InvMatrix)), pitch, yaw);
    // The patches scatter up to 30 degrees in pitch and yaw around the impact. The limit is tested
    // before each one, so with nine strong hits a strike adds just one more.
    for (int k = 0; k < 3 && StrongCount < MaxStrongHits; ++k) {
        const int32_t before = ActiveCount;
        const Vec3 angles{pitch + (VisualRandUnit() * 60.0f - 30.0f) * kDegToRad,
                          yaw + (VisualRandUnit() * 60.0f - 30.0f) * kDegToRad, RandomTurn()};
        AddHitAt(strength, layer, &angles);
        if (ActiveCount == before)
            break;
    }
}

// Unlike AddHit, this neither tops up the idle hits nor scatters: the patch sits on the impact and
// its roll alone is random. The bubble receives a fifth of the strength.
void SShieldGrid::AddSideHit(const Vec3& point, float strength, int32_t layer)
{
    if (Collapse > 0.0f)
        return;
    if (Fort) {
        Fort->Impulse(point, strength * 0.2f);
        return;
    }
    if (StrongCount >= MaxStrongHits)
        return;
    float pitch = 0.0f, yaw = 0.0f;
    VecToAngles(Vec3Normalize(Vec3TransformCoord(point, InvMatrix)), pitch, yaw);
    const Vec3 angles{pitch, yaw, RandomTurn()};
    AddHitAt(strength, layer, &angles);
}

void SShieldGrid::ForwardHit(const Vec3& point, float strength)
{
    // Collapse is not tested here, so pushes reach the bubble even while it falls or is down.
    if (Fort)
        Fort->Push(point, strength);
}

void SShieldGrid::ResetWaves()
{
    if (Fort)
        Fort->ResetWaves();
}

// ---- frame --------------------------------------------------------------------------------------------

void SShieldGrid::Update(float dt)
{
    // Done before the early return, so that a disabled owner's flares stay dark; UpdateGenerators
    // lights them again.
    if (Fort)
        for (DFlareItem* item : Generators)
            if (item)
                item->Active = false;
    if (Owner) {
        if (!Owner->Enabled)
            return;
        if (Owner->Changed)
            UpdateMatrix();
    }
    const float collapse =
        Up ? std::max(Collapse - dt * CollapseRate, 0.0f) : std::min(Collapse + dt * CollapseRate, 1.0f);
    // PrevFlash is stored at the end of each full update, so a difference means that Flash was set
    // from outside since then.
    if (Collapse > 0.0f || Flash != PrevFlash) {
        // A shield that is down at the end of this update ends every hit below: the idle hits it would
        // top up now are never seen. A down shield would make and end ten every frame; only their draws
        // of the visual sequence are taken, so that every later effect looks as it would have.
        if (collapse >= 1.0f && !Fort)
            SkipIdleHits();
        else
            RefreshIdleHits();
    }
    Collapse = collapse;
    if (Collapse == 0.0f) {
        Flash = std::min(Flash - dt, 2.0f);
        if (Flash < 0.0f)
            Flash = 0.0f;
    } else {
        Flash = 0.0f;
    }
    PrevFlash = Flash;
    for (SShieldHit& h : Hits) {
        if (!h.Active)
            continue;
        h.Age += dt;
        h.AnimTime += dt;
        // Strong hits end as soon as the shield starts to fall; idle ones live on until it is
        // fully down or their time is up.
        if (Collapse >= 1.0f || (h.Strength > 0.0f && Collapse > 0.0f) || h.Age >= h.Duration)
            EndHit(h);
    }
    if (Fort)
        UpdateGenerators(dt);
}

void SShieldGrid::UpdateGenerators(float dt)
{
    if (Owner)
        for (int g = 0; g < 2; ++g)
            if (Generators[g]) {
                Generators[g]->Active = true;
                Generators[g]->Position = Vec3TransformCoord(Owner->GeneratorPoints[g], Owner->World);
            }
    Fort->Update(dt);
    if (Collapse >= 1.0f) {
        for (DFlareItem* item : Generators)
            if (item)
                item->Active = false;
        return;
    }
    if (BigShield) {
        // The tenth power keeps the radius small for most of the rise: about 2176 at Collapse 0.5,
        // but 182000 when fully up. UpdateMatrix must follow so that World has the new radius when
        // Render runs.
        ShieldRadius = 2000.0f + 180000.0f * std::pow(1.0f - Collapse, 10.0f);
        UpdateMatrix();
    }
    if (TheApp && TheApp->OffscreenPass && Owner && Owner->GeneratorPoints[1].y > 0.0f)
        GeneratorToggle = !GeneratorToggle;
    const float size = GeneratorToggle ? 5000.0f : 4000.0f;
    if (DFlareItem* first = Generators[0]) {
        first->Active = true;
        first->Size = size;
        // The first flare swells near the end of a fall: at Collapse 0.9 it has 2.5 times its
        // size, close to 5 times just before 1.
        if (Collapse > 0.8f)
            first->Size *= (Collapse - 0.8f) * 25.0f;
    }
    if (DFlareItem* second = Generators[1]) {
        // The second flare shows near the fully up end: 2.5 times its size at Collapse 0.1, plain
        // size at 0.
        second->Active = Collapse < 0.2f;
        second->Size = size;
        if (second->Active && Collapse > 0.0f)
            second->Size *= Collapse * 25.0f;
    }
}

void SShieldGrid::Render()
{
    if (Scene->TexturePass || !DS || Collapse >= 1.0f)
        return;
    // A bubble is drawn even when the owner's own model is hidden or shown as a point; patches are
    // not.
    if (Owner && !(Owner->Enabled && (Fort || (Owner->Visible && !Owner->DrawAsPoint))))
        return;
    uint32_t fogMode = 0, fogColour = 0;
    DS->GetRenderState(RenderState::FogTableMode, &fogMode);
    DS->GetRenderState(RenderState::FogColor, &fogColour);
    DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
    // With black as the fog colour, distance dims the patches instead of tinting them. The saved
    // fog values are put back at the end, so a return added in between would leak this state.
    DS->SetRenderState(RenderState::FogColor, 0);
    DS->SetZBuffer(true, false);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    DS->SetAlphaOp(0, TexOp::Disable);
    DS->SetBlendMode(3);
    DS->SetFVF(TrailVertexFVF);
    if (Vertices && Indices) {
        DS->SetStream(0, Vertices, sizeof(TrailVertex));
        DS->SetIndices(Indices);
        for (const SShieldHit& h : Hits)
            if (h.Active)
                DrawHit(h);
    }
    if (Fort)
        Fort->Draw();
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::FogTableMode, fogMode);
    DS->SetRenderState(RenderState::FogColor, fogColour);
}

int32_t SShieldGrid::FrameOf(const SShieldHit& hit)
{
    // Start frame 30 after 0.2 seconds gives (30 + 5) % 32 = 3.
    return (hit.FrameOffset + int32_t(hit.AnimTime * 25.0f)) % HitFrames;
}

float SShieldGrid::PatchScale() const
{
    return Collapse > 0.0f || Flash > 0.0f ? Flash * 0.5f + Collapse * 4.0f + 1.0f : 1.0f;
}

void SShieldGrid::DrawHit(const SShieldHit& hit)
{
    const int32_t frame = FrameOf(hit);
    // Frame 19 is column 3, row 2, so its texture area starts at (0.375, 0.5).
    const int32_t column = frame % 8, row = frame / 8;
    const SShieldLayer& layer = Layers[hit.Layer];
    DS->SetTexture(0, layer.Texture ? layer.Texture->Texture : nullptr);
    // Brightness falls with the square of the life left: an idle hit starts at 0.2 and has 0.05
    // halfway. Flash and Collapse add light that does not fade with age.
    const float e = hit.Duration > 0.0f ? 1.0f - hit.Age / hit.Duration : 0.0f;
    const float g = hit.Strength > 0.0f ? hit.Strength : 0.2f;
    float intensity = g * e * e + Flash * 0.3f + Collapse * 0.1f;
    if (Owner)
        intensity *= Owner->Alpha;
    ColorF c = hit.Color;
    if (Flash != 0.0f)
        c = ColorLerp(c, {1, 1, 1, 1}, std::min(Flash, 1.0f));
    const uint32_t argb = ColorToArgb({c.r * intensity, c.g * intensity, c.b * intensity, c.a});

    TrailVertex* V = nullptr;
    // One buffer serves all hits and is refilled before each draw. Discard gives fresh memory, so
    // earlier draws keep their vertices, and the whole cap must be written again.
    DXCheck(DS->LockVertexBuffer(Vertices, 0, 0, reinterpret_cast<void**>(&V), Lock::Discard),
            "S->DS->LockVertexBuffer(S->Vertices, 0, 0, (void**)&V, D3DLOCK_DISCARD)", __FILE__, __LINE__);
    if (!V)
        return;
    const int32_t n = Segments;
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = 0; j <= n; ++j) {
            const Vec3& d = Directions[i * (n + 1) + j];
            V[i * (n + 1) + j] = {d.x,
                                  d.y,
                                  d.z,
                                  argb,
                                  0,
                                  float(column) * 0.125f + float(j) * 0.125f / float(n),
                                  float(row) * 0.25f + float(i) * 0.25f / float(n)};
        }
    Vertices->Buffer->Unlock();
    // The patch swells sideways while the shield flashes or falls.
    const float u = PatchScale();
    // The swelling must come first, while z is still the patch's centre axis; after Orientation it
    // would stretch the patch in other directions.
    DS->SetWorld(MatrixScaling(u, u, 1.0f) * hit.Orientation * World);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, uint32_t(VertexCount), 0, uint32_t(TriangleCount));
}
