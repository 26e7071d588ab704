// Frame timing: the time step in 0.1 ms units limited to 1 s, the zero step after a change of
// activity, the fixed steps while skipping and capturing, the frames-per-second count, and the
// frame-sequence capture's numbering.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app_fixture.h"
#include "platform/window/system_window.h"
#include "support/test_paths.h"

using apptest::TestApp;

namespace {

struct StepCase {
    const char* name;
    double waitMs;  // real time between the first and the second frame
    bool skipping;
    bool capturing;
    float expected;  // the second frame's step
};

}  // namespace

TEST(FrameTiming, StepOfTheSecondFrame)
{
    const StepCase cases[] = {
        {"a quarter second", 250.0, false, false, 0.25f},
        {"a tenth of a millisecond is the smallest unit", 0.1, false, false, 0.0001f},
        {"less than the unit counts as nothing", 0.04, false, false, 0.0f},
        {"exactly one second", 1000.0, false, false, 1.0f},
        {"a pause of several seconds is limited to one", 7300.0, false, false, 1.0f},
        {"skipping ignores the real time", 2500.0, true, false, 0.1f},
        {"skipping wins over capturing", 5.0, true, true, 0.1f},
        {"capturing advances a thirtieth", 500.0, false, true, 1.0f / 30.0f},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        app.Start();
        app.Skipping = c.skipping;
        app.Capturing = c.capturing;
        app.SkipPresent = c.capturing;
        app.Frame();
        app.Clock.AdvanceMs(c.waitMs);
        app.Frame();
        ASSERT_EQ(app.Steps.size(), 2u);
        EXPECT_FLOAT_EQ(app.Steps[1], c.expected);
    }
}

TEST(FrameTiming, FirstFrameAfterAnyActivityChangeHasZeroStep)
{
    TestApp app;
    app.Start();
    app.Clock.AdvanceMs(3000);
    app.Frame();  // the first frame after start-up's activity change
    app.Clock.AdvanceMs(40);
    app.Frame();
    app.Clock.AdvanceMs(600);
    app.SetActivity(2);  // the same value still restarts the timer
    app.Frame();
    app.Clock.AdvanceMs(20);
    app.Frame();
    ASSERT_EQ(app.Steps.size(), 4u);
    EXPECT_FLOAT_EQ(app.Steps[0], 0.0f);
    EXPECT_FLOAT_EQ(app.Steps[1], 0.04f);
    EXPECT_FLOAT_EQ(app.Steps[2], 0.0f);
    EXPECT_FLOAT_EQ(app.Steps[3], 0.02f);
    EXPECT_TRUE(app.FramesStarted);
}

TEST(FrameTiming, NoFrameRunsWhileInactiveOrNotRunning)
{
    TestApp app;
    app.Frame();  // constructed: not running, activity 0
    EXPECT_TRUE(app.Steps.empty());
    EXPECT_FALSE(app.FramesStarted);

    app.Start();
    app.RequestClose();  // activity 0 again
    app.Frame();
    EXPECT_TRUE(app.Steps.empty());
    EXPECT_TRUE(app.QuitRequested);
    EXPECT_EQ(app.Activity, 0);

    app.SetActivity(2);
    app.Running = false;
    app.Frame();
    EXPECT_TRUE(app.Steps.empty());
}

TEST(FrameTiming, FramesLastSecondIsSetOnlyInTheFrameThatStartsANewSecond)
{
    TestApp app;
    app.Clock.Ticks = 50000;  // 5.0 s: the first frame lies at the start of a second
    app.Start();
    std::vector<int> seen;
    // Frames every 300 ms: 5.0, 5.3, 5.6, 5.9 | 6.2, 6.5, 6.8 | 7.1 ...
    for (int i = 0; i < 9; ++i) {
        app.Frame();
        seen.push_back(app.FramesLastSecond);
        app.Clock.AdvanceMs(300);
    }
    const std::vector<int> expected = {0, 0, 0, 0, 4, 0, 0, 3, 0};
    EXPECT_EQ(seen, expected);
}

TEST(FrameTiming, ClockOfAnyFrequencyIsScaledWithoutOverflow)
{
    // A nanosecond counter after more than a year of uptime: the 0.1 ms scaling must not overflow.
    class NanoClock : public AppClock {
    public:
        int64_t T = int64_t(400) * 24 * 3600 * 1000000000LL;
        int64_t Counter() override { return T; }
        int64_t Frequency() override { return 1000000000; }
        std::time_t Now() override { return 0; }
    } clock;
    TestApp app;
    app.SetClock(&clock);
    app.Start();
    app.Frame();
    clock.T += 16600000;  // 16.6 ms
    app.Frame();
    ASSERT_EQ(app.Steps.size(), 2u);
    EXPECT_FLOAT_EQ(app.Steps[1], 0.0166f);
}

TEST(FrameCapture, FirstFrameIsNeitherCapturedNorPresentedAndNumberingSkipsFrameZero)
{
    const auto dir = ulvax::test::ScratchDir("capture");
    TestApp app;
    app.Start();
    const std::string folder = (dir / "seq").string();
    app.StartCapture(folder.c_str(), 0);
    EXPECT_TRUE(app.Capturing);
    EXPECT_TRUE(app.SkipPresent);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "seq"));
    EXPECT_EQ(std::string(app.CaptureFolder), folder + "\\");

    std::vector<uint32_t> numbers;
    for (int i = 0; i < 4; ++i) {
        app.Frame();
        numbers.push_back(app.CaptureFrame);
    }
    // Frame 1 is skipped (not presented); frame 2 holds number 0, which is not saved; then 1, 2.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(app.SkipPresent);
}

