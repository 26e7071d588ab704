/*
 * Turns script call arguments into ships, race indexes and the running scene. Apart from the
 * optional ship, a reader that fails logs a refused call and returns null or -1, so its caller
 * must test the result before using it.
 */
#include "tactical/script/script_args.h"

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"

TShip* OptionalShipArg(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, i, context);
    return o ? o->AsShip() : nullptr;
}

TScene* SceneFor(const cExprNode* call)
{
    TScene* scene = ScriptScene();
    if (!scene)
        RefuseCall(call, "no battle is running");
    return scene;
}

TShip* ShipArg(const cExprNode* call, int i, cScriptObject* context)
{
    // The value is kept beside the object so that the refusal can print it. Arguments are printed
    // counting from 1: i = 0 reads as argument 1.
    const float value = EvalArg(call->Arg(i), context);
    cScriptObject* o = cScriptObject::FromValue(value);
    TShip* ship = o ? o->AsShip() : nullptr;
    if (!ship)
        RefuseCall(call, "argument %d (%g) names no ship", i + 1, double(value));
    return ship;
}

int32_t RaceArg(const cExprNode* call, int i, cScriptObject* context)
{
    const int32_t race = IntArg(call, i, context);
    if (race >= 0 && race < RaceCount)
        return race;
    RefuseCall(call, "argument %d: race %d is outside 0..%d", i + 1, race, RaceCount - 1);
    return -1;
}
