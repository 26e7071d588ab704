// Programs generated from the fixed-function state: transform, lighting, fog and texture-coordinate
// processing of the vertex stage, and the texture-stage blending of the pixel stage, each built as
// GLSL from a state key and cached by that key. Also the preludes every program starts with, which
// hold the model's conventions (clip-space depth 0..1, pixel centres, top row first, fog, alpha test).
#include <cstdio>
#include <string>

#include "platform/gfx/gl_device.h"

namespace gfx {

// The text supplies main() and only declares VertexMain, so a program's own text must follow it
// and define that function. main() first fills the outputs with defaults (white, black, texture
// coordinate 0,0,0,1, fog 1, point size 1), so VertexMain may leave out what it does not compute.
// The position has no default: VertexMain must call SetClipPosition, which also sets vFogZ for the
// pixel stage.
std::string VertexPrelude()
{
    // One pixel spans 2/width in normalised coordinates, so adding p.w / uViewport.z moves the
    // vertex half a pixel after the divide by w. For a viewport 640 wide, screen x at its left
    // edge becomes -1 in ScreenToClip and -1 + 1/640 here, the centre of the first column.
    // ScreenToClip multiplies by w because the rasteriser divides by it again, and takes w as 1
    // when the stored reciprocal is zero or negative.
    return R"(#version 330 core
in vec4 inPosition;
in vec3 inNormal;
in vec4 inColor0;
in vec4 inColor1;
in float inPSize;
in vec3 inTangent;
in vec3 inBinormal;
in vec4 inBlendWeight;
in vec4 inTexCoord0;
in vec4 inTexCoord1;
in vec4 inTexCoord2;
in vec4 inTexCoord3;
in vec4 inTexCoord4;
in vec4 inTexCoord5;
in vec4 inTexCoord6;
in vec4 inTexCoord7;
uniform vec4 c[96];
uniform vec4 uViewport;
out VertexData { vec4 Color0; vec4 Color1; vec4 Tex[8]; float Fog; float FogZ; } vOut;
#define vColor0 vOut.Color0
#define vColor1 vOut.Color1
#define vTex vOut.Tex
#define vFog vOut.Fog
#define vFogZ vOut.FogZ
#define outColor0 vColor0
#define outColor1 vColor1
#define outTex vTex
#define outFog vFog
// Takes a clip-space position in the model's terms (depth 0..1, y up, pixel centres at integers) to
// OpenGL's (depth -1..1, rows stored top first, pixel centres at halves).
void SetClipPosition(vec4 p)
{
    vFogZ = p.w;
    gl_Position = vec4(p.x + p.w / uViewport.z, -p.y + p.w / uViewport.w, 2.0 * p.z - p.w, p.w);
}
// A pre-transformed vertex (screen x, y, depth z, 1/w) to the model's clip space.
vec4 ScreenToClip(vec4 s)
{
    float w = s.w > 0.0 ? 1.0 / s.w : 1.0;
    vec2 ndc = vec2((s.x - uViewport.x) / uViewport.z * 2.0 - 1.0, 1.0 - (s.y - uViewport.y) / uViewport.w * 2.0);
    return vec4(ndc * w, s.z * w, w);
}
void VertexMain();
void main()
{
    vColor0 = vec4(1.0);
    vColor1 = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        vTex[i] = vec4(0.0, 0.0, 0.0, 1.0);
    vFog = 1.0;
    gl_PointSize = 1.0;
    VertexMain();
}
)";
}

// This variant takes fog mode and alpha function from uniforms, so one program serves all their
// settings. main() copies the interpolated inputs into plain globals, runs PixelMain, and then
// applies the alpha test and fog to the outColor it left. The VertexData block must match the one
// in VertexPrelude and in WrapGeometryShader member for member, or the stages do not link.
std::string PixelPrelude()
{
    // uFogAlpha.x is the fog mode and .y the alpha function; uFogParams holds density, start, end
    // and the alpha reference. An alpha of 0.5 becomes int(127.5 + 0.5) = 128 and is compared with
    // a reference rounded the same way. Function 8 passes without comparing, while 1 matches no
    // term and discards the fragment. A fog factor of 1 keeps the colour and 0 gives the fog
    // colour; a mode outside 1 to 4 leaves the factor at 1.
    return R"(#version 330 core
in VertexData { vec4 Color0; vec4 Color1; vec4 Tex[8]; float Fog; float FogZ; } vIn;
#define vColor0 vIn.Color0
#define vColor1 vIn.Color1
#define vTex vIn.Tex
#define vFog vIn.Fog
#define vFogZ vIn.FogZ
uniform vec4 pc[16];
uniform ivec4 uFogAlpha;
uniform vec4 uFogParams;
uniform vec4 uFogColor;
uniform int uPointSprite;
out vec4 outColor;
vec4 inColor0;
vec4 inColor1;
vec4 inTex[8];
float inFog;
void PixelMain();
void main()
{
    inColor0 = vColor0;
    inColor1 = vColor1;
    inFog = vFog;
    for (int i = 0; i < 8; ++i)
        inTex[i] = uPointSprite != 0 ? vec4(gl_PointCoord, 0.0, 1.0) : vTex[i];
    PixelMain();
    // Alpha test on the 8-bit alpha, as the model compares it.
    int f = uFogAlpha.y;
    int a = int(clamp(outColor.a, 0.0, 1.0) * 255.0 + 0.5);
    int r = int(uFogParams.w * 255.0 + 0.5);
    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) || (f == 5 && a > r) ||
                (f == 6 && a != r) || (f == 7 && a >= r);
    if (!pass)
        discard;
    if (uFogAlpha.x != 0) {
        float fog = 1.0;
        float z = vFogZ;
        if (uFogAlpha.x == 4) fog = inFog;
        else if (uFogAlpha.x == 1) fog = exp(-uFogParams.x * z);
        else if (uFogAlpha.x == 2) fog = exp(-(uFogParams.x * z) * (uFogParams.x * z));
        else if (uFogAlpha.x == 3) fog = (uFogParams.z - z) / max(uFogParams.z - uFogParams.y, 1e-6);
        outColor.rgb = mix(uFogColor.rgb, outColor.rgb, clamp(fog, 0.0, 1.0));
    }
}
)";
}

