// The AI's events and turns: condition objects raise only on a rising edge, and a condition turn on a
// small scene of the data set's races gives a computer ship the order to close on and fire at an
// enemy, while the player's ship waits under the "Idle" command.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/files/pack_file.h"
#include "basic/math/scalar.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/script_fixture.h"
#include "script/units/ai_scripts.h"
#include "script/units/script_machine.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/race_save.h"
#include "tactical/ai/tai_events.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/ai_functions.h"
#include "tactical/script/squadron_estimate_functions.h"
#include "tactical/tactical_fixture.h"
#include "universe/entities/battle_space.h"

namespace {

std::string Repeat(const std::string& text, int32_t times)
{
    std::string all;
    for (int32_t i = 0; i < times; ++i)
        all += text;
    return all;
}

std::string Hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

TEST(TacConditions, EventsRiseOnlyOnTheEdge)
{
    // Reports by turn (1: the condition holds that turn) and the events expected, for a condition
    // raised at the start and one that is not.
    struct Case {
        bool RaiseAtStart;
        const char* Holds;
        const char* Raised;
    } cases[] = {
        {true, "1100", "1000"},  {false, "1100", "0000"}, {true, "1010", "1010"},
        {false, "0110", "0100"}, {false, "1011", "0010"}, {true, "0000", "0000"},
    };
    for (const Case& c : cases) {
        CondObject o("CO_Test", c.RaiseAtStart, false);
        std::string raised;
        for (int32_t turn = 0; c.Holds[turn]; ++turn) {
            bool event = false;
            if (c.Holds[turn] == '1')
                event = o.Set(turn) && (turn != 0 || o.RaiseAtStart);
            raised += event ? '1' : '0';
        }
        EXPECT_EQ(raised, c.Raised) << "holds " << c.Holds << (c.RaiseAtStart ? " raised at start" : "");
    }
}

TEST(TacConditions, DeviceConditionsRememberEachDevice)
{
    CondObjectDevice o("CO_DeviceDisabled");
    o.DeviceIndex = 3;
    EXPECT_TRUE(o.Set(5));
    o.DeviceIndex = 4;
    EXPECT_TRUE(o.Set(5)) << "another device has its own edge";
    EXPECT_FALSE(o.Set(6));
    o.DeviceIndex = CondDeviceSlots;
    EXPECT_FALSE(o.Set(7)) << "devices past the memory are never raised";
    o.DeviceIndex = -1;
    EXPECT_FALSE(o.Set(7));
}

TEST(TacConditions, EventTableMatchesTheirFlags)
{
    TAIEvents events;
    events.Bind(4, nullptr);
    EXPECT_STREQ(events.Object(CoHullLow).TypeName(), "CO_HullLow");
    EXPECT_TRUE(events.Object(CoHullLow).RaiseAtStart);
    EXPECT_FALSE(events.Object(CoShieldsDisabled).RaiseAtStart);
    EXPECT_EQ(events.Object(CoHullLow).EventRace(), -1);
    EXPECT_EQ(events.Object(CoShipInRange).EventRace(), 4);
    EXPECT_EQ(events.Object(CoShipInRange).Args.GetVal("race"), 4.0f);
    // The first turn: a condition not raised at the start is remembered, so it stays quiet in turn 1.
    EXPECT_FALSE(events.Report(CoShieldsDisabled));
    events.Tick();
    EXPECT_FALSE(events.Report(CoShieldsDisabled));
    events.Tick();
    events.Tick();
    EXPECT_TRUE(events.Report(CoShieldsDisabled)) << "held again after a turn without it";
}

class TacAITurn : public TacticalTest {
protected:
    TacAITurn()
    {
        RegisterScriptFunctions();
        RegisterTacticalAIFunctions();
        RegisterSquadronEstimateFunctions();
        TCommand::LoadDefinitions();
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackFile* kept = PackChain;
        PackChain = &data;
        Loaded = LoadAIScripts();
        PackChain = kept;
    }
    ~TacAITurn() override
    {
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }

    TShip* Ship(int32_t race, const Vec3& at)
    {
        TShip* ship = ModelessShip(NewUShip(1, race, true));
        ship->SetBehaviour(0);
        ship->SetPosition(at, Vec3{0.0f, 0.0f, 0.0f});
        return ship;
    }

    bool Loaded = false;
};

TEST_F(TacAITurn, AComputerShipIsOrderedToAttackTheEnemy)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 0;
    ASSERT_EQ(U->GetRelation(0, 2), RelationHostile) << "the data set's Freeholders and Korrath are enemies";
    TShip* player = Ship(0, {0.0f, 0.0f, 0.0f});
    TShip* raider = Ship(2, {0.0f, 0.0f, 1500.0f});
    TShip* far = Ship(2, {0.0f, 0.0f, -3000.0f});
    for (TShip* s : {player, raider, far}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIRace* korrath = Scene->RaceAI[2];
    ASSERT_NE(korrath, nullptr);
    ASSERT_NE(Scene->RaceAI[0], nullptr);
    ASSERT_NE(raider->AIUnit, nullptr);
    EXPECT_EQ(raider->AIUnit->Mode, UnitOwn);
    ASSERT_NE(raider->Order, nullptr) << "a computer ship starts hunting";
    EXPECT_EQ(raider->Order->Name, "Hunt");
    EXPECT_EQ(raider->AIUnit->DecisionMaker->Forbid & 0x8u, 0x8u) << "a hunter does not back off in fear";
    ASSERT_NE(player->Order, nullptr) << "the player's ship waits under Idle";
    EXPECT_EQ(player->PlayerCommand, TCommand::FindByName("Idle"));
    EXPECT_EQ(korrath->Units[player->AIUnitIndex]->Mode, UnitHostile);

    Scene->UpdateDistances();
    korrath->ConditionTurn();
    const TAICommand& order = raider->AIUnit->DecisionMaker->Command;
    EXPECT_TRUE(order.MoveActive);
    EXPECT_EQ(order.MoveToShip, player);
    EXPECT_EQ(order.FireTo, player);
    ASSERT_GE(raider->State.ClosingCount, 1);
    EXPECT_EQ(raider->State.Closings[0].Mode, 2);
    EXPECT_EQ(raider->State.Closings[0].Ship, player);
    EXPECT_EQ(raider->State.Closings[0].Range, 2);
    EXPECT_EQ(far->AIUnit->DecisionMaker->Command.MoveToShip, player) << "each ship of the race hunts";
    EXPECT_EQ(player->AIUnit->DecisionMaker->Command.MoveActive, 0) << "another race's turn leaves it alone";

    // The prey is gone: the hunting move takes the next hostile ship it has seen, or waits; the fire
    // order ends with the prey, and the battle can be saved and read back.
    Scene->DeleteShip(player);
    korrath->ConditionTurn();
    const TAICommand& left = raider->AIUnit->DecisionMaker->Command;
    EXPECT_EQ(left.MoveToShip, nullptr);
    EXPECT_FALSE(left.FireActive);
    EXPECT_EQ(raider->State.ClosingCount, 0);
    EXPECT_EQ(korrath->COCounter, 2u);
    EXPECT_EQ(ai_test::SaveAndLoad(Chain, *korrath, [&] { raider->AIUnit->DecisionMaker->Command = TAICommand{}; }),
              "");
    EXPECT_TRUE(left.MoveActive && left.Hunting) << "the hunt waits for its next prey after a load too";
    EXPECT_FALSE(left.FireActive);
    // The hunt's end gives the ship its fear back for whatever it is told next.
    raider->CancelCommand(false);
    EXPECT_EQ(raider->Order, nullptr);
    EXPECT_EQ(raider->AIUnit->DecisionMaker->Forbid & 0x8u, 0u);
}

TEST_F(TacAITurn, AHuntersFireOrderFollowsItsNextPrey)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    TShip* raider = Ship(2, {0.0f, 0.0f, 0.0f});
    TShip* prey = Ship(0, {0.0f, 0.0f, 600.0f});
    TShip* next = Ship(0, {0.0f, 0.0f, -900.0f});
    for (TShip* s : {raider, prey, next}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIRace* korrath = Scene->RaceAI[2];
    Scene->UpdateDistances();
    korrath->ConditionTurn();
    const TAICommand& order = raider->AIUnit->DecisionMaker->Command;
    ASSERT_EQ(order.MoveToShip, prey) << "the nearer ship is hunted first";
    ASSERT_EQ(order.FireTo, prey);
    // Deleted while the unit of the prey is still listed: the hunt and its fire order go to the
    // other hostile ship at once, never back to the ship being deleted.
    Scene->DeleteShip(prey);
    EXPECT_EQ(order.MoveToShip, next);
    EXPECT_EQ(order.FireTo, next);
    EXPECT_TRUE(order.FireActive);
    EXPECT_EQ(ai_test::SaveAndLoad(Chain, *korrath, [&] { raider->AIUnit->DecisionMaker->Command = TAICommand{}; }),
              "");
    EXPECT_EQ(order.FireTo, next);
    EXPECT_TRUE(order.Hunting);
}

// A ship keeping clear (the computer's unarmed ships' command) takes every hostile ship it sees within
// long range into its three away-from places, nearest first: of four in reach the nearest three, not
// one beyond reach; a nearer one coming in takes the place of the farthest, and one that is disabled
// leaves its place. With the hostile ships astern or abeam the way away is bent toward the ship's nose
// (a point ahead draws it almost as strongly as it is pushed away); with them ahead it is not.
TEST_F(TacAITurn, KeepingClearTakesTheNearestHostileShipsAndRunsAlongTheNose)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    TShip* hauler = Ship(2, {0.0f, 0.0f, 0.0f});
    TShip* hostiles[5] = {Ship(0, {0.0f, 0.0f, -900.0f}), Ship(0, {300.0f, 0.0f, -300.0f}),
                          Ship(0, {0.0f, 0.0f, -500.0f}), Ship(0, {-700.0f, 0.0f, 0.0f}),
                          Ship(0, {0.0f, 0.0f, -1500.0f})};
    ASSERT_TRUE(hauler->EnterRaceAI());
    for (TShip* s : hostiles) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    ScriptArgs args;
    hauler->InitCommand(ComputerUnarmedCommand, 0, &args);
    TAIDecisionMaker& dm = *hauler->AIUnit->DecisionMaker;
    const TAICommand& c = dm.Command;
    EXPECT_EQ(c.KeepClearRange, 4);
    EXPECT_FLOAT_EQ(c.AwayFromIntensity, 3.0f);
    TAIRace* korrath = Scene->RaceAI[2];
    auto turn = [&] {
        Scene->UpdateDistances();
        korrath->ConditionTurn();
    };
    auto kept = [&](const TShip* s) { return std::find(c.AwayFrom, c.AwayFrom + 3, s) != c.AwayFrom + 3; };
    auto ahead = [&]() -> const TAIMotion* {
        for (int32_t i = 0; i < dm.MotionCount; ++i)
            if (dm.Motions[i].Kind == 5)
                return &dm.Motions[i];
        return nullptr;
    };
    turn();
    EXPECT_TRUE(kept(hostiles[1]) && kept(hostiles[2]) && kept(hostiles[3])) << "the nearest three";
    EXPECT_FALSE(kept(hostiles[0])) << "the fourth in reach waits for a place";
    EXPECT_FALSE(kept(hostiles[4])) << "beyond long range";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(c.AwayValue[i], 4);
    // The hostile ships lie astern and to port (the ship faces +z): a point ahead, weighed almost as
    // the keep-aways are.
    const TAIMotion* point = ahead();
    ASSERT_NE(point, nullptr);
    EXPECT_GT(point->Position.z, 900.0f);
    EXPECT_NEAR(point->Value, 0.99f * 3.0f, 1e-4f);
    ASSERT_GE(hauler->State.ClosingCount, 3);
    EXPECT_EQ(hauler->State.Closings[0].Mode, 3) << "the keep-aways first";

