/*
 * Draws a band of light on a model's hull by rendering its parts again with a one-dimensional
 * texture. Init bakes the colours and the decay into that texture once, through MakeBand and
 * Profile, so later changes to either do not show; Strength, Width, Age and Centre are read on
 * each Render. Update ages the wave, and Render turns the age into a front radius and each
 * vertex's distance from Centre into a texture coordinate. The owner has to set Centre and lower
 * Strength, since nothing here does.
 */
#include "engine/ship/hit_wave.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/scene.h"

using namespace gfx;

namespace {

constexpr uint32_t WaveFvf = FVF::XYZ | FVF::Tex1;

// The band is drawn a little in front of the hull it lies on, so that it does not flicker against the
// hull's own depth.
constexpr float DepthBias = -0.00002f;
constexpr float SlopeBias = -1.0f;

uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The number of indices that a stage's primitives take.
int32_t IndexCount(uint32_t type, int32_t primitives)
{
    return type == MeshPrimitive::TriangleList ? primitives * 3 : primitives + 2;
}

}  // namespace

SHitWave::~SHitWave()
{
    if (List)
        List->Remove(this);
    if (Band) {
        Band->Destroy();
        delete Band;
    }
}

bool SHitWave::Init(SMeshObject* model, const ColorF& colorA, const ColorF& colorB, float decay, float strength)
{
    if (!model || !model->Scene || !SObject::Init(model->Scene, model, NodeKind::HitWave))
        return false;
    Model = model;
    Colors[0] = colorA;
    Colors[1] = colorB;
    // std::clamp would let a NaN through, so finiteness is tested first.
    Decay = std::isfinite(decay) ? std::clamp(decay, 0.0f, 1.0f) : 0.0f;
    Strength = std::isfinite(strength) ? strength : 0.0f;
    // Drawn in the scene's translucent pass, after every solid model.
    Alpha = 0.5f;
    return !DS || MakeBand();
}

// With a decay of 0.5, half a width behind the front gives 0.5^3 = 0.125. A decay of 0 leaves no
// tail, and 1 keeps full brightness up to the cut at 15 widths. The negated comparison sends a NaN
// to 0.
float SHitWave::Profile(float x) const
{
    if (!(x <= 1.0f) || x < -TailWidths)
        return 0.0f;
    if (x >= 0.0f)
        return 1.0f - x;
    return std::pow(Decay, -x * TailSteps);
}

// Takes the longest of the matrix's three axis rows, so under uneven scaling the radius follows
// the largest scale.
float SHitWave::WorldRadius() const
{
    if (!Model)
        return 0.0f;
    const Matrix& m = Model->World;
    const float scale = std::max(
        {Vec3Length({m._11, m._12, m._13}), Vec3Length({m._21, m._22, m._23}), Vec3Length({m._31, m._32, m._33})});
    return Model->Radius * scale;
}

// A hull of radius 100 has its front at 120 after 2 seconds.
float SHitWave::FrontRadius() const { return FrontSpeed * WorldRadius() * Age; }

bool SHitWave::MakeBand()
{
    Band = DTexture::CreateBlank(DS, BandTexels, 1, TexFormatByName("A8R8G8B8"), Pool::Managed, 0, false);
    // The loop below writes exactly BandTexels texels to a row, so any other width is refused.
    // After a failure Band stays set for the destructor to free.
    if (!Band || !Band->Texture || Band->MipReduce != 0 || Band->TexWidth != BandTexels) {
        LogPrint("SHitWave::Init: no band texture");
        return false;
    }
    LockedRect lr{};
    if (Band->Texture->LockRect(0, &lr, nullptr, 0) < 0 || !lr.Bits)
        return false;
    // A device that wants square textures gives the band more rows than asked for: every row carries it.
    for (int32_t y = 0; y < Band->TexHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + size_t(y) * size_t(lr.Pitch));
        for (int32_t i = 0; i < BandTexels; ++i) {
            // The first and last texels stay dark: the clamped coordinates beyond the band find them.
            const float u = (float(i) + 0.5f) / float(BandTexels);
            // The 512 texels span 16 band widths, 32 to a width, and the front lies between texels
            // 479 and 480.
            const float x = u * (TailWidths + 1.0f) - TailWidths;
            const float p = i == 0 || i == BandTexels - 1 ? 0.0f : Profile(x);
            const ColorF c = ColorLerp(Colors[0], Colors[1], p);
            // The colour is multiplied by the profile here because Render's texture stages scale
            // colour only and leave alpha out.
            row[i] = uint32_t(ToByte(p)) << 24 | uint32_t(ToByte(c.r * p)) << 16 | uint32_t(ToByte(c.g * p)) << 8 |
                     ToByte(c.b * p);
        }
    }
    Band->Texture->UnlockRect(0);
    return true;
}

void SHitWave::Update(float dt)
{
    Age += dt;
    SObject::Update(dt);
}

void SHitWave::PreRender()
{
    Visible = Model && Model->Enabled && Model->Visible && !Model->DrawAsPoint && Strength > 0.0f;
}

