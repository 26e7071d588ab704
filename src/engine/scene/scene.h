#pragma once
// SScene: the base of every 3-D view. It owns a flat list of scene nodes (SObject) in creation order,
// the list of pick volumes, a pool of recycled effect nodes, an optional flare set and a small dynamic
// vertex buffer for the far-away nodes drawn as single points.
//
// A derived scene calls Create once, sets CameraPos, Projection and View before Render, calls Update
// once per frame with the frame's time step, AdvanceFlares and RenderFlares when it has a flare set, and
// UpdateEngineFx once per frame so that the sound listener follows the camera.
//
// Render draws in passes: the first pass tests every node's visibility and draws the opaque ones (the
// tiny ones become points of the point buffer), then the points in one call, then the translucent
// nodes in list order, and, when a node asked for them, the stencil-shadow volume and fill passes.
#include <cstdint>
#include <vector>

#include "basic/device/intrusive_list.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DSpace;
class DDynVertexBuffer;
class DFlareSet;
class EngineFx;
class SEfx;
struct EfxDef;
class PickVolume;

// The scene's pick volumes, linked through their Prev and Next members.
using SVolumeList = IntrusiveList<PickVolume>;

// Effect nodes released while they belong to the scene wait here, chained through PoolNext, until a
// new effect takes one.
struct SEfxPool {
    SObject* First = nullptr;
    int32_t Count = 0;
};

// One vertex of the point buffer: position and packed ARGB colour (16 bytes).
struct ScenePointVertex {
    Vec3 Position;
    uint32_t Colour;
};

class SScene {
public:
    SScene() = default;
    // Deletes every node, every pick volume, the pooled effect nodes, the flare set and the point
    // buffer.
    virtual ~SScene();
    SScene(const SScene&) = delete;
    SScene& operator=(const SScene&) = delete;

    // Binds the scene to its owner and device (the owner's device when none is given), makes the flare
    // set when asked and the point buffer. Always true.
    bool Create(EngineFx* owner, DSpace* device, bool withFlares);

    // Deletes every node (whatever its reference count) and resets the point buffer.
    virtual void Clear();
    // Prepare of every node in list order; false at the first one that is not ready. When all are
    // ready the device's ambient light is set to 0.
    virtual bool Restore();
    // Updates every enabled node once, in list order; survives nodes removed during the walk.
    virtual void Update(float dt);
    virtual void Render();

    void DriftShake(float dt);
    // ShakenView = View x ShakeMatrix (the shake rotation rebuilt when it is out of date).
    void BuildView();

    // The box test of a node: the cube [-1, 1]^3 through the matrix is projected, the screen rectangle
    // of the corners in front of the camera goes to screenMin and screenMax, and the result is false
    // only when the device's frustum test finds the box wholly outside.
    bool TestBox(const Matrix& matrix, Vec3& screenMin, Vec3& screenMax);
    // The nearest pick volume hit by the ray (of nodes of that kind, or of all for kind 0): the volume
    // and the ray parameter t of the hit point origin + t x direction. False when none is hit.
    bool Pick(const Vec3& origin, const Vec3& direction, PickVolume*& volume, float& t, int32_t kind);

    // Spawns an effect instance of the owner's definition id (1..399; none outside them or without an
    // owner) or of a definition, at the position when one is given, into the flare set when one is
    // given (else the scene's). None when the effect cannot start. See engine/sefx.cpp.
    SEfx* AddEffect(int32_t id, float scale, const Vec3* position, DFlareSet* flareSet);
    SEfx* AddEffectDef(const EfxDef& def, float scale, const Vec3* position, DFlareSet* flareSet);

    // The flare set's clock and drawing; nothing without a flare set.
    void AdvanceFlares(float dt);
    bool RenderFlares();
    // Moves the sound listener to the camera and runs the owner's per-frame work (particles, sounds,
    // music); nothing without an owner.
    void UpdateEngineFx(float dt);
    // The owner's full-screen flashes.
    void DrawFlashes();

    DSpace* DS = nullptr;
    EngineFx* Owner = nullptr;
    DFlareSet* FlareSet = nullptr;
    SNodeList Nodes;
    SVolumeList Volumes;
    SEfxPool EffectPool;
    int32_t NodeCount = 0;
    float TimeScale = 0.0f;
    bool ShakeEnabled = false;
    bool EnvMapPass = false;
    bool TexturePass = false;
    bool ShadowVolumePass = false;
    bool ShadowFillPass = false;
    Vec3 CameraPos{};
    Matrix Projection{};
    Matrix View{};
    bool ShakeHold = false;
    float ShakeAngle = 0.0f;
    Matrix ShakeMatrix{};
    Matrix ShakenView{};
    bool ShadowsRequested = false;
    bool ListChanged = false;
    // The number of the running (or last) update pass: a node whose own pass number equals it has been
    // updated in it. Numbering the passes spares a walk over every node to clear a mark each frame.
    uint32_t UpdatePass = 0;
    DDynVertexBuffer* PointBuffer = nullptr;
    float ShakeX = 0.0f, ShakeXTarget = 0.0f, ShakeXSpeed = 0.0f;
    float ShakeY = 0.0f, ShakeYTarget = 0.0f, ShakeYSpeed = 0.0f;
    bool ShakeValid = false;

private:
    void DrawPoints(int32_t count);
    // The flare set of a scene made with flares (see scene_services.cpp).
    void CreateFlareSet();
    void DestroyFlareSet();
    void ShadowPasses();
    // PreRender and, when visible, Render of every enabled shadow caster.
    void RenderShadowCasters();
    // The point vertices gathered by the first pass, copied into PointBuffer in one lock (growing the
    // buffer while it is locked would discard what was written).
    std::vector<ScenePointVertex> PointScratch;
};