    // The one beyond reach comes nearest: it takes the farthest one's place.
    hostiles[4]->SetPosition({0.0f, 0.0f, -200.0f}, {});
    turn();
    EXPECT_TRUE(kept(hostiles[4]));
    EXPECT_FALSE(kept(hostiles[3])) << "the farthest (700) gave its place";
    // A disabled ship leaves its place, which the next in reach takes.
    hostiles[1]->State.Condition = 1;
    turn();
    EXPECT_FALSE(kept(hostiles[1]));
    EXPECT_TRUE(kept(hostiles[3]));

    // The same hostile ships ahead of the ship (turned round to face -z): no point ahead.
    hauler->SetPosition({0.0f, 0.0f, 0.0f}, {0.0f, kPi, 0.0f});
    turn();
    EXPECT_EQ(ahead(), nullptr) << "it backs away while it turns";

    // The command's end ends keeping clear and frees the places.
    hauler->CancelCommand(false);
    EXPECT_EQ(c.KeepClearRange, 0);
    for (const TShip* s : c.AwayFrom)
        EXPECT_EQ(s, nullptr);
}

TEST_F(TacAITurn, TheSceneRunsTheTurnsOnTheAIPeriods)
{
    ASSERT_TRUE(Loaded);
    TShip* a = Ship(0, {0.0f, 0.0f, 0.0f});
    TShip* b = Ship(2, {0.0f, 0.0f, 1500.0f});
    for (TShip* s : {a, b})
        ASSERT_TRUE(s->EnterRaceAI());
    U->AI.TPPeriod = 1.2f;
    U->AI.COPeriod = 1.0f;
    TAIRace* korrath = Scene->RaceAI[2];
    Scene->UpdateAITimers(0.5f);
    EXPECT_EQ(korrath->COCounter, 1u) << "the timers start expired";
    EXPECT_EQ(korrath->TPCounter, 1u);
    Scene->UpdateAITimers(0.6f);
    EXPECT_EQ(korrath->COCounter, 1u);
    Scene->UpdateAITimers(0.5f);
    EXPECT_EQ(korrath->COCounter, 2u);
    EXPECT_EQ(korrath->TPCounter, 1u);
    U->AI.Inactive = 1;
    Scene->UpdateAITimers(5.0f);
    EXPECT_EQ(korrath->COCounter, 2u) << "an inactive AI takes no turns";
}

