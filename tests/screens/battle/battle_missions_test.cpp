// Every battle mission of the data set played headless at the battle's own steps, with a fixed seed
// and the AI commanding both sides (the player's idle ships hunt as the computer's do): each reaches
// the end its script gives it, with the side the table names winning and within the battle time the
// table allows, decided by fighting or by its count-down as the table says, so that a battle that
// stalls fails. The network melee follows, hosted in the process with the AI on both sides. Beside
// them two missions the data set does not hold: one whose script never ends its battle, and one whose
// ships carry no weapons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basic/math/vector.h"
#include "game/game.h"
#include "game/network/server.h"
#include "game/state/gvspace.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "screens/battle/battle_game_fixture.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "support/loopback_server.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/mission_timer.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// How a battle was decided: by the fighting (a side beaten or its goal reached while the mission's
// count-down still ran, or in a mission without one), or by the count-down running out.
enum class EndedBy { Fighting, CountDown };

// A battle mission of the data set, the race its script declares the winner, the battle time (s) by
// which it has declared it, how, and why (the rule of its script that ends it), and the missiles its
// ships' launchers fire until then. The missions' tallies count the ships still fighting: crafts in
// flight and ships going down are not among them.
struct MissionEnd {
    const char* Name;
    const char* Id;  // what "/c mission" takes
    int32_t Winner;  // 0: the player's race, 2: the Korrath
    double Bound;
    EndedBy How;
    const char* Why;
    int32_t Missiles;
};

class BattleMissionTest : public BattleGameTest {
protected:
    // The menu and the briefing run until the battle shows; its clock starts there.
    void EnterBattle()
    {
        BattleGameTest::EnterBattle(20261215);
        if (Scene())
            Start = Scene()->Time;
    }
    // The player's armed ships that stand idle are given the computer's default command: they hunt the
    // enemy as the computer's own ships do. The unarmed ones stand idle where the mission put them, as
    // a player's ship does until it is ordered, and a ship the mission's script commands keeps its
    // order.
    static void PlayersShipsHunt()
    {
        TScene* scene = Scene();
        TCommand* idle = TCommand::FindByName("Idle");
        if (!scene || !idle)
            return;
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
            if (s->MarkedForDeletion || !s->IsPlayerRace() || !s->AIUnit || s->PlayerCommand != idle ||
                std::strcmp(ComputerDefaultCommandFor(*s), ComputerDefaultCommand) != 0)
                continue;
            ScriptArgs args;
            s->InitCommand(ComputerDefaultCommand, 0, &args);
        }
    }
    // A missile launcher: a weapon whose shots burst over an area.
    static bool IsMissileLauncher(TDevice* d)
    {
        TWeapon* w = d->AsWeapon();
        return w && !w->IsLauncher() && w->Type() && w->Type()->Weapon.End.A == ShotKind::EndArea;
    }
    // The missiles the launchers fire (the rounds each spends), and for each launcher how long it stood
    // switched on, charged, loaded and aimed at a ship within its reach (range category 4 at most).
    void WatchLaunchers(double dt)
    {
        TScene* scene = Scene();
        if (!scene)
            return;
        std::map<TWeapon*, Launcher> seen;
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            for (TDevice* d = s->Devices.First; d; d = d->Next) {
                if (!IsMissileLauncher(d))
                    continue;
                TWeapon* w = d->AsWeapon();
                Launcher l = Launchers.count(w) ? Launchers[w] : Launcher{s->UShipPtr ? s->UShipPtr->Name() : "?"};
                if (l.Ammo > w->Ammo()) {
                    l.Fired += l.Ammo - w->Ammo();
                    Missiles += l.Ammo - w->Ammo();
                }
                l.Ammo = w->Ammo();
                const TShip* target = w->EngagedTarget ? w->EngagedTarget->AsShip() : nullptr;
                if (w->IsActive() && target && w->Ammo() > 0 && w->EnergyStored >= w->Type()->EnergyIn &&
                    s->RangeCategoryTo(target) <= 4 && s->State.Condition == 0)
                    l.InReach += dt;
                seen[w] = l;
            }
        // A launcher whose ship left is done: what it did is kept.
        for (const auto& [w, l] : Launchers)
            if (!seen.count(w))
                Done.push_back(l);
        Launchers = std::move(seen);
    }
    // One step of 0.1 s of battle time; the battle's clock and the winner are kept when the script
    // declares the end (the mission's first objective is decided).
    void Step()
    {
        PlayersShipsHunt();
        const double left = TheMissionTimer.Remaining;
        game->Update(0.1f);
        TScene* scene = Scene();
        const UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
        if (!scene || !mission || Decided)
            return;
        WatchLaunchers(0.1);
        BattleTime = scene->Time - Start;
        for (const MissionObjective& objective : mission->Objectives)
            if (objective.Id == 1 && objective.State != 0) {
                Decided = true;
                std::memcpy(&Winner, scene->State, sizeof Winner);
            }
        // The script stops its count-down when it declares the end; one that ran out before (or in
        // this step) decided the battle.
        const bool ranOut = left > 0.0 && (Decided ? left <= 0.15 : TheMissionTimer.Remaining <= 0.0);
        CountDownRanOut = CountDownRanOut || ranOut;
        if (Decided)
            How = CountDownRanOut ? EndedBy::CountDown : EndedBy::Fighting;
    }
    // Steps until the game leaves the battle, at most the given battle time; the steps run.
    int Play(double seconds)
    {
        int steps = 0;
        for (; steps < int(seconds * 10.0) && TheGameState->State == StateBattle; ++steps)
            Step();
        return steps;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    struct Launcher {
        std::string Ship;
        int32_t Ammo = 0;
        int32_t Fired = 0;
        double InReach = 0.0;  // seconds aimed, charged and loaded at a ship within reach
    };
    std::map<TWeapon*, Launcher> Launchers;  // those of the ships in the battle
    std::vector<Launcher> Done;  // those of ships that left it
    int32_t Missiles = 0;
    bool Decided = false;
    bool CountDownRanOut = false;
    EndedBy How = EndedBy::Fighting;
    int32_t Winner = -1;
    double Start = 0.0;  // the battle's clock when the battle showed
    double BattleTime = 0.0;  // the battle time when the end was declared (or at the last step)
};

