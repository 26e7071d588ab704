/*
 * Records the calls that widgets and a screen receive as text lines in one journal, so a test can
 * compare the whole order in which an event was routed. ScreenTest clears the journal and
 * activates a new screen before each test. Its helpers build one event and hand it straight to
 * HandleEvent, without a queue. The probes append their lines as they are called, and Take returns
 * and empties the journal, so each step of a test sees just its own lines.
 */
#pragma once
// Widgets and a screen that record what reaches them, for the routing tests of the widget base and
// the game-screen base (no device: batches exist in memory only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newgui/screen/gs_base.h"
#include "newgui/widget/gui_widget.h"

// Every call that reaches a probe, as "name:call" lines in one shared journal.
inline std::vector<std::string>& Journal()
{
    // Made on first use and shared by each file that includes this header, because the function is
    // inline. It outlives a single test, so the fixture has to clear it.
    static std::vector<std::string> j;
    return j;
}

// Logs the calls and gives replies the test sets through Answer, Draggable and Accepts. Layouts
// are counted and AcceptDrop leaves no trace, so neither appears in a compared journal.
class ProbeWidget : public GuiWidget {
public:
    ProbeWidget(const char* name, GuiWidget* parent, const GuiRect& r, GuiEventTarget* listener = nullptr)
        : GuiWidget(name, parent, r, listener)
    { }
    void Log(const std::string& call) { Journal().push_back(std::string(mName.Text()) + ":" + call); }

    bool OnMouseEnter() override
    {
        Log("enter");
        return false;
    }
    bool OnMouseLeave() override
    {
        Log("leave");
        return false;
    }
    bool OnMouseMove(GuiPoint p, int) override
    {
        LastPoint = p;
        Log("move");
        return false;
    }
    bool OnPress(GuiPoint p, uint32_t code, int) override
    {
        LastPoint = p;
        Log("press" + std::to_string(code));
        return Answer;
    }
    bool OnRelease(GuiPoint, uint32_t code, int) override
    {
        Log("release" + std::to_string(code));
        return Answer;
    }
    bool OnChar(uint32_t code) override
    {
        Log("char" + std::to_string(code));
        return true;
    }
    bool OnDoubleClick(GuiPoint, uint32_t code, int) override
    {
        Log("double" + std::to_string(code));
        return true;
    }
    bool OnWheel(int, GuiPoint d, int) override
    {
        // Logs the vertical step cut to a whole number: -120 gives "wheel-120".
        Log("wheel" + std::to_string(int(d.Y)));
        return true;
    }
    bool OnNotify(GuiObject*, int id, intptr_t) override
    {
        Log("notify" + std::to_string(id));
        return true;
    }
    void OnUpdate(float, bool before) override
    {
        // The call with before unset stays silent, so an update that makes both calls leaves one
        // line.
        if (before)
            Log("update");
    }
    void DrawSelf(int layer) override
    {
        // One line per drawing, however many layers are asked for.
        if (layer == 0)
            Log("draw");
    }
    void OnParentLayout() override
    {
        ++Layouts;
        GuiWidget::OnParentLayout();
    }
    bool QueryDrag(GuiPoint, intptr_t& payload, int&, GuiCursor*&, intptr_t&, intptr_t&) override
    {
        Log("query");
        // Set even when the answer is no; a completed drag shows the value again as "drop42".
        payload = 42;
        return Draggable;
    }
    bool AcceptDrop(GuiWidget*, intptr_t, GuiPoint, GuiCursor*&) override { return Accepts; }
    void Drop(GuiWidget*, intptr_t payload, GuiPoint) override { Log("drop" + std::to_string(payload)); }
    void OnDropped(GuiWidget* target) override { Log(std::string("dropped on ") + target->mName.Text()); }
    void OnDragCancelled() override { Log("cancelled"); }

    bool Answer = false;
    bool Draggable = false;
    bool Accepts = false;
    int Layouts = 0;
    GuiPoint LastPoint;
};

class ProbeScreen : public GSBase {
public:
    explicit ProbeScreen(GuiEventQueue* q = nullptr) : GSBase(q, "probe")
    {
        // The size is set by hand, as there is no window to take it from.
        mWidth = 800;
        mHeight = 600;
    }
    bool OnPress(GuiPoint, uint32_t code, int) override
    {
        Journal().push_back("screen:press" + std::to_string(code));
        // The screen reports presses as handled, but characters and releases as not handled.
        return true;
    }
    bool OnChar(uint32_t code) override
    {
        Journal().push_back("screen:char" + std::to_string(code));
        return false;
    }
    bool OnRelease(GuiPoint, uint32_t code, int) override
    {
        Journal().push_back("screen:release" + std::to_string(code));
        return false;
    }
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Journal().clear();
        Screen = new ProbeScreen;
        Screen->Activate(false);
        Screen->SetCursor(0);
    }
    void TearDown() override
    {
        // Deleting the active screen must also reset CurrentScreen, or the next test would start
        // with a dangling pointer.
        delete Screen;
        EXPECT_EQ(CurrentScreen, nullptr);
    }
    ProbeWidget* TopLevel(const char* name, const GuiRect& r)
    {
        auto* w = new ProbeWidget(name, nullptr, r);
        Screen->mChildren->Attach(w);
        return w;
    }
    bool Send(const GuiEvent& e) { return Screen->HandleEvent(e); }
    bool MoveTo(float x, float y)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, 0);
        return Send(e);
    }
    // Carries no position, so a test calls MoveTo first to choose the widget under the pointer.
    bool Press(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitPress(code, mods);
        return Send(e);
    }
    bool Release(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitRelease(code, mods);
        return Send(e);
    }
    bool Char(uint32_t code)
    {
        GuiEvent e;
        e.InitChar(code);
        return Send(e);
    }
    // The journal since the last call, cleared.
    std::vector<std::string> Take()
    {
        // Copied before the clear, so the caller's lines survive it.
        std::vector<std::string> j = Journal();
        Journal().clear();
        return j;
    }
    using Lines = std::vector<std::string>;

    ProbeScreen* Screen = nullptr;
};
