/*
 * Changes to rows, selection or scroll offset do not move anything at once: they raise a layout
 * request, and Refresh later turns it into Relayout. That pass measures the shown rows, derives
 * the scroll limit, writes each shown row's screen rectangle and refreshes the rows that need it.
 * Pointer, tooltip and drop handlers look rows up by those rectangles, so they see the result of
 * the last layout. Listeners may delete a row or the whole list while being notified, so the
 * pointer handlers test a watch and then Holds before they go on. The offset and the scroll bar's
 * value follow each other, with mSyncing stopping the echo.
 */
#include "newgui/controls/list/gui_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "basic/core/text.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float v) { return std::floor(v + 0.5f); }

GuiPoint Centre(const GuiRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

}  // namespace

// ---- GuiListItem ------------------------------------------------------------------------------------

GuiListItem::~GuiListItem()
{
    // The derived part of the item is already destroyed here, so RemoveItem must not count on the
    // item's overridden methods.
    if (mList)
        mList->RemoveItem(this);
}

void GuiListItem::GetAnchorPoint(const char*, GuiPoint& out) { out = Centre(mRect); }

void GuiListItem::SetTexts(const char* id)
{
    // A null id gives an empty first tooltip, while the second lookup still runs, with "-" alone.
    mTooltip.AssignCStr(id ? TextTable.Find(id) : "");
    const std::string tooltipId = std::string("-") + (id ? id : "");
    mTooltip2 = LookupText(tooltipId.c_str());
}

void GuiListItem::SetSelected(bool selected)
{
    // Setting the same state again must not reach the list, or its count of selected items would
    // go up or down twice for one item.
    if ((mSelected != 0) == selected)
        return;
    mSelected = selected ? 1 : 0;
    if (mList && mShown)
        mList->OnItemSelected(this, selected);
    mDirty = 1;
    if (mList)
        mList->RequestLayout(GuiList::LayoutItems);
}

void GuiListItem::SetVisible(bool shown)
{
    if ((mShown != 0) == shown)
        return;
    mShown = shown ? 1 : 0;
    // Hiding gives the selection back now, because RemoveItem corrects the count just for shown
    // items and would miss it later.
    if (!shown && mSelected) {
        mSelected = 0;
        if (mList)
            mList->OnItemSelected(this, false);
    }
    mDirty = 1;
    // A full layout is needed since the rows below move up or down by this row's height.
    if (mList)
        mList->RequestLayout(GuiList::LayoutFull);
}

int GuiListItem::Index() const
{
    if (!mList)
        return -1;
    for (int i = 0; i < mList->Count(); ++i)
        if (mList->mItems[size_t(i)] == this)
            return i;
    return -1;
}

void GuiListItem::Invalidate(bool full)
{
    mDirty = 1;
    if (mList)
        mList->RequestLayout(full ? GuiList::LayoutFull : GuiList::LayoutItems);
}

void GuiListItem::ScrollIntoView()
{
    // A hidden item has no place in the stack, so there is no offset that would show it.
    if (mList && mShown)
        mList->ScrollIntoView(this);
}

void GuiListItem::BeginClip()
{
    // The viewport is kept in the item itself, so a second BeginClip before EndClip would
    // overwrite it and the first one could not be restored.
    mSavedViewport = GuiRender::GetViewport();
    GuiRect r = mSavedViewport;
    // Intersecting keeps a row that is half scrolled out from drawing beyond the viewport already
    // set by the list.
    RectIntersect(r, mRect);
    GuiRender::SetViewport(r);
}

void GuiListItem::EndClip() { GuiRender::SetViewport(mSavedViewport); }

// ---- GuiList ----------------------------------------------------------------------------------------

