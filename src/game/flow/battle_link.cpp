/*
 * Lets the battle ask whether the game state is in tactical mode; unlinking clears the pointer
 * only while it still holds this link.
 */
#include "game/flow/battle_link.h"

#include "game/state/gvspace.h"
#include "tactical/services/game_link.h"

namespace {

class GameBattleLink final : public TacticalGameLink {
public:
    bool ShowsBattle() const override { return TheGameState && TheGameState->Mode == ModeTactical; }
};

GameBattleLink Link;

}  // namespace

void LinkBattleToGame() { TacticalGame = &Link; }

void UnlinkBattleFromGame()
{
    if (TacticalGame == &Link)
        TacticalGame = nullptr;
}
