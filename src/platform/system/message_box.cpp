// Message boxes through SDL, or on stderr when there is no display.
#include "platform/system/message_box.h"

#include <SDL.h>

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
    if (MessageBoxesHeadless()) {
        PrintToStderr(utf8Caption, utf8Text);
        return style.defaultAnswer;
    }

    if (owner) {
        if (SDL_GetWindowFlags(owner) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(owner, 0);
        if (style.foreground)
            SDL_RaiseWindow(owner);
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
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // No box could be shown (no usable display): the text still reaches the user.
        PrintToStderr(utf8Caption, utf8Text);
        return style.defaultAnswer;
    }
    if (pressed < 0)
        return style.buttons == BoxButtons::Ok ? BoxOk : BoxCancel;  // closed
    return static_cast<BoxAnswer>(pressed);
}

}  // namespace platform
