// A network battle over loopback in one process: a dedicated server runs the data set's melee with
// two clients connected through the transport, each recording what it receives; each client's battle
// is then built from nothing and fed its recording frame by frame, as the program does while it
// plays. After the same frames every client's copy of the battle holds the server's ships, in their
// places, with the server's hull, devices and destruction.
//
// The two sides run one after the other because one process holds a single script world: the ships
// of a client's copy carry the server's object numbers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "support/recorded_melee.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

// What a side's battle holds of a ship.
struct ShipSeen {
    Vec3 Position{};
    float Hull = 0.0f;
    int32_t Condition = 0;
    std::vector<int> Devices;  // each device's type, negative while it is switched off
};

class LoopbackBattle : public ulvax::test::RecordedMelee {
protected:
    LoopbackBattle() : RecordedMelee("loopback_battle") { }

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
            clients[i] = RecordingClient(*host, i == 0 ? "ID-VELA" : "ID-OREN", names[i], records[i]);
            ASSERT_NE(clients[i], nullptr);
        }
        GClient& vela = *clients[0];
        GClient& oren = *clients[1];
        ASSERT_TRUE(JoinAll(*host, {&vela, &oren}));
        // The server is the battle's session from here on.
        ASSERT_TRUE(host->Init());

        // The melee runs; each captain is in its one individual team with a race of his own.
        GameDesc& g = host->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        MeleeTeam(g.Teams[1], 400.0f, 900.0f);
        const uint32_t ids[2] = {vela.Own.PlayerId, oren.Own.PlayerId};
        for (int i = 0; i < 2; ++i) {
            PlayerSlot& s = *host->FindPlayer(ids[i]);
            s.Team = 1;
            s.Race = 50 + i;
            s.AvailShipValue = 700;
        }
        host->SendSessionState(0);
        ASSERT_TRUE(EnterBattle(*host, {&vela, &oren}));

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
        // Both ships are in the battle from their jump on, named after their captains: the loop below
        // counts the frames without the skiff.
        server = Seen(*Scene);
        ASSERT_EQ(server.size(), 2u);
        ASSERT_EQ(server.count("Vela.A"), 1u);
        ASSERT_EQ(server.count("Oren.A"), 1u);

        // The battle until the skiff is destroyed, and three seconds more.
        int after = 0;
        for (; frames < 30 * 240 && after < 90; ++frames) {
            ServerTurn = true;
            Scene->Update(ulvax::test::MeleeFrame);
            Frame(*host, {&vela, &oren});
            if (!Seen(*Scene).count("Oren.A"))
                ++after;
        }
        server = Seen(*Scene);
        ASSERT_EQ(server.size(), 1u) << "the skiff was destroyed within four minutes";
        ASSERT_EQ(server.count("Vela.A"), 1u);
        ASSERT_TRUE(EndRecordings(*host, {&vela, &oren}));
        // The ships go before the session their player records belong to.
        Scene.reset();
        ServerTurn = false;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        auto replay = ReplayClient(records[i]);
        ASSERT_NE(replay, nullptr);
        // The recording starts when the client entered the battle, which may have been many frames
        // before the first ship came; it plays to its end, which is the server's last frame.
        int f = 0;
        for (; f < frames + 30 * 60 && replay->RecordState == Replaying; ++f) {
            replay->Update(ulvax::test::MeleeFrame);
            Scene->Update(ulvax::test::MeleeFrame);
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