GuiList::GuiList(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
    : GuiWidget(name, parent, rect, listener)
{
    mFlags |= GuiFlagClip;
    mItems.reserve(64);
}

GuiList::~GuiList()
{
    // The items must go while the list's members still exist, because each item's destructor calls
    // back into RemoveItem.
    Clear();
    // The bar is not owned and may outlive the list, so it must not keep a pointer to it. A bar
    // that meanwhile reports to another listener is left alone.
    if (GuiScrollBar* bar = Bar(); bar && bar->mListener == this)
        bar->SetListener(nullptr);
}

GuiScrollBar* GuiList::Bar()
{
    if (mScrollBar && !mScrollBarWatch.Alive())
        mScrollBar = nullptr;
    return mScrollBar;
}

void GuiList::RequestLayout(int state)
{
    // The stronger request wins: LayoutItems (1) asked for after LayoutFull (2) leaves 2, so a
    // small change cannot cancel a pending full layout.
    mLayoutState = std::max(mLayoutState, state);
    MarkDirty();
}

bool GuiList::Holds(const GuiListItem* item) const
{
    return item && std::find(mItems.begin(), mItems.end(), item) != mItems.end();
}

void GuiList::AddItem(GuiListItem* item) { InsertItem(item, Count()); }

void GuiList::InsertItem(GuiListItem* item, int index)
{
    // An item may be in the list just once: RemoveItem erases a single entry, so a second one
    // would be left pointing at a deleted item.
    if (!item || Holds(item))
        return;
    // Leaving the old list first lets that list correct its own selection, hover and drag state,
    // and keeps the item from having two owners.
    if (item->mList)
        item->mList->RemoveItem(item);
    index = std::clamp(index, 0, Count());
    mItems.insert(mItems.begin() + index, item);
    item->mDirty = 1;
    item->mList = this;
    if (item->mShown) {
        // This has to follow the insertion and the setting of mList, since in single selection
        // OnItemSelected asks the item for its Index, which needs both.
        if (item->mSelected)
            OnItemSelected(item, true);
        RequestLayout(LayoutFull);
    }
}

void GuiList::Clear()
{
    while (!mItems.empty())
        delete mItems.front();  // each item's destructor takes it out of the list
    mHovered = nullptr;
    mSelectedIndex = -1;
    mSelectedCount = 0;
    RequestLayout(LayoutFull);
}

void GuiList::RemoveItem(GuiListItem* item)
{
    const auto at = std::find(mItems.begin(), mItems.end(), item);
    if (at == mItems.end())
        return;
    mItems.erase(at);
    // The link is cut before the rest, so a later destructor of the item does not come back here.
    item->mList = nullptr;
    if (item->mShown) {
        if (item->mSelected)
            Deselected();
        RequestLayout(LayoutFull);
    }
    // Pointers to the item are dropped here, as the caller may be its destructor. A listener still
    // reading mRecord after deleting the item then finds null.
    if (mHovered == item)
        mHovered = nullptr;
    if (mRecord.Item == item)
        mRecord.Item = nullptr;
    // An item dragged from the list is gone: the drag ends without it.
    if (mDragItem == item) {
        // Cleared before the cancel, so that drag callbacks, which are forwarded through
        // mDragItem, do not reach an item that may be half destroyed.
        mDragItem = nullptr;
        GuiWidget::CancelDrag();
    }
}

// Multiple selection counts down and stops at zero. Single selection has at most one counted item,
// so losing it resets both the index and the count.
void GuiList::Deselected()
{
    if (mMultiSelect) {
        if (mSelectedCount > 0)
            --mSelectedCount;
    } else {
        mSelectedIndex = -1;
        mSelectedCount = 0;
    }
}

void GuiList::OnItemSelected(GuiListItem* item, bool selected)
{
    if (selected) {
        if (mMultiSelect) {
            // With multiple selection mSelectedIndex is left untouched; the chosen items are then
            // found by their mSelected flags.
            ++mSelectedCount;
        } else {
            mSelectedIndex = item->Index();
            mSelectedCount = 1;
        }
    } else {
        Deselected();
    }
    RequestLayout(LayoutItems);
}

void GuiList::Sort(int (*compare)(GuiListItem*, GuiListItem*))
{
    if (!compare)
        return;
    bool any = false;
    size_t first = 0;
    // Holds is asked because the order is frozen just for a hovered row that is still in this
    // list.
    if (mHoldOrderWhileHovered && Holds(mHovered)) {
        // The rows on the screen stay where they are; hidden rows take no room, so moving them behind
        // the placed ones changes nothing that is drawn.
        const uint32_t layout = mLayoutGeneration;
        // The test for 0 matters before the first layout: new items carry mPlacedIn 0 and would
        // otherwise all count as placed.
        auto placed = [layout](const GuiListItem* i) { return i->mShown && layout != 0 && i->mPlacedIn == layout; };
        const std::vector<GuiListItem*> before = mItems;
        // The placed rows move to the front in their present order, and first becomes their
        // number. With A and B placed, C hidden and D newly shown, the order A C B D becomes A B C
        // D, first is 2, and the passes compare just C and D.
        first = size_t(std::stable_partition(mItems.begin(), mItems.end(), placed) - mItems.begin());
        any = mItems != before;
    }
    // A compare function that is no strict order could swap for ever: the passes are bounded by the
    // count, which sorts any consistent order completely.
    for (size_t pass = first; pass <= mItems.size(); ++pass) {
        bool swapped = false;
        // Written as i + 1 < size rather than i < size - 1, which would wrap round for an empty
        // list.
        for (size_t i = first; i + 1 < mItems.size(); ++i)
            if (compare(mItems[i], mItems[i + 1]) > 0) {
                std::swap(mItems[i], mItems[i + 1]);
                swapped = true;
            }
        // A pass without a swap proves the order. For 3 1 2 the first pass gives 1 2 3 and the
        // second, finding nothing to swap, ends the sort.
        if (!swapped)
            break;
        any = true;
    }
    // An unchanged order asks for no layout, which keeps a list sorted again every frame cheap.
    if (any)
        RequestLayout(LayoutFull);
}

void GuiList::SetScrollBar(GuiScrollBar* bar)
{
    if (GuiScrollBar* old = Bar())
        old->SetListener(nullptr);
    mScrollBar = bar;
    // The bar belongs to someone else; the watch is how Bar() notices that it was deleted.
    mScrollBarWatch = bar ? bar->Watch() : GuiWatch();
    if (bar)
        bar->SetListener(this);
    SyncScrollBar();
}

void GuiList::SyncScrollBar()
{
    // While mSyncing is set, OnNotify ignores the bar. Without it, a value written here could come
    // back as a scroll request.
    if (!Bar() || mSyncing)
        return;
    mSyncing = 1;
    mScrollBar->mWheelStep = mStep;
    // The range goes before the value, so the new value is set against the new range and not the
    // old one.
    if (mScrollBar->mMax != mMaxScroll)
        mScrollBar->SetMax(mMaxScroll);
    // The bar is given the target and not the current offset, so it stands at once where the glide
    // will end.
    if (mScrollBar->mCurValue != mScroll.Target)
        mScrollBar->SetValueClamped(mScroll.Target, false);
    mSyncing = 0;
}

void GuiList::ScrollTo(float offset, bool fast)
{
    // NaN is turned into 0 first, because clamp's comparisons are all false for it and would let
    // it through. The upper limit is the one found by the last full layout.
    const float v = std::clamp(std::isnan(offset) ? 0.0f : offset, 0.0f, mMaxScroll);
    // A normal scroll is as fast as its distance is long, but not below mGlideSpeed: with 1000
    // there, a distance of 300 runs at 1000 and one of 2500 at 2500. A fast scroll runs at 5000 or
    // more.
    float speed = fast ? 5000.0f : std::fabs(v - mScroll.Current);
    speed = std::max(speed, mGlideSpeed);
    if (mGlideSpeed > 0)
        mScroll.SetTarget(v, speed);
    else
        mScroll.Reset(v);
    // Does nothing when the call came from the bar through OnNotify, as mSyncing is then set.
    SyncScrollBar();
    RequestLayout(LayoutFull);
}

void GuiList::ScrollIntoView(GuiListItem* item)
{
    if (!Holds(item))
        return;
    // The item's place is summed from the row heights of the last layout, measured from the top of
    // the content and not of the screen.
    float top = 0;
    for (GuiListItem* i : mItems) {
        if (i == item)
            break;
        if (i->mShown)
            top += i->mRect.Height();
    }
    const float bottom = top + item->mRect.Height();
    const float h = mContent.Height();
    const float at = Round(mScroll.Current);
    // The smallest move that shows the row is chosen. With a view 100 high at offset 50, a row
    // from 30 to 50 scrolls to 30, and one from 160 to 180 scrolls to 80, where its bottom meets
    // the view's bottom.
    if (at > top) {
        ScrollTo(top, true);
    } else if (at + h < bottom) {
        ScrollTo(bottom - h, true);
    } else {
        // The row is in view already, so a running glide is stopped before it can carry the row
        // out again.
        mScroll.Target = mScroll.Current;
        mScroll.Speed = 0;
    }
}

float GuiList::ContentHeight()
{
    float h = 0;
    for (GuiListItem* i : mItems)
        if (i->mShown)
            h += i->Height();
    return h;
}

GuiListItem* GuiList::ItemAt(GuiPoint p)
{
    // Rows scrolled out of view keep their rectangles, so a point outside the content area must be
    // refused before the rows are tried.
    if (mItems.empty() || !RectContains(mContent, p))
        return nullptr;
    // Row rectangles are in screen coordinates while p is relative to the list: with the list's
    // left edge at 200, 15 becomes 215.
    const GuiPoint abs{p.X + mAbsRect.Left, p.Y + mAbsRect.Top};
    for (GuiListItem* i : mItems)
        if (i->mShown && RectContains(i->mRect, abs) && i->HitTest(abs))
            return i;
    return nullptr;
}

GuiListItem* GuiList::ItemAtAbs(GuiPoint abs, GuiPoint& itemPoint)
{
    GuiListItem* item = ItemAt({abs.X - mAbsRect.Left, abs.Y - mAbsRect.Top});
    if (item)
        itemPoint = {abs.X - item->mRect.Left, abs.Y - item->mRect.Top};
    return item;
}

void GuiList::Relayout()
{
    if (mLayoutState == LayoutFull) {
        // The right and bottom margins are insets from the far edges: a width of 200 with margins
        // 5 and 10 gives content from 5 to 190.
        mContent = {mMargins[0], mMargins[1], mRect.Width() - mMargins[2], mRect.Height() - mMargins[3]};
        mContentHeight = ContentHeight();
        // Content of 300 in a view of 120 can scroll by 180; content that fits cannot scroll at
        // all.
        mMaxScroll = std::max(0.0f, mContentHeight - mContent.Height());
        // Content that shrank below the offset: the offset jumps to the new end.
        if (mScroll.Target > mMaxScroll || Round(mScroll.Current) > mMaxScroll) {
            mScroll.Current = mScroll.Target = Round(mMaxScroll);
            mScroll.Speed = 0;
        }
        SyncScrollBar();
        GuiRect c = mContent;
        // The stack starts higher by the scrolled distance: list top 100, content top 4 and offset
        // 30 put the first row at 74. The offset is rounded so that gliding text stays on whole
        // pixels.
        RectMoveBy(c, mAbsRect.Left, mAbsRect.Top - Round(mScroll.Current));
        GuiSnapRect(c);
        float y = c.Top;
        // On wrapping round, 0 is skipped, because Sort takes it to mean that no layout has run
        // yet.
        if (++mLayoutGeneration == 0)
            mLayoutGeneration = 1;
        for (GuiListItem* i : mItems) {
            if (!i->mShown)
                continue;
            const float h = i->Height();
            i->mRect = {c.Left, y, c.Right, y + h};
            i->mPlacedIn = mLayoutGeneration;
            y += h;
        }
        // The rows may have moved under a resting pointer, so a mouse move is sent to let the
        // hover follow. Its handlers may delete the list, hence the watch and the return before
        // another member is touched.
        const GuiWatch self = Watch();
        if (CurrentScreen)
            SendMouseMove();
        if (!self.Alive())
            return;
    }
    // The kind of request is remembered before mLayoutState is cleared, as the loop below still
    // depends on it.
    const bool all = mLayoutState == LayoutFull;
    // A row that finds its height only as it lays itself out asks for the layout again (Refresh then
    // lays the list out anew): the request is kept.
    mLayoutState = 0;
    // Counted by index with the size read anew each time, since a row's Refresh may add or remove
    // items and would invalidate iterators.
    for (size_t k = 0; k < mItems.size(); ++k) {
        GuiListItem* i = mItems[k];
        if (i->mShown && (all || i->mDirty))
            i->Refresh();
    }
}

void GuiList::Refresh()
{
    // A row that finds its height only as it lays itself out asks for the layout again: that is done at
    // once (a few rounds at most), the rows then stacked by the heights they found.
    for (int round = 0; round < 4 && mLayoutState != 0; ++round)
        Relayout();
    // A request still open after the last round stays in mLayoutState and is taken up by the next
    // Refresh.
    mDirty = 0;
}

void GuiList::Layout()
{
    GuiWidget::Layout();
    // Row rectangles hold screen coordinates, so a moved or resized list has to place all shown
    // rows again.
    mLayoutState = LayoutFull;
    MarkDirty();
}

void GuiList::OnUpdate(float dt, bool before)
{
    if (!before)
        return;
    if (mScroll.Moving()) {
        mScroll.Advance(dt);
        // The offset is part of each row's rectangle, so each step of a glide needs a full layout.
        RequestLayout(LayoutFull);
    }
    for (size_t k = 0; k < mItems.size(); ++k)
        if (mItems[k]->mShown)
            mItems[k]->Update(dt);
}

void GuiList::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    const GuiRect saved = GuiRender::GetViewport();
    GuiRect c = mContent;
    RectMoveBy(c, mAbsRect.Left, mAbsRect.Top);
    GuiRender::SetViewport(c);
    // Rows that merely touch the edge of the content are skipped; rows partly inside are drawn and
    // cut by the viewport.
    for (GuiListItem* i : mItems)
        if (i->mShown && i->mRect.Left < c.Right && i->mRect.Right > c.Left && i->mRect.Top < c.Bottom &&
            i->mRect.Bottom > c.Top)
            i->Draw();
    GuiRender::SetViewport(saved);
}

