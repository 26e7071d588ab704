// The list box driven through a screen: layout, scrolling, hovering, presses, sorting, selection,
// the scroll bar and drags of items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newgui/controls/control_screen.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/range/gui_range_ctrl.h"

using ulvax::test::Recorder;
using ulvax::test::ScreenInput;

namespace {

struct Row : GuiListItem {
    int Key;
    float H;
    std::vector<std::string>* Log;
    bool Draggable = false;
    bool Accepts = false;

    Row(int key, float h, std::vector<std::string>* log) : Key(key), H(h), Log(log) { }
    float Height() override { return H; }
    void GetName(String& out) const override { out = ("row" + std::to_string(Key)).c_str(); }
    void OnMouseEnter() override { Log->push_back("enter " + std::to_string(Key)); }
    void OnMouseLeave() override { Log->push_back("leave " + std::to_string(Key)); }
    void OnPress(uint32_t code, int) override
    {
        Log->push_back("press " + std::to_string(Key) + "/" + std::to_string(code));
    }
    bool QueryDrag(GuiPoint, intptr_t& payload, int&, GuiCursor*&, intptr_t&, intptr_t&) override
    {
        payload = Key;
        return Draggable;
    }
    void OnDragCancelled() override { Log->push_back("cancelled " + std::to_string(Key)); }
    bool AcceptDrop(GuiWidget*, intptr_t, GuiPoint, GuiCursor*&) override { return Accepts; }
    void Drop(GuiWidget*, intptr_t payload, GuiPoint p) override
    {
        Log->push_back("drop " + std::to_string(payload) + " on " + std::to_string(Key) + " at " +
                       std::to_string(int(p.Y)));
    }
    void OnDropped(GuiWidget* target) override
    {
        Log->push_back("dropped " + std::to_string(Key) + " on " + target->mName.Text());
    }
};

// A list at (100, 50), 200 x 100, of rows 30 high.
class ListTest : public ::testing::Test {
protected:
    ScreenInput in;
    Recorder rec;
    std::vector<std::string> log;
    GuiList* list = nullptr;

