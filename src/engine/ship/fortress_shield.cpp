/*
 * Simulates ripples on a latitude-longitude grid and turns them into texture offsets and vertex
 * colours of a bubble mesh. Init has to run first, because Update and Draw read Grid unchecked.
 * Impulse and Push write into velocities and sources; Update then derives new velocities in Waves,
 * and FillVertices moves the displacements and rewrites the vertex buffer. Draw submits what the
 * last Update left there.
 */
#include "engine/ship/fortress_shield.h"

#include <algorithm>
#include <cmath>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_set.h"
#include "engine/ship/shield_grid.h"
#include "engine/ship/ship_model.h"

using namespace gfx;

namespace {

// The flattened sphere: full radius at the equator, 0.2 at the poles.
Vec3 FortDirection(float lat, float lon)
{
    // The power of 50 keeps the flattening close to the poles: at 60 degrees of latitude w is
    // still about 0.999, at 80 degrees about 0.63, and at the pole 0.2.
    const float w = (1.0f - std::pow(std::fabs(std::sin(lat)), 50.0f)) * 0.8f + 0.2f;
    return {w * std::sin(lon) * std::cos(lat), w * std::sin(lat), w * std::cos(lat) * std::cos(lon)};
}

}  // namespace

SFortShield::~SFortShield()
{
    if (Vertices)
        Vertices->Release();
    if (Indices)
        Indices->Release();
    if (Texture)
        Texture->Release();
    Vertices = nullptr;
    Indices = nullptr;
    Texture = nullptr;
}

