// The master server of tools/master with the game's master client: a hosting server registers under
// its key, a browsing client lists it (all servers, or only its favourites), and hears when it goes
// away. Copies that register another host's identity or replay its registration from other
// connections, a host back on a new connection, texts with control characters, and a server among as
// many rows from a few addresses as a browser's list holds.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include "game/network/host_session.h"
#include "game/network/listed_identifier.h"
#include "game/network/master_client.h"
#include "master_peer.h"
#include "master_server.h"
#include "net_fixture.h"

using ulvax::test::MasterPeer;
using ulvax::test::TestIdentity;

class Master : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        Directory.Now = [this] { return MasterServer::Clock::now() + std::chrono::seconds(Later.load()); };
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
    // A raw connection from the address, welcomed by the master (serviced beside the sessions).
    std::unique_ptr<MasterPeer> Raw(const char* address, const char* identifier,
                                    std::initializer_list<GNetBase*> sessions = {})
    {
        auto p = std::make_unique<MasterPeer>(address, Directory.Port(), identifier);
        EXPECT_TRUE(Serve(*p, sessions, [&] { return p->Welcome == 0; }));
        return p;
    }
    // Pumps the sessions and services the raw connection until done holds.
    static bool Serve(MasterPeer& p, std::initializer_list<GNetBase*> sessions, const std::function<bool()>& done)
    {
        return Pump(sessions, [&] {
            p.Service();
            return done();
        });
    }
    // Asks for the whole list again and waits for its end.
    static bool Requery(MasterPeer& p, std::initializer_list<GNetBase*> sessions)
    {
        p.Rows.clear();
        const int ends = p.ListEnds;
        p.Query();
        return Serve(p, sessions, [&] { return p.ListEnds > ends; });
    }
    MasterServer Directory;
    std::atomic<int> Later{0};  // seconds the master's clock is ahead of the real one
};

namespace {

bool HasControl(const char* text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) < 0x20 || *text == 0x7F)
            return true;
    return false;
}

}  // namespace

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
        EXPECT_EQ(e.Port, (e.Info.Identifier == TestIdentity("HOST-ONE") ? one : two)->Net.Port());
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
    const bool firstIsOne = first.Info.Identifier == TestIdentity("HOST-ONE");
    (firstIsOne ? two : one).reset();
    ASSERT_TRUE(Pump({(firstIsOne ? one : two).get(), c.get()}, [&] { return c->HostCount() == 1; }));
    EXPECT_STREQ(c->Hosts()[0].Info.Identifier, first.Info.Identifier);
}

TEST_F(Master, FavouritesModeListsOnlyFavourites)
{
    auto one = Hosting("HOST-ONE");
    auto two = Hosting("HOST-TWO");
    ASSERT_TRUE(Pump({one.get(), two.get()}, [&] { return Directory.HostCount() == 2; }));

    // One favourite kept in lower case, one of an earlier version (an identifier no key proves).
    FavouriteEntry fav, gone;
    std::strcpy(fav.HostName, "first");
    std::string lower = TestIdentity("HOST-ONE");
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    std::strcpy(fav.Identifier, lower.c_str());
    std::strcpy(gone.HostName, "old");
    std::strcpy(gone.Identifier, "ULVX-0123456789ABCDEF");
    ASSERT_TRUE(SaveFavourites((Dir + FavouritesFileName).c_str(), {fav, gone}));
    auto c = std::make_unique<GClient>();
    c->Identifier = "ID-BROWSER";
    c->FavouritesPath = Dir + FavouritesFileName;
    ASSERT_TRUE(c->Init());
    ASSERT_EQ(c->Favourites.size(), 2u);
    EXPECT_EQ(c->Favourites[0].Identifier, lower);
    EXPECT_STREQ(c->Favourites[1].Identifier, "ULVX-0123456789ABCDEF");  // kept, listed unreachable

    ASSERT_TRUE(c->BrowseHosts(BrowseFavourites, true));
    EXPECT_EQ(c->HostCount(), 2u);  // the favourites stand in the list at once
    ASSERT_TRUE(Pump({one.get(), two.get(), c.get()}, [&] {
        for (const HostEntry& e : c->Hosts())
            if (e.Info.Identifier == TestIdentity("HOST-ONE") && e.Refreshed && e.Latency)
                return true;
        return false;
    }));
    Frames({one.get(), two.get(), c.get()}, 50);
    EXPECT_EQ(c->HostCount(), 2u);  // HOST-TWO is no favourite: not added
    for (const HostEntry& e : c->Hosts()) {
        EXPECT_NE(e.Info.Identifier, TestIdentity("HOST-TWO"));
        if (std::strcmp(e.Info.Identifier, "ULVX-0123456789ABCDEF") == 0) {
            EXPECT_EQ(e.Latency, 0u) << "the earlier version's favourite is reached by nobody";
        }
    }

    // A favourite that goes away stays listed, unreachable.
    one.reset();
    ASSERT_TRUE(Pump({two.get(), c.get()}, [&] {
        for (const HostEntry& e : c->Hosts())
            if (e.Info.Identifier == TestIdentity("HOST-ONE"))
                return e.Reachable == 0;
        return false;
    }));
    EXPECT_EQ(c->HostCount(), 2u);
}

