#pragma once
// What the briefing asks of the universe and of the star-system view it plays on, gathered in one
// place: finding objects by name and kind, their nodes in the view, the briefing-hidden flag,
// moving fleets, the universe's time and the view's camera. Each call accepts none for the object,
// node or view and then does nothing (or answers none).
#include <cstdint>

class ASystemScene;
class SObject;
class UEntity;

// Universe kind codes the briefing tests.
inline constexpr int32_t BriefKindSystem = 100;
inline constexpr int32_t BriefKindLocation = 200;
inline constexpr int32_t BriefKindOwnedLocation = 250;  // stations, fleets and probes are below it
inline constexpr int32_t BriefKindMovingLocation = 251;  // fleets and probes

// The universe object of that name (without regard to case), none for "" or without a universe.
UEntity* FindBriefingObject(const char* name);
bool EntityIsKind(const UEntity* object, int32_t kind);
const char* EntityName(const UEntity* object);

// ---- the system view ---------------------------------------------------------------------------------
// The view's node whose object has that name, or none.
SObject* SceneNodeByName(ASystemScene* scene, const char* name);
// The node that shows the object, or none.
SObject* SceneNodeOf(const UEntity* object);
// The universe object a node of the view shows, or none.
UEntity* NodeObject(const SObject* node);
// The star system the view shows, or none.
UEntity* SceneSystem(ASystemScene* scene);
// The system the view shows, or without a view the star system the object lies in.
UEntity* ShownSystem(ASystemScene* scene, const UEntity* object);
// Calls fn for the object of every node of the view.
void ForEachSceneObject(ASystemScene* scene, void (*fn)(UEntity* object, void* data), void* data);
// The node's position on the screen in pixels; false when it has none.
bool NodeScreenPosition(const SObject* node, float& x, float& y);
float SceneZoomScale(ASystemScene* scene);
void SceneFocusStar(ASystemScene* scene, float time);
void SceneFocusPointFrom(ASystemScene* scene, SObject* node, float time, float distance, const float angles[3]);
void SceneShowNearSurfaces(ASystemScene* scene, SObject* node);

// ---- objects -----------------------------------------------------------------------------------------
void SetBriefingHidden(UEntity* object, bool hidden);
// Places the object into a location or star system.
void PlaceObject(UEntity* object, UEntity* into);
// The location the object is at now, or none.
UEntity* ObjectLocation(const UEntity* object);
void RefreshObject(UEntity* object);
// Shows the object travelling from origin to destination between the two times (days).
void SetTravelling(UEntity* object, UEntity* origin, UEntity* destination, double departure, double arrival);

// ---- the universe's time -----------------------------------------------------------------------------
// The calendar origin (days) to which briefing dates are added.
double UniverseBaseTime();
// Sets the universe's time (the base time for the largest float) and moves the orbits.
void SetUniverseTime(double time);
