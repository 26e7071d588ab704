// The traffic and long-range script functions (see fleet_functions.h).
#include "tactical/fleet/fleet_functions.h"

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/fleet/traffic.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"

namespace {

// Two script calls reach the battle here: one builds a traffic object from the ships of a
// selection, the other makes a ship arrive from long range. Each Call reads its arguments by index
// from the call node and answers with a float, and RegisterFleetFunctions hands both to the script
// system.
SCRIPT_FUNCTION(FnStartTraffic, "startTraffic", 2, ArgNumeric, ArgNumeric);
float FnStartTraffic::Call(const cExprNode* call, cScriptObject* context)
{
    TScene* scene = ScriptScene();
    const int32_t number = IntArg(call, 0, context);
    const int32_t density = IntArg(call, 1, context);
    cSelection* selection = context ? context->FindSelection(number) : nullptr;
    // Tested before the traffic object is made, so a call without a scene returns 0 and leaves
    // nothing allocated.
    if (!scene)
        return 0.0f;
    auto* traffic = new TTraffic();
    traffic->Attach(scene);
    if (selection)
        for (int32_t i = 0; i < selection->count; ++i) {
            cScriptObject* object = cScriptObject::FromId(selection->items[i].id);
            TShip* ship = object ? object->AsShip() : nullptr;
            // IDs that no longer name a ship are skipped, as are ships with CarrierShot set.
            if (ship && !ship->CarrierShot)
                traffic->Ships.Add(static_cast<cScriptObject*>(ship));
        }
    // A negative density becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    traffic->Density = uint32_t(density > 0 ? density : 0);
    return cScriptObject::IdValue(traffic);
}

SCRIPT_FUNCTION(FnLongRangeArrive, "longRangeArrive", 1, ArgNumeric);
float FnLongRangeArrive::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    return ship && ship->LongRangeArrive() ? 1.0f : 0.0f;
}

}  // namespace

void RegisterFleetFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnStartTraffic);
    REGISTER_SCRIPT_FUNCTION(FnLongRangeArrive);
}
