// The servers a player joined, remembered under the keys they proved: names told apart as a player
// reads them, rows recognised as known, as another server of a known name, or neither; the list's
// order and bound; its file written and read back, and damaged files refused whole. Through the game's
// client: damaged files set aside and reported, never written over; joins over loopback remembered
// and favourites learning their keys; a favourite whose server now proves another key refused before
// the player says anything.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "game/network/known_servers.h"
#include "game/network/listed_identifier.h"
#include "master_peer.h"
#include "net_fixture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using ulvax::test::TestIdentity;
using ulvax::test::TestKey;

namespace {

std::string KnownScratch(const char* name) { return ulvax::test::ScratchDir(name).string() + "/"; }

platform::crypto::PublicKey KeyOf(const char* name) { return TestKey(name).Public(); }

// The n-th of many distinct keys (not keys of any signer: the list keeps what it is given).
platform::crypto::PublicKey NumberedKey(uint32_t n)
{
    platform::crypto::PublicKey key{};
    std::memcpy(key.data(), &n, sizeof n);
    key[31] = 0x5A;
    return key;
}

FavouriteEntry KeptFavourite(const char* name, const std::string& identity,
                             std::optional<platform::crypto::PublicKey> key = std::nullopt)
{
    FavouriteEntry f;
    SetField(f.HostName, name);
    SetField(f.Identifier, identity.c_str());
    f.Key = key;
    return f;
}

void WriteKnownFile(const std::string& path, const std::vector<uint8_t>& bytes, const char* title = "MPKNOWNSERVERS")
{
    OutFile f;
    FileWriteOptions options;
    options.Scrambled = true;
    ASSERT_TRUE(f.OpenWrite(path.c_str(), title, options));
    f.Write(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(f.Close());
}

std::vector<uint8_t> KnownRecord(const platform::crypto::PublicKey& key, const std::string& name, size_t length)
{
    std::vector<uint8_t> b(key.begin(), key.end());
    b.push_back(uint8_t(length));
    b.push_back(uint8_t(length >> 8));
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(KnownServers, NamesReadAlikeAsAPlayerReadsThem)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Ulvax Server", "Ulvax Server", true},
        {"Ulvax Server", "ULVAX server", true},
        {"Ulvax Server", "  Ulvax   Server ", true},
        {"Ulvax Server", "Ulvax\tServer\x7f", true},
        {"Harbour 10", "HARBOUR IO", true},
        {"Kess 1", "KESS |", true},
        {"Ulvax Server", "Ulvax Servers", false},
        {"Ulvax Server", "UlvaxServer", false},
        {"Harbour", "Harbor", false},
        {"Drift-1", "Drift_1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ServerNameKey(c.a) == ServerNameKey(c.b), c.same);
        EXPECT_FALSE(ServerNameKey(c.a).empty());
    }
    EXPECT_EQ(ServerNameKey(""), "");
    EXPECT_EQ(ServerNameKey(" \t\x01 "), "");
}

// The player joined Harbour (key A); he keeps Kess Watch as a favourite under key K, and Drift
// Outpost as a favourite of an earlier version (no key); he joined a server that showed no name.
TEST(KnownServers, ARowIsKnownAnotherServerOrNeitherByItsIdentityAndName)
{
    KnownServers joined;
    joined.Remember(KeyOf("A"), "Harbour");
    joined.Remember(KeyOf("N"), "");
    const std::vector<FavouriteEntry> favourites = {KeptFavourite("Kess Watch", TestIdentity("K"), KeyOf("K")),
                                                    KeptFavourite("Drift Outpost", TestIdentity("D"))};
    std::string lowerA = TestIdentity("A");
    for (char& c : lowerA)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        const char* name;
        std::string identity;
        RowStanding standing;
        std::string remembered;  // the identity of the known server of its name
        bool favourite;
    } cases[] = {
        {"Harbour", TestIdentity("A"), RowStanding::Known, "", false},
        {"Harbour renamed", lowerA, RowStanding::Known, "", false},  // its identity: any name, any case
        {"HARBOUR ", TestIdentity("B"), RowStanding::OtherServer, TestIdentity("A"), false},
        {"Kess Watch", TestIdentity("K"), RowStanding::Known, "", true},
        {"kess watch", TestIdentity("C"), RowStanding::OtherServer, TestIdentity("K"), true},
        {"Drift Outpost", TestIdentity("E"), RowStanding::Unknown, "", false},  // a favourite without its key
        {"Drift Outpost", TestIdentity("D"), RowStanding::Unknown, "", false},
        {"Elsewhere", TestIdentity("B"), RowStanding::Unknown, "", false},
        {"", TestIdentity("B"), RowStanding::Unknown, "", false},  // no name to bear
        {"", TestIdentity("N"), RowStanding::Known, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.identity);
        const Recognition r = Recognise(joined, favourites, c.name, c.identity);
        EXPECT_EQ(r.Standing, c.standing);
        EXPECT_EQ(r.Identity, c.remembered);
        EXPECT_EQ(r.Favourite, c.favourite);
    }
    // A server joined under a favourite's name is named by the join, the newest first.
    joined.Remember(KeyOf("J"), "Kess Watch");
    joined.Remember(KeyOf("L"), "KESS WATCH");
    const Recognition r = Recognise(joined, favourites, "Kess Watch", TestIdentity("C"));
    EXPECT_EQ(r.Standing, RowStanding::OtherServer);
    EXPECT_EQ(r.Identity, TestIdentity("L"));
    EXPECT_EQ(r.Name, "KESS WATCH");
    EXPECT_FALSE(r.Favourite);
}

TEST(KnownServers, AJoinMakesAServerTheNewestAndTheOldestGoesWhenTheListIsFull)
{
    KnownServers known;
    known.Remember(KeyOf("A"), "Harbour");
    known.Remember(KeyOf("B"), "Bastion");
    known.Remember(KeyOf("A"), "");  // a typed address: the name stays
    ASSERT_EQ(known.List().size(), 2u);
    EXPECT_EQ(known.List()[1].Identity, TestIdentity("A"));
    EXPECT_EQ(known.List()[1].Name, "Harbour");
    known.Remember(KeyOf("A"), "Harbour\nNew\x1b[2J" + std::string(40, 'x'));
    EXPECT_EQ(known.List()[1].Name, ("Harbour New [2J" + std::string(40, 'x')).substr(0, MaxKnownServerName));
    known.Remember(KeyOf("B"), std::string("Bastion\0\x1b[2J", 11));  // a text field ends at its zero
    EXPECT_EQ(known.List()[1].Name, "Bastion");
    EXPECT_EQ(known.ByNameKey(ServerNameKey("Bastion")), &known.List()[1]);
    EXPECT_EQ(known.ByNameKey(""), nullptr);

    for (uint32_t n = 0; n < MaxKnownServers; ++n)
        known.Remember(NumberedKey(n), "Host " + std::to_string(n));
    ASSERT_EQ(known.List().size(), MaxKnownServers);
    EXPECT_EQ(known.ByIdentity(TestIdentity("A")), nullptr);
    EXPECT_EQ(known.ByIdentity(TestIdentity("B")), nullptr);
    EXPECT_EQ(known.List().front().Name, "Host 0");
    known.Remember(NumberedKey(0), "");  // joined again: kept as the newest
    known.Remember(KeyOf("C"), "Citadel");
    EXPECT_NE(known.ByIdentity(ListedIdentifier(NumberedKey(0))), nullptr);
    EXPECT_EQ(known.ByIdentity(ListedIdentifier(NumberedKey(1))), nullptr);
    EXPECT_EQ(known.List().size(), MaxKnownServers);
}

TEST(KnownServers, TheFileIsReadBackAsWrittenAndADamagedOneIsRefusedWhole)
{
    const std::string dir = KnownScratch("known_servers_file");
    const std::string path = dir + KnownServersFileName;
    KnownServers known;
    known.Remember(KeyOf("A"), "Harbour");
    known.Remember(KeyOf("B"), std::string(MaxKnownServerName, 'b'));
    known.Remember(KeyOf("C"), "");
    ASSERT_TRUE(known.Save(path.c_str()));
    KnownServers back;
    back.Remember(KeyOf("D"), "replaced");
    ASSERT_TRUE(back.Load(path.c_str()));
    ASSERT_EQ(back.List().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.List()[i].Key, known.List()[i].Key);
        EXPECT_EQ(back.List()[i].Identity, known.List()[i].Identity);
        EXPECT_EQ(back.List()[i].Name, known.List()[i].Name);
    }
    // Written back, the same bytes.
    const std::string first = FileBytes(path);
    ASSERT_TRUE(back.Save(path.c_str()));
    EXPECT_EQ(FileBytes(path), first);

