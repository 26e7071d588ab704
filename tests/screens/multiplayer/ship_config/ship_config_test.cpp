// The ship configuration screen on the null device against a server of this process that runs a
// battle with the data set's ships: the shown player's waiting ships as cards, the side's device
// counts and the budget in the stock panel, installs and removals that travel to the server as
// requests and come back through the ship, refusals shown without anything sent, the shown player
// leaving, the keys and the battle view's render size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "game/network/net_message.h"
#include "game/network/server.h"
#include "newgui/input/gui_event.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"
#include "screens/multiplayer/ship_config/ship_config_cards.h"
#include "script/text/text_table.h"
#include "support/loopback_server.h"
#include "tactical/device/tdevice.h"
#include "tactical/display/scene_view.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

constexpr uint32_t ConfigOren = 0x102;
constexpr int32_t ConfigSkiffType = 4;  // index 0 of the team's ship types
constexpr int32_t ConfigLancerType = 1;  // index 1: one free slot that takes a reactor
constexpr int32_t Reactor = 30;  // support, MPValue 20

class Queue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

std::string ConfigUpper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class ShipConfigTest : public FleetTest {
public:  // the cases' set-up steps reach the helpers through a reference
    void SetUp() override
    {
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        NetFlow = NetFlowHooks{};
        NetFlow.BattleScene = [this]() -> TScene* { return Scene.get(); };
        Server = std::make_unique<GServer>();
        ASSERT_TRUE(
            ulvax::test::StartLoopbackServer(*Server, (ulvax::test::ScratchDir("ship_config") / "bans.dat").string()));
        GameDesc& g = Server->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        TeamDesc& t = g.Teams[1];
        t.Number = 1;
        t.Race = 1;
        t.MaxShips = 8;
        t.ShipTypeCount = 2;
        t.ShipTypes[0] = ConfigSkiffType;
        t.ShipTypes[1] = ConfigLancerType;
        t.AvailShipValue = 1000;
        t.JumpOutEnabled = 1;
        t.DevTypeStock[Reactor] = 2;
        // The host plays as Vela: its requests go through its own queue. Its frames take the host's
        // own player identifier from the transport.
        for (int i = 0; i < 500 && Server->Own.PlayerId == 0; ++i) {
            Server->Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Vela = Server->Own.PlayerId;
        ASSERT_NE(Vela, 0u);
        const int own = Server->FindPlayerIndex(Vela);
        AddPlayer(own >= 0 ? own : 0, Vela, "Vela");
        AddPlayer(own == 1 ? 2 : 1, ConfigOren, "ConfigOren");
        NetGame = Server.get();
        GSMP_Lobby::PlayerFromShipConfig = 0;
    }
    void TearDown() override
    {
        Screen.reset();
        Scene.reset();
        NetGame = nullptr;
        Server.reset();
        NetFlow = NetFlowHooks{};
        Settings = Saved;
        GSMP_Lobby::PlayerFromShipConfig = 0;
    }

    void AddPlayer(int index, uint32_t id, const char* name)
    {
        PlayerSlot& s = Server->Block.Slots[index];
        s.PlayerId = id;
        std::strncpy(s.Name, name, sizeof s.Name - 1);
        s.State = SlotConnected;
        s.Team = 1;
        s.Race = 1;
    }
    TeamDesc& Team() { return Server->Block.Game.Teams[1]; }
    int32_t Budget() { return Server->GetAvailShipValue(Vela); }
    // The first empty slot of the ship that takes the type.
    static uint32_t FreeSlotFor(const TShip* ship, int32_t type)
    {
        for (uint32_t i = 1; i <= 40; ++i)
            if (!ship->UShipPtr->SlotDevice(i) && ship->UShipPtr->CanInstallDeviceType(type, i))
                return i;
        return 0;
    }
    // The player's newest ship waiting outside the battle.
    TShip* Waiting(uint32_t id)
    {
        TShip* found = nullptr;
        for (TShip* s = Scene->ParkedShips.First; s; s = s->ListNext)
            if (s->NetPlayer && s->NetPlayer->PlayerId == id && !s->MarkedForDeletion)
                found = s;
        return found;
    }

    GSMP_ShipConfig& Open(int width = 1024, int height = 768)
    {
        const int w = DS->Width, h = DS->Height;
        DS->Width = width;
        DS->Height = height;
        Screen = std::make_unique<GSMP_ShipConfig>(&Events);
        DS->Width = w;
        DS->Height = h;
        Screen->Activate(false);
        Frame();
        return *Screen;
    }
    // One frame of the game: the session takes its queued requests, then the screen runs.
    void Frame(float dt = 0.05f)
    {
        Server->Update(dt);
        Server->FlushBatches();
        Screen->Update(dt);
        Screen->PrepareFrame();
    }
    StockDeviceRow* Row(int id)
    {
        GuiList* list = Screen->mSlots->mStock->mDevices;
        for (int i = 0; i < list->Count(); ++i)
            if (auto* row = static_cast<StockDeviceRow*>(list->Item(i)); row->mType && row->mType->Id == id)
                return row;
        return nullptr;
    }
    SlotCard* Card(uint32_t slot) { return Screen->mSlots->mSlotPanel->CardOf(slot); }
    // The ship's devices of the type.
    static int Carried(const TShip* ship, int32_t type)
    {
        int n = 0;
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            n += d->Type() && d->Type()->Id == type;
        return n;
    }
    std::string Status() { return Screen->mStatusText.Text(); }
    // A double click of the left button on the list item as the program gives it: the pointer moves
    // there, press, release, double click, release, each through the screen's own routing.
    void DoubleClick(GuiList* list, GuiListItem* item)
    {
        list->ScrollIntoView(item);
        Frame();
        Screen->ShowCursor();
        const GuiRect& r = item->mRect;
        const GuiPoint p{std::floor((r.Left + r.Right) / 2.0f), std::floor((r.Top + r.Bottom) / 2.0f)};
        GuiEvent e;
        e.InitMouseMove(p, 0);
        Screen->HandleEvent(e);
        e.InitPress(GuiButtonLeft, GuiModLeft);
        Screen->HandleEvent(e);
        e.InitRelease(GuiButtonLeft, 0);
        Screen->HandleEvent(e);
        e.InitDoubleClick(GuiButtonLeft, GuiModLeft);
        e.mX = p.X;
        e.mY = p.Y;
        Screen->HandleEvent(e);
        e.InitRelease(GuiButtonLeft, 0);
        Screen->HandleEvent(e);
    }

    SettingsRecord Saved{};
    std::unique_ptr<GServer> Server;
    uint32_t Vela = 0;
    Queue Events;
    std::unique_ptr<GSMP_ShipConfig> Screen;
};

TEST_F(ShipConfigTest, TheOwnWaitingShipsAreRefittedThroughTheServerWithinTheBudget)
{
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);  // a lancer
    ASSERT_EQ(Server->HandleAddShip(ConfigOren, 0), ResultDone);  // another player's skiff
    TShip* lancer = Waiting(Vela);
    ASSERT_NE(lancer, nullptr);
    const int32_t budget = Budget();

    GSMP_ShipConfig& screen = Open();
    // Only the shown player's ship has a card, and it is the current one.
    ASSERT_EQ(screen.mCards->Count(), 1);
    EXPECT_EQ(screen.mCards->Card(0)->mShip, lancer);
    EXPECT_EQ(screen.mCards->Card(0)->mPlayerName, "VELA");
    EXPECT_EQ(screen.mCurrent, lancer);
    EXPECT_EQ(screen.mShip, lancer->UShipPtr);
    // The stock offers the side's reactors at their ship value; the budget is the player's.
    StockDeviceRow* row = Row(Reactor);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mQuantity, 2);
    EXPECT_EQ(row->mCost, 20);
    EXPECT_TRUE(row->Draggable());
    EXPECT_EQ(screen.mSlots->mRefit.Points(), uint32_t(budget));
    EXPECT_FALSE(screen.mSlots->mStock->mRepair[0]->IsVisible());
    EXPECT_FALSE(screen.mSlots->mStock->mRepair[1]->IsVisible());

    // A double-click sends the install request for the free slot; nothing changes before the
    // server's answer.
    const uint32_t slot = FreeSlotFor(lancer, Reactor);
    ASSERT_NE(slot, 0u);
    const int fitted = Carried(lancer, Reactor);
    ASSERT_NE(Card(slot), nullptr);
    const int before = int(Server->QueuedCount());
    row->OnDoubleClick(1, 0);
    EXPECT_EQ(int(Server->QueuedCount()), before + 1);
    EXPECT_EQ(Card(slot)->mDevice, nullptr);
    EXPECT_EQ(Team().DevTypeStock[Reactor], 2);
    Frame();
    Frame();
    // The server installed it: the slot card, the count, the budget and the 3-D view follow.
    SlotCard* card = Card(slot);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->mDevice, nullptr);
    EXPECT_EQ(card->mDevice->Type->Id, Reactor);
    EXPECT_EQ(Carried(lancer, Reactor), fitted + 1);
    EXPECT_EQ(Team().DevTypeStock[Reactor], 1);
    EXPECT_EQ(Budget(), budget - 20);
    ASSERT_NE(Row(Reactor), nullptr);
    EXPECT_EQ(Row(Reactor)->mQuantity, 1);
    EXPECT_EQ(screen.mSlots->mRefit.Points(), uint32_t(budget - 20));
    ASSERT_NE(screen.mDisplay->mView, nullptr);
    ASSERT_NE(screen.mDisplay->mView->ViewShip, nullptr);
    EXPECT_EQ(Carried(screen.mDisplay->mView->ViewShip, Reactor), fitted + 1);

    // A double-click on the card sends the removal; the server refunds it.
    card->OnDoubleClick(1, 0);
    Frame();
    Frame();
    ASSERT_NE(Card(slot), nullptr);
    EXPECT_EQ(Card(slot)->mDevice, nullptr);
    EXPECT_EQ(Carried(lancer, Reactor), fitted);
    EXPECT_EQ(Team().DevTypeStock[Reactor], 2);
    EXPECT_EQ(Budget(), budget);
    ASSERT_NE(screen.mDisplay->mView->ViewShip, nullptr);
    EXPECT_EQ(Carried(screen.mDisplay->mView->ViewShip, Reactor), fitted);
}

