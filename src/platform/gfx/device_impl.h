#pragma once
// The drawing device's implementation, shared by the OpenGL back end and the null back end (which
// keeps every state and every resource's memory but issues no OpenGL call). Internal to
// platform/gfx.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/gfx/gfx_device.h"

struct SDL_Window;

namespace gfx {

class DeviceImpl;
class TextureImpl;

inline constexpr int MaxStages = 8;
inline constexpr int MaxSamplers = 16;
inline constexpr int MaxStreams = 4;
inline constexpr int VsConstRegisters = 256;
inline constexpr int VsConstUploaded = 96;  // registers the shaders see (c0..c95)
inline constexpr int PsConstRegisters = 32;
inline constexpr int PsConstUploaded = 16;
inline constexpr int MaxFFLights = 8;
inline constexpr uint32_t MaxLightIndex = 4096;
// The most primitives one draw call takes (the caps report it); larger counts are refused, which also
// keeps their vertex counts inside 32 bits.
inline constexpr uint32_t MaxPrimitivesPerDraw = 0xFFFFF;

// Attribute locations of the vertex semantics, shared by every program.
enum AttributeLocation : int {
    AttrPosition = 0,
    AttrNormal = 1,
    AttrColor0 = 2,
    AttrColor1 = 3,
    AttrPSize = 4,
    AttrTangent = 5,
    AttrBinormal = 6,
    AttrBlendWeight = 7,
    AttrTexCoord0 = 8,
    AttrCount = 16,
};

// How a texture format reaches OpenGL.
struct GlFormat {
    GLenum Internal = 0, Format = 0, Type = 0;
    bool Compressed = false;  // uploaded compressed (S3TC)
    bool ViaArgb = false;  // converted to 8-bit RGBA (BGRA order) on upload
    bool Depth = false;
    GLint Swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};
bool GetGlFormat(uint32_t format, bool s3tc, GlFormat& out);

// The limits a driver reports: the largest texture side, the largest anisotropy (0 = no anisotropic
// filtering) and the largest point size. The defaults are the null back end's; an OpenGL device reads
// its driver's when it is made, and the system reports those from then on.
struct DriverLimits {
    uint32_t MaxTextureSize = 8192;
    uint32_t MaxAnisotropy = 16;
    float MaxPointSize = 256.0f;
};
DriverLimits& OpenGLDriverLimits();

// What the stand-in offers within the driver's limits, for the system's checks and the device's
// creations (system_impl.cpp).
void FillStandInCaps(Caps& caps, const DriverLimits& limits);
bool StandInFormatSupported(uint32_t usage, uint32_t resourceType, uint32_t format);

// One attribute of the current vertex layout.
struct LayoutElement {
    bool Present = false;
    uint8_t Stream = 0;
    GLint Size = 0;
    GLenum Type = 0;
    GLboolean Normalized = GL_FALSE;
    uint32_t Offset = 0;
};
struct VertexLayout {
    LayoutElement Attr[AttrCount];
    uint8_t PositionKind = 0;  // 0 = xyz, 1 = xyzrhw (pre-transformed), 2 = xyzw
    uint8_t TexDims[8] = {};  // components of each texture-coordinate set, 0 = absent
    uint32_t FvfStride = 0;  // stride implied by an FVF (0 for declarations)
    uint32_t Id = 0;  // changes whenever the layout does (set by the device)
};
bool LayoutFromFvf(uint32_t fvf, VertexLayout& out);
bool LayoutFromDecl(const VertexElement* elements, VertexLayout& out);

// ---- resources -------------------------------------------------------------------------------------

class VertexBufferImpl final : public VertexBuffer {
public:
    VertexBufferImpl(DeviceImpl* dev, const VertexBufferDesc& desc);
    ~VertexBufferImpl() override;
    Code Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Code Unlock() override;
    Code GetDesc(VertexBufferDesc* desc) override
    {
        *desc = Desc;
        return result::Ok;
    }

