/*
 * Draws a mesh as a tree of part nodes, one for each usable frame of the mesh, and plays its named
 * sequences. Init or SetMesh takes a reference to the mesh and builds the parts; Update moves the
 * sequence clocks, and the parts sample their frame matrices at those clocks. The object's Render
 * draws nothing itself: it writes the settings into the mesh with which the parts then draw, so
 * the object has to be rendered before its parts. Damage marks hang on the parts, one for each
 * detail level that can carry them.
 */
#include "engine/scene/mesh_object.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "basic/core/log.h"
#include "basic/core/render_path.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/texture/texture.h"
#include "engine/scene/render_target.h"
#include "engine/scene/scene.h"
#include "engine/scene/shadow_map.h"

using namespace gfx;

namespace {

// Display_Flags bit that switches damage marks on.
constexpr uint32_t DisplayDamageMarks = 0x2000;

// Case-insensitive name comparison of sequence names.
bool SameName(const char* a, const char* b)
{
    // The names match only if both end at the same place. The casts matter because tolower is
    // undefined for negative char values other than EOF.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

// ---- parts --------------------------------------------------------------------------------------------

bool SMeshPart::Init(SMeshObject* owner, DMeshFrame* frame, SObject* parent)
{
    if (!SObject::Init(owner->Scene, parent, NodeKind::MeshPart))
        return false;
    // Owner and the entry in its Parts list are set together; the destructor relies on this when
    // it tests Owner before removing the part.
    Owner = owner;
    owner->Parts.Append(this);
    Frame = frame;
    Local = frame->LocalMatrix;
    Scaled = frame->Scaled;
    // This holds only while Local is the identity, so the code that later writes Local from a
    // sequence clears the flag.
    UseParentWorld = MatrixIsIdentity(Local);
    return true;
}

SMeshPart::~SMeshPart()
{
    // Each mark is unlinked and loses its Owner before it is deleted, so it has no way back to a
    // part that is going away.
    while (SDamageMark* mark = Marks.First) {
        Marks.Remove(mark);
        mark->Owner = nullptr;
        delete mark;
    }
    if (Owner)
        Owner->Parts.Remove(this);
}

void SMeshPart::Update(float dt)
{
    if (!Owner->Enabled)
        return;
    const DMesh* mesh = Owner->Mesh;
    if (Frame->Animated && Owner->SequencesRunning && mesh) {
        const int32_t count = std::min(mesh->SequenceCount, int32_t(MeshMaxSequences));
        for (int32_t i = 0; i < count; ++i) {
            // Matrices are not blended: when several running sequences move the same frame, the
            // last one in mesh order wins.
            if (!Owner->Sequences[i].Running || !Frame->SequenceAnimated[i])
                continue;
            bool scaled = false;
            UseParentWorld = false;
            // The sequences share one timeline in the mesh: a sequence that starts at 4 and has
            // run for 1.5 is sampled at 5.5.
            Local = DMeshFrame::GetMatrix(Frame, mesh->Sequences[i].Start + Owner->Sequences[i].Time, scaled);
            Scaled = scaled;
        }
    }
    UpdateTransform(dt);
}

void SMeshPart::PreRender()
{
    Visible = Frame->Object && Owner->Enabled && Owner->Visible && !Owner->DrawAsPoint;
    if (!Visible)
        return;
    ApparentSize = Frame->Object->SizeRatio * Owner->ApparentSize;
    // A part with a size ratio of 0.1 on an object of apparent size 0.04 comes to 0.004 and is
    // dropped. The largest one is kept if the object's SizeFactor is at least 1, so that such an
    // object does not vanish altogether.
    if (ApparentSize < 0.005f && !(Frame->Object->Largest && Owner->SizeFactor >= 1.0f))
        Visible = false;
    Alpha = Owner->Alpha;
}

void SMeshPart::Render()
{
    DMesh* mesh = Owner->Mesh;
    DMeshObject* object = Frame->Object;
    if (!mesh || !object)
        return;
    Matrix world = World;
    // Only the translation is replaced, so the mesh keeps its rotation and scale but stays centred
    // on the camera wherever that moves.
    if (Owner->CameraRelative) {
        world._41 = Scene->CameraPos.x;
        world._42 = Scene->CameraPos.y;
        world._43 = Scene->CameraPos.z;
    }
    DS->SetWorld(world);

    if (Scene->TexturePass) {
        DS->SetRenderState(RenderState::CullMode, Owner->CullCCW ? Cull::CCW : Cull::None);
        bool setFvf = true;
        if (DS->FloatShadowMaps) {
            // The matrix is read back from the device, so this has to come after SetWorld to
            // include this part's transform.
            const Matrix wvp = MatrixTranspose(DS->GetWorldViewProj());
            DS->SetVertexShaderConstant(14, wvp.Data(), 4);
            // The depth shader draws every mesh: a mesh in the file's format with the shader's own vertex
            // declaration, any other with its vertex format in place of the declaration (setting the
            // format through the device wrapper would unbind the shader and draw colour, not depth).
            if (mesh->Fvf == MeshFvf::Tangent)
                DS->UseVertexShader(18);
            else
                DS->Device->SetFVF(mesh->Fvf);
            setFvf = false;
        }
        mesh->PickLod(object, Owner->Distance, ApparentSize, false, setFvf, Owner->FixedLod, 255);
    } else if (Scene->ShadowVolumePass) {
        // An attached object uses the radius of its parent when that is a volume, so both get
        // volumes of matching reach. A radius of 3 passes on 30.
        const SObject* sizeOwner = Owner->Attached && Owner->Parent ? Owner->Parent : Owner;
        const auto* box = dynamic_cast<const SVolume*>(sizeOwner);
        const float radius = box ? box->Radius : Owner->Radius;
        if (mesh->BuildShadowVolume(object, 10.0f * radius)) {
            if (DS->TwoSidedStencil) {
                mesh->DrawShadowVolume();
            } else {
                // Without two-sided stencil the volume is drawn twice: the faces towards the
                // viewer count up, those facing away count down. On a surface inside the volume
                // only the first pass the depth test, which leaves the count at 1; behind the
                // volume both pass and it returns to 0.
                DS->SetRenderState(RenderState::CullMode, Cull::CCW);
                DS->SetRenderState(RenderState::StencilPass, StencilOp::Incr);
                mesh->DrawShadowVolume();
                DS->SetRenderState(RenderState::CullMode, Cull::CW);
                DS->SetRenderState(RenderState::StencilPass, StencilOp::Decr);
                mesh->DrawShadowVolume();
                // The reduced path leaves the culling off after its two passes.
                if (ReducedRenderPath())
                    DS->SetRenderState(RenderState::CullMode, Cull::None);
            }
        }
    } else {
        if (Owner->ShadowMap) {
            const Matrix m = MatrixTranspose(World * Owner->ShadowMap->ShadowMatrix);
            DS->SetVertexShaderConstant(25, m.Data(), 4);
        }
        DS->SetRenderState(RenderState::CullMode, Owner->CullCCW ? Cull::CCW : Cull::None);
        DS->SetZBuffer(Owner->ZEnable, Owner->ZWrite);
        if (Owner->Lighting) {
            // Normals changed in length by a scaled transform would be lit with the wrong
            // brightness, so the device has to renormalize them.
            DS->SetRenderState(RenderState::Lighting, 1);
            if (TreeScaled)
                DS->SetRenderState(RenderState::NormalizeNormals, 1);
        }
        if (!Owner->UseShaders)
            DS->SetFVF(mesh->Fvf);
        // With stencil shadows the opaque geometry is drawn here and the rest in the fill pass.
        const int32_t mask = DS->StencilShadows && Owner->Opaque && !Scene->ShadowFillPass ? 1 : 255;
        DMeshPart* level =
            mesh->PickLod(object, Owner->Distance, ApparentSize, Owner->UseShaders, true, Owner->FixedLod, mask);
        DS->SetRenderState(RenderState::NormalizeNormals, 0);
        DS->SetRenderState(RenderState::Lighting, 0);
        // Bit 4 is set in mask 255 but not in mask 1. With stencil shadows the marks of an opaque
        // object therefore wait for the fill pass, when the whole part is drawn.
        if ((Settings.Display_Flags & DisplayDamageMarks) && (mask & 4) && Marks.Count > 0 && ApparentSize >= 0.1f)
            DrawMarks(level);
    }
    // The shadow-volume pass keeps its depth test for the casters that follow: with it off, their
    // volumes would count behind the visible surfaces too and turn lit areas into shadow.
    DS->SetZBuffer(Scene->ShadowVolumePass, false);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
}

// Draws the marks that belong to the detail level just drawn, with the depth test on but no depth
// writes. Fog mode, fog colour and the stencil switch are read first and restored at the end; the
// other states are left at fixed values, not at what they were before.
void SMeshPart::DrawMarks(DMeshPart* level)
{
    DMesh* mesh = Owner->Mesh;
    uint32_t fogMode = 0, fogColour = 0, stencil = 0;
    DS->GetRenderState(RenderState::FogTableMode, &fogMode);
    DS->GetRenderState(RenderState::FogColor, &fogColour);
    DS->SetRenderState(RenderState::FogColor, 0);
    if (DS->ShaderSupport && mesh->TangentShaders && mesh->Fvf == MeshFvf::Tangent) {
        DS->UseVertexShader(0);
    } else {
        DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
        DS->SetFVF(MeshFvf::ColoredTex);
    }
    DS->GetRenderState(RenderState::StencilEnable, &stencil);
    DS->SetRenderState(RenderState::StencilEnable, 0);
    DS->SetAddressMode(0, Address::Wrap);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    DS->SetColorOp(1, TexOp::Modulate, TexArg::Current, TexArg::TFactor);
    DS->SetZBuffer(true, false);
    for (SDamageMark* mark = Marks.First; mark; mark = mark->Next)
        if (mark->Level == level)
            mark->Draw();
    DS->SetBlendMode(0);
    DS->SetColorOp(1, TexOp::Disable);
    DS->SetAddressMode(0, Address::Clamp);
    DS->SetRenderState(RenderState::StencilEnable, stencil);
    DS->SetRenderState(RenderState::FogTableMode, fogMode);
    DS->SetRenderState(RenderState::FogColor, fogColour);
}

// ---- the object: life -----------------------------------------------------------------------------------

SMeshObject::~SMeshObject()
{
    // The parts go before the mesh, since each points to one of its frames.
    DeleteParts();
    if (Mesh)
        Mesh->Release();
    Mesh = nullptr;
}

// Takes a reference of the object's own and copies the mesh's box. It does not release a mesh held
// before, so the caller has to do that first.
void SMeshObject::TakeMesh(DMesh* mesh)
{
    Mesh = mesh;
    mesh->AddRef();
    BoxMin = mesh->BoxMin;
    BoxMax = mesh->BoxMax;
}

void SMeshObject::DeleteParts()
{
    // The loop ends because the destructor of a part removes it from Parts.
    while (SMeshPart* part = Parts.First)
        delete part;
}

// Builds the parts in frame order. A frame finds its parent's part only if that frame came earlier
// in the list and was not skipped; otherwise its part hangs directly on the object. On failure the
// parts made so far remain.
bool SMeshObject::CreateParts(SObject* after)
{
    // The part of each frame, so that a frame's children find their parent node.
    std::unordered_map<const DMeshFrame*, SMeshPart*> partOf;
    SObject* previous = after;
    for (DMeshFrame* frame = Mesh->Frames.First; frame; frame = frame->Next) {
        // The search covers the whole name field and does not stop at a terminator. Children of a
        // frame skipped here are attached to the object.
        if (std::memchr(frame->Name, '#', sizeof frame->Name))
            continue;
        SObject* parent = this;
        if (frame->Parent) {
            auto it = partOf.find(frame->Parent);
            if (it != partOf.end())
                parent = it->second;
        }
        auto* part = new SMeshPart;
        if (!part->Init(this, frame, parent)) {
            delete part;
            return false;
        }
        partOf[frame] = part;
        // With a node given, each new part is moved directly behind the one before it, giving the
        // order object, first part, second part. This keeps the parts behind their object even
        // when the scene already holds later nodes, as on a change of mesh.
        if (previous) {
            Scene->Nodes.Remove(part);
            Scene->Nodes.InsertAfter(previous, part);
            previous = part;
        }
    }
    return true;
}

bool SMeshObject::Init(SScene* scene, DMesh* mesh, SObject* parent, int32_t kind)
{
    if (!SObject::Init(scene, parent, kind))
        return false;
    if (!mesh) {
        LogPrint("SMeshObject::Init: a mesh object of kind %d has no mesh", kind);
        return false;
    }
    TakeMesh(mesh);
    // After a failure the object still holds its mesh reference and the parts made so far; its
    // destructor gives them up.
    if (!CreateParts(nullptr))
        return false;
    Temperature = 1.0f;
    CullCCW = ZEnable = ZWrite = Lighting = Texturing = UseShaders = Glow = true;
    return true;
}

bool SMeshObject::InitByName(SScene* scene, const char* meshName, SObject* parent, int32_t kind)
{
    DMesh* mesh = nullptr;
    if (scene && scene->DS)
        mesh = meshName && *meshName ? scene->DS->FindMesh(meshName) : MakeNullMesh(scene->DS);
    if (!mesh) {
        LogPrint("SMeshObject::InitByName: the mesh \"%s\" cannot be had", meshName ? meshName : "");
        return false;
    }
    const bool ok = Init(scene, mesh, parent, kind);
    // Init has taken its own reference if it got that far, so the one from the lookup is given
    // back on success and failure alike.
    mesh->Release();
    return ok;
}

bool SMeshObject::SetMesh(DMesh* mesh, bool prepare)
{
    if (!mesh) {
        LogPrint("SMeshObject::SetMesh: no mesh given; the object keeps its mesh");
        return false;
    }
    mesh->AddRef();  // held over the exchange, in case the new mesh is the old one
    // The old parts point to frames of the old mesh and must be gone before its reference is
    // released.
    DeleteParts();
    if (Mesh)
        Mesh->Release();
    TakeMesh(mesh);
    mesh->Release();
    // The old mesh is already given up at this point, so a failure leaves the object with the new
    // mesh and no parts.
    if (prepare && !Prepare())
        return false;
    if (!CreateParts(this))
        return false;
    for (SMeshPart* part = Parts.First; part; part = part->NextPart)
        part->InEnvMap = InEnvMap;
    return true;
}

void SMeshObject::SetShadowCaster(bool flag)
{
    ShadowCaster = flag;
    for (SMeshPart* part = Parts.First; part; part = part->NextPart)
        part->ShadowCaster = flag;
}

bool SMeshObject::HasMarks() const { return Parts.First && Parts.First->Marks.Count > 0; }

// ---- sequences ------------------------------------------------------------------------------------------

void SMeshObject::Update(float dt)
{
    SVolume::Update(dt);
    if (!Mesh || Mesh->SequenceCount <= 0)
        return;
    SequencesRunning = false;
    const int32_t count = std::min(Mesh->SequenceCount, int32_t(MeshMaxSequences));
    for (int32_t i = 0; i < count; ++i) {
        SequenceState& s = Sequences[i];
        if (!s.Running)
            continue;
        const float length = Mesh->Sequences[i].Length;
        // The weight is kept within 0..1. A fade of 0.5 s sets a rate of 2, so an update of 0.1 s
        // adds 0.2; falling to 0 ends the sequence.
        s.Weight += dt * s.WeightRate;
        if (s.Weight > 1.0f) {
            s.Weight = 1.0f;
        } else if (s.Weight <= 0.0f) {
            s.Weight = 0.0f;
            s.Running = false;
        }
        // The weight scales the speed, not the pose: at weight 0.5 an update of 0.1 s moves the
        // clock by 0.05 s, so a fade makes the motion speed up or slow down.
        const float step = dt * s.Weight;
        // A sequence that does not loop is clamped to Stop in one update and ends only in the
        // next, so the parts are still sampled at the exact end pose. A looping one wraps: length
        // 2, time 1.9 and step 0.3 give 0.2. The length test keeps fmod from dividing by zero.
        if (!s.Reverse) {
            if (s.Loop)
                s.Time = length > 0.0f ? std::fmod(s.Time + step, length) : 0.0f;
            else if (s.Time >= s.Stop)
                s.Running = false;
            else
                s.Time = std::min(s.Time + step, s.Stop);
        } else {
            if (s.Loop) {
                s.Time = length > 0.0f ? std::fmod(s.Time - step, length) : 0.0f;
                // The result of fmod keeps the sign of its first argument: time 0.1 less step 0.3
                // gives -0.2, which becomes 1.8 for a length of 2.
                if (s.Time < 0.0f)
                    s.Time += length;
            } else if (s.Time <= s.Stop) {
                s.Running = false;
            } else {
                s.Time = std::max(s.Time - step, s.Stop);
            }
        }
        SequencesRunning = true;
    }
}

// Sets the clock and poses the affected parts at once, whether or not the sequence is running. The
// time is not clamped to the sequence's length.
bool SMeshObject::SetSequenceTime(int32_t index, float time)
{
    if (!Mesh || index < 0 || index >= std::min(Mesh->SequenceCount, int32_t(MeshMaxSequences)))
        return false;
    Sequences[index].Time = time;
    const float frameTime = Mesh->Sequences[index].Start + time;
    for (SMeshPart* part = Parts.First; part; part = part->NextPart) {
        if (!part->Frame->SequenceAnimated[index])
            continue;
        bool scaled = false;
        part->UseParentWorld = false;
        part->Local = DMeshFrame::GetMatrix(part->Frame, frameTime, scaled);
        part->Scaled = scaled;
    }
    return true;
}

// Starts from wherever the clock stands; a caller that wants to play from one end sets it first
// with SetSequenceTime.
bool SMeshObject::StartSequence(int32_t index, bool reverse, bool loop, float stop, float fade)
{
    if (!Mesh || index < 0 || index >= std::min(Mesh->SequenceCount, int32_t(MeshMaxSequences)))
        return false;
    SequenceState& s = Sequences[index];
    s.Loop = loop;
    s.Reverse = reverse;
    // A stop of DefaultStop or more means the natural end, which is 0 in reverse and the
    // sequence's length otherwise.
    s.Stop = stop < DefaultStop ? stop : reverse ? 0.0f : Mesh->Sequences[index].Length;
    // With a fade the weight climbs from its present value, so a sequence that is still fading out
    // is picked up without a jump.
    if (fade > 0.0f) {
        s.Running = true;
        s.WeightRate = 1.0f / fade;
    } else {
        s.Weight = 1.0f;
        s.WeightRate = 0.0f;
        s.Running = true;
    }
    return true;
}

// An index without a sequence counts as finished, so code that waits for the end does not wait for
// something that never plays.
bool SMeshObject::SequenceAtEnd(int32_t index, bool atStart) const
{
    if (!Mesh || index < 0 || index >= std::min(Mesh->SequenceCount, int32_t(MeshMaxSequences)))
        return true;
    return atStart ? Sequences[index].Time <= 0.0f : Sequences[index].Time >= Mesh->Sequences[index].Length;
}

// Calls op for each sequence of that name and stops at the first false. Without a match the result
// is true, so callers cannot tell an unknown name from success.
template <class Op> bool SMeshObject::ForEachNamed(const char* name, Op op) const
{
    if (!Mesh || !name)
        return true;
    const int32_t count = std::min(Mesh->SequenceCount, int32_t(MeshMaxSequences));
    for (int32_t i = 0; i < count; ++i)
        if (SameName(Mesh->Sequences[i].Name, name) && !op(i))
            return false;
    return true;
}

bool SMeshObject::SetPartValueByName(const char* name, bool atEnd)
{
    return ForEachNamed(name, [&](int32_t i) { return SetSequenceTime(i, atEnd ? Mesh->Sequences[i].Length : 0.0f); });
}

bool SMeshObject::SetPartState(const char* name, bool reverse, bool loop, float fade)
{
    return ForEachNamed(name, [&](int32_t i) { return StartSequence(i, reverse, loop, DefaultStop, fade); });
}

// Stops the named sequences. A fade of 0.5 gives a rate of -2, which takes a weight of 1 down to 0
// in half a second, where Update ends the sequence; without a fade it ends at once. The clock
// keeps its place.
bool SMeshObject::SetPartSpeed(const char* name, float fade)
{
    return ForEachNamed(name, [&](int32_t i) {
        SequenceState& s = Sequences[i];
        if (fade > 0.0f) {
            s.WeightRate = -1.0f / fade;
        } else {
            s.Weight = 0.0f;
            s.WeightRate = 0.0f;
            s.Running = false;
        }
        return true;
    });
}

bool SMeshObject::PartsAtEnd(const char* name, bool atStart) const
{
    return ForEachNamed(name, [&](int32_t i) { return SequenceAtEnd(i, atStart); });
}

// ---- detail and drawing -----------------------------------------------------------------------------------

void SMeshObject::UpdateAlpha()
{
    const float a = Attached && Parent ? Parent->ApparentSize : ApparentSize;
    // A fixed detail level keeps the detail on at any size.
    DetailVisible = FixedLod != 0 || a >= 0.1f;
    Opaque = DetailVisible && Alpha == 1.0f;
    // The fade is 0 at size 0.1, 0.5 at 0.145 and full from 0.19, so reflections and highlights
    // come in gradually instead of popping up at the threshold.
    if (DetailVisible)
        DetailFade = std::clamp((a - 0.1f) * 11.111111f, 0.0f, 1.0f);
}

// The two shadow passes use the Opaque value that Render worked out in the main pass, so that pass
// has to come first. Objects that are not opaque are left out of the fill pass because the main
// pass has already drawn them whole.
void SMeshObject::UpdateVisibility()
{
    if (Scene->TexturePass) {
        Visible = true;
        ApparentSize = 1.0f;
        DrawAsPoint = false;
    } else if (Scene->ShadowVolumePass) {
        Visible = Opaque;
    } else if (Scene->ShadowFillPass && !Opaque) {
        Visible = false;
    } else {
        SVolume::PreRender();
        if (!Parts.First)
            DrawAsPoint = false;
    }
}

void SMeshObject::Render()
{
    if (Scene->TexturePass || Scene->ShadowVolumePass)
        return;
    if (!Scene->ShadowFillPass) {
        // KeepDetail holds for a single call: it skips one evaluation and clears itself.
        if (KeepDetail)
            KeepDetail = false;
        else
            UpdateAlpha();
        if (DS->StencilShadows && Opaque)
            Scene->ShadowsRequested = true;
    }
    if (!Mesh)
        return;
    // A mesh can serve several objects, so these fields are all written anew each time; one left
    // out would carry over from the object drawn before.
    Mesh->Unlit = Scene->ShadowFillPass;
    Mesh->Untextured = !Texturing;
    Mesh->Temperature = Temperature;
    Mesh->Opacity = Alpha;
    Mesh->TangentShaders = DetailVisible;
    // Reflections are left out in the environment pass, so that a cube map is not read while it is
    // being filled.
    Mesh->EnvTexture = DetailVisible && EnvMap && !Scene->EnvMapPass ? EnvMap->Texture : nullptr;
    Mesh->SpecularTexture = Opaque && ShadowMap ? ShadowMap->ShadowTexture : nullptr;
    Mesh->BumpEnabled = DetailVisible;
    Mesh->ReflectScale = DetailFade;
    Mesh->SpecularLevel = DetailFade;
    Mesh->GlowPass = Glow && DetailVisible;
    if (DetailVisible && DS->ShaderSupport) {
        uint32_t bits = 0;
        // The device hands back the density as the raw bits of a float, so they are copied, not
        // converted.
        DS->GetRenderState(RenderState::FogDensity, &bits);
        float density = 0.0f;
        std::memcpy(&density, &bits, sizeof density);
        // One fog factor serves the whole object: density 0.001 at distance 1000 gives 1 / e,
        // about 0.37.
        const float fog[4] = {0.0f, 0.0f, 0.0f, 1.0f / std::exp(density * Distance)};
        DS->SetVertexShaderConstant(60, fog, 1);
    }
}

// ---- damage marks -------------------------------------------------------------------------------------------

bool SMeshObject::AddMarks(int32_t key, const char* texture, float scale, int32_t blend, uint32_t factor, float offsetU,
                           float offsetV)
{
    for (SMeshPart* part = Parts.First; part; part = part->NextPart) {
        DMeshObject* object = part->Frame->Object;
        if (!object)
            continue;
        // Each detail level gets its own mark because DrawMarks shows only those of the level in
        // use; with a single one the damage would vanish when the level changes.
        for (DMeshPart* level = object->Parts.First; level; level = level->Next) {
            if (level->MarkVertexCount <= 0)
                continue;
            auto* mark = new SDamageMark;
            if (!mark->Init(part, level, texture, scale, offsetU, offsetV)) {
                // Marks made before the failure stay on their parts.
                delete mark;
                return false;
            }
            mark->Key = key;
            mark->Blend = blend;
            mark->TextureFactor = factor;
        }
    }
    return true;
}

void SMeshObject::ClearMarks()
{
    // The loop relies on a deleted mark taking itself off its part's list.
    for (SMeshPart* part = Parts.First; part; part = part->NextPart)
        while (SDamageMark* mark = part->Marks.First)
            delete mark;
}

// The key is the one given to AddMarks, so sets of marks with different keys can share the same
// parts and change separately.
void SMeshObject::FadeMarks(int32_t key, float level)
{
    for (SMeshPart* part = Parts.First; part; part = part->NextPart)
        for (SDamageMark* mark = part->Marks.First; mark; mark = mark->Next)
            if (mark->Key == key)
                mark->Spread(level);
}

// The hit goes to the marks of every detail level, not just the one in view, so the damage does
// not depend on which level is drawn later.
void SMeshObject::HitMarks(int32_t key, const Vec3& position, float strength)
{
    for (SMeshPart* part = Parts.First; part; part = part->NextPart)
        for (SDamageMark* mark = part->Marks.First; mark; mark = mark->Next)
            if (mark->Key == key)
                mark->Hit(position, strength);
}
