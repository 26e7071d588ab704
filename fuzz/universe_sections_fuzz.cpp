// Fuzzes the readers of universe entity sections (star-system, gate-network and crew files, and the
// entity part of saved games) through the list reader, then writes what was read and deletes it. The
// universe holds a few definitions of its own (a race, device types of every category, two ship
// classes with slots and a ship type), so that ships and devices can be read. Input errors end the
// program by design; here a handler turns them into exceptions. Nothing may crash, leak or end the
// program otherwise: devices that do not fit their ship must be input errors, not fatal errors. An
// include in the input reaches "fan.ini", which includes itself four times (4^16 opens that the
// tokenizer's bound on one file's includes must stop; fuzz/seeds/universe_sections.cmake writes a seed
// that includes it, and a megabyte of places).
#include <cstdint>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "universe/universe.h"

namespace {

const char Definitions[] = "RACE 1 Name \"fz_race\" END\n"
                           "DEVICESLOTS 1 4 W 0 30 ; 5 8 S 0 40 ; 9 10 E 0 50 ; 11 12 R 0 30 40 ; DEVICESLOTS\n"
                           "DEVICETYPE 1 Name \"fz_gun\" Category 1 Sets 30 ; HPmax 10 MaxCount 3 DEVICETYPE\n"
                           "DEVICETYPE 2 Name \"fz_rack\" Category 1 Sets 30 ; Carried 4 DEVICETYPE\n"
                           "DEVICETYPE 3 Name \"fz_shield\" Category 2 Sets 40 ; Components 1 2 3 ; DEVICETYPE\n"
                           "DEVICETYPE 4 Name \"fz_drive\" Category 3 Sets 50 ; DEVICETYPE\n"
                           "DEVICETYPE 5 Name \"fz_cell\" Category 4 Sets 17 40 ; DEVICETYPE\n"
                           "SHIPCLASS 1 Name \"fz_small\" HPmax 100 Slots 30 40 ; DefDevices 1 3 ; SHIPCLASS\n"
                           "SHIPCLASS 2 Name \"fz_big\" HPmax 900 HPregen 1 Slots 30 30/40 40 50 40 ; SHIPCLASS\n"
                           "SHIPTYPE 1 Name \"fz_type\" Class 2 Devices 1 1 3 4 ; SHIPTYPE\n";

struct Setup : FuzzLooseFolder {
    Universe* U = nullptr;
    Setup() : FuzzLooseFolder("universe_sections")
    {
        Temp.Write("defs.ini", Definitions, sizeof Definitions - 1);
        const std::string fanOut = FanOutInclude("fan.ini");
        Temp.Write("fan.ini", fanOut.data(), fanOut.size());
        SetInputErrorHandler(ThrowFuzzInputError);
        U = new Universe();
        TheUniverse = U;
        U->DefineConstants = true;
        U->LoadDefinitionFile("defs.ini");
        U->FinishLoading();
    }
    ~Setup() { delete U; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    InFile f;
    if (!OpenInMemory(f, "f.system", data, size))
        return 0;
    try {
        Universe::ReadEntityList(f, setup.U, nullptr, (size & 1) != 0);
        setup.U->PrepareTree();
        setup.U->UpdateTree();
        if (UEntity* first = setup.U->FirstChild())
            WrittenText([&](OutFile& out) { first->WriteTree(out, 0, true, true); });
    } catch (const FuzzInputError&) { }
    while (UEntity* e = setup.U->FirstChild())
        delete e;
    return 0;
}
