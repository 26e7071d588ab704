#pragma once
// UAsteroidScene: the entity under which the rocks of one asteroid field hang. The rocks are ordinary
// universe ships of asteroid classes, scattered at random inside an ellipsoid so that they neither
// overlap each other nor enter keep-out spheres; being universe ships they are saved with the tree and
// become tactical objects like every ship.
#include <cstdint>

#include "basic/math/vector.h"
#include "universe/entities/entity.h"

class UBattleLink;

inline constexpr int AsteroidKeepOutSpheres = 10;
// No field scatters more rocks than this: every attempt makes a ship and tests it against all the
// rocks placed before it.
inline constexpr int32_t MaxAsteroidAttempts = 5000;

struct AsteroidParams {
    int32_t Count = 0;  // placement attempts
    Vec3 Centre{0, 0, 0};
    Vec3 Extents{0, 0, 0};  // half-axes of the ellipsoid
    int32_t FirstClass = 0, LastClass = 0;
    float Exponent = 1.0f;  // above 1 favours the first classes
    float Spacing = 1.0f;  // factor on the sum of two rocks' radii below which they overlap
    int32_t SphereCount = 0;
    Vec3 SphereCentres[AsteroidKeepOutSpheres] = {};
    float SphereRadii[AsteroidKeepOutSpheres] = {};
};

class UAsteroidScene : public UEntity {
public:
    bool IsKind(int32_t kind) const override { return kind == KindAsteroidScene || UEntity::IsKind(kind); }
    bool InitKind() override;
    const char* TypeName() const override { return "asteroidscene"; }

    // Scatters rocks below the parent (the battle's location when none is given; false without
    // either). With a battle each rock also becomes a tactical ship holding the flag byte; with a list
    // each rock is appended to it. Rocks that find no free place in 20 tries are dropped (their
    // numbers stay unused in the names "<prefix>001"...). False at the first failure (a class, a
    // mesh, a preparation or a tactical ship that cannot be made); the rock being made then goes, the
    // rocks made before it stay.
    static bool Generate(const AsteroidParams& params, UEntity* parent, UBattleLink* battle, uint8_t flag,
                         EntityList* list, const char* prefix);
};

// The radius of a mesh (the length of its bounding vector) by name; false when the mesh cannot be
// found. The default looks in the device wrapper's meshes; tests put their own in.
using MeshRadiusLookup = bool (*)(const char* mesh, float& radius);
extern MeshRadiusLookup RockMeshRadius;
