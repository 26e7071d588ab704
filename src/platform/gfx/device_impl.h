#pragma once
// The drawing device's state model and resources, shared by the OpenGL back end (gl_device.h) and
// the null back end (null_device.cpp, which keeps every state and every resource's memory but issues
// no OpenGL call). Internal to platform/gfx.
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
class SurfaceImpl;
class QueryImpl;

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
void FillStandInCaps(Caps& caps, const DriverLimits& limits, DeviceModel model = DeviceModel::Full);
bool StandInFormatSupported(uint32_t usage, uint32_t resourceType, uint32_t format,
                            DeviceModel model = DeviceModel::Full);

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
    Code Made = result::Ok;  // the outcome of making the back end's storage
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
    Code Made = result::Ok;  // the outcome of making the back end's storage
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
    // Makes the back end's texture: NotAvailable when the format cannot be made, OutOfVideoMemory when the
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
    std::vector<uint8_t> LockedFlags;  // per face x level: LockHeld, with LockReadOnly when locked so
    std::vector<Rect> LockedRects;
    bool CountsAsDefault = false;
    static constexpr uint8_t LockHeld = 1, LockReadOnly = 2;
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
    // A surface of the device (which the caller gives the surface's reference on).
    SurfaceImpl(DeviceImpl* dev, Kind kind, uint32_t width, uint32_t height, uint32_t format, uint32_t usage)
        : Dev(dev), SurfaceKind(kind), Width(width), Height(height), Format(format), Usage(usage)
    { }
    ~SurfaceImpl() override;
    Code GetDesc(SurfaceDesc* desc) override;
    Code LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Code UnlockRect() override;
    BaseTexture* GetContainer() override;
    // The level of a depth texture: usable as the depth surface of drawing.
    bool IsDepthTextureLevel() const { return SurfaceKind == Kind::TextureLevel && Store && Store->Gl.Depth; }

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

// ---- the device ----------------------------------------------------------------------------------------

// One draw call that passed the device's checks, as the back end receives it.
struct DrawCall {
    uint32_t Type;  // PrimitiveType
    uint32_t VertexCount;  // vertices (or indices) the primitives take
    bool Indexed;
    int32_t BaseVertex;
    uint32_t MinIndex, NumVertices;
    uint32_t Start;  // first vertex, or first index when indexed
    const VertexLayout* Layout;
    // Drawing from the caller's memory: the vertices and their stride, the indices and their format.
    const void* UpVertices;
    uint32_t UpStride;
    const void* UpIndices;
    uint32_t UpIndexFormat;
};

