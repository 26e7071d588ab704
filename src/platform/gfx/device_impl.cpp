// The drawing device's state model: back buffer, lost device and Reset, scenes, clears and Present,
// targets, states and resource creation, with every call's checks. The draw calls' checks are in
// device_draw.cpp; the back ends' work in gl_device*.cpp and null_device.cpp.
#include "platform/gfx/device_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/gfx_image.h"
#include "platform/window/system_window.h"

namespace gfx {

namespace {
// The light GrowLights puts in every slot that was not set: white diffuse, shining along +z, with
// the other members zero.
Light DefaultLight()
{
    Light l{};
    l.Type = LightType::Directional;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
    return l;
}
constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Render states are 32-bit words, so a float state is stored as its bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes avoids reading a float through an integer pointer.
inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
}  // namespace

// Releases the device's own objects; the resources hold references to the device, so only these are
// left when it goes.
void DeviceImpl::ReleaseOwnObjects()
{
    // Each binding holds a reference of its own. The pointers are nulled as they are released, so
    // nothing here is released twice if the function runs again.
    for (auto& t : Textures)
        if (t) {
            t->Release();
            t = nullptr;
        }
    if (Decl)
        Decl->Release();
    if (VS)
        VS->Release();
    if (PS)
        PS->Release();
    Decl = nullptr;
    VS = nullptr;
    PS = nullptr;
    if (RenderTarget)
        RenderTarget->Release();
    if (DepthSurface)
        DepthSurface->Release();
    // Nulled before ReleaseBackBuffer, which would otherwise find the back buffer still bound and
    // release the binding's reference a second time.
    RenderTarget = DepthSurface = nullptr;
    ReleaseBackBuffer();
}

// The order matters: the back end must run before MakeBackBuffer asks it for storage, and
// DefaultStates comes last because the viewport and scissor take the size MakeBackBuffer settles.
bool DeviceImpl::Init(std::string& error)
{
    // The ramp that changes nothing. Multiplying by 257 repeats the byte in both halves of the
    // 16-bit entry: 0 stays 0, 128 becomes 0x8080 and 255 becomes 0xFFFF.
    for (int i = 0; i < 256; ++i)
        Gamma.red[i] = Gamma.green[i] = Gamma.blue[i] = uint16_t(i * 257);
    if (!StartBackEnd(error))
        return false;
    ApplyWindowMode();
    if (!MakeBackBuffer()) {
        error = "cannot make the back buffer";
        return false;
    }
    DefaultStates();
    return true;
}

// Makes the colour target and, when asked for, the depth surface, and binds both. Each then has
// two references, its creation's and its binding's, which is the 2 Reset allows. Unlike the Create
// calls, this takes no reference on the device: the device owns these objects, and such a
// reference would keep it alive for good.
bool DeviceImpl::MakeBackBuffer()
{
    // A side of 0 becomes 1. The result goes back into Params, from which DefaultStates takes the
    // viewport and Reset tells the caller the real size.
    const uint32_t w = std::max(1u, Params.BackBufferWidth), h = std::max(1u, Params.BackBufferHeight);
    Params.BackBufferWidth = w;
    Params.BackBufferHeight = h;
    auto* store = new TextureStore(this, false, w, h, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    if (store->Init() < 0) {
        delete store;
        return false;
    }
    // The back buffer belongs to the device, so it must not count among the resources the caller
    // has to release: Reset refuses while DefaultResources is above 0. The flag and the counter
    // are changed together so that they agree.
    store->CountsAsDefault = false;
    --DefaultResources;
    // The storage has been made as A8R8G8B8 by now; only the format shown to callers follows
    // Params, with X8R8G8B8 standing for 0.
    store->Format = Params.BackBufferFormat ? Params.BackBufferFormat : Format::X8R8G8B8;
    BackBufferSurface = OwningSurface(store, store->Format);
    BackBufferSurface->Internal = true;
    if (Params.EnableAutoDepthStencil) {
        auto* d =
            new SurfaceImpl(this, SurfaceImpl::Kind::Depth, w, h, Params.AutoDepthStencilFormat, Usage::DepthStencil);
        d->Internal = true;
        // The surface is not yet in AutoDepth here, so a failure releases it directly.
        if (MakeDepthStorage(*d) < 0) {
            d->Release();
            return false;
        }
        AutoDepth = d;
    }
    // The binding's own reference, beside the creation's. SetRenderTarget drops just this one when
    // another target takes its place.
    BackBufferSurface->AddRef();
    RenderTarget = BackBufferSurface;
    if (AutoDepth) {
        AutoDepth->AddRef();
        DepthSurface = AutoDepth;
    }
    FramebufferDirty = true;
    return true;
}

// Wraps a one-level store in a surface that owns it, for targets that have no texture object: the
// back buffer and those of CreateRenderTarget. OwnsStore marks that no texture will free the
// store.
SurfaceImpl* DeviceImpl::OwningSurface(TextureStore* store, uint32_t format)
{
    auto* s = new SurfaceImpl(this, SurfaceImpl::Kind::TextureLevel, store->Width, store->Height, format,
                              Usage::RenderTarget);
    s->Store = store;
    s->OwnsStore = true;
    return s;
}

// Drops the binding's reference only where the back buffer or automatic depth surface is itself
// bound, so a target the caller has set stays bound. The creation's references follow. Reset and
// ReleaseOwnObjects arrive with both bindings already null, which leaves only the second part to
// do.
void DeviceImpl::ReleaseBackBuffer()
{
    if (RenderTarget == BackBufferSurface && RenderTarget) {
        RenderTarget->Release();
        RenderTarget = nullptr;
    }
    if (DepthSurface == AutoDepth && DepthSurface) {
        DepthSurface->Release();
        DepthSurface = nullptr;
    }
    if (BackBufferSurface)
        BackBufferSurface->Release();
    if (AutoDepth)
        AutoDepth->Release();
    BackBufferSurface = AutoDepth = nullptr;
}

// Puts back every state a program can set, for Init and after each Reset. The arrays are written
// directly, not through the setters, so none of the setters' bookkeeping happens on the way and
// everything has to be marked stale at the end. A state added to the device needs its start value
// here, or it would survive a Reset.
void DeviceImpl::DefaultStates()
{
    // Every state not named below starts at 0, which turns switches such as AlphaBlendEnable and
    // FogEnable off.
    std::fill(std::begin(RS), std::end(RS), 0u);
    // Depth testing starts on only if the device made a depth surface of its own.
    RS[RenderState::ZEnable] = Params.EnableAutoDepthStencil ? 1 : 0;
    RS[RenderState::FillMode] = Fill::Solid;
    RS[RenderState::ShadeMode] = Shade::Gouraud;
    RS[RenderState::ZWriteEnable] = 1;
    RS[RenderState::LastPixel] = 1;
    RS[RenderState::SrcBlend] = Blend::One;
    RS[RenderState::DestBlend] = Blend::Zero;
    RS[RenderState::CullMode] = Cull::CCW;
    RS[RenderState::ZFunc] = Cmp::LessEqual;
    RS[RenderState::AlphaFunc] = Cmp::Always;
    RS[RenderState::FogDensity] = FloatBits(1.0f);
    RS[RenderState::FogEnd] = FloatBits(1.0f);
    RS[RenderState::StencilFail] = RS[RenderState::StencilZFail] = RS[RenderState::StencilPass] = StencilOp::Keep;
    RS[RenderState::StencilFunc] = Cmp::Always;
    RS[RenderState::StencilMask] = RS[RenderState::StencilWriteMask] = 0xFFFFFFFFu;
    RS[RenderState::TextureFactor] = 0xFFFFFFFFu;
    RS[RenderState::Clipping] = 1;
    RS[RenderState::Lighting] = 1;
    RS[RenderState::ColorVertex] = 1;
    RS[RenderState::LocalViewer] = 1;
    RS[RenderState::DiffuseMaterialSource] = MaterialSource::Color1;
    RS[RenderState::SpecularMaterialSource] = MaterialSource::Color2;
    RS[RenderState::PointSize] = FloatBits(1.0f);
    RS[RenderState::PointSizeMin] = FloatBits(1.0f);
    RS[RenderState::PointSizeMax] = FloatBits(256.0f);
    RS[RenderState::PointScaleA] = FloatBits(1.0f);
    RS[RenderState::MultisampleAntialias] = 1;
    RS[RenderState::MultisampleMask] = 0xFFFFFFFFu;
    RS[RenderState::ColorWriteEnable] = ColorWrite::All;
    RS[RenderState::BlendOp] = BlendOp::Add;
    RS[RenderState::CcwStencilFail] = RS[RenderState::CcwStencilZFail] = RS[RenderState::CcwStencilPass] =
        StencilOp::Keep;
    RS[RenderState::CcwStencilFunc] = Cmp::Always;
    RS[RenderState::ColorWriteEnable1] = ColorWrite::All;
    RS[RenderState::SrcBlendAlpha] = Blend::One;
    RS[RenderState::DestBlendAlpha] = Blend::Zero;
    RS[RenderState::BlendOpAlpha] = BlendOp::Add;
    for (uint32_t s = 0; s < MaxStages; ++s) {
        uint32_t* t = TSS[s];
        std::fill(t, t + StageState::Count, 0u);
        // Only stage 0 starts on: it multiplies its texture by the current colour and takes alpha
        // from the texture alone. The stages after it stay off until set.
        t[StageState::ColorOp] = s == 0 ? TexOp::Modulate : TexOp::Disable;
        t[StageState::ColorArg1] = TexArg::Texture;
        t[StageState::ColorArg2] = TexArg::Current;
        t[StageState::AlphaOp] = s == 0 ? TexOp::SelectArg1 : TexOp::Disable;
        t[StageState::AlphaArg1] = TexArg::Texture;
        t[StageState::AlphaArg2] = TexArg::Current;
        // Each stage starts with the texture coordinate set of its own number.
        t[StageState::TexCoordIndex] = s;
        t[StageState::ColorArg0] = t[StageState::AlphaArg0] = t[StageState::ResultArg] = TexArg::Current;
    }
    for (uint32_t s = 0; s < MaxSamplers; ++s) {
        uint32_t* p = SS[s];
        std::fill(p, p + SamplerState::Count, 0u);
        p[SamplerState::AddressU] = p[SamplerState::AddressV] = p[SamplerState::AddressW] = Address::Wrap;
        p[SamplerState::MagFilter] = p[SamplerState::MinFilter] = Filter::Point;
        p[SamplerState::MipFilter] = Filter::None;
        p[SamplerState::MaxAnisotropy] = 1;
    }
    // A bound texture holds a reference, so the slots are released one by one and not just
    // cleared.
    for (auto& t : Textures)
        if (t) {
            t->Release();
            t = nullptr;
        }
    for (auto& m : Transforms)
        std::memcpy(m, Identity, sizeof(Identity));
    Mat = Material{};
    Lights.clear();
    LightEnabled.clear();
    EnabledOrder.clear();
    Fvf = 0;
    if (Decl)
        Decl->Release();
    if (VS)
        VS->Release();
    if (PS)
        PS->Release();
    // Nulled after the releases above, so that the next Rebind does not release the old objects
    // again.
    Decl = nullptr;
    VS = nullptr;
    PS = nullptr;
    std::memset(VsConst, 0, sizeof(VsConst));
    std::memset(PsConst, 0, sizeof(PsConst));
    for (auto& s : Streams)
        s = Stream{};
    Indices = nullptr;
    // Viewport and scissor cover the whole back buffer, which is why Params must already hold its
    // final size.
    VP = Viewport{0, 0, Params.BackBufferWidth, Params.BackBufferHeight, 0.0f, 1.0f};
    Scissor = Rect{0, 0, int32_t(Params.BackBufferWidth), int32_t(Params.BackBufferHeight)};
    // Marks everything derived from the states as out of date: the counters by moving on, the
    // flags by being set.
    ++VsVersion;
    ++PsVersion;
    ++FixedVersion;
    ++CommonVersion;
    RasterDirty = BlendDirty = SamplersDirty = FixedKeyDirty = FramebufferDirty = true;
    // One bit for each of sixteen units, in the same numbering as the 1u << sampler of
    // SetSamplerState.
    SamplerDirtyMask = TextureDirtyMask = 0xFFFF;
    ++WorldVersion;
    ++MaterialVersion;
    StatesDefaulted();
}

// ---- lost device, reset, frames ------------------------------------------------------------------------

void DeviceImpl::ForceLost(int pollsWhileLost)
{
    // LostState is 0 for a working device, 1 while lost with Reset refused, and 2 when Reset may
    // be called. With no polls asked for, the device goes straight to 2.
    LostState = pollsWhileLost > 0 ? 1 : 2;
    LostPolls = pollsWhileLost;
}

// Being polled is what moves a lost device on. After ForceLost(2) two calls answer DeviceLost, the
// second of them setting state 2; from the third on the answer is DeviceNotReset, until Reset
// succeeds.
Code DeviceImpl::TestCooperativeLevel()
{
    if (LostState == 1) {
        if (--LostPolls <= 0)
            LostState = 2;
        return result::DeviceLost;
    }
    return LostState == 2 ? result::DeviceNotReset : result::Ok;
}

// Refused while the device is in state 1, but allowed on a device that was never lost, for
// instance to change the size. A default-pool texture that is still bound blocks it too, because
// the binding keeps the texture alive and DefaultStates unbinds only after the checks. Past the
// checks the old back buffer is gone, whether or not a new one can be made.
Code DeviceImpl::Reset(PresentParameters* params)
{
    if (!params || LostState == 1)
        return result::InvalidCall;
    // As in the model: every default-pool resource and every extra reference to the back buffer and
    // the depth surface must be gone first.
    if (DefaultResources > 0 || (BackBufferSurface && BackBufferSurface->References() > 2) ||
        (AutoDepth && AutoDepth->References() > 2)) {
        std::fprintf(stderr, "gfx: Reset refused: %d default-pool resources still exist\n", DefaultResources);
        return result::InvalidCall;
    }
    // The last check before anything is released, so a refused Reset leaves the device as it was.
    if (InScene)
        return result::InvalidCall;
    if (RenderTarget)
        RenderTarget->Release();
    if (DepthSurface)
        DepthSurface->Release();
    // As in ReleaseOwnObjects, the bindings are nulled before ReleaseBackBuffer so that their
    // references are not dropped twice.
    RenderTarget = DepthSurface = nullptr;
    ReleaseBackBuffer();
    Params = *params;
    ApplyWindowMode();
    if (!MakeBackBuffer())
        return result::NotAvailable;
    *params = Params;
    // Needs the new Params and back buffer: ZEnable, the viewport and the scissor come from them.
    DefaultStates();
    // Cleared only once all has worked; a lost device whose back buffer could not be made still
    // counts as lost.
    LostState = 0;
    return result::Ok;
}

// Scenes do not nest. DrawCommon refuses to draw outside one, and Present and Reset refuse to run
// inside one.
Code DeviceImpl::BeginScene()
{
    if (InScene)
        return result::InvalidCall;
    InScene = true;
    return result::Ok;
}

Code DeviceImpl::EndScene()
{
    if (!InScene)
        return result::InvalidCall;
    InScene = false;
    return result::Ok;
}

Code DeviceImpl::Present(const Rect*, const Rect*, SystemWindow*, const void*)
{
    // Tested before the scene, so a program that loses its device in mid-scene hears DeviceLost
    // and not InvalidCall. The arguments are ignored.
    if (LostState)
        return result::DeviceLost;
    if (InScene)
        return result::InvalidCall;
    PresentFrame();
    return result::Ok;
}

Code DeviceImpl::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    // One missing depth surface refuses the whole call: a clear of colour and depth together then
    // clears no colour either.
    if ((flags & (ClearFlags::ZBuffer | ClearFlags::Stencil)) && !DepthSurface)
        return result::InvalidCall;
    // Like a draw, a clear on a lost device succeeds and does nothing.
    if (!LostState)
        ClearTarget(count, rects, flags, color, z, stencil);
    return result::Ok;
}

Code DeviceImpl::GetDeviceCaps(Caps* caps)
{
    if (!caps)
        return result::InvalidCall;
    FillStandInCaps(*caps, Limits, Model);
    return result::Ok;
}

// Answers with the back buffer's size and format, not the desktop's, also in a window.
Code DeviceImpl::GetDisplayMode(uint32_t, DisplayMode* mode)
{
    if (!mode)
        return result::InvalidCall;
    *mode = DisplayMode{Params.BackBufferWidth, Params.BackBufferHeight, Params.FullScreenRefreshRate,
                        Params.BackBufferFormat ? Params.BackBufferFormat : uint32_t(Format::X8R8G8B8)};
    return result::Ok;
}

void DeviceImpl::SetGammaRamp(uint32_t, uint32_t, const GammaRamp* ramp)
{
    if (!ramp)
        return;
    Gamma = *ramp;
    // The ramp counts as identity when the high byte of every entry equals its index; the low byte
    // is not looked at. Entry 128 may be 0x8000, 0x8080 or 0x80FF, so ramps made with i * 256 and
    // with i * 257 both pass.
    GammaIdentity = true;
    for (int i = 0; i < 256; ++i)
        if (Gamma.red[i] >> 8 != i || Gamma.green[i] >> 8 != i || Gamma.blue[i] >> 8 != i)
            GammaIdentity = false;
    GammaChanged();
}

void DeviceImpl::GetGammaRamp(uint32_t, GammaRamp* ramp)
{
    if (ramp)
        *ramp = Gamma;
}

// ---- targets -------------------------------------------------------------------------------------------

Code DeviceImpl::GetBackBuffer(uint32_t, uint32_t index, uint32_t, Surface** surface)
{
    // There is a single back buffer, so any index but 0 is refused.
    if (!surface || index != 0)
        return result::InvalidCall;
    // The caller owns this reference and has to release it before Reset, which refuses when the
    // back buffer has more than two.
    BackBufferSurface->AddRef();
    *surface = BackBufferSurface;
    return result::Ok;
}

Code DeviceImpl::GetRenderTarget(uint32_t index, Surface** surface)
{
    if (!surface || index != 0 || !RenderTarget)
        return result::InvalidCall;
    RenderTarget->AddRef();
    *surface = RenderTarget;
    return result::Ok;
}

namespace {
// Makes slot hold value: the new one's reference is taken before the old one's is dropped, so that
// holding again what is already held is safe.
template <class T, class U> void Hold(T*& slot, U* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

// Holds value in slot unless it is already there; true when the slot changed.
template <class T, class U> bool Rebind(T*& slot, U* value)
{
    if (slot == value)
        return false;
    Hold(slot, value);
    return true;
}
}  // namespace

Code DeviceImpl::SetRenderTarget(uint32_t index, Surface* surface)
{
    if (index != 0 || !surface)
        return result::InvalidCall;
    auto* s = static_cast<SurfaceImpl*>(surface);
    // The kind is tested first, since Store is followed only for a texture level. Plain and depth
    // surfaces are refused, as are levels of textures made without the render target usage.
    if (s->SurfaceKind != SurfaceImpl::Kind::TextureLevel || !s->Store->IsRenderTarget())
        return result::InvalidCall;
    // There is always a colour target to hold: null was refused above, while
    // SetDepthStencilSurface accepts it.
    Hold(RenderTarget, s);
    // As in the model, a new render target resets the viewport to the whole target.
    VP = Viewport{0, 0, s->Width, s->Height, 0.0f, 1.0f};
    FramebufferDirty = true;
    ++CommonVersion;
    return result::Ok;
}

Code DeviceImpl::GetDepthStencilSurface(Surface** surface)
{
    if (!surface)
        return result::InvalidCall;
    *surface = nullptr;
    // No depth surface is an answer of its own, NotFound, with the caller's pointer already null.
    if (!DepthSurface)
        return result::NotFound;
    DepthSurface->AddRef();
    *surface = DepthSurface;
    return result::Ok;
}

Code DeviceImpl::SetDepthStencilSurface(Surface* surface)
{
    auto* s = static_cast<SurfaceImpl*>(surface);
    // A depth surface, or the level of a depth texture (which drawing may then sample).
    if (s && s->SurfaceKind != SurfaceImpl::Kind::Depth && !s->IsDepthTextureLevel())
        return result::InvalidCall;
    // Null unbinds the depth surface; clears of depth or stencil are then refused until another is
    // set.
    Hold(DepthSurface, s);
    FramebufferDirty = true;
    return result::Ok;
}

Code DeviceImpl::SetViewport(const Viewport* v)
{
    if (!v || !RenderTarget)
        return result::InvalidCall;
    // The sums are made in 64 bits, so a large X plus Width cannot wrap round into the target. The
    // depth range is tested as the negation of what is right because every comparison with a NaN
    // is false: written this way a NaN is refused, whereas a test for wrong values would let it
    // through.
    if (v->Width == 0 || v->Height == 0 || uint64_t(v->X) + v->Width > RenderTarget->Width ||
        uint64_t(v->Y) + v->Height > RenderTarget->Height ||
        !(v->MinZ >= 0.0f && v->MaxZ <= 1.0f && v->MinZ <= v->MaxZ))
        return result::InvalidCall;
    VP = *v;
    ++CommonVersion;
    RasterDirty = true;
    return result::Ok;
}

Code DeviceImpl::GetViewport(Viewport* v)
{
    if (!v)
        return result::InvalidCall;
    *v = VP;
    return result::Ok;
}

Code DeviceImpl::SetScissorRect(const Rect* r)
{
    if (!r)
        return result::InvalidCall;
    // Taken as given, without a check against the target's size.
    Scissor = *r;
    RasterDirty = true;
    return result::Ok;
}

Code DeviceImpl::GetScissorRect(Rect* r)
{
    if (!r)
        return result::InvalidCall;
    *r = Scissor;
    return result::Ok;
}

// ---- states -------------------------------------------------------------------------------------------

Code DeviceImpl::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= RenderState::Count)
        return result::InvalidCall;
    // The reduced device has no two-sided stencil: the state is refused and stays off.
    if (state == RenderState::TwoSidedStencilMode && Model == DeviceModel::Reduced)
        return value ? result::InvalidCall : result::Ok;
    // Setting the value a state already has marks nothing stale, so repeated settings cost no new
    // work.
    if (RS[state] == value)
        return result::Ok;
    RS[state] = value;
    // The groups differ in what has to be redone. The first shapes the fixed-function key and its
    // values, the second only the values, the third blending, and the rest falls under
    // RasterDirty. A new state that affects the key or the shader values must be listed above, or
    // the default would mark only the raster state and drawing would go on with old values.
    switch (state) {
    case RenderState::Lighting:
    case RenderState::SpecularEnable:
    case RenderState::FogEnable:
    case RenderState::FogTableMode:
    case RenderState::FogVertexMode:
    case RenderState::ColorVertex:
    case RenderState::LocalViewer:
    case RenderState::NormalizeNormals:
    case RenderState::DiffuseMaterialSource:
    case RenderState::SpecularMaterialSource:
    case RenderState::AmbientMaterialSource:
    case RenderState::EmissiveMaterialSource:
    case RenderState::PointScaleEnable:
    case RenderState::PointSpriteEnable:
    case RenderState::AlphaFunc:
    case RenderState::AlphaTestEnable:
        FixedKeyDirty = true;
        ++FixedVersion;
        ++CommonVersion;
        break;
    case RenderState::Ambient:
    case RenderState::TextureFactor:
    case RenderState::FogColor:
    case RenderState::FogStart:
    case RenderState::FogEnd:
    case RenderState::FogDensity:
    case RenderState::AlphaRef:
    case RenderState::PointSize:
    case RenderState::PointSizeMin:
    case RenderState::PointSizeMax:
    case RenderState::PointScaleA:
    case RenderState::PointScaleB:
    case RenderState::PointScaleC:
        // Only numbers change here, such as a fog colour or an alpha reference, so the key stays
        // as it is.
        ++FixedVersion;
        ++CommonVersion;
        break;
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::BlendOp:
    case RenderState::SeparateAlphaBlendEnable:
    case RenderState::SrcBlendAlpha:
    case RenderState::DestBlendAlpha:
    case RenderState::BlendOpAlpha: BlendDirty = true; break;
    // Depth, stencil, culling and colour mask states, among others, end up here.
    default: RasterDirty = true; break;
    }
    return result::Ok;
}

