#pragma once
// TSceneView: a small tactical scene that shows one ship in a rectangle of a GUI screen (the fleet and
// ship configuration screens). It turns the ship so that a chosen device slot faces the viewer and
// publishes the screen positions of that slot's mount points, so that the screen can draw markers and
// lines to them. The view renders into a target that all views share and composites it into its
// rectangle through a frame of 3 x 3 cells whose outer ring fades out, so the picture has soft edges.
#include <cstdint>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/smooth_mover.h"
#include "tactical/scene/tscene.h"

class DSVertexBuffer;
class DSIndexBuffer;
class EnvMapTarget;
struct ModelSlot;
struct MountPoint;
class UShip;

class TSceneView : public TScene {
public:
    static constexpr int32_t MaxPoints = 20;
    static constexpr int32_t FrameVertexCount = 16;
    static constexpr int32_t FrameIndexCount = 54;
    static constexpr uint32_t FrameColour = 0x6D95BF;
    // The ship's default angles (pitch, yaw, roll): -20, 130 and 30 degrees.
    static constexpr float DefaultPitch = -0.34906587f, DefaultYaw = 2.268928f, DefaultRoll = 0.5235988f;

    TSceneView();
    // Frees the frame's buffers and the shown ship; the last view frees the shared targets.
    ~TSceneView() override;

    // Sets the view up on the device over the rectangle: the scene's lists, the player's race, the
    // shared targets at this size, the frame and the camera. Always true.
    bool Init(DSpace* device, float left, float top, float width, float height);
    // Shows a ship made for the universe ship (none: the view becomes empty).
    void FocusShip(UShip* ship);
    // Turns the shown ship so that the logical slot faces the viewer (0 or a slot without mounts: the
    // default framing).
    void FocusSlot(uint32_t logicalSlot);
    void Update(float dt) override;
    void Render() override;

    // The target angles (0, a, b) that turn the mount points' side toward the viewer.
    static Vec3 FocusAngles(const MountPoint* points, int32_t count);

    float Left = 0.0f, Top = 0.0f, Width = 0.0f, Height = 0.0f;
    TShip* ViewShip = nullptr;
    ModelSlot* FocusedSlot = nullptr;
    int32_t PointCount = 0;
    Vec3 Points[MaxPoints]{};  // x, y in pixels of the view and the depth
    DSVertexBuffer* FrameVertices = nullptr;
    DSIndexBuffer* FrameIndices = nullptr;
    Matrix ViewMatrix = MatrixIdentity();
    Vec3 Centre{};
    SmoothMover MvAngles, MvNear, MvFar;
    Vec3 TargetAngles{};
    bool Refocus = false;

    // The two render targets all views share, made at the view's size (none before the first view).
    static EnvMapTarget* SharedTargets[2];

private:
    bool BuildFrame();
    Vec3 DefaultFar() const;
    static int32_t ViewCount;
};
