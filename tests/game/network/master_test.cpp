// The master server of tools/master with the game's master client: a hosting server registers, a
// browsing client lists it (all servers, or only its favourites), and hears when it goes away.
#include <cstring>

#include "game/network/master_client.h"
#include "master_server.h"
#include "net_fixture.h"

class Master : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        ASSERT_TRUE(Directory.Start("127.0.0.1", 0, true));
        std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
        Settings.Multiplay_MasterServerPort = Directory.Port();
        Settings.Multiplay_MasterClientPort = 0;
    }
    std::unique_ptr<GServer> Hosting(const char* identifier)
    {
        Settings.Multiplay_HostInternet = 1;
        auto s = std::make_unique<GServer>();
        EXPECT_TRUE(ulvax::test::StartLoopbackServer(*s, Dir + "bans.dat", true, identifier));
        Settings.Multiplay_HostInternet = 0;
        return s;
    }
    MasterServer Directory;
};

TEST_F(Master, ListsRegisteredHostsAndForgetsThoseThatLeave)
{
    auto one = Hosting("HOST-ONE");
    auto two = Hosting("HOST-TWO");
    ASSERT_TRUE(Pump({one.get(), two.get()}, [&] { return Directory.HostCount() == 2; }));
    EXPECT_TRUE(one->Master->IsConnected());

    auto c = NewClient("ID-BROWSER");
    c->FavouritesPath = Dir + FavouritesFileName;
    ASSERT_TRUE(c->BrowseHosts(BrowseInternet, true));
    ASSERT_TRUE(Pump({one.get(), two.get(), c.get()}, [&] {
        auto hosts = c->Hosts();
        return hosts.size() == 2 && hosts[0].Latency != 0 && hosts[1].Latency != 0;
    }));
    for (const HostEntry& e : c->Hosts()) {
        EXPECT_EQ(e.Source, 1);
        EXPECT_STREQ(e.HostText.c_str(), "127.0.0.1");
        EXPECT_EQ(e.Port, (std::strcmp(e.Info.Identifier, "HOST-ONE") == 0 ? one : two)->Net.Port());
        EXPECT_STREQ(e.Info.HostName, "Loop Host");
    }
    // Master entries do not run out with the seconds.
    Frames({one.get(), two.get(), c.get()}, 150);
    EXPECT_EQ(c->HostCount(), 2u);

    // A favourite, kept in the file.
    HostEntry first = c->Hosts()[0];
    c->AddFavourite(first);
    EXPECT_TRUE(c->IsFavourite(first));
    std::vector<FavouriteEntry> saved;
    ASSERT_TRUE(LoadFavourites(c->FavouritesPath.c_str(), saved));
    ASSERT_EQ(saved.size(), 1u);

    // A host that goes away leaves the list.
    const bool firstIsOne = std::strcmp(first.Info.Identifier, "HOST-ONE") == 0;
    (firstIsOne ? two : one).reset();
    ASSERT_TRUE(Pump({(firstIsOne ? one : two).get(), c.get()}, [&] { return c->HostCount() == 1; }));
    EXPECT_STREQ(c->Hosts()[0].Info.Identifier, first.Info.Identifier);
}

TEST_F(Master, FavouritesModeListsOnlyFavourites)
{
    auto one = Hosting("HOST-ONE");
    auto two = Hosting("HOST-TWO");
    ASSERT_TRUE(Pump({one.get(), two.get()}, [&] { return Directory.HostCount() == 2; }));

    FavouriteEntry fav, gone;
    std::strcpy(fav.HostName, "first");
    std::strcpy(fav.Identifier, "host-one");  // matched without regard to case
    std::strcpy(gone.HostName, "old");
    std::strcpy(gone.Identifier, "HOST-NONE");
    ASSERT_TRUE(SaveFavourites((Dir + FavouritesFileName).c_str(), {fav, gone}));
    auto c = std::make_unique<GClient>();
    c->Identifier = "ID-BROWSER";
    c->FavouritesPath = Dir + FavouritesFileName;
    ASSERT_TRUE(c->Init());
    ASSERT_EQ(c->Favourites.size(), 2u);

    ASSERT_TRUE(c->BrowseHosts(BrowseFavourites, true));
    EXPECT_EQ(c->HostCount(), 2u);  // the favourites stand in the list at once
    ASSERT_TRUE(Pump({one.get(), two.get(), c.get()}, [&] {
        for (const HostEntry& e : c->Hosts())
            if (std::strcmp(e.Info.Identifier, "HOST-ONE") == 0 && e.Refreshed && e.Latency)
                return true;
        return false;
    }));
    Frames({one.get(), two.get(), c.get()}, 50);
    EXPECT_EQ(c->HostCount(), 2u);  // HOST-TWO is no favourite: not added
    for (const HostEntry& e : c->Hosts())
        EXPECT_STRNE(e.Info.Identifier, "HOST-TWO");

    // A favourite that goes away stays listed, unreachable.
    one.reset();
    ASSERT_TRUE(Pump({two.get(), c.get()}, [&] {
        for (const HostEntry& e : c->Hosts())
            if (std::strcmp(e.Info.Identifier, "HOST-ONE") == 0)
                return e.Reachable == 0;
        return false;
    }));
    EXPECT_EQ(c->HostCount(), 2u);
}

// A host whose identifier holds an escape sequence and a line feed, registering again and again: the
// master's output shows its control characters in caret form, so no line is forged, and tells of it
// once.
TEST_F(Master, AHostsIdentifierIsPrintedWithItsControlCharactersVisibleAndOnce)
{
    Directory.Verbose = true;
    testing::internal::CaptureStdout();
    auto host = Hosting("\x1b[31mEVIL\nmaster: x");
    bool listed = Pump({host.get()}, [&] { return Directory.HostCount() == 1; });
    for (int i = 0; i < 20 && listed; ++i) {
        host->RegisterWithMaster();
        Frames({host.get()}, 2);
    }
    host.reset();
    listed = listed && Pump({}, [&] { return Directory.HostCount() == 0; });
    Directory.Verbose = false;
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(listed);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find("\nmaster: x"), std::string::npos);
    const std::string shown = "master: ^[[31mEVIL^Jmaster: x registered\n";
    const size_t at = out.find(shown);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(shown, at + 1), std::string::npos) << "told of once";
    EXPECT_NE(out.find("master: ^[[31mEVIL^Jmaster: x went away\n"), std::string::npos) << out;
}
