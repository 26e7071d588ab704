// The small celestial body near the battle: a moon or a rock of the system that the battle's first
// place orbits, made a ship of class 100 that carries the body's own mesh at the body's size, standing
// beyond the battle on the side away from the main star.
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "astron/bodies/body_node.h"
#include "astron/bodies/star_node.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/mesh/mesh.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/celestial.h"
#include "universe/entities/ship.h"

namespace {

// A body up to this radius (km) stands in the battle; larger ones are only the system view's.
constexpr float NearbyBodyMaxRadius = 100.0f;
// The body's mesh is drawn this many battle units per km of its radius.
constexpr float UnitsPerKm = 1000.0f;
// The ship class of bodies in a battle, and the behaviour we give their ships: seen, targeted and
// steered round, but neither selected nor counted as a unit.
constexpr int32_t CelestialShipClass = 100;
constexpr int32_t CelestialBehaviour = 4;

UCelestial* FirstCelestialOf(UEntity* place)
{
    for (UEntity* c = place ? place->FirstChild() : nullptr; c; c = c->NextSibling())
        if (c->Kind == KindCelestial)
            return static_cast<UCelestial*>(c);
    return nullptr;
}

}  // namespace

TShip* TScene::BuildNearbyBody()
{
    if (!SystemView || !SystemView->Stars || Mist || !DS || Locations.Count == 0)
        return nullptr;
    auto* place = static_cast<UEntity*>(Locations.ItemAt(0));
    UCelestial* body = FirstCelestialOf(place);
    if (!body || !(body->Radius <= NearbyBodyMaxRadius) || body->Mesh.empty())
        return nullptr;
    // Where the view shows the body and which way it is turned.
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 angles{};
    for (ABody* node = SystemView->Bodies; node; node = node->NextBody)
        if (node->Owner == body) {
            const Vec3 d = SystemView->NodePosition(node) - SystemView->Stars->WorldPos;
            if (Vec3LengthSq(d) > 0.0f && std::isfinite(Vec3LengthSq(d)))
                direction = Vec3Normalize(d);
            MatrixToAngles(angles, node->World);
            break;
        }
    return PlaceNearbyBody(body, direction, angles);
}

TShip* TScene::PlaceNearbyBody(UCelestial* body, const Vec3& direction, const Vec3& angles)
{
    if (!body || !(body->Radius <= NearbyBodyMaxRadius) || body->Mesh.empty() || !DS || Locations.Count == 0)
        return nullptr;
    auto* place = static_cast<UEntity*>(Locations.ItemAt(0));
    const Matrix scale = MatrixScaling(body->Radius * UnitsPerKm);
    DMesh* mesh = DMesh::Create(DS, body->Mesh.c_str(), false, &scale);
    if (!mesh) {
        LogPrint("Celestial \"%s\": its mesh \"%s\" does not load; no ship stands for it\n", body->Name(),
                 body->Mesh.c_str());
        return nullptr;
    }
    // A battle built again for the same place finds the body's ship of before.
    TShip* ship = nullptr;
    for (TShip* s = ActiveShips.First; s && !ship; s = s->ListNext)
        if (s->Class() && s->Class()->Id == CelestialShipClass && strcasecmp(s->Name(), body->Name()) == 0)
            ship = s;
    if (!ship) {
        ship = CreateShipOfClass(CelestialShipClass, -1, place, false, CelestialBehaviour);
        if (ship) {
            ship->UShipPtr->SetName(body->Name());
            ship->DelUShip = 1;
            const float distance = mesh->MaxExtent(MatrixIdentity()) * 1.2f + 5000.0f;
            ship->SetPosition(direction * distance, angles);
        } else {
            LogPrint("Celestial \"%s\": no ship of class %d stands for it\n", body->Name(), CelestialShipClass);
        }
    }
    if (ship)
        ship->SetMesh(mesh, false);
    // The scaled mesh is this body's alone: nobody finds it under the body's mesh name.
    std::snprintf(mesh->Name, sizeof mesh->Name, "%s", "$$$$$ParentCelestial$$$$$");
    mesh->Release();
    return ship;
}