Code DeviceImpl::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= RenderState::Count || !value)
        return result::InvalidCall;
    *value = RS[state];
    return result::Ok;
}

Code DeviceImpl::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= MaxStages || type >= StageState::Count)
        return result::InvalidCall;
    // As with render states, an equal value returns before the key is marked stale.
    if (TSS[stage][type] == value)
        return result::Ok;
    TSS[stage][type] = value;
    // No stage state is sorted out as value-only: each change marks both the key and the values.
    FixedKeyDirty = true;
    ++FixedVersion;
    return result::Ok;
}

Code DeviceImpl::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= MaxStages || type >= StageState::Count || !value)
        return result::InvalidCall;
    *value = TSS[stage][type];
    return result::Ok;
}

Code DeviceImpl::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    if (sampler >= MaxSamplers || type >= SamplerState::Count)
        return result::InvalidCall;
    if (SS[sampler][type] != value) {
        SS[sampler][type] = value;
        SamplersDirty = true;
        // Notes which sampler changed, so that the others can be left alone: sampler 3 sets bit
        // 0x8.
        SamplerDirtyMask |= 1u << sampler;
    }
    return result::Ok;
}

Code DeviceImpl::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value)
{
    if (sampler >= MaxSamplers || type >= SamplerState::Count || !value)
        return result::InvalidCall;
    *value = SS[sampler][type];
    return result::Ok;
}

