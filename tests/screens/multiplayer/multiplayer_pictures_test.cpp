// Pictures of the multiplayer screens at 1024 x 768 in the data set's textures, texts and fonts, with
// sessions of this process behind them: the server browser with its hosts listed and one selected,
// the start-server screen, the game options with the ship and device type pop-up open, the lobby
// with its players, ship types, waiting ships and the game's kills limit, and the results of a
// finished two-team game with the team that reached the limit and both sort buttons captioned (the ship configuration's picture is in ship_config_picture_test). The
// suite's cases share one window and drawing device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "game/network/listed_identifier.h"
#include "game/network/net_fixture.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"
#include "platform/gfx/gfx_image.h"
#include "platform/system/settings_store.h"
#include "platform/window/system_window.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/multiplayer/browser/gsmp_server_browser.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/games/ship_dev_type_popup.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/results/game_results_popup.h"
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"
#include "screens/multiplayer/ship_config/ship_config_cards.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "support/png_image.h"
#include "support/raw_challenge.h"
#include "support/test_paths.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr int Width = 1024, Height = 768;

class PictureQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

HostEntry Host(const char* key, const char* name, const char* game, int players, int ping, bool password)
{
    HostEntry e;
    SetField(e.Info.Identifier, key);
    SetField(e.Info.HostName, name);
    e.Reachable = 1;
    e.Info.Version = GameVersion;
    SetField(e.Info.GameName, game);
    SetField(e.Info.GameType, "mp_type_melee");
    SetField(e.Info.HostDescr, "Captains welcome; the drift is cold tonight.");
    e.Info.CurrentPlayers = uint32_t(players);
    e.Info.MaxPlayers = 8;
    e.Info.PasswordRequired = password ? 1 : 0;
    e.Latency = uint32_t(ping);
    return e;
}

ServerInfo TwoTeamGame()
{
    ServerInfo g;
    g.Name = "ember_duel";
    std::strcpy(g.Desc.GameName, "Ember Duel");
    std::strcpy(g.Desc.GameType, "mp_type_melee");
    g.Desc.StarredKeys = 0xFFFFFFFF;
    g.Desc.PrepareTime = 30;
    g.Desc.Duration = 1200;
    g.Desc.JumpInTime = NeverTime;
    g.Desc.WinningCondition = 1;  // the kills limit
    g.Desc.WinningConditionParam = 4;
    for (int t = 1; t <= 2; ++t) {
        TeamDesc& team = g.Desc.Teams[t];
        team.Number = t;
        team.Race = t;
        team.MaxShips = 6;
        team.AvailShipValue = 800;
        team.CommandPanel = 1;
        team.TeamChangeEnabled = 20;
        team.ShipTypeCount = 3;
        team.ShipTypes[0] = 1;
        team.ShipTypes[1] = 2;
        team.ShipTypes[2] = 4;
        team.DevTypeStock[30] = 4;
        team.DevTypeStock[20] = 2;
    }
    std::strcpy(g.Desc.Teams[1].Name, "Ember");
    std::strcpy(g.Desc.Teams[2].Name, "Ash");
    return g;
}

class MultiplayerPictures : public NetFixture {
protected:
    // The hosting player takes its slot in the server's first frames after it knows its own ID; a
    // client joining in the same frame would take the first slot, and the lobby lists a team's players
    // in the order of their slots. The pictures wait for the host's slot first.
    static bool HostHoldsItsSlot(GServer& server)
    {
        return Pump({&server}, [&] { return server.FindPlayer(server.Own.PlayerId) != nullptr; });
    }

