/*
 * Turns the text definitions of multiplayer games into GameDesc records and gathers them in a game
 * list. LoadGameList goes through a folder's files, ReadServerInfo looks for the MULTIPLAYER
 * keyword in each, and ReadGameDesc then reads keywords up to END, handing every TEAM block to
 * ReadTeam. Both block readers collect starred keys in the one StarredKeys mask of the game.
 * Values go straight into the caller's record, and the code after an InputError call relies on
 * that call not returning.
 */
#include "game/network/game_definitions.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "basic/core/app_host.h"
#include "basic/device/dspace.h"
#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/texture/texture.h"
#include "game/network/mp_files.h"
#include "game/network/server.h"
#include "script/text/text_table.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/universe.h"

namespace {

// Keywords match in any case, so "end" closes a block just as "END" does.
bool Is(const char* word, const char* keyword) { return strcasecmp(word, keyword) == 0; }

// A text ID, looked up in the text table (an unknown ID stands for itself).
std::string Localized(InFile& f, const char* prefix = "")
{
    char id[TokenBufferSize];
    f.ReadIdent(id, sizeof id);
    return TextTable.Find((std::string(prefix) + id).c_str());
}

// Takes the field as an array reference, so that N is its real size; a plain char pointer would
// not compile here.
template <size_t N> void SetText(char (&field)[N], const std::string& text) { SetField(field, text.c_str()); }

// The civilization of a ship type (its class's), or -1.
int32_t ShipTypeCivilization(const UShipType& type)
{
    // Without a universe, or with a class it does not know, the answer is -1, which the caller
    // treats as fitting any team.
    const UShipClass* c = TheUniverse ? TheUniverse->ShipClass(type.Class) : nullptr;
    return c ? c->Civilization : -1;
}

// Reads ship type numbers up to ";" and replaces the team's list, so a list taken over by Copy
// does not survive. File order and duplicates are kept. The civilization check uses the value the
// team has at this moment, so the Civilization key has to come before ShipTypes to take part in
// it.
void ReadShipTypes(InFile& f, TeamDesc& team)
{
    char token[TokenBufferSize];
    team.ShipTypeCount = 0;
    for (;;) {
        const int32_t kind = f.ScanToken(token, sizeof token);
        if (kind == TokenSymbol && std::strcmp(token, ";") == 0)
            return;
        if (kind != TokenInt)
            f.InputError();
        // Tested before the number is stored: a list of exactly MaxShipTypesPerTeam entries
        // passes, and one more is an error instead of a write past the array.
        if (team.ShipTypeCount == MaxShipTypesPerTeam)
            f.InputError("Too many shiptypes");
        const int32_t id = std::atoi(token);
        if (id < 1 || id > 399)
            f.InputError("Invalid shiptype");
        // With no universe loaded, only the number's range can be checked.
        if (TheUniverse) {
            const UShipType* type = TheUniverse->ShipType(id);
            if (!type)
                f.InputError("Invalid shiptype");
            const int32_t civ = ShipTypeCivilization(*type);
            // A negative civilization on either side means none, and matches everything.
            if (team.Civilization >= 0 && civ >= 0 && civ != team.Civilization)
                f.InputError("Shiptype's civilization does not match team's");
        }
        team.ShipTypes[team.ShipTypeCount++] = id;
    }
}

// Reads entries of a device type with an optional "/ count" up to ";". For example, "12 / 3 40 ;"
// stores 3 at index 12 and 1 at index 40. The stock is not cleared first: entries from Copy stay
// unless named again, a count of 0 takes one out, and of a repeated type the last count holds.
void ReadDevTypeStock(InFile& f, TeamDesc& team)
{
    char token[TokenBufferSize];
    for (;;) {
        int32_t kind = f.ScanToken(token, sizeof token);
        if (kind == TokenSymbol && std::strcmp(token, ";") == 0)
            return;
        if (kind != TokenInt)
            f.InputError();
        const int32_t id = std::atoi(token);
        if (id < 1 || id > 499)
            f.InputError("Invalid device type");
        if (TheUniverse) {
            const UDeviceType* type = TheUniverse->DeviceType(id);
            if (!type)
                f.InputError("Invalid device type");
            if (team.Civilization >= 0 && type->Civilization >= 0 && type->Civilization != team.Civilization)
                f.InputError("Device type's civilization does not match team's");
        }
        int32_t count = 1;
        kind = f.ScanToken(token, sizeof token);
        if (kind == TokenSymbol && std::strcmp(token, "/") == 0) {
            count = f.ReadInt();
            if (count < 0)
                f.InputError("Invalid device count");
        } else {
            // The token read ahead is already the next type or the closing ";", which the top of
            // the loop must see.
            f.PutBack();
        }
        team.DevTypeStock[id] = count;
    }
}

// The next keyword of a block into word; whether a "*" stood before it (a starred key). The end of
// the file (naming the line the block began on) and anything but a keyword are input errors.
bool ScanKeyword(InFile& f, char* word, size_t size)
{
    bool star = false;
    int32_t kind = f.ScanToken(word, size);
    if (kind == TokenSymbol && std::strcmp(word, "*") == 0) {
        star = true;
        kind = f.ScanToken(word, size);
    }
    // Also catches a file that ends right after a star, since kind was read again by then.
    if (kind == TokenEnd)
        f.UnexpectedEnd();
    if (kind != TokenIdent)
        f.InputError("Invalid keyword");
    return star;
}

// Puts a team back to its defaults. Number 0 marks a team that has no block, which Copy refuses as
// a source. Civilization needs its own -1 because 0 is a valid one.
void ResetTeam(TeamDesc& team, int number)
{
    team = TeamDesc{};
    team.Number = number;
    team.Civilization = -1;
    for (float& v : team.SpawnFacing)
        v = DefaultSpawnFacing;
}

// Reads one TEAM block; the caller has checked that number is 1 to 3. A second block for the same
// team starts from the defaults again, but stars already noted stay set. The star bits belong to
// the whole game, so they do not tell which team had the star.
void ReadTeam(InFile& f, GameDesc& desc, int number)
{
    TeamDesc& team = desc.Teams[number];
    ResetTeam(team, number);
    const InBlock block(f);
    char word[TokenBufferSize];
    for (;;) {
        const bool star = ScanKeyword(f, word, sizeof word);
        // Stays 0 for Copy and SpawnPoint, so a star before these leaves no mark.
        uint32_t bit = 0;
        if (Is(word, "END")) {
            // Done at END because only then are all the block's keys in, whatever their order.
            DefaultMaxShips(team);
            return;
        } else if (Is(word, "Copy")) {
            const int32_t from = f.ReadInt();
            // The source's block must come earlier in the file, so its END has already been
            // handled.
            if (from < 1 || from > 3 || from == number || desc.Teams[from].Number == 0)
                f.InputError("Invalid team ID");
            // Overwrites the whole team, including keys read before Copy in this block: "MaxShips
            // 5 Copy 1" ends with team 1's MaxShips. Keys meant to differ go after Copy. Number
            // came along too and is put back.
            team = desc.Teams[from];
            team.Number = number;
        } else if (Is(word, "Name")) {
            SetText(team.Name, Localized(f));
            bit = starred::Name;
        } else if (Is(word, "Civilization")) {
            const int32_t civ = f.ReadInt();
            if (civ < -1 || civ > 9)
                f.InputError("Invalid civilization ID");
            team.Civilization = civ;
            bit = starred::Civilization;
        } else if (Is(word, "TeamChangeEnabled")) {
            team.TeamChangeEnabled = f.ReadFloat();
            bit = starred::TeamChangeEnabled;
        } else if (Is(word, "MaxPlayers")) {
            team.MaxPlayers = f.ReadInt();
            bit = starred::MaxPlayers;
        } else if (Is(word, "Teamed") || Is(word, "Individual")) {
            // Two opposite words for one field, sharing one star bit.
            team.Individual = Is(word, "Individual");
            bit = starred::Teamed;
        } else if (Is(word, "MaxShips")) {
            team.MaxShips = f.ReadInt();
            bit = starred::MaxShips;
        } else if (Is(word, "MaxShipsPerPlayer")) {
            team.MaxShipsPerPlayer = f.ReadInt();
            bit = starred::MaxShipsPerPlayer;
        } else if (Is(word, "AvailShipValue")) {
            team.AvailShipValue = f.ReadInt();
            bit = starred::AvailShipValue;
        } else if (Is(word, "MinShipValue")) {
            team.MinShipValue = f.ReadInt();
            bit = starred::MinShipValue;
        } else if (Is(word, "DestroyedShipValueRet")) {
            // The file gives a percentage and the field holds a fraction: 50 becomes 0.5.
            team.DestroyedShipValueRet = f.ReadFloat() * 0.01f;
            bit = starred::DestroyedShipValueRet;
        } else if (Is(word, "JumpedShipValueRet")) {
            team.JumpedShipValueRet = f.ReadFloat() * 0.01f;
            bit = starred::JumpedShipValueRet;
        } else if (Is(word, "JumpOutEnabled")) {
            // This key and the two panel keys take no value; their presence switches them on. No
            // key switches them off, so a team that copies one keeps it.
            team.JumpOutEnabled = 1;
            bit = starred::JumpOutEnabled;
        } else if (Is(word, "CommandPanel")) {
            team.CommandPanel = 1;
            bit = starred::CommandPanel;
        } else if (Is(word, "SimulatorPanel")) {
            team.SimulatorPanel = 1;
            bit = starred::SimulatorPanel;
        } else if (Is(word, "ShipTypes")) {
            ReadShipTypes(f, team);
            bit = starred::ShipTypes;
        } else if (Is(word, "DevTypeStock")) {
            ReadDevTypeStock(f, team);
            bit = starred::DevTypeStock;
        } else if (Is(word, "SpawnPoint")) {
            // The order in the file is fixed: point, smallest radius, largest radius, facing.
            f.ReadVector(team.SpawnPoint, false, false);
            team.SpawnMinRadius = f.ReadFloat();
            team.SpawnMaxRadius = f.ReadFloat();
            f.ReadVector(team.SpawnFacing, false, false);
        } else {
            f.InputError("Invalid keyword");
        }
        if (star)
            desc.StarredKeys |= bit;
    }
}

}  // namespace

