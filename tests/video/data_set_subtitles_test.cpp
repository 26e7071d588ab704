// Subtitles over the data set's movie in the data set's own font, both read from the built data
// pack as the running game reads them.
#include "basic/device/dspace.h"
#include "gui/text_printer.h"
#include "support/png_image.h"
#include "video/bink_player.h"
#include "video_fixture.h"

TEST_F(VideoTest, SubtitlesShowInTheDataSetsFont)
{
    const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
    ASSERT_TRUE(std::filesystem::exists(pack));
    ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
    PutText("intro.ini", "00:00:00:00 text \"Welcome aboard\"\r\n");
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "ulvax_11.dat", "intro.ini"));
    player.Update(0.04f);
    const auto& shown = player.Printer->Visible();
    ASSERT_EQ(shown.size(), 14u);  // the space too: an empty cell

    // The frame drawn with the subtitle and without it differ only within the text's rectangle.
    int w = 0, h = 0;
    BeginFrame(0xFF000000u);
    player.Draw();
    EndFrame();
    const std::vector<uint32_t> with = ReadPixels(nullptr, &w, &h);
    std::vector<TextPrinter::Glyph> glyphs = shown;
    player.Printer->ClearText(AllTexts, 0, 0, true);
    BeginFrame(0xFF000000u);
    player.Draw();
    EndFrame();
    const std::vector<uint32_t> without = ReadPixels();
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const TextPrinter::Glyph& g : glyphs) {
        left = std::min(left, g.Rect[0]);
        top = std::min(top, g.Rect[1]);
        right = std::max(right, g.Rect[2]);
        bottom = std::max(bottom, g.Rect[3]);
    }
    const float sx = Device->ScaleX, sy = Device->ScaleY;
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (ColourDistance(with[i], without[i]) < 24)
                continue;
            const bool in =
                x >= int(left * sx) && x <= int(right * sx) + 1 && y >= int(top * sy) && y <= int(bottom * sy) + 1;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    ulvax::test::ArgbImage image{w, h, with};
    ulvax::test::WritePng(ulvax::test::BinaryDir() / "test-images" / "data_set_subtitles.png", image);
}
