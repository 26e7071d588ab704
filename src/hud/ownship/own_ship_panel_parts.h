#pragma once
// What the parts of the own ship panel share (the panel with its header, fire and behaviour sections
// in own_ship_panel.cpp, the energy section in own_ship_energy.cpp, the crew panels in
// own_ship_crew.cpp): their pictures, the captain and rank icons and the texts of their buttons.
#include <string>

#include "newgui/anim/gui_geometry.h"

class DTexture;
class GuiButton;
class TShip;
class UNpc;

namespace own_ship_parts {

// A picture of the panel ("Gui\Tactics\OwnShipPanel\" and the name) and its size.
DTexture* Tex(const char* name);
GuiPoint Size(const char* name);
std::string Upper(std::string s);
// The icon of a rank (bounded to the ranks there are).
DTexture* RankIcon(int rank);
// The ship's captain, or none.
UNpc* Captain(const TShip* ship);
// A button's caption from the text table and its tooltip from the text with "-" before the key.
void Button(GuiButton* b, const char* tooltip);

}  // namespace own_ship_parts
