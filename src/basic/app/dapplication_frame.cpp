// The application frame: main window and its procedure, the message pump with the keyboard and
// mouse state, the main loop with lost-device handling, the per-frame time step, drawing of a frame
// with the glow post-effect, screenshots and the frame-sequence capture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "basic/app/app_clock.h"
#include "basic/app/app_cursor.h"
#include "basic/app/app_folders.h"
#include "basic/app/dapplication.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "platform/system/key_codes.h"
#include "platform/window/message_source.h"
#include "platform/window/system_window.h"

namespace {

// Shift+Ctrl+Tab with the modifier bits: starts the key capture.
constexpr uint64_t KeyCaptureStart = key::ShiftBit | key::CtrlBit | key::Tab;
// Ctrl+H with the modifier bits: takes a screenshot.
constexpr uint64_t ScreenshotKey = key::CtrlBit | key::Letter('H');

// The time in units of 0.1 ms. Split into whole seconds and the rest, so that a counter of any
// frequency is scaled without overflowing 64 bits.
int64_t TimeUnits(int64_t counter, int64_t frequency)
{
    if (frequency <= 0)
        return 0;
    return (counter / frequency) * 10000 + (counter % frequency) * 10000 / frequency;
}

void FormatLocalTime(char* out, size_t size, const char* format, std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    if (std::strftime(out, size, format, &local) == 0 && size > 0)
        out[0] = 0;
}

}  // namespace

// --- Main window ------------------------------------------------------------------------------------

bool DApplication::CreateMainWindow(const char* title)
{
    if (!StartWindowSystem(Dedicated))
        return false;
    if (!RegisterWindowClass(MainWindowClass, WndProc))
        return false;
    // The dedicated server never shows its main window; creating it hidden avoids a flash.
    const bool visible = !Dedicated;

    if (Settings.Display_Mode != 2) {
        Window = SystemWindow::Create(MainWindowClass, title, WindowStyle::FullScreen, 0, 0, Width, Height, visible);
        return Window != nullptr;
    }

    DesktopMetrics desk;
    GetDesktopMetrics(desk);
    const WindowStyle style = desk.WorkHeight > Height ? WindowStyle::Overlapped : WindowStyle::PopupBorder;
    Window = SystemWindow::Create(MainWindowClass, title, style, 0, 0, 200, 200, false);
    if (!Window)
        return false;
    int cw = 0, ch = 0;
    Window->GetClientSize(cw, ch);
    int fw = 0, fh = 0;
    Window->GetOuterSize(fw, fh);
    // The outer size that gives a client area of Width x Height: the frame around the 200 x 200
    // client area stays the same.
    const int outerW = Width - cw + fw;
    const int outerH = Height - ch + fh;
    const int x = desk.WorkX + (desk.WorkWidth - outerW) / 2;
    const int y = desk.WorkY + (desk.WorkHeight - outerH) / 2;
    Window->MoveOuter(x, y, outerW, outerH);
    if (visible)
        Window->Show();
    return true;
}

int64_t WndProc(SystemWindow* window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case msg::Destroy:
        // Failure reports must not name a window that is gone as their owner.
        SetReportWindow(nullptr);
        if (TheApp && TheApp->Messages())
            TheApp->Messages()->PostQuit(0);
        return 0;
    case msg::Close:
        if (TheApp)
            TheApp->Shutdown();
        return DefaultWindowProcedure(window, message, wParam, lParam);
    default:
        if (TheApp && TheApp->HandleMessage(message, wParam, lParam))
            return 0;
        return DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

bool DApplication::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (!Running)
        return false;
    switch (message) {
    case msg::NcHitTest:
        if (Window && !Window->IsActive()) {
            if (SystemCursorShown) {
                SystemCursorShown = false;
                ShowSystemCursor(false);
            }
            Window->Focus();
        }
        break;
    case msg::KeyDown:
        if (wParam == ScreenshotKey)
            ShotRequested = true;
        break;
    case msg::MouseMove:
        PrevMouseX = MouseX;
        PrevMouseY = MouseY;
        MouseX = PointParamX(lParam);
        MouseY = PointParamY(lParam);
        break;
    case msg::LButtonDown:
    case msg::LButtonDblClk: MouseButtons |= 1; break;
    case msg::LButtonUp:
        ReleasedButtons = MouseButtons;
        MouseButtons &= ~1;
        break;
    case msg::RButtonDown:
    case msg::RButtonDblClk: MouseButtons |= 2; break;
    case msg::RButtonUp:
        ReleasedButtons = MouseButtons;
        MouseButtons &= ~2;
        break;
    default: break;
    }
    return OnWindowMessage(message, wParam, lParam);
}