void SHitWave::Render()
{
    DMesh* mesh = Model ? Model->Mesh : nullptr;
    if (!DS || !Band || !mesh || !mesh->Vertices || !mesh->Indices || Scene->TexturePass || Scene->ShadowVolumePass ||
        Scene->ShadowFillPass)
        return;
    // A strength of 550 on an opaque model gives 0.25, which becomes a factor of 64 out of 255.
    const float brightness = std::clamp(Strength / FullStrength, 0.0f, 1.0f) * std::clamp(Model->Alpha, 0.0f, 1.0f);
    const float width = std::max(Width, 0.001f) * WorldRadius();
    if (!(brightness > 0.0f) || !(width > 0.0f))
        return;
    const float front = FrontRadius();
    const uint8_t b = ToByte(brightness);

    // Black fog makes a distant band fade out; with the scene's own colour the additive drawing
    // would add fog light to the hull. Both values are saved for the end.
    uint32_t fogMode = 0, fogColour = 0;
    DS->GetRenderState(RenderState::FogTableMode, &fogMode);
    DS->GetRenderState(RenderState::FogColor, &fogColour);
    DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
    DS->SetRenderState(RenderState::FogColor, 0);
    DS->SetRenderState(RenderState::Lighting, 0);
    // The device takes these floats as raw bits in an integer.
    DS->SetRenderState(RenderState::DepthBias, std::bit_cast<uint32_t>(DepthBias));
    DS->SetRenderState(RenderState::SlopeScaleDepthBias, std::bit_cast<uint32_t>(SlopeBias));
    DS->SetZBuffer(true, false);
    DS->SetFVF(WaveFvf);
    DS->SetTexture(0, Band->Texture);
    DS->SetAddressMode(0, Address::Clamp);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::TFactor);
    DS->SetAlphaOp(0, TexOp::Disable);
    DS->SetColorOp(1, TexOp::Disable);
    DS->SetTextureFactor(0xFF000000u | uint32_t(b) << 16 | uint32_t(b) << 8 | b);
    DS->SetBlendMode(3);

    // The mesh's indices count from its first vertex, so Scratch mirrors the entire vertex array
    // and each stage fills just its own range.
    Scratch.resize(size_t(mesh->VertexCount));
    for (SMeshPart* part = Model->Parts.First; part; part = part->NextPart) {
        DMeshObject* object = part->Frame ? part->Frame->Object : nullptr;
        if (!part->Visible || !object)
            continue;
        const DMeshPart* level = DMesh::ChooseLod(object, Model->Distance, part->ApparentSize, Model->FixedLod);
        if (!level)
            continue;
        DS->SetWorld(part->World);
        DS->SetRenderState(RenderState::CullMode, Model->CullCCW ? Cull::CCW : Cull::None);
        for (const DMeshStage* stage = level->Stages.First; stage; stage = stage->Next) {
            const uint32_t type = stage->PrimitiveType;
            if (stage->Booster || (type != MeshPrimitive::TriangleList && type != MeshPrimitive::TriangleStrip))
                continue;
            const int32_t first = stage->FirstVertex, count = stage->VertexCount;
            const int32_t indices = IndexCount(type, stage->PrimitiveCount);
            // Subtracting the count instead of adding it to first keeps the test clear of integer
            // overflow; a stage outside the mesh's arrays is skipped before its vertices are read.
            if (first < 0 || count <= 0 || first > mesh->VertexCount - count || stage->PrimitiveCount <= 0 ||
                stage->StartIndex < 0 || stage->StartIndex > mesh->IndexCount - indices)
                continue;
            // Each vertex's band coordinate: its distance from the centre against the front, in band
            // widths, mapped onto the texture's span of tail and front.
            for (int32_t i = first; i < first + count; ++i) {
                const Vec3 p = mesh->GetVertex(i);
                const float d = Vec3Length(Vec3TransformCoord(p, part->World) - Centre);
                // With front 120 and width 10, a vertex at distance 105 has x = -1.5 and u = 13.5
                // / 16 = 0.84.
                const float x = (d - front) / width;
                Scratch[size_t(i)] = {p, (x + TailWidths) / (TailWidths + 1.0f), 0.5f};
            }
            DS->Device->DrawIndexedPrimitiveUP(type, 0, uint32_t(first + count), uint32_t(stage->PrimitiveCount),
                                               mesh->Indices + stage->StartIndex, Format::Index16, Scratch.data(),
                                               sizeof(WaveVertex));
        }
    }

    // Only the fog values go back to what they were; the other states reset here get fixed values,
    // whatever was set before.
    DS->SetBlendMode(0);
    DS->SetTexture(0, nullptr);
    DS->SetRenderState(RenderState::DepthBias, 0);
    DS->SetRenderState(RenderState::SlopeScaleDepthBias, 0);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::FogTableMode, fogMode);
    DS->SetRenderState(RenderState::FogColor, fogColour);
}
