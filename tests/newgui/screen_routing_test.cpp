// The game-screen base's routing: hover and hit search, presses and releases, capture, focus and
// characters, hot keys, drag and drop, tooltips, the pointer's bounds, and widgets or screens deleted
// while events are handled.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "newgui/input/gui_event.h"
#include "newgui/screen/gui_cursor.h"
#include "newgui/screen/gui_screens.h"
#include "platform/window/window_message.h"

namespace {

TEST_F(ScreenTest, TheFrontmostDeepestWidgetUnderThePointerIsHovered)
{
    ProbeWidget* back = TopLevel("back", {0, 0, 400, 400});
    ProbeWidget* panel = TopLevel("panel", {100, 100, 300, 300});
    new ProbeWidget("inner", panel, {10, 10, 50, 50});
    ASSERT_EQ(Screen->mChildren->mHead, back);  // attached first: in front
    // "back" is in front and covers everything: it is found first.
    EXPECT_TRUE(MoveTo(120, 120));
    EXPECT_EQ(Screen->mHover, back);
    panel->BringToFront();
    // The pointer is at 20, 20 relative to the panel, inside "inner", which spans 10 to 50 there.
    // At 200, 200 it is at 100, 100 in the panel, which only the panel covers.
    MoveTo(120, 120);
    EXPECT_STREQ(Screen->mHover->mName.Text(), "inner");
    MoveTo(200, 200);
    EXPECT_EQ(Screen->mHover, panel) << "a parent is found when none of its children is";
    MoveTo(350, 350);
    EXPECT_EQ(Screen->mHover, back);
    MoveTo(500, 500);
    EXPECT_EQ(Screen->mHover, nullptr);
    EXPECT_EQ(Take(), (Lines{"back:enter", "back:move", "back:leave", "inner:enter", "inner:move", "inner:leave",
                             "panel:enter", "panel:move", "panel:leave", "back:enter", "back:move", "back:leave"}));
}

TEST_F(ScreenTest, PressesGoToTheHoverWidgetAndEmptySpaceClearsTheFocus)
{
    ProbeWidget* a = TopLevel("a", {0, 0, 100, 100});
    ProbeWidget* field = TopLevel("field", {200, 0, 300, 100});
    field->SetFlags(GuiFlagFocusOnPress, GuiFlagFocusOnPress);
    MoveTo(250, 50);
    EXPECT_TRUE(Press(1)) << "consumed although the widget answered false";
    EXPECT_EQ(Screen->mFocus, field);
    // The pointer's 250 less the widget's left edge of 200.
    EXPECT_EQ(field->LastPoint.X, 50) << "positions are relative to the widget";
    Release(1);
    Take();
    EXPECT_TRUE(Char('x'));
    EXPECT_EQ(Take(), (Lines{"field:char120"}));
    MoveTo(500, 500);
    Take();
    EXPECT_TRUE(Press(1)) << "the screen's own handler answers";
    // A press that hits no widget takes the focus away, and the widget's own flag has to follow
    // the screen's pointer. The character sent afterwards therefore has no widget to go to and
    // ends at the screen.
    EXPECT_EQ(Screen->mFocus, nullptr);
    EXPECT_EQ(field->mFlags & GuiFlagFocus, 0);
    EXPECT_EQ(Take(), (Lines{"screen:press1"}));
    EXPECT_FALSE(Char('x'));
    EXPECT_EQ(Take(), (Lines{"screen:char120"}));
    (void)a;
}

TEST_F(ScreenTest, ACapturingWidgetGetsButtonsWhereverThePointerIs)
{
    ProbeWidget* a = TopLevel("a", {0, 0, 100, 100});
    ProbeWidget* b = TopLevel("b", {200, 0, 300, 100});
    MoveTo(50, 50);
    a->SetCapture();
    Take();
    MoveTo(250, 50);
    // The pointer is over "b" now, but while "a" holds the capture the hover stays with it, so "b"
    // gets no enter and "a" no leave.
    EXPECT_EQ(Screen->mHover, a);
    Press(1);
    Release(1);
    GuiEvent wheel;
    wheel.InitWheel(1, 0, -120, 0);
    Send(wheel);
    EXPECT_EQ(Take(), (Lines{"a:move", "a:press1", "a:release1", "a:wheel-120"}));
    a->ReleaseCapture();
    // Giving up the capture searches again at the last position, 250, 50, without waiting for
    // another mouse move.
    EXPECT_EQ(Screen->mHover, b);
    // A deleted capture widget leaves no capture behind.
    b->SetCapture();
    // The widget is both capture and hover here, so its deletion has to clear both pointers.
    // Nothing else lies at 250, 50, and the hover stays null until the pointer moves to "a".
    delete b;
    EXPECT_EQ(Screen->mCapture, nullptr);
    EXPECT_EQ(Screen->mHover, nullptr);
    MoveTo(50, 50);
    EXPECT_EQ(Screen->mHover, a);
}

TEST_F(ScreenTest, KeysReachHotKeysAndTheFocusAndNothingWithoutWidgetInput)
{
    ProbeWidget* first = TopLevel("first", {0, 0, 10, 10});
    ProbeWidget* second = TopLevel("second", {20, 0, 30, 10});
    ProbeWidget* any = TopLevel("any", {40, 0, 50, 10});
    ProbeWidget* focus = TopLevel("focus", {60, 0, 70, 10});
    Screen->RegisterHotKey('A', GuiModCtrl, first);
    // The same key and modifiers are registered twice on purpose: the later registration wins, and
    // the earlier one takes over again once "second" is unregistered.
    Screen->RegisterHotKey('A', GuiModCtrl, second);
    Screen->RegisterHotKey('B', 0, any);
    focus->SetFocus();
    for (ProbeWidget* p : {first, second, any, focus})
        p->Answer = true;
    Take();
    struct Case {
        bool press;
        uint32_t key;
        int mods;
        const char* reached;  // "" for none
    };
    // A hot key needs its own modifiers held but tolerates more: Ctrl+Shift+A still finds Ctrl+A,
    // and Alt+B finds the plain B. A without Ctrl matches no hot key and goes to the focus. The
    // release of C, which has no hot key, goes to the screen and not to the focus.
    const Case cases[] = {
        {true, 'A', GuiModCtrl, "second:press65"},
        {true, 'A', GuiModCtrl | GuiModShift, "second:press65"},
        {true, 'A', 0, "focus:press65"},
        {true, 'B', GuiModAlt, "any:press66"},
        {false, 'A', GuiModCtrl, "second:release65"},
        {false, 'C', 0, "screen:release67"},
    };
    for (const Case& c : cases) {
        c.press ? Press(c.key, c.mods) : Release(c.key, c.mods);
        const Lines got = Take();
        // Exactly one line per case shows that the event was not also passed on to a second
        // receiver.
        ASSERT_EQ(got.size(), 1u) << c.key << " " << c.mods;
        EXPECT_EQ(got[0], c.reached);
    }
    Screen->UnregisterHotKeys(second);
    Press('A', GuiModCtrl);
    EXPECT_EQ(Take(), (Lines{"first:press65"}));

    // With widget input off, both the hot key for B and the focused widget are passed over,
    // although both are still set, and the screen gets the events itself.
    Screen->mWidgetInput = 0;
    Press('B');
    Char('z');
    EXPECT_EQ(Take(), (Lines{"screen:press66", "screen:char122"}));
    Screen->mWidgetInput = 1;

    delete focus;
    EXPECT_EQ(Screen->mFocus, nullptr);
    Char('z');
    EXPECT_EQ(Take(), (Lines{"screen:char122"}));
}

TEST_F(ScreenTest, DragsStartAfterFivePixelsOnceAPressAndDropWhereAccepted)
{
    ProbeWidget* source = TopLevel("source", {0, 0, 100, 100});
    ProbeWidget* refuses = TopLevel("refuses", {200, 0, 300, 100});
    ProbeWidget* accepts = TopLevel("accepts", {400, 0, 500, 100});
    // The source is asked but refuses, which lets the test see the query without a drag starting.
    source->Draggable = false;
    accepts->Accepts = true;
    MoveTo(10, 10);
    Press(1);
    // 4.9 pixels from the press at 10, so the source is not asked yet. The next move, to 15, makes
    // it exactly 5 and the query comes.
    MoveTo(14.9f, 10);
    Take();
    MoveTo(15, 10);
    EXPECT_EQ(Take(), (Lines{"source:query", "source:move"}));
    source->Draggable = true;
    // The distance is now 30 pixels and the source would agree, but the refused query at 15 has
    // used up this press. A new press is needed before the source is asked again.
    MoveTo(40, 10);
    EXPECT_EQ(Screen->mDragSource, nullptr) << "one attempt per press";
    Release(1);

    Press(1);
    MoveTo(60, 10);
    ASSERT_EQ(Screen->mDragSource, source);
    EXPECT_EQ(Screen->mDragPayload, 42);
    MoveTo(250, 10);
    EXPECT_EQ(Screen->mDropAccepted, 0);
    Press(2);
    Release(2);
    EXPECT_EQ(Screen->mDragSource, source) << "the other button does not end the drag";
    Take();
    // Released over a widget that does not accept, so the source is told of the cancellation and
    // no widget gets a release.
    Release(1);
    EXPECT_EQ(Take(), (Lines{"source:cancelled"}));

    MoveTo(10, 10);
    Press(1);
    MoveTo(20, 10);
    MoveTo(450, 10);
    EXPECT_EQ(Screen->mDropAccepted, 1);
    Take();
    Release(1);
    // The target receives the payload first and the source is told afterwards, with the target's
    // name. No ordinary release is sent to either.
    EXPECT_EQ(Take(), (Lines{"accepts:drop42", "source:dropped on accepts"}));
    EXPECT_EQ(Screen->mDragSource, nullptr);

    // A source deleted during its drag ends the drag without being called.
    MoveTo(10, 10);
    Press(1);
    MoveTo(20, 10);
    ASSERT_EQ(Screen->mDragSource, source);
    delete source;
    EXPECT_EQ(Screen->mDragSource, nullptr);
    Take();
    Release(1);
    // Only the screen hears of the release: the drag is over and no widget is left at 20, 10.
    EXPECT_EQ(Take(), (Lines{"screen:release1"}));
    (void)refuses;
}

TEST_F(ScreenTest, TooltipsAreDueFromTheDelayUntilTheEnd)
{
    ProbeWidget* w = TopLevel("w", {0, 0, 100, 100});
    ProbeWidget* v = TopLevel("v", {200, 0, 300, 100});
    w->mCaption = "Caption";
    w->mTooltip = "Long help";
    v->mCaption = "Other";
    MoveTo(10, 10);
    Screen->Update(0.89f);
    EXPECT_FALSE(Screen->TooltipDue());
    // The two steps add up to 0.9 seconds, at which the tooltip becomes due. After 15.6 more, 16.5
    // in all, it still is; another 0.1 ends it.
    Screen->Update(0.01f);
    EXPECT_TRUE(Screen->TooltipDue());
    EXPECT_STREQ(Screen->mTooltipText.Text(), "Caption");
    Screen->Update(15.6f);
    EXPECT_TRUE(Screen->TooltipDue());
    Screen->Update(0.1f);
    EXPECT_FALSE(Screen->TooltipDue());
    MoveTo(250, 10);
    MoveTo(10, 10);
    Screen->Update(0.95f);
    EXPECT_TRUE(Screen->TooltipDue()) << "coming back starts the timing again";

    Screen->SetTooltipMode(2);
    MoveTo(11, 10);
    // This mode joins caption and tooltip with an empty line between them. Where one of the two is
    // missing, the other stands alone with no separator, as "v" shows in both ways below.
    EXPECT_STREQ(Screen->mTooltipText.Text(), "Caption\n\nLong help");
    MoveTo(250, 10);
    EXPECT_STREQ(Screen->mTooltipText.Text(), "Other");
    v->mCaption = "";
    v->mTooltip = "Help alone";
    MoveTo(251, 10);
    EXPECT_STREQ(Screen->mTooltipText.Text(), "Help alone") << "no empty lines above a tooltip without a caption";
    Screen->SetTooltipMode(0);
    // One second is past the 0.9 second delay, so it is the mode and not the timing that keeps the
    // tooltip away.
    Screen->Update(1.0f);
    EXPECT_FALSE(Screen->TooltipDue());
}

TEST_F(ScreenTest, ThePointerStaysOnTheScreenAndAHiddenCursorFreezesHover)
{
    ProbeWidget* w = TopLevel("w", {0, 500, 100, 600});
    // Both coordinates are out of range: -5 becomes 0 and 700 becomes 599, the last row of a
    // screen 600 high. That row is still inside "w", and the hover is found without a mouse event.
    Screen->SetMousePos({-5, 700});
    EXPECT_EQ(Screen->mMouse.X, 0);
    EXPECT_EQ(Screen->mMouse.Y, 599);
    EXPECT_EQ(Screen->mHover, w);
    Screen->HideCursor();
    Take();
    MoveTo(500, 500);
    EXPECT_EQ(Screen->mHover, w);
    EXPECT_TRUE(Take().empty());
    Screen->ShowCursor();
    // No time passes, yet the update searches again. The hover can only become null if the move to
    // 500, 500 was remembered while the cursor was hidden, because the old position lies in "w".
    Screen->Update(0.0f);
    EXPECT_EQ(Screen->mHover, nullptr);
}

TEST_F(ScreenTest, AHiddenWidgetIsHoveredButItsPressesAreSwallowed)
{
    ProbeWidget* w = TopLevel("w", {0, 0, 100, 100});
    w->SetVisible(false);
    MoveTo(10, 10);
    EXPECT_EQ(Screen->mHover, w);
    // The press counts as handled, but neither the widget nor the screen notes one, so nothing
    // behind a hidden widget receives it either.
    EXPECT_TRUE(Press(1));
    MoveTo(500, 10);
    EXPECT_EQ(Take(), (Lines{"w:enter", "w:move", "w:leave"}));
}

// A widget whose handler deletes its whole screen, as a menu button that switches screens does.
class ScreenKiller : public ProbeWidget {
public:
    using ProbeWidget::ProbeWidget;
    bool OnPress(GuiPoint, uint32_t, int) override
    {
        // The screen owns this widget through its children, so this deletes the widget too. No
        // member may be touched afterwards; the constant returned next needs none.
        delete Victim;
        return true;
    }
    GSBase* Victim = nullptr;
};

// Does without the fixture because the screen is deleted in mid-test. HandleEvent is still running
// on the screen when that happens, so after calling a widget it must not use the screen again
// before it knows that the screen still exists.
TEST(ScreenLifetime, AScreenDeletedByAWidgetsHandlerEndsTheEventSafely)
{
    auto* screen = new ProbeScreen;
    screen->Activate(false);
    screen->SetCursor(0);
    auto* killer = new ScreenKiller("killer", nullptr, {0, 0, 100, 100});
    killer->Victim = screen;
    screen->mChildren->Attach(killer);
    GuiEvent e;
    e.InitMouseMove({10, 10}, 0);
    // The move makes the killer the hover widget; without it the press would not reach the killer.
    screen->HandleEvent(e);
    e.InitPress(1, 0);
    EXPECT_TRUE(screen->HandleEvent(e));
    EXPECT_EQ(CurrentScreen, nullptr);
}

TEST_F(ScreenTest, EventsComeFromTheQueueAndDispatchNeedsAnActiveScreen)
{
    struct Queue : GuiEventQueue {
        // A fixed answer keeps the real keyboard's state out of the test.
        int GetModifiers() override { return 0; }
    } queue;
    Screen->mQueue = &queue;
    ProbeWidget* w = TopLevel("w", {0, 0, 100, 100});
    EXPECT_FALSE(Screen->ProcessEvent());
    // The last argument packs y into the upper 16 bits and x into the lower: (20 << 16) | 10 is
    // the point 10, 20, inside "w".
    queue.GuiTranslateMessage(0x200, 0, (20 << 16) | 10);
    EXPECT_TRUE(Screen->ProcessEvent());
    EXPECT_EQ(Screen->mHover, w);

    GuiEvent note;
    note.InitNotify(nullptr, 4300, 0);
    Take();
    EXPECT_EQ(Screen->Dispatch(note, true), 1);
    Screen->Deactivate(false);
    EXPECT_EQ(CurrentScreen, nullptr);
    // The inactive screen returns 0 and passes nothing on, so the list below holds one
    // notification although two were dispatched.
    EXPECT_EQ(Screen->Dispatch(note, true), 0);
    EXPECT_EQ(Take(), (Lines{"w:notify4300"}));
}

}  // namespace

