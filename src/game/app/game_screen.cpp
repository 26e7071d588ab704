#include "game/app/game_screen.h"

namespace {
ScreenFactory* Registered = nullptr;
}

void SetScreenFactory(ScreenFactory* factory) { Registered = factory; }

ScreenFactory* GetScreenFactory() { return Registered; }
