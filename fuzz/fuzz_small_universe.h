#pragma once
// Shared by the harnesses of the universe's data files: a private folder as the pack chain, and a small
// universe made fresh for each input (a race, device types, ship classes, a theory and a place with a
// ship and its captain), so that nothing one input made is there for the next.
#include <memory>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace fuzz_universe {

inline constexpr char Definitions[] =
    "RACE 1 Name \"fz_race\" END\n"
    "DEVICESLOTS 1 4 W 0 30 ; 5 8 S 0 40 ; DEVICESLOTS\n"
    "DEVICETYPE 1 Name \"fz_gun\" Category 1 Sets 30 ; HPmax 10 MaxCount 3 DEVICETYPE\n"
    "DEVICETYPE 3 Name \"fz_shield\" Category 2 Sets 40 ; Components 1 2 3 ; DEVICETYPE\n"
    "SHIPCLASS 1 Name \"fz_small\" HPmax 100 Slots 30 40 ; SHIPCLASS\n"
    "SHIPTYPE 10 Name \"fz_type\" Class 1 Devices 1 3 ; SHIPTYPE\n"
    "THEORY 1 Name \"fz_theory\" Point 50 THEORY\n";

inline constexpr char Campaign[] = "LOCATION Name \"fz_haven\" Race 1\n"
                                   "  SHIP Name \"fz_keel\" Race 1 Class 1 Devices 1 3 ;\n"
                                   "    NPC Name \"fz_captain\" ID 4 Rank 2 END\n"
                                   "  END\n"
                                   "END\n";

// The harness's folder ("ulvax_<harness>_fuzz_<random>") with the small universe's files, installed as
// the pack chain of loose files.
struct Setup : FuzzLooseFolder {
    explicit Setup(const char* harness) : FuzzLooseFolder(harness)
    {
        Temp.Write("defs.ini", Definitions, sizeof Definitions - 1);
        Temp.Write("campaign.ini", Campaign, sizeof Campaign - 1);
    }
};

inline std::unique_ptr<Universe> SmallUniverse(Setup& setup)
{
    // The definitions' names become named constants, which are the process's own: each universe
    // starts from none.
    Constants::Clear();
    auto u = std::make_unique<Universe>();
    TheUniverse = u.get();
    u->DefineConstants = true;
    u->LoadDefinitionFile("defs.ini");
    std::unique_ptr<InFile> campaign(setup.Pack.OpenFile("campaign.ini", nullptr, {.ReadWhole = true}));
    Universe::ReadEntityList(*campaign, u.get(), nullptr, false);
    u->Story->Init();
    u->FinishLoading();
    return u;
}

}  // namespace fuzz_universe