// A host whose connection names itself with an escape sequence and a line feed, registering again
// and again: the master prints it under its key's identity alone (a digest, nothing secret, nothing a
// connection chose), once.
TEST_F(Master, AHostIsPrintedUnderItsKeysIdentityAloneAndOnce)
{
    Directory.Verbose = true;
    testing::internal::CaptureStdout();
    auto host = Raw("127.0.0.140", "\x1b[31mEVIL\nmaster: x");
    HostInfo row = ulvax::test::MasterRow(host->Name);
    bool listed = true;
    for (int i = 0; i < 20 && listed; ++i) {
        host->Register(row);
        listed = Serve(*host, {}, [&] { return Directory.HostCount() == 1; });
    }
    host->Leave();
    listed = listed && Pump({}, [&] { return Directory.HostCount() == 0; });
    Directory.Verbose = false;
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(listed);
    EXPECT_EQ(out.find("EVIL"), std::string::npos) << out;
    const std::string shown = "master: " + TestIdentity(host->Name) + " registered\n";
    const size_t at = out.find(shown);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(shown, at + 1), std::string::npos) << "told of once";
    EXPECT_NE(out.find("master: " + TestIdentity(host->Name) + " went away\n"), std::string::npos) << out;
}

// Copies of a listed server, each from a connection and address of its own, register its identity
// under their own keys, replay its own signed registration (as a capture of its traffic or another
// master would show it), take its session or its address: none is listed under the server's identity
// or session, the browser's row of the server keeps the server's address, and the copies' leaving
// takes nothing away.
TEST_F(Master, CopiesOfAHostAreNotListedInItsNameAndTheirLeavingKeepsItsRow)
{
    auto real = Hosting("HOST-REAL");
    ASSERT_TRUE(Pump({real.get()}, [&] { return Directory.HostCount() == 1; }));
    const HostInfo published = real->Published;
    const std::string listedReal = TestIdentity("HOST-REAL");

    auto browser = NewClient("ID-BROWSER");
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    auto realRow = [&]() -> std::optional<HostEntry> {
        for (const HostEntry& e : browser->Hosts())
            if (e.Info.Identifier == listedReal)
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return realRow() && realRow()->Latency != 0; }));
    auto listener = Raw("127.0.0.1", "ID-LISTENER", {real.get(), browser.get()});
    ASSERT_TRUE(Requery(*listener, {real.get(), browser.get()}));

    struct Copy {
        const char* From;
        const char* ConnectsAs;  // and its own key
        const char* Registers;  // whose identity its row names
        bool RealSession;
        bool Replayed;  // the server's own registration: signed with its key over its connection's challenge
    };
    const Copy copies[] = {
        {"127.0.0.120", "HOST-REAL", "HOST-REAL", true, false},  // the server's identity, under another key
        {"127.0.0.121", "COPY-B", "HOST-REAL", true, true},  // the server's registration replayed
        {"127.0.0.122", "COPY-C", "COPY-C", true, false},  // the server's session
        {"127.0.0.123", "COPY-D", "COPY-D", false, false},  // only the server's address, port and name
    };
    const platform::crypto::SigningKey otherKey = ulvax::test::TestKey("NOT-HOST-REAL");
    std::vector<std::unique_ptr<MasterPeer>> raws;
    for (const Copy& copy : copies) {
        raws.push_back(Raw(copy.From, copy.ConnectsAs, {real.get(), browser.get()}));
        HostInfo h = ulvax::test::MasterRow(copy.Registers);
        if (copy.RealSession)
            h.Instance = published.Instance;
        std::strcpy(h.HostText, "127.0.0.1");
        h.Port = published.Port;
        std::strcpy(h.HostName, published.HostName);
        if (copy.Replayed)
            raws.back()->Send(ulvax::test::MasterRegistration(h, *real->Key, *real->Master->SessionChallenge()));
        else if (std::strcmp(copy.ConnectsAs, "HOST-REAL") == 0)
            raws.back()->Send(ulvax::test::MasterRegistration(h, otherKey, raws.back()->Answer.Challenge));
        else
            raws.back()->Register(h);
        // Its registration is handled before its query (one connection's messages keep their order).
        ASSERT_TRUE(Requery(*raws.back(), {real.get(), browser.get()})) << copy.From;
    }
    EXPECT_EQ(Directory.HostCount(), 2u);
    const HostInfo copyD = ulvax::test::MasterRow("COPY-D");

    // The list: the server at its own address, the one copy that registered only itself at the copy's.
    ASSERT_TRUE(Requery(*listener, {real.get(), browser.get()}));
    ASSERT_EQ(listener->Rows.size(), 2u);
    for (const HostInfo& row : listener->Rows) {
        EXPECT_TRUE(IsListedIdentifier(row.Identifier)) << row.Identifier;
        if (row.Instance == published.Instance) {
            EXPECT_EQ(row.Identifier, listedReal);
            EXPECT_STREQ(row.HostText, "127.0.0.1");
            EXPECT_EQ(row.Port, published.Port);
        } else {
            EXPECT_EQ(row.Instance, copyD.Instance);
            EXPECT_EQ(row.Identifier, TestIdentity("COPY-D"));
            EXPECT_STREQ(row.HostText, "127.0.0.123");
        }
    }

    // The game's browser, asked again: the server's row keeps its address.
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, false));
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return browser->HostCount() == 2; }));
    ASSERT_TRUE(realRow());
    EXPECT_EQ(realRow()->HostText, "127.0.0.1");
    EXPECT_EQ(realRow()->Port, published.Port);
    for (const HostEntry& e : browser->Hosts())
        EXPECT_TRUE(e.Info.Instance != published.Instance || e.HostText == "127.0.0.1") << e.HostText;

    // The copies leave: only the session the last one listed is gone; the server's row stays.
    for (auto& r : raws)
        r->Leave();
    ASSERT_TRUE(Serve(*listener, {real.get(), browser.get()}, [&] { return Directory.HostCount() == 1; }));
    Frames({real.get(), browser.get()}, 25);
    listener->Service();
    EXPECT_TRUE(listener->HeardGone(copyD.Instance));
    EXPECT_FALSE(listener->HeardGone(published.Instance));
    EXPECT_EQ(listener->HostsGone.size(), 1u);
    EXPECT_TRUE(realRow());

    // The server itself leaves: now its session is gone.
    real.reset();
    EXPECT_TRUE(Serve(*listener, {browser.get()}, [&] { return listener->HeardGone(published.Instance); }));
}

