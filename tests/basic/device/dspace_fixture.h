#pragma once
// The device wrapper DS on the OpenGL stand-in, headless, with the default settings (every feature
// flag allowed) and a private settings file; helpers to read the back buffer and draw screen quads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "support/screen_draw.h"
#include "support/test_paths.h"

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

    std::vector<uint32_t> ReadBack() { return ulvax::test::ReadSurfacePixels(Device->BackBuffer); }

    // The format is set through DS, which also drops any vertex declaration and shader.
    void DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t color)
    {
        Device->SetFVF(ulvax::test::ScreenFvf);
        ulvax::test::DrawScreenQuad(Device->Device, x0, y0, x1, y1, color);
    }

    DSpace* Device = nullptr;
};

inline int ChannelR(uint32_t c) { return int((c >> 16) & 255); }
inline int ChannelG(uint32_t c) { return int((c >> 8) & 255); }
inline int ChannelB(uint32_t c) { return int(c & 255); }
