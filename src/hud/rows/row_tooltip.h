#pragma once
// Where the tooltip of a HUD ship list's row goes. The common screens put a tooltip below the
// pointer, which on a list of rows hides the row below the one it describes; a row's tooltip goes
// beside its row instead, clear of every row of the list: left of the rows' content for a list in the
// right half of the screen (the enemy list), right of it otherwise (the own ship list), its top at the
// row's top.
#include "newgui/widget/gui_widget.h"

class GuiList;
class HudRow;

// Moves the box (its size kept) beside the row of the list; screenWidth tells the list's side.
void PlaceTooltipBesideRow(const GuiList& list, const HudRow& row, float screenWidth, GuiRect& box);
