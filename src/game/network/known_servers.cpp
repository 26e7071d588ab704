/*
 * Keeps the list of servers the player joined, in join order, and uses it to judge a row of the
 * browser. A join is turned into a record whose identity and name key are derived from the proved
 * key and the shown name, and the record goes to the end of the list. Saving writes just keys and
 * names; loading parses them into a separate list through the same join path, so the derived
 * fields are rebuilt. Judging a row asks for its identity first and for its name only when the
 * identity is not known.
 */
#include "game/network/known_servers.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/core/folders.h"
#include "basic/core/read_failure.h"
#include "basic/core/visible_text.h"
#include "basic/files/out_file.h"
#include "game/network/listed_identifier.h"

namespace {

constexpr char FileTitle[] = "MPKNOWNSERVERS";
// A key of 32 bytes, a length of 2 and a name of 30 make 64 bytes, so the longest file holds 4 +
// 1024 * 64 = 65540.
constexpr size_t RecordMost = platform::crypto::PublicKeySize + 2 + MaxKnownServerName;
constexpr size_t FileMost = 4 + MaxKnownServers * RecordMost;

// The name as one line of at most MaxKnownServerName characters, ended at a zero byte as a text field is.
std::string PlainName(std::string_view name)
{
    // Without a zero byte find gives npos, the largest size_t, so the minimum falls back to the
    // length limit.
    std::string plain(name.substr(0, std::min(name.find('\0'), MaxKnownServerName)));
    MakePlainLine(plain.data(), plain.size());
    return plain;
}

KnownServer Record(const platform::crypto::PublicKey& key, std::string_view name)
{
    KnownServer s;
    s.Key = key;
    s.Identity = ListedIdentifier(key);
    s.Name = PlainName(name);
    s.NameKey = ServerNameKey(s.Name);
    return s;
}

}  // namespace

// Blanks are only noted when met and written as one space before the next readable character, so
// those at either end vanish. For example "  al0   b1 " becomes "ALO BI".
std::string ServerNameKey(std::string_view name)
{
    std::string key;
    bool blank = false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F) {
            blank = !key.empty();
            continue;
        }
        if (blank)
            key.push_back(' ');
        blank = false;
        // Letter case counts for nothing, so a digit drawn like a letter is folded into the letter of
        // either case: "0" into O, "1" and "|" into I.
        const char folded = c == '0' ? 'O' : (c == '1' || c == '|') ? 'I' : c;
        key.push_back(char(std::toupper(static_cast<unsigned char>(folded))));
    }
    return key;
}

bool SameIdentity(std::string_view a, std::string_view b)
{
    // The sizes are compared first because strncasecmp needs a.size() characters in both, and a
    // view need not end in a NUL.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void KnownServers::Remember(const platform::crypto::PublicKey& key, std::string_view name)
{
    KnownServer s = Record(key, name);
    const auto same = std::find_if(Servers.begin(), Servers.end(), [&](const KnownServer& k) { return k.Key == key; });
    if (same != Servers.end()) {
        // The old record must be copied before the erase below destroys it. The whole record is
        // taken, so its name and name key stay in step.
        if (s.Name.empty())
            s = *same;
        Servers.erase(same);
    }
    // A server already listed was taken out above, so joining it again never pushes out another
    // one.
    if (Servers.size() >= MaxKnownServers)
        Servers.erase(Servers.begin());
    Servers.push_back(std::move(s));
}

// The pointer leads into the list itself: do not keep it across Remember, Load or Clear.
const KnownServer* KnownServers::ByIdentity(std::string_view identity) const
{
    for (const KnownServer& s : Servers)
        if (SameIdentity(s.Identity, identity))
            return &s;
    return nullptr;
}

const KnownServer* KnownServers::ByNameKey(std::string_view nameKey) const
{
    if (nameKey.empty())
        return nullptr;
    // The newest stands last, so the search runs backwards.
    for (auto it = Servers.rbegin(); it != Servers.rend(); ++it)
        if (it->NameKey == nameKey)
            return &*it;
    return nullptr;
}

bool KnownServers::Save(const char* path) const
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.U32(uint32_t(Servers.size()));
    for (const KnownServer& s : Servers) {
        w.Bytes(s.Key.data(), s.Key.size());
        const size_t n = std::min(s.Name.size(), MaxKnownServerName);
        w.U16(uint16_t(n));
        w.Bytes(s.Name.data(), n);
    }
    OutFile f;
    FileWriteOptions options;
    options.Scrambled = true;
    if (!f.OpenWrite(path, FileTitle, options))
        return false;
    // After a short write the file is discarded instead of closed, so the partial list is not kept
    // as a finished save.
    if (f.Write(bytes.data(), uint32_t(bytes.size())) != bytes.size()) {
        f.Discard();
        return false;
    }
    return f.Close();
}