    auto concat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<uint8_t> one = {1, 0, 0, 0};
    std::vector<uint8_t> full = {uint8_t(MaxKnownServers + 1), uint8_t((MaxKnownServers + 1) >> 8), 0, 0};
    for (uint32_t n = 0; n <= MaxKnownServers; ++n)
        full = concat({full, KnownRecord(NumberedKey(n), "", 0)});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* title;
    } cases[] = {
        {"favourites' title", concat({one, KnownRecord(KeyOf("A"), "a", 1)}), "MPFAVOURITES"},
        {"empty", {}, "MPKNOWNSERVERS"},
        {"count cut short", {1, 0}, "MPKNOWNSERVERS"},
        {"count beyond the records", concat({{2, 0, 0, 0}, KnownRecord(KeyOf("A"), "a", 1)}), "MPKNOWNSERVERS"},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF}, "MPKNOWNSERVERS"},
        {"more servers than the list holds", full, "MPKNOWNSERVERS"},
        {"key cut short", concat({one, std::vector<uint8_t>(20, 7)}), "MPKNOWNSERVERS"},
        {"name longer than its field", concat({one, KnownRecord(KeyOf("A"), std::string(31, 'n'), 31)}),
         "MPKNOWNSERVERS"},
        {"name cut short", concat({one, KnownRecord(KeyOf("A"), "abc", 4)}), "MPKNOWNSERVERS"},
        {"a byte after the last", concat({one, KnownRecord(KeyOf("A"), "a", 1), {0}}), "MPKNOWNSERVERS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKnownFile(path, c.bytes, c.title);
        KnownServers list;
        list.Remember(KeyOf("E"), "kept");
        std::string error;
        EXPECT_FALSE(list.Load(path.c_str(), &error));
        EXPECT_NE(error.find(KnownServersFileName), std::string::npos) << error;
        ASSERT_EQ(list.List().size(), 1u);
        EXPECT_EQ(list.List()[0].Name, "kept");
    }
    // Exactly as many servers as the list holds are read.
    full.resize(full.size() - KnownRecord(NumberedKey(0), "", 0).size());
    full[0] = uint8_t(MaxKnownServers);
    full[1] = uint8_t(MaxKnownServers >> 8);
    WriteKnownFile(path, full);
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(back.List().size(), MaxKnownServers);
}

