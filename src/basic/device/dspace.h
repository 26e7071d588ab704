#pragma once
// DSpace: the drawing device wrapper. One object, DS, made by the application's start-up; every
// renderer draws through it. It owns the device (platform/gfx), the back buffer and depth surface,
// the shader tables, the light slots, the texture and mesh lists, and wraps states, transforms,
// viewports, scenes, buffer creation and locking, the lost-device reset with the device resources,
// gamma, the three-head viewports and the video-memory budgets.
#include <cstdint>
#include <map>
#include <string>

#include "basic/device/cache_item.h"
#include "basic/device/dlight.h"
#include "basic/device/ds_resource.h"
#include "basic/device/intrusive_list.h"
#include "basic/math/frustum.h"
#include "basic/math/matrix.h"
#include "platform/gfx/gfx_device.h"

class DMesh;
class DTexture;
class SystemWindow;

// Display modes (DSpace::Mode, the setting Display_Mode).
inline constexpr int32_t DM_FULL16 = 0;
inline constexpr int32_t DM_FULL32 = 1;
inline constexpr int32_t DM_WINDOW = 2;

inline constexpr int PathSize = 1300;
inline constexpr int FormatRows = 16;  // rows of the texture pixel-format table
inline constexpr int ReducedFormatRows = 13;  // the rows the reduced program knows

// Capability bits of GetAdapterCaps and the setting Display_Flags.
inline constexpr uint32_t CapTrilinear = 1u << 0;
inline constexpr uint32_t CapAnisotropic = 1u << 1;
inline constexpr uint32_t CapBumpMapping = 1u << 2;
inline constexpr uint32_t CapFourTextureShaders = 1u << 3;
inline constexpr uint32_t CapShadowMaps = 1u << 4;
inline constexpr uint32_t CapRenderTargetEffects = 1u << 15;
inline constexpr uint32_t CapStencilShadows = 1u << 16;

// The per-frame drawing counters.
struct FrameCounters {
    enum { Triangles = 0, Lines, Points, WorldMatrices, SceneNodes, User0, User1, User2, User3, Count };
    int32_t Values[Count] = {};

    void Clear() { *this = FrameCounters{}; }
    // The component-wise maximum of the first seven counters with another record.
    void MaxWith(const FrameCounters& other);
};

