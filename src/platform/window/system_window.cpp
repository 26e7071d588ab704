/*
 * Wraps SDL windows in objects that pass messages to the procedure of their window class. Two
 * tables carry this: procedures by class name, and live windows by SDL id, where a window stays
 * from Create until Destroy or its destructor. StartWindowSystem has to succeed first, since class
 * registration, window creation and the cursor shapes check VideoStarted and fail or do nothing
 * without it. Mouse points go from client pixels to picture pixels and back through ScalePoint.
 */
#include "platform/window/system_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/window/sdl_message_source.h"

namespace {

std::map<std::string, WindowProcedure>& Classes()
{
    static std::map<std::string, WindowProcedure> classes;
    return classes;
}

// Every live window by its SDL id, so that events can be routed to their window.
std::map<uint32_t, SystemWindow*>& Windows()
{
    // The map holds plain pointers and owns no window, so an entry has to go before its object
    // does; Destroy and the destructor both erase it.
    static std::map<uint32_t, SystemWindow*> windows;
    return windows;
}

bool VideoStarted = false;
SDL_Cursor* WaitCursor = nullptr;
SDL_Cursor* ArrowCursor = nullptr;

bool TryVideoDriver(const char* driver)
{
    // SDL_VideoInit takes the driver by name and is not counted by SDL's subsystem bookkeeping,
    // which matters when StopWindowSystem shuts video down.
    if (SDL_VideoInit(driver) == 0)
        return true;
    return false;
}

}  // namespace

bool StartWindowSystem(bool hidden)
{
    if (VideoStarted)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    // Keep SDL from minimizing a full-screen window that loses the focus; the game handles focus
    // changes on its own.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A start that is not hidden gets no fallback: on failure VideoStarted stays false, and a
    // later call tries everything again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        VideoStarted = true;
    } else if (hidden) {
        // A hidden window needs no display: the display-less drivers serve the dedicated server on
        // a machine without one.
        VideoStarted = TryVideoDriver("offscreen") || TryVideoDriver("dummy");
    }
    // Keep the OpenGL library loaded for the whole run. SDL would unload it with the last GL window;
    // its drivers keep allocations that no unload frees, which then show as leaks of code that is
    // gone. A hidden window never draws and needs no library.
    if (VideoStarted && !hidden)
        SDL_GL_LoadLibrary(nullptr);
    // SDL sends text-input events only while text input is on, and the typed characters of a key
    // press come from those events.
    if (VideoStarted)
        SDL_StartTextInput();
    return VideoStarted;
}

void StopWindowSystem()
{
    if (!VideoStarted)
        return;
    if (WaitCursor)
        SDL_FreeCursor(WaitCursor);
    if (ArrowCursor)
        SDL_FreeCursor(ArrowCursor);
    // Cleared so that the next SetWaitCursor or SetArrowCursor after a restart creates a cursor
    // instead of using a freed one.
    WaitCursor = ArrowCursor = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Needed for a driver started by TryVideoDriver, which SDL_QuitSubSystem does not count and so
    // leaves running. After a normal start video is already down here and the call does nothing.
    SDL_VideoQuit();
    VideoStarted = false;
}

bool GetDesktopMetrics(DesktopMetrics& out)
{
    out = DesktopMetrics{};
    if (!VideoStarted)
        return false;
    SDL_Rect work{};
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    out.ScreenWidth = mode.w;
    out.ScreenHeight = mode.h;
    // When the usable area is unknown or empty, the whole screen serves as the work area, with its
    // origin left at 0, 0.
    if (SDL_GetDisplayUsableBounds(0, &work) == 0 && work.w > 0 && work.h > 0) {
        out.WorkX = work.x;
        out.WorkY = work.y;
        out.WorkWidth = work.w;
        out.WorkHeight = work.h;
    } else {
        out.WorkWidth = mode.w;
        out.WorkHeight = mode.h;
    }
    return true;
}

bool RegisterWindowClass(const char* className, WindowProcedure procedure)
{
    if (!className || !*className || !procedure)
        return false;
    if (!VideoStarted)
        return false;
    // The map copies the name, so the caller's string need not outlive the call. Windows that
    // already exist keep their old procedure, because Create copies the pointer into the window.
    Classes()[className] = procedure;
    return true;
}