    DeviceImpl* Dev;
    VertexBufferDesc Desc;
    std::vector<uint8_t> Data;
    GLuint Name = 0;
    bool Locked = false;
    uint32_t LockOffset = 0, LockSize = 0, LockFlags = 0;
    Code Made = result::Ok;  // the outcome of making the OpenGL buffer
};

class IndexBufferImpl final : public IndexBuffer {
public:
    IndexBufferImpl(DeviceImpl* dev, const IndexBufferDesc& desc);
    ~IndexBufferImpl() override;
    Code Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Code Unlock() override;
    Code GetDesc(IndexBufferDesc* desc) override
    {
        *desc = Desc;
        return result::Ok;
    }

    DeviceImpl* Dev;
    IndexBufferDesc Desc;
    std::vector<uint8_t> Data;
    GLuint Name = 0;
    bool Locked = false;
    uint32_t LockOffset = 0, LockSize = 0, LockFlags = 0;
    Code Made = result::Ok;  // the outcome of making the OpenGL buffer
    // At least the largest index written so far (kept up by Unlock), so that most draws can be
    // checked against their vertex buffer without scanning their indices.
    uint32_t MaxIndex = 0;
    // The largest index among count indices from start.
    uint32_t ScanMax(uint32_t start, uint32_t count) const;
};

// The storage of 2-D textures, cube textures, stand-alone render targets and the back buffer.
class TextureStore {
public:
    TextureStore(DeviceImpl* dev, bool cube, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                 uint32_t format, uint32_t pool);
    ~TextureStore();
    // Makes the GL texture: NotAvailable when the format cannot be made, OutOfVideoMemory when the
    // driver has no room for it.
    Code Init();
    uint32_t LevelWidth(uint32_t level) const { return Width >> level ? Width >> level : 1; }
    uint32_t LevelHeight(uint32_t level) const { return Height >> level ? Height >> level : 1; }
    Code Lock(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    Code Unlock(uint32_t face, uint32_t level);
    void Upload(uint32_t face, uint32_t level);
    void UploadAll();
    // Reads a level of a render target back into the shadow copy.
    void ReadBack(uint32_t face, uint32_t level);
    void FillDesc(uint32_t level, SurfaceDesc* desc) const;
    bool IsRenderTarget() const { return (Usage & Usage::RenderTarget) != 0; }
    std::vector<uint8_t>& Shadow(uint32_t face, uint32_t level) { return Shadows[face * Levels + level]; }

    DeviceImpl* Dev;
    bool Cube;
    uint32_t Width, Height, Levels, Usage, Format, Pool;
    GlFormat Gl;
    GLuint Name = 0;
    GLenum Target = GL_TEXTURE_2D;
    std::vector<std::vector<uint8_t>> Shadows;
    std::vector<uint8_t> LockedFlags;  // per face x level: locked
    std::vector<Rect> LockedRects;
    bool CountsAsDefault = false;
};

class TextureImpl final : public Texture {
public:
    explicit TextureImpl(TextureStore* store) : Store(store) { }
    ~TextureImpl() override;
    uint32_t GetType() const override { return ResourceType::Texture; }
    uint32_t GetLevelCount() const override { return Store->Levels; }
    void GenerateMipSubLevels() override;
    Code GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Code GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Code LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override
    {
        return Store->Lock(0, level, locked, rect, flags);
    }
    Code UnlockRect(uint32_t level) override { return Store->Unlock(0, level); }

    TextureStore* Store;
};

class CubeTextureImpl final : public CubeTexture {
public:
    explicit CubeTextureImpl(TextureStore* store) : Store(store) { }
    ~CubeTextureImpl() override;
    uint32_t GetType() const override { return ResourceType::CubeTexture; }
    uint32_t GetLevelCount() const override { return Store->Levels; }
    void GenerateMipSubLevels() override;
    Code GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Code GetCubeMapSurface(uint32_t face, uint32_t level, Surface** surface) override;
    Code LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override
    {
        return Store->Lock(face, level, locked, rect, flags);
    }
    Code UnlockRect(uint32_t face, uint32_t level) override { return Store->Unlock(face, level); }

    TextureStore* Store;
};

class SurfaceImpl final : public Surface {
public:
    enum class Kind { TextureLevel, Depth, Plain };
    ~SurfaceImpl() override;
    Code GetDesc(SurfaceDesc* desc) override;
    Code LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Code UnlockRect() override;
    BaseTexture* GetContainer() override;

