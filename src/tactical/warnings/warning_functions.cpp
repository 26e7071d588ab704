// The warning script functions (see warning_functions.h). A reference that names no tactical ship, or
// a ship without warning queue, changes nothing and yields 0.
#include "tactical/warnings/warning_functions.h"

#include "script/core/expr_node.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/net/tactical_session.h"
#include "tactical/script/script_args.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"

namespace {

// The ship's queue and the number of a call; the server's message of the change (type, ship, number).
WarningQueue* QueueOf(const cExprNode* call, cScriptObject* context, int32_t& number, uint16_t type)
{
    TShip* ship = ShipArg(call, 0, context);
    number = IntArg(call, 1, context);
    if (!ship || !ship->Warnings)
        return nullptr;
    if (NetIsServer())
        TacticalMessage(type, ship).U32(uint32_t(number)).ServerSend();
    return ship->Warnings;
}

SCRIPT_FUNCTION(FnSetWarning, "tSetWarning", 2, ArgNumeric, ArgNumeric);
float FnSetWarning::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    WarningQueue* queue = QueueOf(call, context, number, 1380);
    if (!queue)
        return 0.0f;
    queue->Raise(number, nullptr);
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearWarning, "tClearWarning", 2, ArgNumeric, ArgNumeric);
float FnClearWarning::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    WarningQueue* queue = QueueOf(call, context, number, 1381);
    if (!queue)
        return 0.0f;
    queue->Clear(number);
    return 1.0f;
}

SCRIPT_FUNCTION(FnDeleteWarning, "tDeleteWarning", 2, ArgNumeric, ArgNumeric);
float FnDeleteWarning::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    WarningQueue* queue = QueueOf(call, context, number, 1382);
    if (!queue)
        return 0.0f;
    queue->Remove(number);
    return 1.0f;
}

}  // namespace

void RegisterWarningFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnSetWarning);
    REGISTER_SCRIPT_FUNCTION(FnClearWarning);
    REGISTER_SCRIPT_FUNCTION(FnDeleteWarning);
}
