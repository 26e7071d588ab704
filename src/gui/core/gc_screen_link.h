#pragma once
// What a page knows of the screen that owns it. The game's screens lie above the GUI and implement
// this: they receive the components' notifications and the raw window messages their page did not
// consume, and say whether they take input now.
#include <cstdint>

class GcScreenLink {
public:
    virtual ~GcScreenLink() = default;
    // A component's notification: code 102 and a parameter (20000 picked, 20001 unpicked, the kinds'
    // own codes); true when the screen handled it.
    virtual bool OnComponentEvent(int32_t code, const char* name, int32_t param) = 0;
    // A window message the page did not consume (and 101 with the button when one was pressed outside
    // the page); true when the screen handled it.
    virtual bool OnScreenInput(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    // The screen is shown and not in its delayed hiding (which locks its input).
    virtual bool ScreenActive() const = 0;
    virtual bool ScreenInputLocked() const = 0;
    // Tab moves the keyboard focus among the page's writable edit boxes.
    virtual bool TabNavigation() const { return false; }
};