class BattleMissionEnds : public BattleMissionTest, public testing::WithParamInterface<MissionEnd> {
protected:
    BattleMissionEnds() { Mission = GetParam().Id; }
};

TEST_P(BattleMissionEnds, WithTheTablesWinnerWithinItsBattleTime)
{
    const MissionEnd& m = GetParam();
    EnterBattle();
    // The bound, then the fade and the end the script gives the mission after declaring it (at most
    // 10 s), with room to spare: a battle still running by then has stalled.
    Play(m.Bound + 20.0);
    std::printf("%s: decided %d at battle second %.1f, %s, winner %d (the table: %s)\n", m.Name, int(Decided),
                BattleTime, How == EndedBy::CountDown ? "by its count-down" : "by fighting", int(Winner), m.Why);
    EXPECT_TRUE(Decided) << m.Name << " undecided at battle second " << BattleTime;
    EXPECT_EQ(Winner, m.Winner) << m.Name << " at battle second " << BattleTime;
    EXPECT_LE(BattleTime, m.Bound) << m.Name;
    EXPECT_EQ(How, m.How) << m.Name << (How == EndedBy::CountDown ? " ended by its count-down" : " ended by fighting")
                          << " at battle second " << BattleTime;
    EXPECT_NE(TheGameState->State, StateBattle) << m.Name << " did not end after it was decided";
    EXPECT_EQ(Log().find("never ends the battle"), std::string::npos) << m.Name;
    // Every launcher that stood ready and aimed within reach for a few seconds fired.
    std::printf("%s: %d missiles fired\n", m.Name, int(Missiles));
    EXPECT_EQ(Missiles, m.Missiles) << m.Name;
    std::vector<Launcher> all = Done;
    for (const auto& [w, l] : Launchers)
        all.push_back(l);
    for (const Launcher& l : all) {
        std::printf("  %s's launcher: %d fired, %.1f s aimed within reach\n", l.Ship.c_str(), int(l.Fired), l.InReach);
        if (l.InReach >= 5.0) {
            EXPECT_GT(l.Fired, 0) << m.Name << ": " << l.Ship << "'s launcher stood ready within reach for "
                                  << l.InReach << " s and fired nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataSet, BattleMissionEnds,
    // Every battle is fought to its end: the player's hunting ships chase the muster's probe off (it
    // never fights) and break the patrol's picket where it holds the beacon. The computer loses the
    // convoy for the player's side: its escorts hunt the raiders and its hauler, left where it waits,
    // falls to the raiders' bastion, which is sent at it. Every missile launcher whose targets come
    // within its reach fires: the bastions' shard launchers spend all twelve missiles; the muster and
    // the patrol carry no launcher, the drill's targets are down before the fortress above them has the
    // wing within reach, and the crossing's picket never has its targets within reach. The computer
    // loses the gate for the player's side as an idle player does: its light lancers close on the
    // raiders' bastion and fall to its missiles. (The briefings' plans that win the campaign's missions
    // are played in the campaign suite's mission_plans_test.cpp, and the gate's in gate_plan_test.cpp.)
    testing::Values(
        MissionEnd{"ember_clash", "ember_clash", 0, 180.0, EndedBy::Fighting, "the raiders down to two ships fighting",
                   12},
        MissionEnd{"verdant_haze", "verdant_haze", 0, 300.0, EndedBy::Fighting,
                   "the raiders down to one ship fighting before their return", 12},
        MissionEnd{"gunnery_drill", "gunnery_drill", 0, 30.0, EndedBy::Fighting, "every drill target destroyed", 0},
        MissionEnd{"tolvane_crossing", "tolvane_crossing", 0, 70.0, EndedBy::Fighting, "the crossing made", 0},
        MissionEnd{"watch_muster", "11", 0, 150.0, EndedBy::Fighting, "the probe chased off before the count-down", 0},
        MissionEnd{"watch_patrol", "12", 0, 200.0, EndedBy::Fighting, "the picket broken before the count-down", 0},
        MissionEnd{"watch_convoy", "13", 2, 200.0, EndedBy::Fighting, "the hauler lost to the raiders' bastion", 12},
        MissionEnd{"watch_gate", "14", 2, 150.0, EndedBy::Fighting, "the Watch's line down to two ships fighting", 12}),
    [](const testing::TestParamInfo<MissionEnd>& info) { return std::string(info.param.Name); });

// A run of a guarding mission in which the guarded carrack goes down, and what the mission then says:
// the objective that guards it (1 for the convoy and the crossing, which are then lost; 2 for the
// muster's tender) is failed. The run starts otherwise than the table's: the convoy's escorts are hidden
// at the start, so that the raiders find the hauler alone and destroy it; the muster's tender and the
// crossing's lead hauler come crippled (hull damage past the limit at which a ship is disabled, the
// screen down), and are abandoned as wrecks (the crossing's picket does not reach its haulers within
// its minute, and the crossing was once declared made whatever befell them).
struct GuardedLoss {
    const char* Name;
    const char* Id;
    const char* Guarded;
    std::vector<const char*> Hidden;  // escorts out of the battle from its start
    float Holed;  // the hull damage the guarded ship starts with (its screen then down), or 0
    int32_t Objective;  // the objective that guards the ship
    int32_t Winner;
    double Bound;
};

class GuardedShipLost : public BattleMissionTest, public testing::WithParamInterface<GuardedLoss> {
protected:
    GuardedShipLost() { Mission = GetParam().Id; }
    static TShip* Named(const char* name)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s->UShipPtr && std::strcmp(s->UShipPtr->Name(), name) == 0)
                return s;
        return nullptr;
    }
};