bool KnownServers::Load(const char* path, std::string* error)
{
    const std::string shown = NativePath(path);
    OutFile f;
    FileReadOptions options;
    options.Scrambled = true;
    if (!f.OpenRead(path, FileTitle, options))
        return ReadFailure(error, "%s: missing, or not a file of servers joined", shown.c_str());
    // One byte more than the longest sound file, to see that there is more.
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    // Reading goes on in blocks until one comes back short or the limit is passed, so an overlong
    // file costs at most one block beyond it.
    while (bytes.size() <= FileMost) {
        const uint32_t n = f.ReadBytes(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer)
            break;
    }
    if (bytes.size() > FileMost)
        return ReadFailure(error, "%s: longer than %zu servers can be", shown.c_str(), MaxKnownServers);
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t count = r.U32();
    // Each record takes at least a key and a length, so a count the remaining bytes cannot hold is
    // refused before the loop.
    if (!r.Ok() || count > MaxKnownServers || !r.Has(count, platform::crypto::PublicKeySize + 2))
        return ReadFailure(error, "%s: bad count", shown.c_str());
    KnownServers read;
    for (uint32_t i = 0; i < count; ++i) {
        platform::crypto::PublicKey key;
        if (!r.Bytes(key.data(), key.size()))
            return ReadFailure(error, "%s: server %u: key cut short", shown.c_str(), i);
        const uint16_t length = r.U16();
        const uint8_t* name = length <= MaxKnownServerName ? r.Take(length) : nullptr;
        if (!r.Ok() || !name)
            return ReadFailure(error, "%s: server %u: bad name", shown.c_str(), i);
        // The file is oldest first, so remembering in file order restores the order. A key that
        // occurs twice ends as one record, at its later place.
        read.Remember(key, std::string_view(reinterpret_cast<const char*>(name), length));
    }
    if (r.Remaining() != 0)
        return ReadFailure(error, "%s: %zu bytes after the last server", shown.c_str(), r.Remaining());
    // Every failure returned before this point, with the current list untouched.
    Servers = std::move(read.Servers);
    return true;
}

Recognition Recognise(const KnownServers& joined, const std::vector<FavouriteEntry>& favourites, std::string_view name,
                      std::string_view identity)
{
    Recognition r;
    auto keptFavourite = [](const FavouriteEntry& f) { return f.Key.has_value(); };
    const bool favouriteKnown = std::any_of(favourites.begin(), favourites.end(), [&](const FavouriteEntry& f) {
        return keptFavourite(f) && SameIdentity(f.Identifier, identity);
    });
    // Identity decides before the name: a known server stays Known even when its name is also that
    // of another remembered server.
    if (joined.ByIdentity(identity) || favouriteKnown) {
        r.Standing = RowStanding::Known;
        r.Favourite = !joined.ByIdentity(identity);
        return r;
    }
    const std::string key = ServerNameKey(name);
    if (const KnownServer* s = joined.ByNameKey(key)) {
        r.Standing = RowStanding::OtherServer;
        r.Identity = s->Identity;
        r.Name = s->Name;
        return r;
    }
    // A name with nothing to read has an empty key, which would otherwise match any favourite
    // whose name is blank too.
    if (key.empty())
        return r;
    for (const FavouriteEntry& f : favourites)
        if (keptFavourite(f) &&
            ServerNameKey(std::string_view(f.HostName, strnlen(f.HostName, sizeof f.HostName))) == key) {
            r.Standing = RowStanding::OtherServer;
            r.Identity.assign(f.Identifier, strnlen(f.Identifier, sizeof f.Identifier));
            r.Name.assign(f.HostName, strnlen(f.HostName, sizeof f.HostName));
            r.Favourite = true;
            return r;
        }
    return r;
}
