/*
 * Turns favourites, bans and game settings into bytes and back. A save builds its whole image in
 * memory and hands it to WriteAll; a load reads a bounded number of bytes and checks them as it
 * parses. LoadFavourites and LoadGameSettings parse into local copies and hand these over only at
 * the end, so a refused file leaves the caller's object as it was. The ban list is more lenient,
 * as bad lines are skipped one by one. Both list loaders append, so a caller who wants just the
 * file's content passes an empty list.
 */
#include "game/network/mp_files.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/core/folders.h"
#include "basic/core/read_failure.h"
#include "basic/files/out_file.h"
#include "game/network/listed_identifier.h"
#include "platform/system/path_resolver.h"

namespace {

// The whole content of a file opened for reading, at most limit bytes (false when longer).
bool ReadAll(OutFile& f, std::vector<uint8_t>& out, size_t limit)
{
    out.clear();
    uint8_t buffer[4096];
    for (;;) {
        const uint32_t n = f.ReadBytes(buffer, sizeof buffer);
        out.insert(out.end(), buffer, buffer + n);
        // The test comes after the append, so out can exceed limit by up to one buffer before the
        // file is refused; the memory used stays bounded either way.
        if (out.size() > limit)
            return false;
        // A short read marks the end. A file of exactly 8,192 bytes takes three reads: two full
        // ones and one that returns 0.
        if (n < sizeof buffer)
            return true;
    }
}

// The first bytes of a file opened for reading, at most limit of them; what follows is not read.
void ReadPrefix(OutFile& f, std::vector<uint8_t>& out, size_t limit)
{
    out.clear();
    uint8_t buffer[4096];
    while (out.size() < limit) {
        // Capping the request keeps out from ever passing limit. For the 6,308 bytes of the game
        // settings the reads ask for 4,096 and then 2,212.
        const uint32_t want = uint32_t(std::min(sizeof buffer, limit - out.size()));
        const uint32_t n = f.ReadBytes(buffer, want);
        out.insert(out.end(), buffer, buffer + n);
        if (n < want)
            return;
    }
}

// Writes the bytes as one file and reports success only when opening, writing and closing all
// succeeded. A short write is discarded instead of closed, so the incomplete content does not
// replace the previous file.
bool WriteAll(const char* path, const char* title, const FileWriteOptions& options, const std::vector<uint8_t>& bytes)
{
    OutFile f;
    if (!f.OpenWrite(path, title, options))
        return false;
    if (f.Write(bytes.data(), uint32_t(bytes.size())) != bytes.size()) {
        f.Discard();
        return false;
    }
    return f.Close();
}

template <size_t N> void CopyCut(char (&field)[N], const std::string& text) { SetField(field, text.c_str()); }

}  // namespace

// Writes two passes over the list in the same order: first the names and identifiers, then the
// keys. A key is tied to its entry only by position, so both loops must visit the same entries. A
// host name of 5 characters and an identifier of 10 take 2 + 5 + 2 + 10 = 19 bytes, then 1 byte
// for the mark and 32 more when there is a key.
bool SaveFavourites(const char* path, const std::vector<FavouriteEntry>& list)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.U32(uint32_t(list.size()));
    for (const FavouriteEntry& e : list) {
        // The limits are one below the field sizes, the same that LoadFavourites accepts; the
        // terminator is not written.
        const size_t host = strnlen(e.HostName, 30);
        const size_t id = strnlen(e.Identifier, 32);
        w.U16(uint16_t(host));
        w.Bytes(e.HostName, host);
        w.U16(uint16_t(id));
        w.Bytes(e.Identifier, id);
    }
    w.U32(FavouriteKeysTag);
    for (const FavouriteEntry& e : list) {
        w.U8(e.Key ? 1 : 0);
        if (e.Key)
            w.Bytes(e.Key->data(), e.Key->size());
    }
    FileWriteOptions options;
    options.Scrambled = true;
    return WriteAll(path, "MPFAVOURITES", options, bytes);
}

