// The briefing's calls into the universe and the star-system view.
#include "astron/briefing_world.h"

#include <cfloat>

#include "universe/entity.h"
#include "universe/universe.h"

UEntity* FindBriefingObject(const char* name)
{
    return TheUniverse && name && *name ? TheUniverse->FindObjectByName(name) : nullptr;
}

bool EntityIsKind(const UEntity* object, int32_t kind) { return object && object->IsKind(kind); }

const char* EntityName(const UEntity* object) { return object ? object->Name() : ""; }

SObject* SceneNodeByName(ASystemScene*, const char*) { return nullptr; }

SObject* SceneNodeOf(const UEntity*) { return nullptr; }

UEntity* NodeObject(const SObject*) { return nullptr; }

UEntity* SceneSystem(ASystemScene*) { return nullptr; }

void ForEachSceneObject(ASystemScene*, void (*)(UEntity*, void*), void*) { }

bool NodeScreenPosition(const SObject*, float&, float&) { return false; }

float SceneZoomScale(ASystemScene*) { return 1.0f; }

void SceneFocusStar(ASystemScene*, float) { }

void SceneFocusPointFrom(ASystemScene*, SObject*, float, float, const float*) { }

void SceneShowNearSurfaces(ASystemScene*, SObject*) { }

void SetBriefingHidden(UEntity*, bool) { }

void PlaceObject(UEntity*, UEntity*) { }

UEntity* ObjectLocation(const UEntity*) { return nullptr; }

void RefreshObject(UEntity*) { }

void SetTravelling(UEntity*, UEntity*, UEntity*, double, double) { }

double UniverseBaseTime() { return TheUniverse ? TheUniverse->Calendar.GameTime : 0.0; }

void SetUniverseTime(double time)
{
    if (TheUniverse)
        TheUniverse->SetTimeValue(time);
}
