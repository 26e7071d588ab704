// A network battle over loopback in one process: a dedicated server runs the data set's melee with
// two clients connected through the transport, each recording what it receives; each client's battle
// is then built from nothing and fed its recording frame by frame, as the program does while it
// plays. After the same frames every client's copy of the battle holds the server's ships, in their
// places, with the server's hull, devices and destruction.
//
// The two sides run one after the other because one process holds a single script world: the ships
// of a client's copy carry the server's object numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "basic/core/settings.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "game/network/client.h"
#include "game/network/server.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/loopback_server.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/data_set_ai.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/tactical_session.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

constexpr float Step = 1.0f / 30.0f;

// What a side's battle holds of a ship.
struct ShipSeen {
    Vec3 Position{};
    float Hull = 0.0f;
    int32_t Condition = 0;
    std::vector<int> Devices;  // each device's type, negative while it is switched off
};

class LoopbackBattle : public FleetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tactical_test::LoadDataSetAI());
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        Settings.Misc_GameName[0] = 0;
        Dir = ulvax::test::ScratchDir("loopback_battle").string() + "/";
        NetFlow = NetFlowHooks{};
        // The server's requests act on the server's battle; a client hands its messages to its own.
        NetFlow.BattleScene = [this]() -> TScene* { return ServerTurn ? Scene.get() : ClientScene; };
        NetFlow.JoinBattle = [](GClient&) { return true; };
    }
    void TearDown() override
    {
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }

    // Every ship of the battle by name.
    static std::map<std::string, ShipSeen> Seen(const TScene& scene)
    {
        std::map<std::string, ShipSeen> out;
        for (TShip* s = scene.ActiveShips.First; s; s = s->ListNext) {
            if (s->MarkedForDeletion || !s->UShipPtr || !s->NetPlayer)
                continue;
            ShipSeen& seen = out[s->UShipPtr->EntityName.Key];
            seen.Position = s->Position();
            seen.Hull = s->UShipPtr->HullDamage;
            seen.Condition = s->State.Condition;
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                seen.Devices.push_back(d->IsActive() ? d->Type()->Id : -d->Type()->Id);
        }
        return out;
    }

    // One frame of every session; the server's battle is the one its requests see meanwhile.
    void Frame(GServer& server, std::initializer_list<GClient*> clients)
    {
        ServerTurn = true;
        server.Update(Step);
        server.FlushBatches();
        ServerTurn = false;
        for (GClient* c : clients)
            c->Update(Step);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    SettingsRecord Saved{};
    std::string Dir;
    bool ServerTurn = true;
    TScene* ClientScene = nullptr;
};