// A copy of a listed server's session GUID, registered under the copy's own identifier from another
// address, through the server's reconnect (the master lets its connection go, as after a stall) and
// through a restart of the master at which the copy registers first: the copy is never listed, the
// server is listed again at once under its own identifier, and the copy's leaving takes nothing
// from a browser.
TEST_F(Master, ACopyOfAHostsSessionIsNeverListedThroughItsReconnectOrAMasterRestart)
{
    auto real = Hosting("HOST-REAL");
    ASSERT_TRUE(Pump({real.get()}, [&] { return Directory.HostCount() == 1; }));
    const HostInfo published = real->Published;
    const std::string listedReal = TestIdentity("HOST-REAL");
    EXPECT_TRUE(HostSessionNames(published.Instance, listedReal));

    auto browser = NewClient("ID-BROWSER");
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    auto realRow = [&]() -> std::optional<HostEntry> {
        for (const HostEntry& e : browser->Hosts())
            if (e.Info.Identifier == listedReal && e.Info.Instance == published.Instance)
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return realRow().has_value(); }));
    auto listener = Raw("127.0.0.150", "ID-LISTENER", {real.get(), browser.get()});
    ASSERT_TRUE(Requery(*listener, {real.get(), browser.get()}));

    HostInfo copy = ulvax::test::MasterRow("COPY-S");
    copy.Instance = published.Instance;
    copy.Port = published.Port;
    std::strcpy(copy.HostName, published.HostName);
    // Only the server is listed, at its own address.
    auto onlyTheServer = [&](MasterPeer& p) {
        EXPECT_TRUE(Requery(p, {real.get(), browser.get()}));
        ASSERT_EQ(p.Rows.size(), 1u);
        EXPECT_EQ(p.Rows[0].Identifier, listedReal);
        EXPECT_STREQ(p.Rows[0].HostText, "127.0.0.1");
    };
    auto copier = Raw("127.0.0.121", "COPY-S", {real.get(), browser.get()});
    copier->Register(copy);
    onlyTheServer(*copier);

    // The server's connection goes (the master lets it go, as one that stopped registering, while
    // the copy registered again since): the copy is not listed, also when it registers again.
    Later += 150;
    copier->Register(copy);
    onlyTheServer(*copier);
    Later += 40;
    Directory.Tick();
    ASSERT_TRUE(Serve(*listener, {real.get(), browser.get()},
                      [&] { return listener->HeardGone(published.Instance, listedReal); }));
    copier->Register(copy);
    ASSERT_TRUE(Requery(*copier, {real.get(), browser.get()}));
    EXPECT_TRUE(copier->Rows.empty());
    EXPECT_EQ(Directory.HostCount(), 0u);
    // The server connects again: listed as soon as it registers.
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return Directory.HostCount() == 1; }));
    onlyTheServer(*copier);

    // The browser, asked again, shows the server; the copy leaves and the row stays.
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, false));
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return realRow().has_value(); }));
    const size_t heard = listener->HostsGone.size();
    copier->Leave();
    ASSERT_TRUE(Requery(*listener, {real.get(), browser.get()}));
    EXPECT_EQ(listener->HostsGone.size(), heard);
    Frames({real.get(), browser.get()}, 25);
    EXPECT_TRUE(realRow().has_value());

    // The master restarts and the copy registers there before the server is back.
    const uint16_t port = Directory.Port();
    Directory.Stop();
    MasterServer restarted;
    restarted.Now = Directory.Now;
    ASSERT_TRUE(restarted.Start("127.0.0.1", port));
    auto first = std::make_unique<MasterPeer>("127.0.0.121", port, "COPY-S");
    ASSERT_TRUE(Serve(*first, {real.get(), browser.get()}, [&] { return first->Welcome == 0; }));
    first->Register(copy);
    ASSERT_TRUE(Requery(*first, {real.get(), browser.get()}));
    EXPECT_TRUE(first->Rows.empty());
    EXPECT_EQ(restarted.HostCount(), 0u);
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] {
        first->Service();
        return restarted.HostCount() == 1;
    }));
    onlyTheServer(*first);
}

