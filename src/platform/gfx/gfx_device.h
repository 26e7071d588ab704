#pragma once
// The drawing device: our stand-in for the Direct3D 9 object and device, on OpenGL 3.3 core (through
// SDL2 and libepoxy) or on a null back end that accepts every call and draws nothing (the dedicated
// server). It keeps the model the renderers are written against: adapter identifier, caps and display
// modes; format and device-type checks; device creation with presentation parameters; scenes, clears
// and Present; render, texture-stage and sampler states; FVF and vertex declarations; vertex and index
// buffers with lock flags; textures, cube textures and surfaces; viewports, transforms, materials and
// lights; shaders with constant registers; the gamma ramp; occlusion queries; back-buffer read-back;
// lost device and Reset.
//
// Every call returns a result::Code (negative = failure) with the values of that model, so callers
// check them with DXCheck. Objects are reference counted: a creation returns one reference, Release
// drops one and frees the object at zero.
//
// Conventions converted in one place (the GL back end's vertex stage): matrices are row-major for row
// vectors, clip-space depth is 0..1, the back buffer's row 0 is its top row and pixel centres lie at
// integer coordinates, as in the model; texture row 0 is the top row of the image.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/gfx/gfx_constants.h"
#include "platform/gfx/gfx_types.h"
#include "platform/system/result_codes.h"

class SystemWindow;
struct SDL_Window;

namespace gfx {

using Code = result::Code;

class Object {
public:
    virtual ~Object() = default;
    uint32_t AddRef() { return ++RefCount; }
    uint32_t Release()
    {
        uint32_t n = --RefCount;
        if (n == 0)
            delete this;
        return n;
    }
    uint32_t References() const { return RefCount; }

protected:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    uint32_t RefCount = 1;
};

class VertexBuffer : public Object {
public:
    // Locks size bytes from offset (size 0 = to the end). Flags: Lock::Discard (the old contents are
    // dropped; dynamic buffers), Lock::NoOverwrite (the caller promises not to touch data in use),
    // Lock::ReadOnly. A range outside the buffer, or a second lock, is InvalidCall.
    virtual Code Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Code Unlock() = 0;
    virtual Code GetDesc(VertexBufferDesc* desc) = 0;
    virtual void PreLoad() { }
};

class IndexBuffer : public Object {
public:
    virtual Code Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Code Unlock() = 0;
    virtual Code GetDesc(IndexBufferDesc* desc) = 0;
    virtual void PreLoad() { }
};

class Surface;

// Base of the 2-D and cube textures (what SetTexture takes).
class BaseTexture : public Object {
public:
    virtual uint32_t GetType() const = 0;  // ResourceType::Texture or ResourceType::CubeTexture
    virtual uint32_t GetLevelCount() const = 0;
    virtual void PreLoad() { }
    // Rebuilds the levels below the top one from it with a box filter (auto-generated mip maps).
    virtual void GenerateMipSubLevels() { }
};

class Texture : public BaseTexture {
public:
    virtual Code GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    virtual Code GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    // The whole level or a rectangle of it; for compressed formats the rectangle is in pixels on
    // 4 x 4 block boundaries and the pitch counts block rows.
    virtual Code LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Code UnlockRect(uint32_t level) = 0;
};

class CubeTexture : public BaseTexture {
public:
    virtual Code GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    virtual Code GetCubeMapSurface(uint32_t face, uint32_t level, Surface** surface) = 0;
    virtual Code LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Code UnlockRect(uint32_t face, uint32_t level) = 0;
};

// A surface: a texture level, a cube face level, a render target, a depth-stencil surface, an
// off-screen plain surface or the back buffer. Locking a render target or the back buffer reads its
// pixels back (rows top first).
class Surface : public Object {
public:
    virtual Code GetDesc(SurfaceDesc* desc) = 0;
    virtual Code LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Code UnlockRect() = 0;
    // The texture that holds this surface (with one more reference), or none.
    virtual BaseTexture* GetContainer() = 0;
};

class Query : public Object {
public:
    virtual uint32_t GetType() const = 0;
    virtual Code Issue(uint32_t flags) = 0;  // Issue::Begin / Issue::End
    // result::Ok with the data (an occlusion query: uint32 pixel count), result::False while it is
    // not ready yet, DeviceLost after a lost device.
    virtual Code GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

class VertexDeclaration : public Object {
public:
    virtual Code GetDeclaration(VertexElement* elements, uint32_t* count) = 0;
};

// Shader code for the stand-in: GLSL text written for the drawing device's conventions (see
// stock_shaders.h for the interface the texts use). Name is shown in failure reports.
struct ShaderCode {
    const char* Name;
    const char* Source;
};

class VertexShader : public Object { };
class PixelShader : public Object { };

// Counters of the device's own work, for tests and benchmarks.
struct DeviceStats {
    uint64_t DrawCalls;
    uint64_t ProgramsBuilt;  // fixed-function programs generated (cache misses)
    uint64_t ProgramSwitches;
    uint64_t BufferUploads;
};

class Device : public Object {
public:
    // ---- lost device and frames ------------------------------------------------------------------
    // Ok; DeviceLost while the device is lost and cannot be reset yet; DeviceNotReset when Reset may
    // be called.
    virtual Code TestCooperativeLevel() = 0;
    // Resets the device with new presentation parameters (size, window mode). InvalidCall while any
    // default-pool resource (buffer, texture, surface, query) still exists, as in the model: the
    // caller releases them first and re-creates them after.
    virtual Code Reset(PresentParameters* params) = 0;
    // Shows the back buffer; DeviceLost when the device is lost.
    virtual Code Present(const Rect* source, const Rect* dest, SystemWindow* window, const void* dirtyRegion) = 0;
    virtual Code BeginScene() = 0;
    virtual Code EndScene() = 0;
    // Clears the current viewport (or the given rectangles) of the render target, depth and stencil.
    virtual Code Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) = 0;
    virtual Code GetDeviceCaps(Caps* caps) = 0;
    virtual Code GetDisplayMode(uint32_t swapChain, DisplayMode* mode) = 0;
    virtual void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp) = 0;
    virtual void GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual Code EvictManagedResources() = 0;

