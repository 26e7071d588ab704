// Fuzzes the readers of script state in saved games: the input is read as a script's rule and machine
// state, as a script object's variables, timers and selections, and as the typed-value section, each
// around the load protocol of the register. Input errors end a read (here they throw); nothing may
// crash or leave a dangling reference.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "script/core/script.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"
#include "script/units/script_machine.h"

namespace {

struct InputErrorThrown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ThrowInputError(const InFile&, const std::string& text) { throw InputErrorThrown(text); }

const char kScript[] = R"S(
name "fuzz"
Rule Name a Action 1 END
Rule Name b Event hit Action "x := x + 1" END
machine "m"
    State one tick 2 Rule Event In Action "y := 1" END machine "inner" State deep END END END
    State two END
END
)S";

struct Setup {
    FuzzTempFolder Temp{"script_state"};
    PackFile Pack;
    Setup()
    {
        RegisterScriptFunctions();
        Temp.Write("script.ini", kScript, sizeof kScript - 1);
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Temp.Dir.string() + "/";
        PackChain = &Pack;
        SetInputErrorHandler(ThrowInputError);
    }
    ~Setup() { PackChain = nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("state.txt", data, size);
    for (int reader = 0; reader < 3; ++reader) {
        cScript script;
        if (!script.LoadFile("script.ini"))
            return 0;
        ScriptArgs owner;
        script.Attach(&owner);
        InFile* f = setup.Pack.OpenFile("state.txt", nullptr, {.ReadWhole = true});
        if (!f)
            return 0;
        cScriptObject::SetLoading(true);
        try {
            switch (reader) {
            case 0: script.ReadState(*f); break;
            case 1: owner.Read(*f); break;
            default: VObject::ReadAll(*f); break;
            }
        } catch (const InputErrorThrown&) { }
        cScriptObject::SetLoading(false);
        cScriptObject::RenumberVarsIds();
        delete f;
        // What was read must run: events, ticks with timers, and a collection of typed values.
        script.RaiseEvent(nullptr, "hit", true);
        script.Tick(1.0f);
        owner.TickTimers(5.0f);
        VObject::Collect();
    }
    VObject::DeleteAll();
    return 0;
}
