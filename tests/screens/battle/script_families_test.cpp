// The data set's Tolvane Crossing played headless through the program's own flow and screens, from
// "/c mission tolvane_crossing" to its end: its script runs the mission camera's cut scene, moves and
// ferries an NPC, switches devices and mounts a gun, runs its haulers as traffic, splits and unites a
// ship, brings in and jumps in hidden ships, calls a subroutine and queues its dialog, in play.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basic/math/random.h"
#include "game/game.h"
#include "game/screens/gscreen.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_text_box.h"
#include "screens/battle/battle_game_fixture.h"
#include "script/core/script_object.h"
#include "script/text/dialog_manager.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "universe/campaign/npc.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

class ScriptFamilies : public BattleGameTest {
protected:
    ScriptFamilies() { Mission = "tolvane_crossing"; }
    static std::string LogText()
    {
        std::ifstream in(LogPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static TShip* ShipNamed(TScene* scene, const char* name)
    {
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            if (std::string(s->Name()) == name)
                return s;
        return nullptr;
    }
};

}  // namespace

TEST_F(ScriptFamilies, TheTolvaneCrossingRunsEveryFamilyInPlay)
{
    SeedRandom(20261213);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    UMission* mission = TheUniverse->ActiveMission;
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->Vars, nullptr);
    TScene* scene = Scene();
    ASSERT_NE(scene, nullptr);

    TShip* warden = ShipNamed(scene, "Warden Sel");
    ASSERT_NE(warden, nullptr);
    bool looked = false, hailed = false, npcAboard = false, split = false, united = false, jumped = false;
    float gun = 0.0f, traffic = 0.0f, heading = 0.0f, ferry = 0.0f;
    int steps = 0;
    // The rows of the title screen the first time it shows.
    std::vector<std::string> titleRows;
    for (; steps < 900 && TheGameState->State == StateBattle; ++steps) {
        game->Update(0.1f);
        if (!Scene())
            break;
        if (auto* title = dynamic_cast<GTitleScreen*>(GScreen::Find("Title"));
            title && title->Visible && titleRows.empty())
            for (int32_t row = 0; row < 3; ++row)
                if (auto* cell = static_cast<GcEditBox*>(title->Text->CellComponent(0, row)))
                    titleRows.push_back(cell->Text);
        looked = looked || Scene()->LookedShip == warden;
        if (const DialogInstance* d = MissionDialogs.Current(); d && d->Def)
            hailed = hailed || d->Def->Name == "tolvane_hail";
        if (UNpc* npc = UNpc::FindById(2); npc && npc->Parent() == warden->UShipPtr)
            npcAboard = true;
        if (TheUniverse->ActiveMission == mission && mission->Vars) {
            gun = mission->Vars->GetVal("gun");
            traffic = mission->Vars->GetVal("traffic");
            heading = mission->Vars->GetVal("heading");
            ferry = mission->Vars->GetVal("ferry");
            split = split || mission->Vars->GetVal("parts") == 3.0f;
            united = united || mission->Vars->GetVal("united") != 0.0f;
            jumped = jumped || mission->Vars->GetVal("jumped") == 1.0f;
        }
        if (steps == 100) {
            // The gun mounted at the start fires with the script's precision.
            cScriptObject* o = cScriptObject::FromValue(gun);
            TWeapon* weapon = o ? o->AsWeapon() : nullptr;
            ASSERT_NE(weapon, nullptr) << "installDevice mounted no gun";
            EXPECT_EQ(weapon->Ship, ShipNamed(Scene(), "Lantern"));
            EXPECT_EQ(weapon->HasPrecision, 1);
            EXPECT_FLOAT_EQ(weapon->Precision, 0.8f);
            EXPECT_EQ(weapon->FiredEvent, 1);
        }
    }
    EXPECT_NE(TheGameState->State, StateBattle) << "the mission did not end within " << steps << " steps";
    EXPECT_TRUE(looked) << "the cut scene never looked at the escort";
    EXPECT_TRUE(hailed) << "the hail never played";
    EXPECT_TRUE(npcAboard) << "the NPC never came aboard the escort";
    EXPECT_NE(traffic, 0.0f) << "no traffic was started";
    EXPECT_NE(ferry, 0.0f) << "no craft ferried the NPC";
    EXPECT_EQ(heading, 90.0f) << "the subroutine's result";
    EXPECT_TRUE(split) << "the flagship was not split into three";
    EXPECT_TRUE(united) << "the parts were not united";
    EXPECT_TRUE(jumped) << "the relief did not jump in";
    // The end of the cut scene titles the battle with the story date, the planet below and the
    // mission's name.
    ASSERT_EQ(titleRows.size(), 3u) << "the title screen never showed";
    EXPECT_FALSE(titleRows[0].empty());
    EXPECT_EQ(titleRows[1], "Kess Prime");
    EXPECT_EQ(titleRows[2], "Tolvane Crossing");
    const std::string log = LogText();
    for (const char* function :
         {"camLookAt", "camOrient", "camTurnTo", "camMoveTo", "installDevice", "moveNPC", "sendNPC", "splitShip",
          "uniteShips", "appear", "jumpInShips", "call", "dialog", "title"})
        EXPECT_EQ(log.find("Script function \"" + std::string(function) + "\""), std::string::npos)
            << function << " refused its call:\n"
            << log;
    // Nor did any call of the mission's rules fail to compile (a wrong count or kind of arguments).
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
}