// Decodes the first key word as MakeFixedPixelKey packs it: stage count in bits 0-3, fog in 5-8,
// alpha function in 9-12, point sprite in 13. A change to either layout needs the same change in
// the other, and in BuildFixedPixelShader, which reads the count and the specular bit 4.
std::string FixedPixelPrelude(const FixedPixelKey& k)
{
    // The pixel prelude of a generated program: the same interface as PixelPrelude, but it reads only
    // the texture coordinates of the stages in use, and its alpha test and fog are those of the key
    // (no test, no fog: none of that code), so that a program does no more per pixel than its state asks.
    const int stages = int(k.Words[0] & 15);
    const uint32_t fog = (k.Words[0] >> 5) & 15, alphaFunc = (k.Words[0] >> 9) & 15;
    const bool pointSprite = k.Words[0] & (1u << 13);
    std::string s = R"(#version 330 core
in VertexData { vec4 Color0; vec4 Color1; vec4 Tex[8]; float Fog; float FogZ; } vIn;
#define vColor0 vIn.Color0
#define vColor1 vIn.Color1
#define vTex vIn.Tex
#define vFog vIn.Fog
#define vFogZ vIn.FogZ
uniform vec4 pc[16];
uniform vec4 uFogParams;
uniform vec4 uFogColor;
out vec4 outColor;
vec4 inColor0;
vec4 inColor1;
vec4 inTex[8];
float inFog;
void PixelMain();
void main()
{
    inColor0 = vColor0;
    inColor1 = vColor1;
    inFog = vFog;
)";
    char b[96];
    // Entries of inTex from the stage count upwards are never assigned. That holds because
    // BuildFixedPixelShader reads inTex[i] only for the same count of stages.
    for (int i = 0; i < stages; ++i) {
        // For a point sprite, the position within the point replaces the coordinates of the stages
        // in use, whatever the vertex stage wrote.
        if (pointSprite)
            std::snprintf(b, sizeof(b), "    inTex[%d] = vec4(gl_PointCoord, 0.0, 1.0);\n", i);
        else
            std::snprintf(b, sizeof(b), "    inTex[%d] = vTex[%d];\n", i, i);
        s += b;
    }
    // PixelMain has to run before the code below, which tests and then fogs the outColor it
    // writes.
    s += "    PixelMain();\n";
    // Alpha test on the 8-bit alpha, as the model compares it; a function outside the table passes nothing.
    if (alphaFunc != Cmp::Always) {
        const char* test = alphaFunc == Cmp::Less           ? "a < r"
                           : alphaFunc == Cmp::Equal        ? "a == r"
                           : alphaFunc == Cmp::LessEqual    ? "a <= r"
                           : alphaFunc == Cmp::Greater      ? "a > r"
                           : alphaFunc == Cmp::NotEqual     ? "a != r"
                           : alphaFunc == Cmp::GreaterEqual ? "a >= r"
                                                            : "false";
        // Both sides are rounded to whole steps of 1/255, so the equality tests compare integers
        // and not interpolated floats.
        s += "    int a = int(clamp(outColor.a, 0.0, 1.0) * 255.0 + 0.5);\n"
             "    int r = int(uFogParams.w * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + test + "))\n        discard;\n";
    }
    // The numbers are those chosen in MakeFixedPixelKey: 1 to 3 compute fog per pixel from vFogZ,
    // 4 takes the factor the vertex stage wrote, and 5 ends in the last branch with a factor of 1.
    if (fog != 0) {
        if (fog == 4)
            s += "    float fog = inFog;\n";
        else if (fog == 1)
            s += "    float fog = exp(-uFogParams.x * vFogZ);\n";
        else if (fog == 2)
            s += "    float fog = exp(-(uFogParams.x * vFogZ) * (uFogParams.x * vFogZ));\n";
        else if (fog == 3)
            s += "    float fog = (uFogParams.z - vFogZ) / max(uFogParams.z - uFogParams.y, 1e-6);\n";
        else
            s += "    float fog = 1.0;\n";
        // The clamp is needed because the factor may leave 0..1: linear fog with start 50 and end
        // 100 gives 1.5 at depth 25 and -0.5 at depth 125.
        s += "    outColor.rgb = mix(uFogColor.rgb, outColor.rgb, clamp(fog, 0.0, 1.0));\n";
    }
    s += "}\n";
    return s;
}

