// Failure reports: exact texts on stderr (the headless box), the log file, exit code 3.
#include "basic/core/failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "basic/core/log.h"
#include "basic/core/memory.h"
#include "file_contents.h"
#include "support/test_paths.h"

using testing::HasSubstr;

namespace {

using core_test::ReadFile;

// Checks what a fatal report leaves behind: its text on stderr, its entry in the log file and the
// way the process ends. SetUp points the shared log settings at a scratch file and TearDown clears
// them for the next test. EXPECT_EXIT runs the fatal statement in a child process, so changes to
// globals there are lost, but the log file the child wrote stays on disk for the parent to read.
class FailureTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ulvax::test::ScratchDir("failure");
        logPath_ = dir_ / "ulvax.log";
        LogSetPath(logPath_.c_str());
        LogEnabled = true;
        // Deliberately not zero: the expected log texts have no leading spaces, so they show that
        // a report ignores the current indentation.
        LogIndent = 2;
        SetReportApp("ulvax");
    }
    void TearDown() override
    {
        LogSetPath("");
        LogEnabled = false;
        LogIndent = 0;
    }
    std::filesystem::path dir_;
    std::filesystem::path logPath_;
};

TEST_F(FailureTest, DXCheckSuccessCodesReturnZeroAndReportNothing)
{
    EXPECT_EQ(DXCheck(result::Ok, "Call()", __FILE__, __LINE__), 0);
    EXPECT_EQ(DXCheck(result::False, "Call()", __FILE__, __LINE__), 0);
    EXPECT_EQ(DXCheck(result::NoAutoGen, "Call()", __FILE__, __LINE__), 0);
    EXPECT_EQ(DXCHECK(result::PlayPendingSuccess), 0);
    // A report writes to the log, so a file that was never created shows that none of the four
    // codes raised one.
    EXPECT_FALSE(std::filesystem::exists(logPath_));
}

TEST_F(FailureTest, DXCheckFailureShowsNameDescriptionAndExitsWithCode3)
{
    // The check sits on a line of its own so that its number can be computed; inside the
    // multi-line EXPECT_EXIT it would be unclear. A line inserted between this one and the next
    // breaks the expected text.
    auto fail = [] { return DXCHECK(result::DeviceLost); };
    const unsigned line = __LINE__ - 1;  // the line of the check above
    EXPECT_EXIT(
        fail(), testing::ExitedWithCode(3),
        HasSubstr("ULVAX ERROR\nDirectX operation failed.\n\nFile: failure_test.cpp\nLine: " + std::to_string(line) +
                  "\n\nExpression: result::DeviceLost\n\nCode: D3DERR_DEVICELOST\nDescription: Device lost."
                  "\n\n(Press OK to quit)\n"));
}

TEST_F(FailureTest, DXCheckOfUnknownCodeShowsItsValue)
{
    // A value without a name is printed in hexadecimal, with n/a as its description. The
    // expression is the text passed in, not something derived from the code.
    EXPECT_EXIT(DXCheck(static_cast<result::Code>(0x80001234u), "Thing(1, 2)", "a/b.cpp", 7),
                testing::ExitedWithCode(3), HasSubstr("Expression: Thing(1, 2)\n\nCode: 0x80001234\nDescription: n/a"));
}

TEST_F(FailureTest, AssertionShowsOnlyFileNameAndExtension)
{
    EXPECT_EXIT(AssertFailed("x > 0", "/home/someone/src/engine/scene_node.cpp", 42), testing::ExitedWithCode(3),
                HasSubstr("ULVAX ERROR\nAssertion failed.\n\nFile: scene_node.cpp\nLine: 42\n\nExpression: x > 0\n\n"
                          "(Press OK to quit)"));
    // Backslashes count as folder separators too, although the test runs on a system that uses
    // slashes.
    EXPECT_EXIT(AssertFailed("p", "c:\\game\\src\\mesh.cpp", 3), testing::ExitedWithCode(3),
                HasSubstr("File: mesh.cpp\nLine: 3\n"));
}

TEST_F(FailureTest, AssertMacroPassesExpressionText)
{
    int value = 0;
    ULVAX_ASSERT(value == 0);  // holds: nothing happens
    EXPECT_EXIT(ULVAX_ASSERT(value == 1), testing::ExitedWithCode(3), HasSubstr("Expression: value == 1"));
}

TEST_F(FailureTest, FatalErrorLogsAtLevelZeroAndUsesAppNameCaption)
{
    // Set in the parent and inherited by the child; the caption shows the name in capitals.
    SetReportApp("tolmere");
    EXPECT_EXIT(FatalErrorF("Missing texture '%s'", "fx\\glow"), testing::ExitedWithCode(3),
                HasSubstr("TOLMERE ERROR\nMissing texture 'fx\\glow'\n\n(Press OK to quit)\n"));
    // The child wrote this before exiting. The entry starts with an empty line and ends with a
    // line of stars and another empty line.
    EXPECT_EQ(ReadFile(logPath_), "\n***** ERROR\nMissing texture 'fx\\glow'\n*****\n\n");
}

