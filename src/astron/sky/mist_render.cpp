// Drawing the nebula mist: the device buffers, the fading and the two-octave star fields.
#include <algorithm>
#include <cmath>

#include "astron/sky/mist.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/texture/texture.h"

using namespace gfx;

namespace {

// Render brings the shared lists up to date, copies them to the device buffers, refreshes the
// fading and sets the state that the clouds' Draw calls rely on. NeedsRebuild and Uploaded say
// which of the first two steps are due. Draw then picks texture, blend mode and brightness per
// cloud and issues its range of the shared buffers, so it must run inside Render.
constexpr uint32_t kMistFvf = FVF::XYZ | FVF::Diffuse | FVF::Specular | FVF::Tex1;
// Bits of Settings.Display_Flags: Draw tests the first for star fields and the second for other
// clouds with a named texture.
constexpr uint32_t kShowStarSky = 0x20;
constexpr uint32_t kShowMist = 0x40;

uint32_t Grey(float level)
{
    // The cast truncates, so 0.5 becomes 127 and the result 0xff7f7f7f. Alpha stays full: fading
    // dims the colour only.
    uint32_t v = uint32_t(std::clamp(level, 0.0f, 1.0f) * 255.0f);
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

}  // namespace

AMistCloud::~AMistCloud()
{
    if (TextureRef)
        TextureRef->Release();
}

AMist::~AMist()
{
    Clouds.clear();
    if (MistTextureRef)
        MistTextureRef->Release();
    delete VertexBuffer;
    delete IndexBuffer;
}

bool AMist::Init(DSpace* ds)
{
    DS = ds;
    Clear();
    Dynamic = true;
    if (!ds)
        return false;
    // A texture from an earlier Init is kept, so a changed MistTexture has no effect once one has
    // loaded.
    if (!MistTextureRef)
        MistTextureRef = ds->GetTexture(MistTexture.c_str());
    return MistTextureRef != nullptr;
}

bool AMist::Upload()
{
    if (!DS)
        return false;
    // Nothing to copy counts as uploaded and creates no buffers, which is why Render still checks
    // VertexBuffer for null afterwards.
    if (SharedVertices.empty())
        return Uploaded = true;
    if (!VertexBuffer)
        VertexBuffer = new DDynVertexBuffer(DS, 256, kMistFvf, int32_t(sizeof(MistVertex)), false, true, true, true);
    if (!IndexBuffer)
        IndexBuffer = new DDynIndexBuffer(DS, 768, false, true, true, true);
    auto* v = static_cast<MistVertex*>(VertexBuffer->Lock(0, int32_t(SharedVertices.size())));
    if (!v)
        return false;
    std::copy(SharedVertices.begin(), SharedVertices.end(), v);
    VertexBuffer->Unlock();
    if (!SharedIndices.empty()) {
        uint16_t* i = IndexBuffer->Lock(0, int32_t(SharedIndices.size()));
        // Uploaded stays false here, so the next Render copies both lists again.
        if (!i)
            return false;
        std::copy(SharedIndices.begin(), SharedIndices.end(), i);
        IndexBuffer->Unlock();
    }
    Uploaded = true;
    return true;
}

void AMist::Render(const Vec3& eye, int32_t first, int32_t last)
{
    if (!DS)
        return;
    // A device reset empties the device buffers: they are filled again like after a rebuild.
    if (VertexBuffer && !VertexBuffer->Buffer)
        Uploaded = false;
    // Rebuild must come first, because Upload copies the lists it fills.
    if ((NeedsRebuild && !Rebuild()) || (!Uploaded && !Upload()))
        return;
    if (Clouds.empty() || !VertexBuffer || !VertexBuffer->Buffer)
        return;
    first = std::max(first, 0);
    // With five clouds, a last of 99 becomes 4; a first beyond last draws nothing.
    last = std::min(last, int32_t(Clouds.size()) - 1);
    for (int32_t i = first; i <= last; ++i) {
        AMistCloud& c = *Clouds[size_t(i)];
        if (!c.Hidden && c.FadeOffset >= 0.0f)
            c.UpdateVisibility(eye);
    }
    if (MistTextureRef)
        MistTextureRef->Bind(0);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    DS->SetAlphaOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    // Stage 1 multiplies by the texture factor, through which Draw applies each cloud's
    // visibility.
    DS->SetColorOp(1, TexOp::Modulate, TexArg::Current, TexArg::TFactor);
    DS->SetAlphaOp(1, TexOp::Modulate, TexArg::Current, TexArg::TFactor);
    DS->SetAddressMode(0, Address::Wrap);
    DS->SetZBuffer(true, false);
    DS->SetRenderState(RenderState::Lighting, 0);
    DS->SetRenderState(RenderState::CullMode, Cull::None);  // the sky is seen from inside
    DS->SetFVF(kMistFvf);
    DS->SetStream(0, VertexBuffer->Buffer, sizeof(MistVertex));
    DS->SetIndices(IndexBuffer ? IndexBuffer->Buffer : nullptr);
    // Hidden clouds are drawn only in this pass, so an unlit mist leaves them out. Moving the
    // world translation by the eye makes them travel with the viewer; the saved matrix must be
    // back before the other clouds are drawn.
    if (Lit) {
        Matrix world = DS->World;
        Matrix around = world;
        around._41 += eye.x;
        around._42 += eye.y;
        around._43 += eye.z;
        DS->SetWorld(around);
        for (int32_t i = first; i <= last; ++i)
            if (Clouds[size_t(i)]->Hidden)
                Clouds[size_t(i)]->Draw();
        DS->SetWorld(world);
    }
    for (int32_t i = first; i <= last; ++i)
        if (!Clouds[size_t(i)]->Hidden)
            Clouds[size_t(i)]->Draw();
    DS->SetBlendMode(0);
    DS->SetAddressMode(0, Address::Clamp);
    DS->DisableStage(1);
    DS->DisableStage(0);
}

void AMistCloud::Draw()
{
    DSpace* ds = Mist->DS;
    if (Vertices.empty() || !Shown || TriangleCount <= 0)
        return;
    // Pausing and the display flags affect only clouds with a named texture; the others use the
    // mist's own.
    if (!Texture.empty()) {
        uint32_t option = IsStarSky ? kShowStarSky : kShowMist;
        if (Mist->Paused || !(Settings.Display_Flags & option))
            return;
        if (!TextureRef && !TextureMissing) {
            TextureRef = ds->GetTexture(Texture.c_str());
            TextureMissing = !TextureRef;
        }
        if (TextureRef)
            TextureRef->Bind(0);
    } else if (Mist->MistTextureRef) {
        Mist->MistTextureRef->Bind(0);
    }
    ds->SetBlendMode(BlendMode);
    auto drawTriangles = [&] {
        // The cloud's indices count from its first vertex in the shared buffer.
        ds->Device->DrawIndexedPrimitive(PrimitiveType::TriangleList, VertexBase, 0, uint32_t(VertexCount),
                                         uint32_t(IndexBase), uint32_t(TriangleCount));
    };
    if (!IsStarSky) {
        ds->SetTextureFactor(Grey(Visibility));
        drawTriangles();
        return;
    }
    // A star field shows two octaves of its texture that cross-fade with the zoom of the projection,
    // so that the stars keep their size on screen while the view zooms.
    float aspect = ds->Aspect > 0.0f ? ds->Aspect : 1.0f;
    float z = ds->Projection._22 / (aspect * 0.75f) * 0.70020753f - 1.0f;
    // An infinite or NaN zoom would otherwise spread through fmod into both levels and scales.
    if (!std::isfinite(z))
        z = 0.0f;
    float b = std::fmod(z, 2.0f);
    float d = b / 2.0f;
    // For z from 0 up, e steps through 1, 3, 5 while d runs from 0 towards 1 within each step. At
    // z = 3, d is 0.5 and e is 3: the first layer has level 0.83 at scale 2, the second 0.5 at
    // scale 3. Just below z = 2 only the second layer remains, at scale 2; at z = 2 the first
    // takes over at that same scale, so the switch does not show.
    float e = z - b + 1.0f;
    auto layer = [&](float level, float scale) {
        if (level <= 0.05f)
            return;
        ds->SetTextureFactor(Grey(level));
        bool scaled = scale != 1.0f;
        if (scaled) {
            Matrix m = MatrixScaling(scale, scale, 1.0f);
            ds->Device->SetTransform(TransformState::Texture0, m.Data());
            ds->SetTextureStageState(0, StageState::TextureTransformFlags, TexTransform::Count2);
        }
        drawTriangles();
        // Left on, the transform would also scale the texture of whatever is drawn next.
        if (scaled)
            ds->SetTextureStageState(0, StageState::TextureTransformFlags, TexTransform::Disable);
    };
    layer(std::clamp(1.0f - (d - 0.4f) * 1.6666666f, 0.0f, 1.0f) * Visibility,
          e != 1.0f ? (e - 1.0f) / 2.0f + 1.0f : 1.0f);
    layer(std::clamp((d - 0.2f) * 1.6666666f, 0.0f, 1.0f) * Visibility, (e + 1.0f) / 2.0f + 1.0f);
}
