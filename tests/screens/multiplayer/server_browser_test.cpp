// The server browser against a client of this process: rows follow the client's host list (kept in
// the order found, replaced, dropped with their selection), a server on 127.0.0.1 is found and joined
// by selection (with its password) or by a typed address, hosts of another version or modification and
// addresses that do not parse are refused with a message and nothing is sent, and the favourites view
// removes a row at once. After a join, a row that bears the joined server's name under another key is
// marked as another server, and its password prompt says so and holds no password typed for another
// row; a damaged file of the player's is told once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "basic/core/settings.h"
#include "game/network/host_info.h"
#include "game/network/listed_identifier.h"
#include "game/network/master_client.h"
#include "game/network/net_fixture.h"
#include "game/network/net_message.h"
#include "game/network/session_block.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/screen/gs_menu_base.h"
#include "newgui/windows/server_info_box.h"
#include "platform/system/settings_store.h"
#include "screens/multiplayer/browser/gsmp_server_browser.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"
#include "support/raw_challenge.h"
#include "support/test_paths.h"

namespace {

std::vector<std::string> BrowserTold;
int32_t RecordBrowserQuestion(const char* text, int32_t)
{
    BrowserTold.emplace_back(text ? text : "");
    return 1;
}

HostEntry Host(const char* key, const char* name, bool info = true)
{
    HostEntry e;
    SetField(e.Info.Identifier, key);
    SetField(e.Info.HostName, name);
    if (info) {
        e.Reachable = 1;
        e.Info.Version = GameVersion;
        SetField(e.Info.GameName, "Cinder Melee");
        SetField(e.Info.GameType, "Melee");
        SetField(e.Info.HostDescr, "a test host");
        e.Info.CurrentPlayers = 2;
        e.Info.MaxPlayers = 8;
        e.HostText = "10.0.0.7";
        e.Port = 2302;
        e.Latency = 35;
    }
    return e;
}

class ServerBrowser : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        SetSettingsPath((Dir + "settings.ini").c_str());
        Settings.Multiplay_HostEnumMode = 0;
        Settings.Multiplay_Password[0] = 0;
        BrowserTold.clear();
        CampaignAsk = RecordBrowserQuestion;
        GSMP_ServerBrowser::LastBrowsedView = -1;
    }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        SetSettingsPath(nullptr);
        NetFixture::TearDown();
    }
    std::unique_ptr<GClient> Client()
    {
        auto c = NewClient("CLIENT-ID");
        c->FavouritesPath = Dir + "favourites.dat";
        // The local search asks a port where nothing answers (a game of this machine may hold the
        // game port); a test that finds its server sets the server's port.
        c->EnumPort = 9;
        return c;
    }
    // Puts entries into the client's list as its network thread would.
    static void SetHosts(GClient& c, const std::vector<HostEntry>& hosts)
    {
        std::lock_guard<std::mutex> hold(c.HostLock);
        c.HostList = hosts;
        c.HostListChanged = true;
    }
    static ServerListItem* Row(GSMP_ServerBrowser& b, int i) { return static_cast<ServerListItem*>(b.mList->Item(i)); }
    static bool JoinShown(GSMP_ServerBrowser& b) { return b.mItems[0]->IsVisible(); }
};

