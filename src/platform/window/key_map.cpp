/*
 * Translates one SDL key in stages, the first match winning: the keycode for letters and digits,
 * then the scancode for runs of keys that SDL numbers consecutively, then a table of single keys.
 * It keeps no state and looks at neither modifiers nor Num Lock, so equal inputs give equal codes.
 * SdlKeyFor also uses it backwards, walking the scancodes until one gives the wanted code, so a
 * change here can change which key is injected.
 */
#include "platform/window/key_map.h"

#include <SDL.h>

key::Code VirtualKeyFromSdl(int sdlKeycode, int sdlScancode)
{
    // The keycode must be tried before the scancode: on a French layout the key in the US Q
    // position reports SDLK_a and has to give key::A, while its scancode alone would give Q.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return key::A + key::Code(sdlKeycode - SDLK_a);
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return key::Digit0 + key::Code(sdlKeycode - SDLK_0);

    const auto sc = static_cast<SDL_Scancode>(sdlScancode);
    // Reached by letter keys whose layout yields something other than a to z, such as a Cyrillic
    // one; they fall back to their US position.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return key::A + key::Code(sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return key::Digit(1 + int(sc - SDL_SCANCODE_1));
    // SDL numbers 0 after 9, so it cannot join the range above, where it would come out as 10.
    if (sc == SDL_SCANCODE_0)
        return key::Digit0;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return key::Function(1 + int(sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return key::Function(13 + int(sc - SDL_SCANCODE_F13));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return key::NumpadDigit(1 + int(sc - SDL_SCANCODE_KP_1));

    switch (sc) {
    case SDL_SCANCODE_KP_0: return key::NumpadDigit(0);
    case SDL_SCANCODE_BACKSPACE: return key::Back;
    case SDL_SCANCODE_TAB: return key::Tab;
    case SDL_SCANCODE_CLEAR: return key::Clear;
    // Keys that share a code cannot be told apart afterwards, and the backward search settles on
    // the lowest scancode, here the main Return key.
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return key::Enter;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return key::Shift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return key::Control;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return key::Alt;
    case SDL_SCANCODE_PAUSE: return key::Pause;
    case SDL_SCANCODE_CAPSLOCK: return key::CapsLock;
    case SDL_SCANCODE_ESCAPE: return key::Escape;
    case SDL_SCANCODE_SPACE: return key::Space;
    case SDL_SCANCODE_PAGEUP: return key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return key::PageDown;
    case SDL_SCANCODE_END: return key::End;
    case SDL_SCANCODE_HOME: return key::Home;
    case SDL_SCANCODE_LEFT: return key::Left;
    case SDL_SCANCODE_UP: return key::Up;
    case SDL_SCANCODE_RIGHT: return key::Right;
    case SDL_SCANCODE_DOWN: return key::Down;
    case SDL_SCANCODE_SELECT: return key::Select;
    case SDL_SCANCODE_EXECUTE: return key::Execute;
    case SDL_SCANCODE_PRINTSCREEN: return key::PrintScreen;
    case SDL_SCANCODE_INSERT: return key::Insert;
    case SDL_SCANCODE_DELETE: return key::Delete;
    case SDL_SCANCODE_HELP: return key::Help;
    case SDL_SCANCODE_LGUI: return key::LeftWin;
    case SDL_SCANCODE_RGUI: return key::RightWin;
    case SDL_SCANCODE_APPLICATION: return key::Apps;
    case SDL_SCANCODE_KP_MULTIPLY: return key::Multiply;
    case SDL_SCANCODE_KP_PLUS: return key::Add;
    case SDL_SCANCODE_KP_MINUS: return key::Subtract;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_KP_DECIMAL: return key::Decimal;
    case SDL_SCANCODE_KP_DIVIDE: return key::Divide;
    case SDL_SCANCODE_NUMLOCKCLEAR: return key::NumLock;
    case SDL_SCANCODE_SCROLLLOCK: return key::ScrollLock;
    case SDL_SCANCODE_SEMICOLON: return key::OemSemicolon;
    case SDL_SCANCODE_EQUALS: return key::OemPlus;
    case SDL_SCANCODE_COMMA: return key::OemComma;
    case SDL_SCANCODE_MINUS: return key::OemMinus;
    case SDL_SCANCODE_PERIOD: return key::OemPeriod;
    case SDL_SCANCODE_SLASH: return key::OemSlash;
    case SDL_SCANCODE_GRAVE: return key::OemTilde;
    case SDL_SCANCODE_LEFTBRACKET: return key::OemOpenBracket;
    case SDL_SCANCODE_BACKSLASH: return key::OemBackslash;
    case SDL_SCANCODE_RIGHTBRACKET: return key::OemCloseBracket;
    case SDL_SCANCODE_APOSTROPHE: return key::OemQuote;
    case SDL_SCANCODE_NONUSBACKSLASH: return key::Oem102;
    // On 0 TranslateKey produces no message, though it has already recorded the event's modifiers.
    default: return 0;
    }
}
