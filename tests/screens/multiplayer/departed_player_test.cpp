// A player who leaves a running network battle takes his ships with him: the server's battle (whose
// lists the hosting player sees) holds them no longer than the frame after, and in the other player's
// program they leave the HUD's enemy list (an individual melee), its own ship list and the lobby's
// fleet list (team mates) in the frame that program learns of the departure.
//
// A dedicated server of this process runs the battle with two clients over 127.0.0.1, each recording
// what it receives; one client leaves. The staying player's program is then rebuilt from nothing and
// fed its recording frame by frame, with the tactical screen and the lobby over its copy of the battle
// (one process holds a single script world, so the two sides run one after the other).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/network/client.h"
#include "game/network/server.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/input/gui_event.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "support/loopback_server.h"
#include "support/recorded_melee.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

constexpr float Step = ulvax::test::MeleeFrame;

class NoModifiers : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class DepartedPlayer : public ulvax::test::RecordedMelee, public testing::WithParamInterface<bool> {
protected:
    DepartedPlayer() : RecordedMelee(GetParam() ? "departed_mate" : "departed_enemy") { }
    bool TeamMates() const { return GetParam(); }

    void TearDown() override
    {
        HudState.ResetForBattle();
        RecordedMelee::TearDown();
    }

    // A frame of the battle and the sessions; with battle false only the sessions run (their messages
    // travel and are taken) while the battle stands still.
    void Frame(GServer& server, std::initializer_list<GClient*> clients, bool battle = true)
    {
        ServerTurn = true;
        if (battle)
            Scene->Update(Step);
        RecordedMelee::Frame(server, clients);
    }

    uint32_t VelaId = 0, OrenId = 0;
};