// The client's files of this player (favourites and servers joined) in a folder of the test.
class KnownServersClient : public NetFixture {
protected:
    std::unique_ptr<GClient> ClientWithFiles(const char* identifier = "CLIENT-ID")
    {
        auto c = NewClient(identifier);
        c->FavouritesPath = Dir + FavouritesFileName;
        c->KnownServersPath = Dir + KnownServersFileName;
        c->LoadPlayerFiles();
        return c;
    }
};

TEST_F(KnownServersClient, ADamagedFileIsSetAsideAndReportedAndNeverWrittenOver)
{
    const std::string known = Dir + KnownServersFileName, favourites = Dir + FavouritesFileName;
    std::ofstream(known, std::ios::binary) << "not a list of servers";
    WriteKnownFile(favourites, {9, 0, 0, 0}, "MPFAVOURITES");
    const std::string knownHeld = FileBytes(known), favouritesHeld = FileBytes(favourites);
    auto client = ClientWithFiles();
    ASSERT_EQ(client->FileReports.size(), 2u);
    EXPECT_NE(client->FileReports[0].find("favourites"), std::string::npos) << client->FileReports[0];
    EXPECT_NE(client->FileReports[0].find(favourites + ".damaged"), std::string::npos) << client->FileReports[0];
    EXPECT_NE(client->FileReports[1].find(known + ".damaged"), std::string::npos) << client->FileReports[1];
    EXPECT_EQ(FileBytes(known + ".damaged"), knownHeld);
    EXPECT_EQ(FileBytes(favourites + ".damaged"), favouritesHeld);
    EXPECT_FALSE(fs::exists(known));

    // The new lists are written in their places; what was set aside stays as it was.
    client->RecordJoin(KeyOf("A"), "Harbour");
    HostEntry row;
    SetField(row.Info.Identifier, TestIdentity("A").c_str());
    SetField(row.Info.HostName, "Harbour");
    client->AddFavourite(row);
    KnownServers read;
    ASSERT_TRUE(read.Load(known.c_str()));
    EXPECT_EQ(read.List().size(), 1u);
    std::vector<FavouriteEntry> kept;
    ASSERT_TRUE(LoadFavourites(favourites.c_str(), kept));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Key, KeyOf("A")) << "the favourite takes the key of the server joined";
    EXPECT_EQ(FileBytes(known + ".damaged"), knownHeld);

    // Damaged again: set aside beside the first. A file with no free name beside it stays where it
    // is, and no join or favourite writes over it.
    std::ofstream(known, std::ios::binary) << "damaged again";
    auto second = ClientWithFiles();
    EXPECT_EQ(FileBytes(known + ".damaged-2"), "damaged again");
    std::ofstream(known, std::ios::binary) << "no place to go";
    fs::create_directory(known + ".damaged-3");
    for (int n = 4; n <= 100; ++n)
        fs::create_directory(known + ".damaged-" + std::to_string(n));
    auto third = ClientWithFiles();
    ASSERT_EQ(third->FileReports.size(), 1u);
    EXPECT_NE(third->FileReports[0].find("nothing is written over it"), std::string::npos) << third->FileReports[0];
    third->RecordJoin(KeyOf("B"), "Bastion");
    EXPECT_EQ(FileBytes(known), "no place to go");
    ASSERT_EQ(third->Known.List().size(), 1u) << "this run remembers only its own joins";
    EXPECT_EQ(third->Known.List()[0].Identity, TestIdentity("B"));

    // A missing file is no damage: nothing to tell.
    fs::remove(known);
    fs::remove(favourites);
    EXPECT_TRUE(ClientWithFiles()->FileReports.empty());
}

