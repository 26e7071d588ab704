// Drawing a mesh object: the level of detail is chosen, then its stages are drawn, opaque ones first,
// each in one of five render modes that pair the stage's material and textures with the fixed-function
// pipeline (modes 0 and 9) or with the shaders (modes 1, 2 and 20). A mode's state block is set only
// when the mode changes between consecutive stages.
#include "basic/core/app_host.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_device.h"
#include "basic/mesh/mesh_stage_states.h"
#include "basic/texture/texture.h"

bool ReflectivePartDrawn = false;
void (*ReducedMeshPartDraw)(DMeshPart* part, bool material, bool setFvf, int32_t passFlags) = nullptr;

namespace {

// The Z-write state found before a part draws; ResetStates puts it back.
uint32_t SavedZWrite = 1;

using meshstage::BindTexture;
using meshstage::DeviceTexture;

ColorF Scaled(float factor, const ColorF& c)
{
    ColorF out;
    ScaleColor(out, factor, c);
    return out;
}

}  // namespace

// A positive lodIndex overrides both distance and detail. Otherwise the first part in list order
// that meets its test wins, which makes the order of the parts, least detailed first, part of the
// result.
DMeshPart* DMesh::ChooseLod(const DMeshObject* object, float distance, float detail, int32_t lodIndex)
{
    if (!object || !object->Parts.First)
        return nullptr;
    if (lodIndex > 0) {
        DMeshPart* part = object->Parts.Last;
        // Counts back from the most detailed level: 1 gives the last part, 2 the one before it. An
        // index beyond the number of parts stops at the first part.
        for (int32_t i = 1; i < lodIndex && part->Prev; ++i)
            part = part->Prev;
        return part;
    }
    // With thresholds 100, 50 and 0 and a distance of 60, the first part fails (100 > 60) and the
    // second is taken. With detail keys 0.2, 0.5 and 1 and a detail of 0.4, the second is taken as
    // well.
    for (DMeshPart* part = object->Parts.First; part; part = part->Next) {
        if (object->ByDetail ? part->DetailKey >= detail : part->Threshold <= distance)
            return part;
    }
    // When no part qualifies, the most detailed one is used, so an object with parts always yields
    // one.
    return object->Parts.Last;
}

DMeshPart* DMesh::PickLod(DMeshObject* object, float distance, float detail, bool material, bool setFvf,
                          int32_t lodIndex, int32_t passFlags)
{
    DMeshPart* part = ChooseLod(object, distance, detail, lodIndex);
    if (part)
        part->Draw(material, setFvf, passFlags);
    return part;
}

// Binds the mesh's buffers, draws the opaque stages and, on request, the transparent ones, then
// puts the states back. Without material only the stages before FirstTransparent are drawn, with
// the states the caller has set.
void DMeshPart::Draw(bool material, bool setFvf, int32_t passFlags)
{
    if (!Mesh->VertexBuf || !DS)
        return;
    // The installed form takes over the whole draw, so this stands before any buffer is bound or
    // state is saved.
    if (ReducedMeshPartDraw) {
        ReducedMeshPartDraw(this, material, setFvf, passFlags);
        return;
    }
    DS->SetStream(0, Mesh->VertexBuf, Mesh->VertexSize);
    if (Mesh->IndexBuf)
        DS->SetIndices(Mesh->IndexBuf);
    bool shaderPath = false;
    // The shader path needs device support, the mesh's own switch and the tangent vertex format
    // together; lacking one, the stages use modes 0 and 9. The matrices are uploaded once, for all
    // stages of the part.
    if (material) {
        if (DS->ShaderSupport && Mesh->TangentShaders && Mesh->Fvf == MeshFvf::Tangent) {
            DS->UploadShaderMatrices();
            shaderPath = true;
        }
    } else if (setFvf) {
        DS->SetFVF(Mesh->Fvf);
    }
    // Must be read before the first stage is drawn: stages change the Z-write state, and
    // ResetStates restores this value at each mode change as well as at the end.
    DS->GetRenderState(gfx::RenderState::ZWriteEnable, &SavedZWrite);
    DS->SetRenderState(gfx::RenderState::AlphaFunc, gfx::Cmp::Greater);
    // No mode has the number -1, so the first stage drawn with material sets up its states.
    int32_t mode = -1;
    DrawStages(material, shaderPath, 0, mode);
    if (material) {
        if (Reflective && Mesh->EnvTexture)
            ReflectivePartDrawn = true;
        // Bit 0 of passFlags asks for the transparent stages. The mode carries over from the
        // opaque pass, so a first transparent stage of the same mode skips the set-up.
        if ((passFlags & 1) && FirstTransparent)
            DrawStages(material, shaderPath, 1, mode);
        ResetStates();
        DS->SetBlendMode(0);
    }
    DS->SetStream(0, nullptr, 0);
    DS->SetIndices(nullptr);
}

