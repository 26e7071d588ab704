// DSpace: creation with the display-mode fallbacks, device state, scenes and presentation, the
// lost-device reset with the device resources, gamma, heads and destruction.
#include "basic/device/dspace.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/render_path.h"
#include "basic/core/settings.h"
#include "basic/device/shader_table.h"

DSpace* DS = nullptr;

// The row number is also the index into FormatSupported, so the order must not change. The last
// three rows, the 16-bit and floating-point ones, are those the reduced program leaves out.
const uint32_t TexPixFormatCodes[FormatRows] = {
    gfx::Format::R5G6B5,       gfx::Format::A4R4G4B4,      gfx::Format::A8R3G3B2,
    gfx::Format::X8R8G8B8,     gfx::Format::A8R8G8B8,      gfx::Format::P8,
    gfx::Format::DXT1,         gfx::Format::DXT2,          gfx::Format::DXT3,
    gfx::Format::DXT4,         gfx::Format::DXT5,          gfx::Format::V8U8,
    gfx::Format::L6V5U5,       gfx::Format::A16B16G16R16F, gfx::Format::A32B32G32R32F,
    gfx::Format::A16B16G16R16,
};

namespace {
// Read when Create makes the graphics system; a change made later leaves an existing device as it
// is.
gfx::BackEnd NextBackEnd = gfx::BackEnd::OpenGL;
}

// Each value is raised on its own, so the result can combine the peaks of different frames: {5, 1,
// ...} with {2, 9, ...} gives {5, 9, ...}.
void FrameCounters::MaxWith(const FrameCounters& other)
{
    for (int i = 0; i < 7; ++i)
        if (other.Values[i] > Values[i])
            Values[i] = other.Values[i];
}

// Names that differ only in case are equivalent here, so an ordered container using this
// comparison holds them as one key.
bool NameLess::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

DSpace::DSpace() = default;
// Does not call Destroy: the device objects are released only by an explicit Destroy, which has to
// come first.
DSpace::~DSpace() = default;

void DSpace::SetBackEnd(gfx::BackEnd backEnd) { NextBackEnd = backEnd; }
gfx::BackEnd DSpace::GetBackEnd() { return NextBackEnd; }

// ---- creation ---------------------------------------------------------------------------------------------

bool DSpace::Create(SystemWindow* window, uint32_t adapter, int32_t width, int32_t height, int32_t mode,
                    bool wantZBuffer)
{
    // The resource list is a function-local static: it exists from the first use on.
    (void)ResourceList();
    // Window and Adapter are stored first because CheckMode and CreateDeviceWithFallback read them
    // from the object.
    Window = window;
    Adapter = adapter;
    // The reduced program makes the reduced device: shader model 1.1 and the reduced format set.
    const bool reduced = ReducedRenderPath();
    D3D = gfx::CreateSystem(NextBackEnd, reduced ? gfx::DeviceModel::Reduced : gfx::DeviceModel::Full);
    if (!D3D)
        AssertFailed(reduced ? "D3D = Direct3DCreate8(D3D_SDK_VERSION)" : "D3D = Direct3DCreate9(D3D_SDK_VERSION)",
                     __FILE__, __LINE__);
    gfx::AdapterIdentifier id;
    if (reduced)
        DXCheck(D3D->GetAdapterIdentifier(Adapter, gfx::EnumNoWhqlLevel, &id),
                "D3D->GetAdapterIdentifier(Adapter, D3DENUM_NO_WHQL_LEVEL, &id)", __FILE__, __LINE__);
    else
        DXCHECK(D3D->GetAdapterIdentifier(Adapter, 0, &id));
    TripleHead = 0;
    // The setting counts only for this device id or in a window; otherwise TripleHead stays 0. It
    // has to be settled before CheckMode, which derives the aspect from it.
    if (id.DeviceId == 0x527 || mode == DM_WINDOW)
        TripleHead = Settings.Display_TripleHead;
    gfx::Caps caps;
    DXCHECK(D3D->GetDeviceCaps(Adapter, gfx::DeviceType::HAL, &caps));
    HardwareTnL = (caps.DevCaps & gfx::CapsBits::DevHwTransformAndLight) != 0;
    CheckMode(width, height, mode, wantZBuffer);
    CreateDeviceWithFallback(wantZBuffer);
    // Must come between the two calls around it: it needs the device, and it sets ShaderSupport
    // and DirectX9Class, from which CreateShaders decides what to make.
    InitDeviceState(wantZBuffer);
    CreateShaders();
    return true;
}