Code DeviceImpl::SetTexture(uint32_t stage, BaseTexture* texture)
{
    // The limit is MaxSamplers, not the MaxStages of the stage states: a texture may be bound to
    // any sampler.
    if (stage >= MaxSamplers)
        return result::InvalidCall;
    if (Textures[stage] == texture)
        return result::Ok;
    // The key depends on whether a texture is there and on its type, not on which one it is.
    // Swapping one 2D texture for another leaves the key alone; binding the first, unbinding the
    // last or changing from 2D to cube does not. This is worked out before Hold, which may release
    // the old texture for good.
    const bool kindChanged = !Textures[stage] || !texture || Textures[stage]->GetType() != texture->GetType();
    Hold(Textures[stage], texture);
    if (kindChanged)
        FixedKeyDirty = true;
    SamplersDirty = true;
    TextureDirtyMask |= 1u << stage;
    return result::Ok;
}

Code DeviceImpl::GetTexture(uint32_t stage, BaseTexture** texture)
{
    if (stage >= MaxSamplers || !texture)
        return result::InvalidCall;
    *texture = Textures[stage];
    // An empty slot is a valid answer: the call succeeds with null. Otherwise the caller gets a
    // reference to release.
    if (*texture)
        (*texture)->AddRef();
    return result::Ok;
}

