// The single battle's unarmed Korrath carrack, which the mission sends across the reach with the
// raiders (a movement goal, not a command), played through the program's own flow: it keeps its
// keeping-clear command, and once it sees a hostile ship within long range it gives up the mission's
// goal and moves off from that ship, out of its guns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "screens/battle/battle_game_fixture.h"
#include "script/core/script.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

class KeepClearInBattle : public BattleGameTest {
protected:
    TShip* Named(const char* name) const
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s->UShipPtr && s->UShipPtr->EntityName.Key == name)
                return s;
        return nullptr;
    }
};

}  // namespace

TEST_F(KeepClearInBattle, TheCarrackSentAcrossTheReachMovesOffFromTheHostileShipItSees)
{
    EnterBattle(20261212);
    TShip* carrack = Named("Smelter");
    ASSERT_NE(carrack, nullptr);
    ASSERT_NE(carrack->AIUnit, nullptr);
    ASSERT_NE(carrack->AIUnit->DecisionMaker, nullptr);
    const TAICommand& orders = carrack->AIUnit->DecisionMaker->Command;
    const Vec3 start = carrack->Position();
    const float top = carrack->Class()->Velocity;
    // The mission's goal: the point the carrack was sent to (its one movement order at the opening).
    ASSERT_EQ(carrack->State.ClosingCount, 1);
    ASSERT_EQ(carrack->State.Closings[0].Mode, 5);
    const Vec3 missionGoal = carrack->State.Closings[0].AbsPos;

    // Until it keeps clear: 0.1 s steps, at most two minutes.
    int step = 0;
    std::string hostileName;
    for (; step < 1200 && TheGameState->State == StateBattle && hostileName.empty(); ++step) {
        game->Update(0.1f);
        ASSERT_EQ(Named("Smelter"), carrack);
        for (const TShip* s : orders.AwayFrom)
            if (s && s->UShipPtr && hostileName.empty())
                hostileName = s->UShipPtr->EntityName.Key;
    }
    ASSERT_FALSE(hostileName.empty()) << "it never saw a hostile ship within long range";
    ASSERT_NE(carrack->Order, nullptr);
    EXPECT_EQ(carrack->Order->Name, ComputerUnarmedCommand) << "the mission's move is no command";
    const float seenAt = Vec3Distance(Named(hostileName.c_str())->Position(), carrack->Position());
    // Before that it crossed the reach with the raiders, as the mission sent it.
    const float ranBefore = Vec3Distance(carrack->Position(), start);
    const float secondsBefore = step * 0.1f;

    // The next minute: the mission's goal gives way, and the carrack turns round and runs. (The hostile
    // ship is looked up by its name each step: it may be destroyed meanwhile; the battle may end, and
    // its scene with it, before the minute is out.)
    float closest = seenAt;
    bool goal = false;
    Vec3 at20{}, last{};
    float hull = 0.0f;
    int played = 0;
    for (int i = 1; i <= 600; ++i) {
        game->Update(0.1f);
        if (TheGameState->State != StateBattle || Named("Smelter") != carrack)
            break;
        if (const TShip* hostile = Named(hostileName.c_str()); hostile && hostile->State.Condition == 0)
            closest = std::min(closest, Vec3Distance(hostile->Position(), carrack->Position()));
        for (int32_t c = 0; c < carrack->State.ClosingCount; ++c)
            goal = goal || (carrack->State.Closings[c].Mode == 5 && carrack->State.Closings[c].AbsPos == missionGoal);
        if (i == 200)
            at20 = carrack->Position();
        last = carrack->Position();
        hull = carrack->UShipPtr->HullDamage;
        played = i;
    }
    ASSERT_GT(played, 400) << "the battle went on for 40 s";
    const float speed = Vec3Distance(last, at20) / ((played - 200) * 0.1f);
    std::printf("ran %.0f units in %.0f s; keeps clear from %.0f units; closest %.0f; %.1f units a second from 20 s "
                "on; hull damage %.0f\n",
                ranBefore, secondsBefore, seenAt, closest, speed, hull);
    EXPECT_FALSE(goal) << "the mission's movement goal gave way to keeping clear";
    EXPECT_GT(ranBefore / secondsBefore, 0.4f * top) << "it crossed the reach at speed";
    EXPECT_GT(seenAt, 800.0f) << "it keeps clear before the hostile ship comes near";
    EXPECT_GT(closest, 450.0f) << "out of the hostile ship's guns";
    EXPECT_GT(speed, 0.4f * top) << "it runs once it has turned";
    EXPECT_LT(hull, 0.05f * 2600.0f) << "of the carrack's 2600";
}