bool SFortShield::Init(SShieldGrid* grid, int32_t columns, int32_t rows)
{
    Grid = grid;
    DS = grid->DS;
    Columns = std::clamp(columns, 3, 1000);
    Rows = std::clamp(rows, 2, 1000);
    // Entries hold no seam column, while the mesh repeats column 0 as column Columns. The texture
    // goes round exactly twice, so the two seam columns differ by 2 in u and match under wrapping.
    EntryCount = Columns * (Rows + 1);
    VertexCount = (Rows + 1) * (Columns + 1);
    TriangleCount = 2 * Rows * Columns;
    StepU = 2.0f / float(Columns);
    StepV = 2.0f / float(Rows);
    Entries.assign(size_t(EntryCount), FortEntry{});
    for (int32_t i = 0; i <= Rows; ++i)
        for (int32_t j = 0; j < Columns; ++j) {
            FortEntry& e = Entry(i, j);
            e.Latitude = -kHalfPi + float(i) * kPi / float(Rows);
            e.Longitude = float(j) * 2.0f * kPi / float(Columns);
            e.Direction = FortDirection(e.Latitude, e.Longitude);
        }
    if (!DS)
        return false;
    Texture = DS->GetTexture("fx\\fortshield");
    // 16-bit indices reach 65536 vertices.
    if (VertexCount > 65536)
        return false;
    Vertices = DS->CreateVertexBuffer(TrailVertexFVF, sizeof(TrailVertex), uint32_t(VertexCount), nullptr,
                                      Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    Indices = DS->CreateIndexBuffer(uint32_t(3 * TriangleCount), nullptr, 0, Pool::Managed);
    if (!Texture || !Vertices || !Indices)
        return false;
    uint16_t* I = nullptr;
    DXCheck(DS->LockIndexBuffer(Indices, 0, 0, reinterpret_cast<void**>(&I), 0),
            "DS->LockIndexBuffer(Indices, 0, 0, (void**)&I, 0)", __FILE__, __LINE__);
    const int32_t k = Columns + 1;
    for (int32_t i = 0; i < Rows; ++i)
        for (int32_t j = 0; j < Columns; ++j) {
            const int32_t cell[6] = {j + (i + 1) * k,     j + i * k, j + (i + 1) * k + 1,
                                     j + (i + 1) * k + 1, j + i * k, j + 1 + i * k};
            for (int32_t x : cell)
                *I++ = uint16_t(x);
        }
    Indices->Buffer->Unlock();
    return true;
}

// Adds a vector at right angles to each entry's offset from the struck point, (-dLat, dLon), which
// makes the ripple turn around it. Its size falls off roughly with the inverse distance and
// reaches zero at t = 1, about 1.25 radians away. For dLat 0 and dLon 0.5, d2 is 0.25, t 0.159 and
// k 3.9, so v gains about 1.95 g.
void SFortShield::AddSwirl(const Vec3& point, float g, bool toVelocity)
{
    const Vec3 d = Vec3Normalize(Vec3TransformCoord(point, Grid->InvMatrix));
    float lat = 0.0f, lon = 0.0f;
    VecToAngles(d, lat, lon);
    for (FortEntry& e : Entries) {
        const float dLat = e.Latitude - lat;
        const float dLon = WrapPi(e.Longitude - lon);
        const float d2 = dLat * dLat + dLon * dLon;
        // Keeps the division by d2 finite at the centre; the negated test also drops a NaN.
        if (!(d2 >= 0.001f))
            continue;
        const float t = d2 * 0.63661975f;
        if (t >= 1.0f)
            continue;
        const float k = (1.0f - t * t) / d2;
        float& u = toVelocity ? e.VelU : e.SourceU;
        float& v = toVelocity ? e.VelV : e.SourceV;
        u += -dLat * k * g;
        v += dLon * k * g;
    }
}

void SFortShield::Impulse(const Vec3& point, float strength) { AddSwirl(point, strength * 0.3f, true); }

void SFortShield::Push(const Vec3& point, float strength) { AddSwirl(point, strength * 0.1f, false); }

// Clears only the sources; displacements and velocities ring on. Pushes add up until this is
// called.
void SFortShield::ResetWaves()
{
    for (FortEntry& e : Entries)
        e.SourceU = e.SourceV = 0.0f;
}

int32_t SFortShield::VisibleRows(float collapse, int32_t rows)
{
    // At collapse 0.5, h is 0.625 and its root 0.79, so 15 of 20 rows remain. Update computes the
    // same h for the jitter, and the two must stay alike.
    const float h = std::min(1.0f, (1.0f - collapse) * 1.25f);
    return int32_t(std::sqrt(std::max(h, 0.0f)) * float(rows));
}

// The pole rows are left out because they lack a neighbour on one side; their Energy and Glow keep
// the zero from Init. Columns wrap around instead.
void SFortShield::Waves(float dt)
{
    // The new velocities depend only on displacements, which change later in the update: every entry
    // reads its neighbours as they were.
    for (int32_t i = 1; i < Rows; ++i)
        for (int32_t j = 0; j < Columns; ++j) {
            FortEntry& e = Entry(i, j);
            const FortEntry* n[4] = {&Entry(i - 1, j), &Entry(i + 1, j), &Entry(i, (j + Columns - 1) % Columns),
                                     &Entry(i, (j + 1) % Columns)};
            e.Glow = 0.2f * (e.SourceU * e.SourceU + e.SourceV * e.SourceV);
            float fu = e.SourceU, fv = e.SourceV;
            for (const FortEntry* o : n) {
                fu += o->DispU - e.DispU;
                fv += o->DispV - e.DispV;
            }
            e.VelU += dt * 10.0f * fu;
            e.VelV += dt * 10.0f * fv;
            e.Energy = fu * fu + fv * fv;
        }
}

void SFortShield::Update(float dt)
{
    if (Grid->Collapse >= 1.0f)
        return;
    Waves(dt);
    const float h = std::min(1.0f, (1.0f - Grid->Collapse) * 1.25f);
    const int32_t limit = VisibleRows(Grid->Collapse, Rows);
    // Zero up to collapse 0.2, then rising towards 1: it slides the texture along v as rows
    // disappear.
    const float jitter = 1.0f - std::sqrt(std::max(h, 0.0f));
    ScrollU = std::fmod(ScrollU + 0.02f * dt, 1.0f);
    ScrollV = std::fmod(ScrollV + 0.03f * dt, 1.0f);
    FillVertices(dt, limit, jitter);
}

void SFortShield::FillVertices(float dt, int32_t limit, float jitter)
{
    const float damping = std::exp(-dt);
    // The poles sit on the generators, in the grid's unit-sphere frame.
    Vec3 poles[2] = {Entry(0, 0).Direction, Entry(Rows, 0).Direction};
    if (SShipModel* owner = Grid->Owner)
        for (int g = 0; g < 2; ++g)
            poles[g] = Vec3TransformCoord(Vec3TransformCoord(owner->GeneratorPoints[g], owner->World), Grid->InvMatrix);

    TrailVertex* V = nullptr;
    // Discard throws away the old contents, so all vertices are written below, hidden rows
    // included. Without a buffer the loop still runs to advance the displacements.
    if (Vertices)
        DXCheck(DS->LockVertexBuffer(Vertices, 0, 0, reinterpret_cast<void**>(&V), Lock::Discard),
                "DS->LockVertexBuffer(Vertices, 0, 0, (void**)&V, D3DLOCK_DISCARD)", __FILE__, __LINE__);
    for (int32_t i = 0; i <= Rows; ++i) {
        for (int32_t j = 0; j <= Columns; ++j) {
            // The seam column reads entry 0 of the row again; the j < Columns test below keeps
            // that entry from being advanced twice.
            FortEntry& e = Entry(i, j % Columns);
            if (j < Columns) {
                // The two bottom rows, and those from just below the visible edge upwards, get
                // fresh noise instead of the wave. Waves reads it as neighbour displacement next
                // time, so it keeps stirring the rows beside it.
                if (i < 2 || i >= limit - 1) {
                    e.DispU = VisualRandUnit() * 0.4f - 0.2f;
                    e.DispV = VisualRandUnit() * 0.4f - 0.2f;
                } else {
                    e.DispU = (e.DispU + dt * e.VelU) * damping;
                    e.DispV = (e.DispV + dt * e.VelV) * damping;
                }
            }
            if (!V)
                continue;
            uint32_t colour = 0;
            if (i <= limit) {
                const float en = std::min(1.0f, e.Energy);
                ColorF c{0.4f * en, 0.67f * en + 0.03f, 0.9f * en + 0.1f, 1.0f};
                if (e.Glow > 0.0f && Grid->GeneratorToggle)
                    c = ColorLerp(c, {1, 1, 0, 1}, std::min(1.0f, e.Glow));
                if (Grid->BigShield) {
                    c.r += 0.1f;
                    c.b -= 0.05f;
                }
                colour = ColorToArgb(c);
            }
            const Vec3 p = i == 0 ? poles[0] : i == Rows ? poles[1] : e.Direction;
            TrailVertex& v = V[i * (Columns + 1) + j];
            v = {p.x,
                 p.y,
                 p.z,
                 colour,
                 0,
                 (float(j) + e.DispU) * StepU + ScrollU,
                 (float(i) + e.DispV) * StepV + jitter + ScrollV};
        }
    }
    if (V)
        Vertices->Buffer->Unlock();
}

void SFortShield::Draw()
{
    if (Grid->Collapse >= 1.0f || !DS || !Vertices || !Indices || !Texture)
        return;
    DS->SetWorld(Grid->World);
    DS->SetTexture(0, Texture->Texture);
    // The coordinates reach past 2, hence wrapping. Blending, depth and culling are not set here,
    // so the caller's settings apply.
    DS->SetAddressMode(0, Address::Wrap);
    DS->SetStream(0, Vertices, sizeof(TrailVertex));
    DS->SetIndices(Indices);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, uint32_t(VertexCount), 0, uint32_t(TriangleCount));
    DS->SetAddressMode(0, Address::Clamp);
}
