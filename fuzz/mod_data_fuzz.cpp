// Fuzzes the readers of a modification's data files: a multiplayer game definition (".mpgame": the
// MULTIPLAYER block, then the game's mission, read as the network scene's mission) and a definition
// file (races, device types, ship classes, theories and the rest). The first byte picks the file; the
// rest is its text. Every input gets a fresh small universe (a race, device types, ship classes, a
// theory and a place with a ship), so that nothing one input made is there for the next. A bad file
// must be refused as an input error, never crash, hang or end the program.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <strings.h>

#include "basic/core/text.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "game/network/game_definitions.h"
#include "game/network/server.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

const char Definitions[] = "RACE 1 Name \"fz_race\" END\n"
                           "DEVICESLOTS 1 4 W 0 30 ; 5 8 S 0 40 ; DEVICESLOTS\n"
                           "DEVICETYPE 1 Name \"fz_gun\" Category 1 Sets 30 ; HPmax 10 MaxCount 3 DEVICETYPE\n"
                           "DEVICETYPE 3 Name \"fz_shield\" Category 2 Sets 40 ; Components 1 2 3 ; DEVICETYPE\n"
                           "SHIPCLASS 1 Name \"fz_small\" HPmax 100 Slots 30 40 ; SHIPCLASS\n"
                           "SHIPTYPE 10 Name \"fz_type\" Class 1 Devices 1 3 ; SHIPTYPE\n"
                           "THEORY 1 Name \"fz_theory\" Point 50 THEORY\n";

const char Campaign[] = "LOCATION Name \"fz_haven\" Race 1\n"
                        "  SHIP Name \"fz_keel\" Race 1 Class 1 Devices 1 3 ;\n"
                        "    NPC Name \"fz_captain\" ID 4 Rank 2 END\n"
                        "  END\n"
                        "END\n";

struct Setup {
    FuzzTempFolder Temp{"mod_data"};
    PackFile Pack;
    Setup()
    {
        Temp.Write("defs.ini", Definitions, sizeof Definitions - 1);
        Temp.Write("campaign.ini", Campaign, sizeof Campaign - 1);
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Temp.Dir.string();
        PackChain = &Pack;
    }
    ~Setup() { PackChain = nullptr; }
};

std::unique_ptr<Universe> SmallUniverse(Setup& setup)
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

// A definition's name becomes a named constant, and a name defined twice ends the program by design
// (a data file that does so is broken beyond reading). Such a file is passed over: true when no
// "Name" string of the text is one of the small universe's or comes twice.
bool NamesOnce(const uint8_t* data, size_t size)
{
    InFile f;
    OpenInMemory(f, "names.ini", data, size);
    std::set<std::string> names = {"fz_race", "fz_gun", "fz_shield", "fz_small", "fz_type", "fz_theory"};
    char token[TokenBufferSize];
    bool afterName = false;
    for (;;) {
        int32_t kind = TokenEnd;
        try {
            kind = f.ScanToken(token, sizeof token);
        } catch (const FuzzInputError&) {
            return true;  // (an undefined constant, say): the reader meets it too and refuses the file
        }
        if (kind == TokenEnd)
            return true;
        if (kind == TokenOther && f.Pos == f.TokenStart)
            ++f.Pos;  // a character that begins no token
        if (afterName && kind == TokenString) {
            char identifier[TokenBufferSize];
            MakeIdentifier(identifier, sizeof identifier, token);
            std::string key = identifier;
            for (char& c : key)
                c = char(std::tolower(static_cast<unsigned char>(c)));  // the constants ignore case
            if (!names.insert(key).second)
                return false;
        }
        afterName = kind == TokenIdent && strcasecmp(token, "Name") == 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0 || size > (1u << 20))
        return 0;
    const bool game = data[0] % 2 == 0;
    ++data;
    --size;
    SetInputErrorHandler(ThrowFuzzInputError);
    if (!game && !NamesOnce(data, size)) {
        SetInputErrorHandler(nullptr);
        return 0;
    }
    std::unique_ptr<Universe> u = SmallUniverse(setup);
    if (game) {
        setup.Temp.Write("f.mpgame", data, size);
        std::unique_ptr<InFile> f(setup.Pack.OpenFile("f.mpgame", nullptr, {.ReadWhole = true}));
        ServerInfo entry;
        bool read = false;
        try {
            read = f && ReadServerInfo(*f, entry);
        } catch (const FuzzInputError&) { }
        if (read) {
            std::string error;
            std::unique_ptr<UMission> mission = UMission::LoadNetGame(*u, "f.mpgame", entry.MissionPosition, &error);
        }
    } else {
        InFile f;
        OpenInMemory(f, "f.ini", data, size);
        try {
            if (u->LoadDefinitions(f))
                u->FinishLoading();
        } catch (const FuzzInputError&) { }
    }
    u.reset();
    TheUniverse = nullptr;
    SetInputErrorHandler(nullptr);
    return 0;
}
