// Message boxes through SDL, or on stderr when there is no display. SDL's functions are looked up when
// a box is first shown (in the running program SDL is loaded already), so that a command-line tool
// that only reports errors does not load SDL and its libraries at every start.
//
// SDL draws an X11 box in a child process that it forks for the box and waits for. Should this process
// end meanwhile (a stop signal during the start ends it at once, or a kill), that child would live on
// as an orphan with its own display connection, the box on screen until someone clicks it. So a child
// forked by the thread that shows a box asks the kernel to kill it when its parent ends, and leaves at
// once when the parent has ended already.
#include "platform/system/message_box.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    bool Ready() const { return GetWindowFlags && SetWindowFullscreen && RaiseWindow && ShowMessageBox; }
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
        return f;
    }();
    return functions;
}

// The process ID of this thread's process while the thread shows a box, else 0.
thread_local pid_t BoxParent = 0;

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

// Shows the box with the children of its drawing bound to this process.
int ShowBoundToThisProcess(const BoxFunctions& sdl, const SDL_MessageBoxData& data, int& pressed)
{
    static const bool registered = ::pthread_atfork(nullptr, nullptr, OnForkChild) == 0;
    (void)registered;
    BoxParent = ::getpid();
    const int result = sdl.ShowMessageBox(&data, &pressed);
    BoxParent = 0;
    return result;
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

BoxAnswer ShowMessageBox(WindowHandle owner, const char* caption, const char* text, const BoxStyle& style)
{
    int cp = CurrentCodePage();
    std::string utf8Caption = CodePageToUtf8(cp, caption ? caption : "");
    std::string utf8Text = CodePageToUtf8(cp, text ? text : "");
    const BoxFunctions& sdl = MessageBoxesHeadless() ? BoxFunctions{} : Sdl();
    if (!sdl.Ready()) {
        PrintToStderr(utf8Caption, utf8Text);
        return style.defaultAnswer;
    }

    if (owner) {
        if (sdl.GetWindowFlags(owner) & SDL_WINDOW_FULLSCREEN)
            sdl.SetWindowFullscreen(owner, 0);
        if (style.foreground)
            sdl.RaiseWindow(owner);
    }

    SDL_MessageBoxButtonData buttons[3];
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

    SDL_MessageBoxData data{};
    switch (style.icon) {
    case BoxIcon::Stop: data.flags = SDL_MESSAGEBOX_ERROR; break;
    case BoxIcon::Warning: data.flags = SDL_MESSAGEBOX_WARNING; break;
    default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    data.window = owner;
    data.title = utf8Caption.c_str();
    data.message = utf8Text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (ShowBoundToThisProcess(sdl, data, pressed) != 0) {
        // No box could be shown (no usable display): the text still reaches the user.
        PrintToStderr(utf8Caption, utf8Text);
        return style.defaultAnswer;
    }
    if (pressed < 0)
        return style.buttons == BoxButtons::Ok ? BoxOk : BoxCancel;  // closed
    return static_cast<BoxAnswer>(pressed);
}

}  // namespace platform