// With a first vertex at 0.1 and another at 0.9, round(0.8) is 1, so the second moves to -0.1 and
// the span shrinks from 0.8 to 0.2. uWrap works per component as a factor: 0 leaves a component
// alone and 1 wraps it. The first vertex subtracts round(0) and so stays put. Position, colours
// and fog pass through unchanged.
std::string WrapGeometryShader()
{
    // The texture-coordinate wrap states: a wrapped coordinate takes the shorter way round between
    // the vertices of a triangle, so 0.9 next to 0.1 runs through 1.0 instead of back across the
    // texture. Each vertex's wrapped components are moved by whole units to within half a unit of
    // the triangle's first vertex; the sampler's address mode then repeats the texture.
    return R"(#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in VertexData { vec4 Color0; vec4 Color1; vec4 Tex[8]; float Fog; float FogZ; } gIn[];
out VertexData { vec4 Color0; vec4 Color1; vec4 Tex[8]; float Fog; float FogZ; } gOut;
uniform vec4 uWrap[8];
void main()
{
    for (int v = 0; v < 3; ++v) {
        gl_Position = gl_in[v].gl_Position;
        gOut.Color0 = gIn[v].Color0;
        gOut.Color1 = gIn[v].Color1;
        gOut.Fog = gIn[v].Fog;
        gOut.FogZ = gIn[v].FogZ;
        for (int i = 0; i < 8; ++i)
            gOut.Tex[i] = gIn[v].Tex[i] - uWrap[i] * round(gIn[v].Tex[i] - gIn[0].Tex[i]);
        EmitVertex();
    }
    EndPrimitive();
}
)";
}

// ---- keys ---------------------------------------------------------------------------------------------

namespace {
// Counts stages up to the first whose colour operation is Disable; a stage after that one is
// ignored even if its own state enables it. The range check comes first so that TSS is not read
// past MaxStages.
int ActiveStages(const DeviceImpl& d)
{
    int n = 0;
    while (n < MaxStages && d.TSS[n][StageState::ColorOp] != TexOp::Disable)
        ++n;
    return n;
}
// Gives the two-bit sampler kind of the pixel key: 0 for no texture, 2 for a cube, 1 for any other
// type, which BuildFixedPixelShader samples through a sampler2D.
uint32_t TextureKind(const DeviceImpl& d, int stage)
{
    const BaseTexture* t = d.Textures[stage];
    return !t ? 0u : t->GetType() == ResourceType::CubeTexture ? 2u : 1u;
}
}  // namespace

// Packs the state that changes the text of the vertex program. Matrices, colours and light
// parameters stay out, since the program reads them as uniforms, and changing them needs no new
// program. State that affects the generated text must be added here too, or two different states
// would share one cached program.
FixedVertexKey MakeFixedVertexKey(const DeviceImpl& d, const VertexLayout& l)
{
    FixedVertexKey k;
    const uint32_t* rs = d.RS;
    // The vertex stage computes fog only when no table mode is set; with a table mode the pixel
    // stage computes it from vFogZ.
    const bool fogVertex = rs[RenderState::FogEnable] && rs[RenderState::FogTableMode] == FogMode::None;
    uint32_t lights = 0, types = 0;
    // Lights are packed by their place in EnabledOrder, not by their index. If lights 5 and 2 are
    // enabled in that order, slot 0 holds the type of light 5 and slot 1 that of light 2, so the
    // uLight arrays must be filled in the same order. Lights beyond MaxFFLights are dropped.
    for (uint32_t idx : d.EnabledOrder) {
        if (lights >= uint32_t(MaxFFLights))
            break;
        types |= (d.Lights[idx].Type & 3) << (2 * lights);
        ++lights;
    }
    // Position kind 1 is already in screen space, with no view-space position to light, so
    // lighting is off whatever the render state says.
    const bool lighting = rs[RenderState::Lighting] && l.PositionKind != 1;
    // The shifts here must agree with the decoding at the top of BuildFixedVertexShader. Fog mode
    // and light count are stored as 0 when vertex fog or lighting is off, so states that differ
    // only in those unused values map to the same program.
    k.Words[0] =
        uint32_t(l.PositionKind) | (l.Attr[AttrNormal].Present << 2) | (l.Attr[AttrColor0].Present << 3) |
        (l.Attr[AttrColor1].Present << 4) | (l.Attr[AttrPSize].Present << 5) | (lighting << 6) |
        ((rs[RenderState::SpecularEnable] != 0) << 7) | ((rs[RenderState::LocalViewer] != 0) << 8) |
        ((rs[RenderState::NormalizeNormals] != 0) << 9) | ((rs[RenderState::ColorVertex] != 0) << 10) |
        ((rs[RenderState::DiffuseMaterialSource] & 3) << 11) | ((rs[RenderState::SpecularMaterialSource] & 3) << 13) |
        ((rs[RenderState::AmbientMaterialSource] & 3) << 15) | ((rs[RenderState::EmissiveMaterialSource] & 3) << 17) |
        ((fogVertex ? rs[RenderState::FogVertexMode] & 3 : 0) << 19) | (fogVertex << 21) |
        ((rs[RenderState::PointScaleEnable] != 0) << 22) | ((lighting ? lights : 0) << 24);
    k.Words[1] = lighting ? types : 0;
    // Three bits per coordinate set hold its number of components, 0 meaning the layout lacks it.
    // The |= relies on the word starting at zero.
    for (int i = 0; i < 8; ++i)
        k.Words[2] |= uint32_t(l.TexDims[i] & 7) << (3 * i);
    for (int i = 0; i < MaxStages; ++i) {
        const uint32_t tci = d.TSS[i][StageState::TexCoordIndex], ttf = d.TSS[i][StageState::TextureTransformFlags];
        // Bits 0-2 hold the coordinate set to read, bits 3-5 the generation mode from the upper
        // half of the state, and bits 6-8 the transform's component count.
        k.Words[3 + i] =
            (tci & 7) | (((tci >> 16) & 7) << 3) | ((ttf & 7) << 6) | ((ttf & TexTransform::Projected) ? 1u << 9 : 0u);
    }
    return k;
}

