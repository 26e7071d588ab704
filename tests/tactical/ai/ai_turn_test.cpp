// The AI's events and turns: condition objects raise only on a rising edge, and a condition turn on a
// small scene of the data set's races gives a computer ship the order to close on and fire at an
// enemy, while the player's ship waits under the "Idle" command.
#include <string>

#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_events.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/script/ai_functions.h"
#include "tactical/tactical_fixture.h"

namespace {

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

}  // namespace