    DeviceImpl* Dev = nullptr;
    Kind SurfaceKind = Kind::Plain;
    // TextureLevel: the container (held with a reference) or, for stand-alone render targets and the
    // back buffer, the store owned by this surface.
    BaseTexture* Container = nullptr;
    TextureStore* Store = nullptr;
    bool OwnsStore = false;
    uint32_t Face = 0, Level = 0;
    // Depth: a renderbuffer. Plain: memory.
    GLuint Renderbuffer = 0;
    uint32_t Width = 0, Height = 0, Format = 0, Pool = 0, Usage = 0;
    std::vector<uint8_t> Memory;
    bool Locked = false;
    bool CountsAsDefault = false;
    bool Internal = false;  // the back buffer or the automatic depth surface
};

class QueryImpl final : public Query {
public:
    QueryImpl(DeviceImpl* dev, uint32_t type);
    ~QueryImpl() override;
    uint32_t GetType() const override { return Type; }
    Code Issue(uint32_t flags) override;
    Code GetData(void* data, uint32_t size, uint32_t flags) override;

    DeviceImpl* Dev;
    uint32_t Type;
    GLuint Name = 0;
    bool Begun = false, Ended = false;
};

class VertexDeclarationImpl final : public VertexDeclaration {
public:
    Code GetDeclaration(VertexElement* elements, uint32_t* count) override;
    std::vector<VertexElement> Elements;
    VertexLayout Layout;
    uint32_t Id = 0;
};

class VertexShaderImpl final : public VertexShader {
public:
    ~VertexShaderImpl() override;
    DeviceImpl* Dev = nullptr;
    GLuint Shader = 0;
    uint32_t Id = 0;
    std::string Name;
};

class PixelShaderImpl final : public PixelShader {
public:
    ~PixelShaderImpl() override;
    DeviceImpl* Dev = nullptr;
    GLuint Shader = 0;
    uint32_t Id = 0;
    std::string Name;
};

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
// The geometry stage added to a program while texture-coordinate wrap states are on (triangles only).
std::string WrapGeometryShader();
std::string BuildFixedVertexShader(const FixedVertexKey& key);
std::string BuildFixedPixelShader(const FixedPixelKey& key);
FixedVertexKey MakeFixedVertexKey(const DeviceImpl& dev, const VertexLayout& layout);
FixedPixelKey MakeFixedPixelKey(const DeviceImpl& dev);

// ---- the device ---------------------------------------------------------------------------------------

class DeviceImpl final : public Device {
public:
    DeviceImpl(bool null, const PresentParameters& params, SystemWindow* focus);
    ~DeviceImpl() override;
    // Makes the context, the back buffer and the default state; false with the reason in error.
    bool Init(std::string& error);

    Code TestCooperativeLevel() override;
    Code Reset(PresentParameters* params) override;
    Code Present(const Rect* source, const Rect* dest, SystemWindow* window, const void* dirtyRegion) override;
    Code BeginScene() override;
    Code EndScene() override;
    Code Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Code GetDeviceCaps(Caps* caps) override;
    Code GetDisplayMode(uint32_t swapChain, DisplayMode* mode) override;
    void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp) override;
    void GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) override;
    uint32_t GetAvailableTextureMem() override { return 512u << 20; }
    Code EvictManagedResources() override { return result::Ok; }

