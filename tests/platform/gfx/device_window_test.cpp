// Present on the program's own window (made without OpenGL by the window system): the picture reaches
// the window's surface, and a mode change resizes the window through Reset.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "gfx_test_device.h"
#include "platform/window/system_window.h"

using namespace gfx;

namespace {

TEST(DeviceWindow, PresentShowsTheClearedBackBufferInTheWindow)
{
    ASSERT_TRUE(StartWindowSystem(false));
    ASSERT_TRUE(RegisterWindowClass("GfxWindowTest", DefaultWindowProcedure));
    SystemWindow* window = SystemWindow::Create("GfxWindowTest", "gfx", WindowStyle::Overlapped, 0, 0, 48, 32, true);
    ASSERT_NE(window, nullptr);
    System* sys = CreateSystem(BackEnd::OpenGL);
    ASSERT_NE(sys, nullptr);
    PresentParameters pp{};
    pp.BackBufferWidth = 48;
    pp.BackBufferHeight = 32;
    pp.BackBufferFormat = Format::X8R8G8B8;
    pp.Windowed = true;
    pp.DeviceWindow = window;
    Device* dev = nullptr;
    ASSERT_EQ(sys->CreateDevice(0, DeviceType::HAL, window, 0, &pp, &dev), result::Ok);
    SDL_PumpEvents();  // the window's first events (shown, sized) come before the frames
    for (uint32_t colour : {0xFF204080u, 0xFFC08010u}) {
        ASSERT_GE(dev->Clear(0, nullptr, ClearFlags::Target, colour, 1.0f, 0), 0);
        ASSERT_GE(dev->Present(nullptr, nullptr, nullptr, nullptr), 0);
        SDL_Surface* s = SDL_GetWindowSurface(window->Native());
        ASSERT_NE(s, nullptr);
        SDL_LockSurface(s);
        uint32_t raw = 0;
        std::memcpy(&raw, static_cast<uint8_t*>(s->pixels) + 10 * s->pitch + 20 * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        SDL_UnlockSurface(s);
        EXPECT_EQ(gfx::ColorArgb(255, r, g, b), colour);
    }
    // The gamma ramp applies to what the window shows, not to the back buffer.
    GammaRamp inverted;
    for (int i = 0; i < 256; ++i)
        inverted.red[i] = inverted.green[i] = inverted.blue[i] = uint16_t((255 - i) * 257);
    dev->SetGammaRamp(0, GammaFlags::Calibrate, &inverted);
    dev->Clear(0, nullptr, ClearFlags::Target, 0xFF204080u, 1.0f, 0);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    {
        SDL_Surface* s = SDL_GetWindowSurface(window->Native());
        SDL_LockSurface(s);
        uint32_t raw = 0;
        std::memcpy(&raw, static_cast<uint8_t*>(s->pixels) + 10 * s->pitch + 20 * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        SDL_UnlockSurface(s);
        EXPECT_EQ(gfx::ColorArgb(255, r, g, b), 0xFFDFBF7Fu);
    }
    // A new size through Reset resizes the window.
    dev->ForceLost(0);
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 40;
    ASSERT_EQ(dev->Reset(&pp), result::Ok);
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 40);
    dev->Release();
    sys->Release();
    delete window;
}

}  // namespace

namespace {

// The back buffer reaches an OpenGL window right side up, through the gamma ramp when it is not
// the identity.
TEST(DeviceWindow, PresentOnAnOpenGlWindowBlitsTheBackBufferUpright)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* glWindow = SDL_CreateWindow("gl", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(glWindow, nullptr);
    ResetTestFaults();
    Faults().PresentWindow = glWindow;
    System* sys = CreateSystem(BackEnd::OpenGL);
    PresentParameters pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.BackBufferFormat = Format::X8R8G8B8;
    pp.Windowed = true;
    Device* dev = nullptr;
    ASSERT_EQ(sys->CreateDevice(0, DeviceType::HAL, nullptr, 0, &pp, &dev), result::Ok);
    // Read what the window shows (its default framebuffer, bottom row first).
    auto shown = [&](int x, int yFromTop) {
        uint8_t p[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(x, 31 - yFromTop, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
        return gfx::ColorArgb(255, p[2], p[1], p[0]);
    };
    dev->Clear(0, nullptr, ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    const Rect top{0, 0, 32, 8};
    dev->Clear(1, &top, ClearFlags::Target, 0xFFFF0000, 1.0f, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), result::Ok);
    EXPECT_EQ(shown(4, 2), 0xFFFF0000u);
    EXPECT_EQ(shown(4, 20), 0xFF0000FFu);
    GammaRamp inverted;
    for (int i = 0; i < 256; ++i)
        inverted.red[i] = inverted.green[i] = inverted.blue[i] = uint16_t((255 - i) * 257);
    dev->SetGammaRamp(0, GammaFlags::Calibrate, &inverted);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), result::Ok);
    EXPECT_EQ(shown(4, 2), 0xFF00FFFFu);
    EXPECT_EQ(shown(4, 20), 0xFFFFFF00u);
    dev->Release();
    sys->Release();
    ResetTestFaults();
    SDL_DestroyWindow(glWindow);
}

}  // namespace
