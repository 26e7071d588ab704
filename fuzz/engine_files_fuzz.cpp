// Fuzzes the reader of the engine files (rendering, sound, animated sprites and effect definitions, which
// share one section reader): the input is read as such a file into the engine's definitions. Input
// errors end a read (here they throw); nothing may crash.
#include <cstdint>
#include <filesystem>

#include "engine/fx/engine_fx.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"

namespace {

struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("engine_files")
    {
        // No engine files: the start-up reads nothing but one particle definition that effects may name.
        std::filesystem::create_directories(Temp.Dir / "universe" / "engine" / "particles");
        const char particle[] = "PARTICLE \"debris\" duration 1 END\n";
        Temp.Write("universe/engine/particles/debris.prt", particle, sizeof particle - 1);
        SetInputErrorHandler(ThrowFuzzInputError);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    EngineFx fx;
    for (EfxDef& d : fx.Defs)
        d.SetDefaults();
    fx.LoadConfig(nullptr, nullptr, nullptr);
    InFile f;
    if (!OpenInMemory(f, "universe\\engine\\efx.ini", data, size))
        return 0;
    try {
        fx.ReadSection(f);
    } catch (const FuzzInputError&) { }
    return 0;
}
