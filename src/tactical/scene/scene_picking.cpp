// Pointing at things in the battle: the ship or gate under the mouse, the ships in a dragged rectangle, the
// selection, and placing the selected ships or a navigation point.
#include <cstdio>

#include "basic/device/dspace.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

// Tests screen points and rectangles against the screen bounds stored on ships and gates, so
// picking relies on those from the last drawing. The two pick methods leave their hit in
// PickedShip or PickedGate and return whether there was one. Placement takes two calls:
// BeginPlacement stores the mode and each ship's offset, and EndPlacement reads PlacementPoint and
// those offsets to give move orders or spawn a navigation point.
bool TScene::PickShipAt(float x, float y)
{
    PickedShip = nullptr;
    if (x < 0.0f)
        return false;
    int32_t view = 0;
    // Bounds are kept per view: 0 for a single screen, 1 to 3 for three. With a width of 3072, x =
    // 1500 gives 1 + 1 = 2; the clamp keeps x = 3072 in view 3.
    if (DS && DS->TripleHead && DS->Width > 0)
        view = std::clamp(int32_t(x / (float(DS->Width) / 3.0f)) + 1, 1, 3);
    float best = 0.0f;
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        if (!s->CanBePicked || !s->OnScreenIn[view])
            continue;
        const int32_t race = PlayerRaceIndex;
        // The range check must come before Detected is indexed, since the race index may be
        // negative.
        const bool known = s->RaceIndex() == race || (race >= 0 && race < RaceCount && s->Detected[race]);
        if (!known || !s->IsOperational())
            continue;
        const float* r = s->ScreenRect[view];
        if (!(x > r[0] && x < r[2] && y > r[1] && y < r[3]))
            continue;
        const float area = (r[2] - r[0]) * (r[3] - r[1]);
        // Where rectangles overlap, the smallest wins, so a small ship in front of a large one
        // stays reachable; on equal areas the earlier ship stays.
        if (!PickedShip || area < best) {
            PickedShip = s;
            best = area;
        }
    }
    return PickedShip != nullptr;
}

bool TScene::PickGateAt(float x, float y)
{
    PickedGate = nullptr;
    if (x < 0.0f)
        return false;
    int32_t view = 0;
    if (DS && DS->TripleHead && DS->Width > 0)
        view = std::clamp(int32_t(x / (float(DS->Width) / 3.0f)) + 1, 1, 3);
    float best = 0.0f;
    for (PtrNode* n = Gates.First; n; n = n->Next) {
        TGate* g = static_cast<TGate*>(n->Item);
        if (!g || !g->OnScreenIn[view])
            continue;
        const Vec3& lo = g->ViewRectMin[view];
        const Vec3& hi = g->ViewRectMax[view];
        if (!(x > lo.x && x < hi.x && y > lo.y && y < hi.y))
            continue;
        const float area = (hi.x - lo.x) * (hi.y - lo.y);
        if (!PickedGate || area < best) {
            PickedGate = g;
            best = area;
        }
    }
    return PickedGate != nullptr;
}

void TScene::SelectShipsInRect(PtrList& ships, float x1, float y1, float x2, float y2)
{
    ships.RemoveAll();
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        if (!s->IsPlayerRace() || !s->CanBePicked || !s->OnScreenIn[0])
            continue;
        const float* r = s->ScreenRect[0];
        // Partial overlap is enough, but the corners must come ordered, x1 <= x2 and y1 <= y2.
        if (x2 > r[0] && x1 < r[2] && y2 > r[1] && y1 < r[3])
            ships.Add(static_cast<cScriptObject*>(s));
    }
}

void TScene::SelectShip(TShip* ship)
{
    if (!ship)
        return;
    if (ship->IsPlayerRace()) {
        DeselectAll();
        ship->SetSelected(true);
    } else {
        TargetShip = ship;
    }
}

int32_t TScene::BeginPlacement(int32_t mode)
{
    if (mode == 1 && !Selection.First)
        return 0;
    const TShip* first = Selection.First;
    // Offsets are relative to the first selected ship, which keeps the formation: ships at x = 100
    // and 130 sent to 500 go to 500 and 530.
    for (TShip* s = Selection.First; s; s = s->SelNext)
        if (s->CanBePlaced && first)
            s->PlacementOffset = s->UShipPtr->Position - first->UShipPtr->Position;
    PlacementMode = mode;
    return mode;
}

int32_t TScene::EndPlacement(bool commit)
{
    if (PlacementMode == 0)
        return 0;
    const int32_t mode = PlacementMode;
    // Cleared before the commit test, so cancelling ends the placement too.
    PlacementMode = 0;
    if (!commit)
        return mode;
    if (mode == 1) {
        for (TShip* s = Selection.First; s; s = s->SelNext)
            if (s->CanBePlaced)
                s->MoveTo(PlacementPoint + s->PlacementOffset, true, 3);
    } else if (mode == 2) {
        // Counted up before naming: a counter at 4 yields "NavPoint.5".
        ++NavPointCounter;
        char name[32];
        std::snprintf(name, sizeof name, "NavPoint.%u", NavPointCounter);
        const float white[4] = {1, 1, 1, 1};
        SpawnShip(name, PlacementPoint, white, PlayerRaceIndex, 0, 1, true);
    }
    return mode;
}