namespace {
// Maps a transform state to its place in Transforms: world 0, view 1, projection 2, and the
// texture matrices from 3 on, so Texture0 is 3 and the next is 4. Any other state gives -1, which
// SetTransform and GetTransform refuse.
int TransformSlot(uint32_t state)
{
    if (state == TransformState::World)
        return 0;
    if (state == TransformState::View)
        return 1;
    if (state == TransformState::Projection)
        return 2;
    if (state >= TransformState::Texture0 && state <= TransformState::Texture7)
        return 3 + int(state - TransformState::Texture0);
    return -1;
}
}  // namespace

Code DeviceImpl::SetTransform(uint32_t state, const float* m)
{
    int slot = TransformSlot(state);
    if (slot < 0 || !m)
        return result::InvalidCall;
    // Sixteen floats of 4 bytes each.
    std::memcpy(Transforms[slot], m, 64);
    // The world matrix has a counter of its own, so that moving one object does not mark the view,
    // projection and other fixed-function values as changed.
    if (slot == 0)
        ++WorldVersion;
    else
        ++FixedVersion;
    return result::Ok;
}

Code DeviceImpl::GetTransform(uint32_t state, float* m)
{
    int slot = TransformSlot(state);
    if (slot < 0 || !m)
        return result::InvalidCall;
    std::memcpy(m, Transforms[slot], 64);
    return result::Ok;
}

