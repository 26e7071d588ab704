#include "game/state/fleet_screen_link.h"

#include "game/state/gvspace.h"

uint8_t FleetScreenReadOnly = 0;
void (*FleetScreenOpenFor)(UEntity* object, bool flag) = nullptr;

bool ShowFleetScreen(UEntity* object, bool flag)
{
    if (!TheGameState)
        return false;
    // Without the fleet screen the mode is not entered (logged) and nothing is opened.
    if (!TheGameState->SetMode(ModeFleet, false))
        return true;
    if (object && FleetScreenOpenFor)
        FleetScreenOpenFor(object, flag);
    return true;
}