    // One window and device for the suite, the data set's universe and texts on the source folder,
    // the GUI textures and fonts as the build draws them.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass("UlvaxMpPictures", DefaultWindowProcedure);
        Window =
            SystemWindow::Create("UlvaxMpPictures", "pictures", WindowStyle::Overlapped, 0, 0, Width, Height, false);
        ASSERT_NE(Window, nullptr);
        SavedChain = PackChain;
        Chain = new PackFile;
        Chain->Open(nullptr, "ulvax");
        Chain->Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackChain = Chain;
        Device = new DSpace;
        DS = Device;
        ASSERT_TRUE(Device->Create(Window, 0, Width, Height, DM_WINDOW, true));
        Device->ManagedPool = true;
        Device->TexQuality = 2;
        Device->TextureBudget = 128 << 20;
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/",
                      (ulvax::test::BinaryDir() / "generated-data" / "textures").string().c_str());
        GuiRender::Create();
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        TextTable.Clear();
        LoadTextFolders(0);
        TheWorld = new Universe;
        TheUniverse = TheWorld;
        ASSERT_TRUE(TheWorld->Load());
        GuiLoadResources();
    }
    static void TearDownTestSuite()
    {
        GuiFreeResources();
        delete TheWorld;
        TheWorld = nullptr;
        TheUniverse = nullptr;
        TextTable.Clear();
        Constants::Clear();
        GuiRender::Destroy();
        if (Device) {
            for (uint32_t stage = 0; stage < 8; ++stage)
                Device->SetTexture(stage, nullptr);
            Device->Device->SetStreamSource(0, nullptr, 0, 0);
            Device->Device->SetIndices(nullptr);
            Device->Destroy();
            delete Device;
        }
        Device = nullptr;
        DS = nullptr;
        PackChain = SavedChain;
        delete Chain;
        Chain = nullptr;
        delete Window;
        Window = nullptr;
    }
    void SetUp() override
    {
        NetFixture::SetUp();
        SetSettingsPath((Dir + "settings.ini").c_str());
        Settings.Multiplay_HostEnumMode = 0;
        Settings.Multiplay_Password[0] = 0;
        Settings.Multiplay_ChatEnabled = 1;
        GSMP_ServerBrowser::LastBrowsedView = -1;
        GSMP_Lobby::PlayerFromShipConfig = 0;
        NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
        ASSERT_NE(Device, nullptr) << "the suite's device";
    }
    void TearDown() override
    {
        NetGame = nullptr;
        SetSettingsPath(nullptr);
        NetFixture::TearDown();
    }

    // The screen's frame over a gradient (where the screen lets it through), compared with the
    // reference picture of that name.
    std::string Picture(GSBase& screen, const char* name)
    {
        screen.Update(0.0f);
        screen.PrepareFrame();
        GuiQuads back(false, 4, GuiTriFan);
        back.SetQuad({0, 0, float(Width), float(Height)}, 0xFF203850, nullptr);
        back.mVertices[1].Colour = 0xFF705030;
        back.mVertices[2].Colour = 0xFF705030;
        back.mMode = 0x02;
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
        Device->BeginScene(false);
        GuiRender::UploadAll();
        GuiRender::BeginRender();
        back.Draw();
        GuiRender::EndRender();
        DrawCurrentScreen();
        Device->EndScene();
        ulvax::test::ArgbImage& image = LastPicture;
        image.Pixels = ReadBack(image.Width, image.Height);
        return ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/screens/multiplayer/reference" /
                                                     name,
                                                 image, 24, image.Width * image.Height / 100);
    }
    static std::vector<uint32_t> ReadBack(int& width, int& height)
    {
        gfx::Surface* surface = Device->BackBuffer;
        gfx::SurfaceDesc desc{};
        EXPECT_GE(surface->GetDesc(&desc), 0);
        std::vector<uint32_t> argb(size_t(desc.Width) * desc.Height);
        gfx::LockedRect lr{};
        if (surface->LockRect(&lr, nullptr, gfx::Lock::ReadOnly) < 0) {
            ADD_FAILURE() << "the back buffer cannot be read";
            return argb;
        }
        for (uint32_t y = 0; y < desc.Height; ++y)
            gfx::RowToArgb(desc.Format, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                           &argb[size_t(y) * desc.Width], desc.Width);
        surface->UnlockRect();
        width = int(desc.Width);
        height = int(desc.Height);
        return argb;
    }
    // A ship of the player waiting outside the battle, with its type's devices.
    void Waiting(TScene& scene, PlayerSlot& owner, const char* name, int32_t type)
    {
        auto* ship = new UShip();
        ship->InitKind();
        ship->SetKey(name);
        UShipType* shipType = TheUniverse->ShipType(type);
        ASSERT_NE(shipType, nullptr);
        ASSERT_TRUE(ship->ApplyShipType(shipType, true));
        ship->SetParent(TheUniverse, 0);
        auto* t = new TShip();
        t->UShipPtr = ship;
        t->Scene = &scene;
        t->NetPlayer = static_cast<GPlayerRecord*>(&owner);
        scene.ParkedShips.Append(t);
    }

    // The frame the last Picture drew.
    ulvax::test::ArgbImage LastPicture;

    static inline SystemWindow* Window = nullptr;
    static inline DSpace* Device = nullptr;
    static inline PackFile* Chain = nullptr;
    static inline PackFile* SavedChain = nullptr;
    static inline Universe* TheWorld = nullptr;
    PictureQueue Queue;
};