Code DeviceImpl::SetMaterial(const Material* m)
{
    if (!m)
        return result::InvalidCall;
    // Renderers set the material before every mesh; the same one again uploads nothing.
    if (std::memcmp(&Mat, m, sizeof(Material)) == 0)
        return result::Ok;
    // The comparison above is of bytes, not of numbers: 0.0 replaced by -0.0 counts as a new
    // material and moves the version on.
    Mat = *m;
    ++MaterialVersion;
    return result::Ok;
}

Code DeviceImpl::GetMaterial(Material* m)
{
    if (!m)
        return result::InvalidCall;
    *m = Mat;
    return result::Ok;
}

// Lights and LightEnabled grow together, so an index that is valid in one is valid in the other.
// Setting light 5 first also makes lights 0 to 4, as default lights that are off. Callers check
// the index against MaxLightIndex beforehand, which bounds how far the vectors can grow.
void DeviceImpl::GrowLights(uint32_t index)
{
    if (index >= Lights.size()) {
        Lights.resize(index + 1, DefaultLight());
        LightEnabled.resize(index + 1, 0);
    }
}

Code DeviceImpl::SetLight(uint32_t index, const Light* l)
{
    // Relies on the light types being numbered in a row from Point to Directional.
    if (!l || index >= MaxLightIndex || l->Type < LightType::Point || l->Type > LightType::Directional)
        return result::InvalidCall;
    GrowLights(index);
    Lights[index] = *l;
    ++FixedVersion;
    FixedKeyDirty = true;
    return result::Ok;
}

Code DeviceImpl::GetLight(uint32_t index, Light* l)
{
    if (!l || index >= Lights.size())
        return result::InvalidCall;
    *l = Lights[index];
    return result::Ok;
}

Code DeviceImpl::LightEnable(uint32_t index, bool enable)
{
    if (index >= MaxLightIndex)
        return result::InvalidCall;
    // As in the model, enabling a light that was never set makes a default white directional light.
    GrowLights(index);
    // Besides saving work, this keeps a light that is enabled twice from standing twice in
    // EnabledOrder.
    if (bool(LightEnabled[index]) == enable)
        return result::Ok;
    LightEnabled[index] = enable;
    // EnabledOrder lists the lights in the order they were turned on, not by index: enabling 3 and
    // then 1 gives 3, 1. Turning 3 off and on again moves it to the end, giving 1, 3.
    if (enable)
        EnabledOrder.push_back(index);
    else
        EnabledOrder.erase(std::remove(EnabledOrder.begin(), EnabledOrder.end(), index), EnabledOrder.end());
    ++FixedVersion;
    FixedKeyDirty = true;
    return result::Ok;
}

Code DeviceImpl::GetLightEnable(uint32_t index, bool* enable)
{
    // A light beyond those made so far is an error here, not an answer of false.
    if (!enable || index >= Lights.size())
        return result::InvalidCall;
    *enable = LightEnabled[index] != 0;
    return result::Ok;
}

Code DeviceImpl::SetFVF(uint32_t fvf)
{
    // Parsed into a throwaway only to learn whether the FVF is valid; DrawCommon builds the layout
    // it uses at the first draw. An FVF of 0 is let through unparsed.
    VertexLayout test;
    if (fvf && !LayoutFromFvf(fvf, test))
        return result::InvalidCall;
    Fvf = fvf;
    // DrawCommon prefers a declaration over the FVF, so one left bound would keep the new FVF from
    // having any effect.
    if (Decl) {
        Decl->Release();
        Decl = nullptr;
    }
    FixedKeyDirty = true;
    return result::Ok;
}

// A bound declaration hides the FVF, which is then reported as 0. The stored value is kept and
// counts again once the declaration is set to null.
Code DeviceImpl::GetFVF(uint32_t* fvf)
{
    if (!fvf)
        return result::InvalidCall;
    *fvf = Decl ? 0 : Fvf;
    return result::Ok;
}

Code DeviceImpl::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl)
{
    if (!elements || !decl)
        return result::InvalidCall;
    auto* d = new VertexDeclarationImpl;
    // The list carries no count: an element with stream 0xFF ends it and is stored as well. The
    // limit stops the walk through a list without an end: 64 elements and the end are accepted,
    // while a 65th that is not the end is refused.
    for (const VertexElement* e = elements;; ++e) {
        d->Elements.push_back(*e);
        if (e->Stream == 0xFF)
            break;
        if (d->Elements.size() > 64) {
            d->Release();
            return result::InvalidCall;
        }
    }
    if (!LayoutFromDecl(elements, d->Layout)) {
        d->Release();
        return result::InvalidCall;
    }
    // The id is taken only when the layout has proved valid, and the layout carries the same one.
    d->Id = NextShaderId++;
    d->Layout.Id = d->Id;
    *decl = d;
    return result::Ok;
}

