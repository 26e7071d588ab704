#pragma once
// The fleet suites' scene: the data set's definitions, its command and AI scripts (so that ships get
// AI units and the "Idle" command exists), and ships without a model whose size is set by hand.
#include <cstdio>
#include <string>

#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/data_set_ai.h"
#include "tactical/script/ai_functions.h"
#include "tactical/tactical_fixture.h"

inline std::string FormationHexId(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

class FormationTest : public TacticalTest {
protected:
    FormationTest()
    {
        Loaded = tactical_test::LoadDataSetAI();
        U->PlayersRace = 0;
        Scene->PlayerRaceIndex = 0;
    }
    ~FormationTest() override
    {
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }

    // A ship of the race at a place with a radius, in the race's AI when asked.
    TShip* Ship(int32_t race, float radius, const Vec3& at = {0.0f, 0.0f, 0.0f}, bool ai = true)
    {
        TShip* ship = ModelessShip(NewUShip(1, race, true));
        ship->SetBehaviour(0);
        ship->ExtentRadius = radius;
        ship->SetPosition(at, Vec3{0.0f, 0.0f, 0.0f});
        if (ai) {
            ship->MakeFullyKnown();
            EXPECT_TRUE(ship->EnterRaceAI());
        }
        return ship;
    }

    bool Loaded = false;
};