int64_t DefaultWindowProcedure(SystemWindow* window, uint32_t message, uint64_t, int64_t)
{
    // Destroy sends msg::Destroy before it returns, so the window's procedure is entered again
    // while it is still handling the close message.
    if (message == msg::Close && window)
        window->Destroy();
    return 0;
}

SystemWindow* SystemWindow::Create(const char* className, const char* title, WindowStyle style, int x, int y, int width,
                                   int height, bool visible)
{
    if (!VideoStarted || !className)
        return nullptr;
    auto cls = Classes().find(className);
    if (cls == Classes().end())
        return nullptr;
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;

    Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    switch (style) {
    case WindowStyle::FullScreen: flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP; break;
    case WindowStyle::Overlapped: flags |= SDL_WINDOW_RESIZABLE; break;
    case WindowStyle::PopupBorder: break;
    }
    SDL_Window* handle = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    if (!handle)
        return nullptr;

    auto* w = new SystemWindow();
    w->Handle = handle;
    w->Id = SDL_GetWindowID(handle);
    w->Procedure = cls->second;
    Windows()[w->Id] = w;
    return w;
}

// Unlike Destroy, this sends no message to the procedure. After Destroy the handle is null and
// nothing is left to do.
SystemWindow::~SystemWindow()
{
    if (Handle) {
        Windows().erase(Id);
        SDL_DestroyWindow(Handle);
        Handle = nullptr;
    }
}

int64_t SystemWindow::Send(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (!Handle || !Procedure)
        return 0;
    return Procedure(this, message, wParam, lParam);
}

void SystemWindow::Destroy()
{
    if (!Handle)
        return;
    // Sent while Handle is still set, so the procedure can still use the window. Once Handle is
    // null, Send answers 0 without calling the procedure.
    Send(msg::Destroy);
    Windows().erase(Id);
    SDL_DestroyWindow(Handle);
    Handle = nullptr;
}

void SystemWindow::Show()
{
    if (Handle)
        SDL_ShowWindow(Handle);
}

void SystemWindow::Hide()
{
    if (Handle)
        SDL_HideWindow(Handle);
}

bool SystemWindow::Visible() const { return Handle && (SDL_GetWindowFlags(Handle) & SDL_WINDOW_SHOWN) != 0; }

void SystemWindow::Focus()
{
    if (!Handle)
        return;
    SDL_RaiseWindow(Handle);
    SDL_SetWindowInputFocus(Handle);
}

// Handle is tested first because SDL returns null when none of the program's windows has the
// focus, and a destroyed window's null handle would match that.
bool SystemWindow::IsActive() const { return Handle && SDL_GetKeyboardFocus() == Handle; }

void SystemWindow::SetTitle(const char* title)
{
    if (Handle)
        SDL_SetWindowTitle(Handle, title ? title : "");
}

void ScalePoint(int& x, int& y, int fromWidth, int fromHeight, int toWidth, int toHeight)
{
    if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0)
        return;
    // From 1600 to 800 wide, 1599 becomes 1599.5 * 0.5 = 799.75, so 799. The point -1 becomes
    // -0.25, which floors to -1, where plain truncation would give 0 and move it inside.
    auto scale = [](int v, int from, int to) {
        // The pixel whose centre (v + 0.5) lands in, floored so that negative points stay outside.
        return int(std::floor((double(v) + 0.5) * double(to) / double(from)));
    };
    x = scale(x, fromWidth, toWidth);
    y = scale(y, fromHeight, toHeight);
}

void FitSize(int width, int height, int maxWidth, int maxHeight, int& fitWidth, int& fitHeight)
{
    fitWidth = width;
    fitHeight = height;
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight))
        return;
    // The smaller ratio makes both sides fit: 1600 x 1200 into 1280 x 600 gives min(0.8, 0.5), so
    // 800 x 600. The clamp keeps a very flat picture visible: 4000 x 1 into 1000 x 1000 would
    // otherwise get a height of 0.
    const double scale = std::min(double(maxWidth) / width, double(maxHeight) / height);
    fitWidth = std::clamp(int(std::floor(width * scale)), 1, maxWidth);
    fitHeight = std::clamp(int(std::floor(height * scale)), 1, maxHeight);
}

void SystemWindow::SetBackBufferSize(int width, int height)
{
    BackBufferWidth = width;
    BackBufferHeight = height;
}