TEST_F(MultiplayerPictures, TheServerBrowserListsItsHostsWithOneSelected)
{
    auto client = NewClient("CLIENT-ID");
    client->FavouritesPath = Dir + "favourites.dat";
    client->EnumPort = 9;  // no game on this machine answers the local search: the rows are the test's
    GSMP_ServerBrowser browser(&Queue);
    {
        std::lock_guard<std::mutex> hold(client->HostLock);
        client->HostList = {Host("KEY-A", "Ember Hall", "Cinder Melee", 3, 42, false),
                            Host("KEY-B", "Kess Prime Watch", "Ember Duel", 7, 118, true),
                            Host("KEY-C", "Drift Outpost", "Cinder Melee", 1, 9, false)};
        client->HostListChanged = true;
    }
    browser.Activate(false);
    browser.OnUpdate(0.0f, true);
    ASSERT_EQ(browser.mList->Count(), 3);
    browser.SelectHost("KEY-B");
    EXPECT_EQ(Picture(browser, "server_browser.png"), "");

    // Each row read in the frame: the game-name and game-type cell is one strip whose only upright line
    // is the separator between its two texts, and every cell's text stands in the middle of its height
    // (descenders pull the ink of a text a little lower).
    const ulvax::test::ArgbImage& image = LastPicture;
    ASSERT_EQ(image.Width, Width);
    auto bright = [&](int x, int y) {
        const uint32_t p = image.Pixels[size_t(y) * image.Width + x];
        return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) > 120;
    };
    // The height at which the bright pixels of a box lie on average (-1 when there are none).
    auto inkMiddle = [&](int x0, int y0, int x1, int y1) {
        double sum = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (bright(x, y)) {
                    sum += y + 0.5;
                    ++count;
                }
        return count ? sum / count : -1.0;
    };
    const int h = int(GuiImageSize(GuiTexture("GUI\\MP\\ServerBrowser\\ItemLeft")).Y);
    ASSERT_GT(h, 8);
    for (int i = 0; i < browser.mList->Count(); ++i) {
        SCOPED_TRACE(i);
        const GuiRect r = browser.mList->Item(i)->mRect;
        const int top = int(r.Top), left = int(r.Left);
        const int games = left + 216, split = games + int(browser.mGameNameWidth),
                  players = games + int(browser.mGameNameWidth + browser.mGameTypeWidth);
        int uprights = 0;
        for (int x = games + 3; x < players - 3; ++x)
            uprights += std::abs(x - split) > 2 && bright(x, top + 4);
        EXPECT_EQ(uprights, 0) << "upright lines inside the game cell";
        const double middle = top + h / 2.0;
        const int cells[][2] = {{left, left + 216},
                                {games, split},
                                {split, players},
                                {players, players + 77},
                                {players + 77, players + 147}};
        for (const auto& cell : cells)
            EXPECT_NEAR(inkMiddle(cell[0] + 3, top + 3, cell[1] - 3, top + h - 3), middle, 2.5)
                << "the text of the cell at " << cell[0];
    }
    browser.Deactivate(false);
}