// --- Message pump -------------------------------------------------------------------------------------

bool DApplication::PumpMessages()
{
    WindowMessage m;
    if (Activity < 2) {
        if (!Source->Wait(m) || m.Message == msg::Quit)
            return false;
        DispatchInput(m);
    }
    while (Source->Peek(m)) {
        if (m.Message == msg::Quit)
            return false;
        DispatchInput(m);
    }
    if (RestoreMouse) {
        WarpMouse(SavedMouseX, SavedMouseY);
        RestoreMouse = false;
    } else {
        SavedMouseX = MouseX;
        SavedMouseY = MouseY;
    }
    return true;
}

void DApplication::DispatchInput(WindowMessage& m)
{
    // Keys pressed with Alt: only Alt itself and F10 go on, as plain key messages, so the system's
    // own Alt-key handling (Alt+F4 among it) never runs.
    if (m.Message == msg::SysKeyDown || m.Message == msg::SysKeyUp) {
        if (m.WParam != key::Alt && m.WParam != key::F10)
            return;
        m.Message = m.Message == msg::SysKeyDown ? msg::KeyDown : msg::KeyUp;
    }

    if (m.Message == msg::KeyDown) {
        switch (m.WParam) {
        case key::Shift: KeyModifiers |= int32_t(key::ShiftBit); break;
        case key::Control: KeyModifiers |= int32_t(key::CtrlBit); break;
        case key::Alt: KeyModifiers |= int32_t(key::AltBit); break;
        default:
            m.WParam |= uint64_t(uint32_t(KeyModifiers));
            if (m.WParam == KeyCaptureStart) {
                KeyCaptureLength = 0;
                return;
            }
            if (KeyCaptureLength >= 0) {
                // The buffer keeps room for the terminating 0; further keys are dropped unstored.
                if (KeyCaptureLength < KeyCaptureSize - 1)
                    KeyCapture[KeyCaptureLength++] = char(m.WParam & 0xFF);
                return;
            }
            break;
        }
    } else if (m.Message == msg::KeyUp) {
        if (m.WParam == key::Tab && KeyCaptureLength >= 0) {
            KeyCapture[std::min(KeyCaptureLength, KeyCaptureSize - 1)] = 0;
            KeyCaptureLength = -1;
            KeyModifiers = 0;
            OnKeyText(KeyCapture);
            return;
        }
        switch (m.WParam) {
        case key::Shift: KeyModifiers &= ~int32_t(key::ShiftBit); break;
        case key::Control: KeyModifiers &= ~int32_t(key::CtrlBit); break;
        case key::Alt: KeyModifiers &= ~int32_t(key::AltBit); break;
        default: break;
        }
    } else if (m.Message == msg::KillFocus) {
        // The key-ups of modifiers held while the focus leaves go to another window; forget them, or
        // they would stay added to every later key.
        KeyModifiers = 0;
    }

    if (FilterMessage(m.Message, m.WParam, m.LParam))
        return;
    Source->Translate(m);
    if (Window && Window->Exists())
        Window->Dispatch(m);
    else
        WndProc(nullptr, m.Message, m.WParam, m.LParam);
}

void DApplication::WarpMouse(int x, int y)
{
    MouseFX = float(x);
    MouseFY = float(y);
    MouseX = PrevMouseX = x;
    MouseY = PrevMouseY = y;
    if (Source)
        Source->MovePointer(Window, x, y);
}

void DApplication::SetActivity(int32_t state)
{
    Activity = state;
    ResetTimer = true;
}

void DApplication::RequestClose()
{
    ResetTimer = true;
    QuitRequested = true;
    Activity = 0;
    if (Source)
        Source->Post(msg::Close);
}

