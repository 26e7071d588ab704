#pragma once
// AGalaxyScene: the scene behind the galaxy map. It shows the galaxy model (the galaxy's mist and its
// large flare stars), keeps one invisible marker per star system whose screen position the map's
// screen reads for its icons, and moves a camera of four smooth movers that the screen turns and
// zooms and that flies toward a chosen system. FadeLevel is the white-out of the way into the zoom.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/smooth_mover.h"

class AGalaxyModel;
class UEntity;

namespace NodeKind {
inline constexpr int32_t StarMarker = 50;
}  // namespace NodeKind

// The marker of one star system on the map: placed at the system's map position pushed 40000 back
// along z, projected to the screen every frame (Visible while it lies inside the view).
class AGalaxyScene;

class AStarMarker : public SObject {
public:
    // Leaves the scene's marker list and clears the scene's pointed and selected markers that name it.
    ~AStarMarker() override;

    bool Init(AGalaxyScene* scene, UEntity* system, const Vec3& mapPosition, float roll);
    // Projects Position with the scene's view and projection into ScreenPos.
    void PreRender() override;

    AGalaxyScene* Galaxy = nullptr;
    AStarMarker* NextMarker = nullptr;
    UEntity* System = nullptr;
    float Roll = 0.0f;
    Vec3 Position{};
    Vec3 ScreenPos{};
};

using StarMarkerList = SObjList<AStarMarker, &AStarMarker::NextMarker>;

class AGalaxyScene : public SScene {
public:
    // The vertical angle of the unzoomed view.
    static constexpr float ViewAngle = 1.9198623f;

    AGalaxyScene() = default;
    // Frees the markers, then the base.
    ~AGalaxyScene() override;

    // Binds the scene to its owner's device (or the one given), loads the galaxy model (a missing
    // galaxy file leaves it without clouds) and puts the camera at the home eye. True.
    bool Init(EngineFx* owner, DSpace* device = nullptr);
    // Rebuilds the markers: one for every star system of the universe, in the order found. False when
    // a marker cannot be made.
    bool BuildStars();
    // Adds the marker of one system; none when it cannot be made.
    AStarMarker* AddStar(UEntity* system, const Vec3& mapPosition, float roll);
    void RemoveStars();
    // PointedStar = the marker showing the object, or none.
    void FindStar(const UEntity* object);
    // Flies the eye toward the object's marker (the selected one when none is given): 2 s, or at once.
    void FlyToStar(bool immediate, const UEntity* object);
    // Turns the view by (pitch, yaw) within +-10 and +-20 degrees and zooms the home distance by 500
    // per unit of z within 10000..20000; the eye moves there in 0.5 s.
    void Rotate(const Vec3& delta);
    // Back to the home eye and the unzoomed view.
    void ResetView(bool immediate);
    // The eye stops; the projection zooms in fiftyfold in 0.3 s.
    void StartViewBlend();

    void Update(float dt) override;
    void Render() override;

    AStarMarker* MarkerOf(const UEntity* object) const;
    // The home eye (0, 0, D): D stays within -20000..-10000 and is kept from one galaxy scene to the
    // next.
    static Vec3 HomeEye();
    static float HomeDistance;

    StarMarkerList StarNodes;
    AStarMarker* PointedStar = nullptr;
    AStarMarker* SelectedStar = nullptr;
    float FadeLevel = 0.0f;
    SmoothMover EyeMover;
    SmoothMover TargetMover;
    SmoothMover RollMover;
    SmoothMover ViewMover;
    AGalaxyModel* Model = nullptr;
};
