// The default colour table: read from "gui/defcolors.ini" at start-up, taken by "#n" colours of
// every data file; bad indices and malformed pairs are input errors of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "gui/gc_desktop.h"
#include "support/test_paths.h"

using namespace files_test;

namespace {

// Keeps the global table as it was before the test.
struct SavedColors {
    float Saved[DefaultColorCount][4];
    SavedColors()
    {
        std::memcpy(Saved, DefaultColors, sizeof Saved);
        std::memset(DefaultColors, 0, sizeof DefaultColors);
    }
    ~SavedColors() { std::memcpy(DefaultColors, Saved, sizeof Saved); }
};

}  // namespace

TEST(DefaultColors, PairsFillTheTableThatHashColoursRead)
{
    SavedColors saved;
    LooseChain chain("gui_default_colors");
    EXPECT_FALSE(GcDesktop::LoadDefaultColors());  // no file: the table stays zero
    chain.Write("gui\\defcolors.ini", "// comment\r\n2 0.5 0.25 0.125 1\r\n99 <1, 0, 0.5, 0.75>\r\n"
                                      "2 0.1 0.2 0.3 0.4\n");
    ASSERT_TRUE(GcDesktop::LoadDefaultColors());
    EXPECT_FLOAT_EQ(DefaultColors[2][0], 0.1f);  // the later pair wins
    EXPECT_FLOAT_EQ(DefaultColors[2][3], 0.4f);
    EXPECT_FLOAT_EQ(DefaultColors[99][2], 0.5f);
    EXPECT_FLOAT_EQ(DefaultColors[99][3], 0.75f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(DefaultColors[0][i], 0.0f);
        EXPECT_EQ(DefaultColors[1][i], 0.0f);
    }
    // A data file's "#99" now gives that colour.
    auto f = chain.OpenText("x.ini", "#99");
    float c[4];
    f->ReadColor(c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);
}

TEST(DefaultColors, BadLinesAreInputErrorsWithTheFileAndLine)
{
    SavedColors saved;
    LooseChain chain("gui_default_colors_bad");
    struct Case {
        const char* text;
        const char* error;
        int line;
    } cases[] = {
        {"2 1 1 1 1\r\n1 0 0 0 1\r\n", "Invalid color index", 2},
        {"100 0 0 0 1", "Invalid color index", 1},
        {"-3 0 0 0 1", "Invalid color index", 1},
        {"99999999999999999999 0 0 0 1", "Invalid color index", 1},
        {"red 0 0 0 1", "Not an integer", 1},
        {"5 0 0 1", "Unexpected end of file", 1},
        {"5 0 0 x 1", "Not a float", 1},
        {"5 <0 0 0 1>", "Not the expected symbol", 1},
        {"5 <0, 0, 0, 1", "Unexpected end of file", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        chain.Write("gui\\defcolors.ini", c.text);
        CatchInputErrors catcher;
        std::string report = "(no input error)";
        try {
            GcDesktop::LoadDefaultColors();
        } catch (const InputErrorThrown& e) {
            report = e.what();
        }
        EXPECT_NE(report.find(c.error), std::string::npos) << report;
        EXPECT_NE(report.find("defcolors.ini"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: " + std::to_string(c.line)), std::string::npos) << report;
    }
}

// The data set's colour file names each entry once: a second pair silently replaces the first, so a
// block of colours given again further down never takes effect.
TEST(DefaultColors, TheDataSetDefinesEachEntryOnce)
{
    std::ifstream in(ulvax::test::SourceDir() / "data" / "gui" / "defcolors.ini");
    ASSERT_TRUE(in.good());
    std::map<int, int> lines;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        int index = 0;
        if (!(words >> index))
            continue;  // a comment or an empty line
        EXPECT_EQ(lines.count(index), 0u) << "entry " << index << " on lines " << lines[index] << " and " << number;
        lines[index] = number;
    }
    EXPECT_GT(lines.size(), 5u);
}
