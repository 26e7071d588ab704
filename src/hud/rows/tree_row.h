#pragma once
// What the rows of the own and the enemy ship lists share: both lists are trees of ship rows with
// squadron rows (and the ships of an owner station) hanging below their parent, both show a
// squadron as one icon with a health bar per craft group, fold their children away with the same
// quarter-second animation and lay their rows on the same grid of four pixels. The two row classes
// differ in their layout (the own list is drawn from the left, the enemy list from the right); the
// rules below are kept once here so that they cannot drift apart.
#include <cstdint>

#include "newgui/controls/list/gui_list.h"

class DTexture;
class TDevice;
class TShip;
class UShipClass;

namespace tree_row {

// A squadron row holds at most this many craft icons.
inline constexpr int MaxCraftIcons = 5;

// The ship class a launcher's craft are of (a defined class of the universe's table), or none.
UShipClass* CarriedClass(const TDevice* launcher);
// That class's icon, or none.
DTexture* CraftIcon(const TDevice* launcher);
// The launcher's craft groups: its ammunition divided by its type's craft per group (CountDec),
// rounded up, when that is above 1; bounded to 0..limit.
int CraftGroups(const TDevice* launcher, int limit);
// The health shown under craft icon i < count: 1 - the damage of the ship of the launcher's i-th
// launched craft entry when that entry exists and has a ship, 1 otherwise.
void CraftHealth(const TDevice* launcher, float* health, int count);
// Whether a launcher cannot launch now: a mecha launcher (start kind 3) whose carrier has its mecha
// launches switched off, or whose energy threshold is above the carrier's stored energy.
bool LaunchBlocked(const TDevice* launcher);

// A colour channel as a byte: 255 at 1 or more, 0 at 0 or less (and for a value that is no number),
// otherwise rounded.
uint8_t ColourByte(float v);
// Four floats red, green, blue, alpha as an ARGB word, alpha scaled first.
uint32_t PackColour(const float rgba[4], float alphaScale = 1.0f);

// Rows are laid on a grid of four pixels: a content height h becomes the smallest number of the form
// 4k + 1 that is at least h + 4, plus 2 (so every row's height is 3 modulo 4).
int GridHeight(int h);

// The fold animation of a child row: factor runs from 1 (shown) to 0 (folded away) and back in a
// quarter of a second in the direction dir (-1 folding, +1 unfolding, 0 still). Advances a running
// animation; true when it ended in this step (dir is then 0; folded away, collapsed is set).
bool StepFold(uint8_t& collapsed, int& dir, float& factor, float dt);
// The height shown of a child row of full height h while it animates.
float FoldedHeight(float h, float factor);

// Whether the next shown row after index in the list hangs below the same parent (the connector
// then runs on to the row's bottom). Row is the list's row class, with mShown and mParent.
template <class Row> bool NextShownIsSibling(GuiList* list, int index, const Row* parent)
{
    if (!list)
        return false;
    for (int k = index + 1; k < list->Count(); ++k) {
        auto* next = static_cast<const Row*>(list->Item(k));
        if (!next->mShown)
            continue;
        return next->mParent == parent;
    }
    return false;
}

}  // namespace tree_row
