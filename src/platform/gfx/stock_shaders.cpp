// The fixed shader table (see stock_shaders.h for the interface of the texts). Vertex shaders read
// the constant registers as c[]; matrices arrive transposed (one row of the transpose per register),
// so a transform is four dot products. Pixel shaders read pc[].
#include "platform/gfx/stock_shaders.h"

namespace gfx {

#define XFORM_CLIP "vec4 Clip(vec4 p) { return vec4(dot(p, c[14]), dot(p, c[15]), dot(p, c[16]), dot(p, c[17])); }\n"
#define XFORM_WORLD                                                                                                    \
    "vec3 World(vec4 p) { return vec3(dot(p, c[10]), dot(p, c[11]), dot(p, c[12])); }\n"                               \
    "vec3 WorldN(vec3 n) { return normalize(vec3(dot(n, c[10].xyz), dot(n, c[11].xyz), dot(n, c[12].xyz))); }\n"
// The lit shaders' fog factor: the mesh renderers put it in the w of c60 (x, y and z are 0).
#define FOG_C60 "    outFog = c[60].w;\n"

const ShaderCode StockVertexShaders[StockVertexShaderCount] = {
    {"vs0 coloured",
     XFORM_CLIP "void VertexMain() {\n"
                "    SetClipPosition(Clip(vec4(inPosition.xyz, 1.0)));\n"
                "    outColor0 = inColor0; outColor1 = inColor1; outTex[0] = inTexCoord0;\n" FOG_C60 "}\n"},
    {"vs1 key light",
     XFORM_CLIP XFORM_WORLD "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 P = World(p); vec3 N = WorldN(inNormal);\n"
                            "    vec3 L = c[41].xyz; vec3 E = normalize(c[20].xyz - P); vec3 H = normalize(L + E);\n"
                            "    outColor0 = vec4(c[40].rgb + c[42].rgb * max(dot(N, L), 0.0), c[40].a);\n"
                            "    outColor1 = vec4(c[43].rgb * pow(max(dot(N, H), 0.0), c[50].w), 0.0);\n"
                            "    outTex[0] = inTexCoord0;\n" FOG_C60 "}\n"},
    {"vs2 key and fill lights", XFORM_CLIP XFORM_WORLD
     "void VertexMain() {\n"
     "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
     "    vec3 P = World(p); vec3 N = WorldN(inNormal); vec3 E = normalize(c[20].xyz - P);\n"
     "    vec3 L1 = c[41].xyz, L2 = c[44].xyz;\n"
     "    outColor0 = vec4(c[40].rgb + c[42].rgb * max(dot(N, L1), c[0].x) + c[45].rgb * max(dot(N, L2), c[0].x), "
     "c[40].a);\n"
     "    outColor1 = vec4(c[43].rgb * pow(max(dot(N, normalize(L1 + E)), 0.0), c[50].w)\n"
     "                   + c[46].rgb * pow(max(dot(N, normalize(L2 + E)), 0.0), c[50].w), 0.0);\n"
     "    outTex[0] = inTexCoord0;\n" FOG_C60 "}\n"},
    {"vs3 key light in tangent space",
     XFORM_CLIP XFORM_WORLD "vec3 ToTangent(vec3 v) { return vec3(dot(v, WorldN(inTangent)), dot(v, "
                            "WorldN(inBinormal)), dot(v, WorldN(inNormal))); }\n"
                            "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 P = World(p); vec3 E = normalize(c[20].xyz - P);\n"
                            "    vec3 L = ToTangent(c[41].xyz); vec3 H = ToTangent(normalize(c[41].xyz + E));\n"
                            "    outTex[0] = inTexCoord0; outTex[1] = vec4(L * c[2].xyz + c[2].xyz, 1.0);\n"
                            "    outTex[2] = vec4(H * c[2].xyz + c[2].xyz, 1.0); outTex[3] = inTexCoord0;\n"
                            "    outColor0 = c[1];\n" FOG_C60 "}\n"},
    {"vs4 fill light in tangent space",
     XFORM_CLIP XFORM_WORLD "vec3 ToTangent(vec3 v) { return vec3(dot(v, WorldN(inTangent)), dot(v, "
                            "WorldN(inBinormal)), dot(v, WorldN(inNormal))); }\n"
                            "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 P = World(p); vec3 E = normalize(c[20].xyz - P);\n"
                            "    vec3 L = ToTangent(c[44].xyz); vec3 H = ToTangent(normalize(c[44].xyz + E));\n"
                            "    outTex[0] = inTexCoord0; outTex[1] = vec4(L * c[2].xyz + c[2].xyz, 1.0);\n"
                            "    outTex[2] = vec4(H * c[2].xyz + c[2].xyz, 1.0); outTex[3] = inTexCoord0;\n"
                            "    outColor0 = c[1];\n" FOG_C60 "}\n"},
    {"vs5 both lights in tangent space",
     XFORM_CLIP XFORM_WORLD "vec3 ToTangent(vec3 v) { return vec3(dot(v, WorldN(inTangent)), dot(v, "
                            "WorldN(inBinormal)), dot(v, WorldN(inNormal))); }\n"
                            "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 P = World(p); vec3 E = normalize(c[20].xyz - P);\n"
                            "    outTex[0] = inTexCoord0;\n"
                            "    outTex[1] = vec4(ToTangent(c[41].xyz) * c[2].xyz + c[2].xyz, 1.0);\n"
                            "    outTex[2] = vec4(ToTangent(normalize(c[41].xyz + E)) * c[2].xyz + c[2].xyz, 1.0);\n"
                            "    outTex[3] = vec4(ToTangent(c[44].xyz) * c[2].xyz + c[2].xyz, 1.0);\n"
                            "    outColor0 = c[1];\n" FOG_C60 "}\n"},
    // 6 and 7: the colour without the key light (the shade a shadowed point takes) and, in set 1, the
    // point's place in the shadow map (c25..c28: the world-to-map matrix, transposed).
    {"vs6 ambient and projected coordinate",
     XFORM_CLIP "void VertexMain() {\n"
                "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                "    outColor0 = c[40]; outTex[0] = inTexCoord0;\n"
                "    outTex[1] = vec4(dot(p, c[25]), dot(p, c[26]), dot(p, c[27]), dot(p, c[28]));\n" FOG_C60 "}\n"},
    {"vs7 ambient, fill light and projected coordinate", XFORM_CLIP
     "void VertexMain() {\n"
     "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
     "    vec3 N = normalize(vec3(dot(inNormal, c[10].xyz), dot(inNormal, c[11].xyz), dot(inNormal, c[12].xyz)));\n"
     "    outColor0 = vec4(c[40].rgb + c[45].rgb * max(dot(N, c[44].xyz), 0.0), c[40].a);\n"
     "    outTex[0] = inTexCoord0;\n"
     "    outTex[1] = vec4(dot(p, c[25]), dot(p, c[26]), dot(p, c[27]), dot(p, c[28]));\n" FOG_C60 "}\n"},
    {"vs8 reflection vector", XFORM_CLIP XFORM_WORLD
     "void VertexMain() {\n"
     "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
     "    vec3 P = World(p); vec3 N = WorldN(inNormal); vec3 I = normalize(P - c[20].xyz);\n"
     "    outTex[0] = inTexCoord0; outTex[3] = vec4(reflect(I, N), 1.0); outColor0 = vec4(1.0);\n" FOG_C60 "}\n"},
    {"vs9 tangent frame and eye vector",
     XFORM_CLIP XFORM_WORLD "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 E = c[20].xyz - World(p);\n"
                            "    vec3 T = WorldN(inTangent), B = WorldN(inBinormal), N = WorldN(inNormal);\n"
                            "    outTex[0] = inTexCoord0;\n"
                            "    outTex[1] = vec4(T.x, B.x, N.x, E.x); outTex[2] = vec4(T.y, B.y, N.y, E.y); outTex[3] "
                            "= vec4(T.z, B.z, N.z, E.z);\n"
                            "    outColor0 = vec4(1.0);\n" FOG_C60 "}\n"},
    {"vs10 key light, fill diffuse and planes",
     "void VertexMain() {\n"
     "    vec4 p = vec4(inPosition.xyz, 1.0);\n"
     "    SetClipPosition(vec4(dot(p, c[14]), dot(p, c[15]), dot(p, c[16]), dot(p, c[17])));\n"
     "    vec3 T = normalize(vec3(dot(inTangent, c[10].xyz), dot(inTangent, c[11].xyz), dot(inTangent, c[12].xyz)));\n"
     "    vec3 B = normalize(vec3(dot(inBinormal, c[10].xyz), dot(inBinormal, c[11].xyz), dot(inBinormal, "
     "c[12].xyz)));\n"
     "    vec3 N = normalize(vec3(dot(inNormal, c[10].xyz), dot(inNormal, c[11].xyz), dot(inNormal, c[12].xyz)));\n"
     "    vec3 L = vec3(dot(c[41].xyz, T), dot(c[41].xyz, B), dot(c[41].xyz, N));\n"
     "    outTex[0] = inTexCoord0; outTex[1] = inTexCoord0; outColor0 = vec4(L * c[2].xyz + c[2].xyz, 1.0);\n"
     "    outColor1 = vec4(c[45].rgb * max(dot(N, c[41].xyz), c[0].x), 1.0);\n"
     "    outTex[3] = vec4(dot(p, c[21]), dot(p, c[22]), 0.0, 1.0);\n}\n"},
    {"vs11 light vectors into colours",
     "void VertexMain() {\n"
     "    vec4 p = vec4(inPosition.xyz, 1.0);\n"
     "    SetClipPosition(vec4(dot(p, c[14]), dot(p, c[15]), dot(p, c[16]), dot(p, c[17])));\n"
     "    vec3 T = normalize(vec3(dot(inTangent, c[10].xyz), dot(inTangent, c[11].xyz), dot(inTangent, c[12].xyz)));\n"
     "    vec3 B = normalize(vec3(dot(inBinormal, c[10].xyz), dot(inBinormal, c[11].xyz), dot(inBinormal, "
     "c[12].xyz)));\n"
     "    vec3 N = normalize(vec3(dot(inNormal, c[10].xyz), dot(inNormal, c[11].xyz), dot(inNormal, c[12].xyz)));\n"
     "    vec3 L1 = vec3(dot(c[41].xyz, T), dot(c[41].xyz, B), dot(c[41].xyz, N));\n"
     "    vec3 L2 = vec3(dot(c[44].xyz, T), dot(c[44].xyz, B), dot(c[44].xyz, N));\n"
     "    outTex[0] = inTexCoord0; outTex[1] = inTexCoord0;\n"
     "    outColor0 = vec4(L1 * c[2].xyz + c[2].xyz, c[1].w); outColor1 = vec4(L2 * c[2].xyz + c[2].xyz, "
     "c[1].w);\n}\n"},
    {"vs12 four offset taps",
     "void VertexMain() {\n"
     "    SetClipPosition(vec4(inPosition.xyz, c[1].w));\n"
     "    outColor0 = inColor0;\n"
     "    for (int i = 0; i < 4; ++i) outTex[i] = vec4(inTexCoord0.xy + c[55 + i].xy, 0.0, 1.0);\n}\n"},
    {"vs13 passed through", "void VertexMain() {\n"
                            "    SetClipPosition(vec4(inPosition.xyz, c[1].w));\n"
                            "    outColor0 = inColor0;\n"
                            "    outTex[0] = inTexCoord0; outTex[1] = inTexCoord0; outTex[2] = inTexCoord0;\n"
                            "    outTex[3] = vec4(inTexCoord0.xy * 4.0, 0.0, 1.0);\n}\n"},
    {"vs14 point sprite", "void VertexMain() {\n"
                          "    vec4 p = vec4(inPosition.xyz, 1.0);\n"
                          "    vec4 q = vec4(dot(p, c[14]), dot(p, c[15]), dot(p, c[16]), dot(p, c[17]));\n"
                          "    SetClipPosition(q);\n"
                          "    gl_PointSize = inPSize / max(q.w, 1e-6);\n    outColor0 = inColor0;\n}\n"},
    {"vs15 reflected view ray through a matrix",
     XFORM_CLIP XFORM_WORLD "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 R = reflect(normalize(World(p) - c[20].xyz), WorldN(inNormal));\n"
                            "    vec4 r = vec4(R, 1.0);\n"
                            "    vec4 q = vec4(dot(r, c[21]), dot(r, c[22]), dot(r, c[23]), dot(r, c[24]));\n"
                            "    outTex[0] = vec4(clamp(q.xy / (q.w != 0.0 ? q.w : 1.0), c[0].x, c[1].x), 0.0, 1.0);\n"
                            "    outColor0 = vec4(dot(c[3].rgb, vec3(1.0)) * c[1].rgb * c[2].x * 2.0, 1.0);\n}\n"},
    {"vs16 tangent lights and projected coordinate",
     XFORM_CLIP XFORM_WORLD "vec3 ToTangent(vec3 v) { return vec3(dot(v, WorldN(inTangent)), dot(v, "
                            "WorldN(inBinormal)), dot(v, WorldN(inNormal))); }\n"
                            "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 E = normalize(c[20].xyz - World(p));\n"
                            "    outTex[0] = inTexCoord0;\n"
                            "    outTex[1] = vec4(ToTangent(c[41].xyz), 0.0);\n"
                            "    outTex[2] = vec4(ToTangent(normalize(c[41].xyz + E)), 0.0);\n"
                            "    outTex[3] = vec4(dot(p, c[25]), dot(p, c[26]), dot(p, c[27]), dot(p, c[28]));\n"
                            "    outTex[4] = vec4(ToTangent(E), 0.0); outTex[5] = vec4(WorldN(inNormal), 0.0); "
                            "outTex[6] = vec4(World(p), 1.0);\n"
                            "    outColor0 = vec4(1.0);\n" FOG_C60 "}\n"},
    {"vs17 both tangent lights and projected coordinate",
     XFORM_CLIP XFORM_WORLD "vec3 ToTangent(vec3 v) { return vec3(dot(v, WorldN(inTangent)), dot(v, "
                            "WorldN(inBinormal)), dot(v, WorldN(inNormal))); }\n"
                            "void VertexMain() {\n"
                            "    vec4 p = vec4(inPosition.xyz, 1.0);\n    SetClipPosition(Clip(p));\n"
                            "    vec3 E = normalize(c[20].xyz - World(p));\n"
                            "    outTex[0] = inTexCoord0;\n"
                            "    outTex[1] = vec4(ToTangent(c[41].xyz), 0.0);\n"
                            "    outTex[2] = vec4(ToTangent(normalize(c[41].xyz + E)), 0.0);\n"
                            "    outTex[3] = vec4(dot(p, c[25]), dot(p, c[26]), dot(p, c[27]), dot(p, c[28]));\n"
                            "    outTex[4] = vec4(ToTangent(c[44].xyz), 0.0);\n"
                            "    outTex[5] = vec4(ToTangent(normalize(c[44].xyz + E)), 0.0);\n"
                            "    outTex[6] = vec4(ToTangent(E), 0.0); outTex[7] = vec4(WorldN(inNormal), 0.0);\n"
                            "    outColor0 = vec4(1.0);\n" FOG_C60 "}\n"},
    {"vs18 shadow-map depth",
     XFORM_CLIP "void VertexMain() {\n"
                "    vec4 q = Clip(vec4(inPosition.xyz, 1.0));\n    SetClipPosition(q);\n"
                "    outColor0 = vec4(q.z / q.w, q.z / q.w, q.z / q.w, 1.0); outTex[0] = q;\n}\n"},
    {"vs19 eight offset taps",
     "void VertexMain() {\n"
     "    SetClipPosition(vec4(inPosition.xyz, c[1].w));\n"
     "    outColor0 = inColor0;\n"
     "    for (int i = 0; i < 8; ++i) outTex[i] = vec4(inTexCoord0.xy + c[55 + i].xy, 0.0, 1.0);\n}\n"},
};

#define S2(n) "uniform sampler2D s" #n ";\n"
// 1 where the point in the texture coordinate set lies farther from the light than the depth the
// stage's shadow map holds there, 0 where it is lit or outside the map. A point beyond the map's far
// plane compares as the far plane (as the depth of a depth texture is kept): shaded where an occluder
// was drawn. Both kinds of map, depth textures and float colour targets, hold the depth in red.
#define SHADOWED_FROM(stage, set)                                                                                      \
    "float Shadowed() {\n    vec4 sp = inTex[" #set "];\n    if (sp.w <= 0.0) return 0.0;\n"                           \
    "    vec3 q = sp.xyz / sp.w;\n"                                                                                    \
    "    if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0) return 0.0;\n"                                          \
    "    return min(q.z, 1.0) > texture(s" #stage ", q.xy).r ? 1.0 : 0.0;\n}\n"
// The reduced path's slot-9 pass: the map on stage 1, the point's place in set 1.
#define SHADOWED SHADOWED_FROM(1, 1)
// The full path's bump-mapped modes (stage 0 the texture, 1 its bump map with the gloss in alpha, 2 the
// shadow map, 3 the environment map): the key light is taken away by the map's strength (c5.y, 0
// without a map) where the map says the point lies behind an occluder; the environment adds its
// reflection by c5.z.
// clang-format off
#define BUMPED_MODE                                                                                    \
    S2(0) S2(1) S2(2) S2(3) SHADOWED_FROM(2, 3)                                                        \
    "vec4 base, bump;\nvec3 n;\n"                                                                     \
    "float KeyLit() { return 1.0 - pc[5].y * Shadowed(); }\n"                                        \
    "vec3 Reflection(vec3 eye) {\n    vec3 r = reflect(-normalize(eye), n);\n"                       \
    "    return pc[5].z * texture(s3, r.xy * 0.5 + 0.5).rgb;\n}\n"                                  \
    "void ReadSurface() {\n    base = texture(s0, inTex[0].xy); bump = texture(s1, inTex[0].xy);\n"\
    "    n = normalize(bump.xyz * 2.0 - 1.0);\n}\n"
// clang-format on

// The lit mesh modes add the stage's glow colour (c6, zero for blended stages) over the texture where
// its alpha is below 1, as the fixed-function mode does (diffuse plus the factor by one minus the
// texture's alpha): a texture that is opaque everywhere, or has no alpha, does not glow.
const ShaderCode StockPixelShaders[StockPixelShaderCount] = {
    {"ps0 lit texture with glow", S2(0) "void PixelMain() {\n    vec4 t = texture(s0, inTex[0].xy);\n"
                                        "    outColor = vec4(clamp(t.rgb * inColor0.rgb + inColor1.rgb + t.rgb * "
                                        "pc[6].rgb * (1.0 - t.a), 0.0, 1.0), t.a * pc[0].a);\n}\n"},
    {"ps1 vertex colours",
     "void PixelMain() { outColor = vec4(clamp(inColor0.rgb + inColor1.rgb, 0.0, 1.0), pc[0].a); }\n"},
    {"ps2 bumped environment, key light",
     S2(0) S2(1) S2(2) S2(3) "void PixelMain() {\n    vec4 base = texture(s0, inTex[0].xy);\n    vec3 n = texture(s1, "
                             "inTex[0].xy).xyz * 2.0 - 1.0;\n"
                             "    vec2 uv = vec2(dot(n, inTex[1].xyz * 2.0 - 1.0), dot(n, inTex[2].xyz * 2.0 - 1.0));\n"
                             "    vec4 light = texture(s2, uv);\n"
                             "    outColor = vec4(clamp(pc[0].rgb * base.rgb + pc[1].rgb * light.rgb * base.rgb + "
                             "pc[2].rgb * light.a * texture(s3, inTex[3].xy).rgb"
                             " + pc[6].rgb * base.rgb * (1.0 - base.a), 0.0, 1.0), pc[0].a);\n}\n"},
    // Added over the key light's pass: the fill light alone, without the ambient term.
    {"ps3 bumped environment, fill light",
     S2(0) S2(1) S2(2) S2(3) "void PixelMain() {\n    vec4 base = texture(s0, inTex[0].xy);\n    vec3 n = texture(s1, "
                             "inTex[0].xy).xyz * 2.0 - 1.0;\n"
                             "    vec2 uv = vec2(dot(n, inTex[1].xyz * 2.0 - 1.0), dot(n, inTex[2].xyz * 2.0 - 1.0));\n"
                             "    vec4 light = texture(s2, uv);\n"
                             "    outColor = vec4(clamp(pc[3].rgb * light.rgb * base.rgb + "
                             "pc[4].rgb * light.a * texture(s3, inTex[3].xy).rgb,"
                             " 0.0, 1.0), pc[0].a);\n}\n"},
    {"ps4 bumped environment, both lights",
     S2(0) S2(1) S2(2)
         S2(3) "void PixelMain() {\n    vec4 base = texture(s0, inTex[0].xy);\n    vec3 n = texture(s1, "
               "inTex[0].xy).xyz * 2.0 - 1.0;\n"
               "    vec4 l1 = texture(s2, vec2(dot(n, inTex[1].xyz * 2.0 - 1.0), dot(n, inTex[2].xyz * 2.0 - 1.0)));\n"
               "    vec4 l2 = texture(s3, vec2(dot(n, inTex[3].xyz * 2.0 - 1.0), dot(n, inTex[2].xyz * 2.0 - 1.0)));\n"
               "    outColor = vec4(clamp(pc[0].rgb * base.rgb + (pc[1].rgb * l1.rgb + pc[3].rgb * l2.rgb) * base.rgb"
               " + pc[2].rgb * l1.a + pc[4].rgb * l2.a, 0.0, 1.0), pc[0].a);\n}\n"},
    // 5 and 6: the shade of a point the shadow map on stage 1 (a depth texture, read at the point's
    // place in set 1) says is behind an occluder: the texture (5) or white (6) in the vertex colour,
    // covering by the shadow's strength (c6.a) what the colour pass drew; nothing where it is lit.
    {"ps5 texture in the shadow map's shade",
     S2(0) S2(1) SHADOWED "void PixelMain() {\n    vec4 a = texture(s0, inTex[0].xy);\n"
                          "    outColor = vec4(clamp(a.rgb * inColor0.rgb + pc[6].rgb * (1.0 - a.a), 0.0, 1.0), "
                          "Shadowed() * a.a * pc[6].a * pc[0].a);\n}\n"},
    {"ps6 shade of the shadow map", S2(1) SHADOWED
     "void PixelMain() {\n"
     "    outColor = vec4(clamp(inColor0.rgb + pc[6].rgb, 0.0, 1.0), Shadowed() * pc[6].a * pc[0].a);\n}\n"},
    // 7: the reflection map at the reflection vector's x and y, taken from -1..1 onto the map (as the
    // full path's bump-mapped modes read it): outside it the map holds nothing that was drawn.
    {"ps7 texture 3 times c5", S2(3) "void PixelMain() {\n    vec4 t = texture(s3, inTex[3].xy / (inTex[3].w != 0.0 ? "
                                     "inTex[3].w : 1.0) * 0.5 + 0.5);\n"
                                     "    outColor = vec4(t.rgb * pc[5].rgb, t.a * pc[0].a);\n}\n"},
    // 8: the bump-mapped reflection. The reflection map is read as 7 reads it, here at the vector
    // reflected about the normal of the bump map (stage 0, where this mode binds it).
    {"ps8 per-pixel reflection",
     S2(0) S2(3) "void PixelMain() {\n    vec3 n = texture(s0, inTex[0].xy).xyz * 2.0 - 1.0;\n"
                 "    vec3 N = normalize(vec3(dot(inTex[1].xyz, n), dot(inTex[2].xyz, n), dot(inTex[3].xyz, n)));\n"
                 "    vec3 E = vec3(inTex[1].w, inTex[2].w, inTex[3].w);\n"
                 "    vec3 R = 2.0 * dot(N, E) * N - E * dot(N, N);\n"
                 "    vec2 r = dot(R, R) > 0.0 ? normalize(R).xy : vec2(0.0);\n"
                 "    outColor = vec4(texture(s3, r * 0.5 + 0.5).rgb * pc[5].rgb, pc[0].a);\n}\n"},
    {"ps9 normal map with key light",
     S2(0) S2(1) S2(2) "void PixelMain() {\n    vec3 n = texture(s1, inTex[1].xy).xyz * 2.0 - 1.0;\n    vec3 l = "
                       "inColor0.xyz * 2.0 - 1.0;\n"
                       "    float d = clamp(dot(n, l), 0.0, 1.0);\n    vec4 base = texture(s0, inTex[0].xy);\n"
                       "    outColor = vec4(clamp(base.rgb * pc[1].rgb * d + pc[2].rgb * d * d * d * d + texture(s2, "
                       "inTex[3].xy).rgb * inColor1.rgb,"
                       " 0.0, 1.0), base.a);\n}\n"},
    {"ps10 normal map with two lights",
     S2(0) S2(1) "void PixelMain() {\n    vec3 n = texture(s1, inTex[1].xy).xyz * 2.0 - 1.0;\n"
                 "    float d1 = clamp(dot(n, inColor0.xyz * 2.0 - 1.0), 0.0, 1.0), d2 = clamp(dot(n, inColor1.xyz * "
                 "2.0 - 1.0), 0.0, 1.0);\n"
                 "    vec4 base = texture(s0, inTex[0].xy);\n"
                 "    outColor = vec4(clamp((pc[1].rgb * d1 + pc[3].rgb * d2) * base.rgb, 0.0, 1.0), base.a);\n}\n"},
    {"ps11 dotted and interpolated", S2(0) "void PixelMain() {\n    vec4 t = texture(s0, inTex[0].xy);\n    float d = "
                                           "clamp(dot(t.rgb, pc[6].rgb), 0.0, 1.0);\n"
                                           "    outColor = mix(pc[0], pc[1], d) * vec4(1.0, 1.0, 1.0, t.a);\n}\n"},
    {"ps12 texture minus c0, doubled", S2(0) "void PixelMain() {\n    vec4 t = texture(s0, inTex[0].xy);\n    outColor "
                                             "= clamp((t - pc[0]) * 2.0, 0.0, 1.0);\n}\n"},
    {"ps13 four weighted taps",
     S2(0) S2(1) S2(2)
         S2(3) "void PixelMain() {\n"
               "    outColor = clamp(texture(s0, inTex[0].xy) * pc[0] + texture(s1, inTex[1].xy) * pc[1]\n"
               "             + texture(s2, inTex[2].xy) * pc[2] + texture(s3, inTex[3].xy) * pc[3], 0.0, 1.0);\n}\n"},
    // A movie layer (s1) over the layers below it (s0). k, from the layer's glow image (s2: white where
    // the layer is empty, its objects' blurred silhouettes dark), hides the background inside the
    // silhouettes (the targets may have no alpha), tints it by c0.rgb beyond the level c0.a and lays
    // the noise (s3) over the layer with the strength c1.a; c6 is added.
    {"ps14 four taps with selects",
     S2(0) S2(1) S2(2)
         S2(3) "void PixelMain() {\n    vec4 a = texture(s0, inTex[0].xy), b = texture(s1, inTex[1].xy);\n"
               "    vec4 g = texture(s2, inTex[2].xy), n = texture(s3, inTex[3].xy);\n"
               "    float k = clamp(1.0 - g.r, 0.0, 1.0);\n"
               "    vec3 back = a.rgb * mix(vec3(1.0), pc[0].rgb, clamp(k - pc[0].a, 0.0, 1.0));\n"
               "    float cover = max(k > 0.5 ? 1.0 : 0.0, max(b.r, max(b.g, b.b)));\n"
               "    vec3 c = back * (1.0 - cover) + b.rgb + n.rgb * (n.a * pc[1].a * k) + pc[6].rgb;\n"
               "    outColor = vec4(clamp(c, 0.0, 1.0), 1.0);\n}\n"},
    {"ps15 key light with shadow map", BUMPED_MODE
     "void PixelMain() {\n    ReadSurface();\n"
     "    float d = max(dot(n, normalize(inTex[1].xyz)), pc[10].x);\n"
     "    float s = pow(max(dot(n, normalize(inTex[2].xyz)), 0.0), 16.0) * bump.a;\n"
     "    outColor = vec4(clamp(pc[0].rgb * base.rgb + KeyLit() * (pc[1].rgb * d * base.rgb + pc[2].rgb * s)"
     " + Reflection(inTex[4].xyz) + pc[6].rgb * base.rgb * (1.0 - base.a), 0.0, 1.0), pc[0].a);\n}\n"},
    {"ps16 both lights with shadow map", BUMPED_MODE
     "void PixelMain() {\n    ReadSurface();\n"
     "    float d1 = max(dot(n, normalize(inTex[1].xyz)), pc[10].x), d2 = max(dot(n, "
     "normalize(inTex[4].xyz)), pc[10].x);\n"
     "    float s1 = pow(max(dot(n, normalize(inTex[2].xyz)), 0.0), 16.0) * bump.a;\n"
     "    float s2 = pow(max(dot(n, normalize(inTex[5].xyz)), 0.0), 16.0) * bump.a;\n"
     "    outColor = vec4(clamp(pc[0].rgb * base.rgb + KeyLit() * (pc[1].rgb * d1 * base.rgb + pc[2].rgb * s1)"
     " + pc[3].rgb * d2 * base.rgb + pc[4].rgb * s2 + Reflection(inTex[6].xyz)"
     " + pc[6].rgb * base.rgb * (1.0 - base.a), 0.0, 1.0), pc[0].a);\n}\n"},
    {"ps17 texture with output depth",
     S2(0) "void PixelMain() {\n    vec4 t = texture(s0, inTex[0].xy);\n    outColor = t * inColor0;\n"
           "    gl_FragDepth = clamp(inTex[1].x * pc[6].x + pc[6].y, 0.0, 1.0);\n}\n"},
    {"ps18 eight weighted taps",
     S2(0) "void PixelMain() {\n    vec4 sum = vec4(0.0);\n"
           "    for (int i = 0; i < 8; ++i) sum += texture(s0, inTex[i].xy) * pc[i].w;\n    outColor = sum;\n}\n"},
};

const ShaderCode* StockVertexShader(int i)
{
    return i >= 0 && i < StockVertexShaderCount ? &StockVertexShaders[i] : nullptr;
}
const ShaderCode* StockPixelShader(int i)
{
    return i >= 0 && i < StockPixelShaderCount ? &StockPixelShaders[i] : nullptr;
}

}  // namespace gfx
