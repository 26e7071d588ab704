// A message box's text made to fit the screen: long lines wrapped within its width, the middle of a text
// taller than the screen left out, so that an input error's file, line and description always show.
#include "platform/system/box_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// The text with its line breaks made blanks, for comparing what was wrapped with what was given.
std::string Flat(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// An input error's report quoting a long line of a data file: a box of it was 1,696 pixels wide on a
// screen of 1,024, its left edge (where "File:", "Line:" and "Description:" begin) off the screen.
TEST(BoxText, LongLinesAreWrappedWithinTheScreen)
{
    std::string quoted = "Action \"";
    for (int i = 0; quoted.size() < 600; ++i)
        quoted += "U.day := U.day + " + std::to_string(i) + "; MEMORY_WAIT(" + std::to_string(i * 7) + ") ";
    const std::string noBlank(300, 'W');
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";  // é
    const std::string report = "File: universe\\strategy\\subroutines\\calendar.ini\nLine: 12\n\n" + quoted +
                               ">>>Hea<<<\n\nDescription: Invalid keyword\n\n(Press OK to quit)";
    struct Case {
        const char* what;
        std::string text;
        platform::BoxRoom room;
    } cases[] = {
        {"an input error's report", report, {1024, 768}},
        {"the same on a small screen", report, {800, 600}},
        {"a word wider than the screen", noBlank, {1024, 768}},
        {"letters of two bytes", accents, {800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fitted = platform::FitBoxText(c.text, c.room);
        EXPECT_GT(Lines(fitted).size(), Lines(c.text).size());
        for (const std::string& line : Lines(fitted)) {
            EXPECT_LE(platform::BoxTextWidth(line), c.room.Width - 100) << line;
            EXPECT_FALSE(!line.empty() && (static_cast<unsigned char>(line[0]) & 0xC0) == 0x80) << "a letter cut";
        }
        // Nothing is lost: the text is the same with its breaks made blanks (a break at a blank takes its
        // place; one between two characters adds one).
        std::string flatFitted = Flat(fitted), flatText = Flat(c.text);
        std::erase(flatFitted, ' ');
        std::erase(flatText, ' ');
        EXPECT_EQ(flatFitted, flatText);
    }
    // The report's own lines stand as they were, each on its own line.
    const std::vector<std::string> lines = Lines(platform::FitBoxText(report, {1024, 768}));
    EXPECT_EQ(lines[0], "File: universe\\strategy\\subroutines\\calendar.ini");
    EXPECT_EQ(lines[1], "Line: 12");
    EXPECT_EQ(lines[lines.size() - 3], "Description: Invalid keyword");
    // A short text stays as it is.
    EXPECT_EQ(platform::FitBoxText("Caption line\n\nAnother", {1024, 768}), "Caption line\n\nAnother");
}

// A text taller than the screen keeps its first and last lines (an error's file and line, its
// description), its middle marked as left out.
TEST(BoxText, TheMiddleOfATextTallerThanTheScreenIsLeftOut)
{
    std::string text = "File: first";
    for (int i = 0; i < 200; ++i)
        text += "\nmiddle " + std::to_string(i);
    text += "\nDescription: last";
    const std::vector<std::string> lines = Lines(platform::FitBoxText(text, {1024, 768}));
    EXPECT_EQ(lines.size(), size_t((768 - 160) / 20));
    EXPECT_EQ(lines.front(), "File: first");
    EXPECT_EQ(lines.back(), "Description: last");
    EXPECT_EQ(lines[(lines.size() - 1) / 2], "[...]");
}

}  // namespace
