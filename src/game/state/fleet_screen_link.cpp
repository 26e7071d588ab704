#include "game/state/fleet_screen_link.h"

#include "game/state/gvspace.h"

uint8_t FleetScreenReadOnly = 0;
void (*FleetScreenOpenFor)(UEntity* object, bool flag) = nullptr;

bool ShowFleetScreen(UEntity* object, bool flag)
{
    if (!TheGameState)
        return false;
    TheGameState->SetMode(ModeFleet, false);
    if (object && FleetScreenOpenFor)
        FleetScreenOpenFor(object, flag);
    return true;
}
