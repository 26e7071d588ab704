// The briefing's calls into the universe and the star-system view.
#include "astron/briefing/briefing_world.h"

#include <cfloat>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "astron/views/universe_view.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/universe.h"

namespace {

// The view node of an object of the view, or none for another node.
const AObjectNode* AsObjectNode(const SObject* node)
{
    // The kind test is what makes the downcast valid; the functions below go through here before
    // they touch members of an object node.
    return node && node->Kind == NodeKind::ObjectNode ? static_cast<const AObjectNode*>(node) : nullptr;
}

}  // namespace

UEntity* FindBriefingObject(const char* name)
{
    return TheUniverse && name && *name ? TheUniverse->FindObjectByName(name) : nullptr;
}

bool EntityIsKind(const UEntity* object, int32_t kind) { return object && object->IsKind(kind); }

const char* EntityName(const UEntity* object) { return object ? object->EntityName.Key.c_str() : ""; }

SObject* SceneNodeByName(ASystemScene* scene, const char* name) { return scene ? scene->FindByName(name) : nullptr; }

SObject* SceneNodeOf(const UEntity* object) { return object ? uview::Node(*object) : nullptr; }

UEntity* NodeObject(const SObject* node)
{
    const AObjectNode* n = AsObjectNode(node);
    return n ? n->Owner : nullptr;
}

UEntity* SceneSystem(ASystemScene* scene) { return scene ? scene->System : nullptr; }

// Prefers the system on display over the object's own, so a travelling object is put into the view
// being shown. The ancestor search serves only when there is no such system.
UEntity* ShownSystem(ASystemScene* scene, const UEntity* object)
{
    if (UEntity* system = SceneSystem(scene))
        return system;
    return object ? object->FindAncestorOfKind(KindSystem) : nullptr;
}

void ForEachSceneObject(ASystemScene* scene, void (*fn)(UEntity* object, void* data), void* data)
{
    if (!scene || !fn)
        return;
    // The next node is read after the callback returns, so the callback must not delete or unlink
    // the node it is called for. Nodes without an owner are passed over.
    for (AObjectNode* n = scene->FirstNode; n; n = n->NextNode)
        if (n->Owner)
            fn(n->Owner, data);
}

// On failure x and y are left untouched, so the caller chooses the fallback.
bool NodeScreenPosition(const SObject* node, float& x, float& y)
{
    const AObjectNode* n = AsObjectNode(node);
    if (!n)
        return false;
    x = n->ScreenPos.x;
    y = n->ScreenPos.y;
    return true;
}

// Seek multiplies the camera distance by this; 1 leaves it unchanged when there is no scene.
float SceneZoomScale(ASystemScene* scene) { return scene ? scene->ZoomScale : 1.0f; }

void SceneFocusStar(ASystemScene* scene, float time)
{
    if (scene)
        scene->FocusStar(time);
}

void SceneFocusPointFrom(ASystemScene* scene, SObject* node, float time, float distance, const float angles[3])
{
    if (!scene || !angles)
        return;
    // A node of another kind becomes null here and is passed on as such. The last argument is true
    // only if the focus changes.
    auto* n = const_cast<AObjectNode*>(AsObjectNode(node));
    scene->FocusPointFrom(n, time, distance, Vec3{angles[0], angles[1], angles[2]}, n != scene->Focused);
}

void SceneShowNearSurfaces(ASystemScene* scene, SObject* node)
{
    if (scene)
        scene->ShowNearSurfaces(NodeObject(node));
}

void SetBriefingHidden(UEntity* object, bool hidden)
{
    // Objects that are not locations are ignored, since the flag exists only on ULocation and the
    // cast depends on the kind.
    if (EntityIsKind(object, KindLocation))
        static_cast<ULocation*>(object)->BriefingHidden = hidden ? 1 : 0;
}

void PlaceObject(UEntity* object, UEntity* into)
{
    // Putting an object into itself or into something beneath it, such as a star into its own
    // planet, would close a loop in the tree, so the call does nothing.
    if (!object || !into || object == into || into->HasAncestor(object))
        return;
    // An object already in place is not attached again; a moved one keeps its Index.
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
    if (location->OrbitMode == OrbitMoving)
        location->OrbitMode = OrbitOnOrbit;
    location->Update();
}

// Times are absolute, with the base already added by the caller: base 1000, date 10 and duration 5
// give 1010 and 1015.
void SetTravelling(UEntity* object, UEntity* origin, UEntity* destination, double departure, double arrival)
{
    if (!EntityIsKind(object, KindMovingLocation))
        return;
    auto* moving = static_cast<UMovingLocation*>(object);
    moving->OrbitMode = OrbitMoving;
    moving->MoveStart = departure;
    moving->MoveEnd = arrival;
    // An end that is missing or not a location is stored as null.
    moving->MoveOrigin = EntityIsKind(origin, KindLocation) ? static_cast<ULocation*>(origin) : nullptr;
    moving->MoveDestination = EntityIsKind(destination, KindLocation) ? static_cast<ULocation*>(destination) : nullptr;
    // Comes last so that the update works with the complete new move.
    moving->Update();
}

// Without a universe the base is 0, so briefing dates then stand as they are.
double UniverseBaseTime() { return TheUniverse ? TheUniverse->Calendar.GameTime : 0.0; }

void SetUniverseTime(double time)
{
    if (TheUniverse)
        TheUniverse->SetTimeValue(time);
}