TEST_F(ShipConfigTest, ARequestTheServerWouldRefuseIsShownAndNotSent)
{
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    ASSERT_EQ(Server->HandleAddShip(ConfigOren, 1), ResultDone);
    TShip* own = Waiting(Vela);
    TShip* other = Waiting(ConfigOren);
    ASSERT_NE(other, nullptr);

    struct Case {
        const char* name;
        void (*setUp)(ShipConfigTest&);
        bool otherPlayersShip;
        int code;
    };
    const Case cases[] = {
        {"a refit the budget would exceed", [](ShipConfigTest& t) { t.Team().MinShipValue = t.Budget() - 19; }, false,
         ResultNoValue},
        {"none left", [](ShipConfigTest& t) { t.Team().DevTypeStock[Reactor] = 0; }, false, ResultOutOfStock},
        {"a dead player", [](ShipConfigTest& t) { t.Server->FindPlayer(t.Vela)->State = SlotDead; }, false, ResultDead},
        {"another player's ship", [](ShipConfigTest&) {}, true, ResultInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TeamDesc savedTeam = Team();
        const PlayerSlot savedSlot = *Server->FindPlayer(Vela);
        GSMP_Lobby::PlayerFromShipConfig = c.otherPlayersShip ? ConfigOren : 0;
        c.setUp(*this);
        GSMP_ShipConfig& screen = Open();
        ASSERT_EQ(screen.mCurrent, c.otherPlayersShip ? other : own);
        const int32_t budget = Budget();
        const int queued = int(Server->QueuedCount());
        // The row offers nothing the server would refuse...
        if (StockDeviceRow* row = Row(Reactor)) {
            EXPECT_FALSE(row->Draggable());
            row->OnDoubleClick(1, 0);
        }
        EXPECT_EQ(int(Server->QueuedCount()), queued);
        // ...and a request made anyway shows the server's answer as the status message.
        EXPECT_FALSE(screen.mSlots->InstallDevice(U->DeviceType(Reactor), FreeSlotFor(screen.mCurrent, Reactor)));
        EXPECT_EQ(screen.mMarket.LastRefusal, c.code);
        char id[32];
        std::snprintf(id, sizeof id, "mps_reply_%02d", c.code);
        EXPECT_EQ(Status(), ConfigUpper(TextTable.Find(id)));
        EXPECT_EQ(int(Server->QueuedCount()), queued);
        const int fitted = Carried(screen.mCurrent, Reactor);
        Frame();
        EXPECT_EQ(Budget(), budget);
        EXPECT_EQ(Carried(screen.mCurrent, Reactor), fitted);
        Screen.reset();
        Team() = savedTeam;
        *Server->FindPlayer(Vela) = savedSlot;
    }

    // A ship in the battle keeps its devices: the removal is refused before it is sent.
    GSMP_Lobby::PlayerFromShipConfig = 0;
    GSMP_ShipConfig& screen = Open();
    ASSERT_TRUE(Server->SpawnPlayerShips(Vela));
    Frame();
    ASSERT_EQ(screen.mCurrent, own);
    TDevice* fitted = own->Devices.First;
    ASSERT_NE(fitted, nullptr);
    const int queued = int(Server->QueuedCount());
    EXPECT_FALSE(screen.mSlots->RemoveSquadron(fitted->UDev));
    EXPECT_EQ(screen.mMarket.LastRefusal, ResultInBattle);
    EXPECT_EQ(int(Server->QueuedCount()), queued);
    EXPECT_EQ(own->Devices.First, fitted);
}

TEST_F(ShipConfigTest, ThePlayerLeavingWhileShownTakesHisCardsAndNothingBreaks)
{
    ASSERT_EQ(Server->HandleAddShip(ConfigOren, 1), ResultDone);
    ASSERT_EQ(Server->HandleAddShip(ConfigOren, 0), ResultDone);
    GSMP_Lobby::PlayerFromShipConfig = ConfigOren;
    GSMP_ShipConfig& screen = Open();
    ASSERT_EQ(screen.mCards->Count(), 2);
    ASSERT_NE(screen.mCurrent, nullptr);

    Server->RemovePlayer(ConfigOren);
    for (int i = 0; i < 3; ++i) {
        Scene->Update(0.05f);
        Frame();
    }
    EXPECT_EQ(screen.mCards->Count(), 0);
    EXPECT_EQ(screen.mCurrent, nullptr);
    EXPECT_EQ(screen.mShip, nullptr);
    EXPECT_EQ(screen.mSlots->mSlotPanel->mSlots->Count(), 0);
    // Nothing is left to send a request for.
    const int queued = int(Server->QueuedCount());
    EXPECT_FALSE(screen.mSlots->InstallDevice(U->DeviceType(Reactor), 1));
    EXPECT_EQ(int(Server->QueuedCount()), queued);
}

// The shown ship leaves the battle (destroyed, or deleted by the mission): the screen lets go of it at
// once, before anything can read it, and the next frame shows the ship left.
TEST_F(ShipConfigTest, TheShownShipLeavingTheBattleIsLetGoAtOnce)
{
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    TShip* first = Waiting(Vela);
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    TShip* second = Waiting(Vela);
    GSMP_ShipConfig& screen = Open();
    ASSERT_EQ(screen.mCurrent, first);
    ASSERT_NE(screen.mDisplay->mView, nullptr);
    ASSERT_NE(screen.mDisplay->mView->ViewShip, nullptr);

    Scene->DeleteShip(first);
    EXPECT_EQ(screen.mCurrent, nullptr);
    EXPECT_EQ(screen.mMarket.Ship, nullptr);
    EXPECT_EQ(screen.mDisplay->mView->ViewShip, nullptr);
    Frame();
    EXPECT_EQ(screen.mCurrent, second);
    EXPECT_EQ(screen.mCards->Count(), 1);
    ASSERT_NE(screen.mDisplay->mView->ViewShip, nullptr);
    EXPECT_EQ(Carried(screen.mDisplay->mView->ViewShip, Reactor), Carried(second, Reactor));
}

TEST_F(ShipConfigTest, TheBattleRendersAtTheViewsSizeWhileTheScreenIsOpen)
{
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1280, 1024}, std::pair{800, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        GSMP_ShipConfig& screen = Open(w, h);
        EXPECT_EQ(Scene->UseRenderTarget, 1);
        EXPECT_EQ(Scene->RenderTargetWidth, 279);
        EXPECT_EQ(Scene->RenderTargetHeight, 150);
        // The card column ends above the battle view, whose frame lies below it.
        EXPECT_FLOAT_EQ(screen.mCards->mRect.Bottom, float(h) - 196.0f);
        Screen.reset();
        // Without the screen the battle draws itself on the screen again.
        EXPECT_EQ(Scene->UseRenderTarget, 0);
    }
}