TEST_F(FailureTest, ReportIsLoggedEvenWhileTheLogIsDisabled)
{
    // The switch silences ordinary log lines, but a fatal report must still leave a trace.
    LogEnabled = false;
    EXPECT_EXIT(FatalError("boom"), testing::ExitedWithCode(3), HasSubstr("boom"));
    EXPECT_EQ(ReadFile(logPath_), "\n***** ERROR\nboom\n*****\n\n");
}

TEST_F(FailureTest, UnwritableLogStillShowsTheReport)
{
    // The parent folders do not exist, so the log cannot be opened. The report on stderr must not
    // depend on it.
    LogSetPath((dir_ / "no" / "such" / "folder" / "x.log").c_str());
    EXPECT_EXIT(FatalError("still shown"), testing::ExitedWithCode(3), HasSubstr("still shown\n\n(Press OK to quit)"));
}

TEST_F(FailureTest, LongTextIsCutNotOverrun)
{
    std::string huge(50000, 'a');
    // The closing line follows directly on the letters, so the cut shortens the message and not
    // the end of the report.
    EXPECT_EXIT(FatalErrorF("%s", huge.c_str()), testing::ExitedWithCode(3),
                HasSubstr(std::string(100, 'a') + "\n\n(Press OK to quit)"));
    std::string log = ReadFile(logPath_);
    // The bounds are loose on purpose: they show that about 10000 of the 50000 letters were kept,
    // without fixing the exact limit.
    EXPECT_LT(log.size(), 10100u);
    EXPECT_GT(log.size(), 9000u);
}

TEST_F(FailureTest, SharedStepForInputErrorsUsesItsCaptionAndTitle)
{
    char caption[64];
    FormatReportCaption(caption, sizeof caption, "input error");
    EXPECT_STREQ(caption, "ULVAX INPUT ERROR");
    // The first argument heads the log entry and the caption heads the text on stderr, so the two
    // outputs begin differently.
    EXPECT_EXIT(ReportFailure("\n***** INPUT ERROR", caption, "File: a.ini\nLine: 3\n\nx>>>y<<<", false),
                testing::ExitedWithCode(3),
                HasSubstr("ULVAX INPUT ERROR\nFile: a.ini\nLine: 3\n\nx>>>y<<<\n\n(Press OK"));
    EXPECT_EQ(ReadFile(logPath_), "\n***** INPUT ERROR\nFile: a.ini\nLine: 3\n\nx>>>y<<<\n*****\n\n");
}

TEST_F(FailureTest, CaptionIsCutToItsBuffer)
{
    SetReportApp(std::string(200, 'q').c_str());
    char caption[16];
    FormatReportCaption(caption, sizeof caption, "error");
    // A buffer of 16 holds 15 characters and the terminator, so the long name leaves no room for
    // the word ERROR.
    EXPECT_EQ(std::string(caption), std::string(15, 'Q'));
    SetReportApp("ulvax");
}

TEST_F(FailureTest, SourceFileNameStripsFolders)
{
    EXPECT_STREQ(SourceFileName("a/b/c.cpp"), "c.cpp");
    EXPECT_STREQ(SourceFileName("a\\b\\c.h"), "c.h");
    EXPECT_STREQ(SourceFileName("plain.cpp"), "plain.cpp");
    // Null gives an empty string, which can be compared or printed like the others.
    EXPECT_STREQ(SourceFileName(nullptr), "");
}

#if !defined(__SANITIZE_ADDRESS__)
// Left out under AddressSanitizer, which by default stops the process itself on a request this
// large.
TEST_F(FailureTest, ExhaustedMemoryIsAFatalReport)
{
    // 2^62 bytes is more than a 64-bit process can address, so the allocation fails at once
    // without using up real memory.
    EXPECT_EXIT(MemAlloc(static_cast<size_t>(1) << 62), testing::ExitedWithCode(3), HasSubstr("Out of memory"));
}
#endif

}  // namespace

// A fuzzing run makes reports abort, so that the fuzzer keeps the input; the report itself is the same.
TEST_F(FailureTest, WithAbortsSetAReportAbortsAfterReporting)
{
    // The switch is set inside the statement, hence in the child, and does not leak into later
    // tests.
    EXPECT_EXIT(
        {
            SetFailureAborts(true);
            FatalError("Invalid thing");
        },
        testing::KilledBySignal(SIGABRT), HasSubstr("Invalid thing"));
    // Switching aborts off again brings back the normal exit with code 3.
    EXPECT_EXIT(
        {
            SetFailureAborts(true);
            SetFailureAborts(false);
            FatalError("Invalid thing");
        },
        testing::ExitedWithCode(3), HasSubstr("Invalid thing"));
}
