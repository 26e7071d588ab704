// Fuzzes the default colour file: the input is "gui/defcolors.ini". Input errors end the program
// by design; here a handler turns them into exceptions, and every index written must lie in 2..99.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "gui/gc_desktop.h"

namespace {

struct InputErrorThrown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ThrowInputError(const InFile&, const std::string& text) { throw InputErrorThrown(text); }

struct Setup {
    FuzzTempFolder Temp{"default_colors"};
    PackFile Pack;
    Setup()
    {
        std::filesystem::create_directories(Temp.Dir / "gui");
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Temp.Dir.string();
        PackChain = &Pack;
        SetInputErrorHandler(ThrowInputError);
    }
    ~Setup() { PackChain = nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("gui/defcolors.ini", data, size);
    std::memset(DefaultColors, 0, sizeof DefaultColors);
    try {
        GcDesktop::LoadDefaultColors();
    } catch (const InputErrorThrown&) { }
    for (int i = 0; i < 2; ++i)
        for (float c : DefaultColors[i])
            if (c != 0.0f)
                std::abort();  // entries 0 and 1 are never written
    return 0;
}
