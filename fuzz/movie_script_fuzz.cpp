// Fuzzes the in-engine movie scripts: the input is read as a movie's script (rules, machines and their
// actions with the movie functions registered), then the movie's events are raised and the script ticks,
// without a movie playing (the movie functions then act on nothing). Input errors end a read (here they
// throw); nothing may crash or hang.
#include <cstdint>

#include "engine/movie/movie_functions.h"
#include "fuzz_memory.h"
#include "fuzz_script.h"
#include "script/core/script.h"
#include "script/core/vobject.h"

namespace {

struct Setup {
    Setup()
    {
        fuzz_script::RegisterFunctions();
        RegisterMovieFunctions();
        SetInputErrorHandler(ThrowFuzzInputError);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    {
        cScript script;
        InFile f;
        if (!OpenInMemory(f, "universe\\bbx\\fuzz.bbx", data, size))
            return 0;
        bool read = false;
        try {
            read = script.Read(f);
        } catch (const FuzzInputError&) { }
        if (read) {
            ScriptArgs movie;
            script.Attach(&movie);
            ScriptArgs sender;
            script.RaiseEvent(&sender, "MovieInit", true);
            script.Tick(0.5f);
            script.RaiseEvent(&sender, "Skip", true);
            script.Tick(10.0f);
            script.Detach();
        }
    }
    VObject::Collect();
    return 0;
}
