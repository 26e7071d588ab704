#pragma once
// SShipModel: the model of a ship or station. A booster model that keeps a pick ellipsoid (the
// ellipsoid inscribed in its box) in step with itself, and that can give meshes without detail levels
// substitute ones when the engine setting FakeLods asks for them. The tactical simulation sets its
// extent radius and the two generator points of a fortress shield, and gives it its shield grid.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/ship/booster_model.h"

class SShieldGrid;

class SShipModel : public SBoosterModel {
public:
    // Deletes the shield grid.
    ~SShipModel() override;

    // The booster model with a pick ellipsoid. False only when the mesh object cannot be made.
    bool Init(SScene* scene, DMesh* mesh, bool blinkOn, bool boostersOn, int32_t kind);
    bool InitByName(SScene* scene, const char* meshName, bool blinkOn, bool boostersOn, int32_t kind);

    // Gives the ship's shield grid a fortress shield of that radius (see SShieldGrid::InitShield);
    // false without a grid.
    bool InitShield(float radius);

    // The booster model's update; a moved model moves its pick ellipsoid along.
    void Update(float dt) override;

    // The largest extent of the meshes in the units of the box (set by the tactical simulation).
    float ExtentRadius = 0.0f;
    // The poles of a fortress shield, in the model's own frame (set by the tactical simulation).
    Vec3 GeneratorPoints[2]{};
    // The ship's shield (a child node), set by SShieldGrid::Init and SShieldGrid::SetParent.
    SShieldGrid* ShieldGrid = nullptr;
};
