#pragma once
// Argument readers the tactical script functions share.
#include <cstdint>

struct cExprNode;
class cScriptObject;
class TScene;
class TShip;

// The tactical ship that argument i refers to, or null when it names none (logged as a refused call).
TShip* ShipArg(const cExprNode* call, int i, cScriptObject* context);
// The same for an argument that may name no ship (nothing logged).
TShip* OptionalShipArg(const cExprNode* call, int i, cScriptObject* context);
// The running battle's scene, or null with the call logged as refused ("no battle is running").
TScene* SceneFor(const cExprNode* call);
// The race index 0..64 of argument i, or -1 (logged) outside that range.
int32_t RaceArg(const cExprNode* call, int i, cScriptObject* context);
