/*
 * Keeps the registered factory pointer and offers a message screen only when the factory's common
 * and current screens are the same object.
 */
#include "game/app/game_screen.h"

namespace {
ScreenFactory* Registered = nullptr;
}

void SetScreenFactory(ScreenFactory* factory) { Registered = factory; }

ScreenFactory* GetScreenFactory() { return Registered; }

GameScreen* MessageScreen()
{
    GameScreen* common = Registered ? Registered->ActiveCommonScreen() : nullptr;
    return common && common == Registered->CurrentScreen() ? common : nullptr;
}
