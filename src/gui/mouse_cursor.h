#pragma once
// The game's own mouse pointer: a 32 x 32 frame of a cursor texture strip drawn on top of every
// frame at the application's mouse position (the system pointer is hidden at start-up). The game
// object creates it (not in dedicated mode) and owns it; the application's frame draws it.
#include <cstdint>

#include "basic/app/app_cursor.h"
#include "basic/math/value_ramp.h"

class DTexture;

struct CursorKind {
    float HotX, HotY;  // the pixel of the 32 x 32 image that lies on the mouse position
    const char* Texture;  // a horizontal strip of 32 x 32 frames
};
inline constexpr int CursorKindCount = 3;
extern const CursorKind CursorKinds[CursorKindCount];

class MouseCursor : public AppCursor {
public:
    // Takes the three cursor textures from the device's texture cache (missing ones stay none),
    // counts the frames of the first strip (its width / 32) and sets up the frame ramp: 50 frames a
    // second, rising from frame 0 to the last frame and wrapping round. Nothing advances the ramp, so
    // frame 0 of the main cursor is what shows.
    MouseCursor();
    ~MouseCursor() override;
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    // Draws the current cursor's frame with its hot spot on the mouse position; nothing while hidden or
    // when the texture is missing. The frame draws it only while its window is active.
    void Draw(int32_t mouseX, int32_t mouseY) override;
    // Releases the three textures (the application's shutdown calls it).
    void ReleaseTextures() override;

    DTexture* Textures[CursorKindCount] = {};
    ValueRamp Ramp;  // drives FrameValue
    float FrameValue = 0.0f;
    float FrameCount = 0.0f;
    int Index = 0;
    bool Visible = false;
};

// Tells a click from a drag: once the mouse has moved more than Threshold pixels from where the
// button went down, Dragging is set (and stays set until the owner starts a new press).
struct DragTracker {
    float StartX = 0, StartY = 0;
    int32_t Dragging = 0;
    float Threshold = 0;

    void SetThreshold(float pixels) { Threshold = pixels; }
    // Called with the mouse position each frame while the button is held.
    void Test(float x, float y);
};
