#pragma once
// The game's own mouse pointer: a 32 x 32 frame of a cursor texture strip drawn on top of every
// frame at the application's mouse position (the system pointer is hidden at start-up). The game
// object creates it (not in dedicated mode) and owns it; the application's frame draws it.
class DTexture;

struct CursorKind {
    float HotX, HotY;  // the pixel of the 32 x 32 image that lies on the mouse position
    const char* Texture;  // a horizontal strip of 32 x 32 frames
};
inline constexpr int CursorKindCount = 3;
extern const CursorKind CursorKinds[CursorKindCount];

class MouseCursor {
public:
    // Takes the three cursor textures from the device's texture cache (missing ones stay none).
    MouseCursor();
    ~MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    // Draws the current cursor's frame; nothing while hidden, while the window is inactive or when
    // the texture is missing.
    void Draw();
    // Releases the three textures (the application's shutdown calls it).
    void ReleaseTextures();

    DTexture* Textures[CursorKindCount] = {};
    float FrameValue = 0.0f;
    float FrameCount = 0.0f;
    int Index = 0;
    bool Visible = false;
};
