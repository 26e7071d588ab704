// The script functions that steer a ship's AI and the race AIs' relations, called as scripts call
// them: from the ship (the calling object) on a small scene of the data set's races.
#include <memory>
#include <string>
#include <utility>

#include "basic/files/pack_file.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"
#include "script/script_fixture.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/race_save.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/data_set_ai.h"
#include "tactical/scene/tarea.h"
#include "tactical/script/ai_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/tactical_fixture.h"

namespace {

class TacticsFunctions : public TacticalTest {
protected:
    TacticsFunctions()
    {
        Loaded = tactical_test::LoadDataSetAI();
        SetScriptScene(Scene.get());
        U->PlayersRace = 0;
        Own = Ship(2, {0.0f, 0.0f, 0.0f});
        Enemy = Ship(0, {0.0f, 0.0f, 1500.0f});
        for (TShip* s : {Own, Enemy}) {
            s->MakeFullyKnown();
            s->EnterRaceAI();
        }
        Vars = std::make_unique<ScriptArgs>();
        Vars->SetVar("own", cScriptObject::IdValue(Own));
        Vars->SetVar("enemy", cScriptObject::IdValue(Enemy));
    }
    ~TacticsFunctions() override
    {
        SetScriptScene(nullptr);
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

    // Evaluates the text with the object as the calling object; "own" and "enemy" name the two ships.
    float Run(const std::string& text, cScriptObject* caller)
    {
        PushScope(Vars.get(), 'E');
        const float v = script_test::Eval(text, caller);
        PopScope(Vars.get(), 'E');
        return v;
    }
    TAIDecisionMaker& Maker() { return *Own->AIUnit->DecisionMaker; }

    bool Loaded = false;
    TShip* Own = nullptr;
    TShip* Enemy = nullptr;
    std::unique_ptr<ScriptArgs> Vars;
};

TEST(TacticsForbid, PatternsSetClearAndKeepTheirKindsBits)
{
    struct Case {
        uint32_t before;
        int32_t kind;
        const char* pattern;
        uint32_t after;
    } cases[] = {
        {0x4, 0, "1x0", 0x1},  // sets 1, keeps 2, clears 4, stops at the end
        {0x2, 0, "1x0", 0x3},     {0x0, 1, "11", 0x60},      {0x0, 1, "xx11", 0x300},  // position 3 of kind 1 is 0x100, not 0x80
        {0x0, 2, "1", 0x800},     {0x0, 2, "11111", 0x800},  // no bit at position 2, and the kind ends there
        {0x0, 3, "11", 0x6000},   {0xFFFF, 4, "00", 0xFFFF}, {0x0, 5, "1", 0x0},      {0x0, -1, "1", 0x0},
        {0x1F, 0, "0a000", 0x1E},  // any other character stops: what was read stays changed
        {0x1F, 0, "", 0x1F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyForbidPattern(c.before, c.kind, c.pattern), c.after) << c.kind << " '" << c.pattern << "'";
}

TEST_F(TacticsFunctions, OrdersAndTerritoriesLandInTheDecisionMaker)
{
    ASSERT_TRUE(Loaded);
    ASSERT_NE(Own->AIUnit, nullptr);
    TArea* area = Scene->Area(3);
    area->SetPoint({100.0f, 0.0f, 0.0f}, 800.0f);
    TAIDecisionMaker& dm = Maker();
    const AISystem& ai = U->AI;

    EXPECT_EQ(Run("tSetTerritory(E.enemy, 100, 500, 900, 40, 2)", Own), 1.0f);
    EXPECT_EQ(dm.Territory.Center, Enemy);
    EXPECT_EQ(dm.Territory.MinRadius, 100.0f);
    EXPECT_EQ(dm.Territory.MaxRadius, 500.0f);
    EXPECT_EQ(dm.Territory.DecayRadius, 900.0f);
    EXPECT_FLOAT_EQ(dm.Territory.Intensity, 0.4f);
    EXPECT_EQ(dm.Territory.Command, 2);
    // A number that names no object is the area of that number.
    dm.Territory.TargetValid = 1;
    EXPECT_EQ(Run("tSetTerritory(3, 0, 300, 600, 10, 3)", Own), 1.0f);
    EXPECT_EQ(dm.Territory.Center, area);
    EXPECT_EQ(dm.Territory.TargetValid, 0);
    EXPECT_EQ(Run("tSetTerritory(3, 25, 1)", Own), 1.0f);
    EXPECT_EQ(dm.Territory.MinRadius, 0.0f);
    EXPECT_EQ(dm.Territory.MaxRadius, 800.0f);
    EXPECT_EQ(dm.Territory.DecayRadius, 800.0f);
    EXPECT_FLOAT_EQ(dm.Territory.Intensity, 0.25f);
    EXPECT_EQ(Run("tSetTerritory(20, 25, 1)", Own), 0.0f) << "no area 20";
    EXPECT_EQ(Run("tClearTerritory()", Own), 1.0f);
    EXPECT_EQ(dm.Territory.Center, nullptr);
    // The mission's forms on a named ship: the decay band is twice the maximum.
    EXPECT_EQ(Run("setTerritory(E.own, E.enemy, 0, 500, 30)", nullptr), 1.0f);
    EXPECT_EQ(dm.Territory.DecayRadius, 1000.0f);
    EXPECT_FLOAT_EQ(dm.Territory.Intensity, 0.3f);
    EXPECT_EQ(Run("setTerrArea(E.own, 3, 50)", nullptr), 1.0f);
    EXPECT_EQ(dm.Territory.MinRadius, 0.0f);
    EXPECT_EQ(dm.Territory.DecayRadius, 1600.0f);
    EXPECT_FLOAT_EQ(dm.Territory.Intensity, 0.5f);
    EXPECT_EQ(Run("setTerrArea(E.own, 25, 50)", nullptr), 0.0f);

    // Intensities fall back to the AI system's defaults.
    for (const char* text : {"tAwayFromIntensity(0)", "tAwayFromIntensity(-3)"}) {
        dm.Command.AwayFromIntensity = 9.0f;
        EXPECT_EQ(Run(text, Own), 1.0f);
        EXPECT_EQ(dm.Command.AwayFromIntensity, ai.AwayFromIntensity) << text;
    }
    EXPECT_EQ(Run("tAwayFromIntensity(0.7)", Own), 1.0f);
    EXPECT_FLOAT_EQ(dm.Command.AwayFromIntensity, 0.7f);
    // Keeping clear: a range class up to 5; 0 (or less) ends it and leaves the away-from places.
    dm.Command.AwayFrom[1] = Enemy;
    for (const auto& [text, range] : {std::pair{"tKeepClear(4)", 4}, {"tKeepClear(9)", 5}, {"tKeepClear(-2)", 0}}) {
        EXPECT_EQ(Run(text, Own), 1.0f);
        EXPECT_EQ(dm.Command.KeepClearRange, range) << text;
    }
    EXPECT_EQ(dm.Command.AwayFrom[1], Enemy);
    dm.Command.AwayFrom[1] = nullptr;

    // Energy groups: automatic on and off, a fixed mode; a group outside 1..4 changes nothing.
    EXPECT_EQ(Run("tEnergyMode(1, 2)", Own), 1.0f);
    EXPECT_EQ(Own->Energy.AutoConsType[1], 0);
    EXPECT_EQ(Own->Energy.ConsumptionType[1], 2);
    EXPECT_EQ(Run("tAutoEnergyMode(1, 1)", Own), 1.0f);
    EXPECT_EQ(Own->Energy.AutoConsType[1], 1);
    EXPECT_EQ(Run("tEnergyMode(7, 2) + tAutoEnergyMode(0, 1)", Own), 2.0f);

    // Event requests: the calling ship's own unit, or the unit another race keeps for it.
    EXPECT_EQ(Run("tRequestCriticalDamageEvent(-1, 35)", Own), 1.0f);
    EXPECT_FLOAT_EQ(Own->AIUnit->CriticalDamageEventRequest, 0.35f);
    TAIUnit* seenByPlayer = Scene->RaceAI[0]->Units[Own->AIUnitIndex];
    ASSERT_NE(seenByPlayer, nullptr);
    EXPECT_EQ(Run("tRequestCriticalDamageEvent(0, 20)", Own), 1.0f);
    EXPECT_FLOAT_EQ(seenByPlayer->CriticalDamageEventRequest, 0.2f);
    EXPECT_EQ(Run("tRequestCriticalDamageEvent(40, 20)", Own), 0.0f) << "no AI for race 40";
    EXPECT_EQ(Run("tRequestFirstHitEvent()", Own), 1.0f);
    EXPECT_EQ(Own->FirstHitEventRequest, 1);
    EXPECT_EQ(Run("forbidFirePurp(0, E.own, 2, 1)", nullptr), 1.0f);
    EXPECT_EQ(seenByPlayer->ForbidFirePurp[2], 1);
    EXPECT_EQ(Run("forbidFirePurp(0, 12345, 2, 1)", nullptr), 0.0f);
}

TEST_F(TacticsFunctions, TablesAreReadBackScaled)
{
    ASSERT_TRUE(Loaded);
    TAIUnit& u = *Own->AIUnit;
    TAIDecisionMaker& dm = Maker();
    const int32_t e = Enemy->AIUnitIndex;
    ASSERT_GT(e, 0);
    // A real turn fills the damage table; the rates read back unscaled.
    Scene->UpdateDistances();
    EXPECT_EQ(Run("tDamageRecalc()", Own), 1.0f);
    EXPECT_EQ(u.Opponents[e], 1) << "the recalculation finds the enemy";
    u.DamageRate[e][1][2] = 7.5f;
    dm.DangerHull[e][0] = 0.25f;
    dm.DangerDevice[e][1] = 0.125f;
    dm.Danger[e][1] = 1.5f;
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"tDamage(E.enemy, 1, 2)", 7.5f},
        {"tDamage(E.enemy, 2, 0)", 0.0f},
        {"tDamage(12345, 1, 2)", 0.0f},
        {"tDangerBase(E.enemy, 0, 0)", 25.0f},
        {"tDangerBase(E.enemy, 1, 1)", 12.5f},
        {"tDangerBase(E.enemy, 1, 2)", 0.0f},
        {"tDanger(E.enemy, 1)", 150.0f},
        {"tDanger(E.enemy, -1)", 0.0f},
        {"tGetVelocity()", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Run(c.text, Own), c.result) << c.text;
    Own->Velocity = Vec3{3.0f, 4.0f, 0.0f};
    EXPECT_FLOAT_EQ(Run("tGetVelocity()", Own), 5.0f);
    ASSERT_NE(Own->Class(), nullptr);
    const float maxSpeed = Run("tGetMaxVelocity()", Own);
    EXPECT_GT(maxSpeed, 0.0f) << "the data set's ships carry an engine";
    Scene->ShipSpeedFactor = 2.0f;
    EXPECT_FLOAT_EQ(Run("tGetMaxVelocity()", Own), 2.0f * maxSpeed);
}

TEST_F(TacticsFunctions, RelationsUnitsAndTheCallersThatAreNoShips)
{
    ASSERT_TRUE(Loaded);
    TAIRace* korrath = Scene->RaceAI[2];
    ASSERT_NE(korrath, nullptr);
    EXPECT_EQ(Run("setRelationAll(2, 1)", nullptr), 1.0f);
    for (int32_t r = 0; r < RaceCount; ++r)
        EXPECT_EQ(korrath->RelationTo(r), r == 2 ? RelationOwn : RelationFriendly) << r;
    EXPECT_EQ(Run("setRelation(2, 0, 2)", nullptr), 1.0f);
    EXPECT_EQ(Run("getRelation(2, 0)", nullptr), float(RelationHostile));
    EXPECT_EQ(Run("setRelation(65, 0, 2) + getRelation(-1, 0) + setRelationAll(70, 1)", nullptr), 0.0f);
    EXPECT_EQ(Run("getUnitRelation(-1, E.own)", nullptr), float(Own->AIUnit->Index));
    EXPECT_EQ(Run("getUnitRelation(0, E.own)", nullptr), float(Own->AIUnitIndex));
    EXPECT_EQ(Run("getUnitRelation(0, 12345)", nullptr), 0.0f);
    EXPECT_EQ(Run("enableAutoEnemy(2, 1)", nullptr), 1.0f);
    EXPECT_EQ(korrath->AutoEnemy, 1);
    EXPECT_EQ(Run("enableUnit(E.own, 0)", nullptr), 1.0f);
    EXPECT_EQ(Maker().Enabled, 0);
    EXPECT_EQ(Run("enableUnit(12345, 1)", nullptr), 0.0f);
    EXPECT_EQ(Run("enableAI(0)", nullptr), 1.0f);
    EXPECT_EQ(U->AI.Inactive, 1);
    EXPECT_EQ(Run("enableAI(1)", nullptr), 1.0f);
    EXPECT_EQ(U->AI.Inactive, 0);

    // Called from something that is no ship: 0, but "tClearCommand" answers 1.
    ScriptArgs notAShip;
    for (const char* text :
         {"tAutoEnergyMode(1, 1)", "tEnergyMode(1, 1)", "tSetTerritory(3, 10, 1)", "tClearTerritory()",
          "tForbid(0, '1')", "tAwayFromIntensity(1)", "tKeepClear(4)", "tRequestCriticalDamageEvent(-1, 10)",
          "tRequestFirstHitEvent()", "tGetVelocity()", "tGetMaxVelocity()", "tDamage(E.enemy, 0, 0)", "tDamageRecalc()",
          "tDangerBase(E.enemy, 0, 0)", "tDanger(E.enemy, 0)"})
        EXPECT_EQ(Run(text, &notAShip), 0.0f) << text;
    EXPECT_EQ(Run("tClearCommand()", &notAShip), 1.0f);
}

TEST_F(TacticsFunctions, FireAndGuardOrdersWithoutAShipEndAndEveryOrderIsSavedAsItActs)
{
    ASSERT_TRUE(Loaded);
    TAIDecisionMaker& dm = Maker();
    TAIRace& korrath = *Scene->RaceAI[2];
    // (the order, then whether a fire and a guard order are active, the purpose, and the ship each names)
    struct Case {
        const char* Text;
        bool Fire, Guard;
        int32_t Purpose;
        TShip* Target;
    } cases[] = {
        {"tFireTo(E.enemy, 2)", true, false, 2, Enemy},
        {"tFireTo(0, 2)", false, false, 0, nullptr},  // no ship: no order (it could not be saved)
        {"tFireTo(E.own, 2)", false, false, 0, nullptr},
        {"tFireTo(E.enemy, 0)", true, false, 1, Enemy},  // purposes are 1..6 as the save keeps them
        {"tFireTo(E.enemy, 9)", true, false, 6, Enemy},
        {"tGuard(E.enemy, 300, 50)", false, true, 0, Enemy},
        {"tGuard(0, 300, 50)", false, false, 0, nullptr},
        {"tGuard(E.own, 300, 50)", false, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        dm.Command = TAICommand{};
        EXPECT_EQ(Run(c.Text, Own), 1.0f) << c.Text;
        for (int pass = 0; pass < 2; ++pass) {
            const char* when = pass == 0 ? " as given" : " after a save and a load";
            const TAICommand& o = dm.Command;
            EXPECT_EQ(bool(o.FireActive), c.Fire) << c.Text << when;
            EXPECT_EQ(bool(o.GuardActive), c.Guard) << c.Text << when;
            if (c.Fire) {
                EXPECT_EQ(o.FirePurpose, c.Purpose) << c.Text << when;
                EXPECT_EQ(o.FireTo, c.Target) << c.Text << when;
            }
            if (c.Guard) {
                EXPECT_EQ(o.Guard, c.Target) << c.Text << when;
            }
            // The order is saved, forgotten and read back.
            if (pass == 0) {
                EXPECT_EQ(ai_test::SaveAndLoad(Chain, korrath, [&] { dm.Command = TAICommand{}; }), "") << c.Text;
            }
        }
    }
}

TEST_F(TacticsFunctions, OnlyTheHuntFlagMakesAMoveHunt)
{
    ASSERT_TRUE(Loaded);
    TShip* wing = ModelessShip(NewUShip(1, 2, true));
    wing->SetBehaviour(0);
    wing->SetPosition({300.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    wing->MakeFullyKnown();
    ASSERT_TRUE(wing->EnterRaceAI());
    Vars->SetVar("wing", cScriptObject::IdValue(wing));
    TAIRace& korrath = *Scene->RaceAI[2];
    TAIUnit* enemyUnit = korrath.Units[Enemy->AIUnitIndex];
    ASSERT_NE(enemyUnit, nullptr);
    ASSERT_EQ(enemyUnit->Mode, UnitHostile);
    enemyUnit->Seen = 1;
    TAIDecisionMaker& dm = Maker();
    // A move toward the friendly wing: with the path flag it stays on the wing; with the hunt flag
    // it turns to the hostile ship in sight.
    struct Case {
        const char* Text;
        TShip* Target;
    } cases[] = {
        {"tMoveTo(E.wing, 2, 0)", wing},
        {"tMoveTo(E.wing, 2, 1)", wing},
        {"tMoveTo(E.wing, 2, 2)", Enemy},
        {"tMoveTo(E.wing, 2, 3)", Enemy},
    };
    for (const Case& c : cases) {
        dm.Command = TAICommand{};
        EXPECT_EQ(Run(c.Text, Own), 1.0f);
        dm.MotionCount = 0;
        dm.OrdersIntoMotions();
        EXPECT_EQ(dm.Command.MoveToShip, c.Target) << c.Text;
    }
    // A move to a point never hunts, whatever its flag.
    dm.Command = TAICommand{};
    EXPECT_EQ(Run("tMoveTo(0, 0, 900, 3)", Own), 1.0f);
    EXPECT_EQ(dm.Command.Hunting, 0);
    EXPECT_EQ(dm.Command.MoveFlag, MovePath);
}

}  // namespace
