// Fuzzes the reader of the universe's section of saved games (Universe::LoadGame) on a small
// universe of its own: a race, device types, ship classes, a theory, a place with a ship and its
// captain, and the story with its depot and the player's fleet. A bad save must be refused with the
// universe put back as it was; the universe is then written again. Nothing may crash, leak or end
// the program.
#include <cstdint>
#include <memory>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

const char Definitions[] = "RACE 1 Name \"fz_race\" END\n"
                           "DEVICESLOTS 1 4 W 0 30 ; 5 8 S 0 40 ; DEVICESLOTS\n"
                           "DEVICETYPE 1 Name \"fz_gun\" Category 1 Sets 30 ; HPmax 10 MaxCount 3 DEVICETYPE\n"
                           "DEVICETYPE 3 Name \"fz_shield\" Category 2 Sets 40 ; Components 1 2 3 ; DEVICETYPE\n"
                           "SHIPCLASS 1 Name \"fz_small\" HPmax 100 Slots 30 40 ; SHIPCLASS\n"
                           "THEORY 1 Name \"fz_theory\" Point 50 THEORY\n"
                           "MISSION 11\n";

const char Campaign[] = "LOCATION Name \"fz_haven\" Race 1\n"
                        "  SHIP Name \"fz_keel\" Race 1 Class 1 Devices 1 3 ;\n"
                        "    NPC Name \"fz_captain\" ID 4 Rank 2 END\n"
                        "  END\n"
                        "END\n";

struct Setup : FuzzLooseFolder {
    Universe* U = nullptr;
    Setup() : FuzzLooseFolder("universe_save")
    {
        Temp.Write("defs.ini", Definitions, sizeof Definitions - 1);
        Temp.Write("campaign.ini", Campaign, sizeof Campaign - 1);
        SetInputErrorHandler(ThrowFuzzInputError);
        U = new Universe();
        TheUniverse = U;
        U->DefineConstants = true;
        U->LoadDefinitionFile("defs.ini");
        std::unique_ptr<InFile> campaign(Pack.OpenFile("campaign.ini", nullptr, {.ReadWhole = true}));
        Universe::ReadEntityList(*campaign, U, nullptr, false);
        U->Story->Init();
        U->FinishLoading();
        // Input errors of the saved game are handed on by LoadGame to this handler after the
        // universe is put back; without one, they are only logged.
        SetInputErrorHandler(nullptr);
    }
    ~Setup() { delete U; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    InFile f;
    if (!OpenInMemory(f, "fuzz.sav", data, size))
        return 0;
    setup.U->LoadGame(f, nullptr);
    WrittenText([&](OutFile& out) { setup.U->WriteSave(out, nullptr, nullptr); });
    return 0;
}
