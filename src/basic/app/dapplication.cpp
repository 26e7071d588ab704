// The application object: construction, start-up in its fixed order, and shutdown.
#include "basic/app/dapplication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "basic/app/app_clock.h"
#include "basic/app/app_cursor.h"
#include "basic/app/app_folders.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/object_pool.h"
#include "basic/core/render_path.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/core/wave_format.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "basic/device/screenshot.h"
#include "basic/files/pack_file.h"
#include "basic/math/planck_table.h"
#include "basic/sound/wave_io.h"
#include "platform/system/message_box.h"
#include "platform/system/program_path.h"
#include "platform/system/start_stop.h"
#include "platform/window/sdl_message_source.h"
#include "platform/window/system_window.h"

DApplication* TheApp = nullptr;
ScreenPointFinder FindScreenPoint = nullptr;
GNetBase* NetGame = nullptr;
bool SystemCursorShown = true;

DApplication::DApplication()
{
    TheApp = this;
    TheAppHost = this;
    Clock = DefaultAppClock();
    // No key capture runs until the keys ask for one (start-up sets the same again).
    KeyCaptureLength = -1;
    ReadTestHooks();
}

DApplication::~DApplication()
{
    if (TheApp == this)
        TheApp = nullptr;
    if (TheAppHost == this)
        TheAppHost = nullptr;
    delete Window;
    Window = nullptr;
    delete OwnSource;
    OwnSource = nullptr;
    if (InputFeed)
        std::fclose(InputFeed);
}

void DApplication::Quit() { RequestClose(); }
bool DApplication::OnInit() { return true; }
void DApplication::Done() { }
void DApplication::OnDeviceLost() { }
void DApplication::OnDeviceReset() { }
void DApplication::Update(float) { }
void DApplication::RenderScene() { }
void DApplication::RenderOverlay() { }
void DApplication::RenderSecondView() { }
bool DApplication::FilterMessage(uint32_t, uint64_t, int64_t) { return false; }
bool DApplication::OnWindowMessage(uint32_t, uint64_t, int64_t) { return false; }
bool DApplication::OnKeyText(const char*) { return false; }

void DApplication::DrawScreen() { }

void DApplication::EndStartIfClosed()
{
    // Only the thread that starts the program looks at its window's messages.
    if (!platform::StartStopGuard::Standing() || !Source || !Clock || std::this_thread::get_id() != StartThread)
        return;
    const int64_t now = Clock->Counter();
    if (LastCloseLook != 0 && now - LastCloseLook < Clock->Frequency() / 10)
        return;
    LastCloseLook = now;
    if (!Source->CloseWaiting())
        return;
    // The request is the window's close box or a quit from outside, such as a stop signal that came
    // before the start's own handlers stood (the window system makes it a quit message).
    LogPrint("The program was asked to end during the start: it ends");
    platform::StopStart();
}

RenderPassTarget* DApplication::GlowPass() { return OffscreenPass ? nullptr : GlowTarget; }

void DApplication::SetClock(AppClock* clock)
{
    Clock = clock ? clock : DefaultAppClock();
    Frequency = Clock->Frequency();
}

void DApplication::SetMessageSource(MessageSource* source) { Source = source; }

void DApplication::ReadTestHooks()
{
    const char* n = std::getenv("ULVAX_CLOSE_AFTER_FRAMES");
    if (n && *n) {
        char* end = nullptr;
        long long v = std::strtoll(n, &end, 10);
        if (end && *end == 0 && v > 0)
            CloseAfterFrames = v;
    }
    if (const char* script = std::getenv("ULVAX_INPUT_SCRIPT"); script && *script)
        ReadInputScript(script);
    if (const char* feed = std::getenv("ULVAX_INPUT_FEED"); feed && *feed) {
        InputFeedPath = feed;
        InputFeed = std::fopen(feed, "r");
        if (!InputFeed)
            LogPrint("The input feed %s cannot be read", feed);
    }
    if (const char* step = std::getenv("ULVAX_FRAME_STEP"); step && *step) {
        char* end = nullptr;
        const float v = std::strtof(step, &end);
        if (end && *end == 0 && v > 0.0f && v <= 1.0f)
            FixedStep = v;
    }
}

