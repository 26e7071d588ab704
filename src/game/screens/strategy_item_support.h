#pragma once
// What the strategy map's items share (each kind of item has its file beside this one): the actions
// kept for their buttons, and small look-ups of the universe objects they show.
#include <cstdint>
#include <functional>

#include "basic/math/color.h"
#include "game/screens/strategy_screen.h"

class AObjectNode;
class GcComponent;
class GcEditBox;
class GStrategyScreen;
class UEntity;

namespace strategy {

// What a button of an item does: the handlers are plain functions, so each button's actions are
// kept by the button and removed with the item.
struct Actions {
    std::function<void()> Click, Double, RightRelease, Enter, Leave;
};
// Gives the component the handlers that run its kept actions; the actions, empty (a component bound
// again starts without actions: one made where a freed one lay must not inherit what the freed one
// did).
Actions& Bind(GcComponent* c);
// Forgets the actions kept for the component (an item does so for each button it bound, when it goes).
void Unbind(const GcComponent* c);

ColorF ToColor(const Rgba& c);
void SetEditColor(GcEditBox* box, const ColorF& colour);
// An object's name on the map: a location's map name, else its name ("" for none).
const char* MapNameOf(const UEntity* object);
// A celestial body's type, -1 for any other object.
int32_t CelestialType(const UEntity* object);
// A location's detection level, 0 for any other object.
int32_t DetectionOf(const UEntity* object);
bool OwnedByPlayer(const UEntity* object);
// The relation of the object's race to the player's, -1 for an object of no race.
int32_t RelationToPlayer(const UEntity* object);
// The node of the star-system view that shows the object, or none.
AObjectNode* NodeOf(GStrategyScreen* screen, const UEntity* object);

// A named child of that kind, or none.
template <typename T> T* Child(GcComponent* parent, const char* name)
{
    return dynamic_cast<T*>(FindChild(parent, name));
}

}  // namespace strategy
