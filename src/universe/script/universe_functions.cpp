// The universe object script functions (see universe_functions.h). The context object's universe
// entity is the object they act on; without one of the needed kind they change nothing and yield 0.
#include "universe/script/universe_functions.h"

#include <cmath>
#include <string>

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "universe/entities/device.h"
#include "universe/entities/entity.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

UEntity* ContextEntity(cScriptObject* context) { return context ? context->UniverseObject() : nullptr; }

template <class T> T* ContextOf(cScriptObject* context, int32_t kind)
{
    UEntity* e = ContextEntity(context);
    return e && e->IsKind(kind) ? static_cast<T*>(e) : nullptr;
}

SCRIPT_FUNCTION(FnGetUniverse, "uGetUniverse", 0);
float FnGetUniverse::Call(const cExprNode*, cScriptObject*) { return cScriptObject::IdValue(TheUniverse); }

SCRIPT_FUNCTION(FnUGet, "uGet", 1, ArgText);
float FnUGet::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    return TheUniverse ? cScriptObject::IdValue(TheUniverse->FindObjectByName(name.c_str())) : 0.0f;
}

SCRIPT_FUNCTION(FnUGetC, "uGetC", 1, ArgText);
float FnUGetC::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    UEntity* root = ContextEntity(context);
    return root ? cScriptObject::IdValue(root->FindObjectByName(name.c_str())) : 0.0f;
}

SCRIPT_FUNCTION(FnShowSystem, "uShowSystem", 1, ArgNumeric);
float FnShowSystem::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = EvalArg(call->Arg(0), context) != 0.0f;
    USystem* system = ContextOf<USystem>(context, KindSystem);
    if (!system)
        return 0.0f;
    system->VisibleOnStarmap = on ? 1 : 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetResourcePoints, "uSetResourcePoints", 1, ArgNumeric);
float FnSetResourcePoints::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t points = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    ship->AvailResourcePoints = uint32_t(points < 0 ? 0 : points);
    return 1.0f;
}

SCRIPT_FUNCTION(FnResurrect, "uResurrect", 0);
float FnResurrect::Call(const cExprNode*, cScriptObject* context)
{
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    ship->Resurrect();
    return 1.0f;
}

SCRIPT_FUNCTION(FnRepair, "uRepair", 0);
float FnRepair::Call(const cExprNode*, cScriptObject* context)
{
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    ship->UpdateRepair();
    return 1.0f;
}

SCRIPT_FUNCTION(FnInstallDevice, "uInstallDevice", 1, ArgNumeric);
float FnInstallDevice::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    return ship ? cScriptObject::IdValue(ship->AddDevice(type, 0)) : 0.0f;
}

SCRIPT_FUNCTION(FnRemoveDevice, "uRemoveDevice", 1, ArgNumeric);
float FnRemoveDevice::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    // The children are scanned from the first again after each deletion.
    for (bool removed = true; removed;) {
        removed = false;
        for (UEntity* c = ship->FirstChild(); c; c = c->NextSibling()) {
            if (!c->IsKind(KindDevice))
                continue;
            auto* device = static_cast<UDevice*>(c);
            if (device->Type && device->Type->Id == type) {
                device->Delete();
                removed = true;
                break;
            }
        }
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetRequired, "uSetRequired", 1, ArgNumeric);
float FnSetRequired::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = EvalArg(call->Arg(0), context) != 0.0f;
    UDevice* device = ContextOf<UDevice>(context, KindDevice);
    if (!device)
        return 0.0f;
    device->FromShipType = on ? 1 : 0;
    return 1.0f;
}

}  // namespace

void RegisterUniverseFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnGetUniverse);
    REGISTER_SCRIPT_FUNCTION(FnUGet);
    REGISTER_SCRIPT_FUNCTION(FnUGetC);
    REGISTER_SCRIPT_FUNCTION(FnShowSystem);
    REGISTER_SCRIPT_FUNCTION(FnSetResourcePoints);
    REGISTER_SCRIPT_FUNCTION(FnResurrect);
    REGISTER_SCRIPT_FUNCTION(FnRepair);
    REGISTER_SCRIPT_FUNCTION(FnInstallDevice);
    REGISTER_SCRIPT_FUNCTION(FnRemoveDevice);
    REGISTER_SCRIPT_FUNCTION(FnSetRequired);
}
