// Fuzzes the default colour file: the input is "gui/defcolors.ini". Input errors end the program
// by design; here a handler turns them into exceptions, and every index written must lie in 2..99.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "basic/files/in_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "gui/gc_desktop.h"

namespace {

struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("default_colors")
    {
        std::filesystem::create_directories(Temp.Dir / "gui");
        SetInputErrorHandler(ThrowFuzzInputError);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("gui/defcolors.ini", data, size);
    std::memset(DefaultColors, 0, sizeof DefaultColors);
    try {
        GcDesktop::LoadDefaultColors();
    } catch (const FuzzInputError&) { }
    for (int i = 0; i < 2; ++i)
        for (float c : DefaultColors[i])
            if (c != 0.0f)
                std::abort();  // entries 0 and 1 are never written
    return 0;
}
