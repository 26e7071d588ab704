/*
 * Keeps a grid of coloured texture strips in one dynamic vertex buffer and one index buffer, and
 * animates it. Create writes the indices once; SetRect and SetProfile end in WritePositions, which
 * writes only coordinates, while Update writes only texture coordinates and colours, so neither
 * disturbs the other's fields. Both leave the vertex buffer locked and Flush unlocks it before
 * drawing, so a frame calls Update and then Flush. The outline's vertices lie behind the grid's in
 * the same buffer.
 */
#include "basic/texture/grid_mesh.h"

#include <cmath>
#include <cstring>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/math/random.h"
#include "basic/texture/texture.h"

namespace {

constexpr uint32_t WrapCoordV = 2;  // the WRAP0 bit of the second texture coordinate

float Fraction(float v) { return v - std::floor(v); }

}  // namespace

DGridMesh* DGridMesh::Create(DSpace* ds, int32_t profileKind, int32_t rows, int32_t columns)
{
    // Every vertex is addressed by a 16-bit index.
    if (!ds || rows <= 0 || columns <= 0 || int64_t(columns) * (int64_t(rows) + 1) * 2 + int64_t(rows) * 2 + 4 > 65535)
        return nullptr;
    DGridMesh* g = new DGridMesh;
    g->DS = ds;
    g->Rows = rows;
    g->Columns = columns;
    g->GridVertices = columns * (rows + 1) * 2;
    g->GridIndices = rows * columns * 6;
    g->GridTriangles = rows * columns * 2;
    // The outline needs a centre, a first corner and Rows + 1 points on each side, which makes 2 *
    // rows + 4. With 10 rows and 3 columns the buffer holds 66 + 24 = 90 vertices.
    const int32_t vertexCount = g->GridVertices + rows * 2 + 4;
    g->Vertices = new DDynVertexBuffer(ds, vertexCount, ScreenVertexFVF, sizeof(ScreenVertex), true);
    g->Indices = new DDynIndexBuffer(ds, g->GridIndices, true);
    g->Profile = new float[size_t(rows) + 1];

    auto* v = static_cast<ScreenVertex*>(g->Vertices->Lock(0, vertexCount));
    uint16_t* idx = v ? g->Indices->Lock(0, g->GridIndices) : nullptr;
    if (!v || !idx) {
        delete g;
        return nullptr;
    }
    std::memset(v, 0, sizeof(ScreenVertex) * size_t(vertexCount));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            // n is the cell's left vertex and gl the one below it on the next row line; n + 1 and
            // gl + 1 are the right ones. With 3 columns, row 1, column 2 gives n = 10 and gl = 16.
            const int32_t n = 2 * (r * columns + c), gl = n + 2 * columns;
            uint16_t* t = idx + 6 * (r * columns + c);
            t[0] = uint16_t(gl);
            t[1] = uint16_t(n);
            t[2] = uint16_t(gl + 1);
            t[3] = uint16_t(gl + 1);
            t[4] = uint16_t(n);
            t[5] = uint16_t(n + 1);
        }
    g->Indices->Unlock();
    g->Vertices->Unlock();

    // Must follow Unlock, since it locks the vertices again, and needs Rows, by which it divides.
    g->SetProfile(profileKind);
    g->ChannelColours[0] = {1.0f, 0.1f, 0.1f, 1.0f};
    g->ChannelColours[1] = {0.1f, 1.0f, 0.1f, 1.0f};
    g->ChannelColours[2] = {0.1f, 0.1f, 1.0f, 1.0f};
    g->Interference = 1.0f;
    g->Brightness = 1.0f;
    return g;
}

int64_t DGridMesh::KeptBytes(int32_t rows, int32_t columns)
{
    const int64_t vertices = int64_t(columns) * (int64_t(rows) + 1) * 2 + int64_t(rows) * 2 + 4;
    const int64_t indices = int64_t(rows) * columns * 6;
    return 2 * (vertices * int64_t(sizeof(ScreenVertex)) + indices * int64_t(sizeof(uint16_t)));
}

DGridMesh::~DGridMesh()
{
    delete[] Profile;
    delete Vertices;
    delete Indices;
}

void DGridMesh::SetProfile(int32_t kind)
{
    for (int32_t i = 0; i <= Rows; ++i) {
        const float y = -1.0f + 2.0f * float(i) / float(Rows);
        Profile[i] = kind == 1 ? std::sqrt(std::fmax(0.0f, 1.0f - y * y)) * 0.5f : 0.5f;
    }
    WritePositions();
}

void DGridMesh::SetRect(float x, float y, float width, float height)
{
    if (Rect[0] == x && Rect[1] == y && Rect[2] == width && Rect[3] == height)
        return;
    Rect[0] = x;
    Rect[1] = y;
    Rect[2] = width;
    Rect[3] = height;
    WritePositions();
}