void DSpace::CreateDeviceWithFallback(bool wantZBuffer)
{
    const uint32_t flags =
        HardwareTnL ? gfx::CreateFlags::HardwareVertexProcessing : gfx::CreateFlags::SoftwareVertexProcessing;
    // Each failed attempt takes one step down. From 85 Hz the rates tried are 85, 75, 72, 60 and 0
    // (the default rate), then 1024 x 768. A window starts at rate 0, so its first failure already
    // changes the size. When the width is 1024 already, no step is left and the assertion fails.
    for (;;) {
        // The device gets a copy, so whatever a failed call writes into it does not reach the next
        // attempt. After a success the copy is kept, because Reset uses PresentParams again.
        gfx::PresentParameters pp = PresentParams;
        if (D3D->CreateDevice(Adapter, gfx::DeviceType::HAL, Window, flags, &pp, &Device) >= 0) {
            PresentParams = pp;
            return;
        }
        // Lower the refresh rate step by step, then fall back to 1024 x 768.
        uint32_t& rate = PresentParams.FullScreenRefreshRate;
        if (rate > 75)
            rate = 75;
        else if (rate > 72)
            rate = 72;
        else if (rate > 60)
            rate = 60;
        else if (rate > 0)
            rate = 0;
        else {
            if (Width == 1024)
                AssertFailed("false", __FILE__, __LINE__);
            Settings.Display_Width = 1024;
            Settings.Display_Height = 768;
            Settings.Save(true, false, false, false);
            // Rebuilds PresentParams from the start, with the desktop's refresh rate in full
            // screen, so the rate steps begin again for the new size.
            CheckMode(1024, 768, Mode, wantZBuffer);
        }
    }
}

void DSpace::CheckMode(int32_t width, int32_t height, int32_t mode, bool wantZBuffer)
{
    Width = width;
    Height = height;
    // 1280 x 1024 would give 1.25 but is treated as a 4:3 picture with pixels that are not square.
    Aspect = (width == 1280 && height == 1024) ? 4.0f / 3.0f : float(width) / float(height);
    // The aspect becomes that of a single head: 3072 x 768 gives 4.0, then 1.333.
    if (TripleHead == 2)
        Aspect /= 3.0f;
    // For a 4:3 aspect the factor Aspect * 0.75 is 1 and the scales are plain ratios to 1024 x
    // 768: 1600 x 1200 gives 1.5625 for both. At 1920 x 1080 the factor is 1.333, giving 2.5 and
    // 1.875.
    ScaleX = float(width) * Aspect * 0.75f / 1024.0f;
    ScaleY = float(height) * Aspect * 0.75f / 768.0f;
    gfx::DisplayMode dm;
    DXCHECK(D3D->GetAdapterDisplayMode(Adapter, &dm));
    Mode = mode;
    // Only the two full-screen modes force a format; any other mode takes over the desktop's.
    DisplayFormat = mode == DM_FULL16   ? uint32_t(gfx::Format::R5G6B5)
                    : mode == DM_FULL32 ? uint32_t(gfx::Format::X8R8G8B8)
                                        : dm.Format;
    DXCHECK(D3D->CheckDeviceType(Adapter, gfx::DeviceType::HAL, DisplayFormat, DisplayFormat, Mode == DM_WINDOW));
    TrueColor = DisplayFormat == gfx::Format::A8R8G8B8 || DisplayFormat == gfx::Format::X8R8G8B8;
    ZBufferFormat = 0;
    HasStencil = false;
    // Both tests are needed: the first asks whether the format exists as a depth surface, the
    // second whether it can be used together with a render target of the display format.
    auto accept = [&](uint32_t f) {
        return D3D->CheckDeviceFormat(Adapter, gfx::DeviceType::HAL, DisplayFormat, gfx::Usage::DepthStencil,
                                      gfx::ResourceType::Surface, f) >= 0 &&
               D3D->CheckDepthStencilMatch(Adapter, gfx::DeviceType::HAL, DisplayFormat, DisplayFormat, f) >= 0;
    };
    // Tried for 32-bit display formats only, so a 16-bit mode always ends up with D16 and without
    // stencil.
    if (TrueColor && accept(gfx::Format::D24S8)) {
        ZBufferFormat = gfx::Format::D24S8;
        HasStencil = true;
    }
    if (!ZBufferFormat && accept(gfx::Format::D16))
        ZBufferFormat = gfx::Format::D16;
    if (!ZBufferFormat)
        AssertFailed("ZBufferFormat", __FILE__, __LINE__);
    // Starts from the defaults so that nothing of an earlier mode remains. In a window the refresh
    // rate and the presentation interval keep their default values.
    PresentParams = gfx::PresentParameters{};
    PresentParams.BackBufferWidth = uint32_t(width);
    PresentParams.BackBufferHeight = uint32_t(height);
    PresentParams.BackBufferFormat = DisplayFormat;
    PresentParams.BackBufferCount = 1;
    PresentParams.SwapEffect = gfx::SwapEffect::Discard;
    PresentParams.DeviceWindow = Window;
    PresentParams.Windowed = Mode == DM_WINDOW;
    if (Mode != DM_WINDOW) {
        PresentParams.FullScreenRefreshRate = dm.RefreshRate;
        PresentParams.PresentationInterval = gfx::PresentInterval::Immediate;
    }
    if (wantZBuffer) {
        // ChangeMode reads this flag back to learn whether the device was created with a depth
        // buffer.
        PresentParams.EnableAutoDepthStencil = true;
        PresentParams.AutoDepthStencilFormat = ZBufferFormat;
    }
}

