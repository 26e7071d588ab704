// The first playable battle with the program's own screens: the data set's battle mission under the
// tactical screen, commanded through window messages as the system delivers them. The wheel zooms out, a
// left click selects an own ship, and the pointer over an enemy with a right click gives the selected ship
// the order against that enemy.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/app/game_screen.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "hud/commands/tactical_command.h"
#include "hud/selection/hud_state.h"
#include "platform/system/key_codes.h"
#include "platform/system/settings_store.h"
#include "platform/window/window_message.h"
#include "screens/battle/battle_game_fixture.h"
#include "screens/factory/screen_factory.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"

namespace {

class BattleAttack : public BattleGameTest {
protected:
    // One frame as the program runs it: the update, then the picture (which places the ships on screen).
    void Frame()
    {
        game->Update(0.1f);
        game->RenderFrame();
    }
    void Post(uint32_t message, uint64_t wParam, int x, int y)
    {
        game->OnWindowMessage(message, wParam, MakePointParam(x, y));
        Frame();
    }
    // The middle of a ship's screen rectangle when picking there finds that ship.
    static bool PickPoint(TScene* scene, TShip* s, int& x, int& y)
    {
        if (!s->OnScreenIn[0])
            return false;
        const float* r = s->ScreenRect[0];
        x = int((r[0] + r[2]) * 0.5f);
        y = int((r[1] + r[3]) * 0.5f);
        return x > 0 && y > 0 && x < 640 && y < 480 && scene->PickShipAt(float(x), float(y)) && scene->PickedShip == s;
    }

    static bool Leaving(TShip* ship)
    {
        return std::strcmp(ship->Name(), "Cinderling") == 0 || std::strcmp(ship->Name(), "Ember Skiff") == 0;
    }

    static bool InScene(TScene* scene, const TShip* ship)
    {
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            if (s == ship)
                return true;
        return false;
    }

    // Zooms out a notch every third frame (back in while the ship shows but cannot be pointed at) until a
    // ship of the player's side (own) or an enemy stands where a click finds it; none after the given
    // frames. The enemy is one without a shield, so that the first shots that reach it hurt its hull (a
    // raised shield holds a long battle's fire), and not one of the two raiders that the mission sends
    // through the gate half a minute in.
    TShip* FindOnScreen(TScene* scene, bool own, int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            bool shown = false;  // a wanted ship is on the screen, but another stands in front of it
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
                int x = 0, y = 0;
                const bool wanted =
                    own ? s->IsPlayerRace() && s->CanBeSelected
                        : scene->AreEnemies(s->RaceIndex(), scene->PlayerRaceIndex) && !s->ShieldDevice && !Leaving(s);
                if (wanted && PickPoint(scene, s, x, y))
                    return s;
                shown = shown || (wanted && s->OnScreenIn[0]);
            }
            // Out, or back in a notch when the wanted ship shows too small among the others to be
            // pointed at (it may come into sight only once the view has drawn far back).
            if (frame % 3 == 0)
                game->OnWindowMessage(msg::MouseWheel, uint64_t(uint16_t(int16_t(shown ? 120 : -120))) << 16,
                                      MakePointParam(320, 240));
            Frame();
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(BattleAttack, ARightClickOnAnEnemyOrdersTheSelectedShipAgainstIt)
{
    SeedRandom(20261212);  // the same battle in every run
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    TScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    // Enter ends the greeting in the mission dialog window, which covers part of the view.
    game->OnWindowMessage(msg::KeyDown, key::Enter, 0);
    game->OnWindowMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);

    // The player turns the wheel to zoom out until an own ship stands where a click finds it, and
    // selects it with a left click.
    TShip* own = FindOnScreen(scene, true, 150);
    ASSERT_NE(own, nullptr) << "no own ship on screen";
    int x = 0, y = 0;
    PickPoint(scene, own, x, y);
    Post(msg::MouseMove, 0, x, y);
    Post(msg::LButtonDown, 1, x, y);
    Post(msg::LButtonUp, 0, x, y);
    ASSERT_EQ(scene->Selection.Count, 1);
    ASSERT_EQ(HudState.CurrentShip, own);

    // The camera turns to the selected ship; then the wheel again until an enemy can be pointed at.
    TShip* enemy = FindOnScreen(scene, false, 150);
    ASSERT_NE(enemy, nullptr) << "no enemy on screen";
    PickPoint(scene, enemy, x, y);
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(x, y));
    EXPECT_EQ(HudState.Hovered, enemy) << "the pointer stands over the enemy";
    ASSERT_NE(HudState.CursorCommand, nullptr) << "the pointer over an enemy shows the order's cursor";
    EXPECT_STREQ(HudState.CursorCommand->Name(), "Close");
    own->PlayerCommand = nullptr;
    game->OnWindowMessage(msg::RButtonDown, 2, MakePointParam(x, y));
    // The order is checked as the release gives it, before the battle's next step runs its script.
    game->OnWindowMessage(msg::RButtonUp, 0, MakePointParam(x, y));
    ASSERT_NE(own->PlayerCommand, nullptr) << "the right click gave no order";
    EXPECT_STREQ(own->PlayerCommand->Name(), "Close");

    // The battle's next step runs the order's script: the ship's decision maker closes on the enemy to
    // the short range class and fires at it.
    game->Update(0.1f);
    ASSERT_TRUE(InScene(scene, own) && InScene(scene, enemy));
    ASSERT_NE(own->AIUnit, nullptr);
    ASSERT_NE(own->AIUnit->DecisionMaker, nullptr);
    const TAICommand& order = own->AIUnit->DecisionMaker->Command;
    EXPECT_TRUE(order.MoveActive);
    EXPECT_EQ(order.MoveToShip, enemy);
    EXPECT_EQ(order.MoveRange, 2);
    EXPECT_TRUE(order.FireActive);
    EXPECT_EQ(order.FireTo, enemy);
    EXPECT_EQ(order.FirePurpose, 2);

    // The ordered ship closes on the enemy, its weapons take the enemy as their target, and the enemy is
    // hurt. The steps end once it is (a destroyed ship leaves the scene and is freed).
    const float damageBefore = enemy->State.Damage;
    bool hurt = false, engaged = false;
    for (int step = 0; step < 1500 && !hurt && InScene(scene, own) && InScene(scene, enemy); ++step) {
        game->Update(0.1f);
        if (!InScene(scene, own) || !InScene(scene, enemy))
            break;
        for (TDevice* d = own->Devices.First; d; d = d->Next)
            if (d->Category == DeviceWeapon && static_cast<TWeapon*>(d)->Target == enemy)
                engaged = true;
        hurt = enemy->State.Damage > damageBefore || enemy->State.Condition >= 2;
    }
    EXPECT_TRUE(engaged) << "no weapon of the ordered ship took the enemy as its target";
    EXPECT_TRUE(hurt) << "the enemy ordered against took no damage";
}