// Takes p in screen coordinates, unlike the mouse, tooltip and drop methods, which get it relative
// to the list.
bool GuiList::HitTest(GuiPoint p)
{
    GuiPoint ip;
    if (GuiListItem* item = ItemAtAbs(p, ip))
        if (item->HitTest(p))
            return true;
    return !mPassThrough && RectContains(mAbsRect, p);
}

// The names are shifted by one against the items: GetText yields an item's first tooltip and
// GetTooltip its second.
void GuiList::GetText(GuiPoint p, String& out)
{
    if (GuiListItem* item = ItemAt(p)) {
        // From list to item coordinates by way of the screen: with the list at 200 and the row at
        // 204, p.X of 10 becomes 6.
        item->GetTooltip({p.X + mAbsRect.Left - item->mRect.Left, p.Y + mAbsRect.Top - item->mRect.Top}, out);
        return;
    }
    GuiWidget::GetText(p, out);
}

void GuiList::GetTooltip(GuiPoint p, String& out)
{
    if (GuiListItem* item = ItemAt(p)) {
        item->GetTooltip2({p.X + mAbsRect.Left - item->mRect.Left, p.Y + mAbsRect.Top - item->mRect.Top}, out);
        return;
    }
    GuiWidget::GetTooltip(p, out);
}

