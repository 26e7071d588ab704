#pragma once
// What the battle asks of the screens above it: the tactical screen (HUD) and the multiplayer ship
// configuration screen. Those screens live in higher layers, so the battle declares these small
// interfaces and each screen registers itself while it exists (none until then: every call is then
// skipped, or answers its default).
#include <cstdint>

class TScene;
class TShip;
class TDevice;
class TGroup;
class cScriptObject;
class InFile;
class OutFile;

class TacticalHudLink {
public:
    virtual ~TacticalHudLink() = default;

    // The screen's handling of a picked ship (own or enemy) and of its selection.
    virtual void PickObject(TShip* ship, bool flag) = 0;
    // Re-picks the current selection when it is that object.
    virtual void RefreshSelection(cScriptObject* object) = 0;
    // Whether the screen is the screen manager's current one (RefreshSelection is asked only then).
    virtual bool IsCurrentScreen() const = 0;
    // The player's side no longer knows the ship (TShip::ForgetShip): the screen lets go of it as of a
    // ship that left. (Objects that leave the battle reach the screen through leave_notice.h.)
    virtual void DropShip(TShip* ship) = 0;
    // The battle's scene is being destroyed (the battle ended, was restarted or another was loaded).
    virtual void SceneClosing(const TScene* /*scene*/) { }
    // Fills a group from the screen's selection.
    virtual void FillGroupFromSelection(TGroup* group) = 0;
    // The list colour of a ship by its relation to the player's side, and the colour of unknown ships
    // (32-bit, alpha in the top byte).
    virtual uint32_t ShipRelationColor(const TShip* ship) const = 0;
    virtual uint32_t UnknownShipColor() const = 0;
    // The "GSTACTICAL" block inside the scene's save section.
    virtual void SaveState(OutFile& out, const char* indent) = 0;
    virtual void LoadState(InFile& in) = 0;
    // The mission countdown (the program's one count-down, TheMissionTimer, which the screen shows).
    virtual void StartMissionTimer(float duration, const char* caption);
    virtual void ClearMissionTimer();
    virtual bool MissionTimerRunning() const;

    // ---- what mission scripts ask of the screen ------------------------------------------------------
    // Opens the objectives panel when closed, closes it when open (nothing in a network game or while
    // the scene's GUIEnable entry 6 is off).
    virtual void ToggleObjectives() { }
    // Selects a ship or squadron in the HUD (keeping the old selection when asked) and refreshes it.
    virtual void SelectUnit(cScriptObject* /*unit*/, bool /*keep*/) { }
    // Shows the ship in the own or enemy list: it becomes the hovered ship with its hover box.
    virtual void FocusShip(TShip* /*ship*/) { }
    // The sort key and direction flag of the own-ship list (0) or the enemy-ship list (any other).
    virtual void SetListOrder(int32_t /*list*/, int32_t /*key*/, bool /*flag*/) { }
};

// The tactical screen while it exists, else none.
extern TacticalHudLink* TacticalHud;

// The HUD's colours without a screen: grey for every ship.
uint32_t HudShipRelationColor(const TShip* ship);
uint32_t HudUnknownShipColor();

class ShipConfigLink {
public:
    virtual ~ShipConfigLink() = default;
    // The screen refreshes itself when it shows that ship / a device of the ship it shows goes away.
    virtual void OnShipChanged(TShip* ship) = 0;
    virtual void OnDeviceChanged(TDevice* device) = 0;
};

// The open multiplayer ship configuration screen, else none.
extern ShipConfigLink* ShipConfigScreen;
