// The NPC and effect script functions of the battle: moving NPC crew members between ships or sending
// them over in a craft, spawning a visual effect and setting off an area explosion.
#include "tactical/script/npc_effect_functions.h"

#include <cmath>

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/device/tshot.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/entity.h"
#include "universe/entities/ship.h"

namespace {

// The NPC crew member that argument i refers to, or null (logged).
UEntity* NpcArg(const cExprNode* call, int i, cScriptObject* context)
{
    // The raw value is kept beside the object because the log line prints it. The line counts
    // arguments from 1, so slot 0 is reported as argument 1.
    const float value = EvalArg(call->Arg(i), context);
    cScriptObject* o = cScriptObject::FromValue(value);
    UEntity* e = o ? o->UniverseObject() : nullptr;
    // A value that names no object, an object without a universe entity and an entity of another
    // kind all end in the same refusal, so callers need only test for null.
    if (!e || e->Kind != KindNpc) {
        RefuseCall(call, "argument %d (%g) names no NPC", i + 1, double(value));
        return nullptr;
    }
    return e;
}

// The tactical ship of the battle that the NPC is aboard (its nearest universe ship), or none.
TShip* ShipOfNpc(TScene* scene, const UEntity* npc)
{
    // The search goes up through the NPC's parents, so the answer changes as soon as the NPC gets
    // a new parent. The cast below relies on KindShip entities being UShip objects.
    UEntity* holder = npc->FindAncestorByKindCode(KindShip);
    return scene && holder ? scene->FindShipByUShip(static_cast<UShip*>(holder), false) : nullptr;
}

SCRIPT_FUNCTION(FnMoveNpc, "moveNPC", 2, ArgNumeric, ArgNumeric);
float FnMoveNpc::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* npc = NpcArg(call, 0, context);
    TShip* ship = ShipArg(call, 1, context);
    if (!npc || !ship)
        return 0.0f;
    // The NPC is attached to the universe ship and not to the tactical one, so a ship without it
    // has nothing to take the NPC in.
    if (!ship->UShipPtr)
        return RefuseCall(call, "the ship has no universe ship to carry the NPC");
    // Must be read before SetParent: afterwards the same search would find the new ship, and the
    // old one would keep a crew bonus for an NPC that has left. It is null when the NPC was on no
    // ship of the battle.
    TShip* before = ShipOfNpc(ScriptScene(), npc);
    if (!npc->SetParent(ship->UShipPtr, 0))
        return RefuseCall(call, "the NPC cannot move to the ship");
    // An NPC that is already aboard the target causes one update instead of two.
    if (before && before != ship)
        before->UpdateCrewBonus();
    ship->UpdateCrewBonus();
    return 1.0f;
}

// Unlike "moveNPC", this needs a ship of the battle to start from, because that ship launches the
// craft.
SCRIPT_FUNCTION(FnSendNpc, "sendNPC", 2, ArgNumeric, ArgNumeric);
float FnSendNpc::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* npc = NpcArg(call, 0, context);
    TShip* target = ShipArg(call, 1, context);
    if (!npc || !target)
        return 0.0f;
    TShip* from = ShipOfNpc(ScriptScene(), npc);
    if (!from)
        return RefuseCall(call, "the NPC is on no ship of the battle");
    if (from == target)
        return RefuseCall(call, "the NPC is already on that ship");
    // The NPC is handed to the craft's launch; this function does not change its parent itself.
    TShip* craft = from->SendNPCCraft(target, npc);
    if (!craft)
        return RefuseCall(call, "no craft could be launched");
    return cScriptObject::IdValue(craft);
}

SCRIPT_FUNCTION(FnPlayEfx, "playEfx", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnPlayEfx::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t effect = IntArg(call, 0, context);
    const float scale = FiniteArg(call, 1, context);
    const Vec3 position = VectorAt(call, 2, context);
    TScene* scene = ScriptScene();
    if (!scene)
        return RefuseCall(call, "no battle is running");
    // An effect that cannot be spawned (an unknown number, no picture) still counts as played.
    if (std::isfinite(position.x + position.y + position.z))
        scene->AddEffect(effect, scale, &position, nullptr);
    return 1.0f;
}

SCRIPT_FUNCTION(FnAreaExplosion, "areaExplosion", 11, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnAreaExplosion::Call(const cExprNode* call, cScriptObject* context)
{
    // The position fills slots 0..2, so the single values run from slot 3 to slot 10, eleven
    // arguments in all.
    const Vec3 position = VectorAt(call, 0, context);
    const int32_t effect = IntArg(call, 3, context);
    const float scale = FiniteArg(call, 4, context);
    const int32_t substance = IntArg(call, 5, context);
    const float radius = FiniteArg(call, 6, context);
    const float damageShield = FiniteArg(call, 7, context);
    const float penetrateShield = FiniteArg(call, 8, context);
    const float damageHull = FiniteArg(call, 9, context);
    const float damageDevice = FiniteArg(call, 10, context);
    TScene* scene = ScriptScene();
    TShotPool* pool = ShotPoolOf(scene);
    if (!scene || !pool)
        return RefuseCall(call, "no battle is running");
    // One test covers all three parts: an infinite or NaN part makes the sum infinite or NaN, and
    // even opposite infinities add up to NaN.
    if (!std::isfinite(position.x + position.y + position.z))
        return RefuseCall(call, "the position is not a finite vector");
    // The shot is borrowed from the pool. If InitExplosion turns it down it goes straight back,
    // otherwise it would stay taken without ever being used.
    TShot* shot = pool->Get();
    if (!shot->InitExplosion(scene, position, effect, scale, substance, radius, damageShield, penetrateShield,
                             damageHull, damageDevice))
        pool->Put(shot);
    return 1.0f;
}

}  // namespace

// Keeps no flag of its own, unlike RegisterMovementFunctions, so the caller must see to it that
// this runs a single time.
void RegisterNpcEffectFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnMoveNpc);
    REGISTER_SCRIPT_FUNCTION(FnSendNpc);
    REGISTER_SCRIPT_FUNCTION(FnPlayEfx);
    REGISTER_SCRIPT_FUNCTION(FnAreaExplosion);
}
