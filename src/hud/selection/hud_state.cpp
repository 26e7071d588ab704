/*
 * Holds the shared HudState object and puts it back to its settings for a new battle.
 */
#include "hud/selection/hud_state.h"

TacticalHudState HudState;

void TacticalHudState::ResetForBattle()
{
    // Reset, not Clear: Clear would call SetSelected on the listed ships, so their pointers would
    // still have to be valid.
    Selection.Reset();
    for (ShipSelection& g : Groups)
        g.Reset();
    SelMode = SelNone;
    CurrentShip = nullptr;
    CurrentSquadron = nullptr;
    SelGroupIndex = -1;
    CameraLock = 0;
    HoverBoxShip = nullptr;
    MouseOnShip = 0;
    Target = nullptr;
    CursorCommand = nullptr;
    PendingCommand = nullptr;
    ClearSpecialClickModes();
    Hovered = nullptr;
    HoverHeld = 0;
    ShowOwnShipPanel = 0;
    ShowEnemyShipPanel = 1;
    ShowEnemyDevicePanel = 1;
    OwnPanelState = 0;
    EnemyDevSelTab = 0;
    OSLSort = 2;
    OSLSortAsc = 1;
    ESLSort = 3;
    ESLSortAsc = 0;
}