// Lines "FRAME MESSAGE WPARAM X Y" ('#' starts a comment): after the frame, the window message
// (mousemove, lbuttondown, lbuttonup, rbuttondown, rbuttonup, mousewheel, keydown, keyup) with that
// wParam (for the wheel: the signed turn, 120 a notch) and the point (x, y) as its lParam (keys: none,
// or the release flag for keyup) is given as the system's input. In place of "X Y" a line may hold "@NAME": the point where the object of that
// name stands on the screen when the input is given. A line "FRAME text CHARACTERS" types the
// characters after the single blank that follows "text", up to the line's end or a '#', in the game's
// code page, one after another as the system's typed text (no key presses). A line "FRAME step
// SECONDS" makes every frame from that one on step the game by that many seconds (above 0, at most 1),
// as ULVAX_FRAME_STEP does. A line "FRAME hold" stops the program after that frame until the input
// feed holds another line; first the count of frames done is written to the feed's file name with
// ".held" added: a test reads the state of that frame, then gives the next input and hold, and so steps
// the game by frames whatever the time each takes. Unknown messages and broken lines are logged and
// skipped.
void DApplication::ReadInputScript(const char* path)
{
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        LogPrint("The input script %s cannot be read", path);
        return;
    }
    char line[256];
    int number = 0;
    while (std::fgets(line, sizeof line, f)) {
        ScriptedMessage m;
        bool blank = false;
        if (ParseInputLine(line, path, ++number, m, blank) && !blank)
            InputScript.push_back(m);
    }
    std::fclose(f);
    std::stable_sort(InputScript.begin(), InputScript.end(),
                     [](const ScriptedMessage& a, const ScriptedMessage& b) { return a.Frame < b.Frame; });
}

bool DApplication::ParseInputLine(const char* text, const char* path, int number, ScriptedMessage& m, bool& blank)
{
    static const struct {
        const char* Name;
        uint32_t Message;
    } names[] = {{"mousemove", msg::MouseMove},
                 {"lbuttondown", msg::LButtonDown},
                 {"lbuttonup", msg::LButtonUp},
                 {"rbuttondown", msg::RButtonDown},
                 {"rbuttonup", msg::RButtonUp},
                 {"mousewheel", msg::MouseWheel},
                 {"keydown", msg::KeyDown},
                 {"keyup", msg::KeyUp},
                 {"lbuttondblclk", msg::LButtonDblClk}};
    char line[256];
    StrCopy(line, sizeof line, text);
    if (char* hash = std::strchr(line, '#'))
        *hash = 0;
    long long frame = 0;
    char name[32] = {};
    unsigned long long wParam = 0;
    int x = 0, y = 0;
    const int got = std::sscanf(line, "%lld %31s %llu %d %d", &frame, name, &wParam, &x, &y);
    blank = got <= 0;
    if (blank)
        return true;
    if (got >= 2 && frame >= 0 && std::strcmp(name, "text") == 0) {
        // The characters start after "text" and one blank; the line's end is not typed.
        const char* at = std::strstr(line, "text") + 4;
        if (*at == ' ' || *at == '\t')
            ++at;
        std::string typed = at;
        while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r'))
            typed.pop_back();
        if (typed.empty()) {
            LogPrint("Input script %s line %d is skipped", path, number);
            return false;
        }
        m.Frame = frame;
        m.Message.Message = msg::Char;
        m.Text = typed;
        return true;
    }
    if (got == 2 && frame >= 0 && std::strcmp(name, "hold") == 0) {
        m.Frame = frame;
        m.Hold = true;
        return true;
    }
    if (got >= 2 && frame >= 0 && std::strcmp(name, "step") == 0) {
        const char* at = std::strstr(line, "step") + 4;
        char* end = nullptr;
        const float step = std::strtof(at, &end);
        while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n'))
            ++end;
        if (end == at || !end || *end != 0 || !(step > 0.0f && step <= 1.0f)) {
            LogPrint("Input script %s line %d is skipped", path, number);
            return false;
        }
        m.Frame = frame;
        m.Step = step;
        return true;
    }
    uint32_t message = 0;
    for (const auto& n : names)
        if (std::strcmp(n.Name, name) == 0)
            message = n.Message;
    if (got < 3 || frame < 0 || message == 0) {
        LogPrint("Input script %s line %d is skipped", path, number);
        return false;
    }
    if (const char* at = std::strchr(line, '@')) {
        std::string point = at + 1;
        while (!point.empty() && (point.back() == '\n' || point.back() == '\r' || point.back() == ' '))
            point.pop_back();
        m.PointName = point;
    }
    m.Frame = frame;
    m.Message.Message = message;
    m.Message.WParam = wParam;
    if (message == msg::MouseWheel)  // the signed turn, 120 a notch, in the high 16 bits
        m.Message.WParam = uint64_t(uint16_t(int16_t(int64_t(wParam)))) << 16;
    if (message == msg::KeyUp)
        m.Message.LParam = msg::KeyReleaseFlag;
    else if (message != msg::KeyDown)
        m.Message.LParam = MakePointParam(x, y);
    return true;
}