// FirstTransparent splits the one stage list: pass 0 stops before it, or runs to the end when
// there is none, and pass 1 runs from it to the end.
void DMeshPart::DrawStages(bool material, bool shaderPath, int32_t pass, int32_t& mode)
{
    DLight* key = DS->KeyLight;
    gfx::ColorValue keptDiffuse{}, keptSpecular{};
    const bool darkened = Mesh->Unlit && key;
    // The key light belongs to the device wrapper and is shared by everything drawn, so its
    // colours are blacked out only for this pass and must be restored before returning. Alpha is
    // left alone.
    if (darkened) {
        keptDiffuse = key->Light.Diffuse;
        keptSpecular = key->Light.Specular;
        key->Light.Diffuse.r = key->Light.Diffuse.g = key->Light.Diffuse.b = 0.0f;
        key->Light.Specular.r = key->Light.Specular.g = key->Light.Specular.b = 0.0f;
        key->Apply();
    }
    DMeshStage* first = pass == 0 ? Stages.First : FirstTransparent;
    DMeshStage* end = pass == 0 ? FirstTransparent : nullptr;
    for (DMeshStage* s = first; s && s != end; s = s->Next)
        s->Draw(material, shaderPath, false, mode);
    // The glow pass draws the same stages again into the application's glow target (when there is one
    // and nothing else is being rendered into a target).
    RenderPassTarget* glow = material && Mesh->GlowPass ? HostGlowPass() : nullptr;
    if (glow) {
        glow->BeginRender(false, true);
        uint32_t fog = 0;
        DS->GetRenderState(gfx::RenderState::FogColor, &fog);
        // Black fog makes distant surfaces fade to nothing in the glow target instead of adding
        // the scene's fog colour to it.
        DS->SetRenderState(gfx::RenderState::FogColor, 0);
        for (DMeshStage* s = first; s && s != end; s = s->Next)
            s->Draw(material, shaderPath, true, mode);
        DS->SetRenderState(gfx::RenderState::FogColor, fog);
        glow->EndRender();
    }
    // Comes after the glow pass, so that both drawings of the stages see the darkened light.
    if (darkened) {
        key->Light.Diffuse = keptDiffuse;
        key->Light.Specular = keptSpecular;
        key->Apply();
    }
}

