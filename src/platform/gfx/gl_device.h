#pragma once
// The OpenGL back end of the drawing device: the context on the window, framebuffers, generated and
// linked programs, samplers, storage of resources on the graphics card, drawing and presenting.
// Internal to platform/gfx.
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/gfx/device_impl.h"

struct SDL_Window;

namespace gfx {

// ---- programs ---------------------------------------------------------------------------------------

// A linked program with the locations of the uniforms the device feeds.
struct Program {
    GLuint Name = 0;
    GLint C = -1, PC = -1, Viewport = -1, FogAlpha = -1, FogParams = -1, FogColor = -1, PointSprite = -1;
    GLint World = -1, View = -1, Proj = -1, WorldView = -1, NormalMat = -1, TexMat = -1;
    GLint MatDiffuse = -1, MatAmbient = -1, MatSpecular = -1, MatEmissive = -1, MatPower = -1, Ambient = -1;
    GLint LightDiffuse = -1, LightSpecular = -1, LightAmbient = -1, LightPos = -1, LightDir = -1, LightAtt = -1,
          LightSpot = -1;
    GLint TFactor = -1, StageConst = -1, BumpMat = -1, PointParams = -1, Wrap = -1;
    uint64_t VsVersion = ~0ull, PsVersion = ~0ull, FixedVersion = ~0ull, CommonVersion = ~0ull, WorldVersion = ~0ull,
             MaterialVersion = ~0ull;
};

// The fixed-function state that selects a generated program (see fixed_function.cpp).
struct FixedVertexKey {
    std::array<uint32_t, 12> Words{};
    bool operator==(const FixedVertexKey& o) const { return Words == o.Words; }
};
struct FixedPixelKey {
    std::array<uint32_t, 3 * MaxStages + 2> Words{};
    bool operator==(const FixedPixelKey& o) const { return Words == o.Words; }
};
struct KeyHash {
    template <typename K> size_t operator()(const K& k) const
    {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t w : k.Words)
            h = (h ^ w) * 1099511628211ull;
        return size_t(h);
    }
};

// GLSL texts of the generated programs and the common preludes.
std::string VertexPrelude();
std::string PixelPrelude();
// The pixel prelude of a generated fixed-function program: only what the key's state uses.
std::string FixedPixelPrelude(const FixedPixelKey& key);
// The geometry stage added to a program while texture-coordinate wrap states are on (triangles only).
std::string WrapGeometryShader();
std::string BuildFixedVertexShader(const FixedVertexKey& key);
std::string BuildFixedPixelShader(const FixedPixelKey& key);
FixedVertexKey MakeFixedVertexKey(const DeviceImpl& dev, const VertexLayout& layout);
FixedPixelKey MakeFixedPixelKey(const DeviceImpl& dev);

// ---- the device on OpenGL -------------------------------------------------------------------------------

class GlDevice final : public DeviceImpl {
public:
    using DeviceImpl::DeviceImpl;
    ~GlDevice() override;
    bool IsNull() const override { return false; }

    bool StartBackEnd(std::string& error) override;
    void ApplyWindowMode() override;
    void StatesDefaulted() override;
    void PresentFrame() override;
    void ClearTarget(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil) override;
    void GammaChanged() override;
    void StretchTarget(SurfaceImpl& source, const Rect& sourceRect, SurfaceImpl& destination, const Rect& destRect,
                       uint32_t filter) override;
    Code DrawChecked(const DrawCall& call) override;
    Code BuildShader(bool vertexStage, const char* source, const std::string& name, GLuint& out) override;
    void DeleteShader(bool vertexStage, uint32_t id, GLuint shader) override;
    Code MakeBufferStorage(GLuint& name, uint32_t size, uint32_t usage, const uint8_t* data) override;
    void UploadBuffer(GLuint name, uint32_t size, uint32_t usage, const uint8_t* data, uint32_t offset, uint32_t count,
                      bool whole) override;
    void DeleteBufferStorage(GLuint name) override;
    Code MakeTextureStorage(TextureStore& store) override;
    void UploadTextureLevel(TextureStore& store, uint32_t face, uint32_t level) override;
    void ReadTextureLevel(TextureStore& store, uint32_t face, uint32_t level) override;
    void ReadTargetRect(TextureStore& store, uint32_t face, uint32_t level, const Rect& rect, uint32_t* argb) override;
    void DeleteTextureStorage(TextureStore& store) override;
    Code MakeDepthStorage(SurfaceImpl& surface) override;
    void DeleteDepthStorage(SurfaceImpl& surface) override;
    void MakeQueryObject(QueryImpl& query) override;
    void DeleteQueryObject(QueryImpl& query) override;
    void BeginQueryObject(QueryImpl& query) override;
    void EndQueryObject(QueryImpl& query) override;
    Code QueryCount(QueryImpl& query, uint32_t flags, uint32_t& count) override;

private:
    // Forgets the errors of earlier OpenGL calls, so that the next GlResult sees only its creation's.
    void ClearGlErrors();
    // The outcome of the OpenGL calls since ClearGlErrors: OutOfVideoMemory when the driver ran out of
    // memory, NotAvailable on any other error, else Ok.
    Code GlResult();
    void BindUploadBuffer(GLuint name);  // binds a buffer for uploads without disturbing the VAO
    // Drops the cached framebuffers that use a GL object in the given key slot (0 the colour texture,
    // 2 the depth renderbuffer).
    void DropFramebuffersUsing(size_t keySlot, GLuint name);
    GLuint ReadFramebufferFor(TextureStore* store, uint32_t face, uint32_t level);
    void ApplyRaster();
    void ApplyBlend();
    void UploadWorld(Program& p);
    void UploadMaterial(Program& p);
    void ApplySamplers();
    void ApplyFramebuffer();
    // The program for the current shaders; with wrap, the one with the wrap geometry stage.
    Program* SelectProgram(const VertexLayout& layout, bool wrap);
    // Whether any texture-coordinate wrap state is on.
    bool AnyWrap() const;
    void UploadUniforms(Program& p);
    void BindAttributes(const VertexLayout& layout, GLuint upBuffer, const uint8_t* upBase, uint32_t upStride);
    Code CompileShader(GLenum kind, const std::string& source, const char* name, GLuint& out);
    Program* LinkProgram(GLuint vs, GLuint fs, const char* name, GLuint gs = 0);
    // Links the two stages only to see that they link, and deletes the program again.
    bool LinksForCheck(GLuint vs, GLuint fs, const char* name);