void DApplication::QueueInput(ScriptedMessage m)
{
    // After the messages of the same frame that are queued already, before those of later frames.
    auto later = std::upper_bound(InputScript.begin() + std::ptrdiff_t(InputScriptNext), InputScript.end(), m.Frame,
                                  [](int64_t frame, const ScriptedMessage& s) { return frame < s.Frame; });
    InputScript.insert(later, std::move(m));
}

// The feed holds lines of the input script's form whose frame counts from the frame that reads them
// (0: the next one). Only whole lines are taken: a line still being written is read again later.
void DApplication::ReadInputFeed()
{
    if (!InputFeed)
        return;
    char line[256];
    for (;;) {
        const long at = std::ftell(InputFeed);
        if (!std::fgets(line, sizeof line, InputFeed)) {
            std::clearerr(InputFeed);
            std::fseek(InputFeed, at, SEEK_SET);
            return;
        }
        if (std::strchr(line, '\n') == nullptr && std::strlen(line) + 1 < sizeof line) {
            std::fseek(InputFeed, at, SEEK_SET);
            return;
        }
        ScriptedMessage m;
        bool blank = false;
        if (!ParseInputLine(line, InputFeedPath.c_str(), ++InputFeedLine, m, blank) || blank)
            continue;
        m.Frame += FramesDone;
        QueueInput(std::move(m));
    }
}

void DApplication::HoldForFeed()
{
    if (!InputFeed) {
        LogPrint("The input's hold after frame %lld needs an input feed; it is skipped", (long long)FramesDone);
        return;
    }
    // The count goes to a new file that replaces the old one, so that a reader never sees half of it.
    const std::string held = InputFeedPath + ".held", part = held + ".part";
    if (std::FILE* f = std::fopen(part.c_str(), "w")) {
        std::fprintf(f, "%lld\n", (long long)FramesDone);
        std::fclose(f);
        std::rename(part.c_str(), held.c_str());
    }
    const int line = InputFeedLine;
    while (InputFeedLine == line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ReadInputFeed();
    }
}

