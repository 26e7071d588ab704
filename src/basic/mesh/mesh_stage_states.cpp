/*
 * Sets the texture stages, material and render states with which a mesh stage is drawn through the
 * fixed-function pipeline, and draws an extra detail pass. StageTexture chooses the texture, and
 * SetFixedFunctionColour combines it with the lit colour. SetUpReflectionStage adds the
 * environment map on texture stage 1, which some colour setups also write or disable, so it has to
 * follow them. DrawDetail works on a mesh stage already in the frame and draws its triangles a
 * second time.
 */
#include "basic/mesh/mesh_stage_states.h"

#include <bit>

#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"

namespace meshstage {

gfx::BaseTexture* DeviceTexture(DTexture* t) { return t ? t->Texture : nullptr; }

void BindTexture(DSpace* ds, uint32_t stage, DTexture* texture, uint32_t addressU, uint32_t addressV)
{
    ds->SetTexture(stage, DeviceTexture(texture));
    ds->SetSamplerState(stage, gfx::SamplerState::AddressU, addressU);
    ds->SetSamplerState(stage, gfx::SamplerState::AddressV, addressV);
}

// Decides whether SpecularEnable is switched on; alpha is not looked at.
bool AnySpecular(const gfx::Material& m)
{
    return m.Specular.r > 0.01f || m.Specular.g > 0.01f || m.Specular.b > 0.01f;
}

// Untextured overrides everything. A slot past the end gives no texture instead of reading beyond
// the array.
DTexture* StageTexture(const DMeshStage& s)
{
    if (s.Mesh->Untextured)
        return nullptr;
    return s.TextureSlot < 0                  ? s.Texture
           : s.TextureSlot < MeshTextureSlots ? s.Mesh->TextureSlots[s.TextureSlot]
                                              : nullptr;
}

void SetUpReflectionStage(DSpace* ds, const DMeshStage& s)
{
    const DMesh* mesh = s.Mesh;
    ds->SetFVF(mesh->Fvf);
    BindTexture(ds, 1, mesh->EnvTexture, gfx::Address::Mirror, gfx::Address::Mirror);
    // The coordinates come from the reflection vector, so the mesh needs no second set of its own.
    ds->SetTextureStageState(1, gfx::StageState::TexCoordIndex, gfx::TexCoordIndex::CameraSpaceReflectionVector | 1);
    ds->SetTextureStageState(1, gfx::StageState::TextureTransformFlags, gfx::TexTransform::Count3);
    // A scale of 0.5 and a reflectivity of 0.4 give a grey of 0.2: a fifth of the map's colour is
    // added to the result of stage 0.
    ds->SetTextureFactor(GrayToArgb(mesh->ReflectScale * s.Reflectivity));
    ds->SetColorOp(1, gfx::TexOp::MultiplyAdd, gfx::TexArg::Texture, gfx::TexArg::TFactor, gfx::TexArg::Current);
    ds->SetAlphaOp(1, gfx::TexOp::Disable);
}

void SetFixedFunctionColour(DSpace* ds, const DMeshStage& s, int32_t mode, const gfx::Material& m, DTexture* texture,
                            bool textureAlpha, bool blended, const ColorF& tint)
{
    ds->SetMaterial(&m);
    ds->SetRenderState(gfx::RenderState::SpecularEnable, AnySpecular(m) ? 1 : 0);
    // This mode leaves texture stage 1 as it was.
    if (mode == 9) {
        if (texture)
            ds->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        else
            ds->SetColorOp(0, gfx::TexOp::SelectArg2, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        ds->SetAlphaOp(0, gfx::TexOp::Disable);
        return;
    }
    if (!texture) {
        ds->DisableStage(0);
    } else if (textureAlpha && !blended) {
        // The texture factor is a single device value that SetUpReflectionStage also writes, so
        // only one of the two setups can hold at a time.
        ds->SetTextureFactor(ColorToArgb(tint));
        BindTexture(ds, 1, texture, s.AddressU, s.AddressV);
        ds->SetTextureStageState(1, gfx::StageState::TexCoordIndex, 0);
        // Gives diffuse + tint x (1 - texture alpha), which stage 1 multiplies by the texel.
        // Diffuse 0.4, tint 0.8 and alpha 0.25 give 0.4 + 0.6 = 1.0; alpha 1 leaves the diffuse
        // alone. Only stage 1 is bound here, so the caller must have the texture on stage 0 for
        // its alpha.
        ds->SetColorOp(0, gfx::TexOp::BlendTextureAlphaPM, gfx::TexArg::Diffuse, gfx::TexArg::TFactor);
        ds->SetColorOp(1, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Current);
        ds->SetAlphaOp(0, gfx::TexOp::Disable);
    } else {
        ds->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        ds->SetColorOp(1, gfx::TexOp::Disable);
        if (blended)
            ds->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        else
            ds->SetAlphaOp(0, gfx::TexOp::Disable);
    }
}

// The detail pass multiplies what is already in the frame, so on a blended stage it would also
// change what shows through from behind.
bool TakesDetail(const DMeshStage& s, bool blended, bool glow)
{
    return s.DetailTexture && !s.Mesh->Untextured && !blended && !glow;
}

void DrawDetail(DSpace* ds, DMeshStage& s)
{
    using gfx::RenderState;
    // The bias the hull's hit waves take too: enough for depths that differ in their last bits.
    constexpr float DepthBias = -0.00002f;
    constexpr float SlopeBias = -1.0f;
    s.Part->ResetStates();
    ds->SetFVF(s.Mesh->Fvf);
    uint32_t lighting = 0, fogColour = 0;
    // Both values are read before they are changed and put back at the end. The biases and the
    // blend mode are set to 0 there instead.
    ds->GetRenderState(RenderState::Lighting, &lighting);
    ds->GetRenderState(RenderState::FogColor, &fogColour);
    ds->SetRenderState(RenderState::Lighting, 0);
    ds->SetRenderState(RenderState::FogTableMode, gfx::FogMode::Exp);
    // Fog fades the detail out with distance: 0x80 is about one half, and doubled by the blend
    // below it leaves the picture as it was.
    ds->SetRenderState(RenderState::FogColor, 0xFF808080u);
    ds->SetRenderState(RenderState::ZWriteEnable, 0);
    // Render states take 32-bit integers, so the float's bits are passed unchanged.
    ds->SetRenderState(RenderState::DepthBias, std::bit_cast<uint32_t>(DepthBias));
    ds->SetRenderState(RenderState::SlopeScaleDepthBias, std::bit_cast<uint32_t>(SlopeBias));
    // Twice the texel times what is drawn.
    ds->SetRenderState(RenderState::AlphaBlendEnable, 1);
    ds->SetRenderState(RenderState::BlendOp, gfx::BlendOp::Add);
    // Source x destination is added twice: over 0.6, a texel of 0.5 gives 0.6 again and one of
    // 0.75 gives 0.9.
    ds->SetRenderState(RenderState::SrcBlend, gfx::Blend::DestColor);
    ds->SetRenderState(RenderState::DestBlend, gfx::Blend::SrcColor);
    BindTexture(ds, 0, s.DetailTexture, gfx::Address::Wrap, gfx::Address::Wrap);
    ds->SetTextureStageState(0, gfx::StageState::TexCoordIndex, 0);
    ds->SetTextureStageState(0, gfx::StageState::TextureTransformFlags, gfx::TexTransform::Count2);
    const Matrix repeat = MatrixScaling(DetailRepeat, DetailRepeat, 1.0f);
    ds->Device->SetTransform(gfx::TransformState::Texture0, &repeat.m[0][0]);
    ds->SetColorOp(0, gfx::TexOp::SelectArg1, gfx::TexArg::Texture);
    ds->SetAlphaOp(0, gfx::TexOp::SelectArg1, gfx::TexArg::Texture);
    ds->SetColorOp(1, gfx::TexOp::Disable);
    if (s.Mesh->IndexCount != 0)
        ds->DrawIndexedPrimitive(s.PrimitiveType, uint32_t(s.FirstVertex), uint32_t(s.VertexCount),
                                 uint32_t(s.StartIndex), uint32_t(s.PrimitiveCount));
    else
        ds->DrawPrimitive(s.PrimitiveType, uint32_t(s.FirstVertex), uint32_t(s.PrimitiveCount));
    // Without this the repeat matrix would also scale the coordinates of later textures on stage
    // 0.
    ds->SetTextureStageState(0, gfx::StageState::TextureTransformFlags, gfx::TexTransform::Disable);
    ds->SetRenderState(RenderState::DepthBias, 0);
    ds->SetRenderState(RenderState::SlopeScaleDepthBias, 0);
    ds->SetRenderState(RenderState::FogColor, fogColour);
    ds->SetRenderState(RenderState::Lighting, lighting);
    ds->SetBlendMode(0);
    s.Part->ResetStates();
}

}  // namespace meshstage