namespace {

TEST_F(ScreenTest, TheGameDrivesTheCurrentScreenThroughItsScreenInterface)
{
    struct Queue : GuiEventQueue {
        int GetModifiers() override { return GuiModShift; }
    } queue;
    Screen->mQueue = &queue;
    ProbeWidget* w = TopLevel("w", {0, 0, 100, 100});
    w->Answer = true;
    GuiScreenFactory factory;
    GameScreen* view = factory.CurrentScreen();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, Screen->GameView());
    EXPECT_TRUE(view->OnWindowMessage(msg::MouseMove, 0, MakePointParam(20, 30)));
    EXPECT_TRUE(view->OnWindowMessage(msg::LButtonDown, 0, 0));
    EXPECT_FALSE(view->OnWindowMessage(msg::SetFocus, 0, 0)) << "a message that makes no event";
    // The button message carried position 0, yet the last point is still the one from the move:
    // presses use the remembered pointer, not the coordinates in their own message.
    EXPECT_EQ(w->LastPoint.X, 20);
    view->Update(0.5f);
    EXPECT_EQ(Take(), (Lines{"w:enter", "w:move", "w:press1", "w:update"}));
    // No maker is registered for this number here, so the factory has nothing to return.
    EXPECT_EQ(factory.CreateScreen(1), nullptr);
    EXPECT_EQ(factory.CreateNamedScreen("GSGalaxy"), nullptr);

