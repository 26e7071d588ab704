/*
 * Ties a game state to the running game, and on destruction unties it unless another has taken its
 * place.
 */
#include "game/state/gstate.h"

#include "game/game.h"

GState::~GState()
{
    if (TheGame && TheGame->State == this)
        TheGame->State = nullptr;
}

void GState::Attach()
{
    if (!TheGame)
        return;
    DS = TheGame->DS;
    Sound = TheGame->Sound;
    Printer = TheGame->Printer;
    TheGame->State = this;
}