TEST_F(ShipConfigTest, BackspaceAloneLeavesAndChangesOfOtherShipsLeaveTheViewAlone)
{
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    TShip* first = Waiting(Vela);
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    TShip* second = Waiting(Vela);
    ASSERT_NE(first, second);
    GSMP_ShipConfig& screen = Open();
    ASSERT_EQ(screen.mCards->Count(), 2);
    ASSERT_EQ(screen.mCurrent, first);

    // Backspace with Shift or Ctrl is not Back (no game state here: a handled key would be Back).
    EXPECT_FALSE(screen.OnPress({}, 8, GuiModShift));
    EXPECT_FALSE(screen.OnPress({}, 8, GuiModCtrl));
    EXPECT_TRUE(screen.OnPress({}, 8, 0));

    // A device the server installs on the other ship does not touch the shown ship's view.
    TShip* viewShip = screen.mDisplay->mView ? screen.mDisplay->mView->ViewShip : nullptr;
    ASSERT_NE(viewShip, nullptr);
    const uint32_t slot = FreeSlotFor(second, Reactor);
    ASSERT_NE(slot, 0u);
    ASSERT_EQ(Server->HandleBuyDevice(second, Reactor, slot), ResultDone);
    Frame();
    EXPECT_EQ(screen.mDisplay->mView->ViewShip, viewShip);
    EXPECT_EQ(Carried(viewShip, Reactor), Carried(first, Reactor));
    // Selecting the other ship shows it with its new device.
    screen.mCards->Card(1)->OnPress(1, 0);
    Frame();
    EXPECT_EQ(screen.mCurrent, second);
    ASSERT_NE(screen.mDisplay->mView->ViewShip, nullptr);
    EXPECT_EQ(Carried(screen.mDisplay->mView->ViewShip, Reactor), Carried(second, Reactor));
    EXPECT_GT(Carried(second, Reactor), Carried(first, Reactor));
    ASSERT_NE(Card(slot), nullptr);
    EXPECT_NE(Card(slot)->mDevice, nullptr);
}