// A file without a JumpInTime key keeps NeverTime, and all teams start as absent with Number 0.
void ResetGameDesc(GameDesc& desc)
{
    desc = GameDesc{};
    desc.JumpInTime = NeverTime;
    for (int t = 0; t < TeamCount; ++t) {
        ResetTeam(desc.Teams[t], 0);
    }
}

// Does not reset desc: keys absent from the block keep what was there, so ReadServerInfo calls
// ResetGameDesc first. ReadTeam consumes its own END, so an END seen here closes the game.
void ReadGameDesc(InFile& f, GameDesc& desc)
{
    const InBlock block(f);
    char word[TokenBufferSize];
    for (;;) {
        const bool star = ScanKeyword(f, word, sizeof word);
        uint32_t bit = 0;
        if (Is(word, "END")) {
            return;
        } else if (Is(word, "GameType")) {
            SetText(desc.GameType, Localized(f));
            bit = starred::GameType;
        } else if (Is(word, "GameName")) {
            char id[TokenBufferSize];
            f.ReadIdent(id, sizeof id);
            SetText(desc.GameName, TextTable.Find(id));
            // One ID gives both texts: "Duel" looks up "Duel" for the name and "-Duel" for the
            // description. A GameDescr key therefore has to follow GameName, or its text is
            // overwritten here.
            SetText(desc.GameDescr, TextTable.Find((std::string("-") + id).c_str()));
            bit = starred::GameName;
        } else if (Is(word, "GameDescr")) {
            SetText(desc.GameDescr, Localized(f));
            bit = starred::GameDescr;
        } else if (Is(word, "SceneRadius")) {
            desc.SceneRadius = f.ReadFloat();
            bit = starred::SceneRadius;
        } else if (Is(word, "PrepareTime")) {
            desc.PrepareTime = f.ReadFloat();
            bit = starred::PrepareTime;
        } else if (Is(word, "Duration")) {
            desc.Duration = f.ReadFloat();
            bit = starred::Duration;
        } else if (Is(word, "JumpInTime")) {
            desc.JumpInTime = f.ReadFloat();
            bit = starred::JumpInTime;
        } else if (Is(word, "WinningCondition")) {
            desc.WinningCondition = f.ReadInt();
            bit = starred::WinningCondition;
            char token[TokenBufferSize];
            // The parameter may follow directly: "WinningCondition 2 10" sets 2 and 10, and a star
            // then marks both keys. Any other token is the next keyword and is put back.
            if (f.ScanToken(token, sizeof token) == TokenInt) {
                desc.WinningConditionParam = std::atoi(token);
                bit |= starred::WinningConditionParam;
            } else {
                f.PutBack();
            }
        } else if (Is(word, "WinningConditionParam")) {
            desc.WinningConditionParam = f.ReadInt();
            bit = starred::WinningConditionParam;
        } else if (Is(word, "Music")) {
            desc.Music = f.ReadInt();
            bit = starred::Music;
        } else if (Is(word, "TEAM")) {
            const int32_t team = f.ReadInt();
            if (team < 1 || team > 3)
                f.InputError("Invalid team ID");
            ReadTeam(f, desc, team);
        } else {
            f.InputError("Invalid keyword");
        }
        if (star)
            desc.StarredKeys |= bit;
    }
}