    Code GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface) override;
    Code GetRenderTarget(uint32_t index, Surface** surface) override;
    Code SetRenderTarget(uint32_t index, Surface* surface) override;
    Code GetDepthStencilSurface(Surface** surface) override;
    Code SetDepthStencilSurface(Surface* surface) override;
    Code SetViewport(const Viewport* viewport) override;
    Code GetViewport(Viewport* viewport) override;
    Code SetScissorRect(const Rect* rect) override;
    Code GetScissorRect(Rect* rect) override;

    Code SetRenderState(uint32_t state, uint32_t value) override;
    Code GetRenderState(uint32_t state, uint32_t* value) override;
    Code SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Code GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    Code SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    Code GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) override;
    Code SetTexture(uint32_t stage, BaseTexture* texture) override;
    Code GetTexture(uint32_t stage, BaseTexture** texture) override;
    Code SetTransform(uint32_t state, const float* matrix) override;
    Code GetTransform(uint32_t state, float* matrix) override;
    Code SetMaterial(const Material* material) override;
    Code GetMaterial(Material* material) override;
    Code SetLight(uint32_t index, const Light* light) override;
    Code GetLight(uint32_t index, Light* light) override;
    Code LightEnable(uint32_t index, bool enable) override;
    Code GetLightEnable(uint32_t index, bool* enable) override;

    Code SetFVF(uint32_t fvf) override;
    Code GetFVF(uint32_t* fvf) override;
    Code CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) override;
    Code SetVertexDeclaration(VertexDeclaration* decl) override;
    Code CreateVertexShader(const ShaderCode* code, VertexShader** shader) override;
    Code SetVertexShader(VertexShader* shader) override;
    Code CreatePixelShader(const ShaderCode* code, PixelShader** shader) override;
    Code SetPixelShader(PixelShader* shader) override;
    Code SetVertexShaderConstantF(uint32_t startRegister, const float* data, uint32_t vec4Count) override;
    Code GetVertexShaderConstantF(uint32_t startRegister, float* data, uint32_t vec4Count) override;
    Code SetPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vec4Count) override;
    Code GetPixelShaderConstantF(uint32_t startRegister, float* data, uint32_t vec4Count) override;
    const char* LastShaderLog() const override { return ShaderLog.c_str(); }

    Code SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Code SetIndices(IndexBuffer* buffer) override;
    Code DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    Code DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primitiveCount) override;
    Code DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
    Code DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                const void* indices, uint32_t indexFormat, const void* vertices,
                                uint32_t stride) override;

    Code CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                            VertexBuffer** buffer) override;
    Code CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                           IndexBuffer** buffer) override;
    Code CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                       Texture** texture) override;
    Code CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                           CubeTexture** texture) override;
    Code CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t quality,
                            bool lockable, Surface** surface) override;
    Code CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                   uint32_t quality, bool discard, Surface** surface) override;
    Code CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                     Surface** surface) override;
    Code UpdateTexture(BaseTexture* source, BaseTexture* destination) override;
    Code GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
    Code StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destRect,
                     uint32_t filter) override;
    Code CreateQuery(uint32_t type, Query** query) override;

    void ForceLost(int pollsWhileLost) override;
    bool IsLost() const override { return LostState != 0; }
    DeviceStats GetStats() const override { return Stats; }
    bool IsNull() const override { return Null; }

    // ---- shared with the resources and the program builder ----
    bool Gl() const { return !Null; }
    void ResourceCreated(bool defaultPool)
    {
        if (defaultPool)
            ++DefaultResources;
    }
    void ResourceDestroyed(bool defaultPool)
    {
        if (defaultPool)
            --DefaultResources;
    }
    void ForgetTextureName(GLuint name);  // drops FBOs and bindings that use a GL texture
    void ForgetRenderbuffer(GLuint rb);
    void DropFramebuffersUsing(size_t keySlot, GLuint name);
    bool CheckOutOfMemory();  // a test fault: true when this creation must fail
    // Forgets the errors of earlier OpenGL calls, so that the next GlResult sees only its creation's.
    void ClearGlErrors();
    // The outcome of the OpenGL calls since ClearGlErrors: OutOfVideoMemory when the driver ran out of
    // memory, NotAvailable on any other error, else Ok.
    Code GlResult();
    void BindUploadBuffer(GLuint name);  // binds a buffer for uploads without disturbing the VAO
    GLuint ReadFramebufferFor(TextureStore* store, uint32_t face, uint32_t level);

    bool Null;
    bool S3tc = false;
    PresentParameters Params;
    SystemWindow* Focus;
    SDL_Window* Window = nullptr;  // the window presented to
    SDL_Window* OwnWindow = nullptr;  // a hidden window carrying the context when needed
    void* Context = nullptr;
    bool WindowIsGl = false;

    // States in the model's terms.
    uint32_t RS[RenderState::Count] = {};
    uint32_t TSS[MaxStages][StageState::Count] = {};
    uint32_t SS[MaxSamplers][SamplerState::Count] = {};
    BaseTexture* Textures[MaxSamplers] = {};
    float Transforms[3 + 8][16] = {};  // world, view, projection, texture 0..7
    Material Mat{};
    std::vector<Light> Lights;
    std::vector<uint8_t> LightEnabled;
    std::vector<uint32_t> EnabledOrder;  // enabled light indices, in enabling order
    uint32_t Fvf = 0;
    VertexDeclarationImpl* Decl = nullptr;
    VertexShaderImpl* VS = nullptr;
    PixelShaderImpl* PS = nullptr;
    float VsConst[VsConstRegisters][4] = {};
    float PsConst[PsConstRegisters][4] = {};
    struct Stream {
        VertexBufferImpl* Buffer = nullptr;
        uint32_t Offset = 0, Stride = 0;
    } Streams[MaxStreams];
    IndexBufferImpl* Indices = nullptr;
    Viewport VP{};
    Rect Scissor{};
    SurfaceImpl* RenderTarget = nullptr;
    SurfaceImpl* DepthSurface = nullptr;
    SurfaceImpl* BackBufferSurface = nullptr;
    SurfaceImpl* AutoDepth = nullptr;
    GammaRamp Gamma{};
    bool GammaIdentity = true;

    // Versions that tell programs which uniforms are stale.
    // FixedVersion covers every fixed-function uniform; the world matrix and the material, which change
    // between most draws, have their own so that only they go up again.
    uint64_t VsVersion = 1, PsVersion = 1, FixedVersion = 1, CommonVersion = 1, WorldVersion = 1, MaterialVersion = 1;
    bool RasterDirty = true, BlendDirty = true, SamplersDirty = true, FixedKeyDirty = true;
    uint32_t SamplerDirtyMask = 0xFFFF;  // stages whose sampler parameters changed
    uint32_t TextureDirtyMask = 0xFFFF;  // stages whose texture changed
    bool Anisotropy = false;  // the driver filters anisotropically
    DriverLimits Limits;  // what the caps report and the creations accept

    std::string ShaderLog;
    DeviceStats Stats{};

