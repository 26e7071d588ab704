#include "tactical/services/hud_link.h"

TacticalHudLink* TacticalHud = nullptr;
ShipConfigLink* ShipConfigScreen = nullptr;

namespace {
constexpr uint32_t Grey = 0xFF808080u;
}

uint32_t HudShipRelationColor(const TShip* ship) { return TacticalHud ? TacticalHud->ShipRelationColor(ship) : Grey; }

uint32_t HudUnknownShipColor() { return TacticalHud ? TacticalHud->UnknownShipColor() : Grey; }
