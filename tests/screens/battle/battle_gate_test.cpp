// The data set's battle mission run by the program's own game: half a minute in, a Korrath lancer and
// the raiders' skiff form up and leave the battle through the Kessarine gate.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/app/game_screen.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "platform/system/settings_store.h"
#include "screens/battle/battle_game_fixture.h"
#include "screens/factory/screen_factory.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

TShip* ShipNamed(TScene* scene, const char* name)
{
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (std::string(s->Name()) == name)
            return s;
    return nullptr;
}

}  // namespace

using BattleGate = BattleGameTest;

TEST_F(BattleGate, TheRaidersFormUpAndJumpOutThroughTheGate)
{
    SeedRandom(20261212);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    TScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    TShip* lancer = ShipNamed(scene, "Cinderling");
    TShip* skiff = ShipNamed(scene, "Ember Skiff");
    ASSERT_NE(lancer, nullptr);
    ASSERT_NE(skiff, nullptr);
    const UShip* lancerRecord = lancer->UShipPtr;
    const UShip* skiffRecord = skiff->UShipPtr;

    // Steps of 0.1 s: the fleeing raiders are taken into a leaving formation with the gate, the gate
    // opens and both ships leave the battle (ships are looked up anew in every step: a ship that left
    // is gone).
    TGate* gate = nullptr;
    int formedAt = -1, openedAt = -1, goneAt = -1;
    for (int step = 0; step < 900 && goneAt < 0; ++step) {
        game->Update(0.1f);
        lancer = ShipNamed(scene, "Cinderling");
        skiff = ShipNamed(scene, "Ember Skiff");
        const TFormation* f = lancer ? lancer->Formation : nullptr;
        if (f && f->Gate && formedAt < 0) {
            formedAt = step;
            gate = f->Gate;
            EXPECT_EQ(skiff ? skiff->Formation : nullptr, f) << "the skiff leaves with the lancer";
            EXPECT_EQ(f->Leader, lancer);
        }
        if (f && f->GateOpen && openedAt < 0)
            openedAt = step;
        if (formedAt >= 0 && !lancer && !skiff)
            goneAt = step;
    }
    std::printf("formed at step %d, gate opened at %d, gone at %d, time %f\n", formedAt, openedAt, goneAt, scene->Time);
    ASSERT_GE(formedAt, 0) << "the fleeing raiders never formed a leaving formation";
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->Name(), "Kessarine Gate");
    EXPECT_GE(openedAt, formedAt);
    EXPECT_GT(goneAt, openedAt) << "the fleeing raiders jumped out";
    // They left whole: their universe ships stay, neither destroyed nor damaged past the jump.
    EXPECT_FALSE(lancerRecord->Destroyed);
    EXPECT_FALSE(skiffRecord->Destroyed);
}
