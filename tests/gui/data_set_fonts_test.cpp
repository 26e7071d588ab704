// The data set's fonts and cursor, as the build bakes them into the data pack: every font the game
// names loads with a whole table, every printable character of its code page has a glyph whose cell
// lies in the texture and has the size the table gives.
#include <filesystem>
#include <fstream>
#include <string>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_edit_box.h"
#include "gui/mouse_cursor.h"
#include "gui/text_printer.h"
#include "printer_fixture.h"

TEST_F(PrinterTest, DataSetFontsAndCursorComeFromTheBuiltPack)
{
    const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
    ASSERT_TRUE(std::filesystem::exists(pack));
    ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");

    for (const char* name : {"fonts\\ocr", "fonts\\arial", "fonts\\aero", "fonts\\earth"}) {
        SCOPED_TRACE(name);
        PrinterFont font;
        ASSERT_TRUE(font.Load(Device, name));
        const float w = float(font.Texture->Width), h = float(font.Texture->Height);
        EXPECT_GE(font.CellHeight, 30);
        for (int c = 1; c < 256; ++c) {
            const bool printable = c == 1 || (c >= 32 && c < 127) || c >= 160;
            if (!printable && font.Advance[c] == 0)
                continue;
            ASSERT_GT(font.Advance[c], 0) << "code " << c;
            const float* cell = font.Cell[c];
            EXPECT_NEAR((cell[2] - cell[0]) * w, font.Advance[c] + 2 * font.MarginX, 1e-3) << "code " << c;
            EXPECT_NEAR((cell[3] - cell[1]) * h, font.CellHeight + 2 * font.MarginY, 1e-3) << "code " << c;
            EXPECT_GE(cell[0], 0.0f);
            EXPECT_LE(cell[3], 1.0f);
        }
        font.Release();
    }
    EXPECT_EQ(Log().find("outside"), std::string::npos) << Log();

    // The game's printers load their font, and the cursor its strip.
    TextPrinter p;
    ASSERT_TRUE(p.Init(Device));
    EXPECT_TRUE(p.AddFont("fonts\\ocr"));
    MouseCursor cursor;
    ASSERT_NE(cursor.Textures[0], nullptr);
    EXPECT_FLOAT_EQ(cursor.FrameCount, 1.0f);
}

// Every font size the data set's pages and containers ask for is a row of the GUI's font sizes that
// draws (a row of height 0 shows nothing: the old galaxy screen's title once asked for one).
TEST(DataSetPages, EveryFontSizeNamedDraws)
{
    int named = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ulvax::test::SourceDir() / "data" / "gui")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".gui" && ext != ".cont")
            continue;
        std::ifstream in(entry.path());
        std::string word;
        while (in >> word) {
            if (word != "FontSize" && word != "Font")
                continue;
            int size = -1;
            ASSERT_TRUE(in >> size) << entry.path();
            ++named;
            ASSERT_GE(size, 0) << entry.path();
            ASSERT_LT(size, GuiFontSizeCount) << entry.path();
            EXPECT_GT(GuiFontSizes[size].Height, 0) << entry.path() << ": FontSize " << size;
        }
    }
    EXPECT_GT(named, 10);
}