TEST_F(ServerBrowser, RowsFollowTheHostListInTheOrderFoundAndLoseAHostThatLeft)
{
    auto client = Client();
    GSMP_ServerBrowser browser(nullptr);
    SetHosts(*client, {Host("KEY-A", "Alpha"), Host("KEY-B", "Bravo"), Host("KEY-C", "Charlie", false)});
    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(browser.mList->Count(), 3);
    EXPECT_EQ(Row(browser, 0)->mServerName, "Alpha");
    EXPECT_EQ(Row(browser, 0)->mGameName, "Cinder Melee");
    EXPECT_EQ(Row(browser, 0)->mCurrentPlayers, 2);
    EXPECT_EQ(Row(browser, 0)->mPing, 35);
    // A host without its information shows its name and the "not available" text, no key.
    EXPECT_EQ(Row(browser, 2)->mServerName, "Charlie");
    EXPECT_EQ(Row(browser, 2)->mGameName, Row(browser, 2)->mGameType);
    EXPECT_EQ(Row(browser, 2)->mPassword, 0);
    EXPECT_FALSE(JoinShown(browser));

    // A host whose information has not arrived cannot be joined; one with it can.
    browser.SelectHost("key-c");
    browser.OnUpdate(0.02f, true);
    EXPECT_FALSE(JoinShown(browser));
    browser.SelectHost("KEY-B");
    browser.OnUpdate(0.02f, true);
    EXPECT_TRUE(JoinShown(browser));
    EXPECT_STREQ(browser.mInfo->mBody.Text(), "a test host");

    // The list changes: Bravo leaves, Alpha gets a new name, Delta comes. Rows keep their order; the
    // selection goes with Bravo and joining is no longer offered.
    HostEntry renamed = Host("KEY-A", "Alpha Prime");
    SetHosts(*client, {Host("KEY-D", "Delta"), Host("KEY-C", "Charlie", false), renamed});
    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(browser.mList->Count(), 3);
    EXPECT_EQ(Row(browser, 0)->mServerName, "Alpha Prime");
    EXPECT_EQ(Row(browser, 1)->mServerName, "Charlie");
    EXPECT_EQ(Row(browser, 2)->mServerName, "Delta");
    EXPECT_TRUE(browser.mSelectedKey.empty());
    EXPECT_EQ(browser.FindSelected(), nullptr);
    EXPECT_FALSE(JoinShown(browser));
}

TEST_F(ServerBrowser, HostsThatCannotBeJoinedAreRefusedWithAMessageAndNothingIsSent)
{
    Settings.Misc_GameName[0] = 0;
    HostEntry older = Host("KEY-OLD", "Old");
    older.Info.Version = GameVersion - 1;
    HostEntry modded = Host("KEY-MOD", "Modded");
    SetField(modded.Info.ModName, "Drift Wars");
    // A favourite whose server has not answered (not running, or under another key) shows no game
    // version: a double click on its row joins nothing and says so, not that the version differs.
    const HostEntry silent = Host("KEY-SILENT", "Silent", false);
    struct Case {
        const char* key;
        std::string message;
    };
    const Case cases[] = {
        {"KEY-OLD", "The server is run by a different game version, please use the latest update both for the "
                    "client and the server."},
        {"KEY-MOD", "The selected server needs the modification \"Drift Wars\""},
        {"KEY-SILENT", "The server has not answered: it is not running now, or not under the identity this row "
                       "keeps."},
    };
    auto client = Client();
    GSMP_ServerBrowser browser(nullptr);
    SetHosts(*client, {older, modded, silent});
    browser.OnUpdate(0.02f, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        BrowserTold.clear();
        browser.SelectHost(c.key);
        browser.Connect();
        ASSERT_EQ(BrowserTold.size(), 1u);
        EXPECT_EQ(BrowserTold[0], c.message);
        EXPECT_EQ(client->ConnState, ConnIdle);
    }
}

