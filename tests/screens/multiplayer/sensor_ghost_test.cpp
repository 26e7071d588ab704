// A client's copy of a network battle keeps the server's sensor ghosts: a ship that one race loses
// from its sensors leaves a ghost at its last known place, and the ghost goes once the ship is seen
// again. Each client makes, holds and deletes the ghosts the server does, however often a ship leaves
// and re-enters detection; its HUD's enemy list shows the ghosts its race knows and no more; and each
// player selects his own ships by clicking their rows.
//
// A dedicated server of this process runs the battle with two clients over 127.0.0.1, each recording
// what it receives; each client's program is then rebuilt from nothing and fed its recording frame by
// frame with the tactical screen over its copy (one process holds a single script world).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "basic/math/random.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/input/gui_event.h"
#include "support/recorded_melee.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

class PlainKeys : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

// The ghosts of a battle: ships without a race that stand for a ship a race lost; with a race, those
// that race knows (on a client, the ghosts made for that race).
int Ghosts(const TScene& scene, int race = -1)
{
    int n = 0;
    for (TShip* s = scene.ActiveShips.First; s; s = s->ListNext)
        if (!s->MarkedForDeletion && s->UShipPtr && s->RaceIndex() < 0 && (race < 0 || s->IsDetectedBy(race)))
            ++n;
    return n;
}

// Where the ghosts stand, by name.
std::multimap<std::string, Vec3> GhostPlaces(const TScene& scene)
{
    std::multimap<std::string, Vec3> out;
    for (TShip* s = scene.ActiveShips.First; s; s = s->ListNext)
        if (!s->MarkedForDeletion && s->UShipPtr && s->RaceIndex() < 0)
            out.emplace(s->UShipPtr->Name(), s->Position());
    return out;
}

// On the server: the ships that the race lost and holds a ghost of.
int GhostsMadeFor(const TScene& scene, int race)
{
    int n = 0;
    for (TShip* s = scene.ActiveShips.First; s; s = s->ListNext)
        if (s->RaceIndex() >= 0 && s->Ghosts[race])
            ++n;
    return n;
}

class SensorGhosts : public ulvax::test::RecordedMelee {
protected:
    SensorGhosts() : RecordedMelee("sensor_ghosts") { }
    void TearDown() override
    {
        HudState.ResetForBattle();
        RecordedMelee::TearDown();
    }

    // Puts the ship at the point as a script does, the clients told.
    static void Put(TShip* ship, const Vec3& at)
    {
        ship->SetPosition(at, Vec3{0, 0, 0});
        TacticalMessage(1112, ship).F32(at.x).F32(at.y).F32(at.z).F32(0).F32(0).F32(0).ServerSend();
    }
};

