// Edits of a shared mesh: materials, textures (a ship's name plate, team colours, removed parts) and
// per-vertex colours. The last part of an object is its most detailed level.
#include <strings.h>

#include <string>
#include <vector>

#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_device.h"

namespace {

// A null texture or a null name matches nothing, and case is ignored, so "Hull" finds a texture
// named "HULL".
bool TextureNamed(const DTexture* texture, const char* name)
{
    return texture && name && strcasecmp(meshdev::TextureName(texture), name) == 0;
}

// Calls fn(part, stage) for every stage of every part of every object; fn may remove the stage.
template <class Fn> void ForEachStage(DMesh& mesh, Fn fn)
{
    for (DMeshObject* o = mesh.Objects.First; o; o = o->Next) {
        for (DMeshPart* p = o->Parts.First; p; p = p->Next) {
            for (DMeshStage* s = p->Stages.First; s;) {
                // The successor is read before fn runs, because fn may take s out of the list and
                // s->Next could not be relied on afterwards.
                DMeshStage* next = s->Next;
                fn(p, s);
                s = next;
            }
        }
    }
}

}  // namespace

void DMesh::SetMaterial(const gfx::Material& material)
{
    for (DMeshObject* o = Objects.First; o; o = o->Next) {
        // An object without parts is passed over. Where there are several levels of detail, the
        // less detailed ones keep their materials.
        if (DMeshPart* p = o->LastPart())
            for (DMeshStage* s = p->Stages.First; s; s = s->Next)
                s->Material = material;
    }
}

void DMesh::SetTextures(DTexture* const* textures, DTexture* const* bumpTextures, uint32_t addressMode)
{
    // One counter runs through the whole mesh in traversal order, so both arrays need an entry for
    // every stage, those of the coarser parts included. If the first object has parts of 2 and 3
    // stages, they take entries 0-1 and 2-4, and the next object starts at 5.
    size_t next = 0;
    ForEachStage(*this, [&](DMeshPart*, DMeshStage* s) {
        meshdev::Release(s->Texture);
        if (textures) {
            s->Texture = textures[next];
            meshdev::AddRef(s->Texture);
            if (s->Texture)
                s->AddressU = s->AddressV = addressMode;
        }
        meshdev::Release(s->BumpTexture);
        if (bumpTextures) {
            s->BumpTexture = bumpTextures[next];
            meshdev::AddRef(s->BumpTexture);
        }
        ++next;
    });
}

void DMesh::ReplaceTexture(const char* oldName, const char* newName)
{
    // The lookup happens before any stage is touched, so an unknown new name leaves the mesh as it
    // was.
    DTexture* texture = meshdev::GetTexture(DS, newName);
    if (!texture)
        return;
    // A bump map is found by suffix: for "hull" the name looked up is "hull__bump".
    std::string bumpName = std::string(newName) + "__bump";
    DTexture* bump = meshdev::GetTexture(DS, bumpName.c_str());
    ForEachStage(*this, [&](DMeshPart*, DMeshStage* s) {
        if (!TextureNamed(s->Texture, oldName))
            return;
        meshdev::Release(s->Texture);
        s->Texture = texture;
        meshdev::AddRef(texture);
        if (s->BumpTexture) {
            meshdev::Release(s->BumpTexture);
            if (bump) {
                s->BumpTexture = bump;
                meshdev::AddRef(bump);
            }
        }
    });
    // Each changed stage took its own reference in the loop, so the two from the lookups are given
    // back here.
    meshdev::Release(bump);
    meshdev::Release(texture);
}

