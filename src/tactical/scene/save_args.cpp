/*
 * Turns script IDs read from a save into live objects, reporting a bad ID as an input error on the
 * file. The ship, gate and weapon readers go through ReadObjectArg first and then check the kind,
 * so each call consumes one integer.
 */
#include "tactical/scene/save_args.h"

#include <cstdint>

#include "script/core/script_object.h"

cScriptObject* ReadObjectArg(InFile& file, bool optional)
{
    const uint32_t id = uint32_t(file.ReadInt());
    if (id == 0) {
        if (!optional)
            file.InputError("No object");
        return nullptr;
    }
    cScriptObject* object = cScriptObject::FromId(id);
    if (!object)
        file.InputError("Object not found");
    return object;
}

TShip* ReadShipArg(InFile& file, bool optional)
{
    cScriptObject* object = ReadObjectArg(file, optional);
    // Null means an allowed absence or an error already reported, so no second message about the
    // kind follows.
    if (!object)
        return nullptr;
    TShip* ship = object->AsShip();
    if (!ship)
        file.InputError("Not a ship");
    return ship;
}

TGate* ReadGateArg(InFile& file, bool optional)
{
    cScriptObject* object = ReadObjectArg(file, optional);
    if (!object)
        return nullptr;
    TGate* gate = object->AsGate();
    if (!gate)
        file.InputError("Not a gate");
    return gate;
}

TWeapon* ReadWeaponArg(InFile& file, bool optional)
{
    cScriptObject* object = ReadObjectArg(file, optional);
    if (!object)
        return nullptr;
    TWeapon* weapon = object->AsWeapon();
    if (!weapon)
        file.InputError("Not a weapon");
    return weapon;
}