TEST_P(GuardedShipLost, TheMissionFailsTheGuardedShipsObjective)
{
    const GuardedLoss& m = GetParam();
    EnterBattle();
    TShip* guarded = Named(m.Guarded);
    ASSERT_NE(guarded, nullptr);
    const UShip* guardedShip = guarded->UShipPtr;
    for (const char* name : m.Hidden) {
        TShip* s = Named(name);
        ASSERT_NE(s, nullptr) << name;
        Scene()->DestroyShip(s);
    }
    if (m.Holed > 0.0f) {
        guarded->SetDamage(m.Holed);
        for (TDevice* d = guarded->Devices.First; d; d = d->Next)
            if (d->Category == DeviceShield)
                d->SetActive(false, false);
    }
    float worst = 0.0f;
    bool destroyed = false;
    int32_t objective = 0;
    for (int step = 0; step < int((m.Bound + 20.0) * 10.0) && TheGameState->State == StateBattle; ++step) {
        Step();
        MissionObjective* o = TheUniverse && TheUniverse->ActiveMission
                                  ? TheUniverse->ActiveMission->FindObjective(m.Objective)
                                  : nullptr;
        if (o)
            objective = o->State;
        destroyed = destroyed || guardedShip->Destroyed || guardedShip->Behaviour == BehaviourWreck;
        worst = std::max(worst, guardedShip->HullDamage);
    }
    std::printf("%s: %s %s (hull damage %.0f), decided %d at battle second %.1f, winner %d, objective %d state %d\n",
                m.Name, m.Guarded, destroyed ? "destroyed" : "afloat", worst, int(Decided), BattleTime, int(Winner),
                int(m.Objective), int(objective));
    EXPECT_TRUE(destroyed) << m.Guarded << " was not destroyed";
    if (m.Holed == 0.0f) {
        EXPECT_GT(worst, 1000.0f) << "the enemy's hits brought " << m.Guarded << " down";
    }
    EXPECT_TRUE(Decided);
    EXPECT_EQ(Winner, m.Winner);
    EXPECT_LE(BattleTime, m.Bound);
    EXPECT_EQ(objective, 2) << "the objective guarding " << m.Guarded << " is failed";
    EXPECT_NE(TheGameState->State, StateBattle);
}

