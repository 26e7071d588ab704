// Asteroid scenes: scattering the rocks of an asteroid field (see asteroid_scene.h).
#include "universe/entities/asteroid_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr float Pi = 3.14159265f;

bool DeviceMeshRadius(const char* name, float& radius)
{
    if (!DS || !name || !*name)
        return false;
    DMesh* mesh = DS->FindMesh(name);
    if (!mesh)
        return false;
    radius = std::max(Vec3Length(mesh->BoxMin), Vec3Length(mesh->BoxMax));
    mesh->Release();
    return true;
}

struct Rock {
    Vec3 Position;
    float Radius;
};

// The radius of the mesh of a ship's class; false without a class mesh that can be found.
bool RockRadius(const UShip& ship, float& radius)
{
    return ship.Class && ship.Class->Mesh[0] && RockMeshRadius && RockMeshRadius(ship.Class->Mesh, radius) &&
           std::isfinite(radius);
}

// A value uniform in [-span / 2, span / 2), drawn as rand x span / 32768 minus half the span.
float Spread(float span) { return float(Rand()) * span / 32768.0f - span * 0.5f; }

}  // namespace

MeshRadiusLookup RockMeshRadius = DeviceMeshRadius;

bool UAsteroidScene::InitKind()
{
    UEntity::InitKind();
    Kind = KindAsteroidScene;
    return true;
}

bool UAsteroidScene::Generate(const AsteroidParams& p, UEntity* parent, UBattleLink* battle, uint8_t flag,
                              EntityList* list, const char* prefix)
{
    if (!parent && battle)
        parent = battle->BattleLocation();
    if (!parent)
        return false;
    // Positions are made from the centre, the extents, the spacing and the keep-out spheres: one value
    // that is not a number would place rocks at no position at all.
    bool finite = std::isfinite(p.Spacing);
    for (const Vec3& v : {p.Centre, p.Extents})
        finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    for (int32_t i = 0; i < std::clamp(p.SphereCount, 0, AsteroidKeepOutSpheres); ++i) {
        const Vec3& c = p.SphereCentres[i];
        finite =
            finite && std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(p.SphereRadii[i]);
    }
    if (!finite) {
        LogPrint("Asteroids: a centre, extent, spacing or keep-out sphere that is not a number is refused\n");
        return false;
    }
    if (p.Count > MaxAsteroidAttempts) {
        LogPrint("Asteroids: %d rocks asked for, %d made at most", p.Count, MaxAsteroidAttempts);
    }
    const int32_t count = std::min(p.Count, MaxAsteroidAttempts);
    const int32_t spheres = std::clamp(p.SphereCount, 0, AsteroidKeepOutSpheres);
    const int32_t first = std::max(p.FirstClass, 0);
    const int32_t last = std::max(p.LastClass, first);
    const float exponent = p.Exponent > 0.0f && std::isfinite(p.Exponent) ? p.Exponent : 1.0f;

    // The rocks already below the parent are kept clear of.
    std::vector<Rock> rocks;
    EntityList existing;
    parent->CollectDescendantsByKindCode(KindShip, existing);
    for (UEntity* e : existing) {
        auto* ship = static_cast<UShip*>(e);
        if (!ship->Class || ship->Class->Behaviour != BehaviourAsteroid)
            continue;
        float r = 0.0f;
        if (!RockRadius(*ship, r))
            return false;
        rocks.push_back({ship->Position, r});
    }

    for (int32_t a = 1; a <= count; ++a) {
        auto* ship = new UShip();
        if (!ship->InitKind()) {
            delete ship;
            return false;
        }
        ship->SetParent(parent, 0);
        // e^exponent is below 1, so the class stays inside the range; the clamp only guards the
        // rounding of the last step.
        const float e = float(Rand()) / 32768.0f;
        const int32_t cls = std::min(last, first + int32_t(std::pow(e, exponent) * float(last - first + 1)));
        if (!ship->SetShipClass(cls)) {
            delete ship;
            return false;
        }
        char name[80];
        std::snprintf(name, sizeof name, "%s%03u", prefix ? prefix : "", unsigned(a));
        ship->SetKey(name);
        float r = 0.0f;
        if (!RockRadius(*ship, r)) {
            // An unplaced rock would stay in the universe and be saved.
            delete ship;
            return false;
        }

        bool placed = false;
        Vec3 point{};
        for (int attempt = 0; attempt < 20 && !placed; ++attempt) {
            Vec3 q;
            q.x = float(Rand()) * 2.0f / 32768.0f - 1.0f;
            q.y = float(Rand()) * 2.0f / 32768.0f - 1.0f;
            q.z = float(Rand()) * 2.0f / 32768.0f - 1.0f;
            if (Vec3Length(q) > 1.0f)
                continue;
            point = Vec3Modulate(q, p.Extents) + p.Centre;
            bool free = true;
            for (int32_t s = 0; s < spheres && free; ++s)
                free = Vec3Distance(point, p.SphereCentres[s]) >= r + p.SphereRadii[s];
            for (size_t i = 0; i < rocks.size() && free; ++i)
                free = Vec3Distance(point, rocks[i].Position) >= (r + rocks[i].Radius) * p.Spacing;
            placed = free;
        }
        if (!placed) {
            delete ship;
            continue;
        }
        ship->Position = point;
        ship->Orientation[0] = Spread(Pi);
        ship->Orientation[1] = Spread(2.0f * Pi);
        ship->Orientation[2] = Spread(2.0f * Pi);
        if (!ship->PrepareTree()) {
            delete ship;
            return false;
        }
        rocks.push_back({point, r});
        if (battle && !battle->AddShip(*ship, flag)) {
            delete ship;
            return false;
        }
        if (list)
            list->push_back(ship);
    }
    return true;
}

// ---- the asteroid field's scene ---------------------------------------------------------------------

UAsteroidScene* UAsteroidField::CreateScene()
{
    auto* scene = new UAsteroidScene();
    scene->InitKind();
    AsteroidParams p;
    p.Count = std::isfinite(Density) && Density > 0.0f ? int32_t(std::min(Density, float(MaxAsteroidAttempts))) : 0;
    p.Extents = {40000.0f, 40000.0f, 40000.0f};
    p.FirstClass = FirstClass;
    p.LastClass = LastClass;
    p.Exponent = ClassExponent;
    p.Spacing = 1.0f;
    p.SphereCount = 1;
    p.SphereRadii[0] = TheUniverse ? TheUniverse->Cats.Ranges[2].Upper : 0.0f;
    // The rocks are generated into the scene before it joins the field, so that the field's own
    // rocks (none yet) are the only ones they avoid.
    if (!UAsteroidScene::Generate(p, scene, nullptr, 0, nullptr, "Ast."))
        LogPrint("Asteroid field \"%s\": not every rock could be made", EntityName.Key.c_str());
    scene->SetParent(this, 0);
    return scene;
}

bool UAsteroidField::Prepare()
{
    if (!ULocation::Prepare())
        return false;
    if (!FindDescendantByKindCode(KindAsteroidScene))
        CreateScene();
    return true;
}