// Every bit starts set except the seven tested here, which are earned one by one. Masking the
// user's flags with the result therefore switches off only features the adapter lacks and leaves
// unrelated bits alone.
uint32_t DSpace::GetAdapterCaps(gfx::System* d3d, uint32_t adapter)
{
    gfx::Caps caps;
    // Without a system or its capabilities the result is 0, which clears the unrelated bits as
    // well.
    if (!d3d || d3d->GetDeviceCaps(adapter, gfx::DeviceType::HAL, &caps) < 0)
        return 0;
    const bool hw = (caps.DevCaps & gfx::CapsBits::DevHwTransformAndLight) != 0;
    // Shader versions count only together with hardware transform and lighting; an adapter without
    // it gets neither level, whatever versions it reports.
    const bool sh11 = hw && caps.VertexShaderVersion >= gfx::VertexShaderVersion(1, 1) &&
                      caps.PixelShaderVersion >= gfx::PixelShaderVersion(1, 1);
    const bool sh20 = hw && caps.VertexShaderVersion >= gfx::VertexShaderVersion(2, 0) &&
                      caps.PixelShaderVersion >= gfx::PixelShaderVersion(2, 0);
    const bool four = caps.MaxSimultaneousTextures >= 4;
    // Asks against X8R8G8B8 rather than the current display format, so the answer does not change
    // with the display mode.
    auto formatOk = [&](uint32_t usage, uint32_t type, uint32_t f) {
        return d3d->CheckDeviceFormat(adapter, gfx::DeviceType::HAL, gfx::Format::X8R8G8B8, usage, type, f) >= 0;
    };
    uint32_t bits = 0xFFFFFFFFu & ~(CapTrilinear | CapAnisotropic | CapBumpMapping | CapFourTextureShaders |
                                    CapShadowMaps | CapRenderTargetEffects | CapStencilShadows);
    if (caps.TextureFilterCaps & gfx::CapsBits::FilterMipLinear)
        bits |= CapTrilinear;
    if (caps.TextureFilterCaps & gfx::CapsBits::FilterMinAnisotropic)
        bits |= CapAnisotropic;
    // Two ways lead here: 1.1 shaders with four textures, or fixed-function blending with three
    // stages, two textures and the dot-product operation. With the second alone, bump mapping
    // works without shaders.
    if ((sh11 && four) || (caps.MaxTextureBlendStages >= 3 && caps.MaxSimultaneousTextures >= 2 &&
                           (caps.TextureOpCaps & gfx::CapsBits::TexOpDotProduct3)))
        bits |= CapBumpMapping;
    if (sh11 && four)
        bits |= CapFourTextureShaders | CapRenderTargetEffects;
    // Shader model 2.0 is enough by itself; model 1.1 also needs four textures and a depth format
    // that can be used as a texture.
    if (sh20 || (sh11 && four && formatOk(gfx::Usage::DepthStencil, gfx::ResourceType::Texture, gfx::Format::D24S8)))
        bits |= CapShadowMaps;
    if ((caps.StencilCaps & gfx::CapsBits::StencilIncr) && (caps.StencilCaps & gfx::CapsBits::StencilDecr) &&
        formatOk(gfx::Usage::DepthStencil, gfx::ResourceType::Surface, gfx::Format::D24S8))
        bits |= CapStencilShadows;
    return bits;
}