// With material it chooses a mode, sets the material, blending and textures, then draws; without
// it, it only issues the draw call. mode is the caller's record of the states now set and must be
// passed on from stage to stage.
void DMeshStage::Draw(bool material, bool shaderPath, bool glow, int32_t& mode)
{
    DMesh* mesh = Mesh;
    DSpace* ds = DS;
    bool blended = true;
    if (material) {
        DTexture* texture = meshstage::StageTexture(*this);
        const bool bump = shaderPath && texture && mesh->BumpEnabled && BumpTexture;
        const bool env = !glow && Reflective && mesh->EnvTexture;
        // On the shader path a textured stage whose mesh has bump mapping off gets 1, and an
        // untextured one gets 2. On the fixed path a reflective stage with an environment texture
        // gets 9, but 0 in the glow pass, where env is false.
        const int32_t newMode = shaderPath ? (bump ? 20 : texture ? 1 : 2) : (env ? 9 : 0);
        const bool fill = ds->FillLight != nullptr;
        if (newMode != mode) {
            mode = newMode;
            // Clears what the last mode left behind, such as its pixel shader, before the new one
            // is set up. Stages of equal mode in a row skip this, so whatever differs between them
            // has to be set below.
            Part->ResetStates();
            switch (mode) {
            case 0:
                ds->SetFVF(mesh->Fvf);
                ds->SetRenderState(gfx::RenderState::FogTableMode, gfx::FogMode::Exp);
                break;
            case 9: meshstage::SetUpReflectionStage(ds, *this); break;
            case 1:
            case 2:
                ds->UseVertexShader(fill ? 2 : 1);
                ds->UsePixelShader(mode == 1 ? 0 : 1);
                break;
            case 20:
                ds->UseVertexShader(fill ? 17 : 16);
                ds->UsePixelShader(fill ? 16 : 15);
                // The specular texture belongs to the mesh, so binding it at the mode change is
                // enough; the bump texture differs by stage and is bound for each.
                ds->SetTexture(2, DeviceTexture(mesh->SpecularTexture));
                break;
            }
        }
        // Works on a copy: opacity, temperature and glow alter only this draw, and the stage keeps
        // its own material.
        gfx::Material m = Material;
        m.Diffuse.a *= mesh->Opacity;
        if (mesh->Temperature != 1.0f) {
            ColorF e = Scaled(mesh->Temperature, ColorF{m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a});
            m.Emissive = gfx::ColorValue{e.r, e.g, e.b, e.a};
        }
        // Blending. A value outside 0..3 draws as 0 does.
        if (Blend == 1) {
            // Draw has set the alpha comparison to Greater, so with this reference an alpha of 128
            // is dropped and 129 is drawn.
            ds->SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
            ds->SetRenderState(gfx::RenderState::AlphaRef, 128);
            ds->SetBlendMode(0);
        } else if (Blend == 3) {
            // Also catches an opaque stage faded by the mesh: alpha 1 with an Opacity of 0.5 gives
            // 0.5 and is blended.
            ds->SetBlendMode(4);
        } else if (Blend == 2 || m.Diffuse.a < 1.0f) {
            ds->SetBlendMode(1);
        } else {
            ds->SetBlendMode(0);
            blended = false;
        }
        const bool opaqueBlend = Blend != 1 && Blend != 2 && Blend != 3;
        // Tests the stage's own alpha, not the one scaled by Opacity: a solid stage faded to 0.5
        // is blended yet still writes depth, while one whose material is translucent does not. An
        // unlit mesh writes no depth.
        const bool zwrite = !mesh->Unlit && (Blend == 1 || (opaqueBlend && Material.Diffuse.a == 1.0f));
        ds->SetRenderState(gfx::RenderState::ZWriteEnable, zwrite ? 1 : 0);
        const bool textureAlpha = texture && meshdev::TextureHasAlpha(texture);
        if (texture) {
            // Comes after the temperature scaling and overrides it: an unblended stage whose
            // texture has alpha emits nothing through its material.
            if (!blended && textureAlpha)
                m.Emissive = gfx::ColorValue{0, 0, 0, 1};
            BindTexture(ds, 0, texture, AddressU, AddressV);
        }
        // Leaves only specular and emissive light in the glow target. Diffuse alpha is kept, so
        // the stage's transparency still holds there.
        if (glow) {
            m.Diffuse.r = m.Diffuse.g = m.Diffuse.b = 0.0f;
            m.Ambient.r = m.Ambient.g = m.Ambient.b = 0.0f;
            m.Specular.r *= mesh->ReflectScale;
            m.Specular.g *= mesh->ReflectScale;
            m.Specular.b *= mesh->ReflectScale;
        }
        const ColorF tint = Scaled(mesh->Temperature, Tint);
        const float c6[4] = {blended ? 0.0f : tint.r, blended ? 0.0f : tint.g, blended ? 0.0f : tint.b,
                             blended ? 0.0f : tint.a};
        switch (mode) {
        case 0:
        case 9: meshstage::SetFixedFunctionColour(ds, *this, mode, m, texture, textureAlpha, blended, tint); break;
        case 1:
        case 2:
            ds->UploadShaderLights(m);
            ds->SetPixelShaderConstant(6, c6, 1);
            break;
        case 20: {
            float r = mesh->ReflectScale;
            // A bump texture with alpha gives white specular and the full ReflectScale. Without
            // alpha the stage's Reflectivity scales the reflection: 0.5 times 0.2 gives 0.1.
            if (meshdev::TextureHasAlpha(BumpTexture)) {
                // Replaces the specular colour already scaled for the glow above, so ReflectScale
                // is applied once.
                if (glow)
                    m.Specular.r = m.Specular.g = m.Specular.b = mesh->ReflectScale;
                else
                    m.Specular = gfx::ColorValue{1, 1, 1, 1};
            } else {
                r = mesh->ReflectScale * Reflectivity;
            }
            ds->UploadShaderLights(m);
            ds->SetPixelShaderConstant(6, c6, 1);
            // A missing specular or environment texture makes its strength zero, so the shader
            // gets no weight for an unbound texture.
            const float c5[4] = {0.0f, mesh->SpecularTexture ? mesh->SpecularLevel : 0.0f, env ? r : 0.0f, 0.0f};
            ds->SetPixelShaderConstant(5, c5, 1);
            BindTexture(ds, 1, BumpTexture, AddressU, AddressV);
            // Setting none matters too: when two bump stages follow each other no reset runs
            // between them, and the earlier one's environment texture would stay bound.
            ds->SetTexture(3, env ? DeviceTexture(mesh->EnvTexture) : nullptr);
            break;
        }
        }
    }
    if (mesh->IndexCount != 0)
        ds->DrawIndexedPrimitive(PrimitiveType, uint32_t(FirstVertex), uint32_t(VertexCount), uint32_t(StartIndex),
                                 uint32_t(PrimitiveCount));
    else
        ds->DrawPrimitive(PrimitiveType, uint32_t(FirstVertex), uint32_t(PrimitiveCount));
    if (material && meshstage::TakesDetail(*this, blended, glow)) {
        meshstage::DrawDetail(ds, *this);
        mode = -1;  // the next stage sets its mode's states again
    }
}

