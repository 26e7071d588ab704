#pragma once
// Window messages as the game handles them: a message number with two parameters. The numbers are
// the classic desktop message numbers, which the game's input code, GUI pages and posted texts rely
// on; the platform layer turns SDL events into these records.
#include <cstdint>

namespace msg {

constexpr uint32_t Null = 0x0000;  // no message (wakes a waiting message loop)
constexpr uint32_t Destroy = 0x0002;  // the window is being destroyed
constexpr uint32_t SetFocus = 0x0007;  // the window received the keyboard focus
constexpr uint32_t KillFocus = 0x0008;  // the window lost the keyboard focus
constexpr uint32_t Close = 0x0010;  // the close box or a close request
constexpr uint32_t Quit = 0x0012;  // ends the message loop; WParam holds the exit code
constexpr uint32_t NcHitTest = 0x0084;  // the pointer moved over the window
constexpr uint32_t KeyDown = 0x0100;  // WParam: virtual-key code; LParam: repeat count and flags
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;  // WParam: a character of the current code page (0..255)
constexpr uint32_t SysKeyDown = 0x0104;  // a key pressed while Alt is held, Alt itself or F10
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t MouseMove = 0x0200;  // LParam: client x (low 16 bits), y (high 16 bits), signed
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t LButtonDblClk = 0x0203;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t RButtonDblClk = 0x0206;
constexpr uint32_t MButtonDown = 0x0207;
constexpr uint32_t MButtonUp = 0x0208;
constexpr uint32_t MouseWheel = 0x020A;  // high 16 bits of WParam: signed delta, 120 per notch
constexpr uint32_t User = 0x0400;  // first message number free for the game's own messages

// Button and modifier bits in WParam of the mouse messages.
constexpr uint64_t MouseLeft = 0x0001;
constexpr uint64_t MouseRight = 0x0002;
constexpr uint64_t MouseShift = 0x0004;
constexpr uint64_t MouseControl = 0x0008;
constexpr uint64_t MouseMiddle = 0x0010;

// Flags in LParam of the key messages.
constexpr int64_t KeyRepeatFlag = int64_t(1) << 30;  // the key was already down (auto-repeat)
constexpr int64_t KeyReleaseFlag = int64_t(1) << 31;  // set on key-up messages

}  // namespace msg

// One queued or sent window message. Text carries the characters (current code page, 0-terminated)
// that a key press types; translating a key-down message queues them as Char messages, so a key
// that the game drops or consumes types nothing.
struct WindowMessage {
    uint32_t WindowId = 0;  // the window the system message belongs to; 0 for posted messages
    uint32_t Message = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    char Text[8] = {};
};

// Packs a client point into LParam the way mouse messages carry it: signed 16 bits each, a coordinate
// beyond that range held at its end rather than wrapped to the other sign.
constexpr int64_t MakePointParam(int x, int y)
{
    auto held = [](int v) { return uint32_t(uint16_t(int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v))); };
    return int64_t(held(x) | (held(y) << 16));
}
// The signed low and high 16 bits of a parameter (client coordinates may be negative).
constexpr int PointParamX(int64_t p) { return int16_t(uint16_t(uint64_t(p) & 0xFFFF)); }
constexpr int PointParamY(int64_t p) { return int16_t(uint16_t((uint64_t(p) >> 16) & 0xFFFF)); }
