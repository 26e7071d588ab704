// Each server keeps its own bans beside its settings and key: two servers run from one program folder
// with settings files of their own each ban a player while both run, and after both restart each
// still refuses its own banned player and only him. The list that such servers used to share beside
// the program is taken into each one's own list without losing a ban, and is never written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "net_fixture.h"

namespace {

class ServerBans : public NetFixture {
protected:
    void TearDown() override
    {
        SetSettingsPath(nullptr);
        NetFixture::TearDown();
    }
    // A dedicated server of the settings file "<name>.ini" in the test's folder, run from the program
    // folder whose shared list is Shared.
    std::unique_ptr<GServer> Start(const std::string& name)
    {
        SetSettingsPath((Dir + name + ".ini").c_str());
        auto s = std::make_unique<GServer>();
        s->ReceiveClock = [] { return Clock.load(); };
        s->SharedBanListPath = Shared;
        EXPECT_TRUE(ulvax::test::StartLoopbackServer(*s, "", true, ("HOST-" + name).c_str()));
        return s;
    }
    // Whether the server refuses the client as banned (else he joins, and leaves again).
    bool Refuses(GServer& s, const char* identifier)
    {
        auto c = NewClient(identifier);
        Texts.clear();
        EXPECT_TRUE(c->Connect(-1, "", "127.0.0.1", s.Net.Port()));
        const bool answered =
            Pump({&s, c.get()}, [&] { return HasText("mpc_banned") || c->FindPlayer(c->Own.PlayerId) != nullptr; });
        EXPECT_TRUE(answered) << identifier << " heard nothing";
        return HasText("mpc_banned");
    }
    void Ban(GServer& s, const char* identifier, const char* name)
    {
        auto c = NewClient(identifier);
        ASSERT_TRUE(Join(*c, s, name));
        ASSERT_TRUE(s.BanPlayer(c->Own.PlayerId));
        ASSERT_TRUE(Pump({&s, c.get()}, [&] { return HasText("mpc_banned"); }));
    }
    static std::vector<std::string> IdentifiersIn(const std::string& path)
    {
        std::vector<BanEntry> bans;
        EXPECT_TRUE(LoadBanList(path.c_str(), bans)) << path;
        std::vector<std::string> ids;
        for (const BanEntry& b : bans)
            ids.emplace_back(b.Identifier);
        return ids;
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Shared;
};

TEST_F(ServerBans, TwoServersOfOneProgramFolderEachKeepTheirOwnAndTheSharedListsBans)
{
    Shared = Dir + "program/" + BanListFileName;
    std::filesystem::create_directories(Dir + "program");
    const std::string sharedText = "ID-OLD \"Oldtimer\"\n";
    std::ofstream(Shared, std::ios::binary) << sharedText;

    auto alpha = Start("alpha");
    auto bravo = Start("bravo");
    EXPECT_EQ(alpha->BanListPath, Dir + "alpha_bannedplayers.dat");
    EXPECT_EQ(bravo->BanListPath, Dir + "bravo_bannedplayers.dat");
    // Both ban while both run: neither's write takes the other's ban away.
    Ban(*alpha, "ID-X", "Xan");
    Ban(*bravo, "ID-Y", "Yor");

    alpha.reset();
    bravo.reset();
    alpha = Start("alpha");
    bravo = Start("bravo");
    EXPECT_TRUE(Refuses(*alpha, "ID-X"));
    EXPECT_FALSE(Refuses(*alpha, "ID-Y")) << "bravo's ban is not alpha's";
    EXPECT_TRUE(Refuses(*bravo, "ID-Y"));
    EXPECT_FALSE(Refuses(*bravo, "ID-X")) << "alpha's ban is not bravo's";
    EXPECT_TRUE(Refuses(*alpha, "ID-OLD")) << "the shared list's ban holds on both";
    EXPECT_TRUE(Refuses(*bravo, "ID-OLD"));

    EXPECT_EQ(IdentifiersIn(alpha->BanListPath), (std::vector<std::string>{"ID-OLD", "ID-X"}));
    EXPECT_EQ(IdentifiersIn(bravo->BanListPath), (std::vector<std::string>{"ID-OLD", "ID-Y"}));
    EXPECT_EQ(Bytes(Shared), sharedText) << "the shared list is never written";

    // Taken over, its bans hold also once it is gone.
    std::filesystem::remove(Shared);
    alpha.reset();
    alpha = Start("alpha");
    EXPECT_TRUE(Refuses(*alpha, "ID-OLD"));
}

// A ban is added to what the server's file holds when it is written: a ban another program put there
// since the server started stays, and holds on the server from then on.
TEST_F(ServerBans, ABanIsWrittenBesideWhatTheFileHoldsThen)
{
    Shared = Dir + "program/" + BanListFileName;
    auto alpha = Start("alpha");
    std::ofstream(alpha->BanListPath, std::ios::binary | std::ios::app) << "ID-ELSE \"Else\"\n";
    Ban(*alpha, "ID-X", "Xan");
    EXPECT_EQ(IdentifiersIn(alpha->BanListPath), (std::vector<std::string>{"ID-ELSE", "ID-X"}));
    EXPECT_TRUE(Refuses(*alpha, "ID-ELSE"));
    EXPECT_FALSE(std::filesystem::exists(Shared)) << "no list is made beside the program";
}

// A list that holds the most bans it keeps takes no more: the ban is refused and the player stays,
// not dropped as if he were banned while nothing keeps him out.
TEST_F(ServerBans, AFullListRefusesTheBanAndKeepsThePlayer)
{
    auto alpha = Start("alpha");
    {
        std::lock_guard<std::mutex> hold(alpha->SessionLock);
        alpha->Bans.resize(MaxFileEntries);
        for (size_t i = 0; i < alpha->Bans.size(); ++i)
            std::snprintf(alpha->Bans[i].Identifier, sizeof alpha->Bans[i].Identifier, "ID-%zu", i);
    }
    auto c = NewClient("ID-X");
    ASSERT_TRUE(Join(*c, *alpha, "Xan"));
    EXPECT_FALSE(alpha->BanPlayer(c->Own.PlayerId));
    Frames({alpha.get(), c.get()}, 20);
    EXPECT_NE(alpha->FindPlayer(c->Own.PlayerId), nullptr);
    EXPECT_FALSE(HasText("mpc_banned"));
    EXPECT_FALSE(std::filesystem::exists(alpha->BanListPath));
}

}  // namespace
