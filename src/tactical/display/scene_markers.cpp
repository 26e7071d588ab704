// The ring markers the scene draws over world points during a placement.
#include <cmath>

#include "basic/device/dspace.h"
#include "tactical/display/overlay_drawing.h"
#include "tactical/scene/tscene.h"

// Projects a world point to the screen and draws two concentric rings round it that shrink with
// the distance from the camera. Nothing is drawn when the projection test fails or the point is
// 750 units away or nearer. At 3000 units the radii are 10 and 6 times unit.
void TScene::DrawMarker(const Vec3& point, cScriptObject* object, const float colour[4], TShip* ship,
                        const float colour2[4], bool placementCheck)
{
    (void)object;
    (void)ship;
    if (!DS)
        return;
    Vec3 screen{};
    const Matrix viewProj = View * Projection;
    if (DS->ProjectPoint(point, &screen, &viewProj, nullptr, true) != 7)
        return;
    const float d = Vec3Length(point - CameraPos);
    if (!(d > 0.0f))
        return;
    const float scale = 300000.0f / d;
    if (scale >= 400.0f)
        return;
    float second[4] = {colour2[0], colour2[1], colour2[2], colour2[3]};
    // This compares the two distances from the camera, not the gap between the points.
    if (placementCheck && std::fabs(d - Vec3Length(PlacementPoint - CameraPos)) < 1000.0f)
        second[3] = BlinkPhase;
    const float unit = DS->ScaleX > 0.0f ? DS->ScaleX : 1.0f;
    DrawRing(DS, screen.x, screen.y, scale * 0.1f * unit, colour);
    DrawRing(DS, screen.x, screen.y, scale * 0.06f * unit, second);
}
