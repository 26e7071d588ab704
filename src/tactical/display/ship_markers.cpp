// The HUD marks the scene's 2-D pass draws over a ship: side ticks on far-away or unknown ships,
// brackets on the ship under the mouse, a corner triangle on selected and targeted ships, and the
// ring markers of a placement.
#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "tactical/display/overlay_drawing.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

constexpr int32_t AsteroidBehaviour = 4;
const float FormationColour[4] = {0.0f, 0.5f, 0.8f, 1.0f};
const float PlacementColour[4] = {0.4f, 0.4f, 0.1f, 1.0f};

}  // namespace

void TShip::RenderMarkers()
{
    TScene* scene = Scene;
    if (!scene || !DS || !UShipPtr)
        return;
    const int32_t view = std::clamp(DS->Head, 0, 3);
    GateJumpView jump;
    if (GateJumpOf && GateJumpOf(this, jump))
        return;
    const int32_t player = scene->PlayerRaceIndex;
    if (!CanBePlaced || !OnScreenIn[view] || !(IsPlayerRace() || IsDetectedBy(player)) || !IsOperational())
        return;
    if (scene->PlacementMode != 0 && UShipPtr->Behaviour == AsteroidBehaviour) {
        const float toPoint = Vec3Length(scene->PlacementPoint - scene->CameraPos);
        if (!(std::fabs(Distance - toPoint) < 2000.0f))
            return;
    }
    const float m = 20.0f * DS->ScaleX;
    const float* r = ScreenRect[view];
    float colour[4];
    GetColorFor(player, colour);
    DS->SetBlendMode(4);
    // Side ticks: a ship of class 0, or a far ship (enlarged both ways) the player has not identified,
    // or has identified with a positive value.
    const UShipClass* cls = Class();
    const bool far = RectEnlarged[view] == 3;
    const bool unknownOrKnown =
        player < 0 || player >= RaceCount || Identified[player] == 0 || (Race() && Identified[player] > 0);
    if ((cls && cls->Id == 0) || (far && unknownOrKnown))
        DrawSideTicks(DS, r[0], r[1], r[2], r[3], 0.3f * (r[2] - r[0]), colour);
    if (scene->PickedShip == this)
        DrawCornerBrackets(DS, r[0], r[1], r[2], r[3], 0.3f * m, colour);
    if (Selected)
        DrawCornerTriangle(DS, r[0], r[1], 0.5f * m, Formation ? FormationColour : colour);
    if (scene->TargetShip == this)
        DrawCornerTriangle(DS, r[0], r[1], 0.5f * m, colour);
    if (scene->PlacementMode == 1) {
        if (Selected)
            scene->DrawMarker(scene->PlacementPoint + PlacementOffset, this, PlacementColour, this, PlacementColour,
                              false);
        scene->DrawMarker(WorldPos, this, PlacementColour, this, PlacementColour, true);
    }
    DS->SetBlendMode(0);
}
