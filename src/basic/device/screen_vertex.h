#pragma once
// The vertex of two-dimensional drawing (text, shapes, grids, textured quads): a position already
// transformed to the screen with 1/w, a packed A8R8G8B8 colour and one texture coordinate pair.
#include <cstdint>

struct ScreenVertex {
    float X, Y, Z, Rhw;
    uint32_t Colour;
    float U, V;
};
static_assert(sizeof(ScreenVertex) == 28, "the stride the device draws with");

// Its flexible vertex format: XYZRHW | DIFFUSE | TEX1.
constexpr uint32_t ScreenVertexFVF = 0x144;