// Returns false, with entry untouched, when the file ends without a MULTIPLAYER keyword.
bool ReadServerInfo(InFile& f, ServerInfo& entry)
{
    char word[TokenBufferSize];
    for (;;) {
        const int32_t kind = f.ScanToken(word, sizeof word);
        if (kind == TokenEnd)
            return false;
        if (kind == TokenIdent && Is(word, "MULTIPLAYER"))
            break;
        // A character that begins no token is not consumed by the scanner: passing over it would
        // never move on.
        if (kind == TokenOther)
            f.InputError("Invalid keyword");
    }
    ResetGameDesc(entry.Desc);
    ReadGameDesc(f, entry.Desc);
    // Taken after the block's END has been read, so it points at what follows the block.
    entry.MissionPosition = f.Tell();
    return true;
}

// Appends to list without clearing it. Files with no MULTIPLAYER block are skipped, but one that
// cannot be opened ends the search with false, leaving the entries added so far. Having no
// PackChain counts as success with nothing added.
bool LoadGameList(std::vector<ServerInfo>& list, const char* folder, const char* extension, const char* saveFolder)
{
    if (!PackChain)
        return true;
    for (const std::string& path : FolderFiles(folder, extension)) {
        std::unique_ptr<InFile> f(PackChain->OpenFile(path.c_str(), nullptr, {.ReadWhole = true}));
        if (!f)
            return false;
        ServerInfo entry;
        if (!ReadServerInfo(*f, entry))
            continue;
        entry.Path = path;
        const size_t slash = path.find_last_of("\\/");
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Only the last extension goes: "a.b.ext" becomes "a.b".
        if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
            name.resize(dot);
        entry.Name = name;
        // No separator is inserted, so saveFolder has to bring its own at the end.
        entry.SettingsPath = std::string(saveFolder ? saveFolder : "") + name + ".mpgcfg";
        // The dedicated server holds no pictures.
        if (DS && !HostIsDedicated())
            entry.Preview = DS->GetTexture(("multiplayer\\" + name).c_str());
        list.push_back(std::move(entry));
    }
    return true;
}

void ServerInfo::Assign(const ServerInfo& source)
{
    // Without this test, ReleaseImage would clear the very Preview that is about to be copied.
    if (&source == this)
        return;
    ReleaseImage();
    *this = source;
    // The assignment copies only the pointer; this object needs a reference of its own to match
    // its later Release.
    if (Preview)
        Preview->AddRef();
}

void ServerInfo::ReleaseImage()
{
    if (Preview)
        Preview->Release();
    // Cleared so that a second call does not release the same reference twice.
    Preview = nullptr;
}