void DGridMesh::WritePositions()
{
    const int32_t total = GridVertices + Rows * 2 + 4;
    auto* v = static_cast<ScreenVertex*>(Vertices->Lock(0, total));
    if (!v)
        return;
    const float x = Rect[0], y = Rect[1], width = Rect[2], height = Rect[3];
    const float cx = x + width / 2, h = height / float(Rows);
    auto place = [](ScreenVertex& p, float px, float py) {
        p.X = px;
        p.Y = py;
        p.Z = 0.0f;
        p.Rhw = 1.0f;
    };
    auto left = [&](int32_t i) { return cx - width * Profile[i]; };
    auto right = [&](int32_t i) { return cx + width * Profile[i]; };
    for (int32_t i = 0; i <= Rows; ++i)
        for (int32_t c = 0; c < Columns; ++c) {
            const int32_t n = 2 * (i * Columns + c);
            place(v[n], left(i), y + float(i) * h);
            place(v[n + 1], right(i), y + float(i) * h);
        }
    // Fan order: centre, top left, down the right side, up the left side. The last point is the
    // top left again, which closes the outline.
    ScreenVertex* o = v + GridVertices;
    place(*o++, cx, y + height / 2);
    place(*o++, left(0), y);
    for (int32_t i = 0; i <= Rows; ++i)
        place(*o++, right(i), y + float(i) * h);
    for (int32_t i = Rows; i >= 0; --i)
        place(*o++, left(i), y + float(i) * h);
}

void DGridMesh::Update(float dt)
{
    // Above 1, both values restart at 1, so with dt above 0 the decay falls below the threshold
    // and a new random level is picked on each call.
    if (Interference > 1.0f)
        Intensity = Threshold = 1.0f;
    if (Interference > 0.0f) {
        Intensity = std::fmin(Intensity, Interference);
        Intensity -= (0.1f + 0.2f * VisualRandUnit()) * dt;
        // A level decays until it meets Threshold, then a new pair is picked. With Interference 1
        // and random values of 0.5, Intensity becomes 0.75 and Threshold 0.5625, about 0.94
        // seconds apart at 0.2 per second.
        if (Intensity <= Threshold) {
            Intensity = (0.5f + 0.5f * VisualRandUnit()) * Interference;
            Threshold = (0.5f + 0.5f * VisualRandUnit()) * Intensity;
        }
    } else {
        Intensity = Threshold = 0.0f;
    }

    const float e = Intensity;
    Stretch = 1.0f;
    VStep = 1.0f;
    if (e < 0.5f) {
        UOffset = VOffset = 0.0f;
    } else {
        // l grows from 0 at half intensity to 1 at full: 0.75 gives 0.25. The upper half of Phase
        // stretches the picture and shifts it sideways row by row, the lower half rolls it
        // vertically; each clears the other's offset.
        const float l = ((e - 0.5f) * 2.0f) * ((e - 0.5f) * 2.0f);
        Phase = Fraction(Phase + dt * (0.2f + 0.3f * VisualRandUnit()));
        if (Phase > 0.5f)
            Stretch = Phase * Phase * l * 0.05f + 1.0f;
        else
            UOffset = 0.0f;
        if (Phase <= 0.5f)
            VStep = l * (1.0f - Phase) * (1.0f - Phase) * 1.5f + 1.0f;
        else
            VOffset = 0.0f;
    }
    VStep /= float(Rows);

    auto* v = static_cast<ScreenVertex*>(Vertices->Lock(0, GridVertices));
    if (!v)
        return;
    // At zero intensity o is 1 while t and jitter are 0, so the colours are steady. At 0.5 a
    // vertex's factor is 0.5 + 1.125 * random, times Brightness.
    const float o = 1.0f - e, t = e * e * e * 5.0f + 1.0f - o, jitter = e * 0.08f;
    for (int32_t i = 0; i <= Rows; ++i) {
        const float half = Profile[i] * Stretch;
        for (int32_t c = 0; c < Columns; ++c) {
            const ColorF& col = ChannelColours[c < GridChannelColours ? c : GridChannelColours - 1];
            const float centre = -jitter + 2.0f * jitter * VisualRandUnit() + Stretch * 0.5f + UOffset;
            ScreenVertex* pair = v + 2 * (i * Columns + c);
            for (int side = 0; side < 2; ++side) {
                ScreenVertex& p = pair[side];
                p.U = side == 0 ? centre - half : centre + half;
                p.V = VOffset;
                const float k = (o + t * VisualRandUnit()) * Brightness;
                p.Colour = ColorToArgb({k * col.r, k * col.g, k * col.b, col.a});
            }
        }
        // The last line does not advance, so the members carry its offsets into the next call;
        // that makes the picture roll from frame to frame.
        if (i < Rows) {
            UOffset = Fraction(UOffset + Stretch);
            VOffset = Fraction(VOffset + VStep);
        }
    }
}

void DGridMesh::Flush()
{
    if (!Texture)
        return;
    Vertices->Unlock();
    if (!Vertices->Buffer || !Indices->Buffer)
        return;
    DS->SetFVF(ScreenVertexFVF);
    DS->SetStream(0, Vertices->Buffer, sizeof(ScreenVertex));
    DS->DisableStage(0);
    DS->DrawPrimitive(gfx::PrimitiveType::TriangleFan, uint32_t(GridVertices), uint32_t(Rows * 2 + 2));

    DS->SetTexture(0, Texture->Texture);
    // V is kept as a fraction, so with 4 undistorted rows it runs 0, 0.25, 0.5, 0.75, 0. Wrapping
    // lets the last strip run on from 0.75 to 1 instead of back to 0.
    DS->SetRenderState(gfx::RenderState::Wrap0, WrapCoordV);
    DS->SetAddressMode(0, gfx::Address::Wrap);
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Disable);
    DS->SetBlendMode(3);
    DS->SetIndices(Indices->Buffer);
    DS->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(GridVertices), 0, uint32_t(GridTriangles));
    // Blending, addressing and wrapping are put back so that they do not carry over into later
    // draws.
    DS->SetBlendMode(0);
    DS->SetAddressMode(0, gfx::Address::Clamp);
    DS->SetRenderState(gfx::RenderState::Wrap0, 0);
}