    void SetUp() override
    {
        list = new GuiList("list", nullptr, {100, 50, 300, 150}, &rec);
        in.Screen.mChildren->Attach(list);
    }
    Row* Add(int key, float h = 30)
    {
        auto* r = new Row(key, h, &log);
        list->AddItem(r);
        return r;
    }
    void Lay() { list->RefreshTree(); }
    std::vector<int> Keys() const
    {
        std::vector<int> keys;
        for (GuiListItem* i : list->mItems)
            keys.push_back(static_cast<Row*>(i)->Key);
        return keys;
    }
};

TEST_F(ListTest, ShownItemsStackAndScrollWithinTheContent)
{
    for (int k = 0; k < 5; ++k)
        Add(k);
    list->Item(1)->SetVisible(false);
    Lay();
    EXPECT_EQ(list->mContentHeight, 120.0f);
    EXPECT_EQ(list->mMaxScroll, 20.0f);
    EXPECT_EQ(list->Item(2)->mRect, (GuiRect{100, 80, 300, 110}));
    // Hidden items are not hit; the wheel scrolls by the step and glides at 1000 pixels a second.
    EXPECT_EQ(list->ItemAt({10, 35}), list->Item(2));
    in.Move(150, 60);
    in.Wheel(-120);
    EXPECT_EQ(list->mScroll.Target, 20.0f);
    EXPECT_EQ(list->mScroll.Speed, 1000.0f);
    for (int f = 0; f < 10; ++f) {
        in.Frame(0.01f);
        Lay();
    }
    EXPECT_EQ(list->mScroll.Current, 20.0f);
    EXPECT_EQ(list->Item(0)->mRect.Top, 30.0f);
    // Removing rows below the offset makes the offset jump to the new end at once.
    delete list->Item(4);
    Lay();
    EXPECT_EQ(list->mMaxScroll, 0.0f);
    EXPECT_EQ(list->mScroll.Current, 0.0f);
    EXPECT_EQ(list->mScroll.Speed, 0.0f);
    in.Wheel(-120);
    Lay();
    EXPECT_EQ(list->mScroll.Target, 0.0f);
}

TEST_F(ListTest, PointerAndPressesReachTheItemUnderIt)
{
    Add(0);
    Add(1);
    Row* off = Add(2);
    off->mEnabled = 0;
    Lay();
    in.Move(150, 60);
    in.Move(150, 90);
    in.Move(150, 120);
    in.Move(150, 145);  // below the three rows: nothing hovered
    EXPECT_EQ(log, (std::vector<std::string>{"enter 0", "leave 0", "enter 1", "leave 1", "enter 2", "leave 2"}));
    EXPECT_EQ(rec.Count(GuiEv_ItemEnter), 3);
    EXPECT_EQ(rec.Count(GuiEv_ItemLeave), 3);
    log.clear();
    rec.Notes.clear();

    struct Case {
        float y;
        uint32_t code;
        bool consumed;
        const char* logged;
    } cases[] = {
        {90, GuiButtonRight, true, "press 1/2"},
        {60, GuiButtonLeft, true, "press 0/1"},
        {90, 4, false, nullptr},  // the middle button is no press of the list
        {145, GuiButtonLeft, true, nullptr},  // empty space
        {120, GuiButtonLeft, true, nullptr},  // a disabled row
    };
    for (const Case& c : cases) {
        in.Move(150, c.y);
        log.clear();
        rec.Notes.clear();
        EXPECT_EQ(list->OnPress({50, c.y - 50}, c.code, 0), c.consumed) << c.y;
        EXPECT_EQ(log.empty(), c.logged == nullptr) << c.y;
        if (c.logged) {
            EXPECT_EQ(log.back(), c.logged);
            ASSERT_EQ(rec.Notes.size(), 1u);
            EXPECT_EQ(rec.Notes[0].Id, GuiEv_ItemPress);
            auto* record = reinterpret_cast<GuiListRecord*>(rec.Notes[0].Data);
            EXPECT_EQ(record->Button, c.code);
        } else {
            EXPECT_EQ(rec.Count(GuiEv_ItemPress), 0);
        }
    }

    // Tooltips come from the item under the point; without one from the list itself.
    list->Item(1)->SetTexts("no_such_text");
    list->mCaption = "the list";
    String tip;
    list->GetText({50, 40}, tip);
    EXPECT_STREQ(tip.Text(), "no_such_text");
    list->GetTooltip({50, 40}, tip);
    EXPECT_STREQ(tip.Text(), "");
    list->GetText({50, 95}, tip);
    EXPECT_STREQ(tip.Text(), "the list");

    // A pass-through list lets the pointer through where it has no item.
    list->mPassThrough = 1;
    EXPECT_FALSE(list->HitTest({150, 145}));
    EXPECT_TRUE(list->HitTest({150, 60}));
    list->mPassThrough = 0;
    EXPECT_TRUE(list->HitTest({150, 145}));
}

int ByKey(GuiListItem* a, GuiListItem* b) { return static_cast<Row*>(a)->Key - static_cast<Row*>(b)->Key; }
int Never(GuiListItem*, GuiListItem*) { return 0; }
int Random(GuiListItem*, GuiListItem*)
{
    static int n = 0;
    return (n++ % 3) - 1;
}

TEST_F(ListTest, SortingInsertingAndSelection)
{
    for (int k : {3, 1, 2})
        Add(k);
    list->InsertItem(new Row(0, 30, &log), -5);
    list->InsertItem(new Row(9, 30, &log), list->Count());
    EXPECT_EQ(Keys(), (std::vector<int>{0, 3, 1, 2, 9}));
    Lay();
    list->Sort(Never);
    EXPECT_EQ(list->mLayoutState, 0);
    list->Sort(ByKey);
    EXPECT_EQ(Keys(), (std::vector<int>{0, 1, 2, 3, 9}));
    EXPECT_EQ(list->mLayoutState, GuiList::LayoutFull);
    list->Sort(Random);  // no strict order: the sort still ends

    // Multi mode counts selections; hiding a selected item deselects it; single mode keeps an index.
    list->Item(1)->SetSelected(true);
    list->Item(2)->SetSelected(true);
    EXPECT_EQ(list->mSelectedCount, 2);
    list->Item(2)->SetVisible(false);
    EXPECT_EQ(list->mSelectedCount, 1);
    EXPECT_FALSE(list->Item(2)->mSelected);
    list->mMultiSelect = 0;
    list->Item(3)->SetSelected(true);
    EXPECT_EQ(list->mSelectedIndex, 3);
    delete list->Item(3);
    EXPECT_EQ(list->mSelectedIndex, -1);
    in.Move(150, 60);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->mHovered, nullptr);
    EXPECT_EQ(list->mSelectedCount, 0);
    EXPECT_EQ(list->mSelectedIndex, -1);
}