Code DeviceImpl::SetVertexDeclaration(VertexDeclaration* decl)
{
    // Null is allowed and makes the FVF count again. Rebinding the current declaration leaves the
    // key alone.
    if (Rebind(Decl, static_cast<VertexDeclarationImpl*>(decl)))
        FixedKeyDirty = true;
    return result::Ok;
}

Code DeviceImpl::SetVertexShader(VertexShader* shader)
{
    // Null takes the shader away. Either way the key is marked stale, unless the same shader was
    // already bound.
    if (Rebind(VS, static_cast<VertexShaderImpl*>(shader)))
        FixedKeyDirty = true;
    return result::Ok;
}

Code DeviceImpl::SetPixelShader(PixelShader* shader)
{
    if (Rebind(PS, static_cast<PixelShaderImpl*>(shader)))
        FixedKeyDirty = true;
    return result::Ok;
}

namespace {
// Whether the registers from start, count of them, lie within a file of n registers.
bool RegisterRange(uint32_t start, uint32_t count, int n)
{
    // Compares with what is left after start instead of adding, so a huge count cannot wrap. With
    // 256 registers, start 250 and count 10 fail because only 6 are left; start 256 with count 0
    // passes.
    return start <= uint32_t(n) && count <= uint32_t(n) - start;
}
}  // namespace

Code DeviceImpl::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    if (!data || !RegisterRange(start, count, VsConstRegisters))
        return result::InvalidCall;
    // A register is four floats, hence 16 bytes for each.
    std::memcpy(VsConst[start], data, size_t(count) * 16);
    // What counts is where the write begins: from VsConstUploaded on, the values are stored but
    // the version stays; below it the version moves on, even if the write runs past that point.
    if (start < uint32_t(VsConstUploaded))
        ++VsVersion;
    return result::Ok;
}

Code DeviceImpl::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count)
{
    if (!data || !RegisterRange(start, count, VsConstRegisters))
        return result::InvalidCall;
    std::memcpy(data, VsConst[start], size_t(count) * 16);
    return result::Ok;
}

Code DeviceImpl::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    if (!data || !RegisterRange(start, count, PsConstRegisters))
        return result::InvalidCall;
    std::memcpy(PsConst[start], data, size_t(count) * 16);
    // Moves on with every write, equal values included.
    ++PsVersion;
    return result::Ok;
}

Code DeviceImpl::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count)
{
    if (!data || !RegisterRange(start, count, PsConstRegisters))
        return result::InvalidCall;
    std::memcpy(data, PsConst[start], size_t(count) * 16);
    return result::Ok;
}

Code DeviceImpl::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    if (stream >= MaxStreams)
        return result::InvalidCall;
    auto* b = static_cast<VertexBufferImpl*>(buffer);
    // DrawCommon subtracts the offset from the size without a sign, so it must not be larger. An
    // offset equal to the size is accepted, but leaves no vertex to draw.
    if (b && offset > b->Desc.Size)
        return result::InvalidCall;
    Streams[stream] = Stream{b, offset, stride};
    return result::Ok;
}

Code DeviceImpl::SetIndices(IndexBuffer* buffer)
{
    Indices = static_cast<IndexBufferImpl*>(buffer);
    return result::Ok;
}

// ---- resource creation ----------------------------------------------------------------------------------

bool DeviceImpl::CheckOutOfMemory()
{
    // Faults() can order a number of failures, and each call uses one up: with 2, the next two
    // creations fail and the third goes ahead. It is therefore asked only after a creation's
    // arguments have been accepted, so that refused calls do not consume any.
    if (Faults().OutOfVideoMemory > 0) {
        --Faults().OutOfVideoMemory;
        return true;
    }
    return false;
}

namespace {
// Makes a buffer whose arguments are checked: OutOfVideoMemory when the fault says so or the back end
// has no room.
template <typename Impl, typename Desc, typename Interface>
Code MakeBuffer(DeviceImpl& dev, const Desc& desc, Interface** buffer)
{
    if (dev.CheckOutOfMemory())
        return result::OutOfVideoMemory;
    auto* b = new Impl(&dev, desc);
    if (b->Made < 0) {
        // A constructor cannot return a code, so the buffer keeps it in Made. It is copied out
        // first because Release may destroy the buffer.
        const Code r = b->Made;
        b->Release();
        return r;
    }
    *buffer = b;
    return result::Ok;
}
}  // namespace

Code DeviceImpl::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** buffer)
{
    // The longest buffer allowed is 1 GiB, that length included.
    if (!buffer || length == 0 || pool > Pool::Scratch || length > (1u << 30))
        return result::InvalidCall;
    *buffer = nullptr;
    return MakeBuffer<VertexBufferImpl>(
        *this, VertexBufferDesc{Format::Unknown, ResourceType::VertexBuffer, usage, pool, length, fvf}, buffer);
}

Code DeviceImpl::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                   IndexBuffer** buffer)
{
    // Unlike a vertex buffer, an index buffer has to name one of the two index formats: DrawCommon
    // takes its index size from that.
    if (!buffer || length == 0 || pool > Pool::Scratch || length > (1u << 30) ||
        (format != Format::Index16 && format != Format::Index32))
        return result::InvalidCall;
    *buffer = nullptr;
    return MakeBuffer<IndexBufferImpl>(*this, IndexBufferDesc{format, ResourceType::IndexBuffer, usage, pool, length},
                                       buffer);
}

namespace {
// The number of levels of a full mip chain down to 1 x 1.
uint32_t FullChainLevels(uint32_t width, uint32_t height)
{
    // Halves the longer side, rounding down, until it is 1: 256 x 64 gives 9 levels, and 5 x 3
    // gives 3 (5, 2, 1).
    uint32_t levels = 1;
    for (uint32_t s = std::max(width, height); s > 1; s >>= 1)
        ++levels;
    return levels;
}

}  // namespace

