/*
 * Draws a mesh part by walking its linked stages once per pass. ReducedPartDraw binds the buffers,
 * decides whether the shader path is open and runs the passes its flags ask for. For each stage
 * ReducedStageDraw gets a mode from ReducedStageMode, sets states up when the mode changes,
 * chooses blending and material, and issues the primitives. The mode travels by reference through
 * all the passes of one part, so code that disturbs a mode's states between two stages has to put
 * them back or set it to -1.
 */
#include "d3d8/mesh_passes.h"

#include "basic/core/app_host.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_device.h"
#include "basic/mesh/mesh_stage_states.h"
#include "basic/texture/texture.h"

namespace {

using meshstage::BindTexture;
using meshstage::DeviceTexture;
using meshstage::StageTexture;

// A missing texture counts as having no alpha, so callers need no null test.
bool Alpha(const DTexture* t) { return t && meshdev::TextureHasAlpha(t); }

// Binds the mode's shaders and textures (the stage states were reset before).
void SetUpMode(DSpace* ds, const DMeshStage& s, int32_t mode)
{
    DMesh* mesh = s.Mesh;
    const bool fill = ds->FillLight != nullptr;
    switch (mode) {
    case 0:
        ds->SetFVF(mesh->Fvf);
        ds->SetRenderState(gfx::RenderState::FogTableMode, gfx::FogMode::Exp);
        break;
    case 1:
    case 2:
        ds->UseVertexShader(fill ? 2 : 1);
        ds->UsePixelShader(mode == 1 ? 0 : 1);
        break;
    case 3:
    case 4:
        // Mode 4 keeps shaders 3 and 2 even when there is a fill light; ReducedStageDraw then adds
        // that light in a second draw. Mode 3 has its own pair for the fill light and needs one
        // draw.
        ds->UseVertexShader(mode == 3 && fill ? 5 : 3);
        ds->UsePixelShader(mode == 3 && fill ? 4 : 2);
        // The lighting lookup: the pixel shaders read it for the key light (and the fill light).
        ds->SetTexture(2, DeviceTexture(mesh->IllumMap));
        ds->SetTexture(3, DeviceTexture(mesh->IllumMap));
        break;
    case 5:
    case 6:
        ds->UseVertexShader(fill ? 7 : 6);
        ds->UsePixelShader(mode == 5 ? 5 : 6);
        ds->SetTexture(1, DeviceTexture(mesh->SpecularTexture));
        break;
    case 7:
    case 8:
        ds->UseVertexShader(mode == 7 ? 8 : 9);
        ds->UsePixelShader(mode == 7 ? 7 : 8);
        ds->SetTexture(3, DeviceTexture(mesh->EnvTexture));
        break;
    case 9: meshstage::SetUpReflectionStage(ds, s); break;
    }
}

void DrawPrimitives(DSpace* ds, const DMeshStage& s)
{
    // An index count of 0 means the mesh is drawn straight from its vertices, and StartIndex is
    // not used.
    if (s.Mesh->IndexCount != 0)
        ds->DrawIndexedPrimitive(s.PrimitiveType, uint32_t(s.FirstVertex), uint32_t(s.VertexCount),
                                 uint32_t(s.StartIndex), uint32_t(s.PrimitiveCount));
    else
        ds->DrawPrimitive(s.PrimitiveType, uint32_t(s.FirstVertex), uint32_t(s.PrimitiveCount));
}

}  // namespace

// Bump mapping needs a lit stage, a base texture, the mesh's switch and a bump texture together;
// without one of them the lit colour pass falls back to 1 or 2. For example, a lit, reflective
// stage with bump mapping and alpha in its base texture takes 4 in the colour pass, 5 in the
// slot-9 pass and 8 in the reflection pass.
int32_t ReducedStageMode(const DMeshStage& s, int32_t pass, bool lit, bool glow)
{
    const DMesh* mesh = s.Mesh;
    DTexture* t = StageTexture(s);
    const bool bump = lit && t && mesh->BumpEnabled && s.BumpTexture;
    const bool refl = !glow && s.Reflective && mesh->EnvTexture;
    switch (pass) {
    case MeshPassColour:
        if (lit)
            return bump ? (Alpha(t) || Alpha(s.BumpTexture) ? 4 : 3) : (t ? 1 : 2);
        // Unlit stages get no reflection pass from ReducedPartDraw, so their reflection goes into
        // the colour draw as mode 9, except over a base texture with alpha, which stays in mode 0.
        return refl ? (t && Alpha(t) ? 0 : 9) : 0;
    case MeshPassSlot9: return t ? 5 : 6;
    case MeshPassReflection: return refl ? 7 + (bump ? 1 : 0) : -1;
    default: return -1;
    }
}