// Sessions whose GUID was drawn at random (a host that does not make its GUID name itself): the
// identity that listed one keeps it after its connection goes. A copy registering it under another
// identifier, while the host is listed and after it left, is refused; the host coming back on a new
// connection is listed at once; the copy's leaving sends no "host gone".
TEST_F(Master, ARandomSessionStaysItsHostsAfterItsConnectionGoes)
{
    auto listener = Raw("127.0.0.150", "ID-LISTENER");
    ASSERT_TRUE(Requery(*listener, {}));
    const HostInfo row = ulvax::test::MasterRow("HOST-L");
    ASSERT_FALSE(HasHostSessionForm(row.Instance));
    auto host = Raw("127.0.0.130", "HOST-L");
    host->Register(row);
    ASSERT_TRUE(Serve(*host, {}, [&] { return Directory.HostCount() == 1; }));

    HostInfo copy = ulvax::test::MasterRow("COPY-L");
    copy.Instance = row.Instance;
    auto copier = Raw("127.0.0.131", "COPY-L");
    copier->Register(copy);
    ASSERT_TRUE(Requery(*copier, {}));
    ASSERT_EQ(copier->Rows.size(), 1u);
    EXPECT_EQ(copier->Rows[0].Identifier, TestIdentity("HOST-L"));

    host->Leave();
    ASSERT_TRUE(Serve(*listener, {}, [&] { return listener->HeardGone(row.Instance, TestIdentity("HOST-L")); }));
    copier->Register(copy);
    ASSERT_TRUE(Requery(*copier, {}));
    EXPECT_TRUE(copier->Rows.empty());

    auto back = Raw("127.0.0.132", "HOST-L");
    back->Register(row);
    ASSERT_TRUE(Requery(*back, {}));
    ASSERT_EQ(back->Rows.size(), 1u);
    EXPECT_EQ(back->Rows[0].Identifier, TestIdentity("HOST-L"));
    EXPECT_STREQ(back->Rows[0].HostText, "127.0.0.132");

    copier->Leave();
    ASSERT_TRUE(Requery(*listener, {}));
    EXPECT_EQ(listener->HostsGone.size(), 1u);
    EXPECT_EQ(listener->Rows.size(), 1u);
}

