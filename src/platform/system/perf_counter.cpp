// The performance counter on std::chrono::steady_clock.
#include "platform/system/perf_counter.h"

#include <chrono>

namespace platform {

// The clock's start point is unspecified, so only differences between two calls mean anything.
int64_t PerfCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

int64_t PerfFrequency()
{
    using Period = std::chrono::steady_clock::period;
    // A period of 1/1000000000 second gives 1000000000.
    return static_cast<int64_t>(Period::den / Period::num);
}

}  // namespace platform