INSTANTIATE_TEST_SUITE_P(
    DataSet, GuardedShipLost,
    testing::Values(
        GuardedLoss{"watch_convoy", "13", "Tallow Barge", {"Reedlance", "Harbourward", "Flintwake"}, 0.0f, 1, 2, 250.0},
        GuardedLoss{"watch_muster", "11", "Quill Lamp", {}, 2400.0f, 2, 0, 190.0},
        GuardedLoss{"tolvane_crossing", "tolvane_crossing", "Tolvane Hauler", {}, 2400.0f, 1, 2, 20.0}),
    [](const testing::TestParamInfo<GuardedLoss>& info) { return std::string(info.param.Name); });

// A mission of two small fleets at the Tessaly muster point, each ship made as the text says (its
// type, or its class and devices); its rules follow.
std::string Muster(const char* name, const std::string& own, const std::string& enemy, const std::string& rules)
{
    std::string m =
        std::string("MISSION ") + name + "\n\nName \"" + name +
        "\"\ndescription 2\n\nOBJECTIVES\n    1 \"Hold the muster\" \"(primary)\"\nEND\n\n"
        "createlocation \"Tessaly\"\n    Name \"Tessaly Drill\"\n    Radius 200\n    SemiMajorAxisKM 61500\n"
        "    DetectionLevel 4\n";
    const struct {
        const char* Name;
        int Race;
        const char* At;
    } ships[] = {{"Drill One", 0, "-300 0 -100 Orientation -90 0 0"},
                 {"Drill Two", 0, "-320 40 -160 Orientation -90 0 0"},
                 {"Drill Mark", 2, "300 0 100 Orientation 90 0 0"},
                 {"Drill Post", 2, "320 -40 160 Orientation 90 0 0"}};
    for (const auto& ship : ships)
        m += std::string("    SHIP Name \"") + ship.Name + "\" Race " + std::to_string(ship.Race) + " " +
             (ship.Race == 0 ? own : enemy) + " Position " + ship.At + " END\n";
    return m + "END\n\nrules\n" + rules + "END\n\nEND\n";
}

class EndlessMission : public BattleMissionTest {
protected:
    EndlessMission()
    {
        Mission = "endless_drill";
        // The fleets close on each other, and nothing in the script ends the battle.
        LooseFiles.emplace_back(
            "universe/mod_missions/endless_drill.mission",
            Muster("endless_drill", "ShipType 1", "ShipType 1",
                   "Rule Event SceneInit Action \"MissionObjective(1, 0); closeAbs(get('Drill One'), 200, 0, 0)\" "
                   "END\n"));
    }
};

