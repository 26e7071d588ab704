#pragma once
// The one selection state of the tactical HUD, read by every panel: what the player commands (own
// ships, squadrons or a stored group), the target, the command under the cursor and the one waiting
// for a target, the special click modes and the panels' tab and sort settings.
#include <cstdint>

#include "hud/selection/ship_selection.h"

class TShip;
class cScriptObject;
class TacticalCommand;

// Selection modes.
enum HudSelMode : int { SelNone = 0, SelShips = 1, SelSquadrons = 2, SelGroup = 3 };

inline constexpr int HudGroupSlots = 4;

struct TacticalHudState {
    int SelMode = SelNone;
    TShip* CurrentShip = nullptr;
    cScriptObject* CurrentSquadron = nullptr;
    int SelGroupIndex = -1;  // the stored group in use, 0..3, or -1
    uint8_t CameraLock = 0;
    TShip* HoverBoxShip = nullptr;
    uint8_t MouseOnShip = 0;
    cScriptObject* Target = nullptr;
    TacticalCommand* CursorCommand = nullptr;
    TacticalCommand* PendingCommand = nullptr;
    uint8_t ManualFire = 0;
    int MoveMode = 0;  // 0 none, 1 combat, 2 artillery, 3 bomber
    cScriptObject* Hovered = nullptr;
    uint8_t HoverHeld = 0;
    ShipSelection Selection;
    ShipSelection Groups[HudGroupSlots];
    uint8_t ShowOwnShipPanel = 0;
    uint8_t ShowEnemyShipPanel = 1;
    uint8_t ShowEnemyDevicePanel = 1;
    int OwnPanelState = 0;  // 0 none, 1 manual panel, 2 device sections
    int EnemyDevSelTab = 0;
    int OSLSort = 2;
    uint8_t OSLSortAsc = 1;
    int ESLSort = 3;
    uint8_t ESLSortAsc = 0;

    bool SpecialClickMode() const { return ManualFire || MoveMode != 0; }
    void ClearSpecialClickModes()
    {
        ManualFire = 0;
        MoveMode = 0;
    }
    // The settings of a fresh battle (selection and groups emptied without deselecting).
    void ResetForBattle();
};

extern TacticalHudState HudState;
