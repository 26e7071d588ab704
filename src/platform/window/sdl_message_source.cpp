#include "platform/window/sdl_message_source.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/code_page.h"
#include "platform/window/key_map.h"
#include "platform/window/system_window.h"

namespace {

// The SDL event type of the wake event that a post sends to a waiting main thread.
uint32_t WakeEventType()
{
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

// The modifier keys and mouse buttons held at the moment of the event being translated. SDL's own
// state is that after every event it has queued, and it queues all that are waiting at once: at a
// low frame rate a frame's events hold a Ctrl press and release around a click, or a key's press and
// release, and SDL's state would read Ctrl released at the click. So the state is followed through
// the events themselves: a key event carries the modifiers as they are after it, a motion event the
// buttons held, a button event changes its button. Until the first, and after a change of focus
// (when SDL may have reset its state), SDL's state stands in.
struct HeldState {
    bool KeysKnown = false;
    uint16_t Mods = 0;
    bool ButtonsKnown = false;
    uint32_t Buttons = 0;
} Held;

uint16_t HeldMods() { return Held.KeysKnown ? Held.Mods : uint16_t(SDL_GetModState()); }
uint32_t HeldButtons() { return Held.ButtonsKnown ? Held.Buttons : SDL_GetMouseState(nullptr, nullptr); }

// A press is the second of a double click when the system counts it so (it came soon after the one
// before) and it lies within this many pixels of the first press, as the game's double click asks.
// SDL counts presses up to 32 pixels apart, and at a low frame rate every press of a frame comes
// "soon": a click on the next row of a list would be a double click on the row before.
constexpr int DoubleClickReach = 4;

struct LastPress {
    uint8_t Button = 0;
    int X = 0, Y = 0;
    bool Double = false;  // it was the second press of a double click
} Last;

// Button and modifier bits of the mouse messages' WParam.
uint64_t MouseKeyFlags(uint32_t buttons)
{
    uint64_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= msg::MouseLeft;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= msg::MouseRight;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= msg::MouseMiddle;
    const uint16_t mod = HeldMods();
    if (mod & KMOD_SHIFT)
        flags |= msg::MouseShift;
    if (mod & KMOD_CTRL)
        flags |= msg::MouseControl;
    return flags;
}

void CopyText(WindowMessage& m, const std::string& text)
{
    std::memset(m.Text, 0, sizeof m.Text);
    std::memcpy(m.Text, text.data(), std::min(text.size(), sizeof m.Text - 1));
}

// The characters a key press types besides the text SDL reports: the control characters of
// Backspace, Tab, Enter and Escape, and Ctrl with a letter.
std::string ControlText(key::Code vk, SDL_Keymod mod)
{
    if (mod & KMOD_ALT)
        return {};
    if ((mod & KMOD_CTRL) && vk >= key::A && vk <= key::Z)
        return std::string(1, char(vk - key::A + 1));
    if (mod & KMOD_CTRL)
        return {};
    switch (vk) {
    case key::Back: return "\x08";
    case key::Tab: return "\x09";
    case key::Enter: return "\x0D";
    case key::Escape: return "\x1B";
    default: return {};
    }
}

void TranslateKey(const SDL_KeyboardEvent& k, std::vector<WindowMessage>& out)
{
    Held.Mods = k.keysym.mod;
    Held.KeysKnown = true;
    key::Code vk = VirtualKeyFromSdl(k.keysym.sym, k.keysym.scancode);
    if (vk == 0)
        return;
    const bool down = k.type == SDL_KEYDOWN;
    const SDL_Keymod mod = static_cast<SDL_Keymod>(k.keysym.mod);
    const bool altHeld = (mod & KMOD_ALT) != 0 || vk == key::Alt;
    const bool ctrlHeld = (mod & KMOD_CTRL) != 0;
    // Keys pressed with Alt (not with Ctrl, where Alt acts as AltGr), Alt itself and F10 arrive as
    // system keys.
    const bool system = vk == key::F10 || (altHeld && !ctrlHeld);

    WindowMessage m;
    m.WindowId = k.windowID;
    m.Message = down ? (system ? msg::SysKeyDown : msg::KeyDown) : (system ? msg::SysKeyUp : msg::KeyUp);
    m.WParam = vk;
    int64_t lp = 1 | (int64_t(k.keysym.scancode & 0xFF) << 16);
    if (down && k.repeat)
        lp |= msg::KeyRepeatFlag;
    if (!down)
        lp |= msg::KeyRepeatFlag | msg::KeyReleaseFlag;
    if (altHeld)
        lp |= int64_t(1) << 29;  // context code: Alt is down
    m.LParam = lp;

    if (down) {
        std::string text = ControlText(vk, mod);
        // The characters SDL reports for this press follow it in the queue.
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
            SDL_Event first;
            if (SDL_PeepEvents(&first, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                first.type == SDL_TEXTINPUT) {
                SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
                text += platform::Utf8ToCodePage(platform::CurrentCodePage(), next.text.text);
            }
        }
        CopyText(m, text);
    }
    out.push_back(m);
}

// A mouse point of the window in the pixels of the picture it presents.
int64_t BackBufferPoint(uint32_t windowId, int x, int y)
{
    if (const SystemWindow* w = FindSystemWindow(windowId))
        w->ClientToBackBuffer(x, y);
    return MakePointParam(x, y);
}

void TranslateButton(const SDL_MouseButtonEvent& b, std::vector<WindowMessage>& out)
{
    if (b.which == SDL_TOUCH_MOUSEID)
        return;
    const bool down = b.type == SDL_MOUSEBUTTONDOWN;
    const bool near = Last.Button == b.button && std::abs(b.x - Last.X) <= DoubleClickReach &&
                      std::abs(b.y - Last.Y) <= DoubleClickReach;
    const bool dbl = down && b.clicks >= 2 && near && !Last.Double;
    if (down)
        Last = LastPress{b.button, b.x, b.y, dbl};
    const uint32_t bit = SDL_BUTTON(b.button);
    Held.Buttons = down ? (HeldButtons() | bit) : (HeldButtons() & ~bit);
    Held.ButtonsKnown = true;
    WindowMessage m;
    m.WindowId = b.windowID;
    switch (b.button) {
    case SDL_BUTTON_LEFT: m.Message = down ? (dbl ? msg::LButtonDblClk : msg::LButtonDown) : msg::LButtonUp; break;
    case SDL_BUTTON_RIGHT: m.Message = down ? (dbl ? msg::RButtonDblClk : msg::RButtonDown) : msg::RButtonUp; break;
    case SDL_BUTTON_MIDDLE: m.Message = down ? msg::MButtonDown : msg::MButtonUp; break;
    default: return;
    }
    m.WParam = MouseKeyFlags(Held.Buttons);
    m.LParam = BackBufferPoint(b.windowID, b.x, b.y);
    out.push_back(m);
}

}  // namespace

uint16_t TranslatedModifiers() { return HeldMods(); }
uint32_t TranslatedButtons() { return HeldButtons(); }

void TranslateSdlEvent(const SDL_Event& e, std::vector<WindowMessage>& out)
{
    WindowMessage m;
    switch (e.type) {
    case SDL_QUIT:
        // A termination request from outside (a signal, the session ending): close like the close box.
        m.Message = msg::Close;
        out.push_back(m);
        break;
    case SDL_WINDOWEVENT:
        m.WindowId = e.window.windowID;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: m.Message = msg::Close; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m.Message = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? msg::SetFocus : msg::KillFocus;
            Held = HeldState{};
            Last = LastPress{};
            break;
        case SDL_WINDOWEVENT_ENTER: m.Message = msg::NcHitTest; break;
        default: return;
        }
        out.push_back(m);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key, out); break;
    case SDL_TEXTINPUT: {
        // Text that no key press carried (composed characters, input methods): one Char message each.
        std::string text = platform::Utf8ToCodePage(platform::CurrentCodePage(), e.text.text);
        for (unsigned char c : text) {
            WindowMessage ch;
            ch.WindowId = e.text.windowID;
            ch.Message = msg::Char;
            ch.WParam = c;
            ch.LParam = 1;
            out.push_back(ch);
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            break;
        // The pointer moving over an inactive window is a hit test first (it activates the window).
        SDL_Window* w = SDL_GetWindowFromID(e.motion.windowID);
        if (w && SDL_GetKeyboardFocus() != w) {
            WindowMessage hit;
            hit.WindowId = e.motion.windowID;
            hit.Message = msg::NcHitTest;
            out.push_back(hit);
        }
        Held.Buttons = e.motion.state;
        Held.ButtonsKnown = true;
        m.WindowId = e.motion.windowID;
        m.Message = msg::MouseMove;
        m.WParam = MouseKeyFlags(e.motion.state);
        m.LParam = BackBufferPoint(e.motion.windowID, e.motion.x, e.motion.y);
        out.push_back(m);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButton(e.button, out); break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        // 120 a notch, held to the 16 bits the message carries so that a large turn keeps its sign.
        int64_t delta = int64_t(e.wheel.y) * 120;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        delta = std::clamp<int64_t>(delta, INT16_MIN, INT16_MAX);
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        m.WindowId = e.wheel.windowID;
        m.Message = msg::MouseWheel;
        m.WParam = (uint64_t(uint16_t(int16_t(delta))) << 16) | MouseKeyFlags(HeldButtons());
        m.LParam = MakePointParam(x, y);
        out.push_back(m);
        break;
    }
    default: break;
    }
}

