// Program path, performance counter and the headless message box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/system/message_box.h"
#include "platform/system/perf_counter.h"
#include "platform/system/program_path.h"

namespace {

// Checks three platform services in a running process: the path must be absolute and name this
// test binary, the counter must be fine enough and never step back, and a headless message box
// must print and answer by itself.
TEST(ProgramPath, IsThisTestProgram)
{
    std::string path = platform::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("test_platform_system"), std::string::npos);
}

TEST(PerfCounter, MonotonicWithFrequency)
{
    EXPECT_GE(platform::PerfFrequency(), 1000000);
    int64_t a = platform::PerfCounter();
    int64_t b = platform::PerfCounter();
    // Equal values pass, as both reads can fall within one tick.
    EXPECT_GE(b, a);
}

TEST(MessageBox, HeadlessGoesToStderrAndReturnsTheDefault)
{
    ASSERT_TRUE(platform::MessageBoxesHeadless());  // the test main sets ULVAX_HEADLESS=1
    platform::BoxStyle style;
    style.buttons = platform::BoxButtons::YesNo;
    style.defaultAnswer = platform::BoxNo;
    testing::internal::CaptureStderr();
    // The single byte E9 must reach stderr as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(platform::ShowMessageBox(nullptr, "Caption", "Some \xE9text", style), platform::BoxNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption\nSome \xC3\xA9text\n");
}

}  // namespace