// Runs after creation and again in every Reset, so device state that a reset loses belongs here.
// It also puts the budgets, the head and the quality flags back to their starting values.
void DSpace::InitDeviceState(bool hasZBuffer)
{
    // The surfaces fetched here carry references that Reset and Destroy have to release.
    DXCHECK(Device->GetRenderTarget(0, &BackBuffer));
    if (hasZBuffer)
        DXCHECK(Device->GetDepthStencilSurface(&ZBuffer));
    gfx::Caps caps;
    DXCHECK(Device->GetDeviceCaps(&caps));
    MaxTextureWidth = caps.MaxTextureWidth;
    MaxTextureHeight = caps.MaxTextureHeight;
    SquareTextures = (caps.TextureCaps & gfx::CapsBits::TexSquareOnly) != 0;
    const bool hw = (caps.DevCaps & gfx::CapsBits::DevHwTransformAndLight) != 0;
    ShaderSupport = hw && caps.VertexShaderVersion >= gfx::VertexShaderVersion(1, 1) &&
                    caps.PixelShaderVersion >= gfx::PixelShaderVersion(1, 1);
    // The line above computes ShaderSupport from the capabilities again at each reset, so an
    // earlier refusal has to be applied anew. BigPoints and FixedFunctionBump depend on the result
    // and come after it.
    if (ShadersRefused)
        ShaderSupport = false;  // the reduced tables could not be made: the device draws without shaders
    BigPoints = ShaderSupport && caps.MaxPointSize > 200.0f;
    if (ReducedRenderPath()) {
        // The reduced program knows no DirectX 9 class, floating-point shadow maps or two-sided
        // stencil: those flags stay false whatever the card offers.
        DirectX9Class = false;
        FloatShadowMaps = false;
        TwoSidedStencil = false;
    } else {
        DirectX9Class = hw && caps.VertexShaderVersion >= gfx::VertexShaderVersion(2, 0) &&
                        caps.PixelShaderVersion >= gfx::PixelShaderVersion(2, 0);
        const bool r32f = D3D->CheckDeviceFormat(Adapter, gfx::DeviceType::HAL, DisplayFormat, gfx::Usage::RenderTarget,
                                                 gfx::ResourceType::Texture, gfx::Format::R32F) >= 0;
        const bool depthTex =
            D3D->CheckDeviceFormat(Adapter, gfx::DeviceType::HAL, DisplayFormat, gfx::Usage::DepthStencil,
                                   gfx::ResourceType::Texture, gfx::Format::D24S8) >= 0;
        // Floating-point shadow maps are the second choice: a card that offers depth textures
        // leaves this false even when it supports R32F.
        FloatShadowMaps = DirectX9Class && r32f && !depthTex;
        TwoSidedStencil = (caps.StencilCaps & gfx::CapsBits::StencilTwoSided) != 0;
    }
    MaxBlendStages = caps.MaxTextureBlendStages;
    MaxAnisotropy = caps.MaxAnisotropy;
    // The reduced program's table has only the first 13 rows; the rest count as unsupported.
    const int rows = ReducedRenderPath() ? ReducedFormatRows : FormatRows;
    // Runs over all rows, not only the usable ones, so that the rows beyond the reduced table are
    // set to false explicitly.
    for (int i = 0; i < FormatRows; ++i)
        FormatSupported[i] = i < rows && TexPixFormatCodes[i] != 0 &&
                             D3D->CheckDeviceFormat(Adapter, gfx::DeviceType::HAL, DisplayFormat, 0,
                                                    gfx::ResourceType::Texture, TexPixFormatCodes[i]) >= 0;
    ManagedPool = true;
    // Budgets in bytes: 16 * 1024 * 1024 for the meshes and 64 * 1024 * 1024 for the textures.
    MeshBudget = 16777216;
    TextureBudget = 67108864;
    Head = 0;
    Viewport = gfx::Viewport{0, 0, uint32_t(Width), uint32_t(Height), 0.0f, 1.0f};
    Device->SetViewport(&Viewport);
    Device->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Solid);
    Device->SetRenderState(gfx::RenderState::ShadeMode, gfx::Shade::Gouraud);
    Device->SetRenderState(gfx::RenderState::DitherEnable, 1);
    Device->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
    Device->SetRenderState(gfx::RenderState::Lighting, 0);
    Device->SetRenderState(gfx::RenderState::SpecularEnable, 0);
    if (ZBufferFormat) {
        Device->SetRenderState(gfx::RenderState::ZEnable, 0);
        Device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    }
    // A feature is on only when the adapter offers it and the user's flags allow it.
    const uint32_t features = GetAdapterCaps(D3D, Adapter) & Settings.Display_Flags;
    // The scale is reversed: mesh quality 2 gives detail 0, and quality 0 gives detail 2.
    MeshDetail = 2 - Settings.Display_MeshQuality;
    TexQuality = Settings.Display_TexQuality;
    Trilinear = (features & CapTrilinear) != 0;
    Anisotropic = (features & CapAnisotropic) != 0;
    BumpMapping = (features & CapBumpMapping) != 0;
    FixedFunctionBump = BumpMapping && !ShaderSupport;
    FourTextureShaders = (features & CapFourTextureShaders) != 0;
    ShadowMaps = (features & CapShadowMaps) != 0;
    RenderTargetEffects = (features & CapRenderTargetEffects) != 0;
    StencilShadows = (features & CapStencilShadows) != 0;
    // At gamma 1 the device's ramp is left untouched.
    if (Settings.Display_Gamma != 1.0f)
        SetGamma(Settings.Display_Gamma);
    for (uint32_t stage = 0; stage < MaxBlendStages; ++stage) {
        DisableStage(stage);
        // Only stages 0 and 1 get the anisotropic and trilinear filters; the later ones stay at
        // linear filtering with the nearest mip level.
        const bool first = stage < 2;
        const uint32_t filter = first && Anisotropic ? gfx::Filter::Anisotropic : gfx::Filter::Linear;
        Device->SetSamplerState(stage, gfx::SamplerState::MagFilter, filter);
        Device->SetSamplerState(stage, gfx::SamplerState::MinFilter, filter);
        Device->SetSamplerState(stage, gfx::SamplerState::MipFilter,
                                first && Trilinear ? gfx::Filter::Linear : gfx::Filter::Point);
        Device->SetSamplerState(stage, gfx::SamplerState::MaxAnisotropy, MaxAnisotropy);
        Device->SetSamplerState(stage, gfx::SamplerState::AddressU, gfx::Address::Clamp);
        Device->SetSamplerState(stage, gfx::SamplerState::AddressV, gfx::Address::Clamp);
        Device->SetSamplerState(stage, gfx::SamplerState::AddressW, gfx::Address::Clamp);
    }
    Device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    if (ShaderSupport) {
        // Fills vertex constants 0 to 3, one row of four each: all 0, all 1, all 0.5, and three
        // weights that add up to 1. Vertex shaders can rely on them only while no other upload
        // overwrites these registers.
        const float vc[16] = {0, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.2125f, 0.7154f, 0.0721f, 0};
        Device->SetVertexShaderConstantF(0, vc, 4);
        if (!ReducedRenderPath()) {
            const float pc[4] = {0, 0.5f, 1, 2};
            Device->SetPixelShaderConstantF(10, pc, 1);
        }
    }
}

