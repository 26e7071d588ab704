// Fuzzes the readers of the mission files (".mission"): the input is a mission's file, taken as the
// definition loader takes a file that holds a MISSION header (the header's slot, then the body up to
// the default location), then read as a mission start reads it: the whole body (fleet entries,
// briefings, objectives, locations, positions, rules and variables) and its entity sections
// ("entities", "dynamic"). Every input gets a fresh small universe with a place, a ship and definitions
// for the body to name. A bad file must be refused as an input error, never crash, hang, leak or end
// the program.
#include <cstdint>
#include <memory>

#include "fuzz_memory.h"
#include "fuzz_small_universe.h"
#include "universe/entities/mission.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_universe::Setup setup{"mission_files"};
    if (size > (1u << 20))
        return 0;
    SetInputErrorHandler(ThrowFuzzInputError);
    std::unique_ptr<Universe> u = fuzz_universe::SmallUniverse(setup);
    // The names the file defines would become constants, and a name defined twice ends the program
    // by design: the mission's own readers are the ones fuzzed here.
    u->DefineConstants = false;
    setup.Temp.Write("f.mission", data, size);
    std::unique_ptr<InFile> f(setup.Pack.OpenFile("f.mission", nullptr, {.ReadWhole = true}));
    try {
        // As the definition loader does after "MISSION 5".
        auto mission = std::make_unique<UMission>(*u);
        mission->Reset();
        mission->Id = 5;
        u->Missions[5] = mission.release();
        u->Missions[5]->ReadHeader(*f);
        if (u->Missions[5]->Load(false))
            u->Missions[5]->LoadEntities();
    } catch (const FuzzInputError&) { }
    f.reset();
    u.reset();
    TheUniverse = nullptr;
    SetInputErrorHandler(nullptr);
    return 0;
}
