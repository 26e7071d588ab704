// Fuzzes the reader of a modification's command-bar file ("universe\tactics\mod_commands.ini"): the
// input is that file, read as the game reads it at start-up after making the built-in commands (each
// line adds a ship or group command and relabels a button of the command bar). The commands of the bar
// are then looked up by name, and everything is freed again. A bad file must be refused as an input
// error, never crash, hang or leak.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "tactical/ai/command/tcommand.h"

namespace {

struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("mod_commands")
    {
        std::filesystem::create_directories(Temp.Dir / "universe" / "tactics");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > (1u << 20))
        return 0;
    setup.Temp.Write("universe/tactics/mod_commands.ini", data, size);
    SetInputErrorHandler(ThrowFuzzInputError);
    try {
        TCommand::LoadDefinitions();
        for (const auto* bar : {&SingleCommandBar(), &GroupCommandBar()})
            for (const CommandBarEntry& entry : *bar)
                if (const TCommand* command = TCommand::FindByName(entry.Name.c_str()))
                    static_cast<void>(command->TakesTarget() && command->Kind() >= 0);
    } catch (const FuzzInputError&) { }
    TCommand::FreeDefinitions();
    SetInputErrorHandler(nullptr);
    return 0;
}
