// The briefing's calls into the universe and the star-system view.
#include "astron/briefing_world.h"

#include <cfloat>

#include "universe/entity.h"
#include "universe/location.h"
#include "universe/universe.h"

UEntity* FindBriefingObject(const char* name)
{
    return TheUniverse && name && *name ? TheUniverse->FindObjectByName(name) : nullptr;
}

// A missing object is of no kind, so the functions below use this one test both as their null
// check and as the guard for their static_cast.
bool EntityIsKind(const UEntity* object, int32_t kind) { return object && object->IsKind(kind); }

const char* EntityName(const UEntity* object) { return object ? object->Name() : ""; }

SObject* SceneNodeByName(ASystemScene*, const char*) { return nullptr; }

SObject* SceneNodeOf(const UEntity*) { return nullptr; }

UEntity* NodeObject(const SObject*) { return nullptr; }

UEntity* SceneSystem(ASystemScene*) { return nullptr; }

UEntity* ShownSystem(ASystemScene* scene, const UEntity* object)
{
    if (UEntity* system = SceneSystem(scene))
        return system;
    return object ? object->FindAncestorOfKind(KindSystem) : nullptr;
}

void ForEachSceneObject(ASystemScene*, void (*)(UEntity*, void*), void*) { }

bool NodeScreenPosition(const SObject*, float&, float&) { return false; }

float SceneZoomScale(ASystemScene*) { return 1.0f; }

void SceneFocusStar(ASystemScene*, float) { }

void SceneFocusPointFrom(ASystemScene*, SObject*, float, float, const float*) { }

void SceneShowNearSurfaces(ASystemScene*, SObject*) { }

void SetBriefingHidden(UEntity* object, bool hidden)
{
    // The flag exists on locations only, so a star system or other object passes through here
    // without being marked.
    if (EntityIsKind(object, KindLocation))
        static_cast<ULocation*>(object)->BriefingHidden = hidden ? 1 : 0;
}

void PlaceObject(UEntity* object, UEntity* into)
{
    // An object cannot go into itself or into something that lies inside it: a system placed into
    // its own station would make the parent chain a loop.
    if (!object || !into || object == into || into->HasAncestor(object))
        return;
    // An object already in place is left alone. Otherwise it keeps its own Index under the new
    // parent.
    if (object->Parent() != into)
        object->SetParent(into, object->Index);
}

UEntity* ObjectLocation(const UEntity* object) { return object ? object->Parent() : nullptr; }

void RefreshObject(UEntity* object)
{
    if (!EntityIsKind(object, KindLocation))
        return;
    // A fleet that was shown travelling stays at the place it was put into, on its orbit there.
    auto* location = static_cast<ULocation*>(object);
    // Calling this after SetTravelling therefore ends the journey. The mode has to change before
    // Update, which would otherwise still see a moving object.
    if (location->OrbitMode == OrbitMoving)
        location->OrbitMode = OrbitOnOrbit;
    location->Update();
}

void SetTravelling(UEntity* object, UEntity* origin, UEntity* destination, double departure, double arrival)
{
    if (!EntityIsKind(object, KindMovingLocation))
        return;
    auto* moving = static_cast<UMovingLocation*>(object);
    moving->OrbitMode = OrbitMoving;
    moving->MoveStart = departure;
    moving->MoveEnd = arrival;
    // An origin or destination that is missing or is no location, such as a star system, is stored
    // as null. All the move fields are set before Update runs on them.
    moving->MoveOrigin = EntityIsKind(origin, KindLocation) ? static_cast<ULocation*>(origin) : nullptr;
    moving->MoveDestination = EntityIsKind(destination, KindLocation) ? static_cast<ULocation*>(destination) : nullptr;
    moving->Update();
}

double UniverseBaseTime() { return TheUniverse ? TheUniverse->Calendar.GameTime : 0.0; }

void SetUniverseTime(double time)
{
    if (TheUniverse)
        TheUniverse->SetTimeValue(time);
}
