// The game's mouse cursor drawn on a large back buffer: its 32 x 32 image grows with the layout
// scale and its hot spot lands on the mouse position.
#include <gtest/gtest.h>

#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"
#include "basic/formats/tex_file.h"
#include "gui/mouse_cursor.h"
#include "printer_fixture.h"

namespace {

// The printer tests' device on a 2048 x 1536 back buffer, where the layout scale is 2.
class LargeScreenTest : public PrinterTest {
protected:
    static constexpr int Width = 2048;
    static constexpr int Height = 1536;
    LargeScreenTest() : PrinterTest(Width, Height) { }
};

}  // namespace

TEST_F(LargeScreenTest, CursorCoversTwiceItsSizeWithTheHotSpotOnTheMouse)
{
    ASSERT_FLOAT_EQ(Device->ScaleX, 2.0f);
    // An opaque white strip of one frame.
    TexFileContent content;
    content.Width = 32;
    content.Height = 32;
    TexLevelData level;
    level.Rows = 32;
    level.RowBytes = 32 * 4;
    level.Bytes.assign(32 * 32 * 4, 0xFF);
    content.Formats[TexFormatByName("A8R8G8B8")].push_back(level);
    Put("gui\\cursor_main.tex", WriteTexFile(content));

    {
        MouseCursor cursor;
        ASSERT_NE(cursor.Textures[0], nullptr);
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target, 0xFF000000u, 1.0f, 0);
        Device->BeginScene(false);
        cursor.Draw(1000, 800);
        Device->EndScene();
    }

    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ReadPixels(nullptr, &w, &h);
    int left = Width, top = Height, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFF) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // 64 x 64 pixels from 6 left of and above the mouse position.
    EXPECT_EQ(left, 994);
    EXPECT_EQ(top, 794);
    EXPECT_EQ(right, 994 + 63);
    EXPECT_EQ(bottom, 794 + 63);
}
