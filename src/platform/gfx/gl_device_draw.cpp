// The drawing path of the OpenGL back end: framebuffers, raster state, samplers, program selection
// (the stock and caller shaders, or programs generated from the fixed-function state), uniforms,
// vertex attributes and the draw calls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/gfx_image.h"
#include "platform/gfx/gl_device.h"

namespace gfx {

namespace {

// Float-valued states are kept as raw 32-bit words, so the bits are copied rather than the number
// converted: 0x3F800000 comes back as 1.0f, where a plain cast would give 1065353216.0f. The
// memcpy avoids reading an integer through a float pointer, which C++ leaves undefined.
inline float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Translates one blend factor. The two combined modes, BothSrcAlpha and BothInvSrcAlpha, have no
// case here, so ApplyBlend must split them into a source and destination pair first; otherwise
// they would fall to the default, GL_ONE.
GLenum GlBlend(uint32_t b)
{
    switch (b) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum GlBlendOp(uint32_t op)
{
    switch (op) {
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// OpenGL numbers its eight comparisons consecutively from GL_NEVER to GL_ALWAYS, so this mapping
// relies on Cmp running in the same order with Never equal to 1. A value outside the range, zero
// included, compares as always passing.
GLenum GlCmp(uint32_t c) { return c >= Cmp::Never && c <= Cmp::Always ? GL_NEVER + (c - 1) : GL_ALWAYS; }

// The names cross over: OpenGL's plain GL_INCR and GL_DECR stop at the ends of the range, so they
// serve the saturating operations, while the wrapping operations need the _WRAP forms. With 8
// stencil bits, 255 stays 255 under IncrSat and becomes 0 under Incr. An unknown value keeps the
// stored stencil.
GLenum GlStencilOp(uint32_t op)
{
    switch (op) {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint GlAddress(uint32_t a)
{
    switch (a) {
    case Address::Mirror: return GL_MIRRORED_REPEAT;
    case Address::Clamp: return GL_CLAMP_TO_EDGE;
    case Address::Border: return GL_CLAMP_TO_BORDER;
    case Address::MirrorOnce: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// Row-major 4 x 4 product a x b.
void Mul(const float* a, const float* b, float* out)
{
    // The product is built in a local array, so out may be the same memory as a or b. With row
    // vectors the left factor applies first: v x (a x b) transforms by a, then by b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

// The inverse of the upper 3 x 3 of a row-major 4 x 4 (identity when singular), row-major.
void Inverse3(const float* m, float* out)
{
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // These are the cofactors of the first row. They give the determinant and then, divided by it,
    // the first column of the inverse, which is why they go to out[0], out[3] and out[6] below.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A determinant this close to zero would make the reciprocal below overflow or turn the result
    // into infinities and NaNs, as with a world matrix that scales an axis by 0. The caller then
    // gets the identity and carries on. A uniform scale by 2 has determinant 8 and yields 0.5 on
    // the diagonal.
    if (std::fabs(det) < 1e-30f) {
        const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, id, sizeof(id));
        return;
    }
    const float s = 1.0f / det;
    out[0] = A * s;
    out[1] = -(b * i - c * h) * s;
    out[2] = (b * f - c * e) * s;
    out[3] = B * s;
    out[4] = (a * i - c * g) * s;
    out[5] = -(a * f - c * d) * s;
    out[6] = C * s;
    out[7] = -(a * h - b * g) * s;
    out[8] = (a * e - b * d) * s;
}

GLenum GlPrimitive(uint32_t type)
{
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

// Unpacks a 0xAARRGGBB word into the r, g, b, a order of a vec4: 0x80FF0000 becomes (1, 0, 0,
// 0.502). A location of -1 means the program has no such uniform, and nothing is sent. The program
// must be the one in use, since glUniform4f writes to that.
void SetColorUniform(GLint loc, uint32_t argb)
{
    if (loc >= 0)
        glUniform4f(loc, ((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                    (argb >> 24) / 255.0f);
}

}  // namespace

// ---- shaders -------------------------------------------------------------------------------------------

Code GlDevice::CompileShader(GLenum kind, const std::string& source, const char* name, GLuint& out)
{
    out = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(out, 1, &text, nullptr);
    glCompileShader(out);
    GLint ok = 0;
    glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (ok)
        return result::Ok;
    char log[4096] = {};
    glGetShaderInfoLog(out, sizeof(log) - 1, nullptr, log);
    ShaderLog = std::string("shader \"") + (name ? name : "?") + "\" does not compile: " + log;
    std::fprintf(stderr, "gfx: %s\n", ShaderLog.c_str());
    glDeleteShader(out);
    out = 0;
    return result::InvalidCall;
}

// Links the stages into a program, looks up its uniform locations and assigns its texture units.
// The shaders are only borrowed: they are detached again whether or not the link succeeds, so one
// shader can serve many programs. On success the new program is left in use and recorded in
// BoundProgram; on failure it is deleted and the result is null.
Program* GlDevice::LinkProgram(GLuint vs, GLuint fs, const char* name, GLuint gs)
{
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    if (gs)
        glAttachShader(p, gs);
    // The position in this table is the attribute location. BindAttributes uses the same index for
    // layout.Attr, so the order must match the Attr constants. The locations have to be bound
    // before glLinkProgram, because OpenGL applies them only at link time. Names a shader does not
    // use are ignored.
    static const char* attrs[AttrCount] = {"inPosition",  "inNormal",    "inColor0",    "inColor1",
                                           "inPSize",     "inTangent",   "inBinormal",  "inBlendWeight",
                                           "inTexCoord0", "inTexCoord1", "inTexCoord2", "inTexCoord3",
                                           "inTexCoord4", "inTexCoord5", "inTexCoord6", "inTexCoord7"};
    for (int i = 0; i < AttrCount; ++i)
        glBindAttribLocation(p, GLuint(i), attrs[i]);
    glBindFragDataLocation(p, 0, "outColor");
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // Detaching lets the shader objects be deleted independently of this program. The linked
    // program keeps its own executable and does not need them any more.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    if (gs)
        glDetachShader(p, gs);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        ShaderLog = std::string("program \"") + (name ? name : "?") + "\" does not link: " + log;
        std::fprintf(stderr, "gfx: %s\n", ShaderLog.c_str());
        glDeleteProgram(p);
        return nullptr;
    }
    // The result lives in one static object that the next successful link overwrites, so a caller
    // that keeps the program must copy it, as SelectProgram does into Programs. Resetting it first
    // puts the version fields back to ~0, so the first UploadUniforms sees each group as out of
    // date.
    static Program scratch;
    scratch = Program{};
    Program& r = scratch;
    r.Name = p;
    // Uniforms that are missing or that the linker removed as unused give -1. The upload code
    // tests for that before it prepares or sends a value.
    auto loc = [p](const char* n) { return glGetUniformLocation(p, n); };
    r.C = loc("c");
    r.PC = loc("pc");
    r.Viewport = loc("uViewport");
    r.FogAlpha = loc("uFogAlpha");
    r.FogParams = loc("uFogParams");
    r.FogColor = loc("uFogColor");
    r.PointSprite = loc("uPointSprite");
    r.World = loc("uWorld");
    r.View = loc("uView");
    r.Proj = loc("uProj");
    r.WorldView = loc("uWorldView");
    r.NormalMat = loc("uNormalMat");
    r.TexMat = loc("uTexMat");
    r.MatDiffuse = loc("uMatDiffuse");
    r.MatAmbient = loc("uMatAmbient");
    r.MatSpecular = loc("uMatSpecular");
    r.MatEmissive = loc("uMatEmissive");
    r.MatPower = loc("uMatPower");
    r.Ambient = loc("uAmbient");
    r.LightDiffuse = loc("uLightDiffuse");
    r.LightSpecular = loc("uLightSpecular");
    r.LightAmbient = loc("uLightAmbient");
    r.LightPos = loc("uLightPos");
    r.LightDir = loc("uLightDir");
    r.LightAtt = loc("uLightAtt");
    r.LightSpot = loc("uLightSpot");
    r.TFactor = loc("uTFactor");
    r.StageConst = loc("uStageConst");
    r.BumpMat = loc("uBumpMat");
    r.PointParams = loc("uPointParams");
    r.Wrap = loc("uWrap");
    // glUniform1i writes to the program in use, so the new program must be made current before its
    // samplers are assigned. BoundProgram has to follow, or DrawChecked would compare against a
    // stale name and could skip a needed glUseProgram.
    glUseProgram(p);
    BoundProgram = p;
    char n[16];
    // The samplers s<i> and sc<i> both read texture unit i, the unit on which ApplySamplers binds
    // Textures[i]. The assignment is stored in the program, so doing it once after the link is
    // enough.
    for (int i = 0; i < MaxStages; ++i) {
        std::snprintf(n, sizeof(n), "s%d", i);
        if (GLint l = loc(n); l >= 0)
            glUniform1i(l, i);
        std::snprintf(n, sizeof(n), "sc%d", i);
        if (GLint l = loc(n); l >= 0)
            glUniform1i(l, i);
    }
    return &r;
}

Code GlDevice::BuildShader(bool vertexStage, const char* source, const std::string& name, GLuint& out)
{
    // Each stage is linked once with a minimal partner, so that a shader that cannot link is refused
    // when it is made rather than when it is drawn with.
    if (vertexStage) {
        // The prelude goes in front of the caller's text, so both are compiled as a single source.
        // Result codes below zero are failures.
        if (CompileShader(GL_VERTEX_SHADER, VertexPrelude() + source, name.c_str(), out) < 0)
            return result::InvalidCall;
        // The partner fragment shader is compiled at the first vertex shader and kept for the
        // later checks. It only passes inColor0 through, so it asks very little of the stage under
        // test.
        if (!ProbeFs)
            CompileShader(GL_FRAGMENT_SHADER, PixelPrelude() + "void PixelMain() { outColor = inColor0; }\n", "probe",
                          ProbeFs);
        return LinksForCheck(out, ProbeFs, name.c_str()) ? result::Ok : result::InvalidCall;
    }
    if (CompileShader(GL_FRAGMENT_SHADER, PixelPrelude() + source, name.c_str(), out) < 0)
        return result::InvalidCall;
    if (!ProbeVs)
        CompileShader(GL_VERTEX_SHADER,
                      VertexPrelude() + "void VertexMain() { SetClipPosition(vec4(inPosition.xyz, 1.0)); }\n", "probe",
                      ProbeVs);
    return LinksForCheck(ProbeVs, out, name.c_str()) ? result::Ok : result::InvalidCall;
}

// A link failure leaves its message in ShaderLog through LinkProgram. On success the program
// object is thrown away at once, because the real programs are linked in SelectProgram for the
// pairs actually drawn with.
bool GlDevice::LinksForCheck(GLuint vs, GLuint fs, const char* name)
{
    Program* p = LinkProgram(vs, fs, name);
    if (!p)
        return false;
    // LinkProgram left this program in use, so OpenGL only marks it for deletion and frees it when
    // another program takes over. Until then its name, still held in BoundProgram, cannot be
    // handed out again.
    glDeleteProgram(p->Name);
    Current = nullptr;
    return true;
}

// Removes each linked program that contains the shader before deleting the shader itself. The id
// is compared with the vertex or the pixel part of the key according to the stage, so a pixel
// shader's id is not looked for among the vertex ids.
void GlDevice::DeleteShader(bool vertexStage, uint32_t id, GLuint shader)
{
    if (!shader)
        return;
    for (auto it = Programs.begin(); it != Programs.end();) {
        if ((vertexStage ? std::get<0>(it->first) : std::get<1>(it->first)) == id) {
            glDeleteProgram(it->second.Name);
            it = Programs.erase(it);
        } else
            ++it;
    }
    // Current may point into an entry that was just erased from Programs. Clearing it forces
    // SelectProgram to search the map again instead of returning a dangling pointer.
    Current = nullptr;
    glDeleteShader(shader);
}

// ---- state application -----------------------------------------------------------------------------

void GlDevice::ApplyFramebuffer()
{
    if (!FramebufferDirty && CurrentFbo != ~0u)
        return;
    TextureStore* store = RenderTarget->Store;
    // The depth is a renderbuffer, or a depth texture's level (its key kind 2 keeps the names of the
    // two kinds of object apart).
    const bool depthTexture = DepthSurface && DepthSurface->IsDepthTextureLevel();
    const GLuint depth = !DepthSurface ? 0 : depthTexture ? DepthSurface->Store->Name : DepthSurface->Renderbuffer;
    // Face and level share one word, with the face in the upper half: face 2, level 3 gives
    // 0x20003. A texture and a renderbuffer can have the same OpenGL name, so the last word is
    // needed to tell a depth texture named 5 from a renderbuffer named 5.
    std::array<GLuint, 4> key{store->Name, (RenderTarget->Face << 16) | RenderTarget->Level, depth,
                              depthTexture ? 2u : 0u};
    GLuint fbo;
    auto it = Fbos.find(key);
    if (it != Fbos.end()) {
        fbo = it->second;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    } else {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (store->Cube)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X + RenderTarget->Face, store->Name,
                                   GLint(RenderTarget->Level));
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, store->Name,
                                   GLint(RenderTarget->Level));
        if (depth) {
            // Both D24 formats are attached as depth and stencil together, while other depth
            // formats are attached as depth only.
            const bool stencil = DepthSurface->Format == Format::D24S8 || DepthSurface->Format == Format::D24X8;
            const GLenum attachment = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            if (depthTexture)
                glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth, GLint(DepthSurface->Level));
            else
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth);
        }
        Fbos[key] = fbo;
    }
    CurrentFbo = fbo;
    FramebufferDirty = false;
    // ApplyRaster decides on depth, stencil and alpha writes from the attached surfaces, so a new
    // framebuffer makes those settings out of date even if no render state changed. This is why
    // DrawChecked calls ApplyFramebuffer before ApplyRaster.
    RasterDirty = true;
}

// Sends the blend state alone, so that a change of blending does not repeat the whole of
// ApplyRaster. It clears its own flag and is also run as part of the full raster pass.
void GlDevice::ApplyBlend()
{
    BlendDirty = false;
    if (RS[RenderState::AlphaBlendEnable]) {
        glEnable(GL_BLEND);
        uint32_t src = RS[RenderState::SrcBlend], dst = RS[RenderState::DestBlend];
        // Each combined mode fixes both factors, so whatever DestBlend holds is replaced. Only the
        // colour pair is affected: with separate alpha blending, the alpha factors still come from
        // their own states.
        if (src == Blend::BothSrcAlpha) {
            src = Blend::SrcAlpha;
            dst = Blend::InvSrcAlpha;
        }
        if (src == Blend::BothInvSrcAlpha) {
            src = Blend::InvSrcAlpha;
            dst = Blend::SrcAlpha;
        }
        if (RS[RenderState::SeparateAlphaBlendEnable]) {
            glBlendFuncSeparate(GlBlend(src), GlBlend(dst), GlBlend(RS[RenderState::SrcBlendAlpha]),
                                GlBlend(RS[RenderState::DestBlendAlpha]));
            glBlendEquationSeparate(GlBlendOp(RS[RenderState::BlendOp]), GlBlendOp(RS[RenderState::BlendOpAlpha]));
        } else {
            glBlendFunc(GlBlend(src), GlBlend(dst));
            glBlendEquation(GlBlendOp(RS[RenderState::BlendOp]));
        }
    } else {
        glDisable(GL_BLEND);
    }
}

// Sends viewport, scissor, blending, depth, stencil, culling, write masks and depth bias as one
// group. When only BlendDirty is set, the blend part alone is sent. ApplyFramebuffer must have run
// first, because several choices depend on the bound target.
void GlDevice::ApplyRaster()
{
    if (!RasterDirty) {
        if (BlendDirty)
            ApplyBlend();
        return;
    }
    RasterDirty = false;
    // Viewport: our row 0 is the top row, so the model's Y goes to OpenGL as it is.
    glViewport(GLint(VP.X), GLint(VP.Y), GLsizei(VP.Width), GLsizei(VP.Height));
    glDepthRange(VP.MinZ, VP.MaxZ);
    if (RS[RenderState::ScissorTestEnable]) {
        glEnable(GL_SCISSOR_TEST);
        // A scissor rectangle whose right edge lies left of its left edge gets width 0 and so
        // draws nothing. glScissor rejects a negative width or height with an error and would keep
        // the previous rectangle. The top value goes in as it is, since row 0 is the top row here.
        glScissor(Scissor.left, Scissor.top, std::max(0, Scissor.right - Scissor.left),
                  std::max(0, Scissor.bottom - Scissor.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    ApplyBlend();
    const bool hasDepth = DepthSurface != nullptr;
    if (hasDepth && RS[RenderState::ZEnable]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCmp(RS[RenderState::ZFunc]));
    } else if (hasDepth && RS[RenderState::ZWriteEnable]) {
        // Writes without the test: the model writes depth even when the test is off.
        glEnable(GL_DEPTH_TEST);
        // With GL_DEPTH_TEST disabled, OpenGL does not write depth at all, whatever the depth mask
        // says. Writing without testing therefore needs the test enabled with a comparison that
        // passes for each fragment.
        glDepthFunc(GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(RS[RenderState::ZWriteEnable] ? GL_TRUE : GL_FALSE);
    if (hasDepth && RS[RenderState::StencilEnable]) {
        glEnable(GL_STENCIL_TEST);
        const GLint ref = GLint(RS[RenderState::StencilRef] & 0xFF);
        const GLuint mask = RS[RenderState::StencilMask];
        // glStencilMask sets the write mask of front and back faces together, so one call serves
        // the two-sided mode as well. The reference value and the read mask are likewise shared by
        // both faces.
        glStencilMask(RS[RenderState::StencilWriteMask]);
        // The model's clockwise faces are OpenGL's front faces (see the culling below).
        glStencilFuncSeparate(GL_FRONT, GlCmp(RS[RenderState::StencilFunc]), ref, mask);
        glStencilOpSeparate(GL_FRONT, GlStencilOp(RS[RenderState::StencilFail]),
                            GlStencilOp(RS[RenderState::StencilZFail]), GlStencilOp(RS[RenderState::StencilPass]));
        if (RS[RenderState::TwoSidedStencilMode]) {
            glStencilFuncSeparate(GL_BACK, GlCmp(RS[RenderState::CcwStencilFunc]), ref, mask);
            glStencilOpSeparate(GL_BACK, GlStencilOp(RS[RenderState::CcwStencilFail]),
                                GlStencilOp(RS[RenderState::CcwStencilZFail]),
                                GlStencilOp(RS[RenderState::CcwStencilPass]));
        } else {
            // OpenGL keeps separate stencil settings for back faces. In one-sided mode they must
            // be set to the same values, or back faces would go on using those of an earlier
            // two-sided draw.
            glStencilFuncSeparate(GL_BACK, GlCmp(RS[RenderState::StencilFunc]), ref, mask);
            glStencilOpSeparate(GL_BACK, GlStencilOp(RS[RenderState::StencilFail]),
                                GlStencilOp(RS[RenderState::StencilZFail]), GlStencilOp(RS[RenderState::StencilPass]));
        }
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Rows are stored top first, so a triangle the model sees clockwise on the screen is
    // counter-clockwise in OpenGL's window coordinates: the model's clockwise faces are OpenGL's
    // front faces. Culling CCW (the default) culls OpenGL's back faces.
    switch (RS[RenderState::CullMode]) {
    case Cull::CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case Cull::CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default: glDisable(GL_CULL_FACE); break;
    }
    const uint32_t cw = RS[RenderState::ColorWriteEnable];
    const bool targetAlpha = GetFormatInfo(RenderTarget->Format).HasAlpha || RenderTarget->Format == Format::R32F ||
                             RenderTarget->Format == Format::A16B16G16R16F ||
                             RenderTarget->Format == Format::A32B32G32R32F;
    // Bits 0 to 3 enable red, green, blue and alpha, so a value of 7 writes colour and leaves
    // alpha alone. Alpha is also masked when the target's format does not count as having it; the
    // three float formats above are accepted explicitly.
    glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0 && targetAlpha);
    switch (RS[RenderState::FillMode]) {
    case Fill::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case Fill::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    const float bias = BitsFloat(RS[RenderState::DepthBias]), slope = BitsFloat(RS[RenderState::SlopeScaleDepthBias]);
    if (bias != 0.0f || slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The bias state is a fraction of the depth range, while OpenGL counts in the smallest
        // step of the depth buffer. Multiplying by 2^24 converts to steps of a 24-bit buffer: a
        // bias of 0.0001 becomes about 1678 units. The slope factor needs no conversion.
        glPolygonOffset(slope, bias * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

// Brings texture bindings and sampler objects up to date for the units whose mask bits are set.
// SamplersDirty guards the whole loop, so code that sets a bit in either mask must set this flag
// too. Binding a texture and changing filters are tracked apart, so one does not cause the other
// to be resent.
void GlDevice::ApplySamplers()
{
    if (!SamplersDirty)
        return;
    SamplersDirty = false;
    for (uint32_t i = 0; i < uint32_t(MaxSamplers); ++i) {
        if (TextureDirtyMask & (1u << i)) {
            glActiveTexture(GL_TEXTURE0 + i);
            BaseTexture* t = Textures[i];
            TextureStore* store = !t                                      ? nullptr
                                  : t->GetType() == ResourceType::Texture ? static_cast<TextureImpl*>(t)->Store
                                                                          : static_cast<CubeTextureImpl*>(t)->Store;
            // A unit has separate 2D and cube bindings. Both are written each time, one with the
            // texture and the other with 0, so that no texture of the other kind stays behind on
            // the unit. An empty slot clears both.
            glBindTexture(GL_TEXTURE_2D, store && !store->Cube ? store->Name : 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP, store && store->Cube ? store->Name : 0);
        }
        if (!(SamplerDirtyMask & (1u << i)))
            continue;
        const uint32_t* s = SS[i];
        const GLuint sm = Samplers[i];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GlAddress(s[SamplerState::AddressU]));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GlAddress(s[SamplerState::AddressV]));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GlAddress(s[SamplerState::AddressW]));
        // Values from Linear upwards count as linear, so anisotropic filtering also selects the
        // linear mode here. The anisotropy itself is set separately further down.
        const bool magLinear = s[SamplerState::MagFilter] >= Filter::Linear;
        const bool minLinear = s[SamplerState::MinFilter] >= Filter::Linear;
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        GLint minf;
        // OpenGL joins the minification and mip filters in one value. Linear minification with a
        // Point mip filter gives GL_LINEAR_MIPMAP_NEAREST. With no mip filter, the plain modes are
        // used and only the base level is read.
        switch (s[SamplerState::MipFilter]) {
        case Filter::Point: minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case Filter::Linear:
        case Filter::Anisotropic: minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        default: minf = minLinear ? GL_LINEAR : GL_NEAREST; break;
        }
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minf);
        if (Anisotropy) {
            const bool aniso =
                s[SamplerState::MinFilter] == Filter::Anisotropic || s[SamplerState::MagFilter] == Filter::Anisotropic;
            // The requested degree is clamped to between 1 and the device limit. When neither
            // filter asks for anisotropy, 1.0 is sent explicitly, since the sampler object would
            // otherwise keep a higher value from before.
            glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                aniso ? float(std::clamp(s[SamplerState::MaxAnisotropy], 1u, Limits.MaxAnisotropy))
                                      : 1.0f);
        }
        const uint32_t bc = s[SamplerState::BorderColor];
        const float border[4] = {((bc >> 16) & 255) / 255.0f, ((bc >> 8) & 255) / 255.0f, (bc & 255) / 255.0f,
                                 (bc >> 24) / 255.0f};
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, BitsFloat(s[SamplerState::MipMapLodBias]));
        // The state named MaxMipLevel gives the most detailed level that may be used, which in
        // OpenGL is the lower bound of the level of detail. A value of 2 keeps levels 0 and 1 from
        // being sampled.
        glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, float(s[SamplerState::MaxMipLevel]));
    }
    SamplerDirtyMask = TextureDirtyMask = 0;
}

// ---- programs -----------------------------------------------------------------------------------------

bool GlDevice::AnyWrap() const
{
    for (uint32_t i = 0; i < 8; ++i)
        if (RS[RenderState::Wrap0 + i] & 15u)
            return true;
    return false;
}

// Finds or builds the program for the current pair of stages. A stage without a caller's shader
// gets one generated from the fixed-function state, cached by key and given an id of its own, so
// Programs can be looked up by ids alone. Null means that a compile or link failed, and the draw
// is then refused.
Program* GlDevice::SelectProgram(const VertexLayout& layout, bool wrap)
{
    uint32_t vsId, psId;
    if (FixedKeyDirty) {
        FixedKeyDirty = false;
        // An id of 0 stays in place for a stage that has a caller's shader, because no generated
        // shader is needed for it now.
        uint32_t fv = 0, fp = 0;
        if (!VS) {
            FixedVertexKey k = MakeFixedVertexKey(*this, layout);
            auto it = FixedVertexShaders.find(k);
            if (it == FixedVertexShaders.end()) {
                GLuint sh = 0;
                if (CompileShader(GL_VERTEX_SHADER, VertexPrelude() + BuildFixedVertexShader(k),
                                  "fixed-function vertex", sh) < 0)
                    return nullptr;
                it = FixedVertexShaders.emplace(k, std::make_pair(sh, NextShaderId++)).first;
            }
            fv = it->second.second;
        }
        if (!PS) {
            FixedPixelKey k = MakeFixedPixelKey(*this);
            auto it = FixedPixelShaders.find(k);
            if (it == FixedPixelShaders.end()) {
                GLuint sh = 0;
                if (CompileShader(GL_FRAGMENT_SHADER, FixedPixelPrelude(k) + BuildFixedPixelShader(k),
                                  "fixed-function pixel", sh) < 0)
                    return nullptr;
                it = FixedPixelShaders.emplace(k, std::make_pair(sh, NextShaderId++)).first;
            }
            fp = it->second.second;
        }
        CurrentFixedIds = {fv, fp};
    }
    vsId = VS ? VS->Id : CurrentFixedIds.first;
    psId = PS ? PS->Id : CurrentFixedIds.second;
    // An id of 0 marks a stage that had a caller's shader when the fixed ids were last made and
    // has none now. Setting the flag makes the repeated call generate the missing stage, so the
    // second pass either finds both ids or returns null on a compile error.
    if (vsId == 0 || psId == 0) {
        // A shader was bound after the fixed-function ids were made: make them now.
        FixedKeyDirty = true;
        return SelectProgram(layout, wrap);
    }
    const ProgramKey key{vsId, psId, wrap};
    // The usual path when successive draws share their shaders. Current points into Programs, and
    // a std::map does not move its entries on insertion, so the pointer stays valid until that
    // entry is erased.
    if (Current && CurrentKey == key)
        return Current;
    auto it = Programs.find(key);
    if (it == Programs.end()) {
        // The generated shaders are cached by key rather than by id, so the object has to be
        // searched for. This linear search runs only when a new combination is linked, not for
        // each draw.
        GLuint vs = 0, fs = 0;
        if (VS)
            vs = VS->Shader;
        else
            for (auto& e : FixedVertexShaders)
                if (e.second.second == vsId)
                    vs = e.second.first;
        if (PS)
            fs = PS->Shader;
        else
            for (auto& e : FixedPixelShaders)
                if (e.second.second == psId)
                    fs = e.second.first;
        if (wrap && !WrapGs && CompileShader(GL_GEOMETRY_SHADER, WrapGeometryShader(), "wrap", WrapGs) < 0)
            return nullptr;
        Program* p = LinkProgram(vs, fs,
                                 VS   ? VS->Name.c_str()
                                 : PS ? PS->Name.c_str()
                                      : "fixed function",
                                 wrap ? WrapGs : 0);
        if (!p)
            return nullptr;
        ++Stats.ProgramsBuilt;
        // Copies the program out of LinkProgram's static object before another link can overwrite
        // it. From here on the version fields in the map entry record what this program has been
        // sent.
        it = Programs.emplace(key, *p).first;
    }
    Current = &it->second;
    CurrentKey = key;
    return Current;
}

// Uniform values belong to a program and survive a switch to another one. Each Program therefore
// remembers the version of each group it last received, and only groups whose device counter has
// moved on are sent. The program must already be in use. A newly linked one receives all the
// groups it has uniforms for.
void GlDevice::UploadUniforms(Program& p)
{
    if (p.VsVersion != VsVersion && p.C >= 0) {
        glUniform4fv(p.C, VsConstUploaded, &VsConst[0][0]);
        p.VsVersion = VsVersion;
    }
    if (p.PsVersion != PsVersion && p.PC >= 0) {
        glUniform4fv(p.PC, PsConstUploaded, &PsConst[0][0]);
        p.PsVersion = PsVersion;
    }
    if (p.CommonVersion != CommonVersion) {
        p.CommonVersion = CommonVersion;
        if (p.Viewport >= 0)
            glUniform4f(p.Viewport, float(VP.X), float(VP.Y), float(VP.Width), float(VP.Height));
        if (p.FogAlpha >= 0) {
            // The first component tells the shader where fog comes from: 0 for none, the table
            // mode's own number when one is set, and 4 when fog is on without a table mode. The
            // second is the alpha comparison, sent as Always when the alpha test is off so that no
            // fragment is rejected.
            int fog = 0;
            if (RS[RenderState::FogEnable]) {
                const uint32_t table = RS[RenderState::FogTableMode];
                fog = table != FogMode::None ? int(table) : 4;
            }
            glUniform4i(p.FogAlpha, fog,
                        RS[RenderState::AlphaTestEnable] ? int(RS[RenderState::AlphaFunc]) : int(Cmp::Always), 0, 0);
        }
        // The alpha reference travels in the fourth component of the fog parameters. Only its low
        // byte counts: 0x80 becomes 128 / 255, about 0.502.
        if (p.FogParams >= 0)
            glUniform4f(p.FogParams, BitsFloat(RS[RenderState::FogDensity]), BitsFloat(RS[RenderState::FogStart]),
                        BitsFloat(RS[RenderState::FogEnd]), float(RS[RenderState::AlphaRef] & 0xFF) / 255.0f);
        SetColorUniform(p.FogColor, RS[RenderState::FogColor]);
        if (p.PointSprite >= 0)
            glUniform1i(p.PointSprite, RS[RenderState::PointSpriteEnable] ? 1 : 0);
    }
    // World matrix and material have counters of their own, so moving to another object does not
    // resend the lights, stage constants and texture matrices. If the wider fixed-function group
    // has changed, everything below is sent, including these two.
    if (p.FixedVersion == FixedVersion) {
        if (p.WorldVersion != WorldVersion)
            UploadWorld(p);
        if (p.MaterialVersion != MaterialVersion)
            UploadMaterial(p);
        return;
    }
    p.FixedVersion = FixedVersion;
    // World data is sent again here even if the world matrix itself is unchanged, because the
    // world-view and normal matrices also depend on the view.
    UploadWorld(p);
    UploadMaterial(p);
    const float* V = Transforms[1];
    if (p.View >= 0)
        glUniformMatrix4fv(p.View, 1, GL_FALSE, V);
    if (p.Proj >= 0)
        glUniformMatrix4fv(p.Proj, 1, GL_FALSE, Transforms[2]);
    // Reads eight matrices in one block starting at Transforms[3], so the texture matrices must
    // occupy consecutive entries from 3 to 10.
    if (p.TexMat >= 0)
        glUniformMatrix4fv(p.TexMat, 8, GL_FALSE, Transforms[3]);
    SetColorUniform(p.Ambient, RS[RenderState::Ambient]);
    SetColorUniform(p.TFactor, RS[RenderState::TextureFactor]);
    if (p.LightDiffuse >= 0) {
        float dif[MaxFFLights][4] = {}, spe[MaxFFLights][4] = {}, amb[MaxFFLights][4] = {}, pos[MaxFFLights][4] = {},
              dir[MaxFFLights][4] = {}, att[MaxFFLights][4] = {}, spot[MaxFFLights][4] = {};
        int n = 0;
        // Lights fill the arrays in the order of EnabledOrder, and those past MaxFFLights are
        // ignored. Slots that are not reached keep the zeros the arrays were initialised with.
        for (uint32_t idx : EnabledOrder) {
            if (n >= MaxFFLights)
                break;
            const Light& l = Lights[idx];
            std::memcpy(dif[n], &l.Diffuse, 16);
            std::memcpy(spe[n], &l.Specular, 16);
            std::memcpy(amb[n], &l.Ambient, 16);
            const float pp[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            const float dd[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0.0f};
            for (int j = 0; j < 4; ++j) {
                // Lights are moved to view space here, once per upload. The position has w = 1 and
                // so takes the view's translation from V[12] onwards, while the direction leaves
                // it out. The direction is also negated, so it points from the lit surface towards
                // the light: (0, 0, 1) under an identity view becomes (0, 0, -1).
                pos[n][j] = pp[0] * V[j] + pp[1] * V[4 + j] + pp[2] * V[8 + j] + pp[3] * V[12 + j];
                dir[n][j] = -(dd[0] * V[j] + dd[1] * V[4 + j] + dd[2] * V[8 + j]);
            }
            // The view matrix may contain scale, so the direction is normalised again after the
            // transform. A zero direction stays zero instead of being divided by zero.
            float len = std::sqrt(dir[n][0] * dir[n][0] + dir[n][1] * dir[n][1] + dir[n][2] * dir[n][2]);
            if (len > 0)
                for (int j = 0; j < 3; ++j)
                    dir[n][j] /= len;
            att[n][0] = l.Attenuation0;
            att[n][1] = l.Attenuation1;
            att[n][2] = l.Attenuation2;
            att[n][3] = l.Range;
            // Theta and Phi are full cone angles, and the shader receives the cosines of their
            // halves. A Phi of 90 degrees gives cos(45 degrees), about 0.707. Such values can be
            // compared directly with the cosine between two unit vectors.
            spot[n][0] = std::cos(l.Theta * 0.5f);
            spot[n][1] = std::cos(l.Phi * 0.5f);
            spot[n][2] = l.Falloff;
            spot[n][3] = float(l.Type);
            ++n;
        }
        // The full arrays are sent, not just the n lights in use, so slots left over from an
        // earlier upload with more lights are overwritten with zeros.
        glUniform4fv(p.LightDiffuse, MaxFFLights, &dif[0][0]);
        if (p.LightSpecular >= 0)
            glUniform4fv(p.LightSpecular, MaxFFLights, &spe[0][0]);
        if (p.LightAmbient >= 0)
            glUniform4fv(p.LightAmbient, MaxFFLights, &amb[0][0]);
        if (p.LightPos >= 0)
            glUniform4fv(p.LightPos, MaxFFLights, &pos[0][0]);
        if (p.LightDir >= 0)
            glUniform4fv(p.LightDir, MaxFFLights, &dir[0][0]);
        if (p.LightAtt >= 0)
            glUniform4fv(p.LightAtt, MaxFFLights, &att[0][0]);
        if (p.LightSpot >= 0)
            glUniform4fv(p.LightSpot, MaxFFLights, &spot[0][0]);
    }
    if (p.StageConst >= 0) {
        float sc[MaxStages][4];
        for (int i = 0; i < MaxStages; ++i) {
            const uint32_t c = TSS[i][StageState::Constant];
            sc[i][0] = ((c >> 16) & 255) / 255.0f;
            sc[i][1] = ((c >> 8) & 255) / 255.0f;
            sc[i][2] = (c & 255) / 255.0f;
            sc[i][3] = (c >> 24) / 255.0f;
        }
        glUniform4fv(p.StageConst, MaxStages, &sc[0][0]);
    }
    if (p.BumpMat >= 0) {
        float bm[MaxStages][4];
        for (int i = 0; i < MaxStages; ++i)
            for (int j = 0; j < 4; ++j)
                bm[i][j] = BitsFloat(TSS[i][StageState::BumpEnvMat00 + j]);
        glUniform4fv(p.BumpMat, MaxStages, &bm[0][0]);
    }
    if (p.PointParams >= 0) {
        const float params[8] = {BitsFloat(RS[RenderState::PointSize]),    BitsFloat(RS[RenderState::PointSizeMin]),
                                 BitsFloat(RS[RenderState::PointSizeMax]), float(VP.Height),
                                 BitsFloat(RS[RenderState::PointScaleA]),  BitsFloat(RS[RenderState::PointScaleB]),
                                 BitsFloat(RS[RenderState::PointScaleC]),  0.0f};
        glUniform4fv(p.PointParams, 2, params);
    }
}

// Sends what depends on the world matrix. UploadUniforms calls it alone when only that matrix
// changed, and as part of the full pass when the view may have changed. It records the version
// itself, so both routes leave the program marked as up to date.
void GlDevice::UploadWorld(Program& p)
{
    p.WorldVersion = WorldVersion;
    const float* W = Transforms[0];
    float WV[16];
    Mul(W, Transforms[1], WV);
    // Matrices go up as they are: OpenGL then holds their transposes, and the shaders multiply
    // matrix x column vector, which is the model's row vector x matrix.
    if (p.World >= 0)
        glUniformMatrix4fv(p.World, 1, GL_FALSE, W);
    if (p.WorldView >= 0)
        glUniformMatrix4fv(p.WorldView, 1, GL_FALSE, WV);
    if (p.NormalMat >= 0) {
        float inv[9];
        Inverse3(WV, inv);
        // Normals need the inverse transpose of the world-view matrix. For a row vector, n x
        // transpose(inv) equals inv x n written as a column, which is how the shaders multiply.
        // Passing GL_TRUE makes OpenGL hold the row-major inverse itself, so no separate transpose
        // is computed.
        glUniformMatrix3fv(p.NormalMat, 1, GL_TRUE, inv);
    }
}

void GlDevice::UploadMaterial(Program& p)
{
    p.MaterialVersion = MaterialVersion;
    auto color = [](GLint loc, const ColorValue& c) {
        if (loc >= 0)
            glUniform4f(loc, c.r, c.g, c.b, c.a);
    };
    color(p.MatDiffuse, Mat.Diffuse);
    color(p.MatAmbient, Mat.Ambient);
    color(p.MatSpecular, Mat.Specular);
    color(p.MatEmissive, Mat.Emissive);
    if (p.MatPower >= 0)
        glUniform1f(p.MatPower, Mat.Power);
}

// Binds a vertex array object unless it is already bound. BoundVao must match OpenGL's own
// binding, because DrawChecked reads and updates the index buffer remembered in it. The reference
// has to be to BaseVao or to an entry of Vaos, not to a temporary, since its address is kept.
void GlDevice::BindVertexArray(VertexArray& vao)
{
    if (BoundVao == &vao)
        return;
    glBindVertexArray(vao.Name);
    BoundVao = &vao;
}

void GlDevice::DropVertexArrays(GLuint buffer)
{
    for (auto it = Vaos.begin(); it != Vaos.end();) {
        bool uses = buffer == 0;
        // The buffer name is the first of the four words stored per attribute, hence the step of
        // 4. The other words hold stride, offset and format, which could equal the name by chance
        // and must not be compared.
        for (size_t a = 0; !uses && a < it->first.size(); a += 4)
            uses = it->first[a] == buffer;
        if (!uses) {
            ++it;
            continue;
        }
        // The entry is about to be erased, and BoundVao must not be left pointing at it. Switching
        // to BaseVao first also keeps a valid object bound once OpenGL deletes this one.
        if (BoundVao == &it->second)
            BindVertexArray(BaseVao);
        glDeleteVertexArrays(1, &it->second.Name);
        it = Vaos.erase(it);
    }
}

// Makes the vertex inputs match the layout. An unchanged arrangement returns at once, a known one
// only binds its cached vertex array object, and a new one gets an object that the loop at the end
// fills in. Vertices passed with the draw call go through BaseVao instead and are specified anew.
void GlDevice::BindAttributes(const VertexLayout& layout, GLuint upBuffer, const uint8_t*, uint32_t upStride)
{
    GLuint bufs[MaxStreams];
    uint32_t offs[MaxStreams], strides[MaxStreams];
    for (int s = 0; s < MaxStreams; ++s) {
        // Vertices passed with the draw call all come from stream 0, so the other streams count as
        // having no buffer and their attributes take the default values.
        bufs[s] = upBuffer ? (s == 0 ? upBuffer : 0) : Streams[s].Buffer ? Streams[s].Buffer->Name : 0;
        offs[s] = upBuffer ? 0 : Streams[s].Offset;
        strides[s] = upBuffer ? upStride : Streams[s].Stride;
    }
    if (Bound.LayoutId == layout.Id && std::equal(bufs, bufs + MaxStreams, Bound.Buffers) &&
        std::equal(offs, offs + MaxStreams, Bound.Offsets) && std::equal(strides, strides + MaxStreams, Bound.Strides))
        return;
    Bound.LayoutId = layout.Id;
    std::copy(bufs, bufs + MaxStreams, Bound.Buffers);
    std::copy(offs, offs + MaxStreams, Bound.Offsets);
    std::copy(strides, strides + MaxStreams, Bound.Strides);
    if (!upBuffer) {
        // The attribute state as OpenGL holds it; absent attributes are all zero.
        VaoKey key{};
        for (int a = 0; a < AttrCount; ++a) {
            const LayoutElement& e = layout.Attr[a];
            if (!e.Present || !bufs[e.Stream])
                continue;
            key[size_t(4 * a)] = bufs[e.Stream];
            key[size_t(4 * a + 1)] = strides[e.Stream];
            key[size_t(4 * a + 2)] = offs[e.Stream] + e.Offset;
            // Packs the format into one word: component count in the low bits, the normalised flag
            // at bit 4 and the OpenGL type from bit 8. Four normalised unsigned bytes (type
            // 0x1401) give 0x140114.
            key[size_t(4 * a + 3)] = uint32_t(e.Size) | (uint32_t(e.Normalized != GL_FALSE) << 4) | (e.Type << 8);
        }
        auto it = Vaos.find(key);
        if (it != Vaos.end()) {
            BindVertexArray(it->second);
            return;
        }
        // When the cache is full, the whole of it is emptied rather than one entry chosen.
        // Arrangements still in use are built again at their next draw, and Vaos never holds more
        // than MaxVaos objects.
        if (Vaos.size() >= MaxVaos)
            DropVertexArrays(0);
        VertexArray vao;
        glGenVertexArrays(1, &vao.Name);
        // The object is copied into the map first and bound through the map's own entry, so that
        // BoundVao gets a lasting address. Its Element of 0 makes the next draw from an index
        // buffer bind that buffer into it.
        BindVertexArray(Vaos.emplace(key, vao).first->second);
    } else {
        BindVertexArray(BaseVao);
    }
    for (int a = 0; a < AttrCount; ++a) {
        const LayoutElement& e = layout.Attr[a];
        if (!e.Present || !bufs[e.Stream]) {
            glDisableVertexAttribArray(GLuint(a));
            // Absent inputs read the model's defaults: white diffuse, black specular.
            if (a == AttrColor0)
                glVertexAttrib4f(GLuint(a), 1, 1, 1, 1);
            else if (a == AttrColor1)
                glVertexAttrib4f(GLuint(a), 0, 0, 0, 0);
            else
                glVertexAttrib4f(GLuint(a), 0, 0, 0, 1);
            continue;
        }
        // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call,
        // so the binding must come first for each attribute. The last argument is then a byte
        // offset into that buffer and not an address.
        glBindBuffer(GL_ARRAY_BUFFER, bufs[e.Stream]);
        glEnableVertexAttribArray(GLuint(a));
        glVertexAttribPointer(GLuint(a), e.Size, e.Type, e.Normalized, GLsizei(strides[e.Stream]),
                              reinterpret_cast<const void*>(uintptr_t(offs[e.Stream] + e.Offset)));
    }
}

// Carries out one draw: target, raster state, textures, program, uniforms, vertex inputs, then the
// call itself. The order matters, since binding a framebuffer marks the raster state as dirty and
// uniforms can only be sent to a program in use. If no program can be built, InvalidCall is
// returned before anything is drawn.
Code GlDevice::DrawChecked(const DrawCall& call)
{
    // The vertex layout is part of the key for generated vertex shaders, so a new layout must
    // cause the key to be computed again even when no state changed.
    if (LastLayoutId != call.Layout->Id) {
        LastLayoutId = call.Layout->Id;
        FixedKeyDirty = true;
    }
    ApplyFramebuffer();
    ApplyRaster();
    ApplySamplers();
    const bool triangles = call.Type == PrimitiveType::TriangleList || call.Type == PrimitiveType::TriangleStrip ||
                           call.Type == PrimitiveType::TriangleFan;
    // The wrap geometry stage takes triangles only, so points and lines use the program without it
    // even while wrap states are on.
    Program* p = SelectProgram(*call.Layout, triangles && AnyWrap());
    if (!p)
        return result::InvalidCall;
    if (BoundProgram != p->Name) {
        glUseProgram(p->Name);
        BoundProgram = p->Name;
        ++Stats.ProgramSwitches;
    }
    UploadUniforms(*p);
    // Wrap masks have no version counter, so they are sent for each draw with a program that has
    // the uniform. Bit k of a state turns on component k: a state of 5 becomes (1, 0, 1, 0).
    if (p->Wrap >= 0) {
        float wrapMask[8][4];
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t k = 0; k < 4; ++k)
                wrapMask[i][k] = (RS[RenderState::Wrap0 + i] >> k) & 1u ? 1.0f : 0.0f;
        glUniform4fv(p->Wrap, 8, &wrapMask[0][0]);
    }
    GLuint upBuf = 0;
    if (call.UpVertices) {
        // Indices count from the start of the caller's array, so the upload runs from vertex 0 to
        // the highest one used. With MinIndex 10, NumVertices 20 and a stride of 24 that is 30 x
        // 24 = 720 bytes. Without indices, the vertices before Start are uploaded too, which lets
        // glDrawArrays use Start unchanged.
        const uint32_t bytes =
            (call.Indexed ? call.MinIndex + call.NumVertices : call.Start + call.VertexCount) * call.UpStride;
        glBindBuffer(GL_ARRAY_BUFFER, UpVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, call.UpVertices, GL_STREAM_DRAW);
        upBuf = UpVertexBuffer;
        Bound.LayoutId = 0;
    }
    BindAttributes(*call.Layout, upBuf, nullptr, call.UpStride);
    if (call.UpVertices)
        Bound.LayoutId = 0;  // the streaming buffer is refilled by the next call
    const GLenum mode = GlPrimitive(call.Type);
    if (!call.Indexed) {
        glDrawArrays(mode, GLint(call.Start), GLsizei(call.VertexCount));
    } else {
        GLenum itype = GL_UNSIGNED_SHORT;
        uintptr_t offset = 0;
        GLuint ib;
        if (call.UpIndices) {
            const uint32_t isz = call.UpIndexFormat == Format::Index32 ? 4 : 2;
            itype = isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            ib = UpIndexBuffer;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(call.VertexCount) * isz, call.UpIndices, GL_STREAM_DRAW);
            // The index buffer binding is stored in the bound vertex array object, so it is noted
            // there. Without this, a later draw with the same object could skip binding its own
            // index buffer and read these indices instead. For the same reason, BindAttributes has
            // to run before any index buffer is bound.
            BoundVao->Element = ib;
        } else {
            const uint32_t isz = Indices->Desc.Format == Format::Index32 ? 4 : 2;
            itype = isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            ib = Indices->Name;
            // OpenGL expects a byte offset into the index buffer, while Start counts indices: a
            // Start of 6 with 16-bit indices is byte 12.
            offset = uintptr_t(call.Start) * isz;
            if (BoundVao->Element != ib) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
                BoundVao->Element = ib;
            }
        }
        // BaseVertex is added to each index after it is read, so index 3 with a base of 100
        // fetches vertex 103. In indexed calls VertexCount is the number of indices, not of
        // distinct vertices.
        if (call.BaseVertex)
            glDrawElementsBaseVertex(mode, GLsizei(call.VertexCount), itype, reinterpret_cast<const void*>(offset),
                                     call.BaseVertex);
        else
            glDrawElements(mode, GLsizei(call.VertexCount), itype, reinterpret_cast<const void*>(offset));
    }
    return result::Ok;
}

}  // namespace gfx