// The player joined Kess Prime Watch; a row that took its name under another key stands below it,
// selected: its name and the game cells in the warning colour, saying it is not the server joined
// before, the info box naming the server known by that name, and the password prompt's warning.
TEST_F(MultiplayerPictures, TheServerBrowserMarksARowThatTookTheNameOfAServerJoinedBefore)
{
    auto client = NewClient("CLIENT-ID");
    client->FavouritesPath = Dir + "favourites.dat";
    client->EnumPort = 9;
    const platform::crypto::PublicKey joined = ulvax::test::TestKey("KESS").Public();
    client->RecordJoin(joined, "Kess Prime Watch");
    GSMP_ServerBrowser browser(&Queue);
    HostEntry own = Host("", "Kess Prime Watch", "Ember Duel", 7, 118, true);
    SetField(own.Info.Identifier, ListedIdentifier(joined).c_str());
    HostEntry copy = Host("", "KESS PRIME WATCH", "Ember Duel", 0, 12, true);
    SetField(copy.Info.Identifier, ListedIdentifier(ulvax::test::TestKey("LOOKALIKE").Public()).c_str());
    copy.HostText = "203.0.113.9";
    copy.Port = 46072;
    {
        std::lock_guard<std::mutex> hold(client->HostLock);
        client->HostList = {Host("KEY-A", "Ember Hall", "Cinder Melee", 3, 42, false), own, copy};
        client->HostListChanged = true;
    }
    browser.Activate(false);
    browser.OnUpdate(0.0f, true);
    ASSERT_EQ(browser.mList->Count(), 3);
    browser.SelectHost(copy.Info.Identifier);
    browser.OnUpdate(0.0f, true);
    EXPECT_EQ(Picture(browser, "server_browser_other_server.png"), "");
    browser.Deactivate(false);
}

TEST_F(MultiplayerPictures, TheStartServerScreenShowsTheSettings)
{
    Settings.Multiplay_HostInternet = 1;
    std::strcpy(Settings.Multiplay_HostName, "Ember Hall");
    std::strcpy(Settings.Multiplay_HostDescr, "cinder games every night");
    std::strcpy(Settings.Multiplay_HostPassword, "ash");
    Settings.Multiplay_Port = 2400;
    Settings.Multiplay_HostMaxPlayers = 6;
    GSMP_StartServer screen(&Queue);
    screen.Activate(false);
    EXPECT_EQ(Picture(screen, "start_server.png"), "");
    screen.Deactivate(false);
}

TEST_F(MultiplayerPictures, TheGameOptionsWithTheShipAndDeviceTypePopupOpen)
{
    auto server = StartServer(true);
    server->GameList.clear();
    server->GameList.push_back(TwoTeamGame());
    ServerInfo melee = TwoTeamGame();
    melee.Name = "cinder_melee";
    std::strcpy(melee.Desc.GameName, "Cinder Melee");
    melee.Desc.Teams[2] = GTeamDef{};
    melee.Desc.Teams[1].Individual = 1;
    server->GameList.push_back(melee);
    for (ServerInfo& g : server->GameList)
        g.SettingsPath = Dir + g.Name + ".mpgcfg";
    GSMP_Games screen(&Queue);
    screen.Activate(false);
    screen.OpenPopup();
    ASSERT_TRUE(screen.mPopup->IsVisible() || screen.mPopup->mOpenState == GuiOpen);
    EXPECT_EQ(Picture(screen, "game_options_types.png"), "");
    screen.Deactivate(false);
}

