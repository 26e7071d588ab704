#pragma once
// The clock the application frame reads: a high-resolution counter with its frequency, and the
// calendar time for the names of screenshots and capture folders. The frame takes it through a
// pointer so that tests can drive time step by step.
#include <cstdint>
#include <ctime>

class AppClock {
public:
    virtual ~AppClock() = default;
    virtual int64_t Counter() = 0;  // counts since an arbitrary start
    virtual int64_t Frequency() = 0;  // counts per second, above 0
    virtual std::time_t Now() = 0;  // the calendar time
    // Waits for that many seconds (the frame pacing of a frame that has time to spare).
    virtual void Sleep(double seconds);
};

// The system's monotonic counter and calendar clock.
class SystemClock : public AppClock {
public:
    int64_t Counter() override;
    int64_t Frequency() override;
    std::time_t Now() override;
};

// The clock every application object uses unless given another.
AppClock* DefaultAppClock();