bool DMesh::LoadBumpedTexture(int32_t material, const char* texture, const char* detail)
{
    if (material < 0 || !texture || !detail)
        return false;
    // The stages of that place in each level of detail.
    std::vector<DMeshStage*> stages;
    ForEachStage(*this, [&](DMeshPart* p, DMeshStage* s) {
        // The place is counted from 0 within the stage's own part, so material 1 picks the second
        // stage of each part that has two or more.
        int32_t place = 0;
        for (DMeshStage* t = p->Stages.First; t != s; t = t->Next)
            ++place;
        if (place == material)
            stages.push_back(s);
    });
    if (stages.empty())
        return false;
    DTexture* colour = meshdev::GetTexture(DS, texture);
    DTexture* grain = meshdev::GetTexture(DS, detail);
    if (!colour || !grain) {
        meshdev::Release(colour);
        meshdev::Release(grain);
        return false;
    }
    // A mesh takes bump maps where its loader gives them to the stages: with the illumination map.
    DTexture* bump = nullptr;
    if (IllumMap) {
        const std::string bumpName = std::string(texture) + "__bump";
        bump = meshdev::GetTexture(DS, bumpName.c_str());
    }
    for (DMeshStage* s : stages) {
        // The totals drop by the old textures' sizes while the stage still holds them, and rise by
        // the new ones below. They count per stage: a texture set on three stages is added three
        // times.
        TextureBytes -= meshdev::TextureBytes(s->Texture);
        BumpTextureBytes -= meshdev::TextureBytes(s->BumpTexture);
        meshdev::Release(s->Texture);
        meshdev::Release(s->BumpTexture);
        meshdev::Release(s->DetailTexture);
        s->Texture = colour;
        s->BumpTexture = bump;
        s->DetailTexture = grain;
        meshdev::AddRef(colour);
        meshdev::AddRef(bump);
        meshdev::AddRef(grain);
        TextureBytes += meshdev::TextureBytes(colour);
        BumpTextureBytes += meshdev::TextureBytes(bump);
        // -1 names no entry of TextureSlots, so a redirection set by SetTextureParam ends here,
        // and Wrap replaces the Border addressing that came with it.
        s->TextureSlot = -1;
        s->AddressU = s->AddressV = gfx::Address::Wrap;
    }
    meshdev::Release(bump);
    meshdev::Release(grain);
    meshdev::Release(colour);
    return true;
}

bool DMesh::SetTextureParam(const char* name, int32_t slot, float factor)
{
    // Slots index the mesh's five TextureSlots; a larger number would draw from outside them.
    if (slot >= MeshTextureSlots)
        return false;
    bool redirected = false;
    ForEachStage(*this, [&](DMeshPart* p, DMeshStage* s) {
        if (!TextureNamed(s->Texture, name))
            return;
        // A negative slot takes the stage out of its part. That alone does not make the result
        // true, which reports redirections only.
        if (slot < 0) {
            p->RemoveStage(s);
            return;
        }
        s->TextureSlot = slot;
        // The factor is applied to the current value, so repeated calls compound: 0.5 given twice
        // leaves a quarter of the specular colour.
        s->Material.Specular.r *= factor;
        s->Material.Specular.g *= factor;
        s->Material.Specular.b *= factor;
        s->AddressU = s->AddressV = gfx::Address::Border;
        redirected = true;
    });
    return redirected;
}

bool DMesh::RemoveTexture(const char* name)
{
    bool removed = false;
    ForEachStage(*this, [&](DMeshPart* p, DMeshStage* s) {
        if (!TextureNamed(s->Texture, name))
            return;
        p->RemoveStage(s);
        removed = true;
    });
    return removed;
}

void DMesh::SetColors(const ColorF& diffuse, const ColorF& specular)
{
    const uint32_t d = ColorToArgb(diffuse), sp = ColorToArgb(specular);
    for (int32_t i = 0; i < VertexCount; ++i)
        SetVertexColors(i, d, sp);
    // The colours reach the drawing only through the vertex buffer.
    if (Fvf == MeshFvf::PositionDiffuse || Fvf == MeshFvf::DiffuseTex3 || Fvf == MeshFvf::ColoredTex ||
        Fvf == MeshFvf::Transformed)
        meshdev::UploadVertices(*this);
}