// The common part of the texture, cube texture and render target creations: checks the format,
// asks for an ordered failure, then makes the storage. On success the caller must wrap the store
// in an object at once, since the device reference taken here is that object's to drop. On failure
// store is null and no reference has been taken.
Code DeviceImpl::MakeStore(bool cube, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                           uint32_t pool, uint32_t resourceType, TextureStore*& store)
{
    store = nullptr;
    if (!StandInFormatSupported(usage, resourceType, format, Model))
        return result::NotAvailable;
    if (CheckOutOfMemory())
        return result::OutOfVideoMemory;
    auto* made = new TextureStore(this, cube, width, height, levels, usage, format, pool);
    if (const Code r = made->Init(); r < 0) {
        // Nothing owns the store yet, so it is deleted here directly.
        delete made;
        return r;
    }
    AddRef();  // the texture's or surface's reference on the device, dropped by its destructor
    store = made;
    return result::Ok;
}

Code DeviceImpl::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool, Texture** texture)
{
    // More levels than a full chain has would be levels below 1 x 1.
    const uint32_t maxSide = Limits.MaxTextureSize;
    if (!texture || width == 0 || height == 0 || width > maxSide || height > maxSide || pool > Pool::Scratch ||
        levels > FullChainLevels(width, height))
        return result::InvalidCall;
    *texture = nullptr;
    // Textures that are drawn into live in the default pool only, and so have to be released
    // before a Reset.
    if ((usage & (Usage::RenderTarget | Usage::DepthStencil)) && pool != Pool::Default)
        return result::InvalidCall;
    // With 0 levels asked for, a render target gets one; a count the caller gives is kept.
    if (usage & Usage::RenderTarget)
        levels = levels == 0 ? 1 : levels;
    if (usage & Usage::DepthStencil) {
        // A depth texture has one level: it is drawn into as a depth surface, never filtered down.
        if (levels > 1 || (usage & Usage::RenderTarget))
            return result::InvalidCall;
        // Turns a request for 0 levels into the single one.
        levels = 1;
    }
    TextureStore* store;
    if (const Code r = MakeStore(false, width, height, levels, usage, format, pool, ResourceType::Texture, store);
        r < 0)
        return r;
    *texture = new TextureImpl(store);
    return result::Ok;
}

Code DeviceImpl::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                   CubeTexture** texture)
{
    // The edge serves as both width and height, so the full chain is that of a square.
    if (!texture || edge == 0 || edge > Limits.MaxTextureSize || pool > Pool::Scratch ||
        levels > FullChainLevels(edge, edge))
        return result::InvalidCall;
    *texture = nullptr;
    if ((usage & Usage::RenderTarget) && pool != Pool::Default)
        return result::InvalidCall;
    TextureStore* store;
    if (const Code r = MakeStore(true, edge, edge, levels, usage, format, pool, ResourceType::CubeTexture, store);
        r < 0)
        return r;
    *texture = new CubeTextureImpl(store);
    return result::Ok;
}

Code DeviceImpl::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t, uint32_t, bool,
                                    Surface** surface)
{
    // The unnamed arguments have no effect on the surface.
    if (!surface || !SurfaceSizeAllowed(width, height))
        return result::InvalidCall;
    *surface = nullptr;
    TextureStore* store;
    if (const Code r = MakeStore(false, width, height, 1, Usage::RenderTarget, format, Pool::Default,
                                 ResourceType::Surface, store);
        r < 0)
        return r;
    *surface = OwningSurface(store, format);
    return result::Ok;
}

Code DeviceImpl::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t, uint32_t, bool,
                                           Surface** surface)
{
    if (!surface || !SurfaceSizeAllowed(width, height))
        return result::InvalidCall;
    *surface = nullptr;
    GlFormat g;
    // The format needs a depth form in OpenGL and must also be one the device offers; either
    // lacking gives NotAvailable.
    if (!GetGlFormat(format, S3tc, g) || !g.Depth ||
        !StandInFormatSupported(Usage::DepthStencil, ResourceType::Surface, format))
        return result::NotAvailable;
    if (CheckOutOfMemory())
        return result::OutOfVideoMemory;
    auto* s = new SurfaceImpl(this, SurfaceImpl::Kind::Depth, width, height, format, Usage::DepthStencil);
    // The surface is counted and given its device reference before the storage is tried. If that
    // fails, Release can undo it all through the destructor, as for a finished surface.
    s->CountsAsDefault = true;
    ResourceCreated(true);
    AddRef();  // the surface's reference on the device, dropped by its destructor
    if (const Code made = MakeDepthStorage(*s); made < 0) {
        s->Release();
        return made;
    }
    *surface = s;
    return result::Ok;
}

Code DeviceImpl::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                             Surface** surface)
{
    if (!surface || !SurfaceSizeAllowed(width, height))
        return result::InvalidCall;
    *surface = nullptr;
    FormatInfo fi = GetFormatInfo(format);
    // Refuses formats that are not known and depth formats, which CreateDepthStencilSurface is
    // for.
    if (!fi.Format || fi.Depth)
        return result::NotAvailable;
    if (Faults().RefuseFormat && Faults().RefuseFormat(0, ResourceType::Surface, format))
        return result::NotAvailable;
    if (CheckOutOfMemory())
        return result::OutOfVideoMemory;
    auto* s = new SurfaceImpl(this, SurfaceImpl::Kind::Plain, width, height, format, 0);
    s->Pool = pool;
    // The pixels of a plain surface are kept in this memory, zeroed so that reading before the
    // first write gives a defined result.
    s->Memory.assign(ImageBytes(format, width, height), 0);
    // Only a surface in the default pool stands in the way of a Reset.
    s->CountsAsDefault = pool == Pool::Default;
    ResourceCreated(s->CountsAsDefault);
    AddRef();
    *surface = s;
    return result::Ok;
}

Code DeviceImpl::UpdateTexture(BaseTexture* source, BaseTexture* destination)
{
    if (!source || !destination || source->GetType() != destination->GetType())
        return result::InvalidCall;
    // Both types are equal by now, and the type decides which class the pointer is cast to:
    // whatever is not a plain texture is taken as a cube.
    TextureStore* s = source->GetType() == ResourceType::Texture ? static_cast<TextureImpl*>(source)->Store
                                                                 : static_cast<CubeTextureImpl*>(source)->Store;
    TextureStore* d = destination->GetType() == ResourceType::Texture
                          ? static_cast<TextureImpl*>(destination)->Store
                          : static_cast<CubeTextureImpl*>(destination)->Store;
    // Copies go one way, from system memory to a default-pool texture that is no render target.
    // The formats must match because levels are copied as they are, without conversion.
    if (s->Format != d->Format || s->Pool != Pool::SystemMem || d->Pool != Pool::Default || d->IsRenderTarget())
        return result::InvalidCall;
    // Levels are matched from the top of the smaller chain, as in the model.
    if (s->Width < d->Width || s->Height < d->Height)
        return result::InvalidCall;
    // Looks for the source level that has the size of the destination's top level. From 256 x 256
    // to 64 x 64 skip becomes 2, so source level 2 fills level 0, level 3 fills level 1, and so
    // on.
    uint32_t skip = 0;
    while (skip < s->Levels && (s->LevelWidth(skip) != d->Width || s->LevelHeight(skip) != d->Height))
        ++skip;
    // No level fits both sides, as with 256 x 256 into 64 x 32.
    if (skip >= s->Levels)
        return result::InvalidCall;
    const uint32_t faces = s->Cube ? 6 : 1;
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t l = 0; l < d->Levels && l + skip < s->Levels; ++l) {
            // The destination's copy in memory is replaced first, then uploaded. Levels that the
            // source chain does not reach stay as they were.
            d->Shadow(f, l) = s->Shadow(f, l + skip);
            d->Upload(f, l);
        }
    return result::Ok;
}