TEST_F(ServerBrowser, ALocalServerIsFoundAndJoinedWithItsPassword)
{
    std::strcpy(Settings.Multiplay_HostPassword, "ember");
    auto server = StartServer();
    auto client = Client();
    client->EnumPort = uint16_t(server->Net.Port());
    GSMP_ServerBrowser browser(nullptr);
    ASSERT_TRUE(Pump({server.get(), client.get()}, [&] {
        browser.OnUpdate(0.02f, true);
        return browser.mList->Count() == 1 && Row(browser, 0)->InfoPresent();
    }));
    ServerListItem* row = Row(browser, 0);
    EXPECT_EQ(row->mServerName, "Loop Host");
    EXPECT_EQ(row->mPassword, 1);
    // A click selects the row; the password field shows, and joining waits for a password.
    row->OnPress(GuiButtonLeft, 0);
    browser.OnUpdate(0.02f, true);
    // Rows are kept under the server's identity (the digest of the key its answer proved), which the
    // info box shows beside its address.
    const std::string identity = ListedIdentifier(ulvax::test::TestKey("HOST-ID").Public());
    EXPECT_EQ(browser.mSelectedKey, identity);
    EXPECT_NE(std::string(browser.mInfo->mPrefix.Text())
                  .find("127.0.0.1:" + std::to_string(server->Net.Port()) + "  " + identity),
              std::string::npos)
        << browser.mInfo->mPrefix.Text();
    EXPECT_TRUE(WidgetShown(browser.mPassword));
    EXPECT_FALSE(JoinShown(browser));
    browser.mPassword->SetText("ember");
    browser.OnUpdate(0.02f, true);
    EXPECT_TRUE(JoinShown(browser));

    std::strcpy(Settings.Multiplay_PlayerName, "Kestrel");
    browser.OnMenuItem(0);
    EXPECT_TRUE(BrowserTold.empty());
    EXPECT_STREQ(Settings.Multiplay_Password, "ember");
    EXPECT_TRUE(Pump({server.get(), client.get()}, [&] {
        const PlayerSlot* own = client->FindPlayer(client->Own.PlayerId);
        return own && std::strcmp(own->Name, "Kestrel") == 0;
    }));
}

// The player joins a server from its row, with its password. Later a row of the same name (in other
// letter case) under another key stands beside the server's own: it is marked, its password prompt
// says so and holds no password typed for another row, and joining waits for one typed for it.
TEST_F(ServerBrowser, ARowThatCopiesAJoinedServersNameIsMarkedAndItsPasswordPromptSaysSo)
{
    std::strcpy(Settings.Multiplay_HostPassword, "ember");
    auto server = StartServer();
    auto client = Client();
    client->KnownServersPath = Dir + KnownServersFileName;
    client->EnumPort = uint16_t(server->Net.Port());
    HostEntry joined;
    {
        GSMP_ServerBrowser browser(nullptr);
        ASSERT_TRUE(Pump({server.get(), client.get()}, [&] {
            browser.OnUpdate(0.02f, true);
            return browser.mList->Count() == 1 && Row(browser, 0)->InfoPresent();
        }));
        joined = Row(browser, 0)->mHost;
        EXPECT_EQ(Row(browser, 0)->mRecognition.Standing, RowStanding::Unknown);
        browser.SelectHost(joined.Info.Identifier);
        EXPECT_FALSE(WidgetShown(browser.mPasswordWarning));
        browser.mPassword->SetText("ember");
        browser.OnMenuItem(0);
        ASSERT_TRUE(Pump({server.get(), client.get()}, [&] { return client->FindPlayer(client->Own.PlayerId); }));
    }
    client->Leave();

    HostEntry copy = joined;
    SetField(copy.Info.Identifier, ListedIdentifier(ulvax::test::TestKey("LOOKALIKE").Public()).c_str());
    SetField(copy.Info.HostName, "LOOP HOST");
    copy.Port = 46072;
    GSMP_ServerBrowser browser(nullptr);
    SetHosts(*client, {joined, copy});
    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(browser.mList->Count(), 2);
    ServerListItem* own = Row(browser, 0);
    ServerListItem* other = Row(browser, 1);
    EXPECT_EQ(own->mRecognition.Standing, RowStanding::Known);
    EXPECT_TRUE(own->mWarning.empty());
    ASSERT_TRUE(other->IsOtherServer());
    EXPECT_EQ(other->mWarning, TextTable.Get("mpcap_sb_OtherServer"));
    EXPECT_EQ(other->mServerName, "LOOP HOST") << "the name is shown as its host gives it";

    // The server joined: the box says so; its password is typed and joining is offered.
    browser.SelectHost(joined.Info.Identifier);
    EXPECT_NE(std::string(browser.mInfo->mPrefix.Text()).find(TextTable.Find("mpcap_sb_JoinedBefore")),
              std::string::npos)
        << browser.mInfo->mPrefix.Text();
    browser.mPassword->SetText("ember");
    browser.OnUpdate(0.02f, true);
    EXPECT_TRUE(JoinShown(browser));
    EXPECT_FALSE(WidgetShown(browser.mPasswordWarning));

    // The copy: its prompt says it is not the server joined before, and the password typed is gone.
    other->OnPress(GuiButtonLeft, 0);
    browser.OnUpdate(0.02f, true);
    EXPECT_TRUE(WidgetShown(browser.mPassword));
    EXPECT_STREQ(browser.mPassword->Text().Text(), "");
    EXPECT_FALSE(JoinShown(browser));
    ASSERT_TRUE(WidgetShown(browser.mPasswordWarning));
    EXPECT_STREQ(browser.mPasswordWarning->mText.Text(), TextTable.Get("mpcap_sb_OtherServer"));
    const std::string box = browser.mInfo->mPrefix.Text();
    EXPECT_NE(box.find(TextTable.Get("mpcap_sb_OtherServer")), std::string::npos) << box;
    EXPECT_NE(box.find(std::string("\"Loop Host\" ") + joined.Info.Identifier), std::string::npos) << box;
    EXPECT_NE(box.find(copy.Info.Identifier), std::string::npos) << box;
    // A double click joins at once: with no password, not with the one typed for the server joined.
    other->OnDoubleClick(GuiButtonLeft, 0);
    EXPECT_NE(client->ConnState, ConnIdle);
    EXPECT_TRUE(client->Password.empty());
    EXPECT_STREQ(Settings.Multiplay_Password, "");
    client->Leave();

    // Back to the server joined: its prompt holds no warning.
    own->OnPress(GuiButtonLeft, 0);
    EXPECT_FALSE(WidgetShown(browser.mPasswordWarning));
}