GuiListItem* GuiList::NamedItem(const char* path, const char** rest) const
{
    if (!path || !*path)
        return nullptr;
    // The item whose name is the whole path (an item name may hold dots, as a network game's ship
    // "Player.A" does), else the item named by the path's first part, with the rest for the item.
    const char* dot = std::strchr(path, '.');
    // Both candidates are cut to 127 characters, so a longer path is compared by its beginning.
    const std::string whole(path, std::min<size_t>(std::strlen(path), 127));
    const std::string first(path, std::min<size_t>(dot ? size_t(dot - path) : std::strlen(path), 127));
    String itemName;
    // The candidates form the outer loop, so a match of the whole path wins even over an earlier
    // item that matches the first part. For "row.icon" with no item of that name, the item "row"
    // is returned with "icon" as the rest.
    for (const auto& [wanted, after] : {std::pair<const std::string&, const char*>{whole, ""},
                                        std::pair<const std::string&, const char*>{first, dot ? dot + 1 : ""}})
        for (GuiListItem* i : mItems) {
            if (!i->mShown)
                continue;
            i->GetName(itemName);
            // Upper and lower case are treated alike.
            if (StrICmp(itemName.Text(), wanted.c_str()) == 0) {
                if (rest)
                    *rest = after;
                return i;
            }
        }
    return nullptr;
}

