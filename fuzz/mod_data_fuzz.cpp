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
#include "fuzz_small_universe.h"
#include "game/network/game_definitions.h"
#include "game/network/server.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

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
    static fuzz_universe::Setup setup{"mod_data"};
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
    std::unique_ptr<Universe> u = fuzz_universe::SmallUniverse(setup);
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