TEST_F(SensorGhosts, EachClientHoldsTheServersGhostsAndSelectsItsOwnShips)
{
    SeedRandom(7);
    Scene->ScanEnabled = 1;
    const char* const names[2] = {"Vela", "Oren"};
    const std::string records[2] = {Dir + "vela.rec", Dir + "oren.rec"};
    uint32_t ids[2] = {};
    int frames = 0, cycles = 0, serverMost = 0;
    int serverGhosts[2] = {};  // at the end, the ghosts each player's race knows
    int serverTotal = 0;
    std::multimap<std::string, Vec3> serverPlaces;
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
        ASSERT_TRUE(host->Init());
        ids[0] = vela.Own.PlayerId;
        ids[1] = oren.Own.PlayerId;

        // The melee: each captain in the individual team with a race of his own.
        GameDesc& g = host->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        TeamDesc& t = g.Teams[1];
        MeleeTeam(t, 300.0f, 400.0f);
        t.MaxShips = 8;
        t.AvailShipValue = 1400;
        for (int i = 0; i < 2; ++i) {
            PlayerSlot& s = *host->FindPlayer(ids[i]);
            s.Team = 1;
            s.Race = 50 + i;
            s.AvailShipValue = 700;
        }
        host->SendSessionState(0);
        ASSERT_TRUE(EnterBattle(*host, {&vela, &oren}));

        // Vela a lancer and a skiff, Oren a skiff.
        ServerTurn = true;
        ASSERT_EQ(host->HandleAddShip(ids[0], 0), ResultDone);
        ASSERT_EQ(host->HandleAddShip(ids[0], 2), ResultDone);
        ASSERT_EQ(host->HandleAddShip(ids[1], 2), ResultDone);
        ASSERT_TRUE(host->SpawnPlayerShips(ids[0]));
        ASSERT_TRUE(host->SpawnPlayerShips(ids[1]));
        TShip* lancer = nullptr;
        TShip* skiff = nullptr;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->NetPlayer && s->NetPlayer->PlayerId == ids[1])
                skiff = s;
            else if (s->NetPlayer && s->NetPlayer->PlayerId == ids[0] && !lancer)
                lancer = s;
        ASSERT_TRUE(lancer && skiff);
        auto tally = [&] { serverMost = std::max(serverMost, Ghosts(*Scene)); };
        // Runs the battle until the condition holds (at most the seconds given).
        auto until = [&](auto done, int seconds) {
            for (int i = 0; i < 30 * seconds && !done(); ++i, ++frames) {
                ServerTurn = true;
                Scene->Update(ulvax::test::MeleeFrame);
                Frame(*host, {&vela, &oren});
                tally();
            }
            return done();
        };
        ASSERT_TRUE(until([&] { return skiff->IsDetectedBy(50); }, 60)) << "Vela's side saw Oren's skiff";

        // The skiff leaves Vela's sensors and comes back, again and again; it ends out of them.
        for (; cycles < 6; ++cycles) {
            ServerTurn = true;
            Put(skiff, lancer->Position() + Vec3{60000.0f, 0, 0});
            ASSERT_TRUE(until([&] { return skiff->Ghosts[50] != nullptr; }, 30)) << "cycle " << cycles;
            ServerTurn = true;
            Put(skiff, lancer->Position() + Vec3{500.0f, 0, 0});
            ASSERT_TRUE(until([&] { return skiff->Ghosts[50] == nullptr && skiff->IsDetectedBy(50); }, 60))
                << "cycle " << cycles;
        }
        ServerTurn = true;
        Put(skiff, lancer->Position() + Vec3{60000.0f, 0, 0});
        ASSERT_TRUE(until([&] { return skiff->Ghosts[50] != nullptr; }, 30));
        until([] { return false; }, 2);  // and two seconds more
        serverTotal = Ghosts(*Scene);
        serverPlaces = GhostPlaces(*Scene);
        serverGhosts[0] = GhostsMadeFor(*Scene, 50);
        serverGhosts[1] = GhostsMadeFor(*Scene, 51);
        EXPECT_EQ(serverGhosts[0], 1) << "Vela's race holds one ghost: the skiff's";

        ASSERT_TRUE(EndRecordings(*host, {&vela, &oren}));
        Scene.reset();
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const int race = 50 + i;
        auto replay = ReplayClient(records[i]);
        ASSERT_NE(replay, nullptr);
        replay->Own.PlayerId = ids[i];
        NetGame = replay.get();
        TheUniverse->SetPlayersRace(race);
        Scene->PlayerRaceIndex = race;
        Scene->PlayerRace = &TheUniverse->Races[race];
        HudState.ResetForBattle();
        PlainKeys queue;
        auto screen = std::make_unique<GSTactical>(&queue);
        screen->mWidth = 1024;
        screen->mHeight = 768;
        screen->SetScene(Scene.get());
        screen->Show();

        int most = 0, targeted = 0;
        for (int f = 0; f < frames + 30 * 60 && replay->RecordState == Replaying; ++f) {
            replay->Update(ulvax::test::MeleeFrame);
            Scene->Update(ulvax::test::MeleeFrame);
            screen->Update(ulvax::test::MeleeFrame);
            most = std::max(most, Ghosts(*Scene));
            // The player keeps a ghost picked as his target (and looked at) while it is there: the
            // ghost's deletion takes it out of the HUD with it.
            if (!HudState.Target)
                for (GuiListItem* item : screen->mEnemyList->mList->mItems)
                    if (auto* r = static_cast<EnemyShipRow*>(item);
                        r->mShown && r->mKind == EnemyShipRow::KindShip && r->mShip && r->mShip->RaceIndex() < 0) {
                        r->OnDoubleClick(GuiButtonLeft, 0);
                        ++targeted;
                        break;
                    }
        }
        ASSERT_NE(replay->RecordState, Replaying) << "the recording played to its end";
        // The ghosts the server made are the client's, and no more at any time.
        EXPECT_EQ(Ghosts(*Scene), serverTotal) << "after " << cycles << " times out of sight and back";
        EXPECT_EQ(Ghosts(*Scene, race), serverGhosts[i]);
        EXPECT_LE(most, serverMost);
        const std::multimap<std::string, Vec3> places = GhostPlaces(*Scene);
        ASSERT_EQ(places.size(), serverPlaces.size());
        for (auto c = places.begin(), s = serverPlaces.cbegin(); c != places.end(); ++c, ++s) {
            EXPECT_EQ(c->first, s->first);
            EXPECT_LT(Vec3Distance(c->second, s->second), 1.0f) << c->first;
        }
        // The enemy list shows the ghosts the player's race knows.
        int ghostRows = 0;
        for (GuiListItem* item : screen->mEnemyList->mList->mItems)
            if (auto* r = static_cast<EnemyShipRow*>(item);
                r->mShown && r->mKind == EnemyShipRow::KindShip && r->mShip && r->mShip->RaceIndex() < 0)
                ++ghostRows;
        EXPECT_EQ(ghostRows, serverGhosts[i]);
        if (i == 0) {
            EXPECT_GE(targeted, cycles) << "Vela picked a ghost of the skiff each time it was out of sight";
        }

        // A click on each own ship's row selects that ship.
        OwnShipListBox* own = screen->mOwnShipList->mListBox;
        int rows = 0;
        for (int r = 0; r < own->Count(); ++r) {
            OwnShipRow* row = own->Row(r);
            if (!row->mShown || !row->mIsShip || !row->mShip)
                continue;
            ++rows;
            TShip* ship = row->mShip;
            row->OnPress(GuiButtonLeft, 0);
            EXPECT_TRUE(HudState.Selection.Contains(ship)) << ship->UShipPtr->EntityName.Key;
            EXPECT_TRUE(ship->Selected) << ship->UShipPtr->EntityName.Key;
            EXPECT_EQ(HudState.Selection.Count(), 1);
        }
        EXPECT_EQ(rows, i == 0 ? 2 : 1) << "the own list shows the player's ships";
        screen.reset();
        NetGame = nullptr;
        Scene.reset();
        ClientScene = nullptr;
    }
}

}  // namespace
