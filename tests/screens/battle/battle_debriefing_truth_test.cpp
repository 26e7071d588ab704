// The debriefing of the data set's gate mission states what became of the flagship: the line is cut
// down to the Hearthward alone (its three escorts go down at the start), the mission is lost, and the
// second objective, keeping the Hearthward in the line, is met and reads so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/screen/gs_base.h"
#include "newgui/widget/gui_object.h"
#include "screens/debrief/debriefing_items.h"
#include "screens/debrief/gs_debriefing.h"
#include "support/debriefing_rows.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

class GateDebriefing : public BattleGameTest {
protected:
    GateDebriefing() { Mission = "14"; }
    static TShip* ShipNamed(const char* name)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (std::strcmp(s->Name(), name) == 0)
                return s;
        return nullptr;
    }
};

TEST_F(GateDebriefing, TheLineIsLostButTheHearthwardHoldsAndTheDebriefingSaysSo)
{
    EnterBattle(20261215);
    ASSERT_NE(ShipNamed("Hearthward"), nullptr);
    for (const char* name : {"Reedlance", "Flintwake", "Harbourward"}) {
        TShip* escort = ShipNamed(name);
        ASSERT_NE(escort, nullptr) << name;
        escort->StartExplosion(-1.0f);
    }
    // The mission counts the line every 5 s: the first count finds the Hearthward alone.
    int32_t states[2] = {0, 0};
    bool hearthwardFighting = false;
    for (int step = 0; step < 100 && states[0] == 0; ++step) {
        game->Update(0.1f);
        const UMission* mission = TheUniverse->ActiveMission;
        ASSERT_NE(mission, nullptr);
        for (const MissionObjective& objective : mission->Objectives)
            if (objective.Id == 1 || objective.Id == 2)
                states[objective.Id - 1] = objective.State;
        TShip* flagship = ShipNamed("Hearthward");
        hearthwardFighting = flagship && flagship->State.Condition == 0;
    }
    EXPECT_EQ(states[0], 2) << "the line is cut down: the mission is lost";
    ASSERT_TRUE(hearthwardFighting);
    EXPECT_EQ(states[1], 1) << "the Hearthward is afloat: its objective is met";

    // The debriefing lists the objectives with what became of them.
    for (int frame = 0; frame < 300 && !ulvax::test::ObjectiveShown(2); ++frame)
        game->Update(0.1f);
    for (int frame = 0; frame < 10; ++frame)
        game->Update(0.1f);  // the rows lay out on their third update
    const DebriefingObjectiveItem* flagship = ulvax::test::ObjectiveShown(2);
    ASSERT_NE(flagship, nullptr) << "no debriefing after the lost mission";
    EXPECT_EQ(flagship->mState, 1);
    EXPECT_EQ(flagship->mResult, "The Hearthward holds the line.");
    const DebriefingObjectiveItem* line = ulvax::test::ObjectiveShown(1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->mResult, "The Korrath hold the gate.");
}

}  // namespace