// Start-up, in its fixed order. Steps that stood for the original platform's component start-up
// (the component object model, the common controls, the rich-edit library) have nothing to start
// here.
bool DApplication::Init(const char* programPath, const char* commandLine, const char* windowTitle,
                        const char* colorTableFolder)
{
    // The program's name and folder.
    const std::string program = programPath && *programPath ? std::string(programPath) : platform::ProgramPath();
    const ProgramLocation loc = LocateProgram(program);
    StrCopy(AppName, sizeof AppName, loc.Name.c_str());
    StrCopy(AppFolder, sizeof AppFolder, loc.GameFolder.c_str());
    SetReportApp(AppName);

    // The log beside the program, or where $ULVAX_LOG names it (programs that share one folder, such
    // as a service's server instances, each keep their own); the folder the program was started in;
    // then the program's folder becomes the current folder, against which the game's relative paths
    // are taken.
    const char* logPath = std::getenv("ULVAX_LOG");
    LogSetPath(logPath && *logPath ? logPath : (loc.DiskFolder + loc.Name + ".log").c_str());
    std::error_code ec;
    std::string start = std::filesystem::current_path(ec).string();
    for (char& c : start)
        if (c == '/')
            c = '\\';
    std::snprintf(StartFolder, sizeof StartFolder, "%s\\", start.c_str());
    if (!loc.DiskFolder.empty())
        std::filesystem::current_path(loc.DiskFolder, ec);

    ObjectPoolRegistry::Reset();
    LogEnabled = true;
    LogPrint(nullptr);
    ++LogIndent;

    CommandLine = commandLine ? commandLine : "";
    Dedicated = IsDedicatedCommandLine(CommandLine);
    Frequency = Clock->Frequency();

    Settings.Load();
    if (Dedicated) {
        Settings.ResetDisplayGroup();
        Settings.Display_Mode = DM_WINDOW;
    }

    SetLanguageCodePage(Settings.Misc_Language);
    SpeechLanguage = Settings.Misc_SpeechLanguage;

    OpenDataPacks(AppFolder, Settings.Misc_GameName);

    // The colour table is optional content: without it the Planck colours stay as they were.
    LoadPlanckTable(colorTableFolder);

    // The window and the drawing device. The dedicated server draws on the null back end, which
    // needs neither a display nor OpenGL.
    if (!Source) {
        OwnSource = new SdlMessageSource();
        Source = OwnSource;
    }
    StartWindowSystem(Dedicated);
    // From here to the end of the start a stop signal or a closed window ends the program at once
    // (the handlers of the window system, which make a signal a close request, are back after it).
    platform::StartStopGuard startStop;
    StartThread = std::this_thread::get_id();
    DesktopMetrics desk;
    GetDesktopMetrics(desk);
    // The settings file stays as it is; only this run draws the smaller picture.
    int32_t displayWidth = Settings.Display_Width, displayHeight = Settings.Display_Height;
    if (!Dedicated && LimitDisplaySize(desk.ScreenWidth, desk.ScreenHeight, displayWidth, displayHeight))
        LogPrint("Display: %d x %d is far larger than the %d x %d screen; %d x %d is used", int(Settings.Display_Width),
                 int(Settings.Display_Height), desk.ScreenWidth, desk.ScreenHeight, int(displayWidth),
                 int(displayHeight));
    ComputeBackBufferSize(displayWidth, displayHeight, Settings.Display_TripleHead, Settings.Display_Mode,
                          desk.ScreenWidth, Width, Height);
    CreateMainWindow(windowTitle);
    if (Window)
        SetReportWindow(Window->Native());

    DSpace::SetBackEnd(Dedicated ? gfx::BackEnd::Null : gfx::BackEnd::OpenGL);
    DS = new DSpace();
    ::DS = DS;
    DS->Create(Window, uint32_t(Settings.Display_Adapter), Width, Height, Settings.Display_Mode, true);

    // Only the first program needs a DirectX 9-class card; the reduced one runs with what it gets.
    if (!ReducedRenderPath() && !DS->DirectX9Class) {
        platform::BoxStyle style;
        style.icon = platform::BoxIcon::Stop;
        style.programEnds = true;
        platform::ShowMessageBox(Window ? Window->Native() : nullptr, "ULVAX ERROR",
                                 "This version only works with video cards directly supporting DirectX 9", style);
        return false;
    }

    if (Dedicated) {
        if (Window)
            Window->Hide();
    } else {
        // The picture is stretched over the window: say so when the display could not give the
        // resolution asked for (a window larger than the desktop, or full screen on another size).
        int cw = 0, ch = 0;
        if (Window)
            Window->GetClientSize(cw, ch);
        if (cw > 0 && ch > 0 && (cw != Width || ch != Height))
            LogPrint("Display: the %d x %d picture is shown scaled to %d x %d (%s)", int(Width), int(Height), cw, ch,
                     Settings.Display_Mode == DM_WINDOW ? "the window that fits the desktop" : "the desktop");
        if (Window) {
            Window->Show();
            Window->Focus();
        }
        // Sound: the settings' device, or the default one; without a device the game runs silent.
        Sound = new WaveIO();
        WaveFormat format{};
        MakeWaveFormat(format, 2, 44100, 16);
        const bool defaultDevice =
            std::memcmp(Settings.Sound_Driver, ZeroSoundDriver, sizeof Settings.Sound_Driver) == 0;
        if (!Sound->Init(Window ? Window->Native() : nullptr, defaultDevice ? nullptr : Settings.Sound_Driver, format,
                         true)) {
            Sound->Shutdown();
            delete Sound;
            Sound = nullptr;
        }
        if (DS->RenderTargetEffects)
            CreateRenderTargets(true);
        ShowSystemCursor(false);
        SystemCursorShown = false;
        int x = 0, y = 0;
        GetCursorScreenPos(x, y);
        if (Window) {
            Window->ScreenToClient(x, y);
            Window->ClientToBackBuffer(x, y);
        }
        WarpMouse(x, y);
    }

    if (!OnInit())
        return false;

    KeyCaptureLength = -1;
    Running = true;
    --LogIndent;
    return true;
}

