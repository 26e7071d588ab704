#include "tactical/script/script_args.h"

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "tactical/ship/tship.h"

TShip* ShipArg(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* o = cScriptObject::FromValue(EvalArg(call->Arg(i), context));
    return o ? o->AsShip() : nullptr;
}