// Called by Create but not by Reset, so the shader objects have to outlive a device reset.
void DSpace::CreateShaders()
{
    if (!ShaderSupport)
        return;
    if (ReducedRenderPath()) {
        CreateReducedShaders();
        return;
    }
    // Without DirectX9Class only the leading entries of both tables are made; code that uses a
    // later entry has to check that flag first.
    const int vsCount = DirectX9Class ? VertexShaderCount : VertexShaderCount11;
    for (int i = 0; i < vsCount; ++i) {
        DXCheck(Device->CreateVertexDeclaration(VertexShaderD[i].Decl, VertexDecls + i),
                "Device->CreateVertexDeclaration(VertexShaderD[i].Decl, VertexDecls + i)", __FILE__, __LINE__);
        DXCheck(Device->CreateVertexShader(VertexShaderD[i].Func, VertexShaders + i),
                "Device->CreateVertexShader(VertexShaderD[i].Func, VertexShaders + i)", __FILE__, __LINE__);
    }
    const int psCount = DirectX9Class ? PixelShaderCount : PixelShaderCount11;
    for (int i = 0; i < psCount; ++i)
        DXCheck(Device->CreatePixelShader(PixelShaderD[i], PixelShaders + i),
                "Device->CreatePixelShader(PixelShaderD[i], PixelShaders + i)", __FILE__, __LINE__);
}