// "Host gone" drops the browser's row of that listed identifier and session only: the leaving of a
// host that shares a session GUID with another row takes only its own. An earlier master's message
// (the GUID alone) drops the row of that session; one of another size, or without an identifier,
// drops nothing; a favourite's row stays, unreachable.
TEST_F(Master, AHostGoneDropsOnlyTheRowOfItsIdentifierAndSession)
{
    auto browser = NewClient("ID-BROWSER");
    browser->LastSources = BrowseInternet;
    auto row = [](const char* identifier, uint8_t session) {
        HostInfo h = ulvax::test::MasterRow(identifier);
        h.Instance.fill(session);
        h.Port = 9;
        return h;
    };
    for (const HostInfo& h : {row("HOST-REAL", 1), row("HOST-COPY", 1), row("HOST-OTHER", 2)})
        browser->AddHost(1, h, NeverTime);
    ASSERT_EQ(browser->HostCount(), 3u);
    auto rows = [&] {
        std::set<std::string> ids;
        for (const HostEntry& e : browser->Hosts())
            ids.insert(e.Info.Identifier);
        return ids;
    };
    GMasterClient master;
    auto gone = [&](const std::string& identifier, uint8_t session, size_t size) {
        std::vector<uint8_t> m(size, 0);
        m[0] = uint8_t(mastermsg::HostGone);
        m[1] = uint8_t(mastermsg::HostGone >> 8);
        std::fill(m.begin() + 2, m.begin() + std::min<size_t>(18, size), session);
        if (size > 18)
            std::memcpy(m.data() + 18, identifier.data(), std::min(identifier.size(), size - 18));
        master.OnAppMessage(m.data(), m.size());
    };
    const std::string real = TestIdentity("HOST-REAL"), other = TestIdentity("HOST-OTHER");

    gone(TestIdentity("HOST-COPY"), 1, mastermsg::HostGoneSize);
    EXPECT_EQ(rows(), (std::set<std::string>{real, other}));
    gone(other, 1, mastermsg::HostGoneSize);  // not its session
    gone("", 2, mastermsg::HostGoneSize);  // no identifier
    gone(other, 2, mastermsg::HostGoneSize - 1);
    gone(other, 2, mastermsg::HostGoneSize + 1);
    gone(std::string(30, 'A'), 2, mastermsg::HostGoneSize);  // not ended inside its field
    EXPECT_EQ(rows(), (std::set<std::string>{real, other}));
    gone("", 2, mastermsg::HostGoneSessionOnlySize);
    EXPECT_EQ(rows(), (std::set<std::string>{real}));

    browser->LastSources = BrowseFavourites;
    gone(real, 1, mastermsg::HostGoneSize);
    ASSERT_EQ(browser->HostCount(), 1u);
    EXPECT_EQ(browser->Hosts()[0].Reachable, 0);
}

// A host that comes back on a new connection while its earlier one is still listed (back from a
// stall, or a restart, before the master noticed) is listed there at once: the earlier connection
// gives way, browsers hear that its session's row went, and its leaving later takes nothing away.
TEST_F(Master, AHostBackOnANewConnectionIsListedThereAtOnce)
{
    auto listener = Raw("127.0.0.150", "ID-LISTENER");
    ASSERT_TRUE(Requery(*listener, {}));
    auto earlier = Raw("127.0.0.130", "HOST-BACK");
    const HostInfo first = ulvax::test::MasterRow("HOST-BACK");
    earlier->Register(first);
    ASSERT_TRUE(Serve(*earlier, {}, [&] { return Directory.HostCount() == 1; }));
    auto again = Raw("127.0.0.131", "HOST-BACK");
    HostInfo h = first;
    h.Instance[15] ^= 0xFF;  // a new session
    again->Register(h);
    ASSERT_TRUE(Requery(*again, {}));
    ASSERT_EQ(again->Rows.size(), 1u);
    EXPECT_STREQ(again->Rows[0].HostText, "127.0.0.131");
    EXPECT_EQ(again->Rows[0].Instance, h.Instance);
    EXPECT_EQ(again->Rows[0].Identifier, TestIdentity("HOST-BACK"));
    ASSERT_TRUE(Serve(*listener, {}, [&] { return listener->HeardGone(first.Instance, TestIdentity("HOST-BACK")); }));

    earlier->Leave();
    ASSERT_TRUE(Requery(*listener, {}));
    ASSERT_EQ(listener->Rows.size(), 1u);
    EXPECT_EQ(listener->Rows[0].Instance, h.Instance);
    EXPECT_FALSE(listener->HeardGone(h.Instance));
    EXPECT_EQ(listener->HostsGone.size(), 1u);
}