bool LoadFavourites(const char* path, std::vector<FavouriteEntry>& list, std::string* error)
{
    OutFile f;
    FileReadOptions options;
    options.Scrambled = true;
    if (!f.OpenRead(path, "MPFAVOURITES", options))
        return ReadFailure(error, "%s: missing, or not a favourites file", NativePath(path).c_str());
    // The count says how many entries there are, and the keys' tag whether their keys follow: other
    // bytes after them are not the list's.
    constexpr size_t MostEntries = size_t(MaxFileEntries) * (4 + 30 + 32);
    // An entry takes at most 66 bytes and its key part 33, so with the count and the tag 4,096
    // entries need at most 405,512 bytes.
    constexpr size_t MostKeys = 4 + size_t(MaxFileEntries) * (1 + platform::crypto::PublicKeySize);
    std::vector<uint8_t> bytes;
    ReadPrefix(f, bytes, 4 + MostEntries + MostKeys);
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t count = r.U32();
    // Each entry has at least its two 16-bit lengths, so a count that the remaining bytes cannot
    // hold at 4 bytes each is refused before the loop starts.
    if (!r.Ok() || count > MaxFileEntries || !r.Has(count, 4))
        return ReadFailure(error, "%s: bad count", NativePath(path).c_str());
    std::vector<FavouriteEntry> read;
    for (uint32_t i = 0; i < count; ++i) {
        FavouriteEntry e;
        const uint16_t host = r.U16();
        // The field has 31 zeroed bytes and at most 30 are filled, so the name stays terminated.
        // The identifier below works the same way with 32 of 33.
        if (host > 30 || !r.Bytes(e.HostName, host))
            return ReadFailure(error, "%s: entry %u: bad host name", NativePath(path).c_str(), i);
        const uint16_t id = r.U16();
        if (id > 32 || !r.Bytes(e.Identifier, id))
            return ReadFailure(error, "%s: entry %u: bad identifier", NativePath(path).c_str(), i);
        read.push_back(e);
    }
    // The tag is read only when four bytes are left. With fewer bytes, or another value there, the
    // entries are kept without keys and this is no error.
    if (r.Remaining() >= 4 && r.U32() == FavouriteKeysTag) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t has = r.U8();
            if (!r.Ok() || has > 1)
                return ReadFailure(error, "%s: entry %u: bad key mark", NativePath(path).c_str(), i);
            if (!has)
                continue;
            platform::crypto::PublicKey key;
            if (!r.Bytes(key.data(), key.size()))
                return ReadFailure(error, "%s: entry %u: key cut short", NativePath(path).c_str(), i);
            // A key kept under another server's identity would make a stranger a favourite.
            if (strcasecmp(ListedIdentifier(key).c_str(), read[i].Identifier) != 0)
                return ReadFailure(error, "%s: entry %u: the key is not that of its identity", NativePath(path).c_str(),
                                   i);
            read[i].Key = key;
        }
    }
    // Reached only when every entry and key passed, so a failure above leaves the caller's list
    // unchanged.
    list.insert(list.end(), read.begin(), read.end());
    return true;
}

// Tries NAME.damaged, then NAME.damaged-2 up to NAME.damaged-100, and takes the first name that is
// free.
std::string SetAsideDamagedFile(const char* path)
{
    const std::filesystem::path from = NativePath(path);
    std::error_code ec;
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::path to = from;
        to += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        // A rename can replace an existing target, so a taken name is passed over to keep the
        // earlier damaged file.
        if (std::filesystem::exists(to, ec))
            continue;
        std::filesystem::rename(from, to, ec);
        return ec ? std::string() : to.string();
    }
    // All hundred names are taken: nothing was renamed, and the empty result tells the caller so.
    return {};
}

