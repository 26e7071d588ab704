#pragma once
// SMeshObject: the box node that shows a mesh (DMesh) in a scene: ship models, stations, movie actors,
// the intro's props and the 3-D views of the GUI. It mirrors the mesh's frame hierarchy as child nodes
// (SMeshPart, one per frame whose name holds no "#"), plays the mesh's named animation sequences on
// them, chooses the level of detail and the shading features from its apparent size, takes part in
// the scene's stencil-shadow passes and carries damage marks (SDamageMark) on its parts.
//
// The object draws nothing itself: its Render prepares the mesh's drawing parameters, and its parts,
// created right after it, are drawn right after it in every pass.
#include <cstdint>

#include "basic/mesh/mesh.h"
#include "engine/scene/damage_mark.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/scene_volume.h"

class EnvMapTarget;
class SShadowMap;
class SMeshObject;

// The state of one animation sequence of the mesh.
struct SequenceState {
    bool Running;
    bool Reverse;
    bool Loop;
    float Stop;  // seconds
    float Weight;  // 0..1, scales the playing speed
    float WeightRate;  // change of Weight per second
    float Time;  // seconds into the sequence
};

// The node of one frame of the mesh (kind 11).
class SMeshPart : public SObject {
public:
    // Deletes its marks and leaves the owner's part list.
    ~SMeshPart() override;
    // Links the part under the given parent (the part of the frame's parent frame, or the owner) and
    // takes the frame's matrix.
    bool Init(SMeshObject* owner, DMeshFrame* frame, SObject* parent);

    // Plays the running sequences that animate the frame, then updates the transform.
    void Update(float dt) override;
    void PreRender() override;
    void Render() override;

    SMeshObject* Owner = nullptr;
    SMeshPart* NextPart = nullptr;
    DMeshFrame* Frame = nullptr;
    SObjList<SDamageMark, &SDamageMark::Next> Marks;

private:
    void DrawMarks(DMeshPart* level);
};

class SMeshObject : public SVolume {
public:
    // The default stop of StartSequence: the sequence's end (or its start when reversed).
    static constexpr float DefaultStop = 3.4028235e38f;

    // Deletes the parts (and their marks) and releases the mesh.
    ~SMeshObject() override;

    // Takes the mesh with one reference and its box, and makes one part per frame. False (the object
    // partly built; the caller releases it) without a scene or mesh, or when a part fails.
    bool Init(SScene* scene, DMesh* mesh, SObject* parent, int32_t kind);
    // The mesh by name (an empty name: the procedural null mesh). False, with a log line, when there is
    // no such mesh.
    bool InitByName(SScene* scene, const char* meshName, SObject* parent, int32_t kind);
    // Exchanges the mesh: new parts right behind the object in the scene's list. With prepare, false
    // when Prepare fails.
    bool SetMesh(DMesh* mesh, bool prepare);
    void SetShadowCaster(bool flag);
    bool HasMarks() const;

    // Sequences by index: false for an index out of range.
    bool SetSequenceTime(int32_t index, float time);
    bool StartSequence(int32_t index, bool reverse, bool loop, float stop, float fade);
    // True for an index out of range.
    bool SequenceAtEnd(int32_t index, bool atStart) const;
    // Sequences by name (any case): every sequence of the name; false as soon as one fails.
    bool SetPartValueByName(const char* name, bool atEnd);
    bool SetPartState(const char* name, bool reverse, bool loop, float fade);
    bool SetPartSpeed(const char* name, float fade);
    bool PartsAtEnd(const char* name, bool atStart) const;

    // DetailVisible, Opaque and DetailFade from the apparent size and the alpha.
    void UpdateAlpha();
    // The pass-dependent visibility (the scene's PreRender step).
    void UpdateVisibility();

    // Damage marks on every level of every part that has mark geometry.
    bool AddMarks(int32_t key, const char* texture, float scale, int32_t blend, uint32_t factor, float offsetU,
                  float offsetV);
    void ClearMarks();
    void FadeMarks(int32_t key, float level);
    void HitMarks(int32_t key, const Vec3& position, float strength);

    void Update(float dt) override;
    void PreRender() override { UpdateVisibility(); }
    void Render() override;

    DMesh* Mesh = nullptr;
    SObjList<SMeshPart, &SMeshPart::NextPart> Parts;
    float Temperature = 0.0f;
    int32_t FixedLod = 0;
    bool CullCCW = false;
    bool ZEnable = false;
    bool ZWrite = false;
    bool Lighting = false;
    bool Texturing = true;  // off: the mesh's stages draw without their textures
    bool UseShaders = false;
    bool Glow = false;
    EnvMapTarget* EnvMap = nullptr;
    SShadowMap* ShadowMap = nullptr;
    SequenceState Sequences[MeshMaxSequences] = {};
    bool SequencesRunning = false;
    bool KeepDetail = false;
    bool DetailVisible = false;
    bool Opaque = false;
    float DetailFade = 0.0f;

private:
    // Takes the mesh with a reference and its box.
    void TakeMesh(DMesh* mesh);
    // One part per frame without "#" in its name; with `after`, each new part is moved in the scene's
    // list to right after the previous one (the first right after `after`).
    bool CreateParts(SObject* after);
    void DeleteParts();
    // Applies op to every sequence of the name; false as soon as one application fails.
    template <class Op> bool ForEachNamed(const char* name, Op op) const;
};
