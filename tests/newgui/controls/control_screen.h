#pragma once
// A screen of 800 x 600 for driving controls with synthetic input: events go through the screen's
// routing as translated window messages would, and a recorder listens to the notifications.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "newgui/input/gui_event.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/widget/gui_widget.h"

namespace ulvax::test {

class TestQueue : public GuiEventQueue {
public:
    int Modifiers = 0;
    int GetModifiers() override { return Modifiers; }
};

class ControlScreen : public GSBase {
public:
    explicit ControlScreen(TestQueue* queue) : GSBase(queue, "controls")
    {
        mWidth = 800;
        mHeight = 600;
        Activate(false);
        ShowCursor();
    }
};

// Notifications received: id, sender and data, in order.
class Recorder : public GuiEventTarget {
public:
    struct Note {
        int Id;
        GuiObject* Sender;
        intptr_t Data;
    };
    std::vector<Note> Notes;
    bool Answer = false;  // what the recorder answers to a notification

    bool HandleEvent(const GuiEvent& e) override
    {
        if (e.mType != GuiEvNotify)
            return false;
        Notes.push_back({e.mNotifyId, e.mSender, e.mData});
        return Answer;
    }
    int Dispatch(const GuiEvent& e, bool) override { return HandleEvent(e) ? 1 : 0; }
    int Count(int id) const
    {
        int n = 0;
        for (const Note& note : Notes)
            n += note.Id == id;
        return n;
    }
};

// Input through the screen.
class ScreenInput {
public:
    TestQueue Queue;
    ControlScreen Screen{&Queue};

    void Move(float x, float y)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, Queue.Modifiers);
        Send(e);
    }
    void Press(uint32_t code = GuiButtonLeft)
    {
        GuiEvent e;
        e.InitPress(code, Queue.Modifiers);
        Send(e);
    }
    void Release(uint32_t code = GuiButtonLeft)
    {
        GuiEvent e;
        e.InitRelease(code, Queue.Modifiers);
        Send(e);
    }
    void Click(float x, float y)
    {
        Move(x, y);
        Press();
        Release();
    }
    void Key(uint32_t code)
    {
        GuiEvent e;
        e.InitPress(code, Queue.Modifiers);
        Send(e);
        e.InitRelease(code, Queue.Modifiers);
        Send(e);
    }
    void Char(uint8_t c)
    {
        GuiEvent e;
        e.InitChar(c);
        Send(e);
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            Char(uint8_t(*p));
    }
    void Wheel(float delta)
    {
        GuiEvent e;
        e.InitWheel(1, 0, delta, Queue.Modifiers);
        Send(e);
    }
    void Frame(float dt) { Screen.Update(dt); }
    bool Send(const GuiEvent& e)
    {
        Queue.Push(e);
        return Screen.ProcessEvent();
    }
};

// A font without a texture whose every glyph is 10 pixels wide (the space 5) and whose lines are 20
// high: widths and wrapping come out in round numbers.
inline std::unique_ptr<GuiFont> MakeTestFont()
{
    std::vector<uint8_t> table(GuiFont::TableSize, 0);
    table[0] = 20;
    for (int c = 1; c < 256; ++c)
        table[3 + 17 * c] = c == ' ' ? 5 : 10;
    return std::make_unique<GuiFont>(nullptr, table.data(), int(table.size()), 1.0f);
}

}  // namespace ulvax::test
