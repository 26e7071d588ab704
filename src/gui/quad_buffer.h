#pragma once
// The vertices of a printer's glyphs in one font (or its boxes): quads of six screen vertices that
// stay in place from the glyph's creation to its removal, so that a whole buffer is drawn with one
// call and nothing is re-sorted. A freed quad is kept off the screen and reused by the next glyph.
// The vertices live in memory and are copied into the device's vertex buffer when drawn, so they
// survive a device reset.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "basic/device/screen_vertex.h"

class DSpace;
class DDynVertexBuffer;

class QuadBuffer {
public:
    // Most quads one buffer holds: beyond it, glyphs are not placed (a runaway text cannot take all
    // memory).
    static constexpr int32_t MaxQuads = 32768;

    // initialVertices: the device buffer's first size (it grows on demand).
    QuadBuffer(DSpace* ds, int32_t initialVertices);
    ~QuadBuffer();
    QuadBuffer(const QuadBuffer&) = delete;
    QuadBuffer& operator=(const QuadBuffer&) = delete;

    // The first vertex of a zeroed quad: the last freed one, else six new vertices at the end; -1
    // when the buffer is full.
    int32_t Reserve();
    // Puts the quad off the screen and on the free list.
    void Free(int32_t first);
    ScreenVertex* Quad(int32_t first) { return &Vertices[size_t(first)]; }
    int32_t VertexCount() const { return int32_t(Vertices.size()); }
    int32_t FreeCount() const { return int32_t(FreeQuads.size()); }
    // Copies the vertices into the device buffer and draws them all as a triangle list with the state
    // the caller has set (freed quads lie off the screen); nothing when the buffer is empty.
    void Draw();

private:
    DSpace* DS;
    DDynVertexBuffer* Device;
    std::vector<ScreenVertex> Vertices;
    std::vector<int32_t> FreeQuads;  // the last freed on top
};
