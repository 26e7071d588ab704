// Fuzzes the readers of script state in saved games: the input is read as a script's rule and machine
// state, as a script object's variables, timers and selections, and as the typed-value section, each
// around the load protocol of the register. What was read is written, read again into fresh objects and
// written once more: the two writes must be alike (a save that does not read back as itself loses
// state). Input errors end a read (here they throw); nothing may crash or leave a dangling reference.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_memory.h"
#include "fuzz_script.h"
#include "script/core/script.h"
#include "script/core/vobject.h"
#include "script/units/script_machine.h"

namespace {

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
    Setup()
    {
        fuzz_script::RegisterFunctions();
        SetInputErrorHandler(ThrowFuzzInputError);
    }
};

// The rule script every read works on, read from memory.
std::unique_ptr<cScript> NewScript()
{
    auto script = std::make_unique<cScript>();
    InFile f;
    OpenInMemory(f, "script.ini", kScript, sizeof kScript - 1);
    if (!script->Read(f))
        std::abort();  // the harness's own script must read
    return script;
}

// Reads the text with one of the three readers into a fresh script and owner; returns what they write
// then, or "" when the read failed.
std::string ReadAndWrite(const Setup& setup, int reader, const void* data, size_t size, bool& ok)
{
    ok = false;
    std::string written;
    cScriptObject::ClearRegistry();
    {
        auto script = NewScript();
        ScriptArgs owner;
        script->Attach(&owner);
        InFile f;
        if (!OpenInMemory(f, "state.txt", data, size))
            return "";
        cScriptObject::SetLoading(true);
        try {
            switch (reader) {
            case 0: script->ReadState(f); break;
            case 1: owner.Read(f); break;
            default: VObject::ReadAll(f); break;
            }
            ok = true;
        } catch (const FuzzInputError&) { }
        cScriptObject::SetLoading(false);
        cScriptObject::RenumberVarsIds();
        if (ok)
            written = WrittenText([&](OutFile& out) {
                switch (reader) {
                case 0: script->Write(out, "", "RULESET"); break;
                case 1: owner.WriteBlock(out, "", "VARS"); break;
                default: VObject::WriteAll(out, ""); break;
                }
            });
        // What was read must run: events, ticks with timers, and a collection of typed values.
        script->RaiseEvent(nullptr, "hit", true);
        script->Tick(1.0f);
        owner.TickTimers(5.0f);
        VObject::Collect();
    }
    VObject::DeleteAll();
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    for (int reader = 0; reader < 3; ++reader) {
        bool ok = false;
        const std::string once = ReadAndWrite(setup, reader, data, size, ok);
        if (!ok)
            continue;
        // The writers write the section's keyword, which the readers are handed past.
        static const char* const keywords[] = {"RULESET", "VARS", "VOBJECTS"};
        const size_t at = once.find(keywords[reader]);
        if (at == std::string::npos)
            std::abort();
        const std::string text = once.substr(at + std::strlen(keywords[reader]));
        bool again = false;
        const std::string twice = ReadAndWrite(setup, reader, text.data(), text.size(), again);
        if (!again || twice != once)
            std::abort();  // what was written does not read back as itself
    }
    return 0;
}