TEST_F(EndlessMission, RunsOnUntilThePlayerLeavesItAndTheLogSaysSoOnce)
{
    EnterBattle();
    // Ten minutes of battle time: the battle runs on, undecided.
    Play(600.0);
    EXPECT_EQ(TheGameState->State, StateBattle);
    EXPECT_GE(Scene()->Time, 599.0);
    EXPECT_FALSE(Decided);
    const std::string log = Log();
    const std::string line = "Mission \"endless_drill\": its script never ends the battle; it runs until the player "
                             "leaves it";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once: " << log;
    // The in-game menu's way out (its "Main menu", answered yes) leaves the battle.
    ASSERT_TRUE(TheGameState->BackToMainMenu());
    for (int frame = 0; frame < 10; ++frame)
        game->Update(0.1f);
    EXPECT_EQ(TheGameState->Battle, nullptr);
    EXPECT_EQ(TheGameState->State, StateMenus);
    EXPECT_EQ(TheUniverse->ActiveMission, nullptr);
}

class UnarmedMission : public BattleMissionTest {
protected:
    UnarmedMission()
    {
        Mission = "unarmed_drill";
        // Lancers on both sides fitted with a reactor, a drive and a dynamo but no weapon; the
        // count-down ends the battle.
        const char* unarmed = "Class 1 Devices 30 20 34 ;";
        LooseFiles.emplace_back("universe/mod_missions/unarmed_drill.mission",
                                Muster("unarmed_drill", unarmed, unarmed,
                                       "Rule Event SceneInit Action \"MissionObjective(1, 0); startCountdown(90, "
                                       "DrillUp)\" END\nRule Event DrillUp Action \"MissionObjective(1, 1); "
                                       "setWinner(0); StartTimer(DrillEnd, 2, 0)\" END\nRule Event DrillEnd Action "
                                       "\"quitMission()\" END\n"));
    }
    static TShip* Ship(const char* name)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s->UShipPtr && std::strcmp(s->UShipPtr->Name(), name) == 0)
                return s;
        return nullptr;
    }
};

TEST_F(UnarmedMission, AnOrderToFireIsKeptTheLogSaysOnceThatTheShipCannotAndTheScriptEndsTheBattle)
{
    EnterBattle();
    TShip* one = Ship("Drill One");
    TShip* mark = Ship("Drill Mark");
    ASSERT_TRUE(one && mark);
    // The enemy's ship, unarmed, would keep clear of the player's; the drill holds it where it is, as a
    // mission holds a ship whose command it cancels.
    mark->CancelCommand(false);
    TCommand* close = TCommand::FindByName("Close");
    ASSERT_NE(close, nullptr);
    // The player orders the unarmed ship to close on the enemy and fire, and gives the order again.
    const float before = Vec3Length(one->Position() - mark->Position());
    ASSERT_TRUE(close->Apply(one, mark, nullptr, true, false));
    Play(10.0);
    ASSERT_TRUE(close->Apply(one, mark, nullptr, true, false));
    Play(35.0);
    EXPECT_LT(Vec3Length(one->Position() - mark->Position()), before - 100.0f) << "it closes as ordered";
    for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
        EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f) << s->UShipPtr->Name();
    Play(75.0);
    EXPECT_TRUE(Decided);
    EXPECT_EQ(Winner, 0);
    EXPECT_NEAR(BattleTime, 90.0, 1.0);
    EXPECT_NE(TheGameState->State, StateBattle);
    const std::string log = Log();
    const std::string line = "Ship \"Drill One\" is ordered to fire at \"Drill Mark\" but carries no weapon";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once: " << log;
}