// The lobby's ship configuration button leads to the refit of the own ships that wait outside the
// battle: it shows while the own player is selected and has one, and not for another player's ships
// or once the own ships have jumped in.
TEST_F(ShipConfigTest, TheLobbyOffersTheShipConfigurationWhileAnOwnShipWaits)
{
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    auto step = [&] {
        lobby.OnUpdate(0.02f, true);
        lobby.mShips->OnUpdate(0.02f, true);
        lobby.OnUpdate(0.02f, false);
    };
    step();
    ASSERT_EQ(lobby.mSelected, Vela);
    ASSERT_NE(lobby.mShips->mConfig, nullptr);
    EXPECT_FALSE(WidgetShown(lobby.mShips->mConfig)) << "no ship waits";

    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    ASSERT_EQ(Server->HandleAddShip(ConfigOren, 0), ResultDone);
    step();
    EXPECT_TRUE(WidgetShown(lobby.mShips->mConfig));
    lobby.SelectPlayer(ConfigOren);
    step();
    EXPECT_FALSE(WidgetShown(lobby.mShips->mConfig)) << "another player's ships";
    lobby.SelectPlayer(Vela);
    step();
    EXPECT_TRUE(WidgetShown(lobby.mShips->mConfig));

    ASSERT_TRUE(Server->SpawnPlayerShips(Vela));
    step();
    EXPECT_FALSE(WidgetShown(lobby.mShips->mConfig)) << "the own ships are in the battle";
    lobby.Deactivate(false);
}