void ReducedStageDraw(DMeshStage& s, int32_t pass, bool lit, bool glow, int32_t& mode)
{
    DSpace* ds = s.DS;
    DMesh* mesh = s.Mesh;
    const int32_t newMode = ReducedStageMode(s, pass, lit, glow);
    // Returns before mode is touched: the states set for the previous stage still stand for the
    // next one.
    if (newMode < 0)
        return;
    DTexture* texture = StageTexture(s);
    if (newMode != mode) {
        mode = newMode;
        s.Part->ResetStates();
        SetUpMode(ds, s, mode);
    }
    // A copy, because opacity, temperature and glow alter it for this draw only. Alpha 1 at
    // opacity 0.5 becomes 0.5 here, which turns an otherwise solid stage into a blended one below.
    gfx::Material m = s.Material;
    m.Diffuse.a *= mesh->Opacity;
    if (mesh->Temperature != 1.0f) {
        ColorF e;
        ScaleColor(e, mesh->Temperature, ColorF{m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a});
        m.Emissive = gfx::ColorValue{e.r, e.g, e.b, e.a};
    }
    // Blending as in the colour pass; the slot-9 pass lays its texture over what is drawn, so there an
    // unblended stage is alpha-tested at 0 and blended, and writes no depth.
    bool blended = true;
    if (pass == MeshPassReflection) {
        // The reflection pass adds the reflection over what the colour pass drew: its blending stays
        // additive whatever the stage's kind, and it writes no depth.
        ds->SetBlendMode(3);
    } else if (pass == MeshPassSlot9 && (s.Blend == 0 || s.Blend > 3) && m.Diffuse.a >= 1.0f) {
        ds->SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
        ds->SetRenderState(gfx::RenderState::AlphaRef, 0);
        ds->SetBlendMode(1);
    } else if (s.Blend == 1) {
        // ReducedPartDraw sets the alpha function to Greater, so alpha 128 is dropped and 129 is
        // kept. The blended flag stays true here, which makes constant 6 zero further down.
        ds->SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
        ds->SetRenderState(gfx::RenderState::AlphaRef, 128);
        ds->SetBlendMode(0);
    } else if (s.Blend == 3) {
        ds->SetBlendMode(4);
    } else if (s.Blend == 2 || m.Diffuse.a < 1.0f) {
        ds->SetBlendMode(1);
    } else {
        ds->SetBlendMode(0);
        blended = false;
    }
    const bool opaqueBlend = s.Blend != 1 && s.Blend != 2 && s.Blend != 3;
    // Goes by the stage's own alpha, not the copy scaled by opacity: a solid stage faded by the
    // mesh's opacity is blended but still writes depth.
    const bool zwrite =
        pass == MeshPassColour && !mesh->Unlit && (s.Blend == 1 || (opaqueBlend && s.Material.Diffuse.a == 1.0f));
    ds->SetRenderState(gfx::RenderState::ZWriteEnable, zwrite ? 1 : 0);
    const bool textureAlpha = Alpha(texture);
    // Mode 8 puts the bump texture in stage 0 in its own case below, so the base texture is left
    // out.
    if (texture && mode != 8) {
        if (!blended && textureAlpha)
            m.Emissive = gfx::ColorValue{0, 0, 0, 1};
        BindTexture(ds, 0, texture, s.AddressU, s.AddressV);
    }
    if (glow) {
        m.Diffuse.r = m.Diffuse.g = m.Diffuse.b = 0.0f;
        m.Ambient.r = m.Ambient.g = m.Ambient.b = 0.0f;
        m.Specular.r *= mesh->ReflectScale;
        m.Specular.g *= mesh->ReflectScale;
        m.Specular.b *= mesh->ReflectScale;
    }
    ColorF tint;
    ScaleColor(tint, mesh->Temperature, s.Tint);
    const float c6[4] = {blended ? 0.0f : tint.r, blended ? 0.0f : tint.g, blended ? 0.0f : tint.b,
                         blended ? 0.0f : tint.a};
    switch (mode) {
    case 0:
    case 9: meshstage::SetFixedFunctionColour(ds, s, mode, m, texture, textureAlpha, blended, tint); break;
    case 1:
    case 2:
        ds->UploadShaderLights(m);
        ds->SetPixelShaderConstant(6, c6, 1);
        break;
    case 3:
    case 4:
        if (Alpha(s.BumpTexture)) {
            if (glow)
                m.Specular.r = m.Specular.g = m.Specular.b = mesh->ReflectScale;
            else
                m.Specular = gfx::ColorValue{1, 1, 1, 1};
        }
        // Comes after the specular change, since the upload takes the material as it is at the
        // call.
        ds->UploadShaderLights(m);
        ds->SetPixelShaderConstant(6, c6, 1);
        BindTexture(ds, 1, s.BumpTexture, s.AddressU, s.AddressV);
        break;
    case 5:
    case 6: {
        ds->UploadShaderLights(m);
        const float slot9[4] = {0.0f, 0.0f, 0.0f, mesh->SpecularLevel};
        ds->SetPixelShaderConstant(6, slot9, 1);
        break;
    }
    case 7:
    case 8: {
        const float c40[4] = {0.0f, 0.0f, 0.0f, m.Diffuse.a};
        ds->SetVertexShaderConstant(40, c40, 1);
        // Reflectivity is left out only in mode 8 with alpha in the bump texture. With
        // ReflectScale 0.5 and Reflectivity 0.4 the strength is 0.2, or 0.5 where it is left out.
        const bool factor = mode == 7 || !Alpha(s.BumpTexture);
        const float strength = mesh->ReflectScale * (factor ? s.Reflectivity : 1.0f);
        const float c5[4] = {strength, strength, strength, strength};
        ds->SetPixelShaderConstant(5, c5, 1);
        if (mode == 8)
            BindTexture(ds, 0, s.BumpTexture, s.AddressU, s.AddressV);
        break;
    }
    }
    DrawPrimitives(ds, s);
    // A bump-mapped stage with alpha takes the second light in a pass of its own, added.
    if (mode == 4 && ds->FillLight) {
        ds->UseVertexShader(4);
        ds->UsePixelShader(3);
        ds->SetBlendMode(3);
        DrawPrimitives(ds, s);
        // The mode is still 4, so a following stage in mode 4 skips SetUpMode and relies on these
        // two shaders being back. The blend mode needs no restoring, as each stage drawn sets its
        // own.
        ds->UseVertexShader(3);
        ds->UsePixelShader(2);
    }
    if (pass == MeshPassColour && meshstage::TakesDetail(s, blended, glow)) {
        meshstage::DrawDetail(ds, s);
        mode = -1;  // the next stage sets its mode's states again
    }
}

