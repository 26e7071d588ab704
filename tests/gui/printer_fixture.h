#pragma once
// Shared by the printer and picture tests: the drawing device with a content folder and a log, a small font
// whose glyphs show their texture coordinates, and the data set's fonts as the build bakes them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../basic/texture/content_fixture.h"
#include "basic/device/screen_vertex.h"
#include "support/test_paths.h"
#include "tex_encode.h"

class PrinterTest : public ContentDeviceTest {
protected:
    explicit PrinterTest(int width = ScreenWidth, int height = ScreenHeight, std::filesystem::path pack = {})
        : ContentDeviceTest("gui", width, height, std::move(pack))
    { }

    // The font table of the test font: cell height 16, margins 1 and 2; the printable characters
    // advance 8, code 1 (the typing cursor) 4; every glyph's cell is the whole texture.
    static std::vector<uint8_t> TestFontTable()
    {
        std::vector<uint8_t> table(4355, 0);
        table[0] = 16;
        table[1] = 1;
        table[2] = 2;
        const float uv[4] = {0, 0, 1, 1};
        for (int c = 1; c < 127; ++c) {
            if (c != 1 && c < 32)
                continue;
            table[size_t(3 + 17 * c)] = c == 1 ? 4 : 8;
            std::memcpy(&table[size_t(4 + 17 * c)], uv, sizeof uv);
        }
        return table;
    }
    // A 16 x 16 font texture with the table: opaque, red rising from left to right and green from
    // top to bottom, so a drawn glyph shows which texture coordinates reached each pixel.
    void PutFont(const std::string& name, const std::vector<uint8_t>& table) const
    {
        RgbaImage image;
        image.Width = image.Height = 16;
        image.Pixels.resize(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = image.At(x, y);
                p[0] = uint8_t(x * 17);
                p[1] = uint8_t(y * 17);
                p[2] = 255;
                p[3] = 255;
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("A8R8G8B8"), 1);
        content.Extra = table;
        content.HasExtra = true;
        Put(name + ".tex", WriteTexFile(content));
    }
    // Copies a font of the data set, as the build baked it, into the content folder.
    void PutDataSetFont(const std::string& name) const
    {
        const std::filesystem::path baked =
            ulvax::test::BinaryDir() / "generated-data" / "textures" / "fonts" / (name + ".tex");
        std::ifstream in(baked, std::ios::binary);
        ASSERT_TRUE(in) << "the build bakes " << baked;
        Put("fonts\\" + name + ".tex",
            std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }

    // The alpha byte of a quad's vertices (all six when they agree, else -1).
    static int QuadAlpha(const ScreenVertex* v)
    {
        const uint32_t a = v[0].Colour >> 24;
        for (int i = 1; i < 6; ++i)
            if (v[i].Colour >> 24 != a)
                return -1;
        return int(a);
    }
};
