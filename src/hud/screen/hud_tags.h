#pragma once
// The small texts and tests the HUD's ship lists and panels share: a ship's tag (its number, or the
// letter the player's race gave a foreign ship), a squadron's tag, the tag of what a ship or device
// aims at, the captions of the four sort keys, whether a squadron is out, and the highlight grid of a
// selected row.
#include <cstdint>
#include <string>

#include "newgui/anim/gui_geometry.h"

class GuiQuads;
class TShip;
class TWeapon;
class cScriptObject;

// An own ship: its number. A foreign ship: "?" until the player's race detects it, then the letter it
// carries for that race ('A'..'Z', then 'a'.. ; a blank while it has none). "" for no ship.
std::string ShipTag(const TShip* ship);
// "<carrier's tag>/<number>" of a launcher; "" for none.
std::string SquadronTag(const TWeapon* launcher);
// The tag of what the ship or device aims at: a ship's tag, a squadron's tag (a launcher with
// ammunition), else "".
std::string TargetTag(const cScriptObject* object);
// The caption of a sort key 0..3 ("taccap_Sort_Size", "_Range", "_Damage", "_Priority"); "" outside.
const char* SortCaption(int key);
// A launcher whose craft are out: it has launched craft in flight.
bool IsSquadronOut(const TWeapon* launcher);
bool HasSquadronOut(const TShip* ship);
// A ship that flies as a craft of a launcher's squadron (shown inside its squadron's row).
bool IsSquadronCraft(const TShip* ship);
// The launcher an object is, or none.
TWeapon* AsLauncher(cScriptObject* object);
// Fills the batch (room for 6 vertices and 12 indices) with the selection grid
// "Gui\Tactics\OwnShipList\shipselgrid" repeated over the rectangle as a bar that is opaque in the
// middle and fades out to both sides (hidden without the texture or the room).
void BuildGridQuads(GuiQuads* batch, const GuiRect& rect);
// The tag of the ship a ship's running command aims at ("commandTarget"), else "".
std::string CommandTargetTag(TShip* ship);

// The HUD's animated values, advanced once a frame by the tactical screen: the pulsing highlight of
// device labels (white whose alpha swings between 0xFF and 0x40, 0.2 s each way), the pulse factor
// of blinking warning icons (1.0 down to 0.3 and back, 0.3 s each way) and the blink of a freshly
// hovered ship (five flashes within a second, restarted with the hover box).
void AdvanceHudAnimations(float dt);
uint32_t HudPulseColour();
float HudPulseFactor();
void StartHudBlink();
bool HudBlinkRunning();
// The blink colour while it runs, else 0xFFFFFFFF.
uint32_t HudBlinkColour();
