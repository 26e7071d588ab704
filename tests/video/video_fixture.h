#pragma once
// Shared by the video player's tests: the drawing device of the texture tests on the offscreen
// driver, a content folder of loose files behind the pack chain, the log in a scratch folder, a
// font for the subtitles, and movie packs made on the spot with FFmpeg's encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../basic/texture/content_fixture.h"
#include "basic/core/settings.h"
#include "clip_encoder.h"
#include "support/test_paths.h"
#include "tex_encode.h"

class VideoTest : public ContentDeviceTest {
protected:
    VideoTest() : ContentDeviceTest("video") { }

    void SetUp() override
    {
        SavedSettings = Settings;
        Settings.Sound_Enabled = 1;
        Settings.Sound_Levels[1] = 1.0f;
        ContentDeviceTest::SetUp();
    }
    void TearDown() override
    {
        ContentDeviceTest::TearDown();
        Settings = SavedSettings;
    }

    // A movie of the description, encoded now (empty on failure, which fails the test).
    static std::vector<uint8_t> Movie(const clipgen::ClipSpec& spec)
    {
        std::string error;
        std::vector<uint8_t> m = clipgen::EncodeClip(spec, &error);
        EXPECT_FALSE(m.empty()) << error;
        return m;
    }
    // A small lossless silent movie: 64 x 48 (the screen's 4:3), 25 frames a second.
    static clipgen::ClipSpec SmallSpec(int frames)
    {
        clipgen::ClipSpec spec;
        spec.Width = 64;
        spec.Height = 48;
        spec.Frames = frames;
        spec.AudioCodec = "";
        return spec;
    }

    // The font "fonts\arial": a white texture whose font table gives the printable characters an
    // advance of 8 in a cell of height 16, margins 1 and 2, each glyph the whole texture.
    void PutFont() const
    {
        RgbaImage white;
        white.Width = white.Height = 16;
        white.Pixels.assign(16 * 16 * 4, 255);
        TexFileContent content;
        AddFormat(content, white, TexFormatByName("A8R8G8B8"), 1);
        content.Extra.assign(4355, 0);
        content.Extra[0] = 16;
        content.Extra[1] = 1;
        content.Extra[2] = 2;
        const float uv[4] = {0, 0, 1, 1};
        for (int c = 32; c < 127; ++c) {
            content.Extra[size_t(3 + 17 * c)] = 8;
            std::memcpy(&content.Extra[size_t(4 + 17 * c)], uv, sizeof uv);
        }
        content.HasExtra = true;
        Put("fonts\\arial.tex", WriteTexFile(content));
    }

    SettingsRecord SavedSettings{};
};