// The lobby's fleet row and total count what the ship carries: a reactor bought in the ship
// configuration (a double click through the screen, installed by the server) raises both by its value,
// selling it lowers them again, and the row's value is what the ship gives back when it leaves.
TEST_F(ShipConfigTest, TheLobbysFleetRowAndTotalCountTheDevicesBoughtInTheShipConfiguration)
{
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);  // a lancer
    TShip* lancer = Waiting(Vela);
    ASSERT_NE(lancer, nullptr);
    const int32_t price = U->ShipTypes[ConfigLancerType].Value;
    const int32_t reactor = U->DeviceType(Reactor)->MPValue;
    ASSERT_GT(reactor, 0);
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);
    auto step = [&] {
        Server->Update(0.02f);
        Server->FlushBatches();
        lobby.OnUpdate(0.02f, true);
        lobby.mShips->OnUpdate(0.02f, true);
        for (int i = 0; i < lobby.mShips->mFleet->Count(); ++i)
            lobby.mShips->mFleet->Item(i)->Update(0.02f);
        lobby.OnUpdate(0.02f, false);
    };
    // The row and the total of the fleet as the lobby shows them after two frames.
    auto shown = [&] {
        step();
        step();
        EXPECT_EQ(lobby.mShips->mFleet->Count(), 1);
        const auto* row =
            lobby.mShips->mFleet->Count() ? static_cast<LobbyShipItem*>(lobby.mShips->mFleet->Item(0)) : nullptr;
        return std::pair<int32_t, int32_t>{row ? row->mValue : -1, lobby.mShips->mFleetValue};
    };
    EXPECT_EQ(shown(), (std::pair<int32_t, int32_t>{price, price}));

    Open();
    ASSERT_EQ(Screen->mCurrent, lancer);
    const uint32_t slot = FreeSlotFor(lancer, Reactor);
    ASSERT_NE(slot, 0u);
    const int fitted = Carried(lancer, Reactor);
    DoubleClick(Screen->mSlots->mStock->mDevices, Row(Reactor));
    Frame();
    Frame();
    ASSERT_EQ(Carried(lancer, Reactor), fitted + 1);
    EXPECT_EQ(shown(), (std::pair<int32_t, int32_t>{price + reactor, price + reactor}));

    ASSERT_NE(Card(slot), nullptr);
    DoubleClick(Screen->mSlots->mSlotPanel->mSlots, Card(slot));
    Frame();
    Frame();
    ASSERT_EQ(Carried(lancer, Reactor), fitted);
    EXPECT_EQ(shown(), (std::pair<int32_t, int32_t>{price, price}));

    // Bought again, then the ship leaves before the battle: the budget gets back what the row said.
    DoubleClick(Screen->mSlots->mStock->mDevices, Row(Reactor));
    Frame();
    Frame();
    const int32_t value = shown().first;
    EXPECT_EQ(value, price + reactor);
    Screen.reset();
    const int32_t budget = Budget();
    ASSERT_EQ(Server->ShipLeaves(lancer, false, false), ResultDone);
    EXPECT_EQ(Budget(), budget + value);
    lobby.Deactivate(false);
}