Code DeviceImpl::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    auto* src = static_cast<SurfaceImpl*>(renderTarget);
    auto* dst = static_cast<SurfaceImpl*>(destination);
    // Size and format must be the same, since the rows are copied byte for byte. The destination
    // may be a plain surface or a texture level, but not a depth surface.
    if (!src || !dst || src->SurfaceKind != SurfaceImpl::Kind::TextureLevel || !src->Store->IsRenderTarget() ||
        src->Width != dst->Width || src->Height != dst->Height || src->Format != dst->Format ||
        dst->SurfaceKind == SurfaceImpl::Kind::Depth)
        return result::InvalidCall;
    LockedRect a, b;
    Code hr = src->LockRect(&a, nullptr, Lock::ReadOnly);
    if (hr < 0)
        return hr;
    hr = dst->LockRect(&b, nullptr, 0);
    if (hr >= 0) {
        // Copied row by row because the two pitches may differ; only the bytes that hold pixels
        // are taken.
        const uint32_t rb = RowBytes(src->Format, src->Width), rows = RowCount(src->Format, src->Height);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(b.Bits) + size_t(y) * b.Pitch,
                        static_cast<uint8_t*>(a.Bits) + size_t(y) * a.Pitch, rb);
        dst->UnlockRect();
    }
    // Runs whether or not the destination could be locked, so the source is never left locked. The
    // destination is unlocked only if its own lock succeeded.
    src->UnlockRect();
    return hr;
}

Code DeviceImpl::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destRect,
                             uint32_t filter)
{
    auto* src = static_cast<SurfaceImpl*>(source);
    auto* dst = static_cast<SurfaceImpl*>(destination);
    // Both sides must be texture levels, but only the destination has to be a render target.
    if (!src || !dst || src->SurfaceKind != SurfaceImpl::Kind::TextureLevel ||
        dst->SurfaceKind != SurfaceImpl::Kind::TextureLevel || !dst->Store->IsRenderTarget())
        return result::InvalidCall;
    // No rectangle means the whole surface.
    Rect sr = sourceRect ? *sourceRect : Rect{0, 0, int32_t(src->Width), int32_t(src->Height)};
    Rect dr = destRect ? *destRect : Rect{0, 0, int32_t(dst->Width), int32_t(dst->Height)};
    // The signs are tested before the casts: with left at least 0 and right beyond it, right is
    // positive and can be compared as unsigned. Empty and reversed rectangles are refused too.
    auto bad = [](const Rect& r, uint32_t w, uint32_t h) {
        return r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > w ||
               uint32_t(r.bottom) > h;
    };
    if (bad(sr, src->Width, src->Height) || bad(dr, dst->Width, dst->Height))
        return result::InvalidCall;
    StretchTarget(*src, sr, *dst, dr, filter);
    return result::Ok;
}

Code DeviceImpl::CreateQuery(uint32_t type, Query** query)
{
    // The type is judged before the pointer, so asking with a null query about an unknown type
    // still gives NotAvailable.
    if (type != QueryType::Occlusion && type != QueryType::Event)
        return result::NotAvailable;
    if (Model == DeviceModel::Reduced)  // no queries of any kind
        return result::NotAvailable;
    if (!query)
        return result::Ok;  // the model's way of asking whether the type is supported
    *query = new QueryImpl(this, type);
    return result::Ok;
}

Code DeviceImpl::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                           const Point* points)
{
    auto* src = static_cast<SurfaceImpl*>(source);
    auto* dst = static_cast<SurfaceImpl*>(destination);
    // Goes from a render target to a texture level that is not one, in the same format. Compressed
    // formats are left out because the copy works on single pixels.
    if (!src || !dst || !rects || src->SurfaceKind != SurfaceImpl::Kind::TextureLevel ||
        !src->Store->IsRenderTarget() || dst->SurfaceKind != SurfaceImpl::Kind::TextureLevel ||
        dst->Store->IsRenderTarget() || src->Format != dst->Format || GetFormatInfo(src->Format).Compressed)
        return result::InvalidCall;
    auto inside = [](const Rect& r, uint32_t w, uint32_t h) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= w &&
               uint32_t(r.bottom) <= h;
    };
    // Every rectangle is checked on both surfaces before the first is copied, so a bad one at the
    // end of the list does not leave the destination half written.
    for (uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        // Without points each rectangle lands where it came from. With source 10, 10 to 20, 30 and
        // point 5, 5 the destination is 5, 5 to 15, 25.
        const Point at = points ? points[i] : Point{r.left, r.top};
        const Rect d{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
        if (!inside(r, src->Width, src->Height) || !inside(d, dst->Width, dst->Height))
            return result::InvalidCall;
    }
    std::vector<uint32_t> argb;
    for (uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        const Point at = points ? points[i] : Point{r.left, r.top};
        const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
        // Zeroed for each rectangle: on a lost device nothing is read, and the destination then
        // gets zero pixels, not those of the rectangle before.
        argb.assign(size_t(w) * h, 0);
        if (!LostState)
            ReadTargetRect(*src->Store, src->Face, src->Level, r, argb.data());
        const Rect d{at.x, at.y, at.x + int32_t(w), at.y + int32_t(h)};
        LockedRect locked;
        // A lock that fails ends the call, with the rectangles before it already copied.
        if (const Code hr = dst->LockRect(&locked, &d, 0); hr < 0)
            return hr;
        // Only the destination rectangle is locked, so Bits is its first pixel and rows count from
        // 0. The pixels pass through ARGB and are turned back into the surface's format.
        for (uint32_t y = 0; y < h; ++y)
            RowFromArgb(dst->Format, &argb[size_t(y) * w],
                        static_cast<uint8_t*>(locked.Bits) + size_t(y) * locked.Pitch, w);
        dst->UnlockRect();
    }
    return result::Ok;
}

}  // namespace gfx