// Packs one word of global state and then three words for each active stage: operations and flags,
// colour arguments, alpha arguments. Words of inactive stages keep their initial values, so
// leftover state there does not create further programs.
FixedPixelKey MakeFixedPixelKey(const DeviceImpl& d)
{
    FixedPixelKey k;
    const int n = ActiveStages(d);
    // The fog and alpha test the pixel prelude applies, as UploadUniforms would pass them.
    uint32_t fog = 0;
    if (d.RS[RenderState::FogEnable]) {
        const uint32_t table = d.RS[RenderState::FogTableMode];
        // Value 4 is taken by vertex fog, so an unknown table mode that happens to be 4 has to
        // become 5 and not pass through.
        fog = table == FogMode::None ? 4 : table <= 3 ? table : 5;  // 5: an unknown mode, which leaves the colour
    }
    const uint32_t func = d.RS[RenderState::AlphaFunc];
    // A disabled test is stored as Always, for which FixedPixelPrelude emits no test at all. A
    // function too large for the four-bit field becomes 0 so that it cannot spill into the
    // point-sprite bit; 0 then passes nothing.
    const uint32_t alpha = !d.RS[RenderState::AlphaTestEnable] ? uint32_t(Cmp::Always) : func <= 15 ? func : 0;
    k.Words[0] = uint32_t(n) | ((d.RS[RenderState::SpecularEnable] != 0) << 4) | (fog << 5) | (alpha << 9) |
                 ((d.RS[RenderState::PointSpriteEnable] != 0) << 13);
    for (int i = 0; i < n; ++i) {
        const uint32_t* t = d.TSS[i];
        const uint32_t ttf = t[StageState::TextureTransformFlags];
        // Bits 0-4 are the colour operation, 5-9 the alpha operation, 10-11 the sampler kind, 12
        // the temporary target, 13 projection and 14-16 the component count.
        k.Words[1 + 3 * i] = (t[StageState::ColorOp] & 31) | ((t[StageState::AlphaOp] & 31) << 5) |
                             (TextureKind(d, i) << 10) |
                             ((t[StageState::ResultArg] & TexArg::SelectMask) == TexArg::Temp ? 1u << 12 : 0u) |
                             ((ttf & TexTransform::Projected) ? 1u << 13 : 0u) | ((ttf & 7) << 14);
        // Six bits per argument keep the source selector together with its complement and
        // alpha-replicate flags, which Arg decodes.
        k.Words[2 + 3 * i] = (t[StageState::ColorArg0] & 63) | ((t[StageState::ColorArg1] & 63) << 6) |
                             ((t[StageState::ColorArg2] & 63) << 12);
        k.Words[3 + 3 * i] = (t[StageState::AlphaArg0] & 63) | ((t[StageState::AlphaArg1] & 63) << 6) |
                             ((t[StageState::AlphaArg2] & 63) << 12);
    }
    return k;
}

// ---- vertex stage ---------------------------------------------------------------------------------------