bool SaveBanList(const char* path, const std::vector<BanEntry>& list)
{
    std::vector<uint8_t> bytes;
    for (const BanEntry& e : list) {
        // Quotes and line ends cannot appear inside a field of the file: they become blanks.
        std::string line(e.Identifier, strnlen(e.Identifier, 32));
        // In the identifier the substitute is an underscore, since LoadBanList ends the identifier
        // at the first blank. The identifier ab cd with the name A"B is written as ab_cd "A B".
        for (char& c : line)
            if (static_cast<unsigned char>(c) <= ' ' || c == '"')
                c = '_';
        line += " \"";
        for (size_t i = 0; i < strnlen(e.Name, 30); ++i)
            line += (e.Name[i] == '"' || e.Name[i] == '\n' || e.Name[i] == '\r') ? ' ' : e.Name[i];
        line += "\"\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return WriteAll(path, nullptr, FileWriteOptions{}, bytes);
}

// Returns false only when the file cannot be opened or is too long; a malformed line costs just
// that line.
bool LoadBanList(const char* path, std::vector<BanEntry>& list, std::string* error)
{
    OutFile f;
    if (!f.OpenRead(path, nullptr))
        return ReadFailure(error, platform::ResolveGamePath(path).empty() ? "%s: none yet" : "%s: not a readable file",
                           NativePath(path).c_str());
    std::vector<uint8_t> bytes;
    // The longest line SaveBanList writes has 66 bytes: 32 of identifier, 30 of name, a blank, two
    // quotes and the line end. Allowing 80 for each of the 4,096 entries leaves some room for
    // edits by hand.
    if (!ReadAll(f, bytes, size_t(MaxFileEntries) * 80))
        return ReadFailure(error, "%s: too long", NativePath(path).c_str());
    std::string text(bytes.begin(), bytes.end());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its line end; at then lands past the text and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t blank = line.find(' ');
        // No blank, nothing before it, or more than the 32 characters the field holds besides its
        // terminator: not a ban line.
        if (blank == std::string::npos || blank == 0 || blank > 32)
            continue;
        // An identifier with a zero byte in it would be cut short, to another player's or to nothing.
        if (line.find('\0') < blank)
            continue;
        const size_t open = line.find('"', blank);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        // Only blanks may stand between the identifier and the opening quote. In abc "Joe" the
        // blank is at 3 and the quotes at 4 and 8, so the name has 8 - 4 - 1 = 3 characters. Text
        // after the closing quote is ignored.
        if (close == std::string::npos || close - open - 1 > 30 || line.find_first_not_of(' ', blank) != open)
            continue;
        BanEntry e;
        CopyCut(e.Identifier, line.substr(0, blank));
        CopyCut(e.Name, line.substr(open + 1, close - open - 1));
        if (list.size() < MaxFileEntries)
            list.push_back(e);
    }
    return true;
}

bool BanListHolds(const std::vector<BanEntry>& list, const char* identifier)
{
    return std::any_of(list.begin(), list.end(), [&](const BanEntry& b) {
        return strncasecmp(b.Identifier, identifier, sizeof b.Identifier) == 0;
    });
}

// Tests against the growing list, so a ban that appears twice in from is added once. Where both
// lists hold an identifier, the entry already in list keeps its name.
void MergeBanLists(std::vector<BanEntry>& list, const std::vector<BanEntry>& from)
{
    for (const BanEntry& e : from) {
        if (list.size() >= MaxFileEntries)
            return;
        if (!BanListHolds(list, e.Identifier))
            list.push_back(e);
    }
}

bool AddToBanListFile(const char* path, std::vector<BanEntry>& list, std::string* error)
{
    // The file's bans are loaded first, so they keep their places and their names, and the
    // caller's bans are added behind them.
    std::vector<BanEntry> held;
    std::string why;
    // A file that does not exist yet is no failure: held stays empty and the save below creates
    // the file.
    if (!platform::ResolveGamePath(path).empty() && !LoadBanList(path, held, &why))
        return ReadFailure(error, "%s; it is not written, so that none of the bans it holds is lost", why.c_str());
    MergeBanLists(held, list);
    if (!SaveBanList(path, held))
        return ReadFailure(error, "%s cannot be written", NativePath(path).c_str());
    // Handed over only after the save succeeded; on failure the caller's list is as it was.
    list = std::move(held);
    return true;
}

void DefaultMaxShips(TeamDesc& team)
{
    if (team.MaxShips == 0)
        team.MaxShips = team.Individual ? 16 : 8;
}

