#pragma once
// Key codes of the game: the Windows virtual-key numbers (the low 8 bits of a key code), under our own
// names, and the modifier bits above them. Key bindings, script event names and saved key settings
// depend on these exact numbers. The window layer maps SDL keys onto them.
#include <cstdint>

namespace key {

using Code = uint32_t;

// Modifier bits carried above the virtual-key code.
inline constexpr Code ShiftBit = 0x10000;
inline constexpr Code CtrlBit = 0x20000;
inline constexpr Code AltBit = 0x40000;
inline constexpr Code VirtualKeyMask = 0xFF;

// Mouse buttons (as reported by the key-state query).
inline constexpr Code LeftButton = 0x01;
inline constexpr Code RightButton = 0x02;
inline constexpr Code Cancel = 0x03;
inline constexpr Code MiddleButton = 0x04;

inline constexpr Code Back = 0x08;  // backspace
inline constexpr Code Tab = 0x09;
inline constexpr Code Clear = 0x0C;
inline constexpr Code Enter = 0x0D;
inline constexpr Code Shift = 0x10;
inline constexpr Code Control = 0x11;
inline constexpr Code Alt = 0x12;  // "menu" key
inline constexpr Code Pause = 0x13;
inline constexpr Code CapsLock = 0x14;
inline constexpr Code Escape = 0x1B;
inline constexpr Code Space = 0x20;
inline constexpr Code PageUp = 0x21;
inline constexpr Code PageDown = 0x22;
inline constexpr Code End = 0x23;
inline constexpr Code Home = 0x24;
inline constexpr Code Left = 0x25;
inline constexpr Code Up = 0x26;
inline constexpr Code Right = 0x27;
inline constexpr Code Down = 0x28;
inline constexpr Code Select = 0x29;
inline constexpr Code Print = 0x2A;
inline constexpr Code Execute = 0x2B;
inline constexpr Code PrintScreen = 0x2C;
inline constexpr Code Insert = 0x2D;
inline constexpr Code Delete = 0x2E;
inline constexpr Code Help = 0x2F;
inline constexpr Code Digit0 = 0x30;  // '0'..'9' are 0x30..0x39
inline constexpr Code A = 0x41;  // 'A'..'Z' are 0x41..0x5A
inline constexpr Code Z = 0x5A;
inline constexpr Code LeftWin = 0x5B;
inline constexpr Code RightWin = 0x5C;
inline constexpr Code Apps = 0x5D;
inline constexpr Code Numpad0 = 0x60;  // numeric pad 0..9 are 0x60..0x69
inline constexpr Code Multiply = 0x6A;
inline constexpr Code Add = 0x6B;
inline constexpr Code Separator = 0x6C;
inline constexpr Code Subtract = 0x6D;
inline constexpr Code Decimal = 0x6E;
inline constexpr Code Divide = 0x6F;
inline constexpr Code F1 = 0x70;  // F1..F24 are 0x70..0x87
inline constexpr Code F10 = 0x79;
inline constexpr Code F12 = 0x7B;
inline constexpr Code F24 = 0x87;
inline constexpr Code NumLock = 0x90;
inline constexpr Code ScrollLock = 0x91;
inline constexpr Code LeftShift = 0xA0;
inline constexpr Code RightShift = 0xA1;
inline constexpr Code LeftControl = 0xA2;
inline constexpr Code RightControl = 0xA3;
inline constexpr Code LeftAlt = 0xA4;
inline constexpr Code RightAlt = 0xA5;
inline constexpr Code OemSemicolon = 0xBA;  // ";:" on a US keyboard
inline constexpr Code OemPlus = 0xBB;  // "=+"
inline constexpr Code OemComma = 0xBC;
inline constexpr Code OemMinus = 0xBD;
inline constexpr Code OemPeriod = 0xBE;
inline constexpr Code OemSlash = 0xBF;  // "/?"
inline constexpr Code OemTilde = 0xC0;  // "`~"
inline constexpr Code OemOpenBracket = 0xDB;
inline constexpr Code OemBackslash = 0xDC;
inline constexpr Code OemCloseBracket = 0xDD;
inline constexpr Code OemQuote = 0xDE;
inline constexpr Code Oem102 = 0xE2;  // the extra key beside left Shift on European keyboards

constexpr Code Letter(char upper) { return static_cast<Code>(upper - 'A') + A; }  // 'A'..'Z'
constexpr Code Digit(int n) { return Digit0 + static_cast<Code>(n); }  // 0..9
constexpr Code NumpadDigit(int n) { return Numpad0 + static_cast<Code>(n); }  // 0..9
constexpr Code Function(int n) { return F1 + static_cast<Code>(n - 1); }  // 1..24

}  // namespace key
