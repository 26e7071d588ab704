#pragma once
// Argument readers the tactical script functions share.
struct cExprNode;
class cScriptObject;
class TShip;

// The tactical ship that argument i refers to, or null when it names none.
TShip* ShipArg(const cExprNode* call, int i, cScriptObject* context);