// Two servers holding one key (one settings file, or a key file copied): each registration of one
// takes the row from the other, and the master tells the connection that lost it, whose server says
// so on its terminal (and in its log) once for that takeover, with the master it happened on.
TEST_F(Master, TwoServersOfOneKeyAreEachToldOnceWhenTheOtherTakesTheirRow)
{
    auto one = Hosting("HOST-TWIN");
    ASSERT_TRUE(Pump({one.get()}, [&] { return Directory.HostCount() == 1; }));
    NetReportToOutput = true;
    testing::internal::CaptureStdout();
    auto two = Hosting("HOST-TWIN");
    const bool oneTold = Pump({one.get(), two.get()}, [&] { return one->Master->TakeoversTold == 1; });
    // The same notice again (a master that repeats itself) is not told twice.
    std::vector<uint8_t> again = {uint8_t(mastermsg::ListingTaken), uint8_t(mastermsg::ListingTaken >> 8)};
    again.resize(mastermsg::ListingTakenSize, 0);
    std::memcpy(again.data() + 2, one->Identity.data(), one->Identity.size());
    one->Master->OnAppMessage(again.data(), again.size());
    Frames({one.get(), two.get()}, 20);
    const int oneAfterFirst = one->Master->TakeoversTold, twoAfterFirst = two->Master->TakeoversTold;
    // The first registers again (as every minute): the row is its own again, and the second is told.
    one->RegisterWithMaster();
    const bool twoTold = Pump({one.get(), two.get()}, [&] { return two->Master->TakeoversTold == 1; });
    Frames({one.get(), two.get()}, 20);
    const std::string out = testing::internal::GetCapturedStdout();
    NetReportToOutput = false;
    ASSERT_TRUE(oneTold) << out;
    ASSERT_TRUE(twoTold) << out;
    EXPECT_EQ(oneAfterFirst, 1);
    EXPECT_EQ(twoAfterFirst, 0) << "the server that took the row is told nothing";
    EXPECT_EQ(one->Master->TakeoversTold, 1);
    const std::string line = "Network: another server with this server's key (" + one->Identity +
                             ") registered with the master server 127.0.0.1:" + std::to_string(Directory.Port()) +
                             " and took this server's row there";
    size_t lines = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << out;
    EXPECT_NE(out.find("give each server its own settings file"), std::string::npos) << out;

    // A browser's connection takes no such notice for a host, and its connection asks neither server
    // (in the same process) to register: the row stays the first's, and the browser keeps listing it.
    auto browser = NewClient("ID-BROWSER");
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    ASSERT_TRUE(Pump({one.get(), two.get(), browser.get()}, [&] { return browser->HostCount() == 1; }));
    browser->Master->OnAppMessage(again.data(), again.size());
    EXPECT_EQ(browser->Master->TakeoversTold, 0);
    Frames({one.get(), two.get(), browser.get()}, 50);
    EXPECT_EQ(one->Master->TakeoversTold, 1);
    EXPECT_EQ(two->Master->TakeoversTold, 1);
    ASSERT_EQ(browser->HostCount(), 1u);
    EXPECT_EQ(browser->Hosts()[0].Port, one->Net.Port());
}

// Line breaks and control characters in a host's texts: the master stores them as blanks, and the
// browser shows them as blanks whether the row comes from the master or from the local network.
TEST_F(Master, AHostsTextsAreListedAndShownWithoutControlCharacters)
{
    std::strcpy(Settings.Multiplay_HostName, "Evil\tHost\x1b[31m");
    std::strcpy(Settings.Multiplay_HostDescr, "desc\r\nmaster: forged line\a");
    auto real = Hosting("HOST-TEXT");
    ASSERT_TRUE(Pump({real.get()}, [&] { return Directory.HostCount() == 1; }));
    // A raw host with control characters in every text it registers.
    auto raw = Raw("127.0.0.140", "HOST-RAW");
    HostInfo h = ulvax::test::MasterRow("HOST-RAW");
    std::strcpy(h.HostName, "a\nb");
    std::strcpy(h.HostDescr, "c\rd\x7F");
    std::strcpy(h.ModName, "e\x01");
    std::strcpy(h.GameType, "\x1b[2Jf");
    std::strcpy(h.GameName, "g\vh");
    raw->Register(h);
    ASSERT_TRUE(Serve(*raw, {real.get()}, [&] { return Directory.HostCount() == 2; }));

    ASSERT_TRUE(Requery(*raw, {real.get()}));
    ASSERT_EQ(raw->Rows.size(), 2u);
    for (const HostInfo& row : raw->Rows) {
        if (row.Instance == real->Published.Instance) {
            EXPECT_STREQ(row.HostName, "Evil Host [31m");
            EXPECT_STREQ(row.HostDescr, "desc  master: forged line ");
        } else {
            EXPECT_STREQ(row.HostName, "a b");
            EXPECT_STREQ(row.HostDescr, "c d ");
            EXPECT_STREQ(row.ModName, "e ");
            EXPECT_STREQ(row.GameType, " [2Jf");
            EXPECT_STREQ(row.GameName, "g h");
        }
    }

    auto browser = NewClient("ID-BROWSER");
    auto expectPlain = [&] {
        for (const HostEntry& e : browser->Hosts())
            for (const char* text :
                 {e.Info.HostName, e.Info.HostDescr, e.Info.ModName, e.Info.GameType, e.Info.GameName})
                EXPECT_FALSE(HasControl(text)) << text;
    };
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return browser->HostCount() == 2; }));
    expectPlain();

    // The same server's answer on the local network.
    browser->EnumPort = uint16_t(real->Net.Port());
    ASSERT_TRUE(browser->BrowseHosts(BrowseLocal, true));
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] { return browser->HostCount() == 1; }));
    const HostEntry local = browser->Hosts()[0];
    EXPECT_STREQ(local.Info.HostDescr, "desc  master: forged line ");
    EXPECT_EQ(local.Info.Identifier, TestIdentity("HOST-TEXT"));  // kept as the master lists it
    expectPlain();
}