// --- Main loop and frames -----------------------------------------------------------------------------

void DApplication::Run()
{
    bool paused = false;
    while (PumpMessages()) {
        const int64_t frameStart = Clock->Counter();
        if (DS && DS->Lost) {
            if (!paused) {
                OnDeviceLost();
                paused = true;
            }
            if (DS->TestCooperativeLevel() == result::DeviceNotReset) {
                DS->Reset(Settings.Display_Width, Settings.Display_Height);
                OnDeviceReset();
                paused = false;
            }
        }
        Frame();
        PaceFrame(frameStart);
    }
    delete this;
}

void DApplication::PaceFrame(int64_t frameStart)
{
    // Nothing else paces the frames of the dedicated server (it presents no picture) or of a game
    // whose window is not active: they sleep out the rest of their frame instead of spinning. A game
    // stepped by a fixed time a frame (the test hook ULVAX_FRAME_STEP) goes by its frames, not the
    // wall clock: an inactive window's sleep would only slow it down.
    double rate = 0.0;
    if (Dedicated)
        rate = ServerFrameRate;
    else if (Window && !Window->IsActive() && FixedStep <= 0.0f)
        rate = InactiveFrameRate;
    if (rate <= 0.0)
        return;
    const int64_t frequency = Clock->Frequency();
    if (frequency <= 0)
        return;
    const double left = 1.0 / rate - double(Clock->Counter() - frameStart) / double(frequency);
    if (left > 0.0)
        Clock->Sleep(left);
}

void DApplication::Frame()
{
    if (!Running || Activity == 0)
        return;
    // A network game keeps its simulation running while the device is lost; single play waits.
    if (DS && DS->Lost && !NetGame)
        return;
    if (DS && DS->ResetTiming) {
        ResetTimer = true;
        DS->ResetTiming = false;
    }

    if (Frequency <= 0)
        Frequency = Clock->Frequency();
    const int64_t now = TimeUnits(Clock->Counter(), Frequency);
    if (ResetTimer) {
        FrameClock = now;
        ResetTimer = false;
    }
    if (now / 10000 != FrameClock / 10000) {
        FramesLastSecond = FrameCount;
        FrameCount = 0;
    } else {
        FramesLastSecond = 0;
    }

    float step;
    if (Skipping)
        step = 0.1f;
    else if (FixedStep > 0.0f)
        step = FixedStep;
    else if (Capturing)
        step = 1.0f / 30.0f;
    else
        step = std::clamp(float(now - FrameClock) * 0.0001f, 0.0f, 1.0f);

    FramesStarted = true;
    Update(step);
    if (!Skipping && !(DS && DS->Lost))
        RenderFrame();

    if (ShotRequested) {
        char stamp[AppPathSize];
        CreateGameFolder("screenshots");
        FormatLocalTime(stamp, sizeof stamp, "screenshots\\ulvax shot %m%d %H%M%S.bmp", Clock->Now());
        // Shots are named by the second: a second shot within it gets a numbered name of its own
        // rather than overwriting the first. The name is taken by creating the file.
        if (stamp[0] && DS) {
            const std::string name = CreateFreeFile(stamp);
            // The saver picks the image format from the name; ShotQuality matters only to lossy
            // formats, which it does not write.
            if (name.empty()) {
                LogPrint("Cannot write the screenshot %s", stamp);
            } else if (!DS->SaveScreenshot(GamePathToDisk(name).c_str(), nullptr)) {
                LogPrint("Cannot write the screenshot %s", name.c_str());
                std::remove(GamePathToDisk(name).c_str());
            }
        }
        ShotRequested = false;
    }

    if (Capturing && !SkipPresent) {
        if (CaptureFrame != 0) {
            char name[AppPathSize + 32];
            // Frames are written as BMP, a format the surface saver writes.
            std::snprintf(name, sizeof name, "%sseq%05u.bmp", CaptureFolder, CaptureFrame);
            if (DS && !DS->SaveScreenshot(GamePathToDisk(name).c_str(), nullptr))
                LogPrint("Cannot write the captured frame %s", name);
        }
        ++CaptureFrame;
    }

    if (SkipPresent)
        SkipPresent = false;
    else if (!Skipping && DS)
        DS->Present();

    ++FrameCount;
    FrameClock = now;

    // Test hook: ULVAX_CLOSE_AFTER_FRAMES=N posts the close message after the N-th frame, as the
    // window's close box does, so that end-to-end tests can end a headless run.
    if (CloseAfterFrames >= 0 && ++FramesRun == CloseAfterFrames && Source)
        Source->Post(msg::Close);
    // Test hooks: ULVAX_INPUT_SCRIPT and ULVAX_INPUT_FEED post their window messages after their frames.
    ++FramesDone;
    ReadInputFeed();
    while (Source && InputScriptNext < InputScript.size() && InputScript[InputScriptNext].Frame <= FramesDone) {
        ScriptedMessage& m = InputScript[InputScriptNext++];
        if (m.Hold) {
            HoldForFeed();  // reads the feed: `m` may not be used after it
            continue;
        }
        if (m.Step > 0.0f) {
            FixedStep = m.Step;
            continue;
        }
        if (!m.Text.empty()) {
            for (const char c : m.Text) {
                WindowMessage typed = m.Message;
                typed.WParam = uint8_t(c);
                typed.LParam = 1;
                Source->InjectInput(typed);
            }
            continue;
        }
        if (!m.PointName.empty()) {
            int x = 0, y = 0;
            if (!FindScreenPoint || !FindScreenPoint(m.PointName.c_str(), x, y)) {
                LogPrint("The input script's \"%s\" is not on the screen after frame %lld", m.PointName.c_str(),
                         (long long)FramesDone);
                continue;
            }
            m.Message.LParam = MakePointParam(x, y);
        }
        Source->InjectInput(m.Message);
    }
}

