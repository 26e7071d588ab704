// What a server receives as a player's identifier, through the game's servers and client over
// loopback: one identifier for each server (its own, again after both sides restart), and one
// server's copy replayed on another is a stranger there: it holds nothing of the player's, and a
// ban of it bans nobody else.
#include <cstring>
#include <memory>
#include <string>

#include "game/network/master_client.h"
#include "net_fixture.h"
#include "raw_player.h"

using IdentifierPerServer = NetFixture;
using ulvax::test::RawPlayer;

namespace {

// The identifier the server admitted the player under; "" when he is not its player.
std::string AdmittedAs(GServer& server, uint32_t player)
{
    const int index = server.FindPlayerIndex(player);
    std::lock_guard<std::mutex> hold(server.SessionLock);
    return index < 0 ? std::string() : std::string(server.Admission[index].Identifier);
}

// The player's slot on the server that is not the client's (the raw player's), or 0.
uint32_t OtherPlayer(const GServer& server, uint32_t own)
{
    for (const PlayerSlot& slot : server.Block.Slots)
        if (slot.State != SlotFree && slot.PlayerId != server.Own.PlayerId && slot.PlayerId != own)
            return slot.PlayerId;
    return 0;
}

}  // namespace

TEST_F(IdentifierPerServer, TwoServersSeeTwoIdentifiersAndOnesCopyIsAStrangerOnTheOther)
{
    // An internet server keeps an identifier held from another address for its holder; its master
    // server is not there (the host keeps trying).
    Settings.Multiplay_HostInternet = 1;
    std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
    Settings.Multiplay_MasterServerPort = 9;
    for (size_t i = 0; i < sizeof Settings.Multiplay_PlayerKey; ++i)
        Settings.Multiplay_PlayerKey[i] = uint8_t(0xA0 + i);  // the player's key (none drawn, none written)
    const auto start = [&](const char* identifier) {
        auto s = std::make_unique<GServer>();
        s->ReceiveClock = [] { return Clock.load(); };
        EXPECT_TRUE(ulvax::test::StartLoopbackServer(*s, Dir + identifier + "_bans.dat", true, identifier));
        return s;
    };
    // The player joins the server from the local network's list (its row names it by its listed
    // identifier) and leaves again; the identifier the server admitted him under.
    const auto joinFromTheList = [&](GClient& c, GServer& s) {
        c.EnumPort = s.Net.Port();
        EXPECT_TRUE(c.BrowseHosts(BrowseLocal, true));
        EXPECT_TRUE(Pump({&s, &c}, [&] { return c.HostCount() == 1; }));
        std::strcpy(Settings.Multiplay_PlayerName, "Real");
        EXPECT_TRUE(c.Connect(0, "", nullptr, 0));
        EXPECT_TRUE(Pump({&s, &c}, [&] { return c.FindPlayer(c.Own.PlayerId) != nullptr; }));
        return AdmittedAs(s, c.Own.PlayerId);
    };

    auto a = start("HOST-A");
    auto b = start("HOST-B");
    auto player = std::make_unique<GClient>();
    player->BroadcastTargets = {"127.0.0.1"};
    ASSERT_TRUE(player->Init());
    const std::string onA = joinFromTheList(*player, *a);
    player->Leave();
    const std::string onB = joinFromTheList(*player, *b);
    player->Leave();
    EXPECT_EQ(onA.compare(0, 5, "ULVX-"), 0) << onA;
    EXPECT_EQ(onB.compare(0, 5, "ULVX-"), 0) << onB;
    EXPECT_NE(onA, onB) << "one identifier for each server";
    Frames({a.get(), b.get(), player.get()}, 10);

    // Both sides start again (the server on another port): the same identifier there.
    a.reset();
    player.reset();
    a = start("HOST-A");
    player = std::make_unique<GClient>();
    player->BroadcastTargets = {"127.0.0.1"};
    ASSERT_TRUE(player->Init());
    EXPECT_EQ(joinFromTheList(*player, *a), onA) << "the server's own identifier after restarts";
    player->Leave();

    // A's operator replays what A holds of the player on B, from another address: B takes it for a
    // stranger's. The player joins B beside him (his identifier there is not held), and B's ban of
    // the copy keeps only the copy out.
    RawPlayer copy("127.0.0.2", b->Net.Port(), onA);
    ASSERT_TRUE(Pump({b.get()}, [&] {
        copy.Service();
        return copy.Welcome != -1;
    }));
    EXPECT_EQ(copy.Welcome, 0);
    EXPECT_EQ(joinFromTheList(*player, *b), onB);
    EXPECT_TRUE(Texts.empty()) << Texts.front();
    const uint32_t copied = OtherPlayer(*b, player->Own.PlayerId);
    ASSERT_NE(copied, 0u);
    ASSERT_TRUE(b->BanPlayer(copied));
    player->Leave();
    Frames({b.get(), player.get()}, 10);
    EXPECT_EQ(joinFromTheList(*player, *b), onB);
    EXPECT_TRUE(Texts.empty()) << Texts.front();
    copy.Service();
}
