// What the battle's texts tell of an enemy the player's side has detected but not identified, in the
// running game with the data set's texts: the hover box and the enemy row's icon tip name no class, and
// the marker the side keeps where it lost such an enemy reads as a marker, never as a raw text key.
#include <gtest/gtest.h>

#include <string>

#include "battle_game_fixture.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/screen/gs_tactical.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"

namespace {

class UnknownEnemyTexts : public BattleGameTest {
protected:
    void Frame()
    {
        game->Update(0.1f);
        game->RenderFrame();
    }
    // The tip of the row's icon, or none when the ship has no shown row.
    static std::string IconTip(const TShip* ship)
    {
        EnemyShipRow* row = TacticalScreen->mEnemyList->mList->FindShipRow(ship);
        if (!row || !row->mShown)
            return "(no row)";
        String tip;
        row->GetTooltip({row->mIconRect.Left - row->mRect.Left + 1, row->mIconRect.Top - row->mRect.Top + 1}, tip);
        return tip.Text();
    }
};

TEST_F(UnknownEnemyTexts, AnUnidentifiedEnemyAndItsMarkerNameNoClassKey)
{
    for (int i = 0; i < 50 && !(Scene() && TacticalScreen && TacticalScreen->mEnemyList); ++i)
        Frame();
    TScene* scene = Scene();
    ASSERT_TRUE(scene && TacticalScreen);
    const int race = scene->PlayerRaceIndex;
    TShip* enemy = nullptr;
    for (TShip* s = scene->ActiveShips.First; s && !enemy; s = s->ListNext)
        if (scene->AreEnemies(s->RaceIndex(), race) && s->Class() && s->Class()->Id != 0)
            enemy = s;
    ASSERT_NE(enemy, nullptr);

    // Detected, not identified: its scans leave it so.
    scene->ScanEnabled = 0;
    enemy->Detected[race] = enemy->LastDetected[race] = 1;
    enemy->Identified[race] = enemy->LastIdentified[race] = 0;
    for (int i = 0; i < 20 && IconTip(enemy) == "(no row)"; ++i)
        Frame();
    const std::string hover = TacticalScreen->ShipHoverText(enemy);
    EXPECT_EQ(hover.find("CLASS"), std::string::npos) << hover;
    const std::string tip = IconTip(enemy);
    ASSERT_NE(tip, "(no row)") << enemy->Name() << " present " << enemy->LongRangeStrength << " docked "
                               << enemy->IsDocked() << " rows " << TacticalScreen->mEnemyList->mList->mItems.size();
    EXPECT_EQ(tip.find("class_"), std::string::npos) << tip;
    EXPECT_EQ(tip.find("CLASS"), std::string::npos) << tip;

    // The side loses it: the marker where it was last seen.
    enemy->SetRaceGhost(race, true);
    TShip* marker = enemy->Ghosts[race];
    ASSERT_NE(marker, nullptr);
    for (int i = 0; i < 20 && IconTip(marker) == "(no row)"; ++i)
        Frame();
    ASSERT_NE(IconTip(marker), "(no row)") << "the enemy list lists the marker";
    for (const std::string& text : {TacticalScreen->ShipHoverText(marker), IconTip(marker)}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find("CLASS_"), std::string::npos);
        EXPECT_EQ(text.find("class_"), std::string::npos);
    }
    EXPECT_NE(TacticalScreen->ShipHoverText(marker).find("NAVIGATION POINT"), std::string::npos)
        << "the marker's class reads as the data set's text";
}

}  // namespace
