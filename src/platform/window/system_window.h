#pragma once
// The program's windows on SDL2: a window class names the procedure that receives the window's
// messages; a window is created visible or hidden, full-screen style (borderless, on top) or
// windowed. Messages are delivered to the procedure by Dispatch (queued messages) or Send (at
// once). Destroying a window sends it the destroy message first.
#include <cstdint>

#include "platform/window/window_message.h"

struct SDL_Window;
class SystemWindow;

using WindowProcedure = int64_t (*)(SystemWindow* window, uint32_t message, uint64_t wParam, int64_t lParam);

enum class WindowStyle {
    FullScreen,  // borderless, topmost, at the given place and size
    Overlapped,  // caption, system menu, resizable frame, minimize and maximize boxes
    PopupBorder,  // thin border and system menu, no caption (desktop too small for a caption)
};

// The desktop's usable area (without panels) and the primary screen's full width, in pixels.
struct DesktopMetrics {
    int WorkX = 0, WorkY = 0, WorkWidth = 0, WorkHeight = 0;
    int ScreenWidth = 0, ScreenHeight = 0;
};

// Starts the window system once. With hidden set, a program that only needs a hidden window (the
// dedicated server) falls back to SDL's display-less drivers when no display can be opened.
bool StartWindowSystem(bool hidden);
void StopWindowSystem();
bool GetDesktopMetrics(DesktopMetrics& out);

// Registers a window class under a name; false when the name is empty or the window system
// cannot start. Registering a name again replaces its procedure.
bool RegisterWindowClass(const char* className, WindowProcedure procedure);

// The default handling of a message: the close message destroys the window; everything else is
// ignored and answered with 0.
int64_t DefaultWindowProcedure(SystemWindow* window, uint32_t message, uint64_t wParam, int64_t lParam);

class SystemWindow {
public:
    // Creates a window of a registered class; none when the class is unknown or SDL fails.
    static SystemWindow* Create(const char* className, const char* title, WindowStyle style, int x, int y, int width,
                                int height, bool visible);
    ~SystemWindow();

    // Sends a message to the window's procedure at once and returns its answer.
    int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);
    int64_t Dispatch(const WindowMessage& m) { return Send(m.Message, m.WParam, m.LParam); }

    // Sends the destroy message and closes the system window; the object stays until deleted.
    void Destroy();
    bool Exists() const { return Handle != nullptr; }

    void Show();
    void Hide();
    bool Visible() const;
    void Focus();  // raises the window and gives it the keyboard focus
    bool IsActive() const;  // the window has the keyboard focus
    void SetTitle(const char* title);

    void GetClientSize(int& width, int& height) const;
    void GetOuterSize(int& width, int& height) const;  // client size plus the frame
    // Places the window's outer frame at (x, y) with the outer size given.
    void MoveOuter(int x, int y, int width, int height);
    void ClientToScreen(int& x, int& y) const;
    void ScreenToClient(int& x, int& y) const;

    // The size of the picture presented stretched over the client area. Mouse points are taken in
    // its pixels, so that the pointer stays under the mouse when the window (full screen on a larger
    // or smaller desktop, or resized) differs from it. 0 leaves client points as they are.
    void SetBackBufferSize(int width, int height);
    void ClientToBackBuffer(int& x, int& y) const;
    void BackBufferToClient(int& x, int& y) const;

    SDL_Window* Native() const { return Handle; }
    uint32_t NativeId() const { return Id; }

private:
    SystemWindow() = default;
    SDL_Window* Handle = nullptr;
    uint32_t Id = 0;
    WindowProcedure Procedure = nullptr;
    int BackBufferWidth = 0, BackBufferHeight = 0;
};

// Scales a point of an area `fromWidth` x `fromHeight` pixels to the pixel under the same place of an
// area `toWidth` x `toHeight` covering the same rectangle (pixel centres are matched, so the last
// pixel maps to the last pixel). Points outside the area (a captured mouse) scale on; any size of 0
// or less leaves the point as it is.
void ScalePoint(int& x, int& y, int fromWidth, int fromHeight, int toWidth, int toHeight);

// The largest size of the aspect of `width` x `height` that fits `maxWidth` x `maxHeight` and is not
// larger than it: a window of a picture larger than the desktop shows the whole picture, scaled down.
// A size that fits, or a maximum of 0 or less (unknown), is kept.
void FitSize(int width, int height, int maxWidth, int maxHeight, int& fitWidth, int& fitHeight);

// The system's mouse pointer.
void ShowSystemCursor(bool show);
void SetWaitCursor();
void SetArrowCursor();
// The pointer's position on the screen.
void GetCursorScreenPos(int& x, int& y);
// Moves the pointer to a client point of the window.
void SetCursorClientPos(SystemWindow* window, int x, int y);

// The keys and buttons held at the moment of the input message being handled (the modifier keys and
// the two mouse buttons, as they were when that input came: at a low frame rate the input of a whole
// frame waits in the queue), and whether the system swaps the buttons (SDL reports them already
// unswapped, so never here). All false before the video system starts.
struct HeldInput {
    bool Shift = false, Ctrl = false, Alt = false;
    bool LeftButton = false, RightButton = false;
    bool ButtonsSwapped = false;
};
HeldInput GetHeldInput();

// The window that has the keyboard focus, if it is one of ours.
SystemWindow* ActiveWindow();
// A live window by its id (NativeId), or none.
SystemWindow* FindSystemWindow(uint32_t id);
