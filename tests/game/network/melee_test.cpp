// The data set's melee on a server: the captains' ships, bought and jumped in by the session and
// ordered as their clients order them, fight the battle to a kill.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "basic/core/settings.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "game/network/server.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/loopback_server.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/data_set_ai.h"
#include "tactical/net/tactical_session.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

constexpr uint32_t Vela = 0x101;
constexpr uint32_t Oren = 0x102;

class MeleeTest : public FleetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tactical_test::LoadDataSetAI());
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        NetFlow = NetFlowHooks{};
        NetFlow.BattleScene = [this]() -> TScene* { return Scene.get(); };
        Server = std::make_unique<GServer>();
        ASSERT_TRUE(
            ulvax::test::StartLoopbackServer(*Server, (ulvax::test::ScratchDir("melee") / "bans.dat").string(), true));
        // As a battle built at a place does: the races' sensors run.
        Scene->ScanEnabled = 1;
        GameDesc& g = Server->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        TeamDesc& t = g.Teams[1];
        t.Number = 1;
        t.Individual = 1;
        t.MaxShips = 8;
        t.MaxShipsPerPlayer = 4;
        t.ShipTypeCount = 3;
        t.ShipTypes[0] = 8;
        t.ShipTypes[1] = 9;
        t.ShipTypes[2] = 4;
        t.AvailShipValue = 700;
        t.CommandPanel = 1;
        t.SpawnMinRadius = 400.0f;
        t.SpawnMaxRadius = 900.0f;
        // As the game file gives it: a ring of 400 to 900 round the middle, every ship facing ahead.
        for (float& f : t.SpawnFacing)
            f = 0.0f;
        AddPlayer(0, Vela, "Vela", 50);
        AddPlayer(1, Oren, "Oren", 51);
    }
    void TearDown() override
    {
        Scene.reset();
        Server.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }
    void AddPlayer(int index, uint32_t id, const char* name, int race)
    {
        PlayerSlot& s = Server->Block.Slots[index];
        s.PlayerId = id;
        SetField(s.Name, name);
        s.State = SlotConnected;
        s.Team = 1;
        s.Race = race;
        s.AvailShipValue = 700;
    }
    TShip* Waiting(uint32_t id)
    {
        TShip* found = nullptr;
        for (TShip* s = Scene->ParkedShips.First; s; s = s->ListNext)
            if (s->NetPlayer && s->NetPlayer->PlayerId == id && !s->MarkedForDeletion)
                found = s;
        return found;
    }
    // The player's order of the command to the ship against the target, as his client sends it.
    void Order(uint32_t player, TShip* ship, TShip* target, const char* command = "Close")
    {
        TacticalMessage m(3110, ship);
        m.Object(target).Text(command, 31).U8(255).U8(0);
        Server->OnAppMessage(player, false, m.Bytes().data(), m.Bytes().size());
    }
    // Each captain buys a duelling lancer and jumps it in: Vela's and Oren's, or none when that failed.
    std::pair<TShip*, TShip*> JumpInTwoLancers()
    {
        if (Server->HandleAddShip(Vela, 0) != ResultDone)
            return {};
        TShip* vela = Waiting(Vela);
        if (Server->HandleAddShip(Oren, 0) != ResultDone)
            return {};
        TShip* oren = Waiting(Oren);
        if (!vela || !oren || !Server->SpawnPlayerShips(Vela) || !Server->SpawnPlayerShips(Oren))
            return {};
        return {vela, oren};
    }
    SettingsRecord Saved{};
    std::unique_ptr<GServer> Server;
};

TEST_F(MeleeTest, ADuellingLancerDestroysASkiffAndTheKillCounts)
{
    // One captain jumps a duelling lancer into the battle, the other a skiff; each orders his ship
    // against the other's. The lancer's scorch lances (no limit on the hull damage they do) destroy the
    // skiff, and the kill counts for the lancer's captain.
    SeedRandom(3);
    ASSERT_EQ(Server->HandleAddShip(Vela, 0), ResultDone);
    TShip* lancer = Waiting(Vela);
    ASSERT_EQ(Server->HandleAddShip(Oren, 2), ResultDone);
    TShip* skiff = Waiting(Oren);
    ASSERT_TRUE(lancer && skiff);
    ASSERT_TRUE(Server->SpawnPlayerShips(Vela));
    ASSERT_TRUE(Server->SpawnPlayerShips(Oren));
    Order(Vela, lancer, skiff);
    Order(Oren, skiff, lancer);
    ASSERT_NE(lancer->PlayerCommand, nullptr);
    ASSERT_EQ(skiff->PlayerCommand, lancer->PlayerCommand);

    auto inBattle = [&](TShip* ship) {
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s == ship)
                return true;
        return false;
    };
    int frame = 0;
    for (; frame < 30 * 180 && inBattle(skiff); ++frame)
        Scene->Update(1.0f / 30.0f);
    EXPECT_LT(frame, 30 * 180) << "the skiff is destroyed within three minutes";
    ASSERT_TRUE(inBattle(lancer));
    EXPECT_EQ(Server->FindPlayer(Vela)->Kills, 1);
    EXPECT_EQ(Server->FindPlayer(Oren)->Kills, 0);
    EXPECT_GT(lancer->UShipPtr->HullDamage, 0.0f) << "the skiff's lance charges from its lance cell and hits";
}