    // Closing a screen deletes it; the factory then has no current screen.
    view->Close();
    // Close has deleted the object, so the fixture's pointer must not be used or deleted again.
    Screen = nullptr;
    EXPECT_EQ(factory.CurrentScreen(), nullptr);
    Screen = new ProbeScreen;  // for the fixture's tear-down
}

TEST(GuiCursorTable, InsertsAtClampedPositionsAndErasesWithinTheTable)
{
    // The table is shared by the whole process, so earlier tests may have left records in it.
    GuiCursorTable::Clear();
    EXPECT_EQ(GuiCursorTable::Insert(GuiCursor{nullptr, 1, 1, 0, 0, 1}), 0);
    EXPECT_EQ(GuiCursorTable::Insert(GuiCursor{nullptr, 2, 2, 0, 0, 2}, 99), 1);
    // Inserting at 0 moves the others back, giving the colours 3, 1, 2. The 99 above was clamped
    // to the end, index 1 at that time.
    EXPECT_EQ(GuiCursorTable::Insert(GuiCursor{nullptr, 3, 3, 0, 0, 3}, 0), 0);
    EXPECT_EQ(GuiCursorTable::At(0)->Colour, 3u);
    EXPECT_EQ(GuiCursorTable::At(2)->Colour, 2u);
    EXPECT_EQ(GuiCursorTable::At(3), nullptr);
    EXPECT_EQ(GuiCursorTable::At(-1), nullptr);
    // The count is cut to what is there: two records go and the first stays. A start beyond the
    // end, as in the next call, erases nothing.
    GuiCursorTable::Erase(1, 100);
    EXPECT_EQ(GuiCursorTable::Count(), 1);
    GuiCursorTable::Erase(5, 1);
    EXPECT_EQ(GuiCursorTable::Count(), 1);
    GuiCursorTable::Clear();
    EXPECT_EQ(GuiCursorTable::Count(), 0);

    // A screen whose cursor number names no record draws no cursor and does not fail.
    ProbeScreen screen;
    screen.Activate(false);
    screen.SetCursor(7);
    screen.PrepareFrame();
    screen.DrawAll();
}

}  // namespace

