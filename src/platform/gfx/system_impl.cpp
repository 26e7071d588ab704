// The Direct3D-object stand-in: one adapter (the OpenGL driver, or nothing for the null back end),
// its display mode and capabilities, format and device-type checks, and device creation. Also the
// faults that tests inject.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/gfx/device_impl.h"
#include "platform/gfx/gfx_image.h"

namespace gfx {

// The function-local static is built on the first call, so the initialisation order of other
// statics does not matter. Callers get a reference to one shared object. The queries below read it
// each time they run, so a change also affects systems that already exist.
TestFaults& Faults()
{
    static TestFaults faults;
    return faults;
}

// Assigning a fresh value clears the hooks and overrides together, while references obtained
// earlier from Faults() stay valid.
void ResetTestFaults() { Faults() = TestFaults{}; }

// One writable set of limits for the process. GetDeviceCaps reads it for the OpenGL back end, and
// the null back end uses a default-constructed set instead.
DriverLimits& OpenGLDriverLimits()
{
    static DriverLimits limits;
    return limits;
}

// Works in three layers whose order matters: the full device's values, then the cuts for the
// reduced model, then the test hook. The whole structure is cleared first, so anything a caller
// wants to add must be written after this call.
void FillStandInCaps(Caps& c, const DriverLimits& limits, DeviceModel model)
{
    c = Caps{};
    c.DeviceType = DeviceType::HAL;
    c.DevCaps = CapsBits::DevHwTransformAndLight;
    c.TextureCaps = CapsBits::TexAlpha | CapsBits::TexCubeMap | CapsBits::TexMipMap;
    c.TextureFilterCaps = CapsBits::FilterMinPoint | CapsBits::FilterMinLinear | CapsBits::FilterMipPoint |
                          CapsBits::FilterMipLinear | CapsBits::FilterMagPoint | CapsBits::FilterMagLinear;
    // A driver limit of 0 or 1 means no anisotropic filtering: the bits stay clear and
    // MaxAnisotropy is reported as 1. A limit of 16 sets both bits and is reported as 16.
    if (limits.MaxAnisotropy > 1)
        c.TextureFilterCaps |= CapsBits::FilterMinAnisotropic | CapsBits::FilterMagAnisotropic;
    // Copied after the anisotropic bits are decided, so that cube textures report them too.
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.TextureOpCaps = 0x03FFFFFF;  // every operation, DOTPRODUCT3 included
    c.StencilCaps = 0x1FF;  // every operation and two-sided stencil
    c.MaxTextureWidth = c.MaxTextureHeight = limits.MaxTextureSize;
    c.MaxAnisotropy = limits.MaxAnisotropy > 1 ? limits.MaxAnisotropy : 1;
    c.MaxTextureBlendStages = MaxStages;
    c.MaxSimultaneousTextures = MaxStages;
    c.MaxActiveLights = MaxFFLights;
    c.MaxStreams = MaxStreams;
    c.MaxStreamStride = 255;
    c.MaxPrimitiveCount = MaxPrimitivesPerDraw;
    c.MaxVertexIndex = 0xFFFFFF;
    c.VertexShaderVersion = VertexShaderVersion(2, 0);
    c.MaxVertexShaderConst = VsConstRegisters;
    c.PixelShaderVersion = PixelShaderVersion(2, 0);
    c.MaxPointSize = limits.MaxPointSize;
    c.NumSimultaneousRTs = 1;
    // The reduced model overrides only these four fields. MaxTextureBlendStages, for one, keeps
    // the full device's value.
    if (model == DeviceModel::Reduced) {
        c.VertexShaderVersion = VertexShaderVersion(1, 1);
        c.PixelShaderVersion = PixelShaderVersion(1, 1);
        c.StencilCaps &= ~CapsBits::StencilTwoSided;
        c.MaxSimultaneousTextures = 4;
    }
    // Runs last so that a test can change any field, including those the reduced model has just
    // set.
    if (Faults().AdjustCaps)
        Faults().AdjustCaps(c);
}

// Only the depth-stencil and render-target bits of usage choose a branch. Depth is tested first,
// so a request with both bits is answered as a depth request. With neither bit, the question is
// whether the format can be used as plain colour data.
bool StandInFormatSupported(uint32_t usage, uint32_t resourceType, uint32_t format, DeviceModel model)
{
    // The hook can only refuse. When it returns false, the normal rules below still decide.
    if (Faults().RefuseFormat && Faults().RefuseFormat(usage, resourceType, format))
        return false;
    // These refusals come before usage is looked at, so R32F, for example, is refused both as a
    // texture and as a render target.
    if (model == DeviceModel::Reduced)
        switch (format) {
        // The reduced device has no floating-point and no 16-bit-per-channel formats.
        case Format::G16R16:
        case Format::A16B16G16R16:
        case Format::G16R16F:
        case Format::A16B16G16R16F:
        case Format::R32F:
        case Format::G32R32F:
        case Format::A32B32G32R32F: return false;
        default: break;
        }
    switch (format) {
    // Palettes are not offered (as on most adapters of the DirectX 9 class).
    case Format::P8:
    case Format::A8P8: return false;
    default: break;
    }
    if (usage & Usage::DepthStencil) {
        // Depth surfaces on both devices. Depth textures (2-D, 24-bit depth) only on the reduced one,
        // whose shadow maps render into one and sample it; the full device offers none, so that its
        // shadow maps take the R32F path.
        if (resourceType == ResourceType::Texture)
            return model == DeviceModel::Reduced && (format == Format::D24S8 || format == Format::D24X8);
        // Textures were answered above, so this turns away the remaining kinds, such as cube
        // textures.
        if (resourceType != ResourceType::Surface)
            return false;
        // D16 and D32 are accepted here but not in the texture case above, so they exist only as
        // surfaces.
        return format == Format::D16 || format == Format::D24S8 || format == Format::D24X8 || format == Format::D32;
    }
    // The resource type plays no part here. G16R16F is not in the list, so even the full device
    // refuses it as a target.
    if (usage & Usage::RenderTarget) {
        switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::R5G6B5:
        case Format::A1R5G5B5:
        case Format::X1R5G5B5:
        case Format::A4R4G4B4:
        case Format::A16B16G16R16F:
        case Format::A32B32G32R32F:
        case Format::R32F:
        case Format::A16B16G16R16: return true;
        default: return false;
        }
    }
    // g is read only when GetGlFormat succeeds, which the order of the && ensures. Depth formats
    // are refused here because they must be requested with the depth-stencil usage.
    GlFormat g;
    return GetGlFormat(format, true, g) && !g.Depth;
}

