#pragma once
// The application base: owns what every frame needs (program folder, command line, main window,
// drawing device, sound output, glow render targets, mouse and keyboard state, frame timing and the
// frame capture) and runs start-up, the message pump, the main loop and shutdown. The game object
// derives from it and fills in the twelve virtual operations. The single object is reached through
// TheApp; the foundation's loaders reach it as their host (AppHost).
//
// The application is part of the foundation: the layers above it (the scene renderer, the GUI, the
// game) hand it what it draws through small interfaces: the glow pass's render targets
// (RenderPassTarget, made by the registered maker), the mouse pointer (AppCursor) and the loading
// redraw (DrawScreen, which the game overrides).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "basic/core/app_host.h"
#include "platform/window/window_message.h"

class AppClock;
class AppCursor;
class DSpace;
class GNetBase;
class MessageSource;
class RenderPassTarget;
class SystemWindow;
class WaveIO;

inline constexpr int AppNameSize = 256;
inline constexpr int AppPathSize = 260;
inline constexpr int KeyCaptureSize = 8;  // at most seven key codes and the terminating 0
inline constexpr double ServerFrameRate = 30.0;  // frames per second of the dedicated server
inline constexpr double InactiveFrameRate = 20.0;  // frames per second of a game whose window is not active

// The window class of the main window.
inline constexpr char MainWindowClass[] = "UlvaxMainWindow";

class DApplication : public AppHost {
public:
    DApplication();
    virtual ~DApplication();
    DApplication(const DApplication&) = delete;
    DApplication& operator=(const DApplication&) = delete;

    // --- The virtual operations, in slot order ---------------------------------------------------
    virtual void Quit();  // ends the program; the base asks the window to close
    virtual bool OnInit();  // the game's start-up, last step of Init; false aborts start-up
    virtual void Done();  // the game's clean-up, first step of Shutdown
    virtual void OnDeviceLost();  // the drawing device was lost (single play: pause sounds)
    virtual void OnDeviceReset();  // the device was reset
    virtual void Update(float step);  // once per frame, step in seconds
    virtual void RenderScene();
    virtual void RenderOverlay();
    virtual void RenderSecondView();
    // Sees each queued message first; true consumes it.
    virtual bool FilterMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    // The window procedure's hook; true means handled.
    virtual bool OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    // Receives the text of a finished key capture.
    virtual bool OnKeyText(const char* text);

    // --- Start-up and shutdown ---------------------------------------------------------------------
    // The start-up. programPath is the program file's path (empty: this process's own file);
    // commandLine is kept, not copied.
    bool Init(const char* programPath, const char* commandLine, const char* windowTitle, const char* colorTableFolder);
    // Releases everything start-up created; safe to call twice.
    void Shutdown();
    // Creates (on) or releases (off) the glow render targets.
    void CreateRenderTargets(bool on);

    // --- Window, messages, main loop and frames ----------------------------------------------------
    bool CreateMainWindow(const char* title);
    bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    bool PumpMessages();
    void DispatchInput(WindowMessage& m);
    void Run();  // the main loop; destroys the application object at its end
    void Frame();
    // Sleeps out the rest of a frame begun at frameStart (clock counts) where nothing else paces the
    // frames: the dedicated server at ServerFrameRate, an inactive window at InactiveFrameRate.
    void PaceFrame(int64_t frameStart);
    void RenderFrame();
    void UpdateGlow();
    void SetActivity(int32_t state);
    void RequestClose();
    void WarpMouse(int x, int y);
    // Starts the frame-sequence capture into folder (none: a dated folder) from frame number first.
    void StartCapture(const char* folder, uint32_t first);
    // Keeps a shown loading animation moving: loaders call it after each item they finish. The
    // animation belongs to the game, which overrides this operation; the base shows none.
    void DrawScreen() override;
    // During the start (while Init's StartStopGuard stands, on the thread that runs it): ends the
    // program when its window was closed (or a quit came from outside) since the last look, at most ten
    // looks a second. The game's loading redraw calls it, and so does every file the start looks up and
    // every folder it lists (LookForEnd), so a long start ends within moments of the close.
    void EndStartIfClosed();
    void LookForEnd() override { EndStartIfClosed(); }
    bool IsDedicated() const override { return Dedicated; }
    // The glow target while the glow pass is on: it exists and no other pass renders into a target.
    RenderPassTarget* GlowPass() override;

    // --- What tests and tools inject ---------------------------------------------------------------
    // The clock of the frame timing and the source of window messages; both default to the system's.
    void SetClock(AppClock* clock);
    void SetMessageSource(MessageSource* source);
    MessageSource* Messages() const { return Source; }