namespace {

// A widget whose handlers delete widgets of the screen (itself, a sibling, a parent) or take the
// capture, focus or a drag, as real handlers do when they close windows and switch panels.
class Saboteur : public GuiClickable {
public:
    Saboteur(const char* name, GuiWidget* parent, const GuiRect& r, std::vector<GuiWidget*>* pool, uint32_t* seed)
        : GuiClickable(0, name, parent, r, nullptr), Pool(pool), Seed(seed)
    {
        mFlags |= GuiFlagDraggable | GuiFlagFocusOnPress;
    }
    // A linear congruential generator on a seed shared by all widgets and the test loop, so a
    // round repeats exactly from its starting seed. The lowest 8 bits are dropped because they
    // repeat after short periods in such a generator.
    uint32_t Next()
    {
        *Seed = *Seed * 1664525u + 1013904223u;
        return *Seed >> 8;
    }
    // May delete the widget it runs on, directly or through a parent. Callers must therefore make
    // it their last step and touch no member after it. Five of the eight draws act; 5, 6 and 7 do
    // nothing.
    void Act()
    {
        switch (Next() % 8) {
        case 0:
            if (!Pool->empty())
                delete (*Pool)[Next() % Pool->size()];  // any widget of the tree, maybe this one
            return;
        case 1: SetCapture(); return;
        case 2: ReleaseCapture(); return;
        case 3: SetVisible(!IsVisible()); return;
        case 4: Close(false); return;
        default: return;
        }
    }
    bool OnMouseEnter() override
    {
        Act();
        return true;
    }
    bool OnPress(GuiPoint, uint32_t, int) override
    {
        Act();
        return true;
    }
    bool OnRelease(GuiPoint, uint32_t, int) override
    {
        Act();
        return true;
    }
    bool OnChar(uint32_t) override
    {
        Act();
        return true;
    }
    void OnDragCancelled() override { Act(); }
    void OnFlagsChanged(int bits) override
    {
        // The base class goes first because Act may leave no object to call it on. OnUpdate keeps
        // the same order.
        GuiClickable::OnFlagsChanged(bits);
        // The bits say what changed and mFlags holds the new state, so changed and now clear means
        // the focus was lost.
        if ((bits & GuiFlagFocus) && !(mFlags & GuiFlagFocus))
            Act();  // losing the focus
    }
    bool AcceptDrop(GuiWidget*, intptr_t, GuiPoint, GuiCursor*&) override { return (Next() & 1) != 0; }
    void Drop(GuiWidget*, intptr_t, GuiPoint) override { Act(); }
    void OnUpdate(float dt, bool before) override
    {
        GuiClickable::OnUpdate(dt, before);
        // The flag is tested first, so calls with it false draw no number. Of the others about one
        // in sixteen acts, which keeps the tree from vanishing too soon.
        if (before && Next() % 16 == 0)
            Act();
    }
    // Deleting a parent also deletes its children, and each takes itself out here. The pool thus
    // lists living widgets only, which case 0 of Act relies on when it picks one to delete.
    ~Saboteur() override { std::erase(*Pool, this); }

