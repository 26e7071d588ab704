#pragma once
// Maps SDL's keys onto the game's virtual-key codes (platform/system/key_codes.h). Letters follow
// the keyboard layout (as the system's virtual keys do); the other keys follow their position.
#include "platform/system/key_codes.h"

// The virtual-key code of an SDL key (keycode and scancode of the event); 0 for keys the game has
// no code for. Left and right Shift, Ctrl and Alt give the plain Shift, Ctrl and Alt codes.
key::Code VirtualKeyFromSdl(int sdlKeycode, int sdlScancode);
