#pragma once
// The servers this player joined, each remembered by the key it proved at the join (as a secure shell
// remembers the host keys it met) and the name its row showed then. A row's name, description and
// counts are whatever its host says, so any listed host can take another server's name; only the
// identity, the digest of the key a server proves, tells two servers apart. With these and the
// favourites kept under a key, the browser tells which rows are servers the player knows and which
// bear the name of one under another identity.
//
// Kept in the player's save folder beside the favourites (__mpknownservers__.dat), written to a
// temporary file and renamed, read whole or not at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/network/mp_files.h"
#include "platform/crypto/signing_key.h"

struct KnownServer {
    platform::crypto::PublicKey Key{};
    std::string Identity;  // ListedIdentifier(Key)
    std::string Name;  // as its row showed it at the last join: one line, at most MaxKnownServerName
    std::string NameKey;  // ServerNameKey(Name)
};

inline constexpr char KnownServersFileName[] = "__mpknownservers__.dat";
inline constexpr size_t MaxKnownServers = 1024;
inline constexpr size_t MaxKnownServerName = 30;

// A server's name as a player tells names apart on the screen: letter case, blanks at either end,
// the length of a run of blanks and control characters do not count, nor do the digits drawn like
// letters (0 and O; 1, | and I). Empty for a name with nothing to read.
std::string ServerNameKey(std::string_view name);

// Whether two identities are the same (letter case does not count).
bool SameIdentity(std::string_view a, std::string_view b);

class KnownServers {
public:
    // A join of the server of that key, whose row showed the name: it becomes the newest; an empty
    // name keeps the one remembered before. When the list is full the oldest goes.
    void Remember(const platform::crypto::PublicKey& key, std::string_view name);
    const KnownServer* ByIdentity(std::string_view identity) const;
    // The newest server remembered under that name key; none for an empty key.
    const KnownServer* ByNameKey(std::string_view nameKey) const;
    const std::vector<KnownServer>& List() const { return Servers; }
    void Clear() { Servers.clear(); }

    // "MPKNOWNSERVERS", scrambled: a 32-bit count, then per server its 32-byte key, a 16-bit length
    // and the name (at most MaxKnownServerName bytes), oldest first, and nothing after the last.
    bool Save(const char* path) const;
    // Replaces the list with the file's when the whole file is sound (the count within
    // MaxKnownServers, every length within its field and inside the file, no byte left over); else
    // false, the list as it was, the reason in *error naming the file.
    bool Load(const char* path, std::string* error = nullptr);

private:
    std::vector<KnownServer> Servers;  // oldest first
};

// What a row of the browser is to the player.
enum class RowStanding : uint8_t {
    Unknown,  // no server he joined, nor a favourite kept under a key, has its name or identity
    Known,  // its identity is that of a server he joined or keeps as a favourite under its key
    OtherServer,  // not known, but it bears the name of a server he joined or keeps as a favourite
};

struct Recognition {
    RowStanding Standing = RowStanding::Unknown;
    // For another server: the identity and name of the remembered server whose name it bears, and
    // whether that is a favourite (no server he joined bears the name). For a known one, whether it
    // is known only as a favourite.
    std::string Identity;
    std::string Name;
    bool Favourite = false;
};

// What the row of that name and identity is, by the servers joined and the favourites that keep a key.
Recognition Recognise(const KnownServers& joined, const std::vector<FavouriteEntry>& favourites, std::string_view name,
                      std::string_view identity);
