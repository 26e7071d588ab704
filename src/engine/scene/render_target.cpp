#include "engine/scene/render_target.h"

#include <algorithm>
#include <cmath>

#include "basic/app/dapplication.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/render_path.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/texture/texture.h"

namespace {

// The blur quad in the coloured vertex declaration: position, two colours, one texture coordinate.
struct QuadVertex {
    float X, Y, Z;
    uint32_t Colour0, Colour1;
    float U, V;
};
static_assert(sizeof(QuadVertex) == 28);

constexpr int BlurVertexShader = 19;
constexpr int BlurPixelShader = 18;
// The reduced path's blur: two taps (four samples from stages 0 to 3) a quad.
constexpr int ReducedBlurVertexShader = 12;
constexpr int ReducedBlurPixelShader = 13;

}  // namespace

EnvMapTarget::~EnvMapTarget()
{
    delete QuadBuffer;
    QuadBuffer = nullptr;
    ReleaseSurfaces();
    if (SharedDepth)
        SharedDepth->Unref();
    SharedDepth = nullptr;
}

bool EnvMapTarget::Create(DSpace* ds, int32_t width, int32_t height, int32_t pixelFormat, bool ownDepth,
                          EnvMapTarget* sharedDepth)
{
    DS = ds;
    Width = width;
    Height = height;
    PixelFormat = pixelFormat;
    ++RefCount;
    if (sharedDepth && sharedDepth != this) {
        SharedDepth = sharedDepth;
        ++SharedDepth->RefCount;
        OwnDepth = false;
    } else {
        OwnDepth = ownDepth;
    }
    // Every user goes on without the target (no reflections, glow, off-screen view or bubble): the
    // device may refuse the format or the size, the reduced device more often than the full one.
    if (CreateTexture())
        return true;
    LogPrint("Render target of %d x %d (pixel format %d) cannot be made: drawing goes on without it", width, height,
             pixelFormat);
    return false;
}

bool EnvMapTarget::CreateTexture()
{
    if (!DS || Width <= 0 || Height <= 0)
        return false;
    Texture =
        DTexture::CreateBlank(DS, Width, Height, PixelFormat, gfx::Pool::Default, gfx::Usage::RenderTarget, false);
    if (!Texture)
        return false;
    if (result::Failed(Texture->Texture->GetSurfaceLevel(0, &Surface)) || !Surface) {
        Surface = nullptr;
        return false;
    }
    if (SharedDepth) {
        Depth = SharedDepth->Depth;
        if (Depth)
            Depth->AddRef();
    } else if (OwnDepth) {
        if (result::Failed(DS->CreateDepthStencilSurface(uint32_t(Texture->TexWidth), uint32_t(Texture->TexHeight),
                                                         DS->ZBufferFormat, 0, false, &Depth)) ||
            !Depth) {
            Depth = nullptr;
            return false;
        }
    }
    return true;
}

void EnvMapTarget::CreateResource()
{
    // The surfaces are made as by Create; failing after a reset leaves nothing to render into.
    if (!CreateTexture())
        AssertFailed("CreateSurfaces()", __FILE__, __LINE__);
}

void EnvMapTarget::ReleaseSurfaces()
{
    if (Depth)
        Depth->Release();
    Depth = nullptr;
    if (BlurSurface)
        BlurSurface->Release();
    BlurSurface = nullptr;
    if (Surface)
        Surface->Release();
    Surface = nullptr;
    for (DTexture** t : {&BlurTexture, &Texture}) {
        if (*t) {
            (*t)->Destroy();
            delete *t;
        }
        *t = nullptr;
    }
}

bool EnvMapTarget::EnsureTexture()
{
    if (BlurTexture && BlurSurface)
        return true;
    if (!BlurTexture)
        BlurTexture =
            DTexture::CreateBlank(DS, Width, Height, PixelFormat, gfx::Pool::Default, gfx::Usage::RenderTarget, false);
    if (BlurTexture && result::Succeeded(BlurTexture->Texture->GetSurfaceLevel(0, &BlurSurface)) && BlurSurface)
        return true;
    BlurSurface = nullptr;
    if (BlurTexture) {
        BlurTexture->Destroy();
        delete BlurTexture;
    }
    BlurTexture = nullptr;
    // The blur asks again every frame: the refusal is logged once.
    static bool logged = false;
    if (!logged)
        LogPrint("The blur texture of %d x %d cannot be made: targets are not blurred", Width, Height);
    logged = true;
    return false;
}

