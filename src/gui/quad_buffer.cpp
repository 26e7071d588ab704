/*
 * Keeps glyph quads in memory at fixed indices and sends them to the device in one draw. Reserve
 * hands out an index, the caller fills the vertices through Quad, and Free makes the index
 * available again. The array never shrinks, so freed quads are still copied and drawn.
 */
#include "gui/quad_buffer.h"

#include <cstring>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "gui/printer_font.h"

QuadBuffer::QuadBuffer(DSpace* ds, int32_t initialVertices)
    : DS(ds), Device(new DDynVertexBuffer(ds, initialVertices, ScreenVertexFVF, sizeof(ScreenVertex), false))
{ }

QuadBuffer::~QuadBuffer() { delete Device; }

int32_t QuadBuffer::Reserve()
{
    int32_t first;
    if (!FreeQuads.empty()) {
        first = FreeQuads.back();
        FreeQuads.pop_back();
    } else {
        if (Vertices.size() >= size_t(MaxQuads) * 6)
            return -1;
        first = int32_t(Vertices.size());
        // Growing may move the array: a pointer from Quad must not be kept across a Reserve.
        Vertices.resize(Vertices.size() + 6);
    }
    // Zero colour has zero alpha, so a blended quad stays unseen until its colour is written.
    std::memset(static_cast<void*>(&Vertices[size_t(first)]), 0, 6 * sizeof(ScreenVertex));
    return first;
}

void QuadBuffer::Free(int32_t first)
{
    if (first < 0 || size_t(first) + 6 > Vertices.size())
        return;
    ClearQuad(&Vertices[size_t(first)]);
    FreeQuads.push_back(first);
}

void QuadBuffer::Draw()
{
    if (Vertices.empty() || !DS)
        return;
    const int32_t count = int32_t(Vertices.size());
    void* p = Device->Lock(0, count);
    if (!p)
        return;
    std::memcpy(p, Vertices.data(), Vertices.size() * sizeof(ScreenVertex));
    Device->Unlock();
    DS->SetStream(0, Device->Buffer, sizeof(ScreenVertex));
    DS->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(count / 3));
}