void DApplication::Shutdown()
{
    Running = false;
    SetWaitCursor();
    Done();
    CreateRenderTargets(false);
    if (Cursor) {
        Cursor->ReleaseTextures();
        delete Cursor;
        Cursor = nullptr;
    }
    if (Sound) {
        Sound->Shutdown();
        delete Sound;
        Sound = nullptr;
    }
    if (DS) {
        // The screenshot saver keeps a scratch surface between shots; it holds a reference on the device.
        ReleaseScreenshotSurface();
        DS->Destroy();
        if (::DS == DS)
            ::DS = nullptr;
        delete DS;
        DS = nullptr;
    }
    CloseDataPacks();
}

void DApplication::CreateRenderTargets(bool on)
{
    if (on) {
        if (GlowTarget || !DS)
            return;
        // The screen-size glow target with its own depth surface and the 256 x 256 blur target: both,
        // or neither.
        GlowTarget = MakeRenderPassTarget(DS, Width, Height, true, false);
        if (GlowTarget)
            GlowBlur = MakeRenderPassTarget(DS, 256, 256, false, true);
        if (GlowBlur)
            return;
    }
    if (GlowBlur)
        GlowBlur->Unref();
    if (GlowTarget)
        GlowTarget->Unref();
    GlowBlur = GlowTarget = nullptr;
}

bool IsDedicatedCommandLine(const char* commandLine)
{
    return commandLine && std::strstr(commandLine, "dedicated") != nullptr;
}

bool LimitDisplaySize(int32_t screenWidth, int32_t screenHeight, int32_t& displayWidth, int32_t& displayHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return false;
    if (int64_t(displayWidth) <= 2 * int64_t(screenWidth) && int64_t(displayHeight) <= 2 * int64_t(screenHeight))
        return false;
    displayWidth = 1024;
    displayHeight = 768;
    return true;
}

void ComputeBackBufferSize(int32_t displayWidth, int32_t displayHeight, int32_t tripleHead, int32_t displayMode,
                           int32_t screenWidth, int32_t& width, int32_t& height)
{
    width = displayWidth;
    height = displayHeight;
    if (tripleHead == 0)
        return;
    width = 3 * displayWidth;
    if (displayMode == DM_WINDOW && screenWidth > 0 && width > screenWidth) {
        height = int32_t(int64_t(height) * screenWidth / width);
        width = screenWidth;
    }
}
