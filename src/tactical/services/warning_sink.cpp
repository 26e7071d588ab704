/*
 * Passes warnings numbered 1 to 199 for a non-null ship to the installed sink.
 */
#include "tactical/services/warning_sink.h"

ShipWarningSink ShipWarnings = nullptr;

void RaiseShipWarning(TShip* ship, int32_t number)
{
    if (ShipWarnings && ship && number > 0 && number < 200)
        ShipWarnings(ship, number);
}