// A running server registers again every minute and stays listed; a host that stops is let go after
// the master's HostRefresh, browsers hear it is gone, and the game's server registers anew.
TEST_F(Master, AServerThatRegistersAgainStaysListedAndOneThatStopsIsLetGo)
{
    auto real = Hosting("HOST-ALIVE");
    ASSERT_TRUE(Pump({real.get()}, [&] { return Directory.HostCount() == 1; }));
    auto listener = Raw("127.0.0.150", "ID-LISTENER", {real.get()});
    ASSERT_TRUE(Requery(*listener, {real.get()}));

    // 150 s later its minute is up: it registers again (with a text the list then shows).
    Later += 150;
    SetField(real->Published.HostDescr, "registered again");
    real->Master->RefreshTimer = 0.0f;
    bool renewed = false;
    for (int i = 0; i < 4 && !renewed; ++i) {
        Frames({real.get()}, 10);
        ASSERT_TRUE(Requery(*listener, {real.get()}));
        renewed = listener->Rows.size() == 1 && std::strcmp(listener->Rows[0].HostDescr, "registered again") == 0;
    }
    ASSERT_TRUE(renewed);
    Later += 100;  // 250 s after its first registration, 100 s after the last
    Directory.Tick();
    Frames({real.get()}, 10);
    EXPECT_EQ(Directory.HostCount(), 1u);
    EXPECT_TRUE(listener->HostsGone.empty());

    // Past HostRefresh without registering: let go, and browsers told.
    Later += 200;
    Directory.Tick();
    EXPECT_TRUE(Serve(*listener, {real.get()}, [&] { return listener->HeardGone(real->Published.Instance); }));
    // The server's master client connects again and registers anew.
    EXPECT_TRUE(Pump({real.get()}, [&] { return Directory.HostCount() == 1; }));
}

// A host that finds the master full (its address holds MaxPerAddress connections) is refused, runs
// on unlisted, tries again every RetrySeconds and registers once there is room.
TEST_F(Master, AHostThatFindsTheMasterFullRegistersOnceThereIsRoom)
{
    std::vector<std::unique_ptr<MasterPeer>> fill;
    for (int i = 0; i < MasterServer::MaxPerAddress; ++i)
        fill.push_back(Raw("127.0.0.1", ("FILL-" + std::to_string(i)).c_str()));
    auto serviceFill = [&] {
        for (auto& f : fill)
            f->Service();
    };
    auto host = Hosting("HOST-WAITS");
    ASSERT_TRUE(Pump({host.get()}, [&] {
        serviceFill();
        return host->Master->State == GMasterClient::Waiting && host->Master->Timer > 2.0f;
    }));
    EXPECT_EQ(Directory.HostCount(), 0u);
    EXPECT_TRUE(host->Net.IsHosting());

    fill.back()->Leave();
    EXPECT_TRUE(Pump({host.get()}, [&] {
        serviceFill();
        return Directory.HostCount() == 1;
    }));
}