// A mission whose ships are placed at angles out of the usual range: whole turns over, negative, and
// huge (every finite angle is a direction; only one beyond the float range is an input error of the
// file, which the universe's reader tests hold). The ships are built and every one stays in finite
// place and turn while the battle runs, two of them sent across; the count-down ends the battle.
class OddHeadings : public BattleMissionTest {
protected:
    OddHeadings()
    {
        Mission = "odd_headings";
        LooseFiles.emplace_back(
            "universe/mod_missions/odd_headings.mission",
            "MISSION odd_headings\n\nName \"odd_headings\"\ndescription 2\n\nOBJECTIVES\n    1 \"Hold\" "
            "\"(primary)\"\nEND\n\ncreatelocation \"Tessaly\"\n    Name \"Tessaly Turns\"\n    Radius 200\n"
            "    SemiMajorAxisKM 61500\n    DetectionLevel 4\n"
            "    SHIP Name \"Whole Turns\" Race 0 ShipType 1 Position -300 0 -100 Orientation 630 -720 1080 END\n"
            "    SHIP Name \"Far Round\" Race 0 ShipType 2 Position -320 40 -160 Orientation -1e6 3e5 -1e7 END\n"
            "    SHIP Name \"Huge Turn\" Race 2 ShipType 1 Position 300 0 100 Orientation 3e38 -3e38 1e30 END\n"
            "    SHIP Name \"Tiny Turn\" Race 2 ShipType 2 Position 320 -40 160 Orientation -1e-30 1e-38 -359.999 "
            "ConstRot 3e38 -3e38 1e30 END\nEND\n\nrules\n"
            "Rule Event SceneInit Action \"MissionObjective(1, 0); closeAbs(get('Whole Turns'), 200, 0, 0); "
            "closeAbs(get('Huge Turn'), -200, 0, 0); startCountdown(60, TurnsUp)\" END\n"
            "Rule Event TurnsUp Action \"MissionObjective(1, 1); setWinner(0); StartTimer(TurnsEnd, 2, 0)\" END\n"
            "Rule Event TurnsEnd Action \"quitMission()\" END\nEND\n\nEND\n");
    }
};

TEST_F(OddHeadings, ShipsPlacedAtAnyFiniteAngleAreBuiltAndTheBattleRunsToItsCountDown)
{
    EnterBattle();
    int ships = 0;
    for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
        ships += s->UShipPtr && s->RaceIndex() >= 0;
    EXPECT_EQ(ships, 4);
    bool finite = true;
    for (int step = 0; step < 700 && TheGameState->State == StateBattle; ++step) {
        Step();
        if (TScene* scene = Scene())
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        finite = finite && std::isfinite(s->World.m[i][j]);
    }
    EXPECT_TRUE(finite) << "every ship's place and turn stayed finite";
    EXPECT_TRUE(Decided);
    EXPECT_EQ(Winner, 0);
    EXPECT_NEAR(BattleTime, 60.0, 1.0);
    EXPECT_NE(TheGameState->State, StateBattle);
}

// A battle whose script listens for keys: 'K' meets the objective, Ctrl+F11 (the game's own key for the
// frame statistics) would fail it.
class KeyedMission : public BattleMissionTest {
protected:
    KeyedMission()
    {
        Mission = "keyed_drill";
        LooseFiles.emplace_back("universe/mod_missions/keyed_drill.mission",
                                Muster("keyed_drill", "ShipType 1", "ShipType 1",
                                       "Rule Event SceneInit Action \"MissionObjective(1, 0)\" END\n"
                                       "Rule Event K Action \"MissionObjective(1, 1)\" END\n"
                                       "Rule Event Ctrl_F11 Action \"MissionObjective(1, 2)\" END\n"));
    }
    // The key as the window gives it, Ctrl held around it when asked, a frame after.
    void Press(uint32_t code, bool ctrl)
    {
        auto send = [this](uint32_t message, uint64_t k) {
            WindowMessage m;
            m.Message = message;
            m.WParam = k;
            m.LParam = message == msg::KeyUp ? msg::KeyReleaseFlag : 0;
            game->DispatchInput(m);
        };
        if (ctrl)
            send(msg::KeyDown, key::Control);
        send(msg::KeyDown, code);
        send(msg::KeyUp, code);
        if (ctrl)
            send(msg::KeyUp, key::Control);
        game->Update(0.1f);
    }
    static int32_t Objective()
    {
        for (const MissionObjective& objective : TheUniverse->ActiveMission->Objectives)
            if (objective.Id == 1)
                return objective.State;
        return -1;
    }
};

