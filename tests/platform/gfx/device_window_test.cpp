// Present on the program's own window (made without OpenGL by the window system): the picture reaches
// the window's surface, and a mode change resizes the window through Reset.
#include <SDL2/SDL.h>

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
    SDL_PumpEvents();   // the window's first events (shown, sized) come before the frames
    for (uint32_t colour : {0xFF204080u, 0xFFC08010u}) {
        ASSERT_GE(dev->Clear(0, nullptr, ClearFlags::Target, colour, 1.0f, 0), 0);
        ASSERT_GE(dev->Present(nullptr, nullptr, nullptr, nullptr), 0);
        SDL_Surface* s = SDL_GetWindowSurface(window->Native());
        ASSERT_NE(s, nullptr);
        SDL_LockSurface(s);
        uint32_t raw = 0;
        std::memcpy(&raw, static_cast<uint8_t*>(s->pixels) + 10 * s->pitch + 20 * s->format->BytesPerPixel, s->format->BytesPerPixel);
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
        std::memcpy(&raw, static_cast<uint8_t*>(s->pixels) + 10 * s->pitch + 20 * s->format->BytesPerPixel, s->format->BytesPerPixel);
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
