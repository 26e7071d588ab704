// Fuzzes the readers of the multiplayer files in the player's save folder: the favourites
// (__mpfavourites__.dat), the ban list (__bannedplayers__.dat) and a game's settings (NAME.mpgcfg).
// The first byte picks the file; the rest is its content, written in the file's own framing (scrambled,
// and compressed for the settings) so that the fuzzer reaches the content, or written as it stands
// (the framing's checks). A file is taken whole or not at all: a refused file leaves the list or the
// description as it was, and a taken one holds only texts ended inside their fields and the values
// the settings reader promises.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "fuzz_files.h"
#include "game/network/game_definitions.h"
#include "game/network/mp_files.h"

namespace {

template <size_t N> bool Ended(const char (&field)[N]) { return std::memchr(field, 0, N) != nullptr; }

void WriteFramed(const std::string& path, const char* title, bool compressed, const uint8_t* data, size_t size)
{
    OutFile f;
    FileWriteOptions options;
    options.Scrambled = true;
    options.Compressed = compressed;
    if (f.OpenWrite(path.c_str(), title, options)) {
        f.Write(data, uint32_t(size));
        f.Close();
    }
}

void Favourites(const std::string& path)
{
    std::vector<FavouriteEntry> list(1);
    std::strcpy(list[0].HostName, "kept");
    if (!LoadFavourites(path.c_str(), list)) {
        if (list.size() != 1 || std::strcmp(list[0].HostName, "kept") != 0)
            std::abort();  // a refused file changed the list
        return;
    }
    if (list.size() > 1 + MaxFileEntries)
        std::abort();
    for (const FavouriteEntry& e : list)
        if (!Ended(e.HostName) || !Ended(e.Identifier))
            std::abort();
}

void BanList(const std::string& path)
{
    std::vector<BanEntry> list;
    if (!LoadBanList(path.c_str(), list))
        return;
    if (list.size() > MaxFileEntries)
        std::abort();
    for (const BanEntry& e : list)
        if (!Ended(e.Name) || !Ended(e.Identifier) || e.Identifier[0] == 0)
            std::abort();
}

void GameSettings(const std::string& path)
{
    GameDesc desc;
    ResetGameDesc(desc);
    GameDesc before = desc;
    if (!LoadGameSettings(path.c_str(), desc)) {
        if (std::memcmp(&desc, &before, sizeof desc) != 0)
            std::abort();  // a refused file changed the description
        return;
    }
    for (int t = 1; t < TeamCount; ++t) {
        const TeamDesc& team = desc.Teams[t];
        if ((team.Number != 0 && team.Number != t) || team.ShipTypeCount < 0 ||
            team.ShipTypeCount > MaxShipTypesPerTeam || team.Civilization < -1 || team.Civilization > 9 ||
            team.MaxShips == 0)
            std::abort();
        for (int i = 0; i < team.ShipTypeCount; ++i)
            if (team.ShipTypes[i] < 1 || team.ShipTypes[i] > 399)
                std::abort();
        for (int32_t count : team.DevTypeStock)
            if (count < 0)
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFolder folder("mp_files");
    if (size == 0 || size > (1u << 20))
        return 0;
    const uint8_t kind = data[0] % 6;
    ++data;
    --size;
    switch (kind) {
    case 0: {
        const std::string path = folder.Path("f.dat");
        WriteFramed(path, "MPFAVOURITES", false, data, size);
        Favourites(path);
        break;
    }
    case 1: {
        const std::string path = folder.Path("b.dat");
        folder.Write("b.dat", data, size);
        BanList(path);
        break;
    }
    case 2: {
        const std::string path = folder.Path("g.mpgcfg");
        WriteFramed(path, "MPGAMECFG", true, data, size);
        GameSettings(path);
        break;
    }
    case 3: {
        const std::string path = folder.Path("f.dat");
        folder.Write("f.dat", data, size);
        Favourites(path);
        break;
    }
    default: {
        const std::string path = folder.Path("g.mpgcfg");
        folder.Write("g.mpgcfg", data, size);
        GameSettings(path);
        break;
    }
    }
    return 0;
}