void DApplication::RenderFrame()
{
    if (Dedicated || !DS)
        return;
    DS->Counters.Clear();
    if (DS->TripleHead)
        DS->SelectHead(0);
    DS->BeginScene(true);
    // The glow target starts every frame empty.
    if (GlowTarget) {
        GlowTarget->BeginRender(true, true);
        GlowTarget->EndRender();
    }
    RenderScene();
    UpdateGlow();
    RenderOverlay();
    // The pointer is drawn where the mouse is, and not while another window is active.
    if (Cursor && !CursorHidden && !SystemCursorShown && !(Window && !Window->IsActive()))
        Cursor->Draw(MouseX, MouseY);
    DS->EndScene();
}

void DApplication::UpdateGlow()
{
    if (!GlowTarget || !GlowBlur || OffscreenPass || !DS)
        return;
    // The glow image is drawn small into the blur target, blurred there and added over the screen.
    GlowBlur->BeginRender(false, true);
    GlowTarget->Draw(0, 0, 256, 256, 0xFFFFFFFF);
    GlowBlur->EndRender();
    GlowBlur->Blur(12.0f, 1.4f);
    DS->SetBlendMode(2);
    GlowBlur->Draw(0, 0, float(Width), float(Height), 0xFFFFFFFF);
    DS->SetBlendMode(0);
}

void DApplication::StartCapture(const char* folder, uint32_t first)
{
    std::string path;
    if (folder) {
        path = folder;
    } else {
        // A dated folder under the program's folder.
        char stamp[32];
        FormatLocalTime(stamp, sizeof stamp, " %m%d %H%M%S", Clock->Now());
        path = std::string(AppFolder) + "movies\\ulvax seq" + stamp;
    }
    // Cut to leave room for the separator, so that the frame names stay inside the folder (and, for
    // the dated folder, for the number a second folder of the same second gets).
    const size_t longest = size_t(AppPathSize - 2) - (folder ? 0 : 3);
    if (path.size() > longest)
        path.resize(longest);
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    // The dated folder is made new, so that a capture started within the same second as another
    // does not write its frames over the other's.
    const std::string made = folder ? std::string() : CreateFreeFolder(path);
    if (made.empty())
        CreateGameFolder(path.c_str());
    else
        path = made;
    path += '\\';
    StrCopy(CaptureFolder, sizeof CaptureFolder, path.c_str());
    CaptureFrame = first;
    Capturing = true;
    SkipPresent = true;
}
