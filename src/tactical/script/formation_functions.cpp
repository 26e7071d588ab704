/*
 * Builds formations and jumps from a script's ship selection. FormationOfSelection makes a
 * formation attached to the running scene and fills it with the selected ships; the start calls
 * then set leader, device, gate or target, and call Form last, once those fields are in place.
 * They return the formation's id, which a script later hands to PutFormationWings or EndFormation.
 */
#include "tactical/script/formation_functions.h"

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tformation.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/entity.h"

namespace {

TFormation* FormationArg(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, i, context);
    return o ? o->AsFormation() : nullptr;
}

// A formation attached to the running scene holding the ships of the context's selection, in order.
TFormation* FormationOfSelection(const cExprNode* call, cScriptObject* context)
{
    TScene* scene = ScriptScene();
    if (!scene || !context)
        return nullptr;
    auto* f = new TFormation();
    // A formation that could not be attached is still owned here, so it is deleted before giving
    // up.
    if (!f->Attach(scene)) {
        delete f;
        return nullptr;
    }
    // A missing selection, or one that names no ships, leaves the formation empty. It is still
    // returned and formed by the caller.
    if (const cSelection* s = context->FindSelection(IntArg(call, 0, context)))
        for (int32_t i = 0; i < s->count; ++i)
            if (cScriptObject* o = cScriptObject::FromId(s->items[i].id))
                if (TShip* ship = o->AsShip())
                    f->AddShip(ship);
    return f;
}

}  // namespace

float StartFormation(const cExprNode* call, cScriptObject* context)
{
    TFormation* f = FormationOfSelection(call, context);
    if (!f)
        return 0.0f;
    f->ForLeader = OptionalShipArg(call, 1, context);
    // The device type is looked up on the leader, so without a leader the third argument is not
    // even evaluated.
    if (f->ForLeader)
        f->ForDevice = f->ForLeader->FindDeviceByType(IntArg(call, 2, context), false);
    f->Form(false);
    return cScriptObject::IdValue(f);
}

float StartJump(const cExprNode* call, cScriptObject* context, bool withEntry)
{
    TFormation* f = FormationOfSelection(call, context);
    if (!f)
        return 0.0f;
    f->ForLeader = OptionalShipArg(call, 1, context);
    f->ForManeuver = ManeuverId::Leave;
    if (cScriptObject* target = ObjectArg(call, 2, context)) {
        // A gate goes into ForGate and any other object is reduced to its universe object, so one
        // call sets at most one of the two.
        if (TGate* gate = target->AsGate())
            f->ForGate = gate;
        else
            f->LocalTarget = target->UniverseObject();
    }
    f->ExpressJump = FlagArg(call, 3, context) ? 1 : 0;
    // The fifth argument is read only when the caller says the call has one.
    if (withEntry)
        f->TargetEntry = IntArg(call, 4, context);
    f->Form(false);
    return cScriptObject::IdValue(f);
}

float EndFormation(const cExprNode* call, cScriptObject* context)
{
    TFormation* formation = FormationArg(call, 0, context);
    if (!formation)
        return RefuseCall(call, "argument 1 names no formation");
    delete formation;
    return 1.0f;
}

float PutFormationWings(const cExprNode* call, cScriptObject* context)
{
    TFormation* f = FormationArg(call, 0, context);
    if (!f)
        return 0.0f;
    f->PutWings(false);
    return 1.0f;
}