    // ---- targets --------------------------------------------------------------------------------
    virtual Code GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface) = 0;
    virtual Code GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual Code SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual Code GetDepthStencilSurface(Surface** surface) = 0;  // NotFound when there is none
    virtual Code SetDepthStencilSurface(Surface* surface) = 0;
    virtual Code SetViewport(const Viewport* viewport) = 0;
    virtual Code GetViewport(Viewport* viewport) = 0;
    virtual Code SetScissorRect(const Rect* rect) = 0;
    virtual Code GetScissorRect(Rect* rect) = 0;

    // ---- states ---------------------------------------------------------------------------------
    virtual Code SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Code GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual Code SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Code GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual Code SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual Code GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) = 0;
    virtual Code SetTexture(uint32_t stage, BaseTexture* texture) = 0;
    virtual Code GetTexture(uint32_t stage, BaseTexture** texture) = 0;  // with one more reference
    // matrix: 16 floats, row by row (row vectors).
    virtual Code SetTransform(uint32_t state, const float* matrix) = 0;
    virtual Code GetTransform(uint32_t state, float* matrix) = 0;
    virtual Code SetMaterial(const Material* material) = 0;
    virtual Code GetMaterial(Material* material) = 0;
    virtual Code SetLight(uint32_t index, const Light* light) = 0;
    virtual Code GetLight(uint32_t index, Light* light) = 0;
    virtual Code LightEnable(uint32_t index, bool enable) = 0;
    virtual Code GetLightEnable(uint32_t index, bool* enable) = 0;

    // ---- geometry and shaders -------------------------------------------------------------------
    virtual Code SetFVF(uint32_t fvf) = 0;
    virtual Code GetFVF(uint32_t* fvf) = 0;
    virtual Code CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) = 0;
    virtual Code SetVertexDeclaration(VertexDeclaration* decl) = 0;
    // A shader whose text fails to compile or link is refused with InvalidCall; the compiler's log
    // is printed to stderr with the shader's name and is kept for LastShaderLog.
    virtual Code CreateVertexShader(const ShaderCode* code, VertexShader** shader) = 0;
    virtual Code SetVertexShader(VertexShader* shader) = 0;
    virtual Code CreatePixelShader(const ShaderCode* code, PixelShader** shader) = 0;
    virtual Code SetPixelShader(PixelShader* shader) = 0;
    virtual Code SetVertexShaderConstantF(uint32_t startRegister, const float* data, uint32_t vec4Count) = 0;
    virtual Code GetVertexShaderConstantF(uint32_t startRegister, float* data, uint32_t vec4Count) = 0;
    virtual Code SetPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vec4Count) = 0;
    virtual Code GetPixelShaderConstantF(uint32_t startRegister, float* data, uint32_t vec4Count) = 0;
    virtual const char* LastShaderLog() const = 0;

    virtual Code SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual Code SetIndices(IndexBuffer* buffer) = 0;
    virtual Code DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Code DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Draws from the caller's memory; stream 0 is unset afterwards, as in the model.
    virtual Code DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
    virtual Code DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                        const void* indices, uint32_t indexFormat, const void* vertices,
                                        uint32_t stride) = 0;

    // ---- resources ------------------------------------------------------------------------------
    virtual Code CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    VertexBuffer** buffer) = 0;
    virtual Code CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                   IndexBuffer** buffer) = 0;
    // levels 0 = a full chain down to 1 x 1.
    virtual Code CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool, Texture** texture) = 0;
    virtual Code CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                   CubeTexture** texture) = 0;
    virtual Code CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                    uint32_t quality, bool lockable, Surface** surface) = 0;
    virtual Code CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                           uint32_t quality, bool discard, Surface** surface) = 0;
    virtual Code CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                             Surface** surface) = 0;
    // Copies a system-memory texture into a default-pool texture of the same format and size.
    virtual Code UpdateTexture(BaseTexture* source, BaseTexture* destination) = 0;
    // Copies a render target (or the back buffer) into a system-memory surface of the same size.
    virtual Code GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;
    // Copies between render targets and render-target textures, with scaling.
    virtual Code StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destRect,
                             uint32_t filter) = 0;
    virtual Code CreateQuery(uint32_t type, Query** query) = 0;
    // Copies rectangles of a render target (or the back buffer) into a lockable texture level of the
    // same format: rectangle i lands with its top-left corner at points[i] (at the rectangle's own
    // place when points is none). A rectangle that leaves either surface, or another format, is
    // InvalidCall and nothing is copied.
    virtual Code CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                           const Point* points) = 0;

    // ---- the stand-in's own -----------------------------------------------------------------------
    // Makes the device lost, as a display-mode change does: Present and TestCooperativeLevel report
    // DeviceLost (pollsWhileLost times), then DeviceNotReset until Reset succeeds.
    virtual void ForceLost(int pollsWhileLost = 0) = 0;
    virtual bool IsLost() const = 0;
    virtual DeviceStats GetStats() const = 0;
    // True on the null back end, which draws nothing.
    virtual bool IsNull() const = 0;
};

