#pragma once
// The multiplayer files: the client's favourites, the server's ban list and the per-game settings.
// Each is written to a temporary file and renamed, so a failed write keeps the previous file; a
// damaged or foreign file is refused as a whole (false, with the reason in *error when asked, naming
// the file by its place on disk) and the caller goes on with an empty list or the game's own values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/network/session_block.h"
#include "platform/crypto/signing_key.h"

struct FavouriteEntry {
    char HostName[31] = {};
    char Identifier[33] = {};
    // The key its server proved (its identity is Identifier); none in a file of an earlier version
    // until the player joins that server again.
    std::optional<platform::crypto::PublicKey> Key;
};

struct BanEntry {
    char Name[31] = {};
    char Identifier[33] = {};
};

inline constexpr char FavouritesFileName[] = "__mpfavourites__.dat";
inline constexpr char BanListFileName[] = "__bannedplayers__.dat";
inline constexpr uint32_t MaxFileEntries = 4096;

// "MPFAVOURITES", scrambled: a 32-bit count, then per entry a 16-bit length and the host name (at
// most 30 bytes), a 16-bit length and the identifier (at most 32 bytes). Then the keys: the tag
// FavouriteKeysTag and per entry a byte (1 when a key follows, else 0) and the 32-byte key, whose
// identity must be the entry's identifier. A file without the tag after its entries (an earlier
// version's) is read as before, without keys; so is whatever follows the keys.
inline constexpr uint32_t FavouriteKeysTag = 0x5359454B;  // "KEYS"
bool SaveFavourites(const char* path, const std::vector<FavouriteEntry>& list);
bool LoadFavourites(const char* path, std::vector<FavouriteEntry>& list, std::string* error = nullptr);

// A player's file that exists but cannot be read is renamed beside itself ("NAME.damaged", or
// "NAME.damaged-2" and on when that is taken), so that the next write does not take the place of
// what it held. The new name, or empty when it could not be renamed (the caller then writes no file
// over it).
std::string SetAsideDamagedFile(const char* path);

// A text file, one ban a line: the identifier, a blank and the name in double quotes. Lines that do
// not have that form are skipped.
bool SaveBanList(const char* path, const std::vector<BanEntry>& list);
bool LoadBanList(const char* path, std::vector<BanEntry>& list, std::string* error = nullptr);
// Whether the list bans the identifier (in any case).
bool BanListHolds(const std::vector<BanEntry>& list, const char* identifier);
// Appends the bans of from whose identifiers list does not hold yet, up to MaxFileEntries.
void MergeBanLists(std::vector<BanEntry>& list, const std::vector<BanEntry>& from);
// Adds the bans to the file, beside what it holds when it is written (so another program's bans
// written there meanwhile stay), and gives back in list everything the file holds then. A file that
// is there but cannot be read is not written (its bans would be lost): false, with why in *error.
bool AddToBanListFile(const char* path, std::vector<BanEntry>& list, std::string* error = nullptr);

// "MPGAMECFG", scrambled and compressed: the 32 bytes of the game description from SceneRadius to
// Music, then for teams 1 to 3 the team number and the 2,088 bytes of the team record from
// Civilization to the end of DevTypeStock. Loading overwrites those fields of desc only when the
// whole file is sound: the right size, team numbers 1..3 in order, ship type counts 0..10 with types
// 1..399, stock counts not negative; a team whose MaxShips is 0 gets 16 (individual) or 8.
bool SaveGameSettings(const char* path, const GameDesc& desc);
bool LoadGameSettings(const char* path, GameDesc& desc, std::string* error = nullptr);
inline constexpr size_t GameSettingsSize = 32 + 3 * (4 + 2088);

// MaxShips of a team that names none.
void DefaultMaxShips(TeamDesc& team);
