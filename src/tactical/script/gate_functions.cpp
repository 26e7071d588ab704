/*
 * Lets scripts select, open and close the gates of the battle. GateArg turns an argument into a
 * gate or null; selecting stores the gate in the running scene, while opening and closing act on
 * the gate itself and need no scene here.
 */
#include "tactical/script/gate_functions.h"

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_scene.h"

namespace {

TGate* GateArg(const cExprNode* call, int i, cScriptObject* context)
{
    // An object of another kind gives null just like a missing one, so callers need only one test.
    cScriptObject* o = ObjectArg(call, i, context);
    return o ? o->AsGate() : nullptr;
}

SCRIPT_FUNCTION(FnSelectGate, "selectGate", 1, ArgNumeric);
float FnSelectGate::Call(const cExprNode* call, cScriptObject* context)
{
    TGate* gate = GateArg(call, 0, context);
    TScene* scene = ScriptScene();
    if (!gate || !scene)
        return 0.0f;
    scene->SelectedGate = gate;
    return 1.0f;
}

SCRIPT_FUNCTION(FnOpenGate, "openGate", 1, ArgNumeric);
float FnOpenGate::Call(const cExprNode* call, cScriptObject* context)
{
    TGate* gate = GateArg(call, 0, context);
    if (!gate)
        return 0.0f;
    gate->Open(false);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCloseGate, "closeGate", 2, ArgNumeric, ArgNumeric);
float FnCloseGate::Call(const cExprNode* call, cScriptObject* context)
{
    TGate* gate = GateArg(call, 0, context);
    // The delay is evaluated even when the gate is refused, and it reaches Close without a range
    // check.
    const float delay = EvalArg(call->Arg(1), context);
    if (!gate)
        return 0.0f;
    gate->Close(delay);
    return 1.0f;
}

}  // namespace

void RegisterGateFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnSelectGate);
    REGISTER_SCRIPT_FUNCTION(FnOpenGate);
    REGISTER_SCRIPT_FUNCTION(FnCloseGate);
}
