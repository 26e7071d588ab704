#include "basic/app/app_clock.h"

#include <chrono>
#include <thread>

int64_t SystemClock::Counter()
{
    // Microseconds: fine enough for frame timing, and far from overflowing when the frame scales
    // the count to 0.1 ms units.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SystemClock::Frequency() { return 1000000; }

std::time_t SystemClock::Now() { return std::time(nullptr); }

AppClock* DefaultAppClock()
{
    static SystemClock clock;
    return &clock;
}

void AppClock::Sleep(double seconds)
{
    if (seconds > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
