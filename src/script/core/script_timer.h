#pragma once
// ScriptTimer: a named timer of a script object. When its remaining time runs out it raises the event
// of its name in the script attached to its holder, with its own argument set as the event's
// arguments, and is removed.
#include <memory>
#include <string>

#include "script/core/script_object.h"

class ScriptTimer {
public:
    ScriptTimer();
    ScriptTimer(const char* name, float time, std::unique_ptr<ScriptArgs> args);
    ~ScriptTimer();

    // True when the timer is to be removed: killed, fired, or held by an object without a script (the
    // timer is then dropped without firing). holder is the object whose timer list holds it.
    bool Advance(float elapsed, cScriptObject* holder, cScript* script);
    // "\n<indent>TIMER\n", Name, Time, a VARS block with the argument set, "<indent>END\n".
    void Write(OutFile& out, const char* indent);
    // Reads "Name", "Time" and "VARS" until "END".
    void Read(InFile& in);

    bool Killed = false;
    std::string Name;
    float Time = 0.0f;
    std::unique_ptr<ScriptArgs> Args;
};
