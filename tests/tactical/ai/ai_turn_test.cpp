// The AI's events and turns: condition objects raise only on a rising edge, and a condition turn on a
// small scene of the data set's races gives a computer ship the order to close on and fire at an
// enemy, while the player's ship waits under the "Idle" command.
#include <algorithm>
#include <cstdio>
#include <string>

#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_events.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/ai_functions.h"
#include "tactical/tactical_fixture.h"

namespace {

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

    // The prey is gone: the hunting move takes the next hostile ship it has seen, or waits.
    Scene->DeleteShip(player);
    korrath->ConditionTurn();
    EXPECT_EQ(raider->AIUnit->DecisionMaker->Command.MoveToShip, nullptr);
    EXPECT_EQ(raider->State.ClosingCount, 0);
    EXPECT_EQ(korrath->COCounter, 2u);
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
        {"Relations { 08 00 00 00 } END", "Invalid relation"},
        {"TAIUNIT " + Hex(raider->ScriptId()) + " EVENTS CO_Sideways 1 END END END", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        const std::string error = files_test::InputErrorOf(Chain, "race.txt", c.Text, read);
        EXPECT_NE(error.find(c.Description), std::string::npos) << c.Text << "\n" << error;
    }
}

}  // namespace