void DSpace::CreateReducedShaders()
{
    // The reduced model's tables: 16 vertex shaders (each made with its declaration, which in the
    // reduced model belongs to the shader) and 15 pixel shaders. An entry that is missing or that the
    // device refuses leaves the program without shaders: every drawing path then takes its
    // fixed-function branch, as on a card without shader support.
    bool complete = true;
    for (int i = 0; i < VertexShaderCount11 && complete; ++i) {
        const VertexShaderDef& def = VertexShaderD[i];
        // The order of the tests matters: a missing table entry ends the chain before the device
        // is handed a null pointer. The first failure also ends this loop and skips the pixel
        // shaders.
        complete = def.Decl && def.Func && Device->CreateVertexDeclaration(def.Decl, VertexDecls + i) >= 0 &&
                   Device->CreateVertexShader(def.Func, VertexShaders + i) >= 0;
        if (!complete)
            LogPrint("Device: vertex shader %d of the reduced table cannot be made; drawing without shaders\n", i);
    }
    for (int i = 0; i < PixelShaderCount11 && complete; ++i) {
        complete = PixelShaderD[i] && Device->CreatePixelShader(PixelShaderD[i], PixelShaders + i) >= 0;
        if (!complete)
            LogPrint("Device: pixel shader %d of the reduced table cannot be made; drawing without shaders\n", i);
    }
    if (!complete) {
        // Drops what was made before the failure: if the device refuses vertex shader 5,
        // declarations 0 to 5 and shaders 0 to 4 already exist.
        ReleaseShaders();
        ShadersRefused = true;
        // InitDeviceState has already run, so the flags it derived from ShaderSupport are
        // corrected here by hand; ShadersRefused makes the next reset reach the same result.
        ShaderSupport = false;
        BigPoints = false;
        FixedFunctionBump = BumpMapping;
    }
}

// Sets each released pointer to none, so it can run after a failed creation and once more in
// Destroy.
void DSpace::ReleaseShaders()
{
    for (auto& d : VertexDecls)
        if (d) {
            d->Release();
            d = nullptr;
        }
    for (auto& s : VertexShaders)
        if (s) {
            s->Release();
            s = nullptr;
        }
    for (auto& s : PixelShaders)
        if (s) {
            s->Release();
            s = nullptr;
        }
}

// ---- reset ------------------------------------------------------------------------------------------------