    // Belongs to the test and must outlive the widgets, as must the seed: the destructor still
    // writes to the pool.
    std::vector<GuiWidget*>* Pool;
    uint32_t* Seed;
};

TEST_F(ScreenTest, WidgetsDeletedWhileEventsAreHandledLeaveNothingDangling)
{
    for (uint32_t round = 0; round < 60; ++round) {
        uint32_t seed = 12345 + round;
        std::vector<GuiWidget*> pool;
        for (int i = 0; i < 4; ++i) {
            // Four columns 140 wide at steps of 150 leave gaps of 10, and the last ends at 590.
            // Pointer positions run to 639 and 319, so some moves hit empty space.
            auto* top = new Saboteur("top", nullptr, {float(i * 150), 0, float(i * 150 + 140), 300}, &pool, &seed);
            Screen->mChildren->Attach(top);
            pool.push_back(top);
            for (int j = 0; j < 3; ++j) {
                auto* child = new Saboteur("child", top, {10, float(j * 90), 130, float(j * 90 + 80)}, &pool, &seed);
                pool.push_back(child);
                pool.push_back(new Saboteur("leaf", child, {5, 5, 60, 40}, &pool, &seed));
            }
        }
        // Widgets are listed as top, child, leaf, child and so on, so index 3 is the second child
        // of the first column. It may be deleted at any step, and its hot key has to go with it.
        Screen->RegisterHotKey('K', 0, pool[3]);
        for (int step = 0; step < 400; ++step) {
            seed = seed * 1664525u + 1013904223u;
            const float x = float((seed >> 8) % 640), y = float((seed >> 16) % 320);
            switch ((seed >> 4) % 6) {
            case 0:
            case 1: MoveTo(x, y); break;
            // One value in three sends the hot key, the others mouse button 1 or 2.
            case 2: Press((seed >> 3) % 3 == 0 ? 'K' : 1 + (seed >> 5) % 2); break;
            case 3: Release(1 + (seed >> 5) % 2); break;
            case 4: Char('a'); break;
            default: Screen->Update(0.3f); break;
            }
        }
        Screen->mChildren->DeleteAll();
        // Each destructor removes its own entry, so an empty pool means that every widget of the
        // round was deleted.
        EXPECT_TRUE(pool.empty());
        EXPECT_EQ(Screen->mHover, nullptr);
        EXPECT_EQ(Screen->mCapture, nullptr);
        EXPECT_EQ(Screen->mFocus, nullptr);
        EXPECT_EQ(Screen->mDragSource, nullptr);
        EXPECT_TRUE(Screen->mHotKeys.empty());
    }
}

}  // namespace

