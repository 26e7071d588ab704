#pragma once
// Shared by the fuzz harnesses of the script language: the built-in functions, registered with a small
// loop budget (an endless "while" would run ten million steps an input: a small budget keeps the run
// fast), and the global variables for the harnesses that evaluate scripts.
#include "script/core/script_object.h"
#include "script/functions/script_function.h"

namespace fuzz_script {

inline void RegisterFunctions()
{
    RegisterScriptFunctions();
    SetScriptLoopBudget(10000);
}

// The built-in functions and the global variables ('U'), whose scope stays open while the harness runs.
struct Globals {
    ScriptArgs Vars{'U'};
    Globals()
    {
        RegisterFunctions();
        Vars.PushScope();
    }
};

}  // namespace fuzz_script
