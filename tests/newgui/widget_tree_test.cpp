// The widget base: the child list's order for drawing and dispatch, hidden and closed widgets,
// parents and layout, anchors by dotted paths, clickables, and texts by id.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"

namespace {

using Lines = std::vector<std::string>;

// Copies the journal and then empties it, so each expectation sees only what was logged since the
// previous Take. The journal outlives a single test, which is why tests that compare it clear it
// first.
Lines Take()
{
    Lines j = Journal();
    Journal().clear();
    return j;
}

TEST(GuiWidgetTree, TheFirstChildIsInFrontDrawnLastAndOfferedEventsFirst)
{
    Journal().clear();
    ProbeWidget root("root", nullptr, {0, 0, 100, 100});
    auto* a = new ProbeWidget("a", &root, {0, 0, 10, 10});
    new ProbeWidget("b", &root, {0, 0, 10, 10});
    new ProbeWidget("c", &root, {0, 0, 10, 10});
    // Drops whatever building the tree may have logged, leaving the drawing alone in the next
    // comparison.
    Take();
    root.Draw();
    // New children join at the tail, so the list reads a, b, c from the head. Drawing walks it
    // backwards after the parent, and a lands on top.
    EXPECT_EQ(Take(), (Lines{"root:draw", "c:draw", "b:draw", "a:draw"}));

    GuiEvent e;
    e.InitNotify(nullptr, 5000, 0);
    // With true the event goes to the whole tree, and the result counts the takers: the root and
    // three children make 4.
    EXPECT_EQ(root.Dispatch(e, true), 4);
    EXPECT_EQ(Take(), (Lines{"root:notify5000", "a:notify5000", "b:notify5000", "c:notify5000"}));
    root.SetEventMask(0);
    // With an empty mask the root no longer takes the event. With false the walk ends at the first
    // taker, so a alone logs it and the count is 1.
    EXPECT_EQ(root.Dispatch(e, false), 1);
    EXPECT_EQ(Take(), (Lines{"a:notify5000"}));

    // The widget is already the head here, so this is the edge case of relinking a node in front
    // of itself.
    a->BringToFront();
    EXPECT_EQ(root.mChildren->mHead, a);
    root.mChildren->FindByName("C")->BringToFront();
    EXPECT_STREQ(root.mChildren->mHead->mName.Text(), "c");
    // Bringing a child forward moves its existing link. A count other than 3 would mean it had
    // been lost or inserted twice.
    EXPECT_EQ(root.mChildren->mCount, 3);
}

TEST(GuiWidgetTree, HiddenWidgetsAreDrawnAndUpdatedButTakeOnlyNotifications)
{
    Journal().clear();
    ProbeWidget root("root", nullptr, {0, 0, 100, 100});
    auto* hidden = new ProbeWidget("hidden", &root, {0, 0, 10, 10});
    auto* closed = new ProbeWidget("closed", &root, {0, 0, 10, 10});
    auto* closing = new ProbeWidget("closing", &root, {0, 0, 10, 10});
    // Visibility and open state are separate: this widget stays open while invisible, whereas the
    // next two keep their visibility and change only their open state.
    hidden->SetVisible(false);
    closed->mOpenState = GuiClosed;
    closing->mOpenState = GuiClosing;
    Take();
    root.Update(0.1f);
    // Updating runs from the head and drawing from the tail, so the two survivors appear in
    // opposite orders. The closed widget is missing from both.
    EXPECT_EQ(Take(), (Lines{"root:update", "hidden:update", "closing:update"}));
    root.Draw();
    EXPECT_EQ(Take(), (Lines{"root:draw", "closing:draw", "hidden:draw"}));
    hidden->mDirty = closed->mDirty = closing->mDirty = 1;
    root.RefreshTree();
    EXPECT_EQ(hidden->mDirty, 0);
    EXPECT_EQ(closed->mDirty, 1) << "a closed widget is not refreshed";
    EXPECT_EQ(closing->mDirty, 0);

    GuiEvent press;
    press.InitPress(1, 0);
    // The events go straight to the widgets, so these results show each widget's own refusal and
    // not a parent's filtering. A closing widget refuses even the notification that a hidden one
    // accepts.
    EXPECT_FALSE(hidden->HandleEvent(press));
    EXPECT_FALSE(closing->HandleEvent(press));
    GuiEvent note;
    note.InitNotify(nullptr, 4200, 0);
    EXPECT_TRUE(hidden->HandleEvent(note));
    EXPECT_FALSE(closing->HandleEvent(note));
    EXPECT_EQ(Take(), (Lines{"hidden:notify4200"}));
}

TEST(GuiWidgetTree, ParentsLayOutTheirChildren)
{
    ProbeWidget root("root", nullptr, {10, 20, 200, 200});
    auto* child = new ProbeWidget("child", &root, {5, 5, 25, 15});
    // A child's rectangle is relative to its parent's corner: 10 + 5 = 15 and 20 + 5 = 25 for the
    // left and top, 10 + 25 = 35 and 20 + 15 = 35 for the right and bottom.
    EXPECT_EQ(child->mAbsRect, (GuiRect{15, 25, 35, 35}));
    const int layouts = child->Layouts;
    child->SetParent(&root);
    EXPECT_EQ(child->Layouts, layouts) << "the same parent: nothing happens";
    // The offset shifts the children without moving the parent, so the child's top goes from 25 to
    // 15. The later move by 1 adds to this offset and does not replace it.
    root.SetChildOffset({0, -10});
    EXPECT_EQ(child->mAbsRect, (GuiRect{15, 15, 35, 25}));
    root.MoveBy({1, 1});
    EXPECT_EQ(child->mAbsRect, (GuiRect{16, 16, 36, 26}));
    // Resizing keeps the top-left corner, so the right and bottom become 16 + 4 = 20.
    child->SetSize(4, 4);
    EXPECT_EQ(child->mAbsRect, (GuiRect{16, 16, 20, 20}));

    ProbeWidget other("other", nullptr, {100, 100, 150, 150});
    child->SetParent(&other);
    EXPECT_EQ(root.mChildren->mCount, 0);
    EXPECT_EQ(other.mChildren->mHead, child);
    // The relative corner 5, 5 and the size 4 survive the change of parent. The old parent's
    // offset does not come along: 100 + 5 = 105, and 105 + 4 = 109.
    EXPECT_EQ(child->mAbsRect, (GuiRect{105, 105, 109, 109}));
    // Detaching takes the child out of the list before the test deletes it, so the parent keeps no
    // pointer to it.
    child->SetParent(nullptr);
    EXPECT_EQ(other.mChildren->mCount, 0);
    delete child;
}

TEST_F(ScreenTest, AnchorsFollowDottedPathsIgnoringCase)
{
    ProbeWidget* panel = TopLevel("Panel", {100, 100, 300, 200});
    new ProbeWidget("Ok", panel, {10, 10, 30, 20});
    GuiPoint p;
    // The anchor is the centre of the named widget: x is (110 + 130) / 2 = 120 and y is (110 +
    // 120) / 2 = 115.
    Screen->FindAnchor("panel.ok", p);
    EXPECT_EQ(p.X, 120);
    EXPECT_EQ(p.Y, 115);
    Screen->FindAnchor("PANEL.nothing", p);
    EXPECT_EQ(p.X, 200) << "a missing second name gives the panel's centre";
    Screen->FindAnchor("nothing.ok", p);
    EXPECT_EQ(p.X, 400) << "a missing first name gives the screen's centre";
    Screen->FindAnchor(nullptr, p);
    EXPECT_EQ(p.Y, 300);
    // A path of 500 characters without a dot must be handled like any unknown name, whatever its
    // length.
    const std::string longPath(500, 'x');
    Screen->FindAnchor(longPath.c_str(), p);
    EXPECT_EQ(p.X, 400);
}

class CountingListener : public ProbeWidget {
public:
    CountingListener() : ProbeWidget("listener", nullptr, {0, 0, 1, 1}) { }
    bool OnNotify(GuiObject* sender, int id, intptr_t) override
    {
        if (id == GuiEv_Click)
            ++Clicks;
        if (id == GuiEv_RightClick)
            ++RightClicks;
        // The sender must be a heap-allocated GuiWidget when this is set. Counting comes first,
        // and the sender is not used after the delete.
        if (DeleteSender)
            delete static_cast<GuiWidget*>(sender);
        return true;
    }
    int Clicks = 0, RightClicks = 0;
    bool DeleteSender = false;
};

class ProbeClickable : public GuiClickable {
public:
    using GuiClickable::GuiClickable;
    void OnClick() override { ++OnClicks; }
    // Keeps every reported transition, so a test can tell the moment of the report from the moment
    // mVisualState changes.
    void OnVisualStateChanged(int from, int to) override { States.push_back({from, to}); }
    int OnClicks = 0;
    std::vector<std::pair<int, int>> States;
};

TEST_F(ScreenTest, ClickablesToggleClickOnHotKeysAndSurviveTheirListener)
{
    CountingListener listener;
    ProbeWidget* root = TopLevel("root", {0, 0, 100, 100});
    auto* toggle = new ProbeClickable(GuiClickable::KindToggle, "t", root, {0, 0, 10, 10}, &listener);
    GuiEvent press;
    press.InitPress(1, 0);
    EXPECT_TRUE(toggle->HandleEvent(press));
    EXPECT_EQ(toggle->mActive, 1);
    EXPECT_EQ(toggle->mVisualState, 2);
    EXPECT_TRUE(toggle->HandleEvent(press));
    EXPECT_EQ(toggle->mActive, 0);
    // The listener hears a click for switching on and another for switching off, so two presses
    // give 2.
    EXPECT_EQ(listener.Clicks, 2);
    EXPECT_EQ(toggle->OnClicks, 2);
    GuiEvent dbl;
    dbl.InitDoubleClick(2, 0);
    EXPECT_TRUE(toggle->HandleEvent(dbl));
    EXPECT_EQ(listener.RightClicks, 1);

    toggle->OnMouseEnter();
    EXPECT_EQ(toggle->States.back(), (std::pair<int, int>{1, 3})) << "reported at once";
    EXPECT_EQ(toggle->mVisualState, 1) << "stored at the next update";
    // Even an update of zero seconds applies the pending state, as it does not depend on elapsed
    // time. Hiding, below, sets state 0 without waiting for an update.
    toggle->Update(0.0f);
    EXPECT_EQ(toggle->mVisualState, 3);
    toggle->SetVisible(false);
    EXPECT_EQ(toggle->mVisualState, 0);
    toggle->SetVisible(true);

    auto* hot = new ProbeClickable(0, "hot", root, {0, 0, 10, 10}, &listener);
    hot->SetHotKey(13, GuiModCtrl);
    // A hot key matches when its own modifiers are among those held, so an extra Shift does no
    // harm, but Shift without Ctrl fails.
    EXPECT_EQ(Screen->FindHotKey(13, GuiModCtrl | GuiModShift), hot);
    EXPECT_EQ(Screen->FindHotKey(13, GuiModShift), nullptr);
    GuiEvent key;
    key.InitPress(13, GuiModCtrl | GuiModShift);
    EXPECT_TRUE(hot->HandleEvent(key));
    key.InitPress(13, GuiModShift);
    EXPECT_FALSE(hot->HandleEvent(key));
    EXPECT_EQ(hot->OnClicks, 1);
    hot->ClearHotKey();
    EXPECT_EQ(Screen->FindHotKey(13, GuiModCtrl), nullptr);

    // A listener that deletes the clickable it hears from (a close button closing its window).
    listener.DeleteSender = true;
    auto* closer = new ProbeClickable(0, "close", root, {0, 0, 10, 10}, &listener);
    // The widget is deleted inside this call, so the pointer dangles afterwards. The check that
    // follows therefore asks the parent's list by name.
    EXPECT_TRUE(closer->HandleEvent(press));
    EXPECT_EQ(root->mChildren->FindByName("close"), nullptr);
}

TEST(GuiTextIds, AMissingIdShowsItselfAndHasNoTooltip)
{
    TextTable.Clear();
    ProbeWidget w("w", nullptr, {0, 0, 1, 1});
    SetCaptionAndTooltip(&w, "mocap_NoSuchText");
    EXPECT_STREQ(w.mCaption.Text(), "mocap_NoSuchText");
    EXPECT_TRUE(w.mTooltip.Empty());
    // The raw lookup gives an empty text, so it is SetCaptionAndTooltip that falls back to showing
    // the id.
    EXPECT_TRUE(LookupText("mocap_NoSuchText").Empty());
    SetCaptionAndTooltip(&w, nullptr);
    EXPECT_TRUE(w.mCaption.Empty());
}

}  // namespace