namespace {

// The stages from first to end (exclusive) in a pass; the colour pass with lit stages also draws them
// again into the glow target, as the full form does.
void DrawStageList(DMeshPart* part, DMeshStage* first, DMeshStage* end, int32_t pass, bool lit, int32_t& mode)
{
    DSpace* ds = part->DS;
    DMesh* mesh = part->Mesh;
    DLight* key = ds->KeyLight;
    gfx::ColorValue keptDiffuse{}, keptSpecular{};
    // An unlit mesh is drawn with the key light's diffuse and specular colour at black. The light
    // belongs to the device and outlives this part, so its values are kept and applied again after
    // the last stage.
    const bool darkened = mesh->Unlit && key;
    if (darkened) {
        keptDiffuse = key->Light.Diffuse;
        keptSpecular = key->Light.Specular;
        key->Light.Diffuse.r = key->Light.Diffuse.g = key->Light.Diffuse.b = 0.0f;
        key->Light.Specular.r = key->Light.Specular.g = key->Light.Specular.b = 0.0f;
        key->Apply();
    }
    // A null end runs to the tail of the list, which also covers a part that has no transparent
    // stages.
    for (DMeshStage* s = first; s && s != end; s = s->Next)
        ReducedStageDraw(*s, pass, lit, false, mode);
    if (darkened) {
        key->Light.Diffuse = keptDiffuse;
        key->Light.Specular = keptSpecular;
        key->Apply();
    }
}

}  // namespace

