#pragma once
// GuiList: the scrolling list box. It owns its items (GuiListItem, the light base of every list model
// of the screens and the HUD), stacks the shown ones inside its content rectangle, scrolls them with
// a gliding offset driven by the wheel or an attached scroll bar, routes pointer, tooltip and drag
// queries to the item under the pointer and sorts them with a compare function. The list draws
// nothing of its own: items draw themselves, clipped to the content rectangle.
#include <cstdint>
#include <vector>

#include "basic/core/string.h"
#include "newgui/controls/range/gui_glide.h"
#include "newgui/widget/gui_widget.h"

class GuiList;
class GuiScrollBar;

class GuiListItem {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    GuiListItem() = default;
    virtual bool IsA(GuiTypeId id) const { return id == TypeId(); }
    // Takes the item out of its list.
    virtual ~GuiListItem();
    GuiListItem(const GuiListItem&) = delete;
    GuiListItem& operator=(const GuiListItem&) = delete;

    // The item's name for anchor paths (tutorials point at items by name).
    virtual void GetName(String& out) const { out.Clear(); }
    // A point of the item for the rest of an anchor path; the centre of the item.
    virtual void GetAnchorPoint(const char* subPath, GuiPoint& out);
    virtual float Height() { return 10.0f; }
    virtual void OnMouseEnter() { }
    virtual void OnMouseLeave() { }
    // p relative to the item's top-left.
    virtual void OnMouseMove(GuiPoint, int) { }
    virtual void OnPress(uint32_t, int) { }
    virtual void OnDoubleClick(uint32_t, int) { }
    virtual void GetTooltip(GuiPoint, String& out) { out.Assign(mTooltip); }
    virtual void GetTooltip2(GuiPoint, String& out) { out.Assign(mTooltip2); }
    // p in screen coordinates.
    virtual int HitTest(GuiPoint) { return 1; }
    virtual bool QueryDrag(GuiPoint, intptr_t&, int&, GuiCursor*&, intptr_t&, intptr_t&) { return false; }
    virtual bool AcceptDrop(GuiWidget*, intptr_t, GuiPoint, GuiCursor*&) { return false; }
    virtual void Drop(GuiWidget*, intptr_t, GuiPoint) { }
    virtual void OnDropped(GuiWidget*) { }
    virtual void OnDragCancelled() { }
    virtual void DrawDrag(int, intptr_t, GuiWidget*, bool) { }
    virtual void UpdateDrag(GuiPoint, intptr_t, GuiWidget*, bool) { }
    virtual void Update(float) { }
    virtual void Draw() { }
    virtual void Refresh() { mDirty = 0; }

    // The first tooltip text from the text id (the id itself when the table has none), the second
    // from the id with "-" in front of it (empty when the table has none).
    void SetTexts(const char* id);
    void SetSelected(bool selected);
    void SetVisible(bool shown);
    // The index in the list, -1 without one.
    int Index() const;
    // The item's look must be rebuilt; full: the list lays its items out again too.
    void Invalidate(bool full);
    void ScrollIntoView();
    // For Draw: clips drawing to the item (within the current viewport), and restores it.
    void BeginClip();
    void EndClip();

    String mTooltip, mTooltip2;
    uint8_t mSelected = 0;
    uint8_t mEnabled = 1;  // presses and double clicks reach only enabled items
    GuiRect mRect;  // screen coordinates, written by the list's layout
    GuiRect mSavedViewport;
    GuiList* mList = nullptr;
    uint8_t mShown = 1;  // a hidden item takes no room, is not drawn and not hit
    uint8_t mDirty = 1;
    uint32_t mPlacedIn = 0;  // the list's layout that last placed the item shown (see GuiList::Sort)
};

// The data of the item notifications: read it while the notification runs.
struct GuiListRecord {
    GuiListItem* Item = nullptr;
    uint8_t Button = 0;  // 0 enter and leave, 1 left, 2 right
    uint32_t Modifiers = 0;
};