TEST_P(DepartedPlayer, HisShipsLeaveTheOtherPlayersListsWhenHeLeaves)
{
    SeedRandom(5);
    Scene->ScanEnabled = 1;
    const std::string record = Dir + "vela.rec";
    int departedAt = -1, goneAt = -1, frames = 0;
    {
        auto host = std::make_unique<GServer>();
        ASSERT_TRUE(ulvax::test::StartLoopbackServer(*host, Dir + "bans.dat", true));
        // Vela's recording is the one played back below.
        auto vela = RecordingClient(*host, "ID-VELA", "Vela", record);
        auto oren = RecordingClient(*host, "ID-OREN", "Oren", Dir + "oren.rec");
        ASSERT_TRUE(vela && oren);
        // Joined: each client holds its slot, and the server has both players' names, which his ships'
        // names begin with (a slot is there from the admission on; the name comes with the player's
        // own message after it, later on a loaded machine, and Oren's ships were ".A" and ".B" then).
        auto named = [&](GClient& c, const char* name) {
            const PlayerSlot* slot = host->FindPlayer(c.Own.PlayerId);
            return c.FindPlayer(c.Own.PlayerId) && slot && std::strcmp(slot->Name, name) == 0;
        };
        auto joined = [&] { return named(*vela, "Vela") && named(*oren, "Oren"); };
        for (int i = 0; i < 2500 && !joined(); ++i)
            Frame(*host, {vela.get(), oren.get()});
        ASSERT_TRUE(joined());
        ASSERT_TRUE(host->Init());
        VelaId = vela->Own.PlayerId;
        OrenId = oren->Own.PlayerId;

        // The data set's melee ships; each captain on a side of his own, or both in team A.
        GameDesc& g = host->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        for (int t = 1; t <= (TeamMates() ? 2 : 1); ++t) {
            TeamDesc& team = g.Teams[t];
            MeleeTeam(team, 300.0f, 400.0f);
            team.Number = t;
            team.Individual = TeamMates() ? 0 : 1;
            team.Race = TeamMates() ? 49 + t : 0;
            team.MaxShips = 8;
            team.AvailShipValue = 1400;
            team.JumpOutEnabled = 0;  // a departing player's ships leave whatever the team allows
        }
        for (uint32_t id : {VelaId, OrenId}) {
            PlayerSlot& s = *host->FindPlayer(id);
            s.Team = 1;
            s.Race = TeamMates() ? 50 : (id == VelaId ? 50 : 51);
            s.AvailShipValue = 700;
        }
        host->SendSessionState(0);
        for (int i = 0; i < 2500 && !(vela->InBattle && oren->InBattle); ++i)
            Frame(*host, {vela.get(), oren.get()});
        ASSERT_TRUE(vela->InBattle && oren->InBattle);

        // Vela a lancer; Oren a skiff in the battle and another waiting outside it.
        ServerTurn = true;
        ASSERT_EQ(host->HandleAddShip(VelaId, 0), ResultDone);
        ASSERT_EQ(host->HandleAddShip(OrenId, 2), ResultDone);
        ASSERT_TRUE(host->SpawnPlayerShips(VelaId));
        ASSERT_TRUE(host->SpawnPlayerShips(OrenId));
        ASSERT_EQ(host->HandleAddShip(OrenId, 2), ResultDone);
        TShip* skiff = nullptr;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->NetPlayer && s->NetPlayer->PlayerId == OrenId)
                skiff = s;
        ASSERT_NE(skiff, nullptr);
        // Some battle, until Vela's side has seen an enemy skiff (the enemy list lists detected ships).
        auto seen = [&] { return TeamMates() || skiff->IsDetectedBy(50); };
        for (int i = 0; i < 30 * 60 && !(frames > 60 && seen()); ++i, ++frames)
            Frame(*host, {vela.get(), oren.get()});
        ASSERT_TRUE(seen());
        // Oren leaves only once Vela's program has taken in what lists his ships there: their creation
        // and, for an enemy, their sighting. A result sent now travels behind every message the server
        // sent so far, and the battle stands still until Vela has it, so that no loss of sight follows
        // meanwhile. A fixed count of frames is no such wait: on a loaded machine the ships' creation has
        // reached Vela's program sixty frames late, and a sighting in the frame Oren left is only a frame
        // ahead of his departure; either could come in the same frame as the departure, and the
        // recording would then never show his ships listed.
        constexpr int Taken = 76;
        host->SendResult(VelaId, Taken);
        for (int i = 0; i < 20000 && vela->LastResult != Taken; ++i, ++frames)
            Frame(*host, {vela.get(), oren.get()}, false);
        ASSERT_EQ(vela->LastResult, Taken);

        // Oren leaves; the battle goes on until the server has seen him go and some seconds more.
        oren->Leave();
        for (int after = 0; frames < 30 * 600 && after < 90; ++frames) {
            Frame(*host, {vela.get()});
            if (departedAt < 0 && !host->FindPlayer(OrenId))
                departedAt = frames;
            bool left = departedAt >= 0;
            for (ShipList* list : {&Scene->ActiveShips, &Scene->ParkedShips})
                for (TShip* s = list->First; s; s = s->ListNext)
                    if (s->UShipPtr && s->UShipPtr->EntityName.Key.rfind("Oren.", 0) == 0)
                        left = false;
            if (left && goneAt < 0)
                goneAt = frames;
            if (goneAt >= 0)
                ++after;
        }
        ASSERT_GE(departedAt, 0) << "the server saw Oren leave";
        ASSERT_GE(goneAt, 0) << "Oren's ships left the server's battle";
        EXPECT_LE(goneAt - departedAt, 2) << "the server's battle holds them no longer than a frame or two";
        ASSERT_TRUE(EndRecordings(*host, {vela.get()}));
        // The ships go before the session their player records belong to.
        Scene.reset();
    }

    // Vela's program: its copy of the battle from the recording, the tactical screen over it and the
    // lobby beside it, as the player switches between them.
    auto replay = ReplayClient(record);
    ASSERT_NE(replay, nullptr);
    replay->Own.PlayerId = VelaId;
    NetGame = replay.get();
    TheUniverse->SetPlayersRace(50);
    Scene->PlayerRaceIndex = 50;
    Scene->PlayerRace = &TheUniverse->Races[50];
    NoModifiers queue;
    auto screen = std::make_unique<GSTactical>(&queue);
    screen->mWidth = 1024;
    screen->mHeight = 768;
    screen->SetScene(Scene.get());
    screen->Show();
    GSMP_Lobby lobby(nullptr);
    lobby.Activate(false);

    auto oren = [](const TShip* s) { return s && s->UShipPtr && s->UShipPtr->EntityName.Key.rfind("Oren.", 0) == 0; };
    // What of Oren's lists where Vela looks: the enemy list's rows, the own list's rows, the lobby's
    // fleet of the selected player.
    auto listed = [&] {
        std::set<std::string> out;
        for (GuiListItem* i : screen->mEnemyList->mList->mItems)
            if (auto* r = static_cast<EnemyShipRow*>(i);
                r->mShown && r->mKind == EnemyShipRow::KindShip && oren(r->mShip))
                out.insert("enemy " + r->mShip->UShipPtr->EntityName.Key);
        OwnShipListBox* own = screen->mOwnShipList->mListBox;
        for (int i = 0; i < own->Count(); ++i)
            if (OwnShipRow* r = own->Row(i); r->mShown && r->mIsShip && oren(r->mShip))
                out.insert("own " + r->mShip->UShipPtr->EntityName.Key);
        for (int i = 0; i < lobby.mShips->mFleet->Count(); ++i)
            if (auto* item = static_cast<LobbyShipItem*>(lobby.mShips->mFleet->Item(i)); oren(item->mShip))
                out.insert("fleet " + item->mShip->UShipPtr->EntityName.Key);
        return out;
    };
    int seenAt = -1, f = 0;
    std::set<std::string> before;
    for (; f < frames + 30 * 60 && replay->RecordState == Replaying; ++f) {
        replay->Update(Step);
        Scene->Update(Step);
        // Vela looks at Oren's ships while Oren plays: a team mate's fleet in the lobby.
        if (TeamMates() && seenAt < 0 && lobby.mSelected != OrenId && replay->FindPlayer(OrenId))
            lobby.SelectPlayer(OrenId);
        lobby.OnUpdate(Step, true);
        lobby.mShips->OnUpdate(Step, true);
        lobby.OnUpdate(Step, false);
        screen->Update(Step);
        const std::set<std::string> shown = listed();
        if (seenAt < 0 && !replay->FindPlayer(OrenId) && !before.empty())
            seenAt = f;
        if (seenAt < 0) {
            before.insert(shown.begin(), shown.end());
            continue;
        }
        // From the frame after Vela's program learnt of the departure, none of his ships is listed.
        if (f >= seenAt && !shown.empty()) {
            ADD_FAILURE() << "frame " << f - seenAt << " after the departure: " << *shown.begin();
            break;
        }
    }
    ASSERT_GE(seenAt, 0) << "Vela's program saw Oren's ships and then his departure";
    if (TeamMates()) {
        EXPECT_TRUE(before.count("own Oren.A")) << "Oren's ship was in Vela's own list";
        EXPECT_TRUE(before.count("fleet Oren.A") && before.count("fleet Oren.B")) << "and in the lobby's fleet";
    } else {
        EXPECT_TRUE(before.count("enemy Oren.A")) << "Oren's ship was in Vela's enemy list";
    }
    screen.reset();
    Scene.reset();
    ClientScene = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sides, DepartedPlayer, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("TeamMates") : std::string("Enemies");
                         });

}  // namespace
