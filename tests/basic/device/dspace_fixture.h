#pragma once
// The device wrapper DS on the OpenGL stand-in, headless, with the default settings (every feature
// flag allowed) and a private settings file; helpers to read the back buffer and draw screen quads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "support/test_paths.h"

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
inline constexpr uint32_t ScreenFvf = gfx::FVF::XYZRHW | gfx::FVF::Diffuse | gfx::FVF::Tex1;

class DSpaceTest : public ::testing::Test {
protected:
    static constexpr int ScreenWidth = 64;
    static constexpr int ScreenHeight = 64;

    void SetUp() override
    {
        gfx::ResetTestFaults();
        SetSettingsPath((ulvax::test::ScratchDir("dspace-settings") / "settings.ini").string().c_str());
        Settings = SettingsDefaults;
        Settings.Display_Flags = 0xFFFFFFFFu;
        Settings.Display_Gamma = 1.0f;
        Settings.Display_TripleHead = 0;
    }

    void TearDown() override
    {
        CloseDevice();
        gfx::ResetTestFaults();
        SetSettingsPath(nullptr);
    }

    void OpenDevice(int width = ScreenWidth, int height = ScreenHeight, int mode = DM_WINDOW)
    {
        Device = new DSpace;
        ::DS = Device;
        Device->Create(nullptr, 0, width, height, mode, true);
    }

    void CloseDevice()
    {
        if (Device) {
            Device->Destroy();
            delete Device;
        }
        Device = nullptr;
        ::DS = nullptr;
    }

    std::vector<uint32_t> ReadBack()
    {
        gfx::SurfaceDesc d;
        Device->BackBuffer->GetDesc(&d);
        std::vector<uint32_t> px(size_t(d.Width) * d.Height);
        gfx::LockedRect lr;
        EXPECT_GE(Device->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly), 0);
        for (uint32_t y = 0; y < d.Height; ++y)
            for (uint32_t x = 0; x < d.Width; ++x)
                px[y * d.Width + x] =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch)[x] | 0xFF000000u;
        Device->BackBuffer->UnlockRect();
        return px;
    }

    void DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t color)
    {
        const ScreenVertex v[4] = {{x0, y0, 0, 1, color, 0, 0}, {x1, y0, 0, 1, color, 1, 0},
                                   {x0, y1, 0, 1, color, 0, 1}, {x1, y1, 0, 1, color, 1, 1}};
        Device->SetFVF(ScreenFvf);
        EXPECT_GE(Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), 0);
    }

    DSpace* Device = nullptr;
};

inline int ChannelR(uint32_t c) { return int((c >> 16) & 255); }
inline int ChannelG(uint32_t c) { return int((c >> 8) & 255); }
inline int ChannelB(uint32_t c) { return int(c & 255); }
