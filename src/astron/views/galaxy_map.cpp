// The galaxy map's scene: its markers, its camera and its transition into the zoom.
#include "astron/views/galaxy_map.h"

#include <algorithm>
#include <cmath>

#include "astron/views/galaxy_model.h"
#include "astron/views/zoom_scene.h"
#include "basic/core/app_host.h"
#include "basic/device/dspace.h"
#include "engine/flare/flare_set.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

// Keeps one marker per star system and moves the map's camera through four smooth movers. Init,
// FlyToStar, Rotate, ResetView and StartViewBlend only set the movers; Update advances them and
// builds View and Projection, which the markers then use to find their screen positions. The home
// distance is static, so a zoom carries over to the next galaxy scene. Markers unlink themselves
// when deleted, so the scene's lists and pointers must still exist at that time.
float AGalaxyScene::HomeDistance = -10000.0f;

namespace {

constexpr float kMaxPitch = 0.17453294f;
constexpr float kMaxYaw = 0.34906587f;
// Systems lie this far behind the galaxy's centre on the map.
constexpr float kMapDepth = 40000.0f;

}  // namespace

AStarMarker::~AStarMarker()
{
    // Galaxy is still null when the base Init failed, and there is then no scene to leave.
    if (Galaxy) {
        Galaxy->StarNodes.Remove(this);
        if (Galaxy->PointedStar == this)
            Galaxy->PointedStar = nullptr;
        if (Galaxy->SelectedStar == this)
            Galaxy->SelectedStar = nullptr;
    }
}

bool AStarMarker::Init(AGalaxyScene* scene, UEntity* system, const Vec3& mapPosition, float roll)
{
    if (!SObject::Init(scene, nullptr, NodeKind::StarMarker))
        return false;
    Galaxy = scene;
    System = system;
    Roll = roll;
    Position = mapPosition + Vec3{0.0f, 0.0f, kMapDepth};
    Local = MatrixTranslation(Position);
    return true;
}

void AStarMarker::PreRender()
{
    // Without a device nothing can be projected; ScreenPos keeps its last value, so it counts only
    // while Visible is set.
    if (!DS) {
        Visible = false;
        return;
    }
    const Matrix viewProjection = Scene->View * Scene->Projection;
    Visible = DS->ProjectPoint(Position, &ScreenPos, &viewProjection, nullptr, true) == 7;
}

AGalaxyScene::~AGalaxyScene() { RemoveStars(); }

Vec3 AGalaxyScene::HomeEye() { return Vec3{0.0f, 0.0f, HomeDistance}; }

bool AGalaxyScene::Init(EngineFx* owner, DSpace* device)
{
    HostShowLoading();
    Create(owner, device, true);
    if (FlareSet)
        FlareSet->LoadTextures(true, false, false, false, false);
    Model = new AGalaxyModel;
    // A galaxy file that is missing leaves the map without its clouds; the scene still binds.
    LoadGalaxyModel(*Model, this);
    Restore();
    EyeMover.Set(HomeEye());
    TargetMover.Set(Vec3{});
    ViewMover.SetLinear(true);
    // The mover's x is the projection's zoom factor and its y the vertical field of view; Update
    // reads both.
    ViewMover.Set(Vec3{1.0f, ViewAngle, 0.0f});
    Update(0.0f);
    return true;
}

void AGalaxyScene::RemoveStars()
{
    // The loop ends because each destructor takes its marker off the list, which moves First on.
    while (StarNodes.First)
        delete StarNodes.First;  // a marker leaves the list itself
    PointedStar = SelectedStar = nullptr;
}

AStarMarker* AGalaxyScene::AddStar(UEntity* system, const Vec3& mapPosition, float roll)
{
    auto* marker = new AStarMarker;
    if (!marker->Init(this, system, mapPosition, roll) || !marker->AllReady()) {
        delete marker;
        return nullptr;
    }
    StarNodes.Append(marker);
    marker->Update(0.0f);
    return marker;
}

bool AGalaxyScene::BuildStars()
{
    RemoveStars();
    EntityList systems;
    Universe::ForEachObject(TheUniverse, KindSystem, systems);
    for (UEntity* entity : systems) {
        auto* system = static_cast<USystem*>(entity);
        // A failure stops here but leaves the markers made so far in the list.
        if (!AddStar(system, system->Position, system->Roll))
            return false;
    }
    return true;
}