// The player's list of servers joined is damaged: the browser tells him where it was set aside, once.
TEST_F(ServerBrowser, ADamagedFileOfThePlayersIsToldOnce)
{
    auto client = Client();
    client->KnownServersPath = Dir + KnownServersFileName;
    std::ofstream(client->KnownServersPath, std::ios::binary) << "damaged";
    client->LoadPlayerFiles();
    GSMP_ServerBrowser browser(nullptr);
    browser.OnUpdate(0.02f, true);
    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(BrowserTold.size(), 1u);
    EXPECT_NE(BrowserTold[0].find(client->KnownServersPath + ".damaged"), std::string::npos) << BrowserTold[0];
    EXPECT_TRUE(std::filesystem::exists(client->KnownServersPath + ".damaged"));
}

TEST_F(ServerBrowser, ATypedAddressIsJoinedAndOneThatDoesNotParseIsRefused)
{
    auto server = StartServer();
    auto client = Client();
    GSMP_ServerBrowser browser(nullptr);
    SetHosts(*client, {Host("KEY-A", "Alpha")});
    browser.OnUpdate(0.02f, true);
    Settings.Multiplay_DirectPort = 0;  // no port typed before
    EXPECT_TRUE(browser.OnTextCommand("ip"));
    EXPECT_FALSE(browser.OnTextCommand("ipx"));
    EXPECT_TRUE(browser.mDirect);
    EXPECT_EQ(browser.mView, 1);
    EXPECT_EQ(browser.mPort->Value(), 2302) << "the default game port";
    EXPECT_STREQ(browser.mPort->Text().Text(), "2302");
    browser.OnUpdate(0.02f, true);
    EXPECT_TRUE(JoinShown(browser));

    // Addresses that are not four numbers of 0 to 255, an empty one (which must not fall back to a
    // listed host) and a port out of range: a message, nothing stored, no connection.
    std::strcpy(Settings.Multiplay_DirectIP, "kept");
    for (const auto& [address, port] : std::vector<std::pair<const char*, int>>{{"", 2302},
                                                                                {"10.0.0", 2302},
                                                                                {"10.0.0.256", 2302},
                                                                                {"1..2.3", 2302},
                                                                                {"10-0-0-1", 2302},
                                                                                {"127.0.0.1", 70000}}) {
        SCOPED_TRACE(std::string(address) + ":" + std::to_string(port));
        BrowserTold.clear();
        browser.mAddress->SetText(address);
        browser.mPort->SetValue(port);
        browser.mPort->SetText(std::to_string(port).c_str());
        browser.Connect();
        ASSERT_EQ(BrowserTold.size(), 1u);
        EXPECT_EQ(BrowserTold[0], "Invalid IP address or port");
        EXPECT_EQ(client->ConnState, ConnIdle);
        EXPECT_STREQ(Settings.Multiplay_DirectIP, "kept");
    }
    // The address field takes only digits, "-" and ".", fifteen at most.
    browser.mAddress->SetText("");
    for (const char* c = "12a7.0.0.1:99999999"; *c; ++c)
        browser.mAddress->InsertChar(uint8_t(*c));
    EXPECT_STREQ(browser.mAddress->Text().Text(), "127.0.0.1999999");

    BrowserTold.clear();
    std::strcpy(Settings.Multiplay_PlayerName, "Osprey");
    browser.mAddress->SetText("127.0.0.1");
    browser.mPort->SetValue(int(server->Net.Port()));
    browser.Connect();
    EXPECT_TRUE(BrowserTold.empty()) << BrowserTold[0];
    EXPECT_STREQ(Settings.Multiplay_DirectIP, "127.0.0.1");
    EXPECT_EQ(Settings.Multiplay_DirectPort, int(server->Net.Port()));
    EXPECT_TRUE(Pump({server.get(), client.get()}, [&] {
        const PlayerSlot* own = client->FindPlayer(client->Own.PlayerId);
        return own && std::strcmp(own->Name, "Osprey") == 0;
    }));
}

