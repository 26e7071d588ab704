// Message boxes through SDL, or on stderr when there is no display. SDL's functions are looked up when
// a box is first shown (in the running program SDL is loaded already), so that a command-line tool
// that only reports errors does not load SDL and its libraries at every start.
//
// SDL draws an X11 box in a child process that it forks for the box and waits for. Should this process
// end meanwhile (a stop signal during the start ends it at once, or a kill), that child would live on
// as an orphan with its own display connection, the box on screen until someone clicks it. So a child
// forked by the thread that shows a box asks the kernel to kill it when its parent ends, and leaves at
// once when the parent has ended already.
//
// A box after which the program ends (an error report) is shown by a thread of its own, while the
// calling thread, the one that made the owner window, looks at the window's messages: a close of the
// window (or a quit) answers the box at once. It looks only once SDL has forked the box's process, when
// the showing thread is waiting for that process and touches nothing the calling thread does.
#include "platform/system/message_box.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/box_text.h"
#include "platform/system/code_page.h"

namespace platform {
namespace {

void PrintToStderr(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

// The SDL functions a box needs; all null when SDL cannot be loaded.
struct BoxFunctions {
    decltype(&SDL_GetWindowFlags) GetWindowFlags = nullptr;
    decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
    decltype(&SDL_RaiseWindow) RaiseWindow = nullptr;
    decltype(&SDL_ShowMessageBox) ShowMessageBox = nullptr;
    // The screen's room, and the owner window's messages while a box is up (may be missing).
    decltype(&SDL_WasInit) WasInit = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
    decltype(&SDL_PumpEvents) PumpEvents = nullptr;
    decltype(&SDL_PeepEvents) PeepEvents = nullptr;
    bool Ready() const { return GetWindowFlags && SetWindowFullscreen && RaiseWindow && ShowMessageBox; }
    bool Watches() const { return WasInit && PumpEvents && PeepEvents; }
};

const BoxFunctions& Sdl()
{
    static const BoxFunctions functions = [] {
        BoxFunctions f;
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            library = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
        if (!library)
            return f;
        f.GetWindowFlags = reinterpret_cast<decltype(f.GetWindowFlags)>(dlsym(library, "SDL_GetWindowFlags"));
        f.SetWindowFullscreen =
            reinterpret_cast<decltype(f.SetWindowFullscreen)>(dlsym(library, "SDL_SetWindowFullscreen"));
        f.RaiseWindow = reinterpret_cast<decltype(f.RaiseWindow)>(dlsym(library, "SDL_RaiseWindow"));
        f.ShowMessageBox = reinterpret_cast<decltype(f.ShowMessageBox)>(dlsym(library, "SDL_ShowMessageBox"));
        f.WasInit = reinterpret_cast<decltype(f.WasInit)>(dlsym(library, "SDL_WasInit"));
        f.GetWindowDisplayIndex =
            reinterpret_cast<decltype(f.GetWindowDisplayIndex)>(dlsym(library, "SDL_GetWindowDisplayIndex"));
        f.GetDisplayUsableBounds =
            reinterpret_cast<decltype(f.GetDisplayUsableBounds)>(dlsym(library, "SDL_GetDisplayUsableBounds"));
        f.PumpEvents = reinterpret_cast<decltype(f.PumpEvents)>(dlsym(library, "SDL_PumpEvents"));
        f.PeepEvents = reinterpret_cast<decltype(f.PeepEvents)>(dlsym(library, "SDL_PeepEvents"));
        return f;
    }();
    return functions;
}

std::atomic<BoxDrawer> Drawer{nullptr};

// The process ID of this thread's process while the thread shows a box, else 0; and what to set when
// SDL has forked the box's process.
thread_local pid_t BoxParent = 0;
thread_local std::atomic<bool>* BoxForked = nullptr;

// In a child just forked (only what is safe after a fork of a threaded process): a child of the thread
// that shows a box dies with its parent.
void OnForkChild()
{
    if (BoxParent == 0)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent ended between the fork and the line above: no signal will come.
    if (::getppid() != BoxParent)
        ::_exit(1);
}

// In the parent, in the thread that forked: when that thread shows a box, the box's process is there.
void OnForkParent()
{
    if (BoxParent != 0 && BoxForked)
        BoxForked->store(true);
}

// Shows the box with the children of its drawing bound to this process; forked is set once SDL has
// forked the box's process (or, for a drawer in SDL's place, at once).
int ShowBoundToThisProcess(const BoxFunctions& sdl, const SDL_MessageBoxData& data, int& pressed,
                           std::atomic<bool>* forked)
{
    if (const BoxDrawer drawer = Drawer.load()) {
        if (forked)
            forked->store(true);
        return drawer(data.title, data.message, &pressed);
    }
    static const bool registered = ::pthread_atfork(nullptr, OnForkParent, OnForkChild) == 0;
    (void)registered;
    BoxParent = ::getpid();
    BoxForked = forked;
    const int result = sdl.ShowMessageBox(&data, &pressed);
    BoxParent = 0;
    BoxForked = nullptr;
    return result;
}

// The room of the owner window's screen (of the first screen without one), or the least a screen has.
BoxRoom RoomOf(const BoxFunctions& sdl, WindowHandle owner)
{
    BoxRoom room;
    if (!sdl.WasInit || !sdl.GetDisplayUsableBounds || !sdl.WasInit(SDL_INIT_VIDEO))
        return room;
    int index = owner && sdl.GetWindowDisplayIndex ? sdl.GetWindowDisplayIndex(owner) : 0;
    SDL_Rect bounds{};
    if (sdl.GetDisplayUsableBounds(index < 0 ? 0 : index, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        room = BoxRoom{bounds.w, bounds.h};
    return room;
}

// Whether a window was closed, or a quit came, since the last look. The messages that came meanwhile are
// taken: the program ends after the box.
bool CloseCame(const BoxFunctions& sdl)
{
    if (!sdl.WasInit(SDL_INIT_EVENTS))
        return false;
    sdl.PumpEvents();
    SDL_Event events[64];
    bool closed = false;
    for (int count; (count = sdl.PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0;)
        for (int i = 0; i < count; ++i)
            closed = closed || events[i].type == SDL_QUIT ||
                     (events[i].type == SDL_WINDOWEVENT && events[i].window.event == SDL_WINDOWEVENT_CLOSE);
    return closed;
}

// A box shown by a thread of its own, with what it shows: the thread may outlive the call that began it
// (the owner window closed first).
struct ShownBox {
    std::string Caption, Text;
    SDL_MessageBoxButtonData Buttons[3]{};
    SDL_MessageBoxData Data{};
    std::atomic<bool> Forked{false};
    std::mutex Lock;
    std::condition_variable Answered;
    bool Done = false;
    int Result = -1;
    int Pressed = -1;
};

// Shows the box on a thread of its own and waits for its answer, looking at the owner window's
// messages meanwhile; closed: a close or a quit came first (the box is left to go with the program).
int ShowWatchingTheOwner(const BoxFunctions& sdl, const std::shared_ptr<ShownBox>& box, int& pressed, bool& closed)
{
    std::thread shower([&sdl, box] {
        int answer = -1;
        const int result = ShowBoundToThisProcess(sdl, box->Data, answer, &box->Forked);
        std::lock_guard<std::mutex> guard(box->Lock);
        box->Result = result;
        box->Pressed = answer;
        box->Done = true;
        box->Answered.notify_all();
    });
    std::unique_lock<std::mutex> lock(box->Lock);
    while (!box->Answered.wait_for(lock, std::chrono::milliseconds(50), [&] { return box->Done; })) {
        if (!box->Forked.load())
            continue;
        lock.unlock();
        closed = CloseCame(sdl);
        lock.lock();
        if (closed && !box->Done) {
            shower.detach();
            return 0;
        }
        closed = false;
    }
    lock.unlock();
    shower.join();
    pressed = box->Pressed;
    return box->Result;
}

}  // namespace

bool MessageBoxesHeadless()
{
    const char* headless = std::getenv("ULVAX_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wayland && *wayland);
}

BoxDrawer SetBoxDrawer(BoxDrawer drawer) { return Drawer.exchange(drawer); }

BoxAnswer ShowMessageBox(WindowHandle owner, const char* caption, const char* text, const BoxStyle& style)
{
    int cp = CurrentCodePage();
    std::string utf8Caption = CodePageToUtf8(cp, caption ? caption : "");
    std::string utf8Text = CodePageToUtf8(cp, text ? text : "");
    const bool drawn = Drawer.load() != nullptr;
    static const BoxFunctions none;
    const BoxFunctions& sdl = MessageBoxesHeadless() && !drawn ? none : Sdl();
    if (!sdl.Ready() && !drawn) {
        PrintToStderr(utf8Caption, utf8Text);
        return style.defaultAnswer;
    }

    if (owner && sdl.Ready()) {
        if (sdl.GetWindowFlags(owner) & SDL_WINDOW_FULLSCREEN)
            sdl.SetWindowFullscreen(owner, 0);
        if (style.foreground)
            sdl.RaiseWindow(owner);
    }

    const auto box = std::make_shared<ShownBox>();
    box->Caption = utf8Caption;
    box->Text = FitBoxText(utf8Text, RoomOf(sdl, owner));
    SDL_MessageBoxButtonData* buttons = box->Buttons;
    int count = 0;
    auto add = [&](BoxAnswer id, const char* label) {
        buttons[count].flags = 0;
        if (id == style.defaultAnswer)
            buttons[count].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == BoxCancel || (id == BoxNo && style.buttons == BoxButtons::YesNo) ||
            (id == BoxOk && style.buttons == BoxButtons::Ok)) {
            buttons[count].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        buttons[count].buttonid = id;
        buttons[count].text = label;
        ++count;
    };
    switch (style.buttons) {
    case BoxButtons::Ok: add(BoxOk, "OK"); break;
    case BoxButtons::OkCancel:
        add(BoxOk, "OK");
        add(BoxCancel, "Cancel");
        break;
    case BoxButtons::YesNo:
        add(BoxYes, "Yes");
        add(BoxNo, "No");
        break;
    case BoxButtons::YesNoCancel:
        add(BoxYes, "Yes");
        add(BoxNo, "No");
        add(BoxCancel, "Cancel");
        break;
    }

    SDL_MessageBoxData& data = box->Data;
    switch (style.icon) {
    case BoxIcon::Stop: data.flags = SDL_MESSAGEBOX_ERROR; break;
    case BoxIcon::Warning: data.flags = SDL_MESSAGEBOX_WARNING; break;
    default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    data.window = owner;
    data.title = box->Caption.c_str();
    data.message = box->Text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    const BoxAnswer closedAnswer = style.buttons == BoxButtons::Ok ? BoxOk : BoxCancel;
    int pressed = -1;
    bool closed = false;
    const int result = owner && style.programEnds && sdl.Watches()
                           ? ShowWatchingTheOwner(sdl, box, pressed, closed)
                           : ShowBoundToThisProcess(sdl, data, pressed, nullptr);
    if (closed)
        return closedAnswer;  // the owner window was closed: as the box's own close
    if (result != 0) {
        // No box could be shown (no usable display): the text still reaches the user.
        PrintToStderr(utf8Caption, utf8Text);
        return style.defaultAnswer;
    }
    if (pressed < 0)
        return closedAnswer;  // closed
    return static_cast<BoxAnswer>(pressed);
}

}  // namespace platform