AStarMarker* AGalaxyScene::MarkerOf(const UEntity* object) const
{
    for (AStarMarker* m = StarNodes.First; m; m = m->NextMarker)
        if (m->System == object)
            return m;
    return nullptr;
}

void AGalaxyScene::FindStar(const UEntity* object) { PointedStar = object ? MarkerOf(object) : nullptr; }

void AGalaxyScene::FlyToStar(bool immediate, const UEntity* object)
{
    // An object without a marker clears the selection, and the camera then stays as it is. A null
    // object keeps the current selection.
    if (object)
        SelectedStar = MarkerOf(object);
    if (!SelectedStar)
        return;
    Update(0.0f);
    const Vec3 p = SelectedStar->Position;
    const Vec3 h = HomeEye();
    // The eye stops at 90% of the way from home to the star: from z -10000 toward a star at z
    // 40000 it ends at 35000, 5000 short.
    EyeMover.MoveTo(immediate ? 0.0f : 2.0f, h + 0.9f * (p - h), 0.5f * (p - h));
    TargetMover.MoveTo(immediate ? 0.0f : 1.5f, p);
    RollMover.MoveTo(immediate ? 0.0f : 2.0f, Vec3{SelectedStar->Roll, 0.0f, 0.0f});
}

void AGalaxyScene::Rotate(const Vec3& delta)
{
    TargetMover.MoveTo(0.5f, Vec3{});
    float pitch = 0.0f, yaw = 0.0f;
    const Vec3 eye = EyeMover.Pos;
    // The angles are worked back from where the eye is now, not from where it was heading, so a
    // turn during a move adds to the present view. An eye at the origin has no direction and
    // counts as zero pitch and yaw.
    if (Vec3LengthSq(eye) > 0.0f) {
        const Vec3 d = Vec3Normalize(-eye);
        pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f));
        yaw = std::atan2(d.x, d.z);
    }
    pitch = std::clamp(pitch - delta.x, -kMaxPitch, kMaxPitch);
    yaw = std::clamp(yaw + delta.y, -kMaxYaw, kMaxYaw);
    // The distance is negative, so a negative z moves the eye away: -1 takes -10000 to -10500,
    // while +1 is clamped back to -10000.
    HomeDistance = std::clamp(HomeDistance + 500.0f * delta.z, -20000.0f, -10000.0f);
    EyeMover.MoveTo(0.5f, HomeDistance *
                              Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(pitch) * std::cos(yaw)});
}

void AGalaxyScene::ResetView(bool immediate)
{
    EyeMover.Set(EyeMover.Pos, -EyeMover.GetVelocity());
    EyeMover.MoveTo(immediate ? 0.0f : 1.5f, HomeEye());
    TargetMover.MoveTo(immediate ? 0.0f : 2.0f, Vec3{});
    // The zoom factor returns to 1 at once, even when the eye, target and roll glide back.
    ViewMover.Set(Vec3{1.0f, ViewAngle, 0.0f});
    RollMover.MoveTo(immediate ? 0.0f : 1.0f, Vec3{});
}

void AGalaxyScene::StartViewBlend()
{
    EyeMover.Set(EyeMover.Pos);
    ViewMover.MoveTo(0.3f, Vec3{50.0f, ViewAngle, 0.0f});
}

void AGalaxyScene::Update(float dt)
{
    SScene::Update(dt);
    EyeMover.Advance(dt);
    TargetMover.Advance(dt);
    RollMover.Advance(dt);
    ViewMover.Advance(dt);
    CameraPos = EyeMover.Pos;
    // The movers must have advanced by now, or the matrices would show the previous frame's
    // camera. Only the roll mover's x is used.
    MatrixLookAt(View, CameraPos, TargetMover.Pos, Vec3{0.0f, 1.0f, 0.0f}, RollMover.Pos.x);
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    const float s = ViewMover.Pos.x;
    // Scaling x and y after the projection enlarges the picture about its centre and leaves depth
    // alone; at s = 50 it is fiftyfold.
    Projection = MatrixPerspectiveFovLH(ViewMover.Pos.y, aspect, 0.1f, 400000.0f) * MatrixScaling(s, s, 1.0f);
    AdvanceFlares(dt);
    FadeLevel = TransitionFade(EyeMover, ViewMover);
    UpdateEngineFx(dt);
}

void AGalaxyScene::Render()
{
    if (!DS || DS->Lost)
        return;
    SScene::Render();
    RenderFlares();
}