bool SdlMessageSource::NextSystemMessage(WindowMessage& out, bool wait)
{
    for (;;) {
        if (PendingNext < Pending.size()) {
            out = Pending[PendingNext++];
            return true;
        }
        Pending.clear();
        PendingNext = 0;
        if (!SDL_WasInit(SDL_INIT_EVENTS))
            return false;
        SDL_Event e;
        if (wait) {
            if (!SDL_WaitEvent(&e))
                return false;
        } else if (!SDL_PollEvent(&e)) {
            return false;
        }
        if (e.type == WakeEventType()) {
            out = WindowMessage{};  // msg::Null: the caller looks at the posted messages again
            return true;
        }
        TranslateSdlEvent(e, Pending);
    }
}

bool SdlMessageSource::SystemCloseWaiting()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_PumpEvents();
    SDL_Event events[64];
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
        return true;
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE)
            return true;
    return false;
}

void SdlMessageSource::Wake()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    const uint32_t type = WakeEventType();
    if (type == uint32_t(-1))
        return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

namespace {

// The SDL key (keycode and scancode) whose virtual key is vk: the first scancode that maps to it.
bool SdlKeyFor(key::Code vk, SDL_Keycode& keycode, SDL_Scancode& scancode)
{
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        const SDL_Keycode k = SDL_GetKeyFromScancode(SDL_Scancode(sc));
        if (k != SDLK_UNKNOWN && VirtualKeyFromSdl(k, sc) == vk) {
            keycode = k;
            scancode = SDL_Scancode(sc);
            return true;
        }
    }
    return false;
}