// Case-insensitive ordering for the name caches.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class DSpace {
public:
    DSpace();
    ~DSpace();
    DSpace(const DSpace&) = delete;
    DSpace& operator=(const DSpace&) = delete;

    // ---- creation, reset and frames -------------------------------------------------------------
    // Makes the device on the window (adapter, back-buffer size, display mode DM_*, with a depth
    // buffer or not), falling back through lower refresh rates and finally 1024 x 768. Always returns
    // true: every failure ends the program through the failure reports. In dedicated mode (see
    // SetBackEnd) the device draws nothing and needs no display.
    bool Create(SystemWindow* window, uint32_t adapter, int32_t width, int32_t height, int32_t mode, bool wantZBuffer);
    // Chooses the back end of the next Create (default: OpenGL).
    static void SetBackEnd(gfx::BackEnd backEnd);
    static gfx::BackEnd GetBackEnd();
    void CheckMode(int32_t width, int32_t height, int32_t mode, bool wantZBuffer);
    void InitDeviceState(bool hasZBuffer);
    void CreateShaders();
    // After a lost device, when the device reports that it can be reset: release every resource,
    // reset with PresentParams, re-create and restore every resource. The arguments are not used.
    void Reset(int32_t width, int32_t height);
    // A display-mode change: computes the new mode and presentation parameters and makes the device
    // lost, so that the main loop's reset pass applies the new mode.
    void ChangeMode(int32_t width, int32_t height, int32_t mode);
    // Releases everything (meshes, textures, lights, shaders, surfaces, device). Resources in the
    // global list are their owners' to free.
    void Destroy();
    // The device's cooperative level (Ok, DeviceLost, DeviceNotReset).
    gfx::Code TestCooperativeLevel();

    void BeginScene(bool clear);
    void EndScene();
    void Present();
    void ClearZBuffer();
    void SetGamma(float gamma);
    void SelectHead(int32_t head);
    static uint32_t GetAdapterCaps(gfx::System* d3d, uint32_t adapter);

    // ---- states ---------------------------------------------------------------------------------
    gfx::Code SetRenderState(uint32_t state, uint32_t value);
    gfx::Code GetRenderState(uint32_t state, uint32_t* value);
    gfx::Code SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    gfx::Code SetSamplerState(uint32_t stage, uint32_t type, uint32_t value);
    gfx::Code SetMaterial(const gfx::Material* material);
    gfx::Code SetTexture(uint32_t stage, gfx::BaseTexture* texture);
    // Colour (alpha) operation of a stage with its first, second and third (ARG0) arguments; an
    // argument of -1 is left unchanged.
    void SetColorOp(uint32_t stage, uint32_t op, int32_t first = -1, int32_t second = -1, int32_t third = -1);
    void SetAlphaOp(uint32_t stage, uint32_t op, int32_t first = -1, int32_t second = -1, int32_t third = -1);
    void SetAddressMode(uint32_t stage, uint32_t mode);
    // A negative filter means the default: anisotropic on stages 0 and 1 when Anisotropic, else linear.
    void SetFilter(uint32_t stage, int32_t filter);
    // A negative filter means linear on stages 0 and 1 when Trilinear, else point.
    void SetMipFilter(uint32_t stage, int32_t filter);
    void SetTexCoordIndex(uint32_t stage, uint32_t index);
    void SetTextureFactor(uint32_t color);
    void SetColorWrite(bool on);
    // Nothing when the device has no depth format.
    void SetZBuffer(bool enable, bool write);
    // The program's blend modes 1..14; any other turns blending off.
    void SetBlendMode(int32_t mode);
    void DisableStage(uint32_t stage);
    gfx::Code SetViewport(const gfx::Viewport* viewport);
    gfx::Code GetViewport(gfx::Viewport* viewport);

    // ---- geometry -------------------------------------------------------------------------------
    void SetFVF(uint32_t fvf);
    void SetStream(uint32_t stream, DSVertexBuffer* buffer, uint32_t stride);
    void SetIndices(DSIndexBuffer* buffer);
    gfx::Code DrawPrimitive(uint32_t type, uint32_t vtx0, uint32_t faceCount);
    gfx::Code DrawIndexedPrimitive(uint32_t type, uint32_t vtx0, uint32_t vtxCount, uint32_t idx0, uint32_t faceCount);

    // ---- shaders --------------------------------------------------------------------------------
    void UseVertexShader(int i);
    void UsePixelShader(int i);
    gfx::Code SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count);
    gfx::Code SetPixelShaderConstant(uint32_t reg, const float* data, uint32_t count);
    void UploadShaderMatrices();
    void UploadShaderLights(const gfx::Material& material);
    // Chooses the key and fill lights among the enabled directional lights and uploads their
    // directions (called by the lights themselves).
    void SelectShaderLights();

    // ---- transforms -----------------------------------------------------------------------------
    // Returns the new count of world matrices set this frame.
    int32_t SetWorld(const Matrix& matrix);
    void SetView(const Matrix& matrix);
    void SetProjection(const Matrix& matrix);
    const Matrix& GetInverseWorld();
    const Matrix& GetInverseView();  // also refreshes CameraPos
    const Matrix& GetViewProj();
    const Matrix& GetInverseViewProj();
    const Matrix& GetWorldViewProj();
    const Frustum& GetFrustum();
    // Transforms the point (by world x view x projection when matrix is none) and divides by w.
    // Bits: 0 when -1 <= x < 1, 1 when -1 <= y < 1, 2 when 0 <= z < 1; 0 when 1/w is not above 0.
    // With toScreen, x and y become viewport pixels.
    int ProjectPoint(const Vec3& point, Vec3* out, const Matrix* matrix, float* outInvW, bool toScreen);

    // ---- resources and video memory -------------------------------------------------------------
    DSVertexBuffer* CreateVertexBuffer(uint32_t fvf, uint32_t stride, uint32_t count, const void* data, uint32_t usage,
                                       uint32_t pool);
    DSIndexBuffer* CreateIndexBuffer(uint32_t count, const void* data, uint32_t usage, uint32_t pool);
    gfx::Code LockVertexBuffer(DSVertexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags);
    gfx::Code LockIndexBuffer(DSIndexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags);
    gfx::Code CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, gfx::Texture** texture);
    gfx::Code CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                gfx::CubeTexture** texture);
    gfx::Code CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, gfx::Surface** surface);
    gfx::Code CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, bool lockable,
                                 gfx::Surface** surface);
    gfx::Code CreateRenderTargetSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        bool lockable, gfx::Surface** surface);
    gfx::Code CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        bool discard, gfx::Surface** surface);
    gfx::Code CreateDepthSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, bool discard,
                                 gfx::Surface** surface);
    bool FreeVideoMemory(int32_t& step);
    void TrimCaches();
    void FreeUnused();
    // Defined with the textures and meshes (basic/texture, basic/mesh).
    DTexture* GetTexture(const char* name);
    DMesh* FindMesh(const char* name);
    // Saves the back buffer (defined with the screenshots).
    bool SaveScreenshot(const char* fileName, const gfx::Rect* rect);

    // ---- data -----------------------------------------------------------------------------------
    char TexturePath[PathSize] = {};
    char MeshPath[PathSize] = {};
    char ExtraPath[PathSize] = {};
    int32_t TexQuality = 0;
    int32_t MeshDetail = 0;
    bool ManagedPool = false;
    int32_t TextureBudget = 0;
    int32_t MeshBudget = 0;
    SystemWindow* Window = nullptr;
    uint32_t Adapter = 0;
    int32_t TripleHead = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    float Aspect = 0.0f;
    float ScaleX = 0.0f;
    float ScaleY = 0.0f;
    int32_t Head = 0;
    gfx::Viewport Viewport{};
    int32_t Mode = 0;
    uint32_t DisplayFormat = 0;
    uint32_t ZBufferFormat = 0;
    bool TrueColor = false;
    bool HasStencil = false;
    gfx::PresentParameters PresentParams{};
    bool HardwareTnL = false;
    bool FourTextureShaders = false;
    bool ShadowMaps = false;
    bool StencilShadows = false;
    bool BumpMapping = false;
    bool FixedFunctionBump = false;
    uint32_t MaxTextureWidth = 0;
    uint32_t MaxTextureHeight = 0;
    bool SquareTextures = false;
    bool FormatSupported[FormatRows] = {};
    bool Trilinear = false;
    bool Anisotropic = false;
    bool FloatShadowMaps = false;
    bool TwoSidedStencil = false;
    bool BigPoints = false;
    bool RenderTargetEffects = false;
    gfx::System* D3D = nullptr;
    gfx::Device* Device = nullptr;
    gfx::Surface* BackBuffer = nullptr;
    gfx::Surface* ZBuffer = nullptr;
    bool Lost = false;
    bool ShaderSupport = false;
    bool ShadersRefused = false;  // the reduced shader tables could not be made (kept over resets)
    bool DirectX9Class = false;
    gfx::VertexDeclaration* VertexDecls[20] = {};
    gfx::VertexShader* VertexShaders[20] = {};
    gfx::PixelShader* PixelShaders[19] = {};
    IntrusiveList<DCacheItem> Textures;  // DTexture items, least recently used first
    std::map<std::string, DTexture*, NameLess> TextureCache;
    IntrusiveList<DCacheItem> Meshes;  // DMesh items, least recently used first
    // The shared buffers the stencil shadow volumes are built in (made by the meshes on first need,
    // released by Destroy while the device still exists).
    DSVertexBuffer* ShadowVolumeVertices = nullptr;
    DSIndexBuffer* ShadowVolumeIndices = nullptr;
    DLight* Lights[100] = {};
    IntrusiveList<DLight> EnabledLights;
    DLight* KeyLight = nullptr;
    DLight* FillLight = nullptr;
    bool InScene = false;
    bool FrameParity = false;
    bool ResetTiming = false;
    // The scenes' environment map: LargeRange lets a battle see five times farther (500,000 units);
    // EnvMapRefresh asks the scene to draw its environment map anew (set by a battle's build and by
    // every reset, cleared by the scene once drawn); with EnvMapEveryFrame each Present asks again, so
    // the map follows the eye every frame. Nothing turns LargeRange or EnvMapEveryFrame on by itself.
    bool LargeRange = false;
    bool EnvMapRefresh = false;
    bool EnvMapEveryFrame = false;
    FrameCounters Counters;

    Matrix World{};
    Matrix View{};
    Matrix Projection{};
    Vec3 CameraPos{};

private:
    void CreateDeviceWithFallback(bool wantZBuffer);
    void CreateReducedShaders();
    void ReleaseShaders();

    Matrix InverseWorld{}, InverseView{}, ViewProj{}, InverseViewProj{}, WorldViewProj{};
    Frustum FrustumCache{};
    bool InverseWorldValid = false, InverseViewValid = false, ViewProjValid = false, InverseViewProjValid = false,
         WorldViewProjValid = false, FrustumValid = false;
    uint32_t MaxBlendStages = 0;
    uint32_t MaxAnisotropy = 1;
};

// The program's single device wrapper.
extern DSpace* DS;

// The texture pixel formats of the texture table's 16 rows (the texture module's table uses them).
extern const uint32_t TexPixFormatCodes[FormatRows];
