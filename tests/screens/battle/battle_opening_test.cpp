// The data set's battle opens on both sides: the mission draws the camera back behind the player's
// flagship, and every fighting ship of both squadrons stands inside the picture. The star gate beside
// the battle stands far enough off that its glowing streaks do not run through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "screens/battle/battle_game_fixture.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

class BattleOpening : public BattleGameTest {
protected:
    // The battle shown, three seconds in: the camera's flight back has ended.
    TScene* EnterBattle()
    {
        SeedRandom(20261213);
        for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
            game->Update(0.1f);
        for (int frame = 0; frame < 30; ++frame)
            game->Update(0.1f);
        return TheGameState->State == StateBattle ? Scene() : nullptr;
    }
};

TEST_F(BattleOpening, TheCameraShowsBothSquadronsAroundTheFlagship)
{
    TScene* scene = EnterBattle();
    ASSERT_NE(scene, nullptr);

    ASSERT_NE(scene->LookedShip, nullptr);
    EXPECT_STREQ(scene->LookedShip->Name(), "Hearthguard") << "the camera keeps with the flagship";
    Matrix view;
    scene->Camera.GetViewMatrix(view);
    const float fov = scene->Owner && scene->Owner->FOV[0] > 0.01f ? scene->Owner->FOV[0] : 1.2f;
    const float limit = std::tan(fov / 2.0f);
    int own = 0, enemies = 0;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (!s->UShipPtr || s->UShipPtr->Behaviour != BehaviourShip || (s->RaceIndex() != 0 && s->RaceIndex() != 2))
            continue;
        (s->RaceIndex() == 0 ? own : enemies) += 1;
        SCOPED_TRACE(s->Name());
        const Vec3 v = Vec3TransformCoord(s->Position(), view);
        ASSERT_GT(v.z, s->Radius()) << "in front of the eye";
        EXPECT_LE(std::fabs(v.x) / v.z, limit);
        EXPECT_LE(std::fabs(v.y) / v.z, limit);
    }
    EXPECT_GE(own, 5);
    EXPECT_GE(enemies, 5);
    // Close enough that the flagship is more than a speck: its radius spans over 2 % of the picture's
    // height.
    const float distance = Vec3Distance(scene->Camera.Eye, scene->LookedShip->LookPoint());
    EXPECT_GT(scene->LookedShip->Radius() / (distance * limit), 0.02f) << distance;
}

TEST_F(BattleOpening, TheGatesStreaksStayClearOfTheBattle)
{
    TScene* scene = EnterBattle();
    ASSERT_NE(scene, nullptr);
    const TGate* gate = nullptr;
    for (void* g : PtrItems{scene->Gates})
        if (std::string(static_cast<TGate*>(g)->Name()) == "Kessarine Gate")
            gate = static_cast<TGate*>(g);
    ASSERT_NE(gate, nullptr);
    // A universe gate's streak node is drawn at 1,000 units to the scale: ten times that from every
    // ship of the battle it is a far light.
    int ships = 0;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (!s->UShipPtr || s->UShipPtr->Behaviour != BehaviourShip || s->RaceIndex() < 0)
            continue;
        ++ships;
        EXPECT_GT(Vec3Distance(s->Position(), gate->Position()), 10000.0f) << s->Name();
    }
    EXPECT_GE(ships, 12);
}

// The squadrons start level, each ship's nose toward the other side (the Freeholders east, the
// Korrath west). The mission once gave them a pitch of 90 degrees in place of a heading: every ship
// stood on its tail or its nose and crossed the reach sideways at a fraction of its speed, the carracks
// at 2 to 4 units a second, turning round for minutes.
TEST_F(BattleOpening, BothSquadronsStartLevelFacingTheOtherSide)
{
    TScene* scene = EnterBattle();
    ASSERT_NE(scene, nullptr);
    int ships = 0;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (!s->UShipPtr || s->UShipPtr->Behaviour != BehaviourShip || (s->RaceIndex() != 0 && s->RaceIndex() != 2))
            continue;
        ++ships;
        SCOPED_TRACE(s->Name());
        const Vec3 nose = Vec3Normalize(Vec3{s->World.m[2][0], s->World.m[2][1], s->World.m[2][2]});
        EXPECT_LT(std::fabs(nose.y), 0.25f) << "level";
        EXPECT_GT(s->RaceIndex() == 0 ? nose.x : -nose.x, 0.7f) << "toward the other side";
    }
    EXPECT_GE(ships, 12);
}

namespace {

// A battle mission of the data set and the least number of ships its opening shows of the sides it
// places (the player's side, or the convoy's, and the Korrath).
struct MissionOpening {
    const char* Name;
    const char* Id;  // what "/c mission" takes
    int Ships;
};

class MissionOpenings : public BattleGameTest, public testing::WithParamInterface<MissionOpening> {
protected:
    MissionOpenings() { Mission = GetParam().Id; }
};

}  // namespace

// Every other battle mission of the data set starts its ships level and upright as well, each with its
// nose toward the other side: the Korrath west, the side they meet east. The campaign's missions (and
// the drill, the crossing and the haze) once gave them a pitch of 90 degrees in place of a heading: in
// every campaign battle the camera opened on the player's ships standing on end, drifting sideways for
// the first 20 s or more. Checked on the frame the battle shows, before any ship has turned.
TEST_P(MissionOpenings, ShipsStartLevelFacingTheOtherSide)
{
    EnterBattle(20261213);
    int ships = 0;
    for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext) {
        if (!s->UShipPtr || s->UShipPtr->Behaviour != BehaviourShip || s->RaceIndex() < 0 || s->RaceIndex() > 2)
            continue;
        ++ships;
        SCOPED_TRACE(s->Name());
        const Vec3 nose = Vec3Normalize(Vec3{s->World.m[2][0], s->World.m[2][1], s->World.m[2][2]});
        const Vec3 up = Vec3Normalize(Vec3{s->World.m[1][0], s->World.m[1][1], s->World.m[1][2]});
        EXPECT_LT(std::fabs(nose.y), 0.25f) << "level";
        EXPECT_GT(up.y, 0.9f) << "upright";
        // A station's hull (the drill's fortress above the targets) faces where its system put it.
        if (!s->UShipPtr->StationMain) {
            EXPECT_GT(s->RaceIndex() == 2 ? -nose.x : nose.x, 0.7f) << "toward the other side";
        }
    }
    EXPECT_GE(ships, GetParam().Ships);
}

INSTANTIATE_TEST_SUITE_P(DataSet, MissionOpenings,
                         testing::Values(MissionOpening{"watch_muster", "11", 6},
                                         MissionOpening{"watch_patrol", "12", 6},
                                         MissionOpening{"watch_convoy", "13", 7}, MissionOpening{"watch_gate", "14", 8},
                                         MissionOpening{"gunnery_drill", "gunnery_drill", 4},
                                         MissionOpening{"tolvane_crossing", "tolvane_crossing", 6},
                                         MissionOpening{"verdant_haze", "verdant_haze", 8}),
                         [](const testing::TestParamInfo<MissionOpening>& info) {
                             return std::string(info.param.Name);
                         });
