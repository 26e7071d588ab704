// Fuzzes the script parser and evaluator: the input is compiled as a rule text of a script (so that
// "delay" and "when" add their rules) and, when it compiles or leaves a tree, evaluated with event
// arguments, the global variables and a machine around it. Nothing in the text may crash, hang or
// overflow the stack.
#include <cstdint>
#include <string>

#include "basic/core/log.h"
#include "fuzz_script.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_parser.h"
#include "script/core/vobject.h"
#include "script/units/script_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_script::Globals globals;
    const std::string text(reinterpret_cast<const char*>(data), size);
    cScript script;
    script.Name = "fuzz";
    ScriptArgs owner;
    script.Attach(&owner);
    auto* machine = new cScriptMachine(&script, "m");
    script.Machines.emplace_back(machine);
    machine->AddState("a");
    cExprNode* tree = nullptr;
    cScriptParser::Compile(text.c_str(), tree, &script, "fuzz", 1);
    if (tree) {
        ScriptArgs event;
        PushScope(&event, 'E');
        cExprNode::Evaluate(tree, &owner);
        cExprNode::Evaluate(tree, machine);
        PopScope(&event, 'E');
        script.RaiseEvent(&event, "__whenx", true);
        script.Tick(1.0f);
        script.Tick(100.0f);
    }
    DestroyTree(tree);
    globals.Vars.ClearVars();
    VObject::Collect();
    return 0;
}