// The player finds the server on the local network and joins it from its row: the server's key is
// remembered with the row's name, and a favourite of its identity from an earlier version's file
// learns the key. Another run of the game reads both: the server's row is known, a row of its name
// under another key is another server.
TEST_F(KnownServersClient, AJoinIsRememberedAndALookAlikeOfItsNameIsAnotherServer)
{
    ASSERT_TRUE(SaveFavourites((Dir + FavouritesFileName).c_str(), {KeptFavourite("Loop Host", TestIdentity("HOST-ID")),
                                                                    KeptFavourite("Old", "ULVX-0123")}));
    auto server = StartServer();
    auto client = ClientWithFiles();
    ASSERT_TRUE(client->FileReports.empty());
    ASSERT_FALSE(client->Favourites[0].Key);
    client->EnumPort = uint16_t(server->Net.Port());
    ASSERT_TRUE(client->BrowseHosts(BrowseLocal, true));
    ASSERT_TRUE(Pump({server.get(), client.get()}, [&] { return client->HostCount() == 1; }));
    const HostEntry row = client->Hosts()[0];
    EXPECT_EQ(client->Recognise(row).Standing, RowStanding::Unknown);
    std::strcpy(Settings.Multiplay_PlayerName, "Kestrel");
    ASSERT_TRUE(client->Connect(0, "", nullptr, 0));
    ASSERT_TRUE(
        Pump({server.get(), client.get()}, [&] { return client->FindPlayer(client->Own.PlayerId) != nullptr; }));
    ASSERT_EQ(client->Known.List().size(), 1u);
    EXPECT_EQ(client->Known.List()[0].Key, KeyOf("HOST-ID"));
    EXPECT_EQ(client->Known.List()[0].Name, "Loop Host");
    EXPECT_EQ(client->Recognise(row).Standing, RowStanding::Known);
    client->Leave();

    auto later = ClientWithFiles("LATER-ID");
    ASSERT_EQ(later->Favourites.size(), 2u);
    EXPECT_EQ(later->Favourites[0].Key, KeyOf("HOST-ID"));
    EXPECT_FALSE(later->Favourites[1].Key);
    HostEntry copy = row;
    SetField(copy.Info.Identifier, TestIdentity("LOOKALIKE").c_str());
    SetField(copy.Info.HostName, "LOOP  HOST");
    EXPECT_EQ(later->Recognise(row).Standing, RowStanding::Known);
    const Recognition other = later->Recognise(copy);
    EXPECT_EQ(other.Standing, RowStanding::OtherServer);
    EXPECT_EQ(other.Identity, TestIdentity("HOST-ID"));
    EXPECT_EQ(other.Name, "Loop Host");

    // A server joined by its typed address takes the name of a listed row of its key.
    auto typed = ClientWithFiles("TYPED-ID");
    typed->Known.Clear();
    {
        std::lock_guard<std::mutex> hold(typed->HostLock);
        typed->HostList = {row};
    }
    ASSERT_TRUE(Join(*typed, *server, "Osprey"));
    ASSERT_EQ(typed->Known.List().size(), 1u);
    EXPECT_EQ(typed->Known.List()[0].Name, "Loop Host");
}