// The melee's side stocks nothing but reactors. Its ships come with their type's devices, which the
// ship's price paid for and the stock never gave: removing such a device, or the whole waiting ship,
// gives back its value but puts nothing into the stock, so the stock never offers a device (the
// warden's shield) that it did not hold. A device bought from the stock goes back into it. The
// double clicks go through the screen as the program gives them.
TEST_F(ShipConfigTest, OnlyDevicesBoughtFromTheStockGoBackIntoItAndADoubleClickInstallsThroughTheScreen)
{
    constexpr int32_t DuelLancer = 8, DuelWarden = 9, Shield = 10, RepairDrones = 32;
    TeamDesc& team = Team();
    team.ShipTypes[0] = DuelLancer;
    team.ShipTypes[1] = DuelWarden;
    std::fill(std::begin(team.DevTypeStock), std::end(team.DevTypeStock), 0);
    team.DevTypeStock[Reactor] = 4;
    int32_t stock[500];
    std::copy(std::begin(team.DevTypeStock), std::end(team.DevTypeStock), stock);

    // A warden: its repair drones came with its type and may be removed. A double click on their card
    // sells them: their value comes back, the stock stays as it was.
    ASSERT_EQ(Server->HandleAddShip(Vela, 1), ResultDone);
    TShip* warden = Waiting(Vela);
    ASSERT_NE(warden, nullptr);
    ASSERT_EQ(Carried(warden, Shield), 1);
    Open();
    uint32_t dronesSlot = 0;
    for (uint32_t i = 1; i <= 40 && !dronesSlot; ++i)
        if (const UDevice* d = warden->UShipPtr->SlotDevice(i); d && d->Type && d->Type->Id == RepairDrones)
            dronesSlot = i;
    ASSERT_NE(dronesSlot, 0u);
    ASSERT_NE(Card(dronesSlot), nullptr);
    int32_t budget = Budget();
    DoubleClick(Screen->mSlots->mSlotPanel->mSlots, Card(dronesSlot));
    Frame();
    Frame();
    EXPECT_EQ(Carried(warden, RepairDrones), 0);
    EXPECT_EQ(Budget(), budget + U->DeviceType(RepairDrones)->MPValue);
    EXPECT_TRUE(std::equal(std::begin(stock), std::end(stock), std::begin(team.DevTypeStock)));
    Screen.reset();

    // The warden leaves before it jumped in: its price comes back, its own devices stay out of the stock.
    budget = Budget();
    const int32_t price = U->ShipTypes[DuelWarden].Value - U->DeviceType(RepairDrones)->MPValue;
    ASSERT_EQ(Server->ShipLeaves(warden, false, false), ResultDone);
    EXPECT_EQ(Budget(), budget + price);
    for (int id = 1; id < 500; ++id)
        EXPECT_EQ(team.DevTypeStock[id], stock[id]) << "device type " << id;

    // A lancer: the stock offers the reactors and no shield; a double click on the reactor row installs
    // one in the lancer's free slot through the server.
    ASSERT_EQ(Server->HandleAddShip(Vela, 0), ResultDone);
    TShip* lancer = Waiting(Vela);
    ASSERT_NE(lancer, nullptr);
    Open();
    ASSERT_EQ(Screen->mCurrent, lancer);
    EXPECT_EQ(Row(Shield), nullptr) << "a shield the stock never held";
    ASSERT_NE(Row(Reactor), nullptr);
    EXPECT_EQ(Row(Reactor)->mQuantity, 4);
    const uint32_t slot = FreeSlotFor(lancer, Reactor);
    ASSERT_NE(slot, 0u);
    const int reactors = Carried(lancer, Reactor);
    budget = Budget();
    const int queued = int(Server->QueuedCount());
    DoubleClick(Screen->mSlots->mStock->mDevices, Row(Reactor));
    EXPECT_EQ(int(Server->QueuedCount()), queued + 1);
    Frame();
    Frame();
    EXPECT_EQ(Carried(lancer, Reactor), reactors + 1);
    ASSERT_NE(lancer->UShipPtr->SlotDevice(slot), nullptr);
    EXPECT_EQ(lancer->UShipPtr->SlotDevice(slot)->Type->Id, Reactor);
    EXPECT_EQ(team.DevTypeStock[Reactor], 3);
    EXPECT_EQ(Budget(), budget - 20);
    ASSERT_NE(Row(Reactor), nullptr);
    EXPECT_EQ(Row(Reactor)->mQuantity, 3);
    Screen.reset();

    // The bought reactor goes back into the stock with the lancer; the lancer's own devices do not.
    ASSERT_EQ(Server->ShipLeaves(lancer, false, false), ResultDone);
    for (int id = 1; id < 500; ++id)
        EXPECT_EQ(team.DevTypeStock[id], stock[id]) << "device type " << id;
}

}  // namespace
