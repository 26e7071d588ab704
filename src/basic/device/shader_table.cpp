// The vertex declarations and the shader table, in the order the renderers bind them.
#include "basic/device/shader_table.h"

#include "platform/gfx/stock_shaders.h"

using gfx::DeclType;
using gfx::DeclUsage;

// Each offset is the sum of the sizes before it: three floats take 12 bytes, each packed colour 4
// and the texture pair 8, so the vertex ends at 20 + 8 = 28, which StrideColoured must equal.
const gfx::VertexElement DeclColoured[] = {
    {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
    {0, 12, DeclType::Color, 0, DeclUsage::Color, 0},
    {0, 16, DeclType::Color, 0, DeclUsage::Color, 1},
    {0, 20, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
    gfx::DeclEnd(),
};
// Offsets run 0, 12, 24, 32, 44, and the last Float3 ends at 56, the value of StrideTangentMesh.
const gfx::VertexElement DeclTangentMesh[] = {
    {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},  {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
    {0, 24, DeclType::Float2, 0, DeclUsage::TexCoord, 0}, {0, 32, DeclType::Float3, 0, DeclUsage::Tangent, 0},
    {0, 44, DeclType::Float3, 0, DeclUsage::Binormal, 0}, gfx::DeclEnd(),
};
// The colour at 16 ends the vertex at 20 bytes; a changed element needs StridePointSprite changed
// with it.
const gfx::VertexElement DeclPointSprite[] = {
    {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
    {0, 12, DeclType::Float1, 0, DeclUsage::PSize, 0},
    {0, 16, DeclType::Color, 0, DeclUsage::Color, 0},
    gfx::DeclEnd(),
};
// The same first three elements as DeclTangentMesh, at the same offsets, ending at 32.
const gfx::VertexElement DeclPlainMesh[] = {
    {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
    {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
    {0, 24, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
    gfx::DeclEnd(),
};

// Pairs a declaration with the stock vertex shader of number i.
#define VS(i, decl)                                                                                                    \
    {                                                                                                                  \
        decl, &gfx::StockVertexShaders[i]                                                                              \
    }
// The position in the table is the number a shader is bound by, so i must equal the position. A
// missing entry would compile and leave null pointers at the end. The first 16 entries already use
// all four declarations.
const VertexShaderDef VertexShaderD[VertexShaderCount] = {
    VS(0, DeclColoured),     VS(1, DeclTangentMesh),  VS(2, DeclTangentMesh),  VS(3, DeclTangentMesh),
    VS(4, DeclTangentMesh),  VS(5, DeclTangentMesh),  VS(6, DeclTangentMesh),  VS(7, DeclTangentMesh),
    VS(8, DeclTangentMesh),  VS(9, DeclTangentMesh),  VS(10, DeclTangentMesh), VS(11, DeclTangentMesh),
    VS(12, DeclColoured),    VS(13, DeclColoured),    VS(14, DeclPointSprite), VS(15, DeclPlainMesh),
    VS(16, DeclTangentMesh), VS(17, DeclTangentMesh), VS(18, DeclTangentMesh), VS(19, DeclColoured),
};
#undef VS

// Holds pointers only, again with position equal to stock number; entries 0 to 14 are the ones
// PixelShaderCount11 covers.
const gfx::ShaderCode* const PixelShaderD[PixelShaderCount] = {
    &gfx::StockPixelShaders[0],  &gfx::StockPixelShaders[1],  &gfx::StockPixelShaders[2],  &gfx::StockPixelShaders[3],
    &gfx::StockPixelShaders[4],  &gfx::StockPixelShaders[5],  &gfx::StockPixelShaders[6],  &gfx::StockPixelShaders[7],
    &gfx::StockPixelShaders[8],  &gfx::StockPixelShaders[9],  &gfx::StockPixelShaders[10], &gfx::StockPixelShaders[11],
    &gfx::StockPixelShaders[12], &gfx::StockPixelShaders[13], &gfx::StockPixelShaders[14], &gfx::StockPixelShaders[15],
    &gfx::StockPixelShaders[16], &gfx::StockPixelShaders[17], &gfx::StockPixelShaders[18],
};