void GuiList::GetAnchor(const char* name, GuiPoint& out)
{
    out = Centre(mAbsRect);
    const char* rest = "";
    if (GuiListItem* i = NamedItem(name, &rest)) {
        i->ScrollIntoView();
        // The rectangles must match the present offset before the item is asked for its point.
        // While the scroll still glides, the point is that of the moment, and a later call gives
        // another.
        Relayout();
        i->GetAnchorPoint(rest, out);
    }
}

bool GuiList::NotifyItem(int id, GuiListItem* item, uint8_t button, uint32_t modifiers)
{
    // The listener gets a pointer to mRecord, which the next notification overwrites. True tells
    // that the list survived, not that the item did, so callers ask Holds as well.
    const GuiWatch self = Watch();
    mRecord = {item, button, modifiers};
    Notify(id, intptr_t(&mRecord));
    return self.Alive();
}

bool GuiList::OnMouseMove(GuiPoint p, int modifiers)
{
    GuiListItem* item = ItemAt(p);
    if (item != mHovered) {
        if (GuiListItem* old = mHovered) {
            if (!NotifyItem(GuiEv_ItemLeave, old, 0, 0))
                return true;
            // Holds merely compares pointers, so it may be asked about an item that the listener
            // has already deleted.
            if (Holds(old))
                old->OnMouseLeave();
        }
        // The new item is checked too, as the listener told of the leave may have removed it; a
        // null item also ends up as no hover.
        mHovered = Holds(item) ? item : nullptr;
        if (mHovered) {
            if (!NotifyItem(GuiEv_ItemEnter, mHovered, 0, 0))
                return true;
            if (Holds(mHovered))
                mHovered->OnMouseEnter();
        }
    }
    // Asked again because the enter handlers may have removed the row or changed mHovered.
    if (Holds(mHovered))
        mHovered->OnMouseMove({p.X + mAbsRect.Left - mHovered->mRect.Left, p.Y + mAbsRect.Top - mHovered->mRect.Top},
                              modifiers);
    return true;
}