private:
    friend class VertexShaderImpl;
    friend class PixelShaderImpl;
    void DefaultStates();
    bool MakeBackBuffer();
    void ApplyWindowMode();
    void ReleaseBackBuffer();
    Code PrepareDraw(const VertexLayout*& layout);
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
    // Deletes a shader (none: nothing) with every linked program of the vertex or pixel stage with its id.
    void DeleteShader(bool vertexStage, uint32_t id, GLuint shader);
    Code DrawCommon(uint32_t type, uint32_t primitiveCount, bool indexed, int32_t baseVertex, uint32_t minIndex,
                    uint32_t numVertices, uint32_t start, const void* upVertices, uint32_t upStride,
                    const void* upIndices, uint32_t upIndexFormat);
    void PresentToWindow();

    int LostState = 0;  // 0 working, 1 lost (polls left in LostPolls), 2 can be reset
    int LostPolls = 0;
    bool InScene = false;
    int DefaultResources = 0;
    GLuint Vao = 0, Samplers[MaxSamplers] = {}, UpVertexBuffer = 0, UpIndexBuffer = 0;
    GLuint PresentProgram = 0, GammaTexture = 0;
    std::map<std::array<GLuint, 4>, GLuint> Fbos;  // colour texture, level/face, depth rb, kind -> FBO
    GLuint CurrentFbo = ~0u;
    bool FramebufferDirty = true;
    VertexLayout FvfLayout;
    uint32_t FvfLayoutOf = ~0u;
    uint32_t LastLayoutId = 0;
    // Program caches.
    std::unordered_map<FixedVertexKey, std::pair<GLuint, uint32_t>, KeyHash> FixedVertexShaders;
    std::unordered_map<FixedPixelKey, std::pair<GLuint, uint32_t>, KeyHash> FixedPixelShaders;
    // Programs by vertex shader id, pixel shader id and whether they carry the wrap geometry stage.
    using ProgramKey = std::tuple<uint32_t, uint32_t, bool>;
    std::map<ProgramKey, Program> Programs;
    GLuint WrapGs = 0;  // the wrap geometry shader, compiled on first need
    uint32_t NextShaderId = 1;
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
    GLuint BoundElementBuffer = 0;
    GLuint ProbeVs = 0, ProbeFs = 0;  // minimal partners for link checks of new shaders
    friend class TextureStore;
};

}  // namespace gfx
