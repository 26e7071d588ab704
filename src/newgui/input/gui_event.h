#pragma once
// GUI events: window messages turned into records of pointer moves, presses, releases, characters,
// double clicks and wheel turns, and the notifications widgets send each other. Key codes are the
// virtual-key codes; mouse buttons share that code space (1 left, 2 right).
#include <cstdint>

#include "newgui/anim/gui_geometry.h"

class GuiObject;

// Event types; the same bits form event masks.
enum GuiEventType : int {
    GuiEvNone = 0,
    GuiEvMouseMove = 1,
    GuiEvPress = 2,
    GuiEvRelease = 4,
    GuiEvChar = 8,
    GuiEvDoubleClick = 16,
    GuiEvWheel = 32,
    GuiEvNotify = 64,
};

// Modifier and button bits.
inline constexpr int GuiModLeft = 0x01;
inline constexpr int GuiModRight = 0x02;
inline constexpr int GuiModShift = 0x04;
inline constexpr int GuiModCtrl = 0x08;
inline constexpr int GuiModAlt = 0x10;

// Button codes.
inline constexpr uint32_t GuiButtonLeft = 1;
inline constexpr uint32_t GuiButtonRight = 2;

// Notification ids of widget notifications (events of type 64). The fixed ones below come first;
// GuiNewNotifyId hands out further ids after them (4100, 4103 and 4104 are never sent).
inline constexpr int GuiEv_Click = 4096;
inline constexpr int GuiEv_RightClick = 4097;
inline constexpr int GuiEv_ItemEnter = 4098;
inline constexpr int GuiEv_ItemLeave = 4099;
inline constexpr int GuiEv_ItemPress = 4101;
inline constexpr int GuiEv_ItemDoubleClick = 4102;
inline constexpr int GuiEv_ValueChanged = 4105;
inline constexpr int GuiEv_FocusGained = 4106;
inline constexpr int GuiEv_FocusLost = 4107;
inline constexpr int GuiEv_TextChanged = 4108;
inline constexpr int GuiEv_EditKey = 4109;
inline constexpr int GuiEv_CheckChanged = 4110;
inline constexpr int GuiEv_OptionChanged = 4111;
int GuiNewNotifyId();

struct GuiEvent {
    int mType = 0;
    int mModifiers = 0;
    float mX = 0;  // pointer x (mouse move); horizontal delta (wheel)
    float mY = 0;  // pointer y (mouse move); vertical delta (wheel)
    uint32_t mCode = 0;  // key or button code, low byte
    int mWheelKind = 0;
    GuiObject* mSender = nullptr;
    int mNotifyId = 0;
    intptr_t mData = 0;

    void Clear() { *this = GuiEvent{}; }
    void InitMouseMove(GuiPoint p, int modifiers);
    void InitPress(uint32_t code, int modifiers);
    void InitRelease(uint32_t code, int modifiers);
    void InitDoubleClick(uint32_t code, int modifiers);
    void InitChar(uint32_t code);
    void InitWheel(int kind, float dx, float dy, int modifiers);
    void InitNotify(GuiObject* sender, int id, intptr_t data);
    GuiPoint Position() const { return {mX, mY}; }
};

// The modifier mask of the moment from the key and button states; with swapped buttons the physical
// right button counts as left and the left as right.
int ModifierMaskOf(bool shift, bool ctrl, bool alt, bool physicalLeft, bool physicalRight, bool swapped);
// ModifierMaskOf the keys and buttons held at the moment of the input message being handled (not
// after the whole queue: at a low frame rate a frame's input waits in it together).
int GetModifierState();

// A ring of 64 events; when full, the oldest is dropped.
class GuiEventQueue {
public:
    static constexpr int Capacity = 64;

    GuiEventQueue() = default;
    virtual ~GuiEventQueue() = default;
    GuiEventQueue(const GuiEventQueue&) = delete;
    GuiEventQueue& operator=(const GuiEventQueue&) = delete;

    // The modifier mask that translated events carry.
    virtual int GetModifiers() = 0;

    void Push(const GuiEvent& e);
    // The oldest event; false (and only out.mType cleared) when empty.
    bool Pop(GuiEvent& out);
    // Translates one window message and pushes the event it makes (most messages make none).
    void GuiTranslateMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    int Count() const { return mCount; }
    int Head() const { return mHead; }

private:
    GuiEvent mEvents[Capacity];
    int mHead = 0;
    int mCount = 0;
};

// The queue of the running program: its modifiers are the system's.
class GuiSystemEventQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return GetModifierState(); }
};