// Without material the part's opaque stages are drawn under whatever shaders and states the caller
// has set. With it, bits 1, 2 and 4 of passFlags select the colour, slot-9 and reflection passes.
void ReducedPartDraw(DMeshPart* part, bool material, bool setFvf, int32_t passFlags)
{
    DSpace* ds = part->DS;
    DMesh* mesh = part->Mesh;
    ds->SetStream(0, mesh->VertexBuf, mesh->VertexSize);
    if (mesh->IndexBuf)
        ds->SetIndices(mesh->IndexBuf);
    bool shaderPath = false;
    if (material) {
        // If one of these conditions fails, the colour pass runs unlit in modes 0 and 9, and the
        // slot-9 and reflection passes are skipped.
        if (ds->ShaderSupport && mesh->TangentShaders && mesh->Fvf == MeshFvf::Tangent) {
            ds->UploadShaderMatrices();
            shaderPath = true;
        }
    } else if (setFvf) {
        ds->SetFVF(mesh->Fvf);
    }
    // Stages overwrite this state as they are drawn, so the caller's value is read first and put
    // back at the end.
    uint32_t zwrite = 1;
    ds->GetRenderState(gfx::RenderState::ZWriteEnable, &zwrite);
    ds->SetRenderState(gfx::RenderState::AlphaFunc, gfx::Cmp::Greater);
    int32_t mode = -1;
    DMeshStage* opaque = part->Stages.First;
    DMeshStage* transparent = part->FirstTransparent;
    if (!material) {
        // Geometry only (shadow maps, stencil volumes' casters): every opaque stage, no states.
        for (DMeshStage* s = opaque; s && s != transparent; s = s->Next)
            DrawPrimitives(ds, *s);
    } else {
        if (passFlags & 1)
            DrawStageList(part, opaque, transparent, MeshPassColour, shaderPath, mode);
        if (part->Reflective && mesh->EnvTexture)
            ReflectivePartDrawn = true;
        if (shaderPath && (passFlags & 2) && mesh->SpecularTexture) {
            // A null end takes in the transparent stages too, unlike the opaque colour pass above.
            DrawStageList(part, part->Stages.First, nullptr, MeshPassSlot9, true, mode);
            RenderPassTarget* glowTarget = mesh->GlowPass ? HostGlowPass() : nullptr;
            if (glowTarget) {
                glowTarget->BeginRender(false, true);
                uint32_t fog = 0;
                ds->GetRenderState(gfx::RenderState::FogColor, &fog);
                // Fog blends towards this colour; at 0 it dims distant glow instead of filling the
                // target with the fog colour.
                ds->SetRenderState(gfx::RenderState::FogColor, 0);
                for (DMeshStage* s = part->Stages.First; s; s = s->Next)
                    ReducedStageDraw(*s, MeshPassSlot9, true, true, mode);
                ds->SetRenderState(gfx::RenderState::FogColor, fog);
                glowTarget->EndRender();
            }
        }
        if ((passFlags & 1) && transparent)
            DrawStageList(part, transparent, nullptr, MeshPassColour, shaderPath, mode);
        if (shaderPath && (passFlags & 4) && part->Reflective && mesh->EnvTexture) {
            uint32_t fog = 0, stencil = 0;
            ds->GetRenderState(gfx::RenderState::FogColor, &fog);
            ds->GetRenderState(gfx::RenderState::StencilEnable, &stencil);
            // The pass is additive over pixels that may already be fogged, so a fog colour other
            // than 0 would be added a second time.
            ds->SetRenderState(gfx::RenderState::FogColor, 0);
            ds->SetRenderState(gfx::RenderState::StencilEnable, 0);
            ds->SetBlendMode(3);
            for (DMeshStage* s = part->Stages.First; s; s = s->Next)
                ReducedStageDraw(*s, MeshPassReflection, true, false, mode);
            ds->SetRenderState(gfx::RenderState::FogColor, fog);
            ds->SetRenderState(gfx::RenderState::StencilEnable, stencil);
        }
        part->ResetStates();
        ds->SetBlendMode(0);
    }
    ds->SetRenderState(gfx::RenderState::ZWriteEnable, zwrite);
    ds->SetStream(0, nullptr, 0);
    ds->SetIndices(nullptr);
}