uint32_t ButtonMask(uint64_t flags)
{
    uint32_t state = 0;
    if (flags & msg::MouseLeft)
        state |= SDL_BUTTON_LMASK;
    if (flags & msg::MouseRight)
        state |= SDL_BUTTON_RMASK;
    if (flags & msg::MouseMiddle)
        state |= SDL_BUTTON_MMASK;
    return state;
}

// The window the input goes to: the one with the keyboard or the mouse, else none (id 0).
uint32_t InputWindowId()
{
    SDL_Window* w = SDL_GetKeyboardFocus();
    if (!w)
        w = SDL_GetMouseFocus();
    return w ? SDL_GetWindowID(w) : 0;
}

}  // namespace

bool SdlEventForInput(const WindowMessage& m, SDL_Event& e)
{
    std::memset(&e, 0, sizeof e);
    const uint32_t window = m.WindowId ? m.WindowId : InputWindowId();
    // The message's point is in the picture's pixels; the event's in the window's.
    int x = PointParamX(m.LParam), y = PointParamY(m.LParam);
    if (const SystemWindow* w = FindSystemWindow(window))
        w->BackBufferToClient(x, y);
    switch (m.Message) {
    case msg::MouseMove:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window;
        e.motion.state = ButtonMask(m.WParam);
        e.motion.x = x;
        e.motion.y = y;
        return true;
    case msg::LButtonDown:
    case msg::LButtonUp:
    case msg::RButtonDown:
    case msg::RButtonUp:
    case msg::MButtonDown:
    case msg::MButtonUp:
    case msg::LButtonDblClk: {
        // A double click is the second press of the left button.
        const bool dbl = m.Message == msg::LButtonDblClk;
        const bool down =
            dbl || m.Message == msg::LButtonDown || m.Message == msg::RButtonDown || m.Message == msg::MButtonDown;
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window;
        e.button.button = dbl || m.Message <= msg::LButtonUp ? SDL_BUTTON_LEFT
                          : m.Message <= msg::RButtonUp      ? SDL_BUTTON_RIGHT
                                                             : SDL_BUTTON_MIDDLE;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = dbl ? 2 : 1;
        e.button.x = x;
        e.button.y = y;
        return true;
    }
    case msg::MouseWheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = window;
        e.wheel.y = int16_t(uint16_t((m.WParam >> 16) & 0xFFFF)) / 120;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return true;
    case msg::KeyDown:
    case msg::KeyUp: {
        SDL_Keycode keycode = SDLK_UNKNOWN;
        SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
        if (!SdlKeyFor(key::Code(m.WParam & 0xFF), keycode, scancode))
            return false;
        const bool down = m.Message == msg::KeyDown;
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = keycode;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = uint16_t(SDL_GetModState());
        return true;
    }
    case msg::Char: {
        // A typed character of the code page: text input that no key press carried, as an input
        // method gives it.
        const char c = char(m.WParam & 0xFF);
        const std::string utf8 = platform::CodePageToUtf8(platform::CurrentCodePage(), std::string_view(&c, 1));
        if (utf8.empty() || utf8.size() >= sizeof e.text.text)
            return false;
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window;
        std::memcpy(e.text.text, utf8.data(), utf8.size());
        return true;
    }
    default: return false;
    }
}

void SdlMessageSource::InjectInput(const WindowMessage& m)
{
    SDL_Event e;
    if (!SDL_WasInit(SDL_INIT_EVENTS) || !SdlEventForInput(m, e)) {
        Post(m);
        return;
    }
    // A modifier key held down counts as held from its press on, as SDL counts a real one.
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        int bit = 0;
        switch (e.key.keysym.sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: bit = KMOD_LSHIFT; break;
        case SDLK_LCTRL:
        case SDLK_RCTRL: bit = KMOD_LCTRL; break;
        case SDLK_LALT:
        case SDLK_RALT: bit = KMOD_LALT; break;
        default: break;
        }
        if (bit) {
            const int mods = e.type == SDL_KEYDOWN ? (SDL_GetModState() | bit) : (SDL_GetModState() & ~bit);
            SDL_SetModState(SDL_Keymod(mods));
            e.key.keysym.mod = uint16_t(mods);
        }
    }
    SDL_PushEvent(&e);
}