void EnvMapTarget::BeginRender(bool clear, bool clearAll)
{
    SavedWidth = DS->Width;
    SavedHeight = DS->Height;
    SavedScaleX = DS->ScaleX;
    SavedScaleY = DS->ScaleY;
    DS->Width = Width;
    DS->Height = Height;
    DS->ScaleX = DS->Aspect * 0.75f * float(Width) / 1024.0f;
    DS->ScaleY = DS->Aspect * 0.75f * float(Height) / 768.0f;

    SavedBackBuffer = DS->BackBuffer;
    SavedZBuffer = DS->ZBuffer;
    DS->BackBuffer = Surface;
    DS->ZBuffer = Depth;
    if (result::Succeeded(DS->Device->SetRenderTarget(0, Surface)))
        DS->Device->SetDepthStencilSurface(Depth);

    SavedViewport = DS->Viewport;
    const gfx::Viewport vp{0, 0, uint32_t(Width), uint32_t(Height), 0.0f, 1.0f};
    DS->Viewport = vp;
    DS->SetViewport(&vp);

    if (TheApp) {
        SavedOffscreenPass = TheApp->OffscreenPass;
        TheApp->OffscreenPass = true;
    }
    if (clear) {
        uint32_t flags = gfx::ClearFlags::Target;
        if (clearAll && Depth)
            flags |= gfx::ClearFlags::ZBuffer | (DS->HasStencil ? uint32_t(gfx::ClearFlags::Stencil) : 0u);
        DS->Device->Clear(0, nullptr, flags, 0, 1.0f, 0);
    }
}

void EnvMapTarget::EndRender()
{
    DS->Width = SavedWidth;
    DS->Height = SavedHeight;
    DS->ScaleX = SavedScaleX;
    DS->ScaleY = SavedScaleY;
    DS->BackBuffer = SavedBackBuffer;
    DS->ZBuffer = SavedZBuffer;
    if (result::Succeeded(DS->Device->SetRenderTarget(0, SavedBackBuffer)))
        DS->Device->SetDepthStencilSurface(SavedZBuffer);
    DS->Viewport = SavedViewport;
    DS->SetViewport(&SavedViewport);
    if (TheApp)
        TheApp->OffscreenPass = SavedOffscreenPass;
}

void EnvMapTarget::Draw(float x0, float y0, float x1, float y1, uint32_t colour)
{
    if (!Texture)
        return;
    const bool exact = x1 - x0 == float(Width) && y1 - y0 == float(Height);
    DS->SetFilter(0, exact ? int32_t(gfx::Filter::Point) : int32_t(gfx::Filter::Linear));
    Texture->Draw(x0, y0, x1, y1, colour);
    DS->SetFilter(0, -1);
}

std::vector<float> ComputeBlurWeights(float radius, float strength, int32_t multiple)
{
    std::vector<float> weights;
    // The weight formula divides by radius - 1: a radius of 1 or less has no blur.
    if (!(radius > 1.0f) || !(radius < MaxBlurRadius) || multiple < 1)
        return weights;
    const int32_t n = (int32_t(radius) + multiple - 1) / multiple * multiple;
    weights.resize(size_t(n));
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float x = 1.5f * float(i) / (radius - 1.0f);
        weights[size_t(i)] = float(i) < radius ? std::exp(-x * x) : 0.0f;
        if (i == 0)
            weights[0] *= 0.5f;
        sum += weights[size_t(i)];
    }
    for (float& w : weights)
        w *= strength / (2.0f * sum);
    return weights;
}