class GuiList : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiList, GuiWidget)

    // Layout requests: 0 nothing, 1 refresh dirty items, 2 lay every item out again.
    static constexpr int LayoutItems = 1;
    static constexpr int LayoutFull = 2;

    GuiList(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
    ~GuiList() override;

    void AddItem(GuiListItem* item);
    // An index below 0 inserts at the front, one at or beyond the count appends.
    void InsertItem(GuiListItem* item, int index);
    // Deletes every item.
    void Clear();
    // Bubble sort: neighbours swap while compare says the first is greater; equal items keep their
    // order. With mHoldOrderWhileHovered and the pointer on an item, the items the last layout placed
    // keep their order and only the others (shown since) are sorted, below them.
    void Sort(int (*compare)(GuiListItem*, GuiListItem*));
    void SetScrollBar(GuiScrollBar* bar);
    void SyncScrollBar();
    void ScrollTo(float offset, bool fast);
    void ScrollIntoView(GuiListItem* item);
    // p relative to the list's top-left.
    GuiListItem* ItemAt(GuiPoint p);
    float ContentHeight();
    // Takes the item out of the list (its destructor calls it).
    void RemoveItem(GuiListItem* item);
    void OnItemSelected(GuiListItem* item, bool selected);
    void RequestLayout(int state);
    int Count() const { return int(mItems.size()); }
    GuiListItem* Item(int index) const { return index >= 0 && index < Count() ? mItems[size_t(index)] : nullptr; }
    // The shown item an anchor path names: the one named by the whole path, else by its first part
    // (rest, when asked, is then the part after the first dot, else ""); none when no shown item has
    // the name. A path that names no item anchors at the list's middle (GetAnchor).
    GuiListItem* NamedItem(const char* path, const char** rest) const;

    // Lays the items out now (the refresh walk does it once per frame when requested).
    void Relayout() override;
    void Refresh() override;
    void Layout() override;
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    bool HitTest(GuiPoint p) override;
    void GetText(GuiPoint p, String& out) override;
    void GetTooltip(GuiPoint p, String& out) override;
    void GetAnchor(const char* name, GuiPoint& out) override;
    bool OnMouseMove(GuiPoint p, int modifiers) override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnRelease(GuiPoint, uint32_t, int) override { return false; }
    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    bool QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1,
                   intptr_t& extra2) override;
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;
    void OnDropped(GuiWidget* target) override;
    void OnDragCancelled() override;
    void DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted) override;
    void UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted) override;
    void CancelDrag() override;

    uint8_t mPassThrough = 0;  // the list's own area does not take the pointer, only its items
    // A list sorted again every frame (by range, damage, ...) holds its rows still while the pointer
    // rests on one, so that a click lands on the row the player aimed at.
    uint8_t mHoldOrderWhileHovered = 0;
    uint32_t mLayoutGeneration = 0;  // counts the full layouts
    std::vector<GuiListItem*> mItems;
    int mSelectedCount = 0;
    int mSelectedIndex = -1;
    uint8_t mMultiSelect = 1;
    float mMargins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    GuiRect mContent;  // relative to the list
    float mContentHeight = 0;
    float mMaxScroll = 0;
    float mStep = 1.0f;  // scroll distance per wheel unit
    int mLayoutState = LayoutFull;
    GuiListItem* mHovered = nullptr;
    float mGlideSpeed = 1000.0f;  // smallest glide speed; 0 scrolls at once
    GuiGlide mScroll;
    GuiScrollBar* mScrollBar = nullptr;
    uint8_t mSyncing = 0;
    GuiListItem* mDragItem = nullptr;
    GuiListRecord mRecord;

private:
    bool Holds(const GuiListItem* item) const;
    // Notifies the listener about the item; false when the list was destroyed meanwhile.
    bool NotifyItem(int id, GuiListItem* item, uint8_t button, uint32_t modifiers);
    GuiListItem* ItemAtAbs(GuiPoint abs, GuiPoint& itemPoint);
    // The attached bar while it exists (a bar deleted before the list is forgotten).
    GuiScrollBar* Bar();
    GuiWatch mScrollBarWatch;
    void Deselected();
};
