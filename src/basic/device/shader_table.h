#pragma once
// The fixed tables of vertex declarations, vertex shaders and pixel shaders that DSpace creates and
// the renderers bind by number, and the strides of the four declarations.
#include <cstdint>

#include "platform/gfx/gfx_device.h"

inline constexpr int VertexShaderCount = 20;
inline constexpr int PixelShaderCount = 19;
// Without the DirectX 9 class only the first 16 vertex and 15 pixel shaders are made.
inline constexpr int VertexShaderCount11 = 16;
inline constexpr int PixelShaderCount11 = 15;

struct VertexShaderDef {
    const gfx::VertexElement* Decl;
    const gfx::ShaderCode* Func;
};

extern const VertexShaderDef VertexShaderD[VertexShaderCount];
extern const gfx::ShaderCode* const PixelShaderD[PixelShaderCount];

// The four declarations (all on stream 0) and their strides.
extern const gfx::VertexElement DeclColoured[];  // position, colour 0, colour 1, texture 0: 28 bytes
extern const gfx::VertexElement DeclTangentMesh[];  // position, normal, texture 0, tangent, binormal: 56
extern const gfx::VertexElement DeclPointSprite[];  // position, point size, colour 0: 20
extern const gfx::VertexElement DeclPlainMesh[];  // position, normal, texture 0: 32
inline constexpr uint32_t StrideColoured = 28, StrideTangentMesh = 56, StridePointSprite = 20, StridePlainMesh = 32;