TEST_F(MeleeTest, TwoDuellingLancersUnderTheAIFightToAKillWithinTwoMinutes)
{
    // Each captain jumps a duelling lancer into the battle and leaves it to the computer's default
    // command: both hunt. The melee is won at one kill; it must come within two minutes of battle time
    // (it comes after about 70 s). Both hulls are hurt long before then: a hunter that turned away from
    // the ship hurting it came back only to turn away again at the edge of sight, and no kill came.
    SeedRandom(7);
    const auto [vela, oren] = JumpInTwoLancers();
    ASSERT_TRUE(vela && oren);
    for (TShip* ship : {vela, oren}) {
        ScriptArgs args;
        ship->InitCommand(ComputerDefaultCommand, 0, &args);
        ASSERT_NE(ship->Order, nullptr);
    }
    int frame = 0;
    for (; frame < 30 * 120 && Server->FindPlayer(Vela)->Kills + Server->FindPlayer(Oren)->Kills == 0; ++frame)
        Scene->Update(1.0f / 30.0f);
    EXPECT_LT(frame, 30 * 120) << "no kill within two minutes";
    EXPECT_EQ(Server->FindPlayer(Vela)->Kills + Server->FindPlayer(Oren)->Kills, 1);
}

// Two captains' duelling lancers under their players' commands: Vela orders hers against Oren's, whose
// lancer waits idle (the command every ship jumps in with) or is ordered against hers. Hurt lancers
// turned away from the ship hurting them: an idle one kept running at the pursuer's own speed, just
// out of its lances' reach, and lancers ordered to close on each other both turned away, so the
// melee, won at one kill, never ended. The kill must come within three minutes of battle time.
struct PlayersDuel {
    const char* Name;
    uint32_t Seed;
    bool OrenCloses;
};

void PrintTo(const PlayersDuel& d, std::ostream* os) { *os << d.Name; }

class MeleePlayersDuel : public MeleeTest, public testing::WithParamInterface<PlayersDuel> { };

TEST_P(MeleePlayersDuel, TheLancersFightToAKill)
{
    const PlayersDuel& d = GetParam();
    SeedRandom(d.Seed);
    const auto [vela, oren] = JumpInTwoLancers();
    ASSERT_TRUE(vela && oren);
    ASSERT_NE(oren->PlayerCommand, nullptr) << "a player's ship jumps in idle";
    Order(Vela, vela, oren);
    if (d.OrenCloses)
        Order(Oren, oren, vela);
    ASSERT_EQ(vela->PlayerCommand == oren->PlayerCommand, d.OrenCloses);

    int frame = 0;
    for (; frame < 30 * 180 && Server->FindPlayer(Vela)->Kills + Server->FindPlayer(Oren)->Kills == 0; ++frame)
        Scene->Update(1.0f / 30.0f);
    EXPECT_LT(frame, 30 * 180) << "no kill within three minutes; hull damage " << vela->UShipPtr->HullDamage << " and "
                               << oren->UShipPtr->HullDamage << ", " << Vec3Distance(vela->Position(), oren->Position())
                               << " apart";
    EXPECT_EQ(Server->FindPlayer(Vela)->Kills + Server->FindPlayer(Oren)->Kills, 1);
}

TEST_F(MeleeTest, AnOrderToFightHoldsBackTheShipsFearOnlyWhileItStands)
{
    // The idle and attack orders forbid the ship's own keep-away motions (bit 8) while they stand; the
    // order to run away, given after them, keeps out of the target's reach and leaves the fear alone.
    SeedRandom(7);
    const auto [vela, oren] = JumpInTwoLancers();
    ASSERT_TRUE(vela && oren);
    ASSERT_TRUE(vela->AIUnit && vela->AIUnit->DecisionMaker);
    const uint32_t& forbid = vela->AIUnit->DecisionMaker->Forbid;
    EXPECT_NE(forbid & 8u, 0u) << "idle";
    for (const char* command : {"Close", "RunAway", "DestroyHull", "HoldPosition", "RunAway"}) {
        Order(Vela, vela, oren, command);
        Scene->Update(1.0f / 30.0f);
        ASSERT_NE(vela->PlayerCommand, nullptr) << command;
        EXPECT_EQ((forbid & 8u) != 0, std::strcmp(command, "RunAway") != 0) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, MeleePlayersDuel,
                         testing::Values(PlayersDuel{"CloseOnIdle", 7, false},
                                         PlayersDuel{"CloseOnIdleAgain", 11, false}, PlayersDuel{"BothClose", 7, true},
                                         PlayersDuel{"BothCloseAgain", 11, true}),
                         [](const testing::TestParamInfo<PlayersDuel>& info) { return std::string(info.param.Name); });

}  // namespace
