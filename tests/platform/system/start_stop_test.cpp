// The start's stop signals: SIGTERM or SIGINT during the start ends the process at once by the signal
// (a file being written first goes into place), a closed window ends it with exit code 0, and outside
// the start the handlers that stood before it take the signals again. Each case runs in a process of
// its own (a death test).
#include "platform/system/start_stop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

volatile sig_atomic_t Received = 0;
void Record(int signal) { Received = signal; }

TEST(StartStopDeathTest, ASignalDuringTheStartEndsTheProcessAtOnce)
{
    for (int signal : {SIGTERM, SIGINT})
        EXPECT_EXIT(
            {
                platform::StartStopGuard start;
                ::raise(signal);
                std::fputs("the start went on\n", stderr);
                ::_exit(7);
            },
            ::testing::KilledBySignal(signal), "^$")
            << signal;
}

TEST(StartStopDeathTest, AFileBeingWrittenGoesIntoPlaceBeforeTheEnd)
{
    EXPECT_EXIT(
        {
            platform::StartStopGuard start;
            platform::BeginFileWrite();
            platform::BeginFileWrite();
            ::raise(SIGTERM);
            std::fputs("first in place\n", stderr);
            platform::EndFileWrite();
            std::fputs("second in place\n", stderr);
            platform::EndFileWrite();
            std::fputs("the start went on\n", stderr);
            ::_exit(7);
        },
        ::testing::KilledBySignal(SIGTERM), "^first in place\nsecond in place\n$");
}

TEST(StartStopDeathTest, AClosedWindowEndsTheStartWithExitCodeZero)
{
    EXPECT_EXIT(
        {
            platform::StartStopGuard start;
            platform::BeginFileWrite();
            platform::StopStart();
            std::fputs("in place\n", stderr);
            platform::EndFileWrite();
            ::_exit(7);
        },
        ::testing::ExitedWithCode(0), "^in place\n$");
}

TEST(StartStopDeathTest, AfterTheStartTheHandlersBeforeItTakeTheSignals)
{
    // A signal after the start; and one that a write held back when the start ended.
    EXPECT_EXIT(
        {
            ::signal(SIGTERM, Record);
            {
                platform::StartStopGuard start;
            }
            if (platform::StartStopGuard::Standing())
                ::_exit(3);
            ::raise(SIGTERM);
            if (Received != SIGTERM)
                ::_exit(1);
            Received = 0;
            {
                platform::StartStopGuard start;
                if (!platform::StartStopGuard::Standing())
                    ::_exit(4);
                platform::BeginFileWrite();
                ::raise(SIGTERM);
            }
            if (Received != SIGTERM)
                ::_exit(2);
            platform::EndFileWrite();
            ::_exit(5);
        },
        ::testing::ExitedWithCode(5), "");
}

}  // namespace
