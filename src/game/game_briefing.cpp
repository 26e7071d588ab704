// The script functions of briefings: "uPlayBriefing" starts one in the game state, "uStopBriefing"
// ends it.
#include <string>

#include "game/game.h"
#include "game/state/gvspace.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"

namespace {

// "uPlayBriefing"(name, end event): 1 when the briefing starts. A bare name as the second argument
// is the event raised in the calling object's script when the briefing ends.
SCRIPT_FUNCTION(FnPlayBriefing, "uPlayBriefing", 2, ArgText, ArgNumeric);
float FnPlayBriefing::Call(const cExprNode* call, cScriptObject* context)
{
    if (!TheGameState)
        return 0;
    const std::string name = TextArg(call->Arg(0), context);
    const cExprNode* event = call->Arg(1);
    const bool named = event && event->Kind == ExprVariable && context;
    return TheGameState->StartBriefing(name.c_str(), named ? context : nullptr, named ? event->Text.c_str() : "")
               ? 1.0f
               : 0.0f;
}

// "uStopBriefing": ends the running briefing without raising its end event.
SCRIPT_FUNCTION(FnStopBriefing, "uStopBriefing", 0);
float FnStopBriefing::Call(const cExprNode*, cScriptObject*)
{
    if (TheGameState)
        TheGameState->EndBriefing(false);
    return 1.0f;
}

}  // namespace

void RegisterBriefingFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnPlayBriefing);
    REGISTER_SCRIPT_FUNCTION(FnStopBriefing);
}