// The state model of the device, shared by its back ends: every state, the checks of every call, the
// lost device and Reset, resource counting and the shadow copies of resources. What a back end does
// with a driver (contexts, storage on the graphics card, uploads, drawing, showing the picture) is
// behind the back-end hooks below: GlDevice does it with OpenGL, NullDevice (the dedicated server's)
// does nothing and needs neither display nor OpenGL.
class DeviceImpl : public Device {
public:
    DeviceImpl(const PresentParameters& params, SystemWindow* focus) : Params(params), Focus(focus) { }
    // Makes the back end's context, the back buffer and the default state; false with the reason in error.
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
    Code CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                   const Point* points) override;

    void ForceLost(int pollsWhileLost) override;
    bool IsLost() const override { return LostState != 0; }
    DeviceStats GetStats() const override { return Stats; }

    // ---- the back end's work ------------------------------------------------------------------------------
    // Called only for calls that passed the device's checks, and (drawing, clearing, presenting) only
    // while the device is not lost.
    // Makes the context and reads the driver's limits into Limits and S3tc; false with the reason in error.
    virtual bool StartBackEnd(std::string& error) = 0;
    // Brings the window to the size and mode of Params.
    virtual void ApplyWindowMode() = 0;
    // Forgets what the back end keeps of the states, after they were all set to their defaults.
    virtual void StatesDefaulted() = 0;
    virtual void PresentFrame() = 0;
    virtual void ClearTarget(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                             uint32_t stencil) = 0;
    virtual void GammaChanged() = 0;
    // Copies a rectangle of a texture level into one of a render target (rectangles checked).
    virtual void StretchTarget(SurfaceImpl& source, const Rect& sourceRect, SurfaceImpl& destination,
                               const Rect& destRect, uint32_t filter) = 0;
    virtual Code DrawChecked(const DrawCall& call) = 0;
    // Compiles the text of a caller's shader (InvalidCall with ShaderLog set when it does not compile or
    // link) into out, the back end's handle (0 for none).
    virtual Code BuildShader(bool vertexStage, const char* source, const std::string& name, GLuint& out) = 0;
    // Drops a shader's handle with everything the back end made from it.
    virtual void DeleteShader(bool vertexStage, uint32_t id, GLuint shader) = 0;
    // Storage of buffers: made with their first contents, updated from their shadow copy after a lock.
    virtual Code MakeBufferStorage(GLuint& name, uint32_t size, uint32_t usage, const uint8_t* data) = 0;
    virtual void UploadBuffer(GLuint name, uint32_t size, uint32_t usage, const uint8_t* data, uint32_t offset,
                              uint32_t count, bool whole) = 0;
    virtual void DeleteBufferStorage(GLuint name) = 0;
    // Storage of textures and render targets (the store's format, levels and shadows are set up).
    virtual Code MakeTextureStorage(TextureStore& store) = 0;
    virtual void UploadTextureLevel(TextureStore& store, uint32_t face, uint32_t level) = 0;
    // Reads a render target's level into its (sized) shadow copy.
    virtual void ReadTextureLevel(TextureStore& store, uint32_t face, uint32_t level) = 0;
    // Reads a rectangle (checked) of a render target's level as ARGB pixels, rows top first.
    virtual void ReadTargetRect(TextureStore& store, uint32_t face, uint32_t level, const Rect& rect,
                                uint32_t* argb) = 0;
    virtual void DeleteTextureStorage(TextureStore& store) = 0;
    // Storage of depth-stencil surfaces: NotAvailable when the format cannot be made.
    virtual Code MakeDepthStorage(SurfaceImpl& surface) = 0;
    virtual void DeleteDepthStorage(SurfaceImpl& surface) = 0;
    // Occlusion queries: the counter behind a query, its begin and end, and its count (False while it
    // is not ready yet; 0 when there is no counter).
    virtual void MakeQueryObject(QueryImpl& query) = 0;
    virtual void DeleteQueryObject(QueryImpl& query) = 0;
    virtual void BeginQueryObject(QueryImpl& query) = 0;
    virtual void EndQueryObject(QueryImpl& query) = 0;
    virtual Code QueryCount(QueryImpl& query, uint32_t flags, uint32_t& count) = 0;

    // ---- shared with the resources and the back ends ----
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
    bool CheckOutOfMemory();  // a test fault: true when this creation must fail

    bool S3tc = false;  // the driver takes S3TC-compressed textures
    DeviceModel Model = DeviceModel::Full;  // set by the system before Init
    PresentParameters Params;
    SystemWindow* Focus;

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
    bool FramebufferDirty = true;  // the render target or the depth surface changed
    uint32_t SamplerDirtyMask = 0xFFFF;  // stages whose sampler parameters changed
    uint32_t TextureDirtyMask = 0xFFFF;  // stages whose texture changed
    DriverLimits Limits;  // what the caps report and the creations accept
    uint32_t NextShaderId = 1;  // ids of shaders, declarations and vertex layouts

    std::string ShaderLog;
    DeviceStats Stats{};

protected:
    // Releases the device's own holdings (bound objects, the back buffer and the automatic depth
    // surface). The back ends call it first in their destructors, while their hooks still work.
    void ReleaseOwnObjects();

    int LostState = 0;  // 0 working, 1 lost (polls left in LostPolls), 2 can be reset
    int LostPolls = 0;
    bool InScene = false;
    int DefaultResources = 0;

private:
    void DefaultStates();
    bool MakeBackBuffer();
    void ReleaseBackBuffer();
    void GrowLights(uint32_t index);  // lights up to index exist (default ones where new)
    // Whether a stand-alone surface of this size can be made.
    bool SurfaceSizeAllowed(uint32_t width, uint32_t height) const
    {
        return width != 0 && height != 0 && width <= Limits.MaxTextureSize && height <= Limits.MaxTextureSize;
    }
    // The store of a new texture or render target, after the checks of its format and the injected
    // out-of-memory fault; with the store's reference on the device.
    Code MakeStore(bool cube, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                   uint32_t pool, uint32_t resourceType, TextureStore*& store);
    // A render-target surface that owns its store (a stand-alone render target or the back buffer).
    SurfaceImpl* OwningSurface(TextureStore* store, uint32_t format);
    Code DrawCommon(uint32_t type, uint32_t primitiveCount, bool indexed, int32_t baseVertex, uint32_t minIndex,
                    uint32_t numVertices, uint32_t start, const void* upVertices, uint32_t upStride,
                    const void* upIndices, uint32_t upIndexFormat);

    VertexLayout FvfLayout;
    uint32_t FvfLayoutOf = ~0u;

public:
    // The memory of the last render-target lock, handed to the next one: a lock reads the whole target
    // back (a screenshot or a captured frame every frame), and a fresh buffer each time costs more in
    // allocation and first touches than the read itself.
    std::vector<uint8_t> ReadBackMemory;
};

// The device on the chosen back end, not yet started (DeviceImpl::Init starts it).
DeviceImpl* NewGlDevice(const PresentParameters& params, SystemWindow* focus);
DeviceImpl* NewNullDevice(const PresentParameters& params, SystemWindow* focus);

}  // namespace gfx