std::string BuildFixedVertexShader(const FixedVertexKey& k)
{
    // The text built from here on defines VertexMain and uses names from VertexPrelude
    // (inPosition, SetClipPosition, vColor0 and others), so it has to be placed after that
    // prelude. Choices held in the key become differences in the text, and the shader itself does
    // not branch on them.
    const uint32_t w = k.Words[0];
    const int posKind = int(w & 3);
    const bool hasNormal = w & (1 << 2), hasC0 = w & (1 << 3), hasC1 = w & (1 << 4), hasPSize = w & (1 << 5);
    const bool lighting = w & (1 << 6), specular = w & (1 << 7), localViewer = w & (1 << 8), normalize = w & (1 << 9);
    const bool colorVertex = w & (1 << 10);
    const uint32_t srcD = (w >> 11) & 3, srcS = (w >> 13) & 3, srcA = (w >> 15) & 3, srcE = (w >> 17) & 3;
    const uint32_t fogMode = (w >> 19) & 3;
    const bool fogVertex = w & (1 << 21), pointScale = w & (1 << 22);
    const int lights = int((w >> 24) & 15);
    std::string s = R"(
uniform mat4 uWorldView;
uniform mat4 uProj;
uniform mat3 uNormalMat;
uniform mat4 uTexMat[8];
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uAmbient;
uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightPos[8], uLightDir[8], uLightAtt[8], uLightSpot[8];
uniform vec4 uPointParams[2];
uniform vec4 uFogParams;
void VertexMain()
{
)";
    // Absent vertex colours read as opaque white and transparent black. The second one matters
    // with lighting too: its alpha goes into vColor1 and can serve as the fog factor.
    s += std::string("    vec4 col0 = ") + (hasC0 ? "inColor0" : "vec4(1.0)") + ";\n";
    s += std::string("    vec4 col1 = ") + (hasC1 ? "inColor1" : "vec4(0.0)") + ";\n";
    s += "    vec3 P = vec3(0.0);\n    vec3 N = vec3(0.0);\n";
    // A screen-space vertex skips the matrices and leaves P and N at zero, so later steps that
    // need a view-space position must check for posKind 1.
    if (posKind == 1) {
        s += "    SetClipPosition(ScreenToClip(inPosition));\n";
    } else {
        // Kind 2 brings its own w into the transform; otherwise w is set to 1 so that the matrix
        // translation applies in full.
        s += posKind == 2 ? "    vec4 pv = uWorldView * inPosition;\n"
                          : "    vec4 pv = uWorldView * vec4(inPosition.xyz, 1.0);\n";
        s += "    P = pv.xyz;\n";
        // Without a normal N stays zero, so N·L is 0 and lights add only their ambient part.
        // Normalising after the matrix undoes any scale it contains.
        if (hasNormal)
            s += normalize ? "    N = normalize(uNormalMat * inNormal);\n" : "    N = uNormalMat * inNormal;\n";
        s += "    SetClipPosition(uProj * pv);\n";
    }
    if (lighting) {
        // Picks where a material colour comes from. A vertex colour is used only if vertex
        // colouring is on, the source asks for it and the layout has it; failing any of these, the
        // material uniform is used.
        auto source = [&](uint32_t src, const char* mat) {
            if (colorVertex && src == MaterialSource::Color1 && hasC0)
                return std::string("inColor0");
            if (colorVertex && src == MaterialSource::Color2 && hasC1)
                return std::string("inColor1");
            return std::string(mat);
        };
        s += "    vec4 md = " + source(srcD, "uMatDiffuse") + ";\n";
        s += "    vec4 ms = " + source(srcS, "uMatSpecular") + ";\n";
        s += "    vec4 ma = " + source(srcA, "uMatAmbient") + ";\n";
        s += "    vec4 me = " + source(srcE, "uMatEmissive") + ";\n";
        s += "    vec3 amb = uAmbient.rgb;\n    vec3 dif = vec3(0.0);\n    vec3 spe = vec3(0.0);\n";
        // E points from the surface to the eye. The eye is the origin of view space, so the local
        // viewer uses -P; otherwise one constant direction along -z serves all vertices.
        s += std::string("    vec3 E = ") + (localViewer ? "normalize(-P)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
        for (int i = 0; i < lights; ++i) {
            // The type is fixed in the text per slot, so each light gets only the code its type
            // needs.
            const uint32_t type = (k.Words[1] >> (2 * i)) & 3;
            char b[64];
            std::snprintf(b, sizeof(b), "[%d]", i);
            const std::string I = b;
            s += "    {\n        vec3 L; float att = 1.0;\n";
            if (type == LightType::Directional) {
                // L is the direction towards the light, so uLightDir must be stored pointing back
                // at it and not along the rays.
                s += "        L = uLightDir" + I + ".xyz;\n";
            } else {
                // The floor under the distance avoids dividing by zero when the vertex lies
                // exactly at the light.
                s += "        vec3 d = uLightPos" + I + ".xyz - P; float dist = length(d); L = d / max(dist, 1e-20);\n";
                s += "        vec4 A = uLightAtt" + I + ";\n";
                // A.w is the range, beyond which the light adds nothing; x, y and z are the
                // constant, linear and quadratic terms. With terms 1, 0, 0.25 and a distance of 2
                // the factor is 1 / (1 + 1) = 0.5.
                s += "        att = dist > A.w ? 0.0 : 1.0 / max(A.x + A.y * dist + A.z * dist * dist, 1e-20);\n";
                if (type == LightType::Spot) {
                    s += "        vec4 S = uLightSpot" + I + "; float rho = dot(uLightDir" + I + ".xyz, L);\n";
                    // rho is compared with two cosines: full strength above S.x, none at or below
                    // S.y, and a falloff with exponent S.z between. With S.x 0.9, S.y 0.7,
                    // exponent 1 and rho 0.8 the factor is 0.5. The lower bound on S.x - S.y
                    // protects the division when both cones coincide.
                    s += "        att *= rho > S.x ? 1.0 : rho <= S.y ? 0.0 : pow(max((rho - S.y) / max(S.x - S.y, "
                         "1e-6), 0.0), S.z);\n";
                }
            }
            s += "        amb += uLightAmbient" + I + ".rgb * att;\n";
            // Clamping at zero stops a light behind the surface from subtracting; the same value
            // gates the highlight below, which uses the half-way vector between L and E.
            s += "        float ndl = max(dot(N, L), 0.0);\n";
            s += "        dif += uLightDiffuse" + I + ".rgb * ndl * att;\n";
            if (specular)
                s += "        if (ndl > 0.0) spe += uLightSpecular" + I +
                     ".rgb * pow(max(dot(N, normalize(L + E)), 0.0), uMatPower) * att;\n";
            s += "    }\n";
        }
        // Contributions are summed first and clamped once. Alpha comes from the diffuse source
        // alone, so lights do not affect transparency.
        s += "    vColor0 = clamp(vec4(me.rgb + ma.rgb * amb + md.rgb * dif, md.a), 0.0, 1.0);\n";
        s += "    vColor1 = clamp(vec4(ms.rgb * spe, col1.a), 0.0, 1.0);\n";
    } else {
        s += "    vColor0 = col0;\n    vColor1 = col1;\n";
    }
    if (fogVertex) {
        // With no vertex fog mode the application supplies the factor itself, in the alpha of the
        // second vertex colour.
        if (fogMode == FogMode::None)
            s += "    vFog = col1.a;\n";
        else {
            // A screen-space vertex has P at zero, so its depth is vFogZ, the w that
            // SetClipPosition stored above; that call must therefore come before this line. The
            // results are not clamped here, since the pixel prelude clamps after interpolation.
            s += std::string("    float fz = ") + (posKind == 1 ? "vFogZ" : "abs(P.z)") + ";\n";
            if (fogMode == FogMode::Exp)
                s += "    vFog = exp(-uFogParams.x * fz);\n";
            else if (fogMode == FogMode::Exp2)
                s += "    vFog = exp(-(uFogParams.x * fz) * (uFogParams.x * fz));\n";
            else
                s += "    vFog = (uFogParams.z - fz) / max(uFogParams.z - uFogParams.y, 1e-6);\n";
        }
    }
    // Texture coordinates of each stage.
    for (int i = 0; i < MaxStages; ++i) {
        const uint32_t st = k.Words[3 + i];
        // index selects the input set while i is the output slot, so several stages can share one
        // set: stage 1 with index 0 reads inTexCoord0 and writes vTex[1]. The dimensions are
        // looked up by index for the same reason.
        const int index = int(st & 7), gen = int((st >> 3) & 7), count = int((st >> 6) & 7);
        const int dims = int((k.Words[2] >> (3 * index)) & 7);
        char b[200];
        std::string t;
        if (gen == 1)
            t = "vec4(N, 1.0)";
        else if (gen == 2)
            t = "vec4(P, 1.0)";
        else if (gen == 3)
            t = "vec4(reflect(normalize(P), N), 1.0)";
        else if (gen == 4) {
            // The x and y of the unit reflection run from -1 to 1 and are mapped to 0..1 to
            // address a sphere map.
            t = "vec4(0.5 * reflect(normalize(P), N).xy + 0.5, 0.0, 1.0)";
        } else if (dims == 0)
            t = "vec4(0.0, 0.0, 0.0, 1.0)";
        else {
            // Missing components: the one after the last given is 1, the rest 0.
            std::snprintf(b, sizeof(b), "inTexCoord%d", index);
            // The 1 after the last component makes a matrix translation work for short
            // coordinates: (0.25, 0.5) becomes (0.25, 0.5, 1, 0), so the third column of uTexMat
            // is added as a 2D offset.
            std::string v = b;
            if (dims == 1)
                t = "vec4(" + v + ".x, 1.0, 0.0, 0.0)";
            else if (dims == 2)
                t = "vec4(" + v + ".xy, 1.0, 0.0)";
            else if (dims == 3)
                t = "vec4(" + v + ".xyz, 1.0)";
            else
                t = v;
        }
        std::snprintf(b, sizeof(b), "    vTex[%d] = ", i);
        s += b;
        // A count of 0 means the transform is off and the coordinate passes unchanged.
        if (count != 0) {
            std::snprintf(b, sizeof(b), "uTexMat[%d] * ", i);
            s += b;
        }
        s += t + ";\n";
    }
    if (hasPSize || pointScale || true) {
        s += std::string("    float ps = ") + (hasPSize ? "inPSize" : "uPointParams[0].x") + ";\n";
        // Size shrinks with distance from the eye: with q = (0, 0, 1) and d = 4 the root is 1/4.
        // Screen-space vertices are left out because their P is zero and gives no distance.
        if (pointScale && posKind != 1)
            s += "    { float d = length(P); vec4 q = uPointParams[1];\n"
                 "      ps = uPointParams[0].w * ps * sqrt(1.0 / max(q.x + q.y * d + q.z * d * d, 1e-20)); }\n";
        // The limits apply after scaling, so they bound the final size.
        s += "    gl_PointSize = clamp(ps, uPointParams[0].y, uPointParams[0].z);\n";
    }
    s += "}\n";
    return s;
}

// ---- pixel stage ----------------------------------------------------------------------------------------

namespace {

// Turns a six-bit argument into a GLSL vec4 expression. At stage 0 the current colour is the
// diffuse colour, as nothing has been blended yet.
std::string Arg(uint32_t a, int stage)
{
    std::string v;
    switch (a & TexArg::SelectMask) {
    case TexArg::Diffuse: v = "inColor0"; break;
    case TexArg::Current: v = stage == 0 ? "inColor0" : "cur"; break;
    case TexArg::Texture: v = "tex"; break;
    case TexArg::TFactor: v = "uTFactor"; break;
    case TexArg::Specular: v = "inColor1"; break;
    case TexArg::Temp: v = "tmp"; break;
    case TexArg::Constant: {
        char b[32];
        std::snprintf(b, sizeof(b), "uStageConst[%d]", stage);
        v = b;
        break;
    }
    default: v = "cur"; break;
    }
    // Replication comes before the complement, so an alpha of 0.25 with both flags gives 0.75 in
    // all four channels.
    if (a & TexArg::AlphaReplicate)
        v = v + ".aaaa";
    if (a & TexArg::Complement)
        v = "(vec4(1.0) - " + v + ")";
    return v;
}

// The operation on arguments a0, a1, a2 (vec4), taking component set sw (".rgb" or ".a").
std::string Op(uint32_t op, const std::string& sw)
{
    // The text names the locals a0, a1, a2, tex, curIn and dot3, which BuildFixedPixelShader must
    // declare before using it. The results are not bracketed, so they suit a whole initialiser but
    // would need brackets inside a larger expression.
    const std::string a0 = "a0" + sw, a1 = "a1" + sw, a2 = "a2" + sw;
    switch (op) {
    case TexOp::SelectArg1: return a1;
    case TexOp::SelectArg2: return a2;
    case TexOp::Modulate: return a1 + " * " + a2;
    case TexOp::Modulate2x: return a1 + " * " + a2 + " * 2.0";
    case TexOp::Modulate4x: return a1 + " * " + a2 + " * 4.0";
    case TexOp::Add: return a1 + " + " + a2;
    case TexOp::AddSigned: return a1 + " + " + a2 + " - 0.5";
    case TexOp::AddSigned2x: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case TexOp::Subtract: return a1 + " - " + a2;
    case TexOp::AddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix returns its second argument at a weight of 1, so a1 shows where the chosen alpha is 1
    // and a2 where it is 0.
    case TexOp::BlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", inColor0.a)";
    case TexOp::BlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case TexOp::BlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case TexOp::BlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", curIn.a)";
    case TexOp::BlendTextureAlphaPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    // These four mix a1's alpha into the colour, so they have a meaning of their own only for
    // ".rgb"; as alpha operations they return a1.
    case TexOp::ModulateAlphaAddColor: return sw == ".a" ? a1 : "a1.rgb + a1.a * a2.rgb";
    case TexOp::ModulateColorAddAlpha: return sw == ".a" ? a1 : "a1.rgb * a2.rgb + a1.a";
    case TexOp::ModulateInvAlphaAddColor: return sw == ".a" ? a1 : "(1.0 - a1.a) * a2.rgb + a1.rgb";
    case TexOp::ModulateInvColorAddAlpha: return sw == ".a" ? a1 : "(1.0 - a1.rgb) * a2.rgb + a1.a";
    case TexOp::DotProduct3: return sw == ".a" ? "dot3" : "vec3(dot3)";
    case TexOp::MultiplyAdd: return a0 + " + " + a1 + " * " + a2;
    case TexOp::Lerp: return a0 + " * " + a1 + " + (1.0 - " + a0 + ") * " + a2;
    case TexOp::PreModulate: return a1;
    default: return sw == ".a" ? "curIn.a" : "curIn.rgb";
    }
}

}  // namespace

std::string BuildFixedPixelShader(const FixedPixelKey& k)
{
    const int stages = int(k.Words[0] & 15);
    const bool specular = k.Words[0] & 16;
    std::string s = "uniform vec4 uTFactor;\nuniform vec4 uStageConst[8];\nuniform vec4 uBumpMat[8];\n";
    char b[256];
    for (int i = 0; i < stages; ++i) {
        const uint32_t kind = (k.Words[1 + 3 * i] >> 10) & 3;
        // The sampler name differs by kind, s for 2D and sc for cube, and a stage without a
        // texture declares none.
        if (kind == 1) {
            std::snprintf(b, sizeof(b), "uniform sampler2D s%d;\n", i);
            s += b;
        }
        if (kind == 2) {
            std::snprintf(b, sizeof(b), "uniform samplerCube sc%d;\n", i);
            s += b;
        }
    }
    // With no active stage the loop below adds nothing and the diffuse colour becomes the result.
    s += "void PixelMain()\n{\n    vec4 cur = inColor0;\n    vec4 tmp = vec4(0.0);\n    vec4 tex = vec4(1.0);\n"
         "    vec2 bump = vec2(0.0);\n";
    for (int i = 0; i < stages; ++i) {
        const uint32_t w = k.Words[1 + 3 * i];
        const uint32_t cop = w & 31, aop = (w >> 5) & 31, kind = (w >> 10) & 3;
        const bool toTemp = w & (1 << 12), projected = w & (1 << 13);
        const int count = int((w >> 14) & 7);
        const uint32_t ca = k.Words[2 + 3 * i], aa = k.Words[3 + 3 * i];
        // curIn keeps the colour that entered the stage, and the braces give each stage its own
        // set of locals.
        std::snprintf(b, sizeof(b), "    {\n        vec4 curIn = %s;\n        vec4 tc = inTex[%d];\n",
                      i == 0 ? "inColor0" : "cur", i);
        s += b;
        // The last transformed component is the divisor: for count 3, (2, 4, 4) becomes (0.5, 1,
        // 1). A zero divisor is replaced by 1, and counts below 2 have nothing to divide by.
        if (projected && count >= 2) {
            const char* comp = count == 2 ? "y" : count == 3 ? "z" : "w";
            std::snprintf(b, sizeof(b), "        tc.xyz /= (tc.%s != 0.0 ? tc.%s : 1.0);\n", comp, comp);
            s += b;
        }
        // The offset left by a bump stage is added after the projective divide and then cleared,
        // so it shifts only the stage that follows.
        if (i > 0)
            s += "        tc.xy += bump;\n        bump = vec2(0.0);\n";
        if (kind == 1) {
            std::snprintf(b, sizeof(b), "        tex = texture(s%d, tc.xy);\n", i);
            s += b;
        } else if (kind == 2) {
            std::snprintf(b, sizeof(b), "        tex = texture(sc%d, tc.xyz);\n", i);
            s += b;
        } else
            s += "        tex = vec4(1.0);\n";
        // A bump stage only turns its texel into an offset: with matrix (0.1, 0, 0, 0.1) and texel
        // (0.5, -0.5) it is (0.05, -0.05). cur is untouched, and the emitted text must close the
        // stage's brace itself because continue skips the line that normally does.
        if (cop == TexOp::BumpEnvMap || cop == TexOp::BumpEnvMapLuminance) {
            std::snprintf(b, sizeof(b),
                          "        vec4 m = uBumpMat[%d];\n        bump = vec2(m.x * tex.x + m.z * tex.y, m.y * tex.x "
                          "+ m.w * tex.y);\n    }\n",
                          i);
            s += b;
            continue;
        }
        s += "        vec4 a0 = " + Arg(ca & 63, i) + ";\n        vec4 a1 = " + Arg((ca >> 6) & 63, i) +
             ";\n        vec4 a2 = " + Arg((ca >> 12) & 63, i) + ";\n";
        // Arguments stored as 0..1 are shifted to signed values; two copies of (0.5, 0.5, 1) give
        // 4 * 0.25 = 1. This must be computed while a1 and a2 still hold the colour arguments.
        s += "        float dot3 = clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0);\n";
        s += "        vec3 rgb = " + Op(cop, ".rgb") + ";\n";
        // The same locals are reloaded with the alpha arguments, so the colour result has to be
        // finished before this point.
        s += "        a0 = " + Arg(aa & 63, i) + ";\n        a1 = " + Arg((aa >> 6) & 63, i) +
             ";\n        a2 = " + Arg((aa >> 12) & 63, i) + ";\n";
        // A colour DOTPRODUCT3 goes to every channel, alpha included.
        if (cop == TexOp::DotProduct3)
            s += "        float alpha = dot3;\n";
        else if (aop == TexOp::Disable)
            s += "        float alpha = curIn.a;\n";
        else
            s += "        float alpha = " + Op(aop, ".a") + ";\n";
        // Each stage's result is clamped before the next one reads it. A stage that writes tmp
        // leaves cur as it was, so its result counts only if a later stage selects tmp.
        s += std::string("        ") + (toTemp ? "tmp" : "cur") + " = clamp(vec4(rgb, alpha), 0.0, 1.0);\n    }\n";
    }
    // The specular colour is added once, after the last stage, and leaves alpha alone; the
    // prelude's alpha test and fog then work on this sum.
    if (specular)
        s += "    cur.rgb = clamp(cur.rgb + inColor1.rgb, 0.0, 1.0);\n";
    s += "    outColor = cur;\n}\n";
    return s;
}

}  // namespace gfx