gfx::Code DSpace::TestCooperativeLevel() { return Device ? Device->TestCooperativeLevel() : gfx::Code(result::Ok); }

namespace {
// Runs one step of the reset on every resource once, in list order. A step may destroy resources (a
// render target frees the draw buffers made after it) or make new ones: a destruction changes the
// list under the walk, which then starts again from the head; the flags keep any resource from being
// stepped twice, and a resource appended during the walk is stepped when the walk reaches it.
template <class Step> void StepEveryResource(Step step)
{
    IntrusiveList<DSResource>& list = ResourceList();
    for (DSResource* r = list.First; r; r = r->Next)
        r->Restored = false;
    for (;;) {
        ResourceListChanged = false;
        bool restarted = false;
        for (DSResource* r = list.First; r; r = r->Next) {
            if (r->Restored)
                continue;
            // Marked before the step, so a restart caused by this very step does not run it again.
            r->Restored = true;
            step(r);
            // Checked before r is used again, since r or its neighbour may have been deleted. With
            // A, B, C in the list and B's step destroying C, the walk restarts, skips A and B and
            // ends.
            if (ResourceListChanged) {
                restarted = true;
                break;
            }
        }
        if (!restarted)
            break;
    }
}
}  // namespace

// Both arguments are ignored: the size and mode come from PresentParams, which CheckMode has
// prepared.
void DSpace::Reset(int32_t, int32_t)
{
    StepEveryResource([](DSResource* r) { r->ReleaseResource(); });
    const bool hadZBuffer = ZBuffer != nullptr;
    // Direct3D refuses a reset while references to the old back buffer or depth surface are held,
    // so both go first. InitDeviceState fetches the new ones, and hadZBuffer tells it whether
    // there is a depth surface to fetch.
    if (ZBuffer) {
        ZBuffer->Release();
        ZBuffer = nullptr;
    }
    if (BackBuffer) {
        BackBuffer->Release();
        BackBuffer = nullptr;
    }
    DXCHECK(Device->Reset(&PresentParams));
    InitDeviceState(hadZBuffer);
    // The device forgot its lights and constants: set the occupied slots again and upload the key and
    // fill light directions anew.
    for (DLight* l : Lights)
        if (l) {
            // Talks to the device directly: DLight::Enable would return at once, because Enabled
            // has not changed, and Apply would select the shader lights again for each enabled
            // light. One selection after the loop is enough.
            Device->SetLight(uint32_t(l->Slot), &l->Light);
            if (l->Enabled)
                Device->LightEnable(uint32_t(l->Slot), true);
        }
    SelectShaderLights();
    // A full pass of its own, so that every resource exists again before the first one restores
    // its contents, which may draw with others.
    StepEveryResource([](DSResource* r) { r->CreateResource(); });
    // Restore pass: the same walk, so a resource destroyed while another is restored restarts it.
    StepEveryResource([](DSResource* r) { r->RestoreResource(); });
    Lost = false;
    FrameParity = false;
    ResetTiming = true;
    // The render targets came back empty: the environment map is drawn again.
    EnvMapRefresh = true;
}

void DSpace::ChangeMode(int32_t width, int32_t height, int32_t mode)
{
    // Only prepares the parameters. The device changes its size at the next Reset, and Lost marks
    // that one is due.
    CheckMode(width, height, mode, PresentParams.EnableAutoDepthStencil);
    Device->ForceLost(0);
    Lost = true;
}