namespace {
// The file holds raw runs of the structures' bytes, so the order, types and padding of the fields
// between these markers are part of the file format.
constexpr size_t DescPartOffset = offsetof(GameDesc, SceneRadius);
constexpr size_t DescPartSize = offsetof(GameDesc, Teams) - DescPartOffset;
constexpr size_t TeamPartOffset = offsetof(TeamDesc, Civilization);
constexpr size_t TeamPartSize = offsetof(TeamDesc, SpawnPoint) - TeamPartOffset;
// Stops the build when a changed field alters the size of a run. Swapping two fields of equal size
// passes this check, yet changes what existing files mean.
static_assert(DescPartSize == 32 && TeamPartSize == 2088);
}  // namespace

bool SaveGameSettings(const char* path, const GameDesc& desc)
{
    std::vector<uint8_t> bytes;
    const auto* d = reinterpret_cast<const uint8_t*>(&desc);
    bytes.insert(bytes.end(), d + DescPartOffset, d + DescPartOffset + DescPartSize);
    // Team 0 is not stored, so loading leaves it as the caller had it.
    for (int t = 1; t < TeamCount; ++t) {
        const auto* team = reinterpret_cast<const uint8_t*>(&desc.Teams[t]);
        const int32_t number = desc.Teams[t].Number;
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&number),
                     reinterpret_cast<const uint8_t*>(&number) + 4);
        bytes.insert(bytes.end(), team + TeamPartOffset, team + TeamPartOffset + TeamPartSize);
    }
    FileWriteOptions options;
    options.Scrambled = true;
    options.Compressed = true;
    return WriteAll(path, "MPGAMECFG", options, bytes);
}

bool LoadGameSettings(const char* path, GameDesc& desc, std::string* error)
{
    OutFile f;
    FileReadOptions options;
    options.Scrambled = true;
    options.Compressed = true;
    if (!f.OpenRead(path, "MPGAMECFG", options))
        return ReadFailure(error, "%s: missing, or not a game settings file", NativePath(path).c_str());
    // The settings are the file's first bytes; whatever follows them is not read.
    std::vector<uint8_t> bytes;
    ReadPrefix(f, bytes, GameSettingsSize);
    if (bytes.size() != GameSettingsSize)
        return ReadFailure(error, "%s: %zu bytes instead of %zu", NativePath(path).c_str(), bytes.size(),
                           GameSettingsSize);
    // Starting from the caller's description keeps the fields that the file does not carry.
    GameDesc read = desc;
    auto* d = reinterpret_cast<uint8_t*>(&read);
    std::memcpy(d + DescPartOffset, bytes.data(), DescPartSize);
    // The team records follow one another 2,092 bytes apart: team 1 starts at 32, team 2 at 2,124
    // and team 3 at 4,216, and the last one ends at 6,308.
    size_t at = DescPartSize;
    for (int t = 1; t < TeamCount; ++t) {
        TeamDesc& team = read.Teams[t];
        std::memcpy(&team.Number, bytes.data() + at, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&team) + TeamPartOffset, bytes.data() + at + 4, TeamPartSize);
        at += 4 + TeamPartSize;
        // Number 0 is accepted for a team that is not in use; any other number must match the
        // record's position.
        if (team.Number != 0 && team.Number != t)
            return ReadFailure(error, "%s: team %d holds number %d", NativePath(path).c_str(), t, team.Number);
        // Must come before the loop below, which uses the count to index ShipTypes.
        if (team.ShipTypeCount < 0 || team.ShipTypeCount > MaxShipTypesPerTeam)
            return ReadFailure(error, "%s: team %d: %d ship types", NativePath(path).c_str(), t, team.ShipTypeCount);
        for (int i = 0; i < team.ShipTypeCount; ++i)
            if (team.ShipTypes[i] < 1 || team.ShipTypes[i] > 399)
                return ReadFailure(error, "%s: team %d: ship type %d", NativePath(path).c_str(), t, team.ShipTypes[i]);
        for (int32_t count : team.DevTypeStock)
            if (count < 0)
                return ReadFailure(error, "%s: team %d: negative stock", NativePath(path).c_str(), t);
        if (team.Civilization < -1 || team.Civilization > 9)
            return ReadFailure(error, "%s: team %d: civilization %d", NativePath(path).c_str(), t, team.Civilization);
        DefaultMaxShips(team);
    }
    desc = read;
    return true;
}