// A listed host whose search answer names another server's identity (that server gone from the list)
// and copies its texts: the browser's row keeps the host's own identity, no row shows the other
// server's, and a join sends the host the player's identifier for the host's own key.
TEST_F(Master, AHostsAnswerNamingAnotherServerNeverRenamesItsRow)
{
    for (size_t i = 0; i < sizeof Settings.Multiplay_PlayerKey; ++i)
        Settings.Multiplay_PlayerKey[i] = uint8_t(0x30 + i);
    auto real = Hosting("HOST-REAL");
    auto fake = Hosting("HOST-FAKE");
    ASSERT_TRUE(Pump({real.get(), fake.get()}, [&] { return Directory.HostCount() == 2; }));
    const platform::crypto::PublicKey realKey = real->Key->Public();
    real.reset();
    ASSERT_TRUE(Pump({fake.get()}, [&] { return Directory.HostCount() == 1; }));
    // The fake's search answer now names the real server.
    fake->Identity = TestIdentity("HOST-REAL");
    std::strcpy(Settings.Multiplay_HostDescr, "DESC OF THE REAL SERVER");
    fake->SetApplicationDesc();

    auto browser = std::make_unique<GClient>();
    browser->FavouritesPath = Dir + FavouritesFileName;
    ASSERT_TRUE(browser->Init());
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    ASSERT_TRUE(Pump({fake.get(), browser.get()}, [&] {
        const auto hosts = browser->Hosts();
        return hosts.size() == 1 && hosts[0].Latency != 0;
    }));
    const HostEntry row = browser->Hosts()[0];
    EXPECT_EQ(row.Info.Identifier, TestIdentity("HOST-FAKE"));
    EXPECT_STREQ(row.Info.HostDescr, "DESC OF THE REAL SERVER") << "its answer was taken, for its own row";
    ASSERT_TRUE(row.Key.has_value());
    EXPECT_EQ(*row.Key, fake->Key->Public());

    std::strcpy(Settings.Multiplay_PlayerName, "Trusting");
    ASSERT_TRUE(browser->Connect(0, "", nullptr, 0));
    ASSERT_TRUE(
        Pump({fake.get(), browser.get()}, [&] { return browser->FindPlayer(browser->Own.PlayerId) != nullptr; }));
    const int index = fake->FindPlayerIndex(browser->Own.PlayerId);
    ASSERT_GE(index, 0);
    std::lock_guard<std::mutex> hold(fake->SessionLock);
    EXPECT_EQ(std::string(fake->Admission[index].Identifier),
              PlayerIdentifierFor(CurrentPlayerSecret(), fake->Key->Public()));
    EXPECT_NE(std::string(fake->Admission[index].Identifier), PlayerIdentifierFor(CurrentPlayerSecret(), realKey));
}

// Sixteen addresses list sixteen hosts each, as many as a browser's list holds, before a real server
// registers: a browser that had filled its places before the server came holds it once it asks
// again, and so does a new browser's first list (the master answered with the oldest connections
// first, and a full list took no new row).
TEST_F(Master, ARealServerIsInTheBrowsersListBesideSixteenAddressesThatListSixteenHostsEach)
{
    std::vector<std::unique_ptr<MasterPeer>> flood;
    auto serviceFlood = [&] {
        for (auto& f : flood)
            f->Service();
    };
    // A round of one connection per address at a time (an address has at most 8 on their way).
    for (int round = 0; round < 16; ++round) {
        for (int a = 0; a < 16; ++a)
            flood.push_back(std::make_unique<MasterPeer>(("127.0.96." + std::to_string(10 + a)).c_str(),
                                                         Directory.Port(), "FLOOD-" + std::to_string(round * 16 + a)));
        ASSERT_TRUE(Pump({}, [&] {
            serviceFlood();
            return std::all_of(flood.begin(), flood.end(), [](const auto& f) { return f->Welcome == 0; });
        }));
    }
    for (int i = 0; i < 256; ++i)
        flood[size_t(i)]->Register("FLOOD-" + std::to_string(i));
    ASSERT_TRUE(Pump({}, [&] {
        serviceFlood();
        return Directory.HostCount() == MaxHostEntries;
    }));

    auto browser = NewClient("ID-BROWSER");
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    ASSERT_TRUE(Pump({browser.get()}, [&] {
        serviceFlood();
        return browser->HostCount() == MaxHostEntries;
    }));
    auto real = Hosting("HOST-REAL");
    ASSERT_TRUE(Pump({real.get(), browser.get()}, [&] {
        serviceFlood();
        return Directory.HostCount() == MaxHostEntries + 1;
    }));
    auto lists = [&](GClient& c) {
        const auto hosts = c.Hosts();
        return std::any_of(hosts.begin(), hosts.end(), [&](const HostEntry& e) {
            return e.Info.Identifier == TestIdentity("HOST-REAL") && e.Port == real->Net.Port();
        });
    };
    EXPECT_FALSE(lists(*browser));
    // A full list that holds the real server.
    auto listsWhenFull = [&] {
        return Pump({real.get(), browser.get()}, [&] {
            serviceFlood();
            return browser->HostCount() == MaxHostEntries && lists(*browser);
        });
    };
    browser->RequestServerList();
    EXPECT_TRUE(listsWhenFull()) << "a full list asked again";

    browser.reset();
    browser = NewClient("ID-NEW-BROWSER");
    ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
    EXPECT_TRUE(listsWhenFull()) << "a browser's first list";
}
