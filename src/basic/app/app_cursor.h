#pragma once
// AppCursor: the game's mouse pointer as the application frame sees it. The frame draws it on top of
// every frame at the mouse position it hands over, while the system pointer is hidden and the window
// is active, and has it release its textures at shutdown. The GUI's MouseCursor implements it.
#include <cstdint>

class AppCursor {
public:
    virtual ~AppCursor() = default;
    virtual void Draw(int32_t mouseX, int32_t mouseY) = 0;
    virtual void ReleaseTextures() = 0;
};
