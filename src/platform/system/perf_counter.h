#pragma once
// The performance counter: a monotonic tick count (std::chrono::steady_clock) and its frequency in
// ticks per second, as frame timing and profiling use them.
#include <cstdint>

namespace platform {

int64_t PerfCounter();
int64_t PerfFrequency();  // ticks per second (constant, > 0)

}  // namespace platform
