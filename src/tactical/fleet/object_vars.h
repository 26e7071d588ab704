#pragma once
// The VARS block of a battle object that keeps its script variables in a ScriptArgs of its own: the
// object's own save-state lines (its ID, timers and selections) followed by the variables, so that the
// object comes back under its saved ID with its variables.
#include "script/core/script_object.h"

class InFile;
class OutFile;

void WriteObjectVars(OutFile& out, const char* indent, cScriptObject& object, const ScriptArgs& vars);
// Reads the block's lines after "VARS" until its "END" into the object (variables through SetVar).
void ReadObjectVars(InFile& in, cScriptObject& object);
