#pragma once
// Object arguments of the battle's save sections: a script ID in the file that must name a live
// object (of a kind). Failures are input errors of the file being read.
#include "basic/files/in_file.h"

class cScriptObject;
class TShip;
class TGate;
class TWeapon;

// Reads an object ID: 0 is "No object" unless optional (then none); an ID that names no object is
// "Object not found".
cScriptObject* ReadObjectArg(InFile& file, bool optional);
// The same, and the object must be a ship ("Not a ship"), a gate ("Not a gate") or a weapon ("Not a
// weapon").
TShip* ReadShipArg(InFile& file, bool optional);
TGate* ReadGateArg(InFile& file, bool optional);
TWeapon* ReadWeaponArg(InFile& file, bool optional);