// The player keeps a favourite under its server's key. The server at the favourite row's address now
// proves another key (the favourite's server gone, another started on its port): the join ends
// before the hello, the player reads that this is not his favourite, and that server heard nothing.
TEST_F(KnownServersClient, AFavouriteWhoseServerProvesAnotherKeyIsRefusedBeforeAnythingIsSent)
{
    ASSERT_TRUE(SaveFavourites((Dir + FavouritesFileName).c_str(),
                               {KeptFavourite("Listed Host", TestIdentity("HOST-LISTED"), KeyOf("HOST-LISTED"))}));
    auto other = StartServer(true);
    auto player = ClientWithFiles();
    player->LastSources = BrowseInternet;
    HostInfo listed;
    SetField(listed.Identifier, TestIdentity("HOST-LISTED").c_str());
    SetField(listed.HostText, "127.0.0.1");
    listed.Port = other->Net.Port();
    SetField(listed.HostName, "Listed Host");
    player->AddHost(1, listed, NeverTime);
    ASSERT_TRUE(player->IsFavourite(player->Hosts()[0]));
    Texts.clear();
    ASSERT_TRUE(player->Connect(0, "secret", nullptr, 0));
    ASSERT_TRUE(Pump({other.get(), player.get()}, [&] { return !Texts.empty(); }));
    EXPECT_EQ(Texts, std::vector<std::string>{"mpc_otherfavourite"});
    EXPECT_EQ(player->ConnState, ConnIdle);
    EXPECT_TRUE(player->Known.List().empty());
    std::lock_guard<std::mutex> hold(other->SessionLock);
    for (const AdmissionEntry& a : other->Admission)
        EXPECT_FALSE(a.Used) << "the server at that address heard nothing";
}