enum class BackEnd { OpenGL, Null };

// The device a system offers. Full: shader model 2.0, every texture format of the stand-in, two-sided
// stencil, occlusion queries. Reduced (the second program's): vertex and pixel shaders 1.1, at most
// four textures a pass, no floating-point or 16-bit-per-channel formats, no two-sided stencil and no
// occlusion queries; everything else alike.
enum class DeviceModel { Full, Reduced };

// The Direct3D-object stand-in: adapters, their modes and capabilities, format checks, devices.
class System : public Object {
public:
    virtual BackEnd GetBackEnd() const = 0;
    virtual DeviceModel GetModel() const = 0;
    virtual uint32_t GetAdapterCount() = 0;
    virtual Code GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) = 0;
    virtual Code GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) = 0;
    virtual Code EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) = 0;
    virtual Code GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) = 0;
    virtual Code CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                 uint32_t backBufferFormat, bool windowed) = 0;
    // NotAvailable when a resource of that type, usage and format cannot be created.
    virtual Code CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                                   uint32_t resourceType, uint32_t format) = 0;
    virtual Code CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                        uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    // Creates the device on the window: the GL back end makes its OpenGL 3.3 core context on it.
    virtual Code CreateDevice(uint32_t adapter, uint32_t deviceType, SystemWindow* focusWindow, uint32_t behaviorFlags,
                              PresentParameters* params, Device** device) = 0;
};

// The stand-in for the Direct3D object's creation: none when the back end cannot start (no video
// system for OpenGL). The null back end always starts and needs neither display nor OpenGL.
System* CreateSystem(BackEnd backEnd, DeviceModel model = DeviceModel::Full);

// Faults injected by tests (and nothing else): refusals and lost devices on demand. The defaults
// inject nothing. ResetTestFaults restores the defaults.
struct TestFaults {
    // Called with the parameters of every CreateDevice; true refuses it with NotAvailable.
    std::function<bool(const PresentParameters&)> RefuseCreateDevice;
    // Called by CheckDeviceFormat and CheckDepthStencilMatch; true refuses with NotAvailable.
    std::function<bool(uint32_t usage, uint32_t resourceType, uint32_t format)> RefuseFormat;
    // Replaces the adapter's PCI device identifier when not 0.
    uint32_t AdapterDeviceId = 0;
    // The next this many resource creations report OutOfVideoMemory.
    int OutOfVideoMemory = 0;
    // Overrides of the reported capabilities (applied after the real ones) when set.
    std::function<void(Caps&)> AdjustCaps;
    // Replaces the desktop's refresh rate that GetAdapterDisplayMode reports when not 0.
    uint32_t DesktopRefreshRate = 0;
    // Devices made while set act as if the OpenGL driver had no S3TC compression (DXT textures are
    // then decompressed on upload).
    bool NoCompressedTextures = false;
    // Called with the name of every shader made; true refuses it with InvalidCall.
    std::function<bool(const char* name)> RefuseShader;
    // Devices made while set present to this OpenGL window instead of the focus window (the
    // program's windows are made by the window system; tests use this to reach the OpenGL path).
    SDL_Window* PresentWindow = nullptr;
};
TestFaults& Faults();
void ResetTestFaults();

}  // namespace gfx