namespace {

TEST_F(ScreenTest, TheScreenTakesTheMouseForItselfAndGivesItBack)
{
    ProbeWidget* w = TopLevel("w", {0, 0, 100, 100});
    w->Draggable = true;
    MoveTo(10, 10);
    Press(1);
    MoveTo(30, 10);
    ASSERT_EQ(Screen->mDragSource, w);
    // Capture is taken while the drag runs, so that one ReleaseMouse call has both to undo.
    w->SetCapture();
    Take();
    Screen->ReleaseMouse();
    EXPECT_EQ(Screen->mCapture, nullptr);
    EXPECT_EQ(Screen->mDragSource, nullptr);
    EXPECT_EQ(Screen->mHover, nullptr) << "widgets take no input while the screen uses the mouse";
    EXPECT_EQ(Take(), (Lines{"w:cancelled", "w:leave"}));
    // The pointer is still at 30, 10 over "w", but with the hover cleared the press finds no
    // widget. RefreshHover below brings the hover back without a move.
    Press(1);
    EXPECT_EQ(Take(), (Lines{"screen:press1"})) << "the press reaches the screen alone";
    Screen->RefreshHover();
    EXPECT_EQ(Screen->mHover, w);
}

// Claims both transitions, so activating or deactivating with true stops in GSOpening or GSClosing
// instead of finishing at once.
class TransitionScreen : public ProbeScreen {
public:
    bool HasOpeningTransition() override { return true; }
    bool HasClosingTransition() override { return true; }
};

TEST(ScreenActivation, TransitionsAndTheCurrentScreen)
{
    TransitionScreen a;
    ProbeScreen b;
    a.Activate(true);
    EXPECT_EQ(a.mState, GSOpening);
    EXPECT_EQ(CurrentScreen, &a);
    b.Activate(false);
    EXPECT_EQ(CurrentScreen, &b);
    EXPECT_EQ(a.mState, GSOpening) << "the screen that was current is not told";
    a.Deactivate(true);
    EXPECT_EQ(a.mState, GSClosing);
    // Deactivating a screen that is not current must leave the current one alone.
    EXPECT_EQ(CurrentScreen, &b);
    a.Activate(false);
    EXPECT_EQ(a.mState, GSActive);
    GuiEvent note;
    note.InitNotify(nullptr, 4500, 0);
    a.mInputOn = 0;
    EXPECT_EQ(a.Dispatch(note, false), 0) << "a screen takes notifications with input off, but answers none";
    b.Deactivate(false);
    a.Deactivate(false);
    EXPECT_EQ(CurrentScreen, nullptr);
}

}  // namespace
