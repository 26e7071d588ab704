#pragma once
// The hold of the HUD's ship lists. Both lists sort their rows again every frame (by range, damage,
// size or priority) and follow the battle (ships seen, launched, destroyed); while the pointer rests
// on a list, none of that moves a row, so that a click lands on the row the player aimed at:
// - the rows shown when the pointer came keep their order and their heights (a fold the player asks
//   for still opens or closes);
// - a held row whose object leaves keeps its room, empty, until the pointer goes: no row moves up
//   into its place (the enemy list gives the place back to a ship that was only out of sight);
// - rows that come meanwhile join below the held ones; a new child of a held row (a squadron
//   launched, a ship joining a station) waits, without room, until then, so that it never shows
//   apart from its parent.
// The hold depends on nothing but where the pointer is: on the list's content, with the list shown.
// When the pointer leaves, the gaps close and the rows sort again.
#include "newgui/controls/list/gui_list.h"

// A row of a HUD ship list: what a hold keeps of it.
class HudRow : public GuiListItem {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || GuiListItem::IsA(id); }

    // A vacant row keeps the height it had when its object left; a waiting row has none; any other
    // row the height RowHeight() gives.
    float Height() final;
    // The row's height as it is drawn now, its fold included.
    virtual float RowHeight() = 0;
    // The row's height unfolded, as its content asks now.
    virtual float UnfoldedHeight() = 0;
    // The row this one hangs below, or none.
    virtual HudRow* ParentRow() const = 0;
    // What the row draws as last laid out (icons, texts, bars, tree button, warning icons): the
    // smallest rectangle round it, screen coordinates, as high as the row.
    virtual GuiRect ContentRect() const = 0;

    // The row's object left while its list was held: it shows nothing and takes no pointer.
    bool Vacant() const { return mVacant != 0; }
    // The row came below a held row while the list was held: it takes no room until the hold ends.
    bool Waiting() const;
    // The row shows nothing: vacant or waiting.
    bool Blank() const { return Vacant() || Waiting(); }

    uint8_t mHeld = 0;  // shown when the hold began
    uint8_t mVacant = 0;
    float mHeldHeight = 0.0f;  // the unfolded height when the hold began
    float mVacantHeight = 0.0f;

protected:
    // The unfolded height the row takes: while held, the one it had when the hold began.
    float HeldUnfoldedHeight() { return mHeld ? mHeldHeight : UnfoldedHeight(); }
};

class RowHold {
public:
    // Whether the pointer of the current screen is on the list: inside its content rectangle, with
    // the screen showing the pointer and the list and its panels shown.
    static bool PointerOn(const GuiList& list);

    // Takes the hold when the pointer is on the list and lets it go when it is not (vacant rows are
    // then hidden, free for reuse).
    void Follow(GuiList& list);
    bool Held() const { return mHeld; }
    // Takes the row's object out of the list: a held row is left vacant while the pointer is on the
    // list (the hold is taken first when the pointer came since the last frame), any other row is
    // hidden. The caller then clears the row's objects.
    void Remove(GuiList& list, HudRow* row);
    // Sorts the rows by compare; while held, the held rows keep their order and only the others are
    // sorted, below them.
    void Sort(GuiList& list, int (*compare)(GuiListItem*, GuiListItem*));

private:
    void Take(GuiList& list);
    void Let(GuiList& list);

    bool mHeld = false;
};