TEST(FrameCapture, DefaultFolderLiesUnderTheProgramFolderIsDatedAndNewForEachCapture)
{
    const auto dir = ulvax::test::ScratchDir("capture_default");
    TestApp app;
    std::string appFolder = dir.string() + "/";
    std::snprintf(app.AppFolder, sizeof app.AppFolder, "%s", appFolder.c_str());
    app.Clock.Time = 1700000000;
    app.StartCapture(nullptr, 5);
    std::tm local{};
    std::time_t t = app.Clock.Time;
    localtime_r(&t, &local);
    char expected[64];
    std::strftime(expected, sizeof expected, "ulvax seq %m%d %H%M%S", &local);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "movies" / expected));
    EXPECT_EQ(app.CaptureFrame, 5u);
    EXPECT_EQ(std::string(app.CaptureFolder), appFolder + "movies\\" + expected + "\\");

    // A second capture within the same second gets a folder of its own; a named folder is used as it is,
    // whether it exists or not.
    TestApp second;
    std::snprintf(second.AppFolder, sizeof second.AppFolder, "%s", appFolder.c_str());
    second.Clock.Time = app.Clock.Time;
    second.StartCapture(nullptr, 0);
    EXPECT_EQ(std::string(second.CaptureFolder), appFolder + "movies\\" + expected + "_02\\");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "movies" / (std::string(expected) + "_02")));
    const std::string named = (dir / "movies" / expected).string();
    second.StartCapture(named.c_str(), 0);
    EXPECT_EQ(std::string(second.CaptureFolder), named + "\\");
}

TEST(FrameCapture, OverlongFolderIsCutAndStillEndsInASeparator)
{
    const auto dir = ulvax::test::ScratchDir("capture_long");
    TestApp app;
    std::string folder = dir.string() + "/" + std::string(400, 'x');
    app.StartCapture(folder.c_str(), 0);
    const std::string kept(app.CaptureFolder);
    EXPECT_LT(kept.size(), size_t(AppPathSize));
    EXPECT_EQ(kept.back(), '\\');
}

namespace {

// A clock that records the sleeps asked of it and moves on by them.
class SleepClock : public apptest::StepClock {
public:
    std::vector<double> Slept;
    void Sleep(double seconds) override
    {
        Slept.push_back(seconds);
        AdvanceMs(seconds * 1000.0);
    }
};

}  // namespace

TEST(FramePacing, TheDedicatedServerSleepsOutItsFrameAndAnActiveGameDoesNot)
{
    struct Case {
        bool dedicated;
        double spentMs;  // the frame's own time
        std::vector<double> slept;
    };
    const Case cases[] = {
        {true, 10.0, {1.0 / ServerFrameRate - 0.010}},
        {true, 50.0, {}},  // a frame longer than the server's sleeps not at all
        {false, 10.0, {}},  // no window to be inactive: the frames follow the display
    };
    for (const Case& c : cases) {
        SleepClock clock;
        TestApp app;
        app.SetClock(&clock);
        app.Dedicated = c.dedicated;
        const int64_t start = clock.Counter();
        clock.AdvanceMs(c.spentMs);
        app.PaceFrame(start);
        ASSERT_EQ(clock.Slept.size(), c.slept.size());
        for (size_t i = 0; i < c.slept.size(); ++i)
            EXPECT_NEAR(clock.Slept[i], c.slept[i], 1e-4);
    }
}

// A game whose window is not active sleeps out the rest of each frame at InactiveFrameRate, unless
// the test hook ULVAX_FRAME_STEP steps it by a fixed time a frame: its game then goes by its frames,
// and a sleep would only slow the run down.
TEST(FramePacing, AnInactiveWindowSleepsOutItsFrameUnlessTheGameIsSteppedByItsFrames)
{
    ASSERT_TRUE(StartWindowSystem(true));
    ASSERT_TRUE(RegisterWindowClass("FramePacingTest", DefaultWindowProcedure));
    for (const char* step : {"", "0.1"}) {
        SCOPED_TRACE(*step ? "stepped" : "by the clock");
        if (*step)
            setenv("ULVAX_FRAME_STEP", step, 1);
        else
            unsetenv("ULVAX_FRAME_STEP");
        SleepClock clock;
        TestApp app;  // reads the hook
        unsetenv("ULVAX_FRAME_STEP");
        app.SetClock(&clock);
        app.Window = SystemWindow::Create("FramePacingTest", "pacing", WindowStyle::Overlapped, 0, 0, 64, 64, false);
        ASSERT_NE(app.Window, nullptr);
        ASSERT_FALSE(app.Window->IsActive());
        const int64_t start = clock.Counter();
        clock.AdvanceMs(10.0);
        app.PaceFrame(start);
        if (*step) {
            EXPECT_TRUE(clock.Slept.empty());
        } else {
            ASSERT_EQ(clock.Slept.size(), 1u);
            EXPECT_NEAR(clock.Slept[0], 1.0 / InactiveFrameRate - 0.010, 1e-4);
        }
        app.Window->Destroy();
        delete app.Window;
        app.Window = nullptr;
    }
}