TEST_F(LoopbackBattle, EachClientsCopyOfTheMeleeMatchesTheServersAfterTheSameFrames)
{
    SeedRandom(3);
    Scene->ScanEnabled = 1;
    std::map<std::string, ShipSeen> server;
    int frames = 0;
    const char* const names[2] = {"Vela", "Oren"};
    const std::string records[2] = {Dir + "vela.rec", Dir + "oren.rec"};
    {
        auto host = std::make_unique<GServer>();
        ASSERT_TRUE(ulvax::test::StartLoopbackServer(*host, Dir + "bans.dat", true));
        std::unique_ptr<GClient> clients[2];
        for (int i = 0; i < 2; ++i) {
            clients[i] = std::make_unique<GClient>();
            clients[i]->Identifier = i == 0 ? "ID-VELA" : "ID-OREN";
            ASSERT_TRUE(clients[i]->Init());
            std::strcpy(Settings.Multiplay_PlayerName, names[i]);
            ASSERT_TRUE(clients[i]->Connect(-1, "", "127.0.0.1", host->Net.Port()));
            clients[i]->RecordState = Recording;
            clients[i]->RecordName = records[i];
        }
        GClient& vela = *clients[0];
        GClient& oren = *clients[1];
        auto joined = [&] {
            return vela.FindPlayer(vela.Own.PlayerId) && oren.FindPlayer(oren.Own.PlayerId) &&
                   host->FindPlayer(vela.Own.PlayerId) && host->FindPlayer(oren.Own.PlayerId);
        };
        for (int i = 0; i < 2500 && !joined(); ++i)
            Frame(*host, {&vela, &oren});
        ASSERT_TRUE(joined());
        // The server is the battle's session from here on.
        ASSERT_TRUE(host->Init());

        // The melee runs; each captain is in its one individual team with a race of his own.
        GameDesc& g = host->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        TeamDesc& t = g.Teams[1];
        t.Number = 1;
        t.Individual = 1;
        t.MaxShipsPerPlayer = 4;
        t.ShipTypeCount = 3;
        t.ShipTypes[0] = 8;  // the duelling lancer
        t.ShipTypes[1] = 9;
        t.ShipTypes[2] = 4;  // the skiff
        t.CommandPanel = 1;
        t.SpawnMinRadius = 400.0f;
        t.SpawnMaxRadius = 900.0f;
        const uint32_t ids[2] = {vela.Own.PlayerId, oren.Own.PlayerId};
        for (int i = 0; i < 2; ++i) {
            PlayerSlot& s = *host->FindPlayer(ids[i]);
            s.Team = 1;
            s.Race = 50 + i;
            s.AvailShipValue = 700;
        }
        host->SendSessionState(0);
        for (int i = 0; i < 2500 && !(vela.InBattle && oren.InBattle); ++i)
            Frame(*host, {&vela, &oren});
        ASSERT_TRUE(vela.InBattle && oren.InBattle);

        // How many frames the admission and the battle's entry took depends on how fast the transport
        // delivered; each batch the server sent meanwhile drew its key from the program's random
        // sequence. The battle starts from the same point of that sequence in every run.
        SeedRandom(3);
        // Vela buys a lancer, Oren a skiff; both jump in and go for each other.
        ServerTurn = true;
        ASSERT_EQ(host->HandleAddShip(ids[0], 0), ResultDone);
        ASSERT_EQ(host->HandleAddShip(ids[1], 2), ResultDone);
        TShip* lancer = Scene->ParkedShips.First;
        TShip* skiff = lancer ? lancer->ListNext : nullptr;
        ASSERT_TRUE(lancer && skiff);
        ASSERT_TRUE(host->SpawnPlayerShips(ids[0]));
        ASSERT_TRUE(host->SpawnPlayerShips(ids[1]));
        auto order = [&](uint32_t player, TShip* ship, TShip* target) {
            TacticalMessage m(3110, ship);
            m.Object(target).Text("Close", 31).U8(255).U8(0);
            host->OnAppMessage(player, false, m.Bytes().data(), m.Bytes().size());
        };
        order(ids[0], lancer, skiff);
        order(ids[1], skiff, lancer);

        // The battle until the skiff is destroyed, and three seconds more.
        int after = 0;
        for (; frames < 30 * 240 && after < 90; ++frames) {
            ServerTurn = true;
            Scene->Update(Step);
            Frame(*host, {&vela, &oren});
            if (!Seen(*Scene).count("Oren.A"))
                ++after;
        }
        server = Seen(*Scene);
        ASSERT_EQ(server.size(), 1u) << "the skiff was destroyed within four minutes";
        ASSERT_EQ(server.count("Vela.A"), 1u);
        // What the last frames sent may still be on its way: a result code sent after it marks the end
        // of the battle's messages, as the transport delivers reliable messages in order. The clients
        // take what arrives without their clocks moving, so that it is recorded at the last frame
        // whatever the wait took.
        constexpr int Marker = 77;
        ServerTurn = false;
        host->SendResult(0, Marker);
        host->FlushBatches();
        for (int i = 0; i < 20000 && !(vela.LastResult == Marker && oren.LastResult == Marker); ++i) {
            vela.Update(0.0f);
            oren.Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(vela.LastResult, Marker);
        ASSERT_EQ(oren.LastResult, Marker);
        for (GClient* c : {&vela, &oren})
            c->RecordState = RecordOff;
        // The ships go before the session their player records belong to.
        Scene.reset();
        ServerTurn = false;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        Scene->Create(nullptr, Device, false);
        ClientScene = Scene.get();
        auto replay = std::make_unique<GClient>();
        replay->Identifier = "REPLAY";
        ASSERT_TRUE(replay->Init());
        ASSERT_TRUE(replay->Replay(records[i].c_str()));
        // The recording starts when the client entered the battle, which may have been many frames
        // before the first ship came; it plays to its end, which is the server's last frame.
        int f = 0;
        for (; f < frames + 30 * 60 && replay->RecordState == Replaying; ++f) {
            replay->Update(Step);
            Scene->Update(Step);
        }
        ASSERT_NE(replay->RecordState, Replaying) << "the recording played to its end in " << f << " frames";
        const std::map<std::string, ShipSeen> client = Seen(*Scene);
        ASSERT_EQ(client.size(), server.size());
        for (const auto& [name, s] : server) {
            SCOPED_TRACE(name);
            ASSERT_EQ(client.count(name), 1u);
            const ShipSeen& c = client.at(name);
            // The client moves its copy by itself between the server's corrections (once a second).
            EXPECT_LT(Vec3Distance(c.Position, s.Position), 40.0f);
            EXPECT_EQ(c.Hull, s.Hull);
            EXPECT_EQ(c.Condition, s.Condition);
            EXPECT_EQ(c.Devices, s.Devices);
        }
        Scene.reset();
        ClientScene = nullptr;
    }
}

}  // namespace
