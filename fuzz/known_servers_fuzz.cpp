// Fuzz target: the client's rows, kept per proven key, and what the player knows of the servers they
// name. The input is a run of steps, each a byte that picks it and the bytes it takes:
//   0  a row from the master server: the identity of a key of a small pool (in either letter case) or
//      any text, and any name;
//   1  a search answer that a key of the pool proved, with any name;
//   2  a join of the server of a key of the pool, under the name of a row of its key or any name;
//   3  a row made a favourite, 4 a row's favourite removed;
//   5  the player's files read again, as the next run of the game reads them;
//   6  the file of the servers joined replaced by any bytes (in its framing) and read: a sound one is
//      taken and written back unchanged, a damaged one set aside and reported.
// After each step every row is checked against a plain model of the servers joined and the
// favourites kept under a key: a row is marked as another server exactly when its name reads as the
// name of one of them and its identity is none of theirs, and known exactly when its identity is one
// of theirs; a favourite keeps a key exactly when it learnt its server's. The files the client writes
// are always read back without a report.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/core/byte_reader.h"
#include "basic/files/out_file.h"
#include "fuzz_files.h"
#include "game/network/client.h"
#include "game/network/host_info.h"
#include "game/network/listed_identifier.h"

namespace {

constexpr size_t PoolSize = 6;

const std::vector<platform::crypto::SigningKey>& Pool()
{
    static const std::vector<platform::crypto::SigningKey> pool = [] {
        std::vector<platform::crypto::SigningKey> keys;
        for (size_t i = 0; i < PoolSize; ++i) {
            platform::crypto::Seed seed{};
            seed.fill(uint8_t(0x40 + i));
            keys.push_back(platform::crypto::SigningKey::FromSeed(seed));
        }
        return keys;
    }();
    return pool;
}

// The input's bytes, taken in order; zeros once it is spent.
struct Steps {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    bool More() const { return At < Size; }
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    std::string Text(size_t most)
    {
        const size_t n = std::min<size_t>(Byte() % (most + 1), Size - At);
        std::string t(reinterpret_cast<const char*>(Data + At), n);
        At += n;
        return t;
    }
};

bool Same(const std::string& a, const std::string& b) { return SameIdentity(a, b); }

// The name as a field of its width keeps it: up to the first zero, at most that many characters.
std::string Field(const std::string& name, size_t width) { return name.substr(0, std::min(name.find('\0'), width)); }

// What the player knows, kept as plainly as it can be said.
struct Model {
    struct Server {
        std::string Identity;
        std::string Name;  // as kept: up to a zero byte, at most 30 characters
    };
    std::vector<Server> Joined;  // oldest first
    struct Favourite {
        std::string Identity;
        std::string Name;
        bool Keyed = false;
    };
    std::vector<Favourite> Favourites;