TEST_F(TacAITurn, ARacesTacticsRunTheirMachinesWhileTheBattleRuns)
{
    ASSERT_TRUE(Loaded);
    TShip* raider = Ship(2, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(raider->EnterRaceAI());
    TAIRace* korrath = Scene->RaceAI[2];
    korrath->SetTactics("hold_line", nullptr);
    ASSERT_NE(korrath->Tactics, nullptr);
    cScriptMachine* stance = FindMachine(korrath->Tactics, "stance");
    ASSERT_NE(stance, nullptr);
    // Three contacts: the stance machine's next tick turns it from waiting to engaging (it ticks every
    // 2 s), but only while the battle runs and the AI is switched on.
    stance->SetState(stance->FindState("waiting"), nullptr);
    for (int i = 0; i < 3; ++i)
        korrath->Tactics->RaiseEvent(nullptr, "Contact", false);
    auto state = [&] { return stance->Current ? stance->Current->Name : std::string("(none)"); };
    struct Phase {
        bool Running, Inactive;
        const char* State;
    } phases[] = {
        {false, false, "waiting"},
        {true, true, "waiting"},
        {true, false, "engaging"},
    };
    for (const Phase& p : phases) {
        Scene->BattleRunning = p.Running;
        U->AI.Inactive = p.Inactive;
        for (int frame = 0; frame < 12; ++frame)
            Scene->Update(0.25f);
        EXPECT_EQ(state(), p.State) << "running " << p.Running << " inactive " << p.Inactive;
    }
}

TEST_F(TacAITurn, TheRaceAIIsSavedAndReadBack)
{
    ASSERT_TRUE(Loaded);
    TShip* player = Ship(0, {0.0f, 0.0f, 0.0f});
    TShip* raider = Ship(2, {0.0f, 0.0f, 1500.0f});
    for (TShip* s : {player, raider}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIRace* korrath = Scene->RaceAI[2];
    Scene->UpdateDistances();
    korrath->ConditionTurn();
    korrath->ConditionTurn();
    TAIUnit* unit = raider->AIUnit;
    unit->ForbidFirePurp[3] = 1;
    unit->CriticalDamageEventRequest = 0.25f;
    const int32_t lastInRange = unit->Events.Object(CoShipInRange).LastTurn;
    const auto path = Chain.Dir / "race.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        korrath->Write(out, "");
        out.Close();
    }
    // Everything the record holds is changed, then read back.
    korrath->COCounter = 0;
    korrath->Relations[0] = RelationNeutral;
    unit->ForbidFirePurp[3] = 0;
    unit->CriticalDamageEventRequest = 0.0f;
    unit->Events.COCounter = 0;
    unit->Events.Object(CoShipInRange).LastTurn = -2;
    unit->DecisionMaker->Command = TAICommand{};
    auto in = Chain.Open("race.txt");
    ASSERT_TRUE(in);
    char word[TokenBufferSize];
    in->ReadIdent(word, sizeof word, "TAIRACE");
    EXPECT_EQ(in->ReadInt(), 2);
    {
        files_test::CatchInputErrors catcher;
        korrath->Read(*in);
    }
    EXPECT_EQ(korrath->COCounter, 2u);
    EXPECT_EQ(korrath->Relations[0], RelationHostile);
    EXPECT_EQ(unit->ForbidFirePurp[3], 1);
    EXPECT_FLOAT_EQ(unit->CriticalDamageEventRequest, 0.25f);
    EXPECT_EQ(unit->Events.COCounter, 2);
    EXPECT_EQ(unit->Events.Object(CoShipInRange).LastTurn, lastInRange) << "edges are not raised again after a load";
    EXPECT_EQ(unit->DecisionMaker->Command.MoveToShip, player);
    EXPECT_EQ(unit->DecisionMaker->Command.FireTo, player);
    EXPECT_EQ(unit->DecisionMaker->Command.MoveFlag, MoveHunts);
}

TEST_F(TacAITurn, TheDamageTableAndTheFireListWeighTheTargets)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A Korrath escort with a pulse lance (gun 0) and an arc cannon (gun 1) against two Freeholder
    // lancers at rest (hit with certainty), one at the close and one at the medium range class.
    UShip* escort = NewUShip(2, 2, false);
    ASSERT_TRUE(escort->SetShipTypeById(2, true));
    TShip* hunter = ModelessShip(escort);
    hunter->SetBehaviour(0);
    hunter->SetPosition({0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    TShip* close = Ship(0, {0.0f, 0.0f, 150.0f});
    TShip* medium = Ship(0, {0.0f, 0.0f, -350.0f});
    for (TShip* s : {hunter, close, medium}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIUnit& u = *hunter->AIUnit;
    TAIDecisionMaker& dm = *u.DecisionMaker;
    dm.Command = TAICommand{};
    auto tables = [&](float budget) {
        Scene->UpdateDistances();
        for (int32_t i = 1; i < UnitSlots; ++i)
            if (TAIUnit* o = Scene->RaceAI[2]->Units[i])
                o->UpdateMode(), o->RecalcDamage(), o->Recalc();
        u.BuildTables();
        u.WeaponBudget = budget;
        std::fill(&u.DamageRate[0][0][0], &u.DamageRate[0][0][0] + UnitSlots * GunClasses * DamageKinds, 0.0f);
        u.BuildDamageRates();
    };
    Scene->Time = 100.0;
    tables(100.0f);
    ASSERT_EQ(u.WeaponCount, 2);
    const int32_t c = close->AIUnitIndex, m = medium->AIUnitIndex;
    // Hand-computed: charge / energy x hit chance x (hull damage - armour): lance 1.2 / 6 x (22 - 0.1),
    // cannon 2.5 / 9 x (60 - 0.1); no shield, so no drain; neither gun damages devices.
    struct Case {
        int32_t Gun, Target, Class, Kind;
        float Expected;
    } cases[] = {
        {0, c, 2, DamageHull, 0.2f * 21.9f},
        {0, m, 3, DamageHull, 0.2f * 21.9f},
        {1, c, 2, DamageHull, 2.5f / 9.0f * 59.9f},
        {0, c, 2, DamageDrain, 0.0f},
        {1, m, 3, DamageDevice, 0.0f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(u.Damage[k.Gun][k.Target][GunClassSlot(k.Class)][k.Kind], k.Expected, 1e-4f)
            << "gun " << k.Gun << " target " << k.Target << " class " << k.Class << " kind " << k.Kind;
    // Within the whole budget both guns count toward the rate; with room for the cannon alone only it.
    EXPECT_NEAR(u.DamageRate[c][0][DamageHull], 0.2f * 21.9f + 2.5f / 9.0f * 59.9f, 1e-4f);
    tables(3.0f);
    EXPECT_NEAR(u.DamageRate[c][0][DamageHull], 2.5f / 9.0f * 59.9f, 1e-4f);

    // Automatic guns: on equal value the first hostile unit; a ship that shot at the escort within
    // three seconds weighs more; a fire-back rule drops a ship that shot eleven seconds ago.
    struct Turn {
        double ShotAgo;  // how long ago the medium-range lancer shot at the escort (0: never)
        uint32_t Forbid;
        float Budget;
        TShip* Expected[2];
    } turns[] = {
        {0.0, 0, 100.0f, {c < m ? close : medium, c < m ? close : medium}},
        {1.0, 0, 100.0f, {medium, medium}},
        {11.0, 0x40, 100.0f, {nullptr, nullptr}},
        {1.0, 0x40, 100.0f, {medium, medium}},
        {1.0, 0x400, 100.0f, {nullptr, nullptr}},
        {1.0, 0, 2.0f, {medium, nullptr}},
    };
    for (const Turn& t : turns) {
        for (int32_t i = 0; i < UnitSlots; ++i)
            hunter->ShotByUnits[i] = 0.0;
        if (t.ShotAgo > 0.0)
            hunter->ShotByUnits[m] = Scene->Time - t.ShotAgo;
        dm.Forbid = t.Forbid;
        for (int32_t w = 0; w < 2; ++w)
            u.Weapons[w]->AsWeapon()->SetActive(false, false);
        tables(t.Budget);
        dm.WeaponsTurn();
        for (int32_t w = 0; w < 2; ++w) {
            TWeapon* gun = u.Weapons[w]->AsWeapon();
            EXPECT_EQ(gun->IsActive() ? gun->Target : nullptr, t.Expected[w])
                << "gun " << w << " shot " << t.ShotAgo << " forbid " << t.Forbid << " budget " << t.Budget;
        }
    }
    // With a budget of 2 the cannon (higher value, charge 2.5) enters the fire list first but stays
    // off; the lance (charge 1.2) fires.
    ASSERT_EQ(dm.FireCount, 2);
    EXPECT_EQ(dm.FireList[0].Weapon, 1);
    EXPECT_FALSE(dm.FireList[0].Fired);
    EXPECT_EQ(dm.FireList[1].Weapon, 0);
    EXPECT_TRUE(dm.FireList[1].Fired);

    // A fire order for the hull takes the stronger gun first, at the order's target only.
    dm.Forbid = 0;
    dm.Command.FireActive = 1;
    dm.Command.FireTo = close;
    dm.Command.FirePurpose = 2;
    tables(3.0f);
    dm.WeaponsTurn();
    ASSERT_GE(dm.FireCount, 1);
    EXPECT_EQ(dm.FireList[0].Weapon, 1) << "the cannon deals more to the hull";
    EXPECT_EQ(dm.FireList[0].Target, close);
    EXPECT_TRUE(dm.FireList[0].Fired);
    EXPECT_EQ(u.Weapons[1]->AsWeapon()->Target, close);

    // Behind a shield no gun harms the hull (the table holds only shield drain): the order for the
    // hull then drains the shield with the guns that drain most, rather than keeping them silent.
    struct Shielded {
        int32_t Purpose;
        float Drain[2];  // per gun
        int32_t FirstGun;  // -1: no gun takes the order
    } shielded[] = {
        {2, {5.0f, 9.0f}, 1}, {2, {7.0f, 3.0f}, 0}, {3, {7.0f, 3.0f}, 0}, {1, {0.0f, 4.0f}, 1}, {2, {0.0f, 0.0f}, -1},
    };
    for (const Shielded& k : shielded) {
        for (int32_t w = 0; w < 2; ++w)
            u.Weapons[w]->AsWeapon()->SetActive(false, false);
        tables(100.0f);
        for (int32_t w = 0; w < 2; ++w) {
            float* d = u.Damage[w][c][GunClassSlot(2)];
            d[DamageDrain] = k.Drain[w];
            d[DamageHull] = d[DamageDevice] = 0.0f;
        }
        dm.Command.FirePurpose = k.Purpose;
        dm.WeaponsTurn();
        const bool ordered = dm.FireCount > 0 && dm.FireList[0].Target == close;
        EXPECT_EQ(ordered ? dm.FireList[0].Weapon : -1, k.FirstGun) << "purpose " << k.Purpose;
        if (k.FirstGun >= 0) {
            const TWeapon* gun = u.Weapons[k.FirstGun]->AsWeapon();
            EXPECT_TRUE(gun->IsActive() && gun->Target == close) << "purpose " << k.Purpose;
        }
    }
    // A gun the player aimed keeps its target: the fire order takes the other gun, and no step of the
    // turn retargets the aimed one or switches it off. Switched off, it is the AI's to use again.
    for (int32_t w = 0; w < 2; ++w)
        u.Weapons[w]->AsWeapon()->SetActive(false, false);
    TWeapon* cannon = u.Weapons[1]->AsWeapon();
    ASSERT_TRUE(cannon->SetActive(true, false));
    cannon->SetTarget(medium, true);
    ASSERT_TRUE(cannon->HandPicked);
    dm.Command.FirePurpose = 2;
    tables(100.0f);
    dm.WeaponsTurn();
    EXPECT_EQ(cannon->Target, static_cast<cScriptObject*>(medium));
    EXPECT_TRUE(cannon->IsActive());
    EXPECT_EQ(cannon->DeactOnFire, 0);
    EXPECT_EQ(u.Weapons[0]->AsWeapon()->Target, static_cast<cScriptObject*>(close)) << "the order takes the lance";
    cannon->SetActive(false, false);
    EXPECT_FALSE(cannon->HandPicked);
    dm.WeaponsTurn();
    EXPECT_EQ(cannon->Target, static_cast<cScriptObject*>(close));
}

TEST_F(TacAITurn, MotionsAreWeightedAndDangersKeepTheShipAway)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    TShip* centre = Ship(2, {0.0f, 0.0f, 0.0f});
    TShip* hunter = Ship(2, {0.0f, 0.0f, 50.0f});
    TShip* enemy = Ship(0, {0.0f, 0.0f, 400.0f});
    for (TShip* s : {centre, hunter, enemy}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIDecisionMaker& dm = *hunter->AIUnit->DecisionMaker;
    dm.Command = TAICommand{};
    // Weighting: a territory band 100..300 around a ship, fading out to 500, intensity 0.5; a value
    // whose faded part falls below the intensity counts nothing. A guarded ship adds its own fall-off.
    dm.Territory.Center = centre;
    dm.Territory.MinRadius = 100.0f;
    dm.Territory.MaxRadius = 300.0f;
    dm.Territory.DecayRadius = 500.0f;
    dm.Territory.Intensity = 0.5f;
    struct Case {
        float At, Value, Expected;
        bool Guard;
    } cases[] = {
        {200.0f, 1.0f, 1.0f, false},  {400.0f, 1.0f, 0.5f, false}, {450.0f, 1.0f, 0.0f, false},
        {450.0f, 3.0f, 0.75f, false}, {600.0f, 1.0f, 0.0f, false}, {50.0f, 1.0f, 0.75f, false},
        {200.0f, 1.0f, 0.5f, true},   {300.0f, 1.0f, 0.25f, true}, {350.0f, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        dm.Command.GuardActive = c.Guard;
        dm.Command.Guard = c.Guard ? centre : nullptr;
        dm.Command.GuardValue[0] = 400.0f;  // radius
        dm.Command.GuardValue[1] = 0.2f;  // intensity
        EXPECT_NEAR(dm.Weight({0.0f, 0.0f, c.At}, c.Value), c.Expected, 1e-5f)
            << "at " << c.At << " value " << c.Value << (c.Guard ? " guarding" : "");
    }
    dm.Territory.DecayRadius = 250.0f;
    EXPECT_EQ(dm.Weight({0.0f, 0.0f, 350.0f}, 1.0f), 0.0f) << "no fall-off without a decay band beyond the band";
    dm.Territory = TAITerritory{};
    dm.Command = TAICommand{};

    // Danger: a hostile unit whose hull damage rate takes the given share of the hunter's hull within
    // the danger period (20 s of 0.5 s energy periods: 40 times the rate), hull limits 25 % and 55 %
    // giving dangers 40 % and 85 %; a danger is cut to 2 and makes the ship keep away.
    U->AI.DangerFaster = 1.0f;  // the speeds are not weighed here
    dm.Forbid = 0;  // the hunt the ship started with forbids its own keep-aways
    U->AI.HullHPLimits[0] = 0.25f;  // the rule's figures, whatever the data set's limits
    U->AI.HullHPLimits[1] = 0.55f;
    TAIUnit hostile;
    hostile.Ship = enemy;
    hostile.Index = enemy->AIUnitIndex;
    const float hull = hunter->Class()->HPmax;
    struct Danger {
        float Share, HighDanger, Expected;
    } dangers[] = {{0.1f, 0.85f, 0.0f}, {0.3f, 0.85f, 0.4f}, {0.6f, 0.85f, 0.85f}, {0.6f, 3.0f, 2.0f}};
    for (const Danger& d : dangers) {
        U->AI.HullHPDangers[1] = d.HighDanger;
        hostile.DamageRate[hunter->AIUnitIndex][0][DamageHull] = d.Share * hull / 40.0f;
        dm.MotionCount = 0;
        dm.EvaluateDanger(hostile, 3);
        EXPECT_NEAR(dm.DangerHull[hostile.Index][0], d.Share, 1e-4f);
        EXPECT_NEAR(dm.Danger[hostile.Index][0], d.Expected, 1e-4f) << "share " << d.Share;
        if (d.Expected > 0.0f) {
            ASSERT_EQ(dm.MotionCount, 1);
            EXPECT_EQ(dm.Motions[0].Kind, 3);
            EXPECT_EQ(dm.Motions[0].Ship, enemy);
            EXPECT_EQ(dm.Motions[0].Range, 3);
            EXPECT_NEAR(dm.Motions[0].Value, d.Expected, 1e-4f);
        } else {
            EXPECT_EQ(dm.MotionCount, 0);
        }
    }
    // An approach worth more than the danger wins over the keep-away; a weaker one does not replace it.
    EXPECT_FALSE(dm.AddApproach(enemy, 2, 1.0f, 2));
    EXPECT_TRUE(dm.AddApproach(enemy, 2, 2.5f, 2));
    EXPECT_EQ(dm.Motions[0].Kind, 2);
    dm.Forbid = 0x8;
    dm.MotionCount = 0;
    dm.EvaluateDanger(hostile, 3);
    EXPECT_EQ(dm.MotionCount, 0) << "own keep-away motions forbidden";
}

TEST_F(TacAITurn, ShieldsStayUpForTheHoldTimeAndEngineChoicesWait)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A Korrath escort (shield, one engine) and a Freeholder lancer that comes within the shield
    // distance (900) and leaves again.
    UShip* escort = NewUShip(2, 2, false);
    ASSERT_TRUE(escort->SetShipTypeById(2, true));
    TShip* ship = ModelessShip(escort);
    ship->SetBehaviour(0);
    ship->SetPosition({0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    TShip* enemy = Ship(0, {0.0f, 0.0f, 800.0f});
    for (TShip* s : {ship, enemy}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIUnit& u = *ship->AIUnit;
    TAIDecisionMaker& dm = *u.DecisionMaker;
    u.RecalcDamage();
    ASSERT_NE(u.Shield, nullptr);
    Scene->Time = 100.0;
    auto turn = [&](double time, float enemyAt) {
        Scene->Time = time;
        enemy->SetPosition({0.0f, 0.0f, enemyAt}, Vec3{0.0f, 0.0f, 0.0f});
        Scene->UpdateDistances();
        u.RecalcDamage();
        u.BuildTables();
        dm.ShieldsTurn();
        return u.Shield->IsActive();
    };
    // Hold time 6 s: (time, enemy distance, shield expected on).
    struct Step {
        double Time;
        float At;
        bool On;
    } steps[] = {{100.0, 800.0f, true},   {101.0, 2000.0f, true}, {105.9, 2000.0f, true},
                 {106.0, 2000.0f, false}, {107.0, 850.0f, true},  {112.0, 2000.0f, true}};
    for (const Step& s : steps)
        EXPECT_EQ(turn(s.Time, s.At), s.On) << "at " << s.Time;
    dm.Forbid = 0x800;
    EXPECT_TRUE(turn(120.0, 2000.0f)) << "shield control forbidden: the shield is left as it is";
    dm.Forbid = 0;

    // Engines: the choice flips to the countermeasure engine while a ship targets this one; the flip
    // waits the hold time (4 s) once an engine runs, and a flip back restarts the wait.
    ship->UpdateEnergyAndEngine();
    u.FastestEngine->SetActive(true, false);
    ASSERT_TRUE(ship->EngineInUse());
    Scene->Time = 200.0;
    dm.EnginesTurn();
    EXPECT_EQ(dm.EngineChangeTo, 0);
    ship->TargetedBy = enemy;
    dm.EnginesTurn();
    EXPECT_EQ(dm.EngineChangeTo, 1);
    EXPECT_NEAR(dm.EngineChangeTime, 204.0f, 1e-3f) << "an engine runs: the change waits the hold time";
    ship->TargetedBy = nullptr;
    Scene->Time = 200.05;
    dm.EnginesTurn();
    EXPECT_EQ(dm.EngineChangeTo, 0);
    EXPECT_NEAR(dm.EngineChangeTime, 204.05f, 1e-3f) << "a flip back restarts the wait";
    u.FastestEngine->SetActive(false, false);
    ship->TargetedBy = enemy;
    Scene->Time = 201.0;
    dm.EnginesTurn();
    EXPECT_EQ(dm.EngineChangeTo, 1);
    EXPECT_NEAR(dm.EngineChangeTime, 201.1f, 1e-3f) << "no engine runs: a quick change";
    Scene->Time = 201.2;
    dm.EnginesTurn();
    EXPECT_TRUE(u.CMEngine->IsActive()) << "the chosen engine is switched on once the wait is over";
    dm.EngineMode = 1;
    dm.Forbid = 0x4000;
    dm.EnginesTurn();
    EXPECT_TRUE(u.FastestEngine->IsActive()) << "a fixed engine mode ignores the automatic choice's ban";
}

TEST_F(TacAITurn, FormationsKeepTheirFollowersLargestFirst)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    TShip* lead = Ship(2, {0.0f, 0.0f, 0.0f});
    std::vector<TShip*> wings;
    for (int32_t i = 0; i < 11; ++i)
        wings.push_back(Ship(2, {100.0f * float(i + 1), 0.0f, 0.0f}));
    for (TShip* s : wings)
        ASSERT_TRUE(s->EnterRaceAI());
    ASSERT_TRUE(lead->EnterRaceAI());
    // The leader stands at (0, 0, 500) unturned; the wings' radii decide their order.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            lead->World.m[r][c] = r == c ? 1.0f : 0.0f;
    lead->World.m[3][2] = 500.0f;
    const float radii[] = {50.0f, 80.0f, 30.0f};
    for (int32_t i = 0; i < 3; ++i)
        wings[i]->ExtentRadius = radii[i];
    lead->ExtentRadius = 60.0f;
    TAIUnit* leader = lead->AIUnit;
    auto unit = [&](int32_t i) { return wings[size_t(i)]->AIUnit; };
    leader->SetFormation(10, 1);
    EXPECT_FALSE(leader->DecisionMaker->LeadsFormation()) << "shapes are 1..9";
    EXPECT_FALSE(unit(0)->Follow(leader, 50.0f, 0.5f, false)) << "the leader leads no formation yet";
    leader->SetFormation(2, 1);
    ASSERT_TRUE(leader->DecisionMaker->LeadsFormation());
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(unit(i)->Follow(leader, 0.5f, 0.6f, false));
    const TAIDecisionMaker& lf = *leader->DecisionMaker;
    ASSERT_EQ(lf.FollowerCount, 3);
    EXPECT_EQ(lf.Followers[0], unit(1)) << "the largest ship first";
    EXPECT_EQ(lf.Followers[1], unit(0));
    EXPECT_EQ(lf.Followers[2], unit(2));
    EXPECT_EQ(unit(0)->DecisionMaker->FormIndex, 1);
    EXPECT_FLOAT_EQ(unit(0)->DecisionMaker->FormDecayRadius, 1.0f) << "a decay radius is at least 1";
    EXPECT_EQ(lead->DodgeEnabled, 0);
    // The slot: shape 2's second position (1, 0, -1) times 2.4 times the larger of the leader's and the
    // first follower's radius (80), placed at the leader; mode 3 draws it in; mode 2 extrapolates twice.
    const TAIUnit& a = *unit(0);
    const Vec3 slot = a.SlotPosition(0);
    EXPECT_NEAR(slot.x, 192.0f, 1e-3f);
    EXPECT_NEAR(slot.z, 500.0f - 192.0f, 1e-3f);
    const Vec3 drawn = a.SlotPosition(3);
    EXPECT_NEAR(drawn.x, 0.7f * 192.0f, 1e-3f);
    EXPECT_NEAR(drawn.z, 500.0f + 0.7f * 192.0f, 1e-3f);
    unit(0)->DecisionMaker->PreviousPosition = slot - Vec3{10.0f, 0.0f, 0.0f};
    EXPECT_NEAR(a.SlotPosition(2).x, 192.0f + 30.0f, 1e-3f);
    EXPECT_EQ(leader->SlotPosition(0).x, 0.0f) << "a leader has no slot";

    // A follower leaves: those behind it move up.
    unit(0)->ClearFormation();
    ASSERT_EQ(lf.FollowerCount, 2);
    EXPECT_EQ(lf.Followers[1], unit(2));
    EXPECT_EQ(unit(2)->DecisionMaker->FormIndex, 1);
    EXPECT_EQ(unit(0)->DecisionMaker->LeaderUnit, nullptr);
    // Ten followers at most.
    for (int32_t i = 3; i < 11; ++i)
        EXPECT_TRUE(unit(i)->Follow(leader, 50.0f, 0.5f, false)) << i;
    EXPECT_EQ(lf.FollowerCount, 10);
    EXPECT_FALSE(unit(0)->Follow(leader, 50.0f, 0.5f, false)) << "an eleventh follower is refused";
    // Setting the formation again lets the followers go.
    leader->SetFormation(3, 2);
    EXPECT_EQ(lf.FollowerCount, 0);
    EXPECT_EQ(unit(1)->DecisionMaker->LeaderUnit, nullptr);
    // Dissolving lets them go and the leader dodges again.
    ASSERT_TRUE(unit(1)->Follow(leader, 50.0f, 0.5f, false));
    leader->ClearFormation();
    EXPECT_EQ(unit(1)->DecisionMaker->LeaderUnit, nullptr);
    EXPECT_FALSE(leader->DecisionMaker->LeadsFormation());
    EXPECT_EQ(lead->DodgeEnabled, 1);
}

TEST_F(TacAITurn, DecisionMakerRecordsComeBackWhole)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    TShip* lead = Ship(2, {0.0f, 0.0f, 0.0f});
    TShip* wing = Ship(2, {100.0f, 0.0f, 0.0f});
    TShip* enemy = Ship(0, {0.0f, 0.0f, 1500.0f});
    TShip* other = Ship(0, {0.0f, 0.0f, 2500.0f});
    for (TShip* s : {lead, wing, enemy, other}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIRace* korrath = Scene->RaceAI[2];
    lead->AIUnit->SetFormation(2, 1);
    ASSERT_TRUE(wing->AIUnit->Follow(lead->AIUnit, 40.0f, 0.7f, true));
    TAIDecisionMaker& dm = *wing->AIUnit->DecisionMaker;
    auto fill = [&] {
        dm.Enabled = 0;
        dm.Forbid = 0x2821;
        dm.Territory = TAITerritory{other, 100.0f, 300.0f, 500.0f, 0.25f, 2, 1, 7.5f, {1.0f, 2.0f, 3.0f}};
        TAICommand& c = dm.Command;
        c = TAICommand{};
        c.MoveActive = 1;
        c.MoveToShip = enemy;
        c.MoveRange = 3;
        c.MoveFlag = 1;
        c.MoveIntensity = 0.6f;
        c.MoveProgress[0] = 1;
        c.AwayFrom[0] = other;
        c.AwayValue[0] = 4;
        c.AwayFromIntensity = 0.45f;
        c.KeepClearRange = 4;
        c.FireActive = 1;
        c.FireTo = enemy;
        c.FirePurpose = 6;
        c.GuardActive = 1;
        c.Guard = lead;
        c.GuardValue[0] = 350.0f;
        c.GuardValue[1] = 0.3f;
        dm.EngineMode = 2;
        dm.ShieldOnTime = 104.5f;
        dm.EngineChangeTo = 1;
        dm.EngineChangeTime = 108.25f;
        dm.PreviousPosition = {5.0f, 6.0f, 7.0f};
        wing->AIUnit->ForbidFirePurp[6] = 1;
        wing->AIUnit->ShipInRangeEventRequest = 2;
        wing->AIUnit->ShipInRangeClass = 4;
        wing->AIUnit->NoShipsInRangeEventRequest = 3;
        wing->AIUnit->NoShipsInRangeClass = 5;
    };
    fill();
    const auto path = Chain.Dir / "race.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        korrath->Write(out, "");
        out.Close();
    }
    // Everything is forgotten, then read back.
    dm.Enabled = 1;
    dm.Forbid = 0;
    dm.Territory = TAITerritory{};
    dm.Command = TAICommand{};
    dm.EngineMode = 0;
    dm.ShieldOnTime = dm.EngineChangeTime = 0.0f;
    dm.EngineChangeTo = 0;
    dm.LeaderUnit = nullptr;
    dm.FormIndex = 0;
    dm.FormDecayRadius = dm.FormIntensity = 0.0f;
    dm.FormForceRot = 0;
    dm.PreviousPosition = {};
    TAIDecisionMaker& leadDm = *lead->AIUnit->DecisionMaker;
    leadDm.FormLeader = 0;
    leadDm.FormationID = leadDm.FormationType = leadDm.FollowerCount = 0;
    std::fill(std::begin(leadDm.Followers), std::end(leadDm.Followers), nullptr);
    wing->AIUnit->ForbidFirePurp[6] = 0;
    wing->AIUnit->ShipInRangeEventRequest = wing->AIUnit->ShipInRangeClass = 0;
    wing->AIUnit->NoShipsInRangeEventRequest = wing->AIUnit->NoShipsInRangeClass = 0;
    auto in = Chain.Open("race.txt");
    ASSERT_TRUE(in);
    char word[TokenBufferSize];
    in->ReadIdent(word, sizeof word, "TAIRACE");
    EXPECT_EQ(in->ReadInt(), 2);
    {
        files_test::CatchInputErrors catcher;
        korrath->Read(*in);
    }
    EXPECT_EQ(korrath->Relations[1], 6) << "a shade of relation of the data set comes back";
    EXPECT_EQ(wing->AIUnit->ForbidFirePurp[6], 1);
    // The range requests with their range classes: a request without its class is never answered.
    EXPECT_EQ(wing->AIUnit->ShipInRangeEventRequest, 2);
    EXPECT_EQ(wing->AIUnit->ShipInRangeClass, 4);
    EXPECT_EQ(wing->AIUnit->NoShipsInRangeEventRequest, 3);
    EXPECT_EQ(wing->AIUnit->NoShipsInRangeClass, 5);
    EXPECT_EQ(dm.Enabled, 0);
    EXPECT_EQ(dm.Forbid, 0x2821u);
    EXPECT_EQ(dm.Territory.Center, static_cast<cScriptObject*>(other));
    EXPECT_FLOAT_EQ(dm.Territory.DecayRadius, 500.0f);
    EXPECT_EQ(dm.Territory.Command, 2);
    EXPECT_FLOAT_EQ(dm.Territory.TargetTime, 7.5f);
    EXPECT_FLOAT_EQ(dm.Territory.Target.z, 3.0f);
    const TAICommand& c = dm.Command;
    EXPECT_TRUE(c.MoveActive);
    EXPECT_EQ(c.MoveToShip, enemy);
    EXPECT_EQ(c.MoveRange, 3);
    EXPECT_EQ(c.MoveFlag, 1);
    EXPECT_FLOAT_EQ(c.MoveIntensity, 0.6f);
    EXPECT_EQ(c.MoveProgress[0], 1);
    EXPECT_EQ(c.MoveProgress[1], 0);
    EXPECT_EQ(c.AwayFrom[0], other);
    EXPECT_EQ(c.AwayValue[0], 4);
    EXPECT_FLOAT_EQ(c.AwayFromIntensity, 0.45f);
    EXPECT_EQ(c.KeepClearRange, 4) << "a ship keeping clear goes on keeping clear after a load";
    EXPECT_TRUE(c.FireActive);
    EXPECT_EQ(c.FirePurpose, 6);
    EXPECT_TRUE(c.GuardActive);
    EXPECT_EQ(c.Guard, lead);
    EXPECT_FLOAT_EQ(c.GuardValue[0], 350.0f);
    EXPECT_EQ(dm.EngineMode, 2);
    EXPECT_FLOAT_EQ(dm.ShieldOnTime, 104.5f);
    EXPECT_EQ(dm.EngineChangeTo, 1);
    EXPECT_FLOAT_EQ(dm.EngineChangeTime, 108.25f);
    EXPECT_EQ(dm.LeaderUnit, lead->AIUnit);
    EXPECT_FLOAT_EQ(dm.FormDecayRadius, 40.0f);
    EXPECT_FLOAT_EQ(dm.FormIntensity, 0.7f);
    EXPECT_EQ(dm.FormForceRot, 1);
    EXPECT_FLOAT_EQ(dm.PreviousPosition.y, 6.0f);
    const TAIDecisionMaker& lf = leadDm;
    EXPECT_TRUE(lf.LeadsFormation());
    EXPECT_EQ(lf.FormationID, 2);
    EXPECT_EQ(lf.FormationType, 1);
    ASSERT_EQ(lf.FollowerCount, 1);
    EXPECT_EQ(lf.Followers[0], wing->AIUnit);

    // A position move, no fire or guard order: only what is active is written and read.
    dm.Command = TAICommand{};
    dm.Command.MoveActive = 1;
    dm.Command.MoveToPosition = {10.0f, -20.0f, 30.0f};
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        korrath->Write(out, "");
        out.Close();
    }
    dm.Command = TAICommand{};
    auto again = Chain.Open("race.txt");
    ASSERT_TRUE(again);
    again->ReadIdent(word, sizeof word, "TAIRACE");
    again->ReadInt();
    korrath->Read(*again);
    EXPECT_TRUE(dm.Command.MoveActive);
    EXPECT_EQ(dm.Command.MoveToShip, nullptr);
    EXPECT_FLOAT_EQ(dm.Command.MoveToPosition.y, -20.0f);
    EXPECT_FALSE(dm.Command.FireActive || dm.Command.GuardActive);
    EXPECT_EQ(dm.Command.KeepClearRange, 0);
}

TEST_F(TacAITurn, FormationLinksToUnitsThatSteerNothingAreDroppedOnReading)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    TAIRace* korrath = nullptr;
    // A leader with three followers is saved; before the load one unit has lost its decision maker
    // (its mode differs from the save's): a follower, or the leader itself.
    struct Case {
        const char* What;
        int32_t Lost;  // 0 the leader, 1..3 a follower
        int32_t Followers;  // the leader's followers after the load
    } cases[] = {{"the middle follower", 2, 2}, {"the first follower", 1, 2}, {"the leader", 0, 0}};
    for (const Case& c : cases) {
        std::vector<TShip*> ships;
        for (int32_t i = 0; i < 4; ++i) {
            ships.push_back(Ship(2, {float(i) * 200.0f, 0.0f, 0.0f}));
            ASSERT_TRUE(ships.back()->EnterRaceAI());
        }
        korrath = Scene->RaceAI[2];
        ships[0]->AIUnit->SetFormation(3, 1);
        for (int32_t i = 1; i < 4; ++i)
            ASSERT_TRUE(ships[size_t(i)]->AIUnit->Follow(ships[0]->AIUnit, 40.0f, 0.5f, false));
        std::vector<TAIUnit*> order;
        for (int32_t f = 0; f < 3; ++f)
            order.push_back(ships[0]->AIUnit->DecisionMaker->Followers[f]);
        TAIUnit* lost = ships[size_t(c.Lost)]->AIUnit;
        // (As when the unit's mode changes: its command ends with its decision maker.)
        EXPECT_EQ(ai_test::SaveAndLoad(Chain, *korrath,
                                       [&] {
                                           lost->Ship->ClearCommand();
                                           lost->DecisionMaker.reset();
                                       }),
                  "")
            << c.What;
        for (TShip* s : ships) {
            const TAIDecisionMaker* dm = s->AIUnit->DecisionMaker.get();
            if (!dm)
                continue;
            EXPECT_TRUE(!dm->LeaderUnit || dm->LeaderUnit->DecisionMaker) << c.What << ": a leader that steers nothing";
            for (int32_t f = 0; f < dm->FollowerCount; ++f)
                EXPECT_TRUE(dm->Followers[f] && dm->Followers[f]->DecisionMaker) << c.What << ": follower " << f;
        }
        if (const TAIDecisionMaker* lead = ships[0]->AIUnit->DecisionMaker.get()) {
            ASSERT_EQ(lead->FollowerCount, c.Followers) << c.What;
            // The others close up in their order and take their new places.
            int32_t place = 0;
            for (TAIUnit* unit : order)
                if (unit != lost) {
                    EXPECT_EQ(lead->Followers[place], unit) << c.What;
                    EXPECT_EQ(unit->DecisionMaker->FormIndex, place) << c.What;
                    ++place;
                }
        }
        for (TShip* s : ships)
            Scene->DeleteShip(s);
    }
}

TEST_F(TacAITurn, MissilesGoWhereTheBlastGainsAndSparesOwnShips)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A Korrath line ship with a shard launcher (blast radius 40, damage 45 to the hull, charge 3 of
    // energy 3) at a Freeholder lancer 400 away; a Korrath lancer stands at a distance from the target.
    UShip* line = NewUShip(3, 2, false);
    ASSERT_TRUE(line->SetShipTypeById(3, true));
    TShip* shooter = ModelessShip(line);
    shooter->SetBehaviour(0);
    shooter->SetPosition({0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    TShip* target = Ship(0, {0.0f, 0.0f, 400.0f});
    TShip* own = Ship(2, {1000.0f, 0.0f, 400.0f});
    for (TShip* s : {shooter, target, own}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIUnit& u = *shooter->AIUnit;
    TAIDecisionMaker& dm = *u.DecisionMaker;
    dm.Command = TAICommand{};
    TAIRace* korrath = Scene->RaceAI[2];
    // The blast multiplier: the mean of the energy system's area amounts 2 and 6.
    const float m = 4.0f;
    const float hull = m * (45.0f - target->UShipPtr->Armor);
    struct Case {
        float OwnAt;  // the own lancer's distance from the target
        float Loss;  // the expected hull loss in own ships
        bool Attackable;
    } cases[] = {
        {1000.0f, 0.0f, true},
        {0.0f, hull, false},
        {100.0f, 0.16f * hull, true},  // 2.5 blast radii: a sixth of the blast
        {150.0f, 0.0f, true},  // beyond the tenth of the blast
    };
    for (const Case& c : cases) {
        own->SetPosition({c.OwnAt, 0.0f, 400.0f}, Vec3{0.0f, 0.0f, 0.0f});
        Scene->UpdateDistances();
        for (int32_t i = 1; i < UnitSlots; ++i)
            if (TAIUnit* o = korrath->Units[i])
                o->UpdateMode(), o->RecalcDamage(), o->Recalc();
        u.BuildTables();
        int32_t launcher = -1;
        for (int32_t w = 0; w < u.WeaponCount; ++w)
            if (u.Weapons[w]->Type()->Weapon.End.A == 3)
                launcher = w;
        ASSERT_GE(launcher, 0);
        const TAILauncherEval& e = u.Evals[launcher][target->AIUnitIndex];
        EXPECT_NEAR(e.Gain[DamageHull], hull, 1e-3f) << "own ship at " << c.OwnAt;
        EXPECT_NEAR(e.MGain[DamageHull], hull, 1e-3f);
        EXPECT_NEAR(e.Loss[DamageHull], c.Loss, 1e-3f) << "own ship at " << c.OwnAt;
        EXPECT_EQ(e.Attackable, c.Attackable) << "own ship at " << c.OwnAt;
        // The weapons turn aims the launcher at the target only where the blast is worth it.
        TWeapon* weapon = u.Weapons[launcher]->AsWeapon();
        weapon->SetActive(false, false);
        dm.WeaponsTurn();
        EXPECT_EQ(weapon->IsActive() ? weapon->Target : nullptr, c.Attackable ? target : nullptr)
            << "own ship at " << c.OwnAt;
    }
}

TEST_F(TacAITurn, SquadronsAttackWhereTheyCanStayAndComeHomeWhenTold)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A Korrath line ship with a hornet bay against a Freeholder lancer; nobody carries flak, so the
    // fighters lose nothing on the way and can stay their whole stay limit.
    UShip* line = NewUShip(3, 2, false);
    ASSERT_TRUE(line->SetShipTypeById(3, true));
    TShip* carrier = ModelessShip(line);
    carrier->SetBehaviour(0);
    carrier->SetPosition({0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    TShip* target = Ship(0, {0.0f, 0.0f, 400.0f});
    for (TShip* s : {carrier, target}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    TAIUnit& u = *carrier->AIUnit;
    TAIDecisionMaker& dm = *u.DecisionMaker;
    const int32_t t = target->AIUnitIndex;
    auto turn = [&] {
        dm.Command = TAICommand{};
        Scene->UpdateDistances();
        for (int32_t i = 1; i < UnitSlots; ++i)
            if (TAIUnit* o = Scene->RaceAI[2]->Units[i])
                o->UpdateMode(), o->RecalcDamage(), o->Recalc();
        u.BuildTables();
    };
    turn();
    int32_t bay = -1;
    for (int32_t w = 0; w < u.WeaponCount; ++w)
        if (u.Weapons[w]->Type()->Weapon.End.A == ShotKind::EndFighter)
            bay = w;
    ASSERT_GE(bay, 0) << "the line ship lists its hornet bay";
    TWeapon* launcher = u.Weapons[bay]->AsWeapon();
    const TAILauncher& rec = u.Launchers[bay];
    const UShipClass* hornet = U->ShipClass(20);
    ASSERT_NE(hornet, nullptr);
    const int32_t crafts = launcher->Ammo();
    ASSERT_GT(crafts, 0);
    // The record of a squadron at home: free for its own unit, at the carrier, whole.
    EXPECT_EQ(rec.AttackState, &u);
    EXPECT_FLOAT_EQ(rec.Velocity, hornet->Velocity * U->DeviceType(20)->Engine.VelocityFactor);
    EXPECT_FLOAT_EQ(rec.MaxHull, float(launcher->UDev->FullCount) * hornet->HPmax);
    EXPECT_FLOAT_EQ(rec.Hull, float(crafts) * hornet->HPmax);
    EXPECT_FLOAT_EQ(rec.IdealStay, U->AI.BomberStayLimit) << "the hornet's lance uses no ammunition";
    EXPECT_EQ(rec.Ammo, 0);

    struct Case {
        float Distance;
        uint32_t Forbid;
        int32_t FirePurpose;  // a fire order at the target with that purpose, 0 none
        bool Attackable;
        int32_t Mode;  // the squad code after the weapons turn
    } cases[] = {
        {150.0f, 0, 0, true, SquadCode::Attack},  // range class 2
        {400.0f, 0, 0, true, SquadCode::Attack},  // 3
        {800.0f, 0, 0, true, SquadCode::Attack},  // 4
        {2000.0f, 0, 0, false, SquadCode::Home},  // 5: too far for a squadron
        {40.0f, 0, 0, false, SquadCode::Home},  // 1: too close
        {400.0f, 0x400, 0, true, SquadCode::Home},  // no automatic targets
        {400.0f, 0x400, 2, true, SquadCode::Attack},  // the fire order's purpose is the bay's
        {400.0f, 0x400, 1, true, SquadCode::Home},  // a purpose the bay does not list
        {400.0f, 0x600, 2, true, SquadCode::Home},  // no squadrons at the fire order's target
    };
    for (const Case& c : cases) {
        target->SetPosition({0.0f, 0.0f, c.Distance}, Vec3{0.0f, 0.0f, 0.0f});
        launcher->SetMode(SquadCode::Home, nullptr, false);
        turn();
        const TAILauncherEval& e = u.Evals[bay][t];
        EXPECT_EQ(e.Attackable, c.Attackable) << c.Distance;
        if (c.Attackable) {
            EXPECT_FLOAT_EQ(e.TravelTime, c.Distance / rec.Velocity) << c.Distance;
            EXPECT_EQ(e.TravelLoss + e.ReturnLoss + e.StayingLoss, 0.0f) << "no flak anywhere";
            EXPECT_FLOAT_EQ(e.MaxStay, rec.EffectiveStay);
            EXPECT_GT(e.Gain[DamageHull], 0.0f) << "the bay lists the hull purpose";
            EXPECT_EQ(e.Gain[DamageDrain], 0.0f) << "but not the shield drain";
        }
        dm.Forbid = c.Forbid;
        if (c.FirePurpose) {
            dm.Command.FireActive = 1;
            dm.Command.FireTo = target;
            dm.Command.FirePurpose = c.FirePurpose;
        }
        dm.WeaponsTurn();
        EXPECT_EQ(launcher->Mode, c.Mode) << c.Distance << " forbid " << c.Forbid << " purpose " << c.FirePurpose;
        EXPECT_EQ(launcher->Target, c.Mode == SquadCode::Attack ? target : nullptr);
        dm.Forbid = 0;
    }

    // Scripts read the estimates: the record, and the evaluation against a target by category.
    target->SetPosition({0.0f, 0.0f, 400.0f}, Vec3{0.0f, 0.0f, 0.0f});
    launcher->SetMode(SquadCode::Home, nullptr, false);
    turn();
    const TAILauncherEval& e = u.Evals[bay][t];
    ScriptArgs vars;
    vars.SetVar("bay", cScriptObject::IdValue(launcher));
    vars.SetVar("target", cScriptObject::IdValue(target));
    struct Read {
        const char* Text;
        float Expected;
    } reads[] = {
        {"swVelocity(bay)", rec.Velocity},
        {"swHPmax(bay)", rec.MaxHull},
        {"swHPrecent(bay)", rec.Hull / rec.MaxHull * 100.0f},
        {"swEffStayDur(bay)", rec.EffectiveStay},
        {"swTravelTime(bay, target)", e.TravelTime},
        {"swMaxStayDur(bay, target)", e.MaxStay},
        {"swGain(bay, target, 2)", e.Gain[DamageHull]},
        {"swGain(bay, target, 0)", 0.0f},
        {"swGain(bay, target, 4)", 0.0f},
        {"swAttackable(bay, target)", 1.0f},
        {"swAttackable(bay, 12345)", 0.0f},
        {"swVelocity(target)", 0.0f},  // no launcher
    };
    for (const Read& r : reads)
        EXPECT_FLOAT_EQ(script_test::Eval(r.Text, &vars), r.Expected) << r.Text;

    // A squadron busy attacking is free only for its target: with no craft out yet it stays so.
    launcher->SetMode(SquadCode::Attack, target, false);
    turn();
    EXPECT_EQ(rec.AttackState, Scene->RaceAI[2]->Units[t]);
    // Forbidding the weapons by script calls the squadron home.
    EXPECT_EQ(script_test::Eval("tForbid(1, '1')", carrier), 1.0f);
    EXPECT_EQ(dm.Forbid, 0x20u);
    EXPECT_EQ(launcher->Mode, SquadCode::Home);
}

TEST_F(TacAITurn, ShipsTakeCoverBehindRocksFromTheMostEnemies)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A Korrath ship, a rock of radius 100 between it and three Freeholders: one to the east of the
    // rock (entered first) and two to the north, behind the rock as seen from the ship.
    TShip* own = Ship(2, {0.0f, 0.0f, 0.0f});
    own->ModelRadius = 20.0f;
    TShip* rock = ModelessShip(NewUShip(7, 0));
    rock->SetBehaviour(BehaviourAsteroid);
    rock->SetPosition({0.0f, 0.0f, 1000.0f}, Vec3{0.0f, 0.0f, 0.0f});
    rock->ModelRadius = 100.0f;
    TShip* east = Ship(0, {2000.0f, 0.0f, 1000.0f});
    TShip* north = Ship(0, {0.0f, 0.0f, 2000.0f});
    TShip* north2 = Ship(0, {150.0f, 0.0f, 2000.0f});
    for (TShip* s : {own, east, north, north2}) {
        s->MakeFullyKnown();
        ASSERT_TRUE(s->EnterRaceAI());
    }
    rock->MakeFullyKnown();
    ASSERT_EQ(rock->Cover, 1) << "a rock gives cover";
    Scene->UpdateDistances();
    for (int32_t i = 1; i < UnitSlots; ++i)
        if (TAIUnit* o = Scene->RaceAI[2]->Units[i])
            o->UpdateMode();
    TAIDecisionMaker& dm = *own->AIUnit->DecisionMaker;
    // Behind the rock as seen from the north, 1.2 x (20 + 100) from its centre: hidden from both
    // northern ships, where the point seen from the east hides from one.
    const Vec3 behind{0.0f, 0.0f, 1000.0f - 144.0f};
    Vec3 p{};
    ASSERT_TRUE(dm.FindCover(0.0f, false, p));
    EXPECT_NEAR(Vec3Distance(p, behind), 0.0f, 1e-3f);

    // A territory taking cover finds it within its band, and none when the rock lies outside.
    dm.Territory.Center = own;
    dm.Territory.MinRadius = 0.0f;
    dm.Territory.MaxRadius = 2000.0f;
    dm.Territory.Command = 3;
    p = Vec3{};
    ASSERT_TRUE(dm.TakeCover(p));
    EXPECT_NEAR(Vec3Distance(p, behind), 0.0f, 1e-3f);
    dm.Territory.MaxRadius = 500.0f;
    EXPECT_FALSE(dm.TakeCover(p)) << "no rock in the band and no field or radiation in the scene";

    // A move's waypoint: the cover on the way to a goal beyond the rock, none for a goal behind the ship.
    Vec3 w{};
    ASSERT_TRUE(dm.FindWaypoint({0.0f, 0.0f, 3000.0f}, w));
    EXPECT_NEAR(Vec3Distance(w, behind), 0.0f, 1e-3f);
    EXPECT_FALSE(dm.FindWaypoint({0.0f, 0.0f, -3000.0f}, w));

    // No cover from a rock the race has not detected, nor from a ship or an object not flagged.
    rock->Detected[2] = 0;
    EXPECT_FALSE(dm.FindCover(0.0f, false, p));
    rock->Detected[2] = 1;
    rock->Cover = 0;
    EXPECT_FALSE(dm.FindCover(0.0f, false, p));
    rock->SetBehaviour(BehaviourShip);
    EXPECT_EQ(rock->Cover, 0);
    EXPECT_FALSE(dm.FindCover(0.0f, false, p));
}

TEST_F(TacAITurn, ShipsWithoutSpareEnergyKeepOutOfRadiation)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A radiation haze (strength 0.8 within 300, fading out to 600) away from a Korrath lancer that
    // has no support energy to spare.
    auto* haze = new UEffect();
    haze->InitKind();
    haze->Category = 2;
    haze->Center = {0.0f, 0.0f, 1000.0f};
    haze->Radius = 300.0f;
    haze->DecayType = DecayLinear;
    haze->DecayRad = 600.0f;
    haze->Strength = 0.8f;
    haze->SetParent(Port, 0);
    Scene->EffectAreas.Add(haze);
    TShip* ship = Ship(2, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(ship->EnterRaceAI());
    TAIDecisionMaker& dm = *ship->AIUnit->DecisionMaker;
    ship->AIUnit->RecalcDamage();
    ASSERT_GT(ship->AIUnit->EngineCount, 0);
    EXPECT_EQ(dm.SpareEnergy(1.0f), 0.0f);
    // A point inside the haze is refused; one beyond it is taken.
    EXPECT_FALSE(dm.AddPosition({0.0f, 0.0f, 1100.0f}, 0.8f, 2, true));
    EXPECT_TRUE(dm.AddPosition({0.0f, 0.0f, 1100.0f}, 0.8f, 2, false)) << "without the area check";
    dm.MotionCount = 0;
    EXPECT_TRUE(dm.AddPosition({0.0f, 0.0f, -800.0f}, 0.8f, 2, true));
    // The movement turn flies to the point and round the haze: at the radius of no strength, 600, cut
    // to five sixths.
    dm.MovementTurn();
    ASSERT_EQ(ship->State.ClosingCount, 2);
    EXPECT_EQ(ship->State.Closings[0].Mode, 5);
    const ClosingRule& avoid = ship->State.Closings[1];
    EXPECT_EQ(avoid.Mode, 6);
    EXPECT_EQ(avoid.TerrCenter, static_cast<cScriptObject*>(haze));
    EXPECT_NEAR(avoid.TerrMaxRad, 500.0f, 1e-3f);
    Scene->EffectAreas.RemoveAll();
}

TEST_F(TacAITurn, FarMovesGoThroughTheEdgeOfAField)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    // A field (category 3) of radius 500 on the way from the ship at the origin to a point 5000 ahead.
    auto* field = new UEffect();
    field->InitKind();
    field->Category = 3;
    field->DecayType = DecayLinear;
    field->Radius = 500.0f;
    field->DecayRad = 800.0f;
    field->SetParent(Port, 0);
    Scene->EffectAreas.Add(field);
    TShip* ship = Ship(2, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(ship->EnterRaceAI());
    TAIDecisionMaker& dm = *ship->AIUnit->DecisionMaker;
    // (field centre, path flag, waypoint expected at its edge toward the ship)
    struct Case {
        Vec3 Centre;
        uint8_t Path;
        bool Via;
    } cases[] = {
        {{0.0f, 0.0f, 2000.0f}, 1, true},  // on the way: the edge at 1600
        {{0.0f, 0.0f, 2000.0f}, 0, false},  // no path flag: straight to the point
        {{4000.0f, 0.0f, 4000.0f}, 1, false},  // a detour of more than half again
        {{0.0f, 0.0f, 1000.0f}, 1, false},  // saves less than 1000 of the way
        {{0.0f, 0.0f, 200.0f}, 1, false},  // its edge is nearer than 200 to the ship
    };
    for (const Case& c : cases) {
        field->Center = c.Centre;
        dm.Command = TAICommand{};
        dm.Command.MoveActive = 1;
        dm.Command.MoveToPosition = {0.0f, 0.0f, 5000.0f};
        dm.Command.MoveFlag = c.Path;
        dm.Command.MoveIntensity = 0.8f;
        dm.MotionCount = 0;
        dm.OrdersIntoMotions();
        ASSERT_EQ(dm.MotionCount, 1);
        const TAIMotion& m = dm.Motions[0];
        EXPECT_EQ(m.Kind, 5);
        const Vec3 expected = c.Via ? c.Centre - Vec3Normalize(c.Centre) * 400.0f : Vec3{0.0f, 0.0f, 5000.0f};
        EXPECT_LT(Vec3Distance(m.Position, expected), 1e-2f)
            << "field at " << c.Centre.x << "," << c.Centre.z << " path " << int(c.Path);
    }
    // Within 200 of the point the move is reached once.
    ship->SetPosition({0.0f, 0.0f, 4900.0f}, Vec3{0.0f, 0.0f, 0.0f});
    dm.OrdersIntoMotions();
    EXPECT_EQ(dm.Command.MoveProgress[1], 1);

    // A territory that takes cover flies into the field when it lies within the band, else keeps to it.
    TShip* anchor = Ship(2, {0.0f, 0.0f, 0.0f});
    field->Center = {0.0f, 0.0f, 2000.0f};
    field->Strength = 0.5f;
    dm.Command = TAICommand{};
    dm.MotionCount = 0;
    dm.Territory = TAITerritory{anchor, 1000.0f, 3000.0f, 3500.0f, 0.6f, 3, 0, 0.0f, {}};
    ship->AIUnit->RecalcDamage();
    dm.MovementTurn();
    ASSERT_EQ(ship->State.ClosingCount, 1);
    EXPECT_EQ(ship->State.Closings[0].Mode, 5);
    EXPECT_LE(Vec3Distance(ship->State.Closings[0].AbsPos, field->Center), 0.7f * 500.0f + 1e-2f);
    dm.Territory.MaxRadius = 1200.0f;  // the field lies beyond the band
    dm.MovementTurn();
    ASSERT_EQ(ship->State.ClosingCount, 1);
    EXPECT_EQ(ship->State.Closings[0].Mode, 1);
    dm.Territory = TAITerritory{};

    Scene->EffectAreas.RemoveAll();
}

TEST_F(TacAITurn, BadRaceAIRecordsAreInputErrors)
{
    TShip* raider = Ship(2, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(raider->EnterRaceAI());
    TAIRace* korrath = Scene->RaceAI[2];
    auto read = [&](InFile& f) { korrath->Read(f); };
    struct Case {
        std::string Text;
        const char* Description;
    } cases[] = {
        {"TACTICS_RULES END", "No tactics"},
        {"Sideways 1 END", "Invalid keyword"},
        {"TAIUNIT 0 END", "No object"},
        {"TAIUNIT 999999 END", "Object not found"},
        {"Relations { 08 00 00 00" + Repeat(" 00", 256) + " } END", "Invalid relation"},
        {"Relations { FF FF FF FF" + Repeat(" 00", 256) + " } END", "Invalid relation"},
        // A block shorter than the record (a damaged save) is refused, not filled with chance bytes.
        {"Relations { 01 00 00 00 } END", "Relations too short"},
        {"Relations { } END", "Relations too short"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " EVENTS CO_DeviceDisabled { 01 02 } END END END",
         "Device memory too short"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " EVENTS CO_Sideways 1 END END END", "Invalid keyword"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " ForbidFirePurp 2 7 ; END END", "Id out of range"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER COMMAND MoveToShip 0 2 1 0.8 0 0 END END END END",
         "No object"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER COMMAND MoveToShip " + Hex(raider->ScriptId()) +
             " 6 1 0.8 0 0 END END END END",
         "Invalid range"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER COMMAND FireTo " + Hex(raider->ScriptId()) +
             " 7 END END END END",
         "Invalid purpose"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER COMMAND" +
             Repeat(" AwayFrom " + Hex(raider->ScriptId()) + " 2", 4) + " END END END END",
         "Too many awayfroms"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER COMMAND KeepClear 0 END END END END", "Invalid range"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER FORMATION Index 1 END END END END", "Invalid keyword"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " DECMAKER FORMATION FormationID 2" +
             Repeat(" Follower " + Hex(raider->ScriptId()), 11) + " END END END END",
         "Too many followers"},
    };
    for (const Case& c : cases) {
        const std::string error = files_test::InputErrorOf(Chain, "race.txt", c.Text, read);
        EXPECT_NE(error.find(c.Description), std::string::npos) << c.Text << "\n" << error;
    }
}

}  // namespace