void DSpace::Destroy()
{
    if (Device) {
        for (uint32_t stage = 0; stage < 4; ++stage)
            DisableStage(stage);
        // Bound objects hold references that keep the device alive: unbind them all.
        for (uint32_t stage = 4; stage < 16; ++stage)
            Device->SetTexture(stage, nullptr);
        Device->SetVertexDeclaration(nullptr);
        Device->SetVertexShader(nullptr);
        Device->SetPixelShader(nullptr);
        for (uint32_t stream = 0; stream < 4; ++stream)
            Device->SetStreamSource(stream, nullptr, 0, 0);
        Device->SetIndices(nullptr);
        // Puts the back buffer in place of any texture still bound as render target, so that the
        // texture can be freed. The depth surface below is likewise set to the device's own, or to
        // none.
        if (BackBuffer)
            Device->SetRenderTarget(0, BackBuffer);
        Device->SetDepthStencilSurface(ZBuffer);
    }
    for (DLight*& l : Lights)
        if (l) {
            // l refers to the array entry that Release sets to none, so the pointer is copied
            // first for the delete.
            DLight* light = l;
            light->Release();
            delete light;
        }
    EnabledLights = IntrusiveList<DLight>{};
    KeyLight = FillLight = nullptr;
    if (ShadowVolumeVertices)
        ShadowVolumeVertices->Release();
    if (ShadowVolumeIndices)
        ShadowVolumeIndices->Release();
    ShadowVolumeVertices = nullptr;
    ShadowVolumeIndices = nullptr;
    // Takes the head anew each time instead of following Next, because the item no longer exists
    // after the delete.
    while (DCacheItem* m = Meshes.First) {
        m->Destroy();
        Meshes.Remove(m);
        delete m;
    }
    while (DCacheItem* t = Textures.First) {
        t->Destroy();
        Textures.Remove(t);
        delete t;
    }
    ReleaseShaders();
    if (ZBuffer) {
        ZBuffer->Release();
        ZBuffer = nullptr;
    }
    if (BackBuffer) {
        BackBuffer->Release();
        BackBuffer = nullptr;
    }
    // The device goes after everything made from it, and the graphics system after the device.
    if (Device) {
        Device->Release();
        Device = nullptr;
    }
    if (D3D) {
        D3D->Release();
        D3D = nullptr;
    }
    TextureCache.clear();
}

// ---- frames -----------------------------------------------------------------------------------------------

void DSpace::BeginScene(bool clear)
{
    if (clear)
        Device->Clear(0, nullptr,
                      gfx::ClearFlags::Target | (ZBuffer ? gfx::ClearFlags::ZBuffer | gfx::ClearFlags::Stencil : 0u), 0,
                      1.0f, 0);
    DXCHECK(Device->BeginScene());
    InScene = true;
}

void DSpace::EndScene()
{
    Device->EndScene();
    InScene = false;
}

void DSpace::Present()
{
    // A loss is only recorded here; Lost stays set until a Reset has gone through. The parity
    // below flips whether or not the picture was shown.
    if (Device->Present(nullptr, nullptr, nullptr, nullptr) == result::DeviceLost)
        Lost = true;
    FrameParity = !FrameParity;
    if (EnvMapEveryFrame)
        EnvMapRefresh = true;
}

void DSpace::ClearZBuffer()
{
    // Clears depth alone, to the far value 1.0; colour and stencil keep their contents.
    if (ZBuffer)
        Device->Clear(0, nullptr, gfx::ClearFlags::ZBuffer, 0, 1.0f, 0);
}

void DSpace::SetGamma(float gamma)
{
    // Written as a negation so that NaN is rejected too; zero would divide by zero below.
    if (!(gamma > 0.0f))
        return;
    gfx::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        // The ends stay at 0 and 65535 for every gamma and only the middle moves: with gamma 2,
        // entry 64 becomes sqrt(64 / 255) * 65535, about 32831 instead of 16448.
        const uint16_t v = uint16_t(std::pow(i / 255.0, 1.0 / gamma) * 65535.0);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
    Device->SetGammaRamp(0, gfx::GammaFlags::Calibrate, &ramp);
}

void DSpace::SelectHead(int32_t head)
{
    Head = head;
    gfx::Viewport vp{0, 0, uint32_t(Width), uint32_t(Height), 0.0f, 1.0f};
    // Heads 1 to 3 are the thirds from left to right; any other value shows the whole surface.
    if (head >= 1 && head <= 3) {
        // Multiplies before dividing, so the rounding does not add up: at width 1280 head 3 starts
        // at 2560 / 3 = 853, not at 2 * 426 = 852.
        vp.X = uint32_t((head - 1) * Width / 3);
        vp.Width = uint32_t(Width / 3);
    }
    Viewport = vp;
    Device->SetViewport(&Viewport);
}
