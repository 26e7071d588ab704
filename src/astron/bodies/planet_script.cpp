// The script functions that change a planet's surface: "uSetPlanetMesh" and "uPlanetSurfBattle".
#include <string>

#include "astron/bodies/body_node.h"
#include "astron/bodies/planet.h"
#include "astron/bodies/planet_script.h"
#include "astron/views/universe_view.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "universe/entities/celestial.h"

namespace {

// The celestial body the argument names (a script object whose universe part is one), or none.
UCelestial* BodyArg(const cExprNode* node, cScriptObject* context)
{
    cScriptObject* object = cScriptObject::FromValue(EvalArg(node, context));
    UEntity* entity = object ? object->GetPart(KindCelestial) : nullptr;
    return entity && entity->Kind == KindCelestial ? static_cast<UCelestial*>(entity) : nullptr;
}

APlanet* SurfaceOf(const UEntity* body)
{
    AObjectNode* node = body ? uview::Node(*body) : nullptr;
    return node && node->BodyObject ? static_cast<ABody*>(node)->Surface : nullptr;
}

// "uSetPlanetMesh"(body, name): a planet or moon (not a star) takes the name as its "Mesh" value (cut
// to the length a surface keeps); a shown surface changes to it. Returns 1, or 0 for another object.
SCRIPT_FUNCTION(FnSetPlanetMesh, "uSetPlanetMesh", 2, ArgNumeric, ArgText);
float FnSetPlanetMesh::Call(const cExprNode* call, cScriptObject* context)
{
    UCelestial* body = BodyArg(call->Arg(0), context);
    if (!body || body->Type == CelestialSun)
        return 0.0f;
    body->Mesh = TextArg(call->Arg(1), context).substr(0, PlanetTextureNameMax);
    if (APlanet* surface = SurfaceOf(body))
        surface->SetTexture(nullptr);
    return 1.0f;
}

// "uPlanetSurfBattle"(body, on): switches the surface-battle flashes of a shown surface; 1, or 0 when
// the object has no node or the node no surface.
SCRIPT_FUNCTION(FnPlanetSurfBattle, "uPlanetSurfBattle", 2, ArgNumeric, ArgNumeric);
float FnPlanetSurfBattle::Call(const cExprNode* call, cScriptObject* context)
{
    APlanet* surface = SurfaceOf(BodyArg(call->Arg(0), context));
    if (!surface)
        return 0.0f;
    surface->SurfBattle = FlagArg(call, 1, context);
    return 1.0f;
}

}  // namespace

void RegisterPlanetFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnSetPlanetMesh);
    REGISTER_SCRIPT_FUNCTION(FnPlanetSurfBattle);
}
