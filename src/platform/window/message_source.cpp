/*
 * Lets a reader draw from two places, the mutex-guarded deque Posted and the derived source's
 * NextSystemMessage. Wait and Peek look at the deque before each system call. They hold no lock
 * during that call, so other threads can post while the reader blocks.
 */
#include "platform/window/message_source.h"

#include <cstring>

#include "platform/window/system_window.h"

bool MessageSource::TakePosted(WindowMessage& out)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Posted.empty())
        return false;
    out = Posted.front();
    Posted.pop_front();
    return true;
}

bool MessageSource::Wait(WindowMessage& out)
{
    for (;;) {
        if (TakePosted(out))
            return true;
        if (!NextSystemMessage(out, true))
            return false;
        if (out.Message != msg::Null)
            return true;
    }
}

bool MessageSource::Peek(WindowMessage& out)
{
    for (;;) {
        if (TakePosted(out))
            return true;
        if (!NextSystemMessage(out, false))
            return false;
        // A wake-up may sit ahead of real input, so Null means look again, not that nothing is
        // waiting.
        if (out.Message != msg::Null)
            return true;
    }
}

void MessageSource::Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    WindowMessage m;
    m.Message = message;
    m.WParam = wParam;
    m.LParam = lParam;
    Post(m);
}

void MessageSource::Post(const WindowMessage& m)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Posted.push_back(m);
    }
    // Waking must follow the push: woken earlier, the reader could find the deque empty and go
    // back to waiting.
    Wake();
}

bool MessageSource::CloseWaiting()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        for (const WindowMessage& m : Posted)
            if (m.Message == msg::Close || m.Message == msg::Quit)
                return true;
    }
    return SystemCloseWaiting();
}

size_t MessageSource::PostedCount() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Posted.size();
}

void MessageSource::Translate(const WindowMessage& m)
{
    if (m.Message != msg::KeyDown && m.Message != msg::SysKeyDown)
        return;
    // The uint8_t step keeps a negative char from sign-extending: byte 0xE9 becomes WParam 233.
    for (size_t i = 0; i < sizeof m.Text && m.Text[i] != 0; ++i)
        Post(msg::Char, uint64_t(uint8_t(m.Text[i])), m.LParam);
}

void MessageSource::MovePointer(SystemWindow* window, int x, int y)
{
    if (window)
        window->BackBufferToClient(x, y);
    SetCursorClientPos(window, x, y);
}
