/*
 * Forwards colour questions to the registered tactical screen and answers opaque grey while there
 * is none. The screen interface's default timer methods act on the one shared countdown, so a
 * screen inherits a working timer.
 */
#include "tactical/services/hud_link.h"

#include "tactical/services/mission_timer.h"

TacticalHudLink* TacticalHud = nullptr;
ShipConfigLink* ShipConfigScreen = nullptr;

namespace {
constexpr uint32_t Grey = 0xFF808080u;
}

uint32_t HudShipRelationColor(const TShip* ship) { return TacticalHud ? TacticalHud->ShipRelationColor(ship) : Grey; }

uint32_t HudUnknownShipColor() { return TacticalHud ? TacticalHud->UnknownShipColor() : Grey; }

void TacticalHudLink::StartMissionTimer(float duration, const char* caption)
{
    TheMissionTimer.Start(duration, caption);
}
void TacticalHudLink::ClearMissionTimer() { TheMissionTimer.Clear(); }
bool TacticalHudLink::MissionTimerRunning() const { return TheMissionTimer.IsRunning(); }
