#pragma once
// The fixed table of vertex and pixel shaders that the renderers bind by number (20 vertex shaders,
// 19 pixel shaders), written in GLSL for the drawing device.
//
// Interface of the texts (the device adds the prelude):
// - vertex shaders read the attributes of their declaration by semantic: inPosition, inNormal,
//   inColor0, inColor1, inTexCoord0..7, inTangent, inBinormal, inPSize; the constant registers as
//   vec4 c[96]; they write the model's clip position through SetClipPosition(vec4) (depth 0..1,
//   converted by the prelude), and the outputs outColor0, outColor1, outTex[8], outFog, gl_PointSize;
// - pixel shaders read those as inColor0, inColor1, inTex[8], inFog; the constant registers as
//   vec4 pc[16]; samplers s0..s3 (sampler2D) or cube samplers sc0..sc3 (samplerCube), and write
//   outColor (and may write gl_FragDepth).
#include "platform/gfx/gfx_device.h"

namespace gfx {

inline constexpr int StockVertexShaderCount = 20;
inline constexpr int StockPixelShaderCount = 19;

// The table, in order (constant data: usable in other tables' static initialisers).
extern const ShaderCode StockVertexShaders[StockVertexShaderCount];
extern const ShaderCode StockPixelShaders[StockPixelShaderCount];

// The shader code of table entry i; none outside the table.
const ShaderCode* StockVertexShader(int i);
const ShaderCode* StockPixelShader(int i);

}  // namespace gfx
