/*
 * Turns window messages into event records and keeps them in a fixed ring until the owner pops
 * them. Translation reads the modifier mask through a virtual call, fills a record with one of the
 * Init methods and pushes it, so a queue with another source of modifiers can reuse the rest. The
 * Init methods clear the record first, which keeps fields of an earlier event from showing through
 * when a record is reused.
 */
#include "newgui/input/gui_event.h"

#include "platform/window/system_window.h"
#include "platform/window/window_message.h"

int GuiNewNotifyId()
{
    // The first call returns 4112, the next 4113, so new ids stay clear of the fixed ones.
    static int next = GuiEv_OptionChanged + 1;
    return next++;
}

void GuiEvent::InitMouseMove(GuiPoint p, int modifiers)
{
    Clear();
    mType = GuiEvMouseMove;
    mModifiers = modifiers;
    mX = p.X;
    mY = p.Y;
}

void GuiEvent::InitPress(uint32_t code, int modifiers)
{
    Clear();
    mType = GuiEvPress;
    mModifiers = modifiers;
    mCode = code & 0xFF;
}

void GuiEvent::InitRelease(uint32_t code, int modifiers)
{
    Clear();
    mType = GuiEvRelease;
    mModifiers = modifiers;
    mCode = code & 0xFF;
}

void GuiEvent::InitDoubleClick(uint32_t code, int modifiers)
{
    Clear();
    mType = GuiEvDoubleClick;
    mModifiers = modifiers;
    mCode = code & 0xFF;
}

void GuiEvent::InitChar(uint32_t code)
{
    Clear();
    mType = GuiEvChar;
    mCode = code & 0xFF;
}

void GuiEvent::InitWheel(int kind, float dx, float dy, int modifiers)
{
    Clear();
    mType = GuiEvWheel;
    mWheelKind = kind;
    mX = dx;
    mY = dy;
    mModifiers = modifiers;
}

void GuiEvent::InitNotify(GuiObject* sender, int id, intptr_t data)
{
    Clear();
    mType = GuiEvNotify;
    mSender = sender;
    mNotifyId = id;
    mData = data;
}

int ModifierMaskOf(bool shift, bool ctrl, bool alt, bool physicalLeft, bool physicalRight, bool swapped)
{
    int m = 0;
    if (shift)
        m |= GuiModShift;
    if (ctrl)
        m |= GuiModCtrl;
    if (alt)
        m |= GuiModAlt;
    // With swapped buttons, Shift and the physical left button give 0x04 | 0x02 = 0x06.
    if (physicalLeft)
        m |= swapped ? GuiModRight : GuiModLeft;
    if (physicalRight)
        m |= swapped ? GuiModLeft : GuiModRight;
    return m;
}

int GetModifierState()
{
    const HeldInput h = GetHeldInput();
    return ModifierMaskOf(h.Shift, h.Ctrl, h.Alt, h.LeftButton, h.RightButton, h.ButtonsSwapped);
}

void GuiEventQueue::Push(const GuiEvent& e)
{
    // While there is room only the count grows. In a full ring the head moves on instead: with
    // head 3 it becomes 4, and the write index (4 + 63) % 64 = 3 is the slot of the event just
    // dropped.
    if (mCount < Capacity)
        ++mCount;
    else
        mHead = (mHead + 1) % Capacity;
    mEvents[(mHead + mCount - 1) % Capacity] = e;
}

bool GuiEventQueue::Pop(GuiEvent& out)
{
    if (mCount == 0) {
        out.mType = GuiEvNone;
        return false;
    }
    out = mEvents[mHead];
    mHead = (mHead + 1) % Capacity;
    --mCount;
    return true;
}

void GuiEventQueue::GuiTranslateMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    const int m = GetModifiers();
    GuiEvent e;
    switch (message) {
    case msg::KeyDown: e.InitPress(uint32_t(wParam & 0xFF), m); break;
    case msg::KeyUp: e.InitRelease(uint32_t(wParam & 0xFF), m); break;
    case msg::Char: e.InitChar(uint32_t(wParam & 0xFF)); break;
    case msg::MouseMove:
        // The coordinates are signed: a pointer held left of or above the window (a captured drag)
        // stays at that edge instead of jumping to the opposite one.
        e.InitMouseMove({float(PointParamX(lParam)), float(PointParamY(lParam))}, m);
        break;
    case msg::LButtonDown: e.InitPress(GuiButtonLeft, m); break;
    case msg::LButtonUp: e.InitRelease(GuiButtonLeft, m); break;
    case msg::LButtonDblClk: e.InitDoubleClick(GuiButtonLeft, m); break;
    case msg::RButtonDown: e.InitPress(GuiButtonRight, m); break;
    case msg::RButtonUp: e.InitRelease(GuiButtonRight, m); break;
    case msg::RButtonDblClk: e.InitDoubleClick(GuiButtonRight, m); break;
    // The turn is the signed high word of wParam, so 0xFF88 becomes -120; without the int16_t step
    // it would read as 65416.
    case msg::MouseWheel: e.InitWheel(1, 0.0f, float(int16_t(uint16_t((wParam >> 16) & 0xFFFF))), m); break;
    // Returning here keeps an empty record from being pushed and displacing a real event from a
    // full ring.
    default: return;
    }
    Push(e);
}
