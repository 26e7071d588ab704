#include "platform/window/message_source.h"

#include <cstring>

#include "platform/window/system_window.h"

bool MessageSource::Wait(WindowMessage& out)
{
    if (Peek(out)) return true;
    return NextSystemMessage(out, true);
}

bool MessageSource::Peek(WindowMessage& out)
{
    if (!Posted.empty()) {
        out = Posted.front();
        Posted.pop_front();
        return true;
    }
    return NextSystemMessage(out, false);
}

void MessageSource::Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    WindowMessage m;
    m.Message = message;
    m.WParam = wParam;
    m.LParam = lParam;
    Posted.push_back(m);
}

void MessageSource::Post(const WindowMessage& m) { Posted.push_back(m); }

void MessageSource::Translate(const WindowMessage& m)
{
    if (m.Message != msg::KeyDown && m.Message != msg::SysKeyDown) return;
    for (size_t i = 0; i < sizeof m.Text && m.Text[i] != 0; ++i)
        Post(msg::Char, uint64_t(uint8_t(m.Text[i])), m.LParam);
}

void MessageSource::MovePointer(SystemWindow* window, int x, int y) { SetCursorClientPos(window, x, y); }