    bool JoinedUnder(const std::string& identity) const
    {
        return std::any_of(Joined.begin(), Joined.end(), [&](const Server& s) { return Same(s.Identity, identity); });
    }
    void Join(const std::string& identity, std::string name)
    {
        name = Field(name, MaxKnownServerName);
        const auto same =
            std::find_if(Joined.begin(), Joined.end(), [&](const Server& s) { return Same(s.Identity, identity); });
        if (same != Joined.end()) {
            if (name.empty())
                name = same->Name;
            Joined.erase(same);
        }
        if (Joined.size() >= MaxKnownServers)
            Joined.erase(Joined.begin());
        Joined.push_back({identity, name});
        for (Favourite& f : Favourites)
            if (Same(f.Identity, identity))
                f.Keyed = true;
    }
    RowStanding Standing(const std::string& name, const std::string& identity) const
    {
        if (JoinedUnder(identity))
            return RowStanding::Known;
        for (const Favourite& f : Favourites)
            if (f.Keyed && Same(f.Identity, identity))
                return RowStanding::Known;
        const std::string key = ServerNameKey(name);
        if (key.empty())
            return RowStanding::Unknown;
        for (const Server& s : Joined)
            if (ServerNameKey(s.Name) == key)
                return RowStanding::OtherServer;
        for (const Favourite& f : Favourites)
            if (f.Keyed && ServerNameKey(f.Name) == key)
                return RowStanding::OtherServer;
        return RowStanding::Unknown;
    }
};

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void Check(GClient& client, const Model& model)
{
    for (const HostEntry& row : client.Hosts()) {
        const std::string name = Text(row.Info.HostName, sizeof row.Info.HostName);
        const std::string identity = Text(row.Info.Identifier, sizeof row.Info.Identifier);
        const Recognition r = client.Recognise(row);
        if (r.Standing != model.Standing(name, identity))
            std::abort();
        // Another server names a remembered one of its name, under another identity.
        if (r.Standing == RowStanding::OtherServer &&
            (ServerNameKey(r.Name) != ServerNameKey(name) || Same(r.Identity, identity)))
            std::abort();
    }
    if (client.Known.List().size() != model.Joined.size() || client.Favourites.size() != model.Favourites.size())
        std::abort();
    // A favourite keeps a key exactly when it learnt one (from its row's proof or a join), that of
    // its identity.
    for (size_t i = 0; i < model.Favourites.size(); ++i) {
        const FavouriteEntry& f = client.Favourites[i];
        if (!Same(Text(f.Identifier, sizeof f.Identifier), model.Favourites[i].Identity) ||
            f.Key.has_value() != model.Favourites[i].Keyed ||
            (f.Key && !Same(ListedIdentifier(*f.Key), model.Favourites[i].Identity)))
            std::abort();
    }
    for (size_t i = 0; i < model.Joined.size(); ++i)
        if (!Same(client.Known.List()[i].Identity, model.Joined[i].Identity) ||
            ServerNameKey(client.Known.List()[i].Name) != ServerNameKey(model.Joined[i].Name))
            std::abort();
}

// The servers a file of the servers joined holds, read as its format says: a count, then each key
// with its name; none (false) when the bytes are not exactly that.
bool ParseJoined(const std::vector<uint8_t>& bytes, Model& into)
{
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t count = r.U32();
    if (!r.Ok() || count > MaxKnownServers)
        return false;
    Model read;
    for (uint32_t i = 0; i < count; ++i) {
        platform::crypto::PublicKey key;
        r.Bytes(key.data(), key.size());
        const uint16_t length = r.U16();
        if (!r.Ok() || length > MaxKnownServerName || r.Remaining() < length)
            return false;
        std::string name(length, 0);
        r.Bytes(name.data(), length);
        read.Join(ListedIdentifier(key), name);
    }
    if (!r.Ok() || r.Remaining() != 0)
        return false;
    into.Joined = read.Joined;
    return true;
}

struct Setup {
    FuzzTempFolder Folder{"known_servers"};
    GClient Client;
    Setup()
    {
        Client.FavouritesPath = Folder.Path("favourites.dat");
        Client.KnownServersPath = Folder.Path("known.dat");
        Client.Init();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    GClient& client = setup.Client;
    if (size > 4096)
        return 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(setup.Folder.Dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    client.LoadPlayerFiles();
    client.FileReports.clear();
    {
        std::lock_guard<std::mutex> hold(client.HostLock);
        client.HostList.clear();
    }
    client.Sources = BrowseLocal;
    client.LastSources = BrowseInternet;
    Model model;

    Steps in{data, size};
    for (int step = 0; step < 64 && in.More(); ++step) {
        const uint8_t op = in.Byte() % 7;
        switch (op) {
        case 0: {
            HostInfo info;
            const uint8_t pick = in.Byte();
            std::string identity = pick & 0x80 ? in.Text(29) : ListedIdentifier(Pool()[pick % PoolSize].Public());
            if (pick & 0x40)
                for (char& c : identity)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
            SetField(info.Identifier, identity.c_str());
            SetField(info.HostName, in.Text(34).c_str());
            info.Port = 70000;  // no address: the row is not asked for its latency
            client.AddHost(1, info, NeverTime);
            break;
        }
        case 1: {
            const platform::crypto::SigningKey& key = Pool()[in.Byte() % PoolSize];
            HostInfo info;
            SetField(info.HostName, in.Text(34).c_str());
            platform::net::AppDesc desc;
            WriteHostInfo(info, desc.Reserved, in.Byte());
            desc.ServerKey = key.Public();
            client.EnumResponse(desc, NetAddress{"127.0.0.1", 2302u + in.Byte()}, in.Byte());
            break;
        }
        case 2: {
            const platform::crypto::PublicKey key = Pool()[in.Byte() % PoolSize].Public();
            const std::string identity = ListedIdentifier(key);
            std::string name = in.Text(40);
            if (name.empty())
                for (const HostEntry& row : client.Hosts())
                    if (Same(Text(row.Info.Identifier, sizeof row.Info.Identifier), identity))
                        name = Text(row.Info.HostName, sizeof row.Info.HostName);
            client.RecordJoin(key, name);
            model.Join(identity, name);
            break;
        }
        case 3:
        case 4: {
            const std::vector<HostEntry> rows = client.Hosts();
            if (rows.empty())
                break;
            const HostEntry& row = rows[in.Byte() % rows.size()];
            // Favourites are kept by the identifier field's first 32 characters, in either case.
            const std::string identity = Text(row.Info.Identifier, sizeof row.Info.Identifier);
            auto same = [&](const Model::Favourite& f) {
                return strncasecmp(f.Identity.c_str(), identity.c_str(), 32) == 0;
            };
            if (op == 4) {
                client.RemoveFavourite(row);
                std::erase_if(model.Favourites, same);
                break;
            }
            client.AddFavourite(row);
            auto it = std::find_if(model.Favourites.begin(), model.Favourites.end(), same);
            if (it == model.Favourites.end()) {
                model.Favourites.push_back({identity, "", false});
                it = model.Favourites.end() - 1;
            }
            it->Identity = identity;
            it->Name = Text(row.Info.HostName, sizeof row.Info.HostName);
            it->Keyed =
                it->Keyed || (row.Key && Same(ListedIdentifier(*row.Key), identity)) || model.JoinedUnder(identity);
            break;
        }
        case 5:
            client.FileReports.clear();
            client.LoadPlayerFiles();
            if (!client.FileReports.empty()) {
                std::fprintf(stderr, "%s\n", client.FileReports[0].c_str());
                std::abort();  // what the client wrote must read back
            }
            break;
        default: {
            const std::string path = client.KnownServersPath;
            std::vector<uint8_t> bytes;
            const size_t n = std::min<size_t>(size_t(in.Byte()) * 4, in.Size - in.At);
            bytes.assign(in.Data + in.At, in.Data + in.At + n);
            in.At += n;
            {
                OutFile f;
                FileWriteOptions options;
                options.Scrambled = true;
                if (!f.OpenWrite(path.c_str(), "MPKNOWNSERVERS", options))
                    std::abort();
                f.Write(bytes.data(), uint32_t(bytes.size()));
                if (!f.Close())
                    std::abort();
            }
            client.FileReports.clear();
            client.LoadPlayerFiles();
            if (ParseJoined(bytes, model)) {
                if (!client.FileReports.empty())
                    std::abort();
                // Written back, it reads as it did.
                KnownServers back;
                if (!client.Known.Save(path.c_str()) || !back.Load(path.c_str()) ||
                    back.List().size() != client.Known.List().size())
                    std::abort();
                for (size_t i = 0; i < back.List().size(); ++i)
                    if (back.List()[i].Key != client.Known.List()[i].Key ||
                        back.List()[i].Name != client.Known.List()[i].Name)
                        std::abort();
            } else {
                // Reported and set aside whole; this run begins a new list.
                model.Joined.clear();
                if (client.FileReports.size() != 1 || std::filesystem::exists(path, ec) ||
                    !std::filesystem::exists(path + ".damaged", ec))
                    std::abort();
                std::filesystem::remove(path + ".damaged", ec);
                client.FileReports.clear();
            }
            break;
        }
        }
        Check(client, model);
    }
    return 0;
}
