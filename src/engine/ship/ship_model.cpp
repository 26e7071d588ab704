#include "engine/ship/ship_model.h"

#include <cstring>

#include "engine/fx/engine_fx.h"
#include "engine/scene/pick_volume.h"
#include "engine/scene/scene.h"
#include "engine/ship/shield_grid.h"

bool SShipModel::Init(SScene* scene, DMesh* mesh, bool blinkOn, bool boostersOn, int32_t kind)
{
    // A mesh that only this model uses and that has no detail levels of its own gets generated ones.
    if (scene && scene->Owner && scene->Owner->FakeLods && mesh && mesh->RefCount <= 1 &&
        !std::strstr(mesh->Name, "\\as_0"))
        mesh->GenerateLods();
    if (!SBoosterModel::Init(scene, mesh, blinkOn, boostersOn, kind))
        return false;
    auto* ellipsoid = new PickEllipsoid;
    ellipsoid->Attach(this);
    return true;
}

bool SShipModel::InitByName(SScene* scene, const char* meshName, bool blinkOn, bool boostersOn, int32_t kind)
{
    return InitWithMeshByName(scene, meshName,
                              [&](DMesh* mesh) { return Init(scene, mesh, blinkOn, boostersOn, kind); });
}

SShipModel::~SShipModel()
{
    // The grid is a child that would go with the node anyway; deleting it here lets it clear its
    // pointer while the model is still whole.
    if (ShieldGrid && SObject::IsLive(ShieldGrid))
        delete ShieldGrid;
    ShieldGrid = nullptr;
}

bool SShipModel::InitShield(float radius) { return ShieldGrid && ShieldGrid->InitShield(radius); }

void SShipModel::Update(float dt)
{
    SBoosterModel::Update(dt);
    auto* ellipsoid = dynamic_cast<PickEllipsoid*>(Volume);
    if (!Changed || !ellipsoid)
        return;
    ellipsoid->Centre = GetWorldPos();
    ellipsoid->ToWorld = GetWorldMatrix();
    ellipsoid->FromWorld = GetInvWorldMatrix();
}