TEST_F(ServerBrowser, FavouritesAreAddedFromTheInternetViewAndRemovedAtOnce)
{
    auto client = Client();
    GSMP_ServerBrowser browser(nullptr);
    browser.SetView(1);
    EXPECT_EQ(Settings.Multiplay_HostEnumMode, 1);
    SetHosts(*client, {Host("KEY-A", "Alpha"), Host("KEY-B", "Bravo")});
    browser.OnUpdate(0.02f, true);
    browser.SelectHost("KEY-B");
    EXPECT_TRUE(browser.mItems[2]->IsVisible());
    browser.OnMenuItem(2);
    EXPECT_TRUE(client->IsFavourite(Host("KEY-B", "Bravo")));
    // Once a favourite, the selected host offers nothing to add.
    browser.SelectHost("KEY-B");
    EXPECT_FALSE(browser.mItems[2]->IsVisible());

    // The favourites view lists it at once; removing it drops its row and the selection.
    browser.SetView(2);
    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(browser.mList->Count(), 1);
    EXPECT_EQ(Row(browser, 0)->mServerName, "Bravo");
    browser.SelectHost("KEY-B");
    EXPECT_TRUE(browser.mItems[2]->IsVisible());
    browser.OnMenuItem(2);
    EXPECT_EQ(browser.mList->Count(), 0);
    EXPECT_TRUE(browser.mSelectedKey.empty());
    EXPECT_FALSE(client->IsFavourite(Host("KEY-B", "Bravo")));
}

TEST_F(ServerBrowser, TheViewBrowsedLastContinuesAndRefreshRestarts)
{
    auto client = Client();
    {
        GSMP_ServerBrowser first(nullptr);
        SetHosts(*client, {Host("KEY-A", "Alpha")});
        first.OnUpdate(0.02f, true);
        EXPECT_EQ(first.mList->Count(), 1);
    }
    // A new browser on the same view keeps the client's list; Refresh empties it.
    GSMP_ServerBrowser browser(nullptr);
    EXPECT_EQ(client->HostCount(), 1u);
    EXPECT_EQ(browser.mList->Count(), 1);
    browser.OnMenuItem(1);
    EXPECT_EQ(client->HostCount(), 0u);
    browser.OnUpdate(0.02f, true);
    EXPECT_EQ(browser.mList->Count(), 0);
}