TEST_F(MultiplayerPictures, TheLobbyShowsThePlayersByTeamAndTheSelectedPlayersShips)
{
    std::strcpy(Settings.Multiplay_PlayerName, "Vela");
    auto server = StartServer(false);
    ASSERT_TRUE(HostHoldsItsSlot(*server));
    auto oren = NewClient("ID-OREN");
    ASSERT_TRUE(Join(*oren, *server, "Oren"));
    auto maris = NewClient("ID-MARIS");
    ASSERT_TRUE(Join(*maris, *server, "Maris"));
    ASSERT_TRUE(server->LaunchGame(TwoTeamGame()));
    const uint32_t vela = server->Own.PlayerId;
    ASSERT_TRUE(Pump({server.get(), oren.get(), maris.get()}, [&] { return server->FindPlayer(vela) != nullptr; }));
    ASSERT_EQ(server->HandleTeam(vela, 1, false), 0);
    ASSERT_EQ(server->HandleTeam(oren->Own.PlayerId, 1, false), 0);
    ASSERT_EQ(server->HandleTeam(maris->Own.PlayerId, 2, false), 0);
    TScene scene;
    NetFlow.BattleScene = [&scene]() -> TScene* { return &scene; };
    Waiting(scene, *server->FindPlayer(vela), "Vela A", 1);
    Waiting(scene, *server->FindPlayer(vela), "Vela B", 4);
    NetGame = server.get();

    GSMP_Lobby lobby(&Queue);
    lobby.Activate(false);
    lobby.OnUpdate(0.0f, true);
    lobby.SelectPlayer(vela);
    lobby.OnUpdate(0.0f, true);
    lobby.OnUpdate(0.0f, false);
    ASSERT_EQ(lobby.mSelected, vela);
    ASSERT_EQ(lobby.mShips->mAvail->Count(), 3);
    ASSERT_EQ(lobby.mShips->mFleet->Count(), 2);
    EXPECT_EQ(Picture(lobby, "lobby.png"), "");
    lobby.Deactivate(false);
    NetFlow.BattleScene = nullptr;
}

TEST_F(MultiplayerPictures, TheResultsOfAFinishedTwoTeamGameOverTheBattle)
{
    std::strcpy(Settings.Multiplay_PlayerName, "Vela");
    auto server = StartServer(false);
    ASSERT_TRUE(HostHoldsItsSlot(*server));
    auto oren = NewClient("ID-OREN");
    ASSERT_TRUE(Join(*oren, *server, "Oren"));
    auto maris = NewClient("ID-MARIS");
    ASSERT_TRUE(Join(*maris, *server, "Maris"));
    ASSERT_TRUE(server->LaunchGame(TwoTeamGame()));
    const uint32_t vela = server->Own.PlayerId, o = oren->Own.PlayerId, m = maris->Own.PlayerId;
    ASSERT_TRUE(Pump({server.get(), oren.get(), maris.get()}, [&] { return server->FindPlayer(vela) != nullptr; }));
    ASSERT_EQ(server->HandleTeam(vela, 1, false), 0);
    ASSERT_EQ(server->HandleTeam(o, 1, false), 0);
    ASSERT_EQ(server->HandleTeam(m, 2, false), 0);
    struct Score {
        uint32_t Player;
        int32_t Kills;
        float Points;
        int32_t State;
    };
    for (const Score& s :
         {Score{vela, 3, 140.0f, SlotInBattle}, Score{o, 1, 35.5f, SlotDead}, Score{m, 2, 90.0f, SlotInBattle}}) {
        PlayerSlot* slot = server->FindPlayer(s.Player);
        ASSERT_NE(slot, nullptr);
        slot->Kills = s.Kills;
        slot->Gain = s.Points;
        slot->State = s.State;
    }
    GameDesc& game = server->Block.Game;
    game.Teams[1].Kills = 4;
    game.Teams[1].Gain = 175.5f;
    game.Teams[2].Kills = 2;
    game.Teams[2].Gain = 90.0f;
    game.WinnerTeam = 1;
    game.WinnerPlayer = vela;
    server->EndGame();
    NetGame = server.get();

    GSBase owner(&Queue, "Battle");
    owner.Activate(false);
    auto* results = new GameResultsPopup(&owner);
    results->Show();
    // A moment into the winners' blink.
    results->OnUpdate(0.1f, true);
    ASSERT_EQ(results->mWinnerTeam, 1);
    // Both sort buttons carry their own caption (the text table answers in one shared buffer).
    EXPECT_STREQ(results->mSortBar->mOk->mLabel.Text(), "BY POINTS");
    EXPECT_STREQ(results->mSortBar->mCancel->mLabel.Text(), "BY KILLS");
    EXPECT_EQ(Picture(owner, "game_results.png"), "");
    owner.Deactivate(false);
}

}  // namespace
