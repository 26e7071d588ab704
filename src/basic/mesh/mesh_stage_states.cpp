#include "basic/mesh/mesh_stage_states.h"

#include "basic/device/dspace.h"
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

bool AnySpecular(const gfx::Material& m)
{
    return m.Specular.r > 0.01f || m.Specular.g > 0.01f || m.Specular.b > 0.01f;
}

DTexture* StageTexture(const DMeshStage& s)
{
    return s.TextureSlot < 0                  ? s.Texture
           : s.TextureSlot < MeshTextureSlots ? s.Mesh->TextureSlots[s.TextureSlot]
                                              : nullptr;
}

void SetUpReflectionStage(DSpace* ds, const DMeshStage& s)
{
    const DMesh* mesh = s.Mesh;
    ds->SetFVF(mesh->Fvf);
    BindTexture(ds, 1, mesh->EnvTexture, gfx::Address::Mirror, gfx::Address::Mirror);
    ds->SetTextureStageState(1, gfx::StageState::TexCoordIndex, gfx::TexCoordIndex::CameraSpaceReflectionVector | 1);
    ds->SetTextureStageState(1, gfx::StageState::TextureTransformFlags, gfx::TexTransform::Count3);
    ds->SetTextureFactor(GrayToArgb(mesh->ReflectScale * s.Reflectivity));
    ds->SetColorOp(1, gfx::TexOp::MultiplyAdd, gfx::TexArg::Texture, gfx::TexArg::TFactor, gfx::TexArg::Current);
    ds->SetAlphaOp(1, gfx::TexOp::Disable);
}

void SetFixedFunctionColour(DSpace* ds, const DMeshStage& s, int32_t mode, const gfx::Material& m, DTexture* texture,
                            bool textureAlpha, bool blended, const ColorF& tint)
{
    ds->SetMaterial(&m);
    ds->SetRenderState(gfx::RenderState::SpecularEnable, AnySpecular(m) ? 1 : 0);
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
        ds->SetTextureFactor(ColorToArgb(tint));
        BindTexture(ds, 1, texture, s.AddressU, s.AddressV);
        ds->SetTextureStageState(1, gfx::StageState::TexCoordIndex, 0);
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

}  // namespace meshstage