void EnvMapTarget::Blur(float radius, float strength)
{
    // The full path takes four taps (eight samples from stage 0) a quad; the reduced device's shaders
    // take two taps a quad, sampling the same texture through stages 0 to 3.
    const bool reduced = ReducedRenderPath();
    const int32_t tapsPerQuad = reduced ? 2 : 4;
    const uint32_t stages = reduced ? 4 : 1;
    BlurWeights = ComputeBlurWeights(radius, strength, reduced ? 4 : 8);
    BlurTaps = int32_t(BlurWeights.size());
    if (BlurTaps == 0 || !Texture || !EnsureTexture())
        return;
    if (!QuadBuffer) {
        QuadBuffer = new DDynVertexBuffer(DS, 4, 0, sizeof(QuadVertex), true);
        auto* q = static_cast<QuadVertex*>(QuadBuffer->Lock(0, 4));
        if (!q) {
            delete QuadBuffer;
            QuadBuffer = nullptr;
            return;
        }
        // Pixel centres lie at integer coordinates, so pixel x of the full-target quad samples
        // u = x / size: the corner of texel x. Half a texel more samples the same texel at its
        // centre, where point sampling cannot fall to a neighbour by rounding.
        const float du = 0.5f / float(Texture->TexWidth), dv = 0.5f / float(Texture->TexHeight);
        q[0] = {-1, 1, 0, 0xFFFFFFFF, 0, du, dv};
        q[1] = {-1, -1, 0, 0xFFFFFFFF, 0, du, 1 + dv};
        q[2] = {1, 1, 0, 0xFFFFFFFF, 0, 1 + du, dv};
        q[3] = {1, -1, 0, 0xFFFFFFFF, 0, 1 + du, 1 + dv};
        QuadBuffer->Unlock();
    }
    for (uint32_t stage = 0; stage < stages; ++stage)
        DS->SetFilter(stage, gfx::Filter::Point);
    DS->UseVertexShader(reduced ? ReducedBlurVertexShader : BlurVertexShader);
    DS->UsePixelShader(reduced ? ReducedBlurPixelShader : BlurPixelShader);
    DS->SetStream(0, QuadBuffer->Buffer, sizeof(QuadVertex));

    // Two passes: horizontal from the texture into the blur texture, vertical back.
    for (int pass = 0; pass < 2; ++pass) {
        const bool horizontal = pass == 0;
        DS->Device->SetRenderTarget(0, horizontal ? BlurSurface : Surface);
        DS->Device->SetDepthStencilSurface(nullptr);
        for (uint32_t stage = 0; stage < stages; ++stage)
            DS->SetTexture(stage, horizontal ? Texture->Texture : BlurTexture->Texture);
        DS->SetBlendMode(0);
        const float step = 1.0f / float(horizontal ? Width : Height);
        float o = 0.0f;
        int draws = 0;
        for (int32_t j = 0; j < BlurTaps; ++j, o += step) {
            const int32_t k = j % tapsPerQuad;
            const float plus[4] = {horizontal ? o : 0.0f, horizontal ? 0.0f : o, 0, 0};
            const float minus[4] = {-plus[0], -plus[1], 0, 0};
            // The full path's tap shader weighs each tap by the w component of its constant; the
            // reduced one multiplies each sample by its whole constant.
            const float w = BlurWeights[size_t(j)];
            const float weight[4] = {reduced ? w : 0.0f, reduced ? w : 0.0f, reduced ? w : 0.0f, w};
            DS->SetVertexShaderConstant(uint32_t(55 + 2 * k), plus, 1);
            DS->SetVertexShaderConstant(uint32_t(56 + 2 * k), minus, 1);
            DS->SetPixelShaderConstant(uint32_t(2 * k), weight, 1);
            DS->SetPixelShaderConstant(uint32_t(2 * k + 1), weight, 1);
            if (k == tapsPerQuad - 1) {
                if (draws++ > 0)
                    DS->SetBlendMode(3);
                DS->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
            }
        }
    }
    for (uint32_t stage = 0; stage < stages; ++stage) {
        DS->SetTexture(stage, nullptr);
        DS->SetFilter(stage, -1);
    }
    DS->SetBlendMode(0);
    DS->Device->SetPixelShader(nullptr);
    DS->Device->SetRenderTarget(0, DS->BackBuffer);
    DS->Device->SetDepthStencilSurface(DS->ZBuffer);
}

void EnvMapTarget::Unref()
{
    if (--RefCount <= 0)
        delete this;
}

void FitProjection(Matrix& out, const Vec3& min, const Vec3& max)
{
    const Vec3 size = max - min;
    out = MatrixTranslation(-min.x, -min.y, -min.z) * MatrixScaling(2.0f / size.x, 2.0f / size.y, 2.0f / size.z) *
          MatrixTranslation(-1.0f, -1.0f, -1.0f);
}

// ---- the maker of the application's render-pass targets ------------------------------------------

RenderPassTarget* MakeEnvMapTarget(DSpace* ds, int32_t width, int32_t height, bool ownDepth, bool blurrable)
{
    EnvMapTarget* target = new EnvMapTarget;
    if (target->Create(ds, width, height, TexDisplayFormat, ownDepth) && (!blurrable || target->EnsureTexture()))
        return target;
    target->Unref();
    return nullptr;
}
