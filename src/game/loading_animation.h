#pragma once
// The loading picture: a small animation drawn in the window's corner while the game builds
// something long (the universe, a scene, a saved game). Its 15 pictures of 125 x 66 pixels lie
// stacked from the top in the texture "gui\loading"; every tenth draw shows the next one.
#include <cstdint>

class DSpace;
class DTexture;

inline constexpr int LoadingPictureWidth = 125;
inline constexpr int LoadingPictureHeight = 66;
inline constexpr int LoadingPictureCount = 15;
inline constexpr int LoadingDrawsPerPicture = 10;

class GLoadingAnimation {
public:
    GLoadingAnimation() = default;
    ~GLoadingAnimation() { Done(); }
    GLoadingAnimation(const GLoadingAnimation&) = delete;
    GLoadingAnimation& operator=(const GLoadingAnimation&) = delete;

    // Keeps the position (window pixels) and takes the picture texture from the device's cache;
    // false when the texture is missing (nothing is drawn then).
    bool Init(DSpace* device, int32_t x, int32_t y);
    // Counts both counters up and shows the current picture straight away: the picture alone on a
    // cleared screen, or, with overFrame, on top of the frame that was just drawn and not yet shown.
    // The screen is presented only when the picture differs from the one shown last (or overFrame
    // asks for it), so that a loader that calls this after every small item costs little.
    void Draw(bool overFrame = false);
    // The picture that the total draw count selects: (total / 10) mod 15.
    int32_t Picture() const { return int32_t((Total / LoadingDrawsPerPicture) % LoadingPictureCount); }
    // Releases the texture.
    void Done();

    int32_t X = 0, Y = 0;
    uint32_t Count = 0;  // draws since the last reset
    uint32_t Total = 0;  // draws since Init
    int32_t Presented = 0;  // screens presented, for the owner's statistics and the tests
    bool Active = false;  // drawn by the application's DrawScreen while set

private:
    DSpace* Device = nullptr;
    DTexture* Texture = nullptr;
    int32_t ShownPicture = -1;
};