    // --- Members -----------------------------------------------------------------------------------
    bool RestoreMouse = false;
    bool Running = false;
    bool Dedicated = false;
    char AppName[AppNameSize] = {};
    char AppFolder[AppPathSize] = {};
    char StartFolder[AppPathSize + 1] = {};
    const char* CommandLine = nullptr;
    char ShotFormat[8] = {};
    int32_t ShotQuality = 0;
    int32_t Width = 0, Height = 0;
    SystemWindow* Window = nullptr;
    DSpace* DS = nullptr;
    WaveIO* Sound = nullptr;
    RenderPassTarget* GlowTarget = nullptr;
    int64_t Frequency = 0;
    bool QuitRequested = false;
    bool ResetTimer = false;
    int32_t Activity = 0;
    bool OffscreenPass = false;
    bool Skipping = false;
    bool ShotRequested = false;
    bool SkipPresent = false;
    bool Capturing = false;
    char CaptureFolder[AppPathSize] = {};
    uint32_t CaptureFrame = 0;
    int32_t FramesLastSecond = 0;
    bool FramesStarted = false;
    int32_t MouseX = 0, MouseY = 0;
    int32_t MouseButtons = 0;
    int32_t PrevMouseX = 0, PrevMouseY = 0;
    int32_t ReleasedButtons = 0;
    int32_t KeyModifiers = 0;
    AppCursor* Cursor = nullptr;
    bool CursorHidden = false;  // the game hides its pointer (in movies and the empty mode)
    RenderPassTarget* GlowBlur = nullptr;
    float MouseFX = 0.0f, MouseFY = 0.0f;
    int32_t SavedMouseX = 0, SavedMouseY = 0;
    int64_t FrameClock = 0;
    int32_t FrameCount = 0;
    int32_t KeyCaptureLength = 0;
    char KeyCapture[KeyCaptureSize] = {};

private:
    AppClock* Clock = nullptr;
    MessageSource* Source = nullptr;
    MessageSource* OwnSource = nullptr;  // the system source, when this object made it
    int64_t CloseAfterFrames = -1;  // the test hook ULVAX_CLOSE_AFTER_FRAMES, -1 when unset
    int64_t LastCloseLook = 0;  // the clock's counter at EndStartIfClosed's last look
    std::thread::id StartThread;  // the thread that runs the start (Init)
    int64_t FramesRun = 0;
    // The test hook ULVAX_INPUT_SCRIPT: input given after given frames, in frame order, as the
    // system's input (MessageSource::InjectInput). A point may name an object of the game instead
    // ("@NAME"), found on the screen when the input is given. Typed text is given as one Char message
    // a character.
    struct ScriptedMessage {
        int64_t Frame = 0;
        WindowMessage Message;
        std::string PointName;
        std::string Text;  // the characters of a "text" line, else empty
        float Step = 0.0f;  // a "step" line's new fixed frame step, else 0
        bool Hold = false;  // a "hold" line: the program waits for the feed's next line
    };
    // The test hook ULVAX_FRAME_STEP: every frame steps the game by this many seconds (0: the clock's);
    // a "step" line of the input script or feed sets it from its frame on.
    float FixedStep = 0.0f;
    std::vector<ScriptedMessage> InputScript;
    size_t InputScriptNext = 0;
    int64_t FramesDone = 0;
    // The test hook ULVAX_INPUT_FEED: a file that a test appends input lines to while the program
    // runs; each whole line read is given that many frames after it was read (see ReadInputFeed).
    std::FILE* InputFeed = nullptr;
    std::string InputFeedPath;
    int InputFeedLine = 0;

    void ReadTestHooks();
    void ReadInputScript(const char* path);
    void ReadInputFeed();
    // A "hold" line came due: writes the frames done into the feed's ".held" file and waits until the
    // feed holds another line.
    void HoldForFeed();
    // One line of an input script: false for a broken line; true with blank set for an empty one.
    bool ParseInputLine(const char* text, const char* path, int number, ScriptedMessage& out, bool& blank);
    void QueueInput(ScriptedMessage m);
};

// The single application object; set by the constructor, cleared by the destructor.
extern DApplication* TheApp;
// Where an object of the game stands on the screen, by its name: set by the layer that shows the
// objects (the tactical screen), none otherwise. False when no object of that name is on the screen.
using ScreenPointFinder = bool (*)(const char* name, int& x, int& y);
extern ScreenPointFinder FindScreenPoint;
// The running network session (a client or a server), or none outside multiplayer games. The game
// owns the session; the frame only tests whether one exists.
extern GNetBase* NetGame;
// True until start-up hides the system's mouse pointer.
extern bool SystemCursorShown;

// The dedicated server is asked for by the lower-case word "dedicated" anywhere in the command line,
// also inside another word.
bool IsDedicatedCommandLine(const char* commandLine);

// The back-buffer size from the display settings: three displays side by side when triple-head is
// set; a windowed triple-head view wider than the screen is scaled down to the screen's width.
void ComputeBackBufferSize(int32_t displayWidth, int32_t displayHeight, int32_t tripleHead, int32_t displayMode,
                           int32_t screenWidth, int32_t& width, int32_t& height);

// A display size of the settings that the screen cannot show sensibly (more than twice its width or
// height: a picture of many times the pixels shown, slow to draw and to scale down) becomes
// 1024 x 768, the size every display takes. True when the size was changed; an unknown screen size
// (0) changes nothing.
bool LimitDisplaySize(int32_t screenWidth, int32_t screenHeight, int32_t& displayWidth, int32_t& displayHeight);

// The window procedure of the main window's class.
int64_t WndProc(SystemWindow* window, uint32_t message, uint64_t wParam, int64_t lParam);
