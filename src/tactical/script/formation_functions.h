#pragma once
// The script functions that make and end formations: "startFormation", "startJump", "startJumpEx",
// "endFormation" and "putFormationWings". A reference that names no ship or formation, or a missing
// scene, changes nothing and yields 0.
struct cExprNode;
class cScriptObject;

float StartFormation(const cExprNode* call, cScriptObject* context);
float StartJump(const cExprNode* call, cScriptObject* context, bool withEntry);
float EndFormation(const cExprNode* call, cScriptObject* context);
float PutFormationWings(const cExprNode* call, cScriptObject* context);