// The master server's answer is one message per server. Thousands of them fill the list up to its
// cap and no further; answers whose description does not fit its fields (a text running past its
// field, a cut-off message, one byte too many) are dropped, and one whose texts carry control and
// high bytes is listed as sent. The browser shows what the client keeps, and a join is offered for
// a listed server.
TEST_F(ServerBrowser, AMasterListOfThousandsWithBrokenEntriesFillsTheListUpToItsCap)
{
    std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
    Settings.Multiplay_MasterServerPort = 9;  // nobody: the master connection is fed by hand
    auto client = Client();
    GSMP_ServerBrowser browser(nullptr);
    browser.SetView(1);
    ASSERT_NE(client->Master, nullptr);
    auto message = [](const HostInfo& info) {
        std::vector<uint8_t> m = {uint8_t(mastermsg::Host), uint8_t(mastermsg::Host >> 8), 0};
        WriteHostInfo(info, m, uint8_t(info.Port));
        return m;
    };
    auto info = [](int n) {
        HostInfo h;
        std::snprintf(h.Identifier, sizeof h.Identifier, "MASTER-%05d", n);
        std::snprintf(h.HostName, sizeof h.HostName, "Far Host %d", n);
        std::strcpy(h.HostText, "127.0.0.1");
        h.Port = 9;
        h.Version = GameVersion;
        h.MaxPlayers = 8;
        return h;
    };
    // Broken answers first, so that none of them can hide behind a full list.
    {
        std::vector<uint8_t> m = message(info(0));
        std::vector<uint8_t> cut(m.begin(), m.end() - 1);
        client->Master->OnAppMessage(cut.data(), cut.size());
        std::vector<uint8_t> longer = m;
        longer.push_back(0);
        client->Master->OnAppMessage(longer.data(), longer.size());
        client->Master->OnAppMessage(m.data(), 3);
        // The host name's text runs on into the next field: no terminator inside its 31 bytes.
        std::vector<uint8_t> wire;
        WriteHostInfo(info(0), wire, 0);
        NetScramble(wire.data(), wire.size());
        const char name[] = "Far Host 0";
        const auto at = std::search(wire.begin(), wire.end(), name, name + sizeof name - 1);
        ASSERT_NE(at, wire.end());
        wire.insert(at, 40, 'R');
        NetScramble(wire.data(), wire.size());
        std::vector<uint8_t> r = {uint8_t(mastermsg::Host), uint8_t(mastermsg::Host >> 8), 0};
        r.insert(r.end(), wire.begin(), wire.end());
        client->Master->OnAppMessage(r.data(), r.size());
    }
    EXPECT_EQ(client->HostCount(), 0u);
    // A listed server whose texts hold control and high bytes: shown on one line, the control
    // characters as blanks.
    HostInfo odd = info(1);
    const char oddName[] = "\x01\x1b[2J\xff\xfe\\c9";
    std::memcpy(odd.HostName, oddName, sizeof oddName);
    std::memset(odd.HostDescr, '\x7f', sizeof odd.HostDescr - 1);
    std::vector<uint8_t> m = message(odd);
    client->Master->OnAppMessage(m.data(), m.size());
    for (int n = 2; n <= 3000; ++n) {
        m = message(info(n));
        client->Master->OnAppMessage(m.data(), m.size());
    }
    const uint8_t end[2] = {uint8_t(mastermsg::ListEnd), uint8_t(mastermsg::ListEnd >> 8)};
    client->Master->OnAppMessage(end, sizeof end);
    EXPECT_EQ(client->HostCount(), MaxHostEntries);

    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(browser.mList->Count(), int(MaxHostEntries));
    EXPECT_EQ(Row(browser, 0)->mServerName, "  [2J\xff\xfe\\c9");
    EXPECT_EQ(Row(browser, 1)->mServerName, "Far Host 2");
    EXPECT_EQ(Row(browser, int(MaxHostEntries) - 1)->mServerName, "Far Host " + std::to_string(MaxHostEntries));
    browser.SelectHost(odd.Identifier);
    browser.OnUpdate(0.02f, true);
    EXPECT_TRUE(JoinShown(browser));
    EXPECT_EQ(std::string(browser.mInfo->mBody.Text()), std::string(sizeof odd.HostDescr - 1, ' '));
}

}  // namespace