bool GuiList::OnMouseLeave()
{
    if (GuiListItem* old = mHovered) {
        // Cleared before the listener is told, so a handler that looks at the list finds no
        // hovered row.
        mHovered = nullptr;
        if (!NotifyItem(GuiEv_ItemLeave, old, 0, 0))
            return true;
        if (Holds(old))
            old->OnMouseLeave();
    }
    return true;
}

bool GuiList::OnPress(GuiPoint p, uint32_t code, int modifiers)
{
    if (code != GuiButtonLeft && code != GuiButtonRight)
        return false;
    GuiListItem* item = ItemAt(p);
    // A press on a disabled row or on empty space is still reported as handled, but nobody is
    // notified.
    if (item && item->mEnabled) {
        // The listener comes first, then the item if both list and item survived. The order of the
        // two tests matters: Holds reads the list itself.
        if (NotifyItem(GuiEv_ItemPress, item, uint8_t(code), uint32_t(modifiers)) && Holds(item))
            item->OnPress(code, modifiers);
    }
    return true;
}

bool GuiList::OnDoubleClick(GuiPoint p, uint32_t code, int modifiers)
{
    if (code != GuiButtonLeft && code != GuiButtonRight)
        return false;
    GuiListItem* item = ItemAt(p);
    if (item && item->mEnabled) {
        if (NotifyItem(GuiEv_ItemDoubleClick, item, uint8_t(code), uint32_t(modifiers)) && Holds(item))
            item->OnDoubleClick(code, modifiers);
    }
    return true;
}