TEST_F(ListTest, ScrollBarAndListFollowEachOtherWithoutEcho)
{
    auto* bar = new GuiScrollBar(0, "SB", nullptr, {300, 50, 316, 150}, nullptr);
    in.Screen.mChildren->Attach(bar);
    for (int k = 0; k < 10; ++k)
        Add(k);
    list->SetScrollBar(bar);
    Lay();
    EXPECT_EQ(bar->mMax, 200.0f);
    EXPECT_EQ(bar->mListener, list);
    // Moving the bar makes the list glide fast.
    bar->SetValueClamped(150, true);
    EXPECT_EQ(list->mScroll.Target, 150.0f);
    EXPECT_EQ(list->mScroll.Speed, 5000.0f);
    // The list's own scrolling moves the bar without a notification back.
    list->ScrollTo(40, false);
    EXPECT_EQ(bar->Value(), 40.0f);
    EXPECT_EQ(list->mScroll.Speed, 1000.0f);
    // The last item scrolled into view sits at the bottom.
    list->mScroll.Reset(0);
    Lay();
    list->Item(9)->ScrollIntoView();
    EXPECT_EQ(list->mScroll.Target, 200.0f);
    GuiPoint at;
    list->GetAnchor("ROW4.x", at);
    EXPECT_EQ(at.Y, list->Item(4)->mRect.Top + 15);
    list->SetScrollBar(nullptr);
    EXPECT_EQ(bar->mListener, nullptr);
    // A bar deleted before its list is forgotten by it.
    list->SetScrollBar(bar);
    delete bar;
    list->ScrollTo(10, true);
    list->RefreshTree();
    EXPECT_EQ(list->mScrollBar, nullptr);
}

TEST_F(ListTest, AnAnchorPathNamesAnItemWhoseNameHoldsADot)
{
    struct Named : Row {
        std::string Name;
        Named(const char* name, std::vector<std::string>* log) : Row(0, 30, log), Name(name) { }
        void GetName(String& out) const override { out = Name.c_str(); }
    };
    list->AddItem(new Named("Osprey", &log));
    list->AddItem(new Named("Osprey.B", &log));
    Lay();
    GuiPoint at;
    list->GetAnchor("osprey.b", at);
    EXPECT_EQ(at.Y, list->Item(1)->mRect.Top + 15) << "the whole name first";
    list->GetAnchor("Osprey.x", at);
    EXPECT_EQ(at.Y, list->Item(0)->mRect.Top + 15) << "else the first part, the rest for the item";
    const char* rest = nullptr;
    EXPECT_EQ(list->NamedItem("Osprey.x", &rest), list->Item(0));
    EXPECT_STREQ(rest, "x");
    EXPECT_EQ(list->NamedItem("OSPREY.B", &rest), list->Item(1));
    EXPECT_STREQ(rest, "");
    // A name no shown item has names none; its anchor is the list's middle.
    list->Item(0)->SetVisible(false);
    Lay();
    EXPECT_EQ(list->NamedItem("Osprey", nullptr), nullptr);
    EXPECT_EQ(list->NamedItem("Heron", nullptr), nullptr);
    EXPECT_EQ(list->NamedItem("", nullptr), nullptr);
    list->GetAnchor("Heron", at);
    EXPECT_EQ(at.Y, (list->mAbsRect.Top + list->mAbsRect.Bottom) / 2);
}

TEST_F(ListTest, AnItemDeletedWhileDraggedEndsTheDragSafely)
{
    Row* row = Add(7);
    row->Draggable = true;
    Add(8)->Draggable = true;
    Lay();
    in.Move(150, 60);
    in.Press();
    in.Move(150, 70);
    ASSERT_EQ(in.Screen.mDragSource, list);
    EXPECT_EQ(list->mDragItem, row);
    delete row;
    EXPECT_EQ(list->mDragItem, nullptr);
    EXPECT_EQ(in.Screen.mDragSource, nullptr);
    in.Release();
    Lay();
    // A drag of a living item ends with its cancellation when dropped nowhere.
    in.Move(150, 60);
    in.Press();
    in.Move(150, 70);
    ASSERT_EQ(in.Screen.mDragSource, list);
    in.Move(600, 500);
    in.Release();
    EXPECT_EQ(log.back(), "cancelled 8");
    EXPECT_EQ(list->mDragItem, nullptr);

    // Dropped on a row of another list that accepts it: that row gets the drop at its own point and
    // the dragged row learns where it went.
    auto* other = new GuiList("other", nullptr, {400, 50, 600, 150}, nullptr);
    in.Screen.mChildren->Attach(other);
    auto* target = new Row(20, 30, &log);
    target->Accepts = true;
    other->AddItem(target);
    other->RefreshTree();
    in.Move(150, 60);
    in.Press();
    in.Move(150, 70);
    in.Move(450, 65);
    EXPECT_TRUE(in.Screen.mDropAccepted);
    in.Release();
    EXPECT_EQ(log[log.size() - 2], "drop 8 on 20 at 15");
    EXPECT_EQ(log.back(), "dropped 8 on other");
}

TEST_F(ListTest, ThousandsOfItemsScrollToAnyOfThem)
{
    for (int k = 0; k < 5000; ++k)
        Add(k, 20);
    Lay();
    EXPECT_EQ(list->mMaxScroll, 5000 * 20 - 100.0f);
    list->mGlideSpeed = 0;
    list->Item(4321)->ScrollIntoView();
    Lay();
    EXPECT_EQ(list->Item(4321)->mRect.Bottom, 150.0f);
    EXPECT_EQ(list->ItemAt({10, 95}), list->Item(4321));
}

}  // namespace