    SDL_Window* Window = nullptr;  // the window presented to
    SDL_Window* OwnWindow = nullptr;  // a hidden window carrying the context when needed
    void* Context = nullptr;
    bool WindowIsGl = false;
    bool Anisotropy = false;  // the driver filters anisotropically
    GLuint Vao = 0, Samplers[MaxSamplers] = {}, UpVertexBuffer = 0, UpIndexBuffer = 0;
    GLuint PresentProgram = 0, GammaTexture = 0;
    // The picture read back for a window without OpenGL, kept from frame to frame.
    std::vector<uint32_t> PresentPixels;
    std::map<std::array<GLuint, 4>, GLuint> Fbos;  // colour texture, level/face, depth rb, kind -> FBO
    GLuint CurrentFbo = ~0u;
    uint32_t LastLayoutId = 0;
    // Program caches.
    std::unordered_map<FixedVertexKey, std::pair<GLuint, uint32_t>, KeyHash> FixedVertexShaders;
    std::unordered_map<FixedPixelKey, std::pair<GLuint, uint32_t>, KeyHash> FixedPixelShaders;
    // Programs by vertex shader id, pixel shader id and whether they carry the wrap geometry stage.
    using ProgramKey = std::tuple<uint32_t, uint32_t, bool>;
    std::map<ProgramKey, Program> Programs;
    GLuint WrapGs = 0;  // the wrap geometry shader, compiled on first need
    std::pair<uint32_t, uint32_t> CurrentFixedIds{0, 0};
    Program* Current = nullptr;
    ProgramKey CurrentKey{0, 0, false};
    GLuint BoundProgram = 0;
    // Bound attribute state, to skip re-specifying an unchanged layout.
    struct BoundAttrs {
        uint32_t LayoutId = 0;
        GLuint Buffers[MaxStreams] = {};
        uint32_t Offsets[MaxStreams] = {}, Strides[MaxStreams] = {};
    } Bound;
    // Vertex array objects by the attribute state they hold (per attribute: buffer, stride, offset,
    // format), one for each arrangement of buffers drawn from: switching between meshes binds one
    // object instead of re-specifying every attribute, which costs the driver far more. Vertices
    // passed with the draw call use the device's own object `Vao`, specified for each call.
    using VaoKey = std::array<uint32_t, AttrCount * 4>;
    struct VertexArray {
        GLuint Name = 0;
        GLuint Element = 0;  // the index buffer bound into it
    };
    std::map<VaoKey, VertexArray> Vaos;
    VertexArray BaseVao;  // `Vao` and its index buffer
    VertexArray* BoundVao = &BaseVao;
    void BindVertexArray(VertexArray& vao);
    // Deletes the cached vertex array objects that draw from the buffer (every one for 0), binding
    // `Vao` first if the bound one goes.
    void DropVertexArrays(GLuint buffer);
    static constexpr size_t MaxVaos = 1024;
    GLuint ProbeVs = 0, ProbeFs = 0;  // minimal partners for link checks of new shaders
};

}  // namespace gfx
