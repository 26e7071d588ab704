#pragma once
// A drawing device for the tests that draw: a hidden window on the offscreen video driver, the
// device wrapper DS on it (OpenGL through Mesa), an empty pack chain (loose files only) and helpers
// to read the back buffer back. Shared by the texture, shape, screenshot and render-target suites.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "platform/gfx/gfx_image.h"
#include "platform/window/system_window.h"
#include "support/png_image.h"
#include "support/test_paths.h"

class DeviceTest : public ::testing::Test {
protected:
    static constexpr int ScreenWidth = 256;
    static constexpr int ScreenHeight = 192;

    // A suite that draws on another back buffer size names it.
    explicit DeviceTest(int width = ScreenWidth, int height = ScreenHeight) : WindowWidth(width), WindowHeight(height)
    { }

    void SetUp() override
    {
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass("UlvaxDeviceTest", DefaultWindowProcedure);
        Window = SystemWindow::Create("UlvaxDeviceTest", "device test", WindowStyle::Overlapped, 0, 0, WindowWidth,
                                      WindowHeight, false);
        ASSERT_NE(Window, nullptr);
        if (!PackChain)
            OpenDataPacks("", "");
        Device = new DSpace;
        ::DS = Device;
        Device->Create(Window, 0, WindowWidth, WindowHeight, DM_WINDOW, true);
        Device->ManagedPool = true;
        Device->TexQuality = 2;
        Device->TextureBudget = 64 << 20;
    }

    void TearDown() override
    {
        if (Device) {
            // The device keeps references on what is bound to it (textures, shaders, buffers), and
            // releasing it does not drop them yet; unbinding here keeps these suites' leak checks
            // about the code they test.
            for (uint32_t stage = 0; stage < 8; ++stage)
                Device->SetTexture(stage, nullptr);
            Device->Device->SetVertexDeclaration(nullptr);
            Device->Device->SetVertexShader(nullptr);
            Device->Device->SetPixelShader(nullptr);
            Device->Device->SetStreamSource(0, nullptr, 0, 0);
            Device->Device->SetIndices(nullptr);
            Device->Destroy();
            delete Device;
        }
        ::DS = nullptr;
        Device = nullptr;
        delete Window;
        Window = nullptr;
    }

    // Clears the back buffer to a packed colour and begins a scene.
    void BeginFrame(uint32_t clearColour)
    {
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, clearColour, 1.0f, 0);
        Device->BeginScene(false);
    }
    void EndFrame() { Device->EndScene(); }

    // The back buffer (or another surface) as ARGB pixels, rows top first.
    // The back buffer compared with the reference image at `reference` (relative to the source tree):
    // empty when at most one pixel in a hundred differs by more than the tolerance, else what differs.
    std::string CompareScreen(const std::string& reference, int tolerance)
    {
        ulvax::test::ArgbImage image;
        image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
        return ulvax::test::CompareWithReference(ulvax::test::SourceDir() / reference, image, tolerance,
                                                 image.Width * image.Height / 100);
    }

    std::vector<uint32_t> ReadPixels(gfx::Surface* surface = nullptr, int* width = nullptr, int* height = nullptr)
    {
        if (!surface)
            surface = Device->BackBuffer;
        gfx::SurfaceDesc desc{};
        EXPECT_GE(surface->GetDesc(&desc), 0);
        std::vector<uint32_t> argb(size_t(desc.Width) * desc.Height);
        gfx::LockedRect lr{};
        if (surface->LockRect(&lr, nullptr, gfx::Lock::ReadOnly) < 0) {
            ADD_FAILURE() << "the surface cannot be read back";
            return argb;
        }
        for (uint32_t y = 0; y < desc.Height; ++y)
            gfx::RowToArgb(desc.Format, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                           &argb[size_t(y) * desc.Width], desc.Width);
        surface->UnlockRect();
        if (width)
            *width = int(desc.Width);
        if (height)
            *height = int(desc.Height);
        return argb;
    }

    int WindowWidth, WindowHeight;
    SystemWindow* Window = nullptr;
    DSpace* Device = nullptr;
};

// Distance between two packed colours: the largest difference of the red, green and blue bytes.
inline int ColourDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}