bool GuiList::OnWheel(int kind, GuiPoint delta, int)
{
    if (kind != 1 && kind != 2)
        return false;
    // Vertical movement takes precedence; sideways movement counts just when there is none.
    const float d = delta.Y != 0 ? delta.Y : delta.X;
    // Steps are added to the target and not to the current offset, so quick turns add up: at
    // target 100 with step 20, two turns of -1 lead to 120 and then 140, even if the glide has not
    // caught up.
    ScrollTo(mScroll.Target - d * mStep, false);
    return true;
}

bool GuiList::OnNotify(GuiObject* sender, int id, intptr_t)
{
    // Bar() comes before the comparison because it forgets a deleted bar, whose address must not
    // be matched against the sender.
    if (id != GuiEv_ValueChanged || !Bar() || sender != mScrollBar || mSyncing)
        return false;
    if (mScrollBar->mCurValue != mScroll.Target) {
        // Keeps ScrollTo from writing back into the bar whose notification is being handled.
        mSyncing = 1;
        ScrollTo(mScrollBar->mCurValue, true);
        mSyncing = 0;
    }
    return true;
}

bool GuiList::QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1, intptr_t& extra2)
{
    GuiListItem* item = ItemAt(p);
    if (!item)
        return false;
    const GuiPoint ip{p.X + mAbsRect.Left - item->mRect.Left, p.Y + mAbsRect.Top - item->mRect.Top};
    if (!item->QueryDrag(ip, payload, mode, image, extra1, extra2))
        return false;
    // Remembered once the item agrees, so the later drag calls reach it even when the pointer has
    // left its row.
    mDragItem = item;
    return true;
}

bool GuiList::AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept)
{
    if (GuiListItem* item = ItemAt(p))
        return item->AcceptDrop(source, payload,
                                {p.X + mAbsRect.Left - item->mRect.Left, p.Y + mAbsRect.Top - item->mRect.Top}, accept);
    return GuiWidget::AcceptDrop(source, payload, p, accept);
}

void GuiList::Drop(GuiWidget* source, intptr_t payload, GuiPoint p)
{
    if (GuiListItem* item = ItemAt(p)) {
        item->Drop(source, payload, {p.X + mAbsRect.Left - item->mRect.Left, p.Y + mAbsRect.Top - item->mRect.Top});
        return;
    }
    GuiWidget::Drop(source, payload, p);
}

void GuiList::OnDropped(GuiWidget* target)
{
    GuiListItem* item = mDragItem;
    // Cleared before the item is told: should it delete itself in the callback, RemoveItem finds
    // no drag left to cancel.
    mDragItem = nullptr;
    if (item)
        item->OnDropped(target);
}

void GuiList::OnDragCancelled()
{
    GuiListItem* item = mDragItem;
    mDragItem = nullptr;
    if (item)
        item->OnDragCancelled();
}

void GuiList::DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted)
{
    if (mDragItem)
        mDragItem->DrawDrag(phase, payload, target, accepted);
}

void GuiList::UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted)
{
    if (mDragItem)
        mDragItem->UpdateDrag(p, payload, target, accepted);
}

void GuiList::CancelDrag()
{
    GuiListItem* item = mDragItem;
    // Forgotten before the base class cancels, so a cancellation reported back to the list does
    // not tell the item a second time.
    mDragItem = nullptr;
    if (item)
        item->OnDragCancelled();
    GuiWidget::CancelDrag();
}