namespace {

// Holds only the back end and the model, both fixed at construction. Adapter 0 is the only one
// accepted by its methods.
class SystemImpl final : public System {
public:
    SystemImpl(BackEnd backEnd, DeviceModel model) : Back(backEnd), Model(model) { }
    // The video system stays started: the window system owns its shutdown, and unloading the
    // OpenGL driver between devices would only cost time.
    ~SystemImpl() override = default;
    // Kept apart from the constructor so that failure can be returned. CreateSystem calls it
    // before handing the object out.
    bool Start()
    {
        // The null back end makes no SDL call here, nor in the mode queries below, so those need
        // no display.
        if (Back == BackEnd::Null)
            return true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "gfx: no video system: %s\n", SDL_GetError());
            return false;
        }
        // Keep the OpenGL library loaded for the process: SDL would unload the driver with the last
        // OpenGL window, and loading it again for every device costs time.
        static const bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
        (void)loaded;
        // The library load only saves time, so its result does not decide whether Start succeeds.
        // The static initialiser runs it at most once per process.
        return true;
    }

    BackEnd GetBackEnd() const override { return Back; }
    DeviceModel GetModel() const override { return Model; }
    uint32_t GetAdapterCount() override { return 1; }

    Code GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) override
    {
        if (!id || adapter != 0)
            return result::InvalidCall;
        // Clears the fields that are not set below, so the caller never sees leftover memory.
        std::memset(id, 0, sizeof(*id));
        std::snprintf(id->Driver, sizeof(id->Driver), "%s", Back == BackEnd::Null ? "null" : "opengl");
        std::snprintf(id->Description, sizeof(id->Description), "%s",
                      Back == BackEnd::Null ? "Null drawing device" : "OpenGL 3.3 drawing device");
        std::snprintf(id->DeviceName, sizeof(id->DeviceName), "%s", "display0");
        id->DeviceId = Faults().AdapterDeviceId;
        return result::Ok;
    }

    Code GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override
    {
        if (!mode || adapter != 0)
            return result::InvalidCall;
        *mode = DisplayMode{1024, 768, 60, Format::X8R8G8B8};
        SDL_DisplayMode dm;
        // dm is read only after SDL has filled it. SDL gives a refresh rate of 0 when it is
        // unknown, and 60 is reported then. On any failure the 1024x768 default stands.
        if (Back == BackEnd::OpenGL && SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0)
            *mode = DisplayMode{uint32_t(dm.w), uint32_t(dm.h), uint32_t(dm.refresh_rate > 0 ? dm.refresh_rate : 60),
                                Format::X8R8G8B8};
        // Applied last, so it overrides both the default and the desktop's rate. Zero means no
        // override.
        if (Faults().DesktopRefreshRate)
            mode->RefreshRate = Faults().DesktopRefreshRate;
        return result::Ok;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t) override
    {
        if (adapter != 0)
            return 0;
        int n = Back == BackEnd::OpenGL ? SDL_GetNumDisplayModes(0) : 0;
        // SDL returns a negative number on error. That and an empty list both become 1, so index 0
        // is always valid for adapter 0.
        return n > 0 ? uint32_t(n) : 1;
    }

    Code EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) override
    {
        if (!mode || adapter != 0 || index >= GetAdapterModeCount(adapter, format))
            return result::InvalidCall;
        SDL_DisplayMode dm;
        // The size and rate come from SDL, but the format is the one the caller asked for, with
        // X8R8G8B8 standing in for 0.
        if (Back == BackEnd::OpenGL && SDL_GetDisplayMode(0, int(index), &dm) == 0) {
            *mode = DisplayMode{uint32_t(dm.w), uint32_t(dm.h), uint32_t(dm.refresh_rate),
                                format ? format : uint32_t(Format::X8R8G8B8)};
            return result::Ok;
        }
        // Reached by the null back end and when SDL cannot describe the mode. It makes the single
        // mode promised by GetAdapterModeCount real.
        return GetAdapterDisplayMode(adapter, mode);
    }

    Code GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) override
    {
        if (!caps || adapter != 0 || deviceType != DeviceType::HAL)
            return result::InvalidCall;
        FillStandInCaps(*caps, Back == BackEnd::OpenGL ? OpenGLDriverLimits() : DriverLimits{}, Model);
        // Must follow FillStandInCaps, which clears the structure.
        caps->AdapterOrdinal = adapter;
        return result::Ok;
    }

    Code CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat,
                         bool) override
    {
        if (adapter != 0 || deviceType != DeviceType::HAL)
            return result::InvalidCall;
        // The two formats are checked separately and need not match: an R5G6B5 back buffer on an
        // X8R8G8B8 display passes.
        auto ok = [](uint32_t f) { return f == Format::X8R8G8B8 || f == Format::A8R8G8B8 || f == Format::R5G6B5; };
        if (!ok(displayFormat) || !ok(backBufferFormat))
            return result::NotAvailable;
        if (Faults().RefuseFormat && Faults().RefuseFormat(0, ResourceType::Surface, displayFormat))
            return result::NotAvailable;
        return result::Ok;
    }

    Code CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t, uint32_t usage, uint32_t resourceType,
                           uint32_t format) override
    {
        if (adapter != 0 || deviceType != DeviceType::HAL)
            return result::InvalidCall;
        return StandInFormatSupported(usage, resourceType, format, Model) ? result::Ok : result::NotAvailable;
    }

    Code CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t, uint32_t,
                                uint32_t depthFormat) override
    {
        if (adapter != 0 || deviceType != DeviceType::HAL)
            return result::InvalidCall;
        // The model can be left to its default because depth surfaces get the same answer on both
        // models.
        return StandInFormatSupported(Usage::DepthStencil, ResourceType::Surface, depthFormat) ? result::Ok
                                                                                               : result::NotAvailable;
    }

    Code CreateDevice(uint32_t adapter, uint32_t deviceType, SystemWindow* focusWindow, uint32_t,
                      PresentParameters* params, Device** device) override
    {
        if (!params || !device || adapter != 0 || deviceType != DeviceType::HAL)
            return result::InvalidCall;
        *device = nullptr;
        // The caller's pointer is already null by now, so this and every later failure leave it
        // null.
        if (Faults().RefuseCreateDevice && Faults().RefuseCreateDevice(*params))
            return result::NotAvailable;
        if (params->EnableAutoDepthStencil &&
            !StandInFormatSupported(Usage::DepthStencil, ResourceType::Surface, params->AutoDepthStencilFormat))
            return result::InvalidCall;
        DeviceImpl* d = Back == BackEnd::Null ? NewNullDevice(*params, focusWindow) : NewGlDevice(*params, focusWindow);
        // Set before Init runs, so that the device knows its model while it starts up.
        d->Model = Model;
        std::string error;
        if (!d->Init(error)) {
            std::fprintf(stderr, "gfx: device creation failed: %s\n", error.c_str());
            // Gives up the only reference. The caller's parameters have not been written yet, so
            // they stay as they were passed.
            d->Release();
            return result::NotAvailable;
        }
        *params = d->Params;
        *device = d;
        // On success the caller owns the device and receives the parameters as the device holds
        // them after Init.
        return result::Ok;
    }

private:
    BackEnd Back;
    DeviceModel Model;
};

}  // namespace

// Returns null if the back end cannot start. Otherwise the caller owns the system and must release
// it.
System* CreateSystem(BackEnd backEnd, DeviceModel model)
{
    auto* s = new SystemImpl(backEnd, model);
    if (!s->Start()) {
        s->Release();
        return nullptr;
    }
    return s;
}

}  // namespace gfx
