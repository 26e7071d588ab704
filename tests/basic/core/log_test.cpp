// The log file: indentation, switches, reset, cutting.
#include "basic/core/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "file_contents.h"
#include "support/test_paths.h"

namespace {

using core_test::ReadFile;

// Writes through LogPrint and compares the whole file afterwards. The path, the switch and the
// indentation are globals shared by the process, so SetUp sets all three and TearDown puts them
// back to an empty path, disabled and zero.
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = ulvax::test::ScratchDir("log") / "game.log";
        LogSetPath(path_.c_str());
        LogEnabled = true;
        LogIndent = 0;
    }
    void TearDown() override
    {
        LogSetPath("");
        LogEnabled = false;
        LogIndent = 0;
    }
    std::filesystem::path path_;
};

TEST_F(LogTest, AppendsIndentedLines)
{
    LogPrint("first %d", 1);
    {
        // Adds one level of four spaces until the block ends; the manual increment below adds to
        // it.
        LogIndentScope scope;
        LogPrint("nested");
        ++LogIndent;
        LogPrint("deeper");
        --LogIndent;
    }
    LogPrint("last");
    EXPECT_EQ(ReadFile(path_), "first 1\n    nested\n        deeper\nlast\n");
}

TEST_F(LogTest, NoFormatDeletesTheFile)
{
    LogPrint("x");
    ASSERT_TRUE(std::filesystem::exists(path_));
    // A null format is the request to delete the log, not an empty line.
    LogPrint(nullptr);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(LogTest, NothingWhileDisabledEmptyPathOrNegativeIndent)
{
    LogEnabled = false;
    LogPrint("a");
    LogEnabled = true;
    LogIndent = -1;
    LogPrint("b");
    LogIndent = 0;
    LogSetPath("");
    LogPrint("c");
    // One check covers all three cases, since any line written would have created the file.
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(LogTest, LongLinesAreCut)
{
    std::string huge(30000, 'z');
    LogPrint("%s", huge.c_str());
    // The text is cut to 9999 characters, but the line still gets its newline.
    EXPECT_EQ(ReadFile(path_), std::string(9999, 'z') + "\n");
}

TEST_F(LogTest, RunawayIndentIsCapped)
{
    LogIndent = 1000000;
    LogPrint("x");
    LogIndent = 0;
    // The indentation stops at 64 levels of four spaces, 256 in all.
    EXPECT_EQ(ReadFile(path_), std::string(64 * 4, ' ') + "x\n");
}

TEST_F(LogTest, LongPathIsCut)
{
    std::string longPath(600, 'p');
    LogSetPath(longPath.c_str());
    // One place of LogPathSize is kept for the terminator.
    EXPECT_EQ(std::string(LogPath).size(), static_cast<size_t>(LogPathSize - 1));
}

}  // namespace