// Ctrl+F11 switches the frame statistics on and off in a battle whose script takes keys, and never
// reaches the script; a key the game does not use ('K') does.
TEST_F(KeyedMission, TheGamesOwnKeysWorkInTheBattleAndItsScriptGetsTheOthers)
{
    EnterBattle();
    ASSERT_NE(ActiveMissionScript, nullptr) << "the mission's script runs";
    for (int i = 0; i < 20; ++i)
        game->Update(0.1f);
    ASSERT_EQ(Objective(), 0);
    ASSERT_FALSE(game->ShowStats);
    Press(key::F1 + 10, true);
    EXPECT_TRUE(game->ShowStats) << "Ctrl+F11 in the battle";
    Press(key::F1 + 10, true);
    EXPECT_FALSE(game->ShowStats) << "Ctrl+F11 again";
    EXPECT_EQ(Objective(), 0) << "the game's key reached the script";
    Press('K', false);
    EXPECT_EQ(Objective(), 1) << "the script did not get 'K'";
    EXPECT_EQ(TheGameState->State, StateBattle);
}

}  // namespace

namespace {

// The data set's network melee ("Cinder Melee", won at one kill) hosted by a server of this process:
// two captains in the game's one team each jump a duelling lancer in and leave it to the computer's
// default command, so the AI fights it on both sides. The game's own script referees it.
class NetworkMelee : public BattleMissionTest {
protected:
    NetworkMelee() { StartLine = ""; }
    void TearDown() override
    {
        Server.reset();
        BattleMissionTest::TearDown();
    }
    void AddCaptain(int index, uint32_t id, const char* name)
    {
        PlayerSlot& s = Server->Block.Slots[index];
        s.PlayerId = id;
        std::snprintf(s.Name, sizeof s.Name, "%s", name);
        s.State = SlotConnected;
    }
    std::unique_ptr<GServer> Server;
};

TEST_F(NetworkMelee, TheAIFightsTheMeleeToItsKillAndTheGameEndsWithAWinner)
{
    constexpr uint32_t Vela = 0x101, Oren = 0x102;
    ulvax::test::UseLoopbackHostSettings();
    Server = std::make_unique<GServer>();
    ASSERT_TRUE(ulvax::test::StartLoopbackServer(*Server, (Root / "bans.dat").string(), true));
    const ServerInfo* melee = nullptr;
    for (const ServerInfo& entry : Server->GameList)
        if (entry.Name == "cinder_melee")
            melee = &entry;
    ASSERT_NE(melee, nullptr);
    AddCaptain(0, Vela, "Vela");
    AddCaptain(1, Oren, "Oren");
    SeedRandom(20261215);
    ASSERT_TRUE(Server->LaunchGame(*melee));
    for (int frame = 0; frame < 300 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    TScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    const double start = scene->Time;
    // Each captain buys a duelling lancer (the team's first ship type) and jumps it in.
    for (uint32_t id : {Vela, Oren}) {
        ASSERT_EQ(Server->FindPlayer(id)->Team, 1);
        ASSERT_EQ(Server->HandleAddShip(id, 0), ResultDone);
        ASSERT_TRUE(Server->SpawnPlayerShips(id));
    }
    int ships = 0;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s->NetPlayer) {
            ScriptArgs args;
            s->InitCommand(ComputerDefaultCommand, 0, &args);
            ASSERT_NE(s->Order, nullptr);
            ++ships;
        }
    ASSERT_EQ(ships, 2);
    // At most three minutes of battle time; the referee looks every five seconds. The game is won by
    // the kill, as the melee's winning condition says: the table's other missions may end by a
    // count-down, this one has none.
    // The game's results are taken in the server's frame after the one that ended it.
    double battleTime = 0.0;
    for (int step = 0; step < 1800 && !Server->ResultsPending; ++step) {
        game->Update(0.1f);
        if (Scene() && Server->Block.Game.GameState == GameRunning)
            battleTime = Scene()->Time - start;
    }
    ASSERT_TRUE(Server->ResultsPending) << "undecided at battle second " << battleTime;
    EXPECT_EQ(Server->Block.Game.GameState, GameFinished);
    const uint32_t winner = Server->LastResults.WinnerPlayer;
    EXPECT_EQ(winner, Oren) << "at battle second " << battleTime;
    EXPECT_LE(battleTime, 100.0) << "the kill comes at about 75 s";
    EXPECT_EQ(Server->FindPlayer(winner) ? Server->FindPlayer(winner)->Kills : -1, 1);
}

}  // namespace