// Runs between modes as well as after the part, so SavedZWrite must already hold this part's
// value. The alpha comparison is left alone because Draw sets it just once, before the stages.
void DMeshPart::ResetStates()
{
    // No pixel shader (DSpace::UsePixelShader takes only table numbers).
    if (DS->Device)
        DS->Device->SetPixelShader(nullptr);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        DS->DisableStage(stage);
        DS->SetSamplerState(stage, gfx::SamplerState::AddressU, gfx::Address::Clamp);
        DS->SetSamplerState(stage, gfx::SamplerState::AddressV, gfx::Address::Clamp);
    }
    // Stage 1 goes back to its own coordinate set, untransformed, so no generated or transformed
    // coordinates reach the next mode.
    DS->SetTextureStageState(1, gfx::StageState::TexCoordIndex, 1);
    DS->SetTextureStageState(1, gfx::StageState::TextureTransformFlags, gfx::TexTransform::Disable);
    DS->DisableStage(2);
    DS->DisableStage(3);
    DS->SetRenderState(gfx::RenderState::SpecularEnable, 0);
    DS->SetRenderState(gfx::RenderState::FogTableMode, gfx::FogMode::None);
    DS->SetRenderState(gfx::RenderState::ZWriteEnable, SavedZWrite);
    DS->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
}
