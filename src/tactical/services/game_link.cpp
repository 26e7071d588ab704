/*
 * Holds the registered game link; without one, the battle counts as shown.
 */
#include "tactical/services/game_link.h"

TacticalGameLink* TacticalGame = nullptr;

bool GameShowsBattle() { return !TacticalGame || TacticalGame->ShowsBattle(); }