void SystemWindow::ClientToBackBuffer(int& x, int& y) const
{
    int w = 0, h = 0;
    // Asked anew on each call, so a resize counts at once. A destroyed window reports 0 x 0, which
    // makes ScalePoint leave the point alone.
    GetClientSize(w, h);
    ScalePoint(x, y, w, h, BackBufferWidth, BackBufferHeight);
}

void SystemWindow::BackBufferToClient(int& x, int& y) const
{
    int w = 0, h = 0;
    GetClientSize(w, h);
    // A round trip need not return the same point when the sizes differ: client x 0 of 1600 is
    // picture x 0 of 800, which comes back as 1.
    ScalePoint(x, y, BackBufferWidth, BackBufferHeight, w, h);
}

void SystemWindow::GetClientSize(int& width, int& height) const
{
    width = height = 0;
    if (Handle)
        SDL_GetWindowSize(Handle, &width, &height);
}

void SystemWindow::GetOuterSize(int& width, int& height) const
{
    GetClientSize(width, height);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (Handle && SDL_GetWindowBordersSize(Handle, &top, &left, &bottom, &right) == 0) {
        width += left + right;
        height += top + bottom;
    }
}

void SystemWindow::MoveOuter(int x, int y, int width, int height)
{
    if (!Handle)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(Handle, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    // SDL sizes and places the client area, so the frame is taken off first. An outer 800 x 600 at
    // (100, 50) with borders of 8 left, right and bottom and 31 on top becomes a client area of
    // 784 x 561 at (108, 81).
    int cw = width - left - right, ch = height - top - bottom;
    SDL_SetWindowSize(Handle, cw < 1 ? 1 : cw, ch < 1 ? 1 : ch);
    SDL_SetWindowPosition(Handle, x + left, y + top);
}

void SystemWindow::ClientToScreen(int& x, int& y) const
{
    int wx = 0, wy = 0;
    if (Handle)
        SDL_GetWindowPosition(Handle, &wx, &wy);
    x += wx;
    y += wy;
}

void SystemWindow::ScreenToClient(int& x, int& y) const
{
    int wx = 0, wy = 0;
    if (Handle)
        SDL_GetWindowPosition(Handle, &wx, &wy);
    x -= wx;
    y -= wy;
}

void ShowSystemCursor(bool show)
{
    if (VideoStarted)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetWaitCursor()
{
    if (!VideoStarted)
        return;
    // Created on first use and kept until StopWindowSystem. If creation fails, the pointer keeps
    // its shape and the next call tries again.
    if (!WaitCursor)
        WaitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (WaitCursor)
        SDL_SetCursor(WaitCursor);
}

void SetArrowCursor()
{
    if (!VideoStarted)
        return;
    if (!ArrowCursor)
        ArrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (ArrowCursor)
        SDL_SetCursor(ArrowCursor);
}

void GetCursorScreenPos(int& x, int& y)
{
    x = y = 0;
    if (VideoStarted)
        SDL_GetGlobalMouseState(&x, &y);
}

HeldInput GetHeldInput()
{
    HeldInput h;
    if (!VideoStarted)
        return h;
    const uint16_t mods = TranslatedModifiers();
    // Each of these masks covers the left and the right key, so either one sets the flag.
    h.Shift = (mods & KMOD_SHIFT) != 0;
    h.Ctrl = (mods & KMOD_CTRL) != 0;
    h.Alt = (mods & KMOD_ALT) != 0;
    const uint32_t buttons = TranslatedButtons();
    h.LeftButton = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    h.RightButton = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    return h;
}

void SetCursorClientPos(SystemWindow* window, int x, int y)
{
    if (window && window->Native())
        SDL_WarpMouseInWindow(window->Native(), x, y);
}

SystemWindow* ActiveWindow()
{
    if (!VideoStarted)
        return nullptr;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (!focus)
        return nullptr;
    // Looked up by id, so a focused SDL window that Create did not make yields null.
    auto it = Windows().find(SDL_GetWindowID(focus));
    return it == Windows().end() ? nullptr : it->second;
}

SystemWindow* FindSystemWindow(uint32_t id)
{
    // find, unlike the index operator, adds no empty entry for an unknown id. An event still
    // queued for a window that has since been destroyed gets null here.
    auto it = Windows().find(id);
    return it == Windows().end() ? nullptr : it->second;
}
