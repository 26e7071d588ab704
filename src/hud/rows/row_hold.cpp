#include "hud/rows/row_hold.h"

#include <algorithm>
#include <vector>

#include "newgui/screen/gs_base.h"

namespace {

// A row tree is a few levels deep; a longer chain of parents is a loop and ends the walk.
constexpr int MaxParentWalk = 8;

HudRow* AsRow(GuiListItem* item) { return static_cast<HudRow*>(item); }

}  // namespace

// ---- rows -----------------------------------------------------------------------------------------

float HudRow::Height()
{
    if (mVacant)
        return mVacantHeight;
    if (Waiting())
        return 0.0f;
    return RowHeight();
}

bool HudRow::Waiting() const
{
    if (mHeld || mVacant)
        return false;
    int steps = 0;
    for (const HudRow* p = ParentRow(); p && steps < MaxParentWalk; p = p->ParentRow(), ++steps)
        if (p->mHeld)
            return true;
    return false;
}

// ---- the hold -------------------------------------------------------------------------------------

bool RowHold::PointerOn(const GuiList& list)
{
    const GSBase* screen = CurrentScreen;
    if (!screen || !screen->mCursorShown)
        return false;
    for (const GuiWidget* w = &list; w; w = w->mParent)
        if (w->mOpenState == GuiClosed || !w->IsVisible())
            return false;
    const GuiRect& r = list.mAbsRect;
    const GuiRect content{r.Left + list.mMargins[0], r.Top + list.mMargins[1], r.Right - list.mMargins[2],
                          r.Bottom - list.mMargins[3]};
    return RectContains(content, screen->mMouse);
}

void RowHold::Take(GuiList& list)
{
    mHeld = true;
    // The rows on the screen now are held, as they are: a row shown since the last hold step (drawn
    // once in its sorted place) joins them. A waiting row stays out, without room; whether a row
    // waits is read for all rows before any is marked, so that a new parent and its new child are
    // held together.
    std::vector<HudRow*> taken;
    for (GuiListItem* i : list.mItems) {
        HudRow* row = AsRow(i);
        if (row->mShown && !row->mHeld && !row->Waiting())
            taken.push_back(row);
    }
    for (HudRow* row : taken) {
        row->mHeldHeight = row->UnfoldedHeight();
        row->mHeld = 1;
    }
}

void RowHold::Let(GuiList& list)
{
    mHeld = false;
    for (GuiListItem* i : list.mItems) {
        HudRow* row = AsRow(i);
        row->mHeld = 0;
        if (row->mVacant) {
            row->mVacant = 0;
            row->SetVisible(false);
        }
    }
    // The held heights give way to the rows' own, the waiting rows take their room.
    list.RequestLayout(GuiList::LayoutFull);
}

void RowHold::Follow(GuiList& list)
{
    if (PointerOn(list))
        Take(list);
    else if (mHeld)
        Let(list);
}

void RowHold::Remove(GuiList& list, HudRow* row)
{
    if (!row || row->mVacant || !row->mShown)
        return;
    if (PointerOn(list))
        Take(list);
    if (mHeld && row->mHeld) {
        row->mVacantHeight = row->Height();
        row->mVacant = 1;
        row->SetSelected(false);
        row->Invalidate(false);
        return;
    }
    row->mHeld = 0;
    row->SetVisible(false);
}

void RowHold::Sort(GuiList& list, int (*compare)(GuiListItem*, GuiListItem*))
{
    if (!compare)
        return;
    if (!mHeld) {
        list.Sort(compare);
        return;
    }
    std::vector<GuiListItem*>& items = list.mItems;
    const std::vector<GuiListItem*> before = items;
    const auto tail =
        std::stable_partition(items.begin(), items.end(), [](GuiListItem* i) { return i->mShown && AsRow(i)->mHeld; });
    // Neighbours swap while compare says the first is greater; the passes are bounded by the count,
    // which sorts any consistent order completely and ends for one that is not.
    const size_t first = size_t(tail - items.begin());
    for (size_t pass = first; pass <= items.size(); ++pass) {
        bool swapped = false;
        for (size_t i = first; i + 1 < items.size(); ++i)
            if (compare(items[i], items[i + 1]) > 0) {
                std::swap(items[i], items[i + 1]);
                swapped = true;
            }
        if (!swapped)
            break;
    }
    if (items != before)
        list.RequestLayout(GuiList::LayoutFull);
}
