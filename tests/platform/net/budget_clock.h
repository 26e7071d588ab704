#pragma once
// The clock the budget tests give the budgets: a fixed start and seconds after it, so a test steps
// time itself and never waits on the wall clock.
#include <chrono>

namespace net_test {

inline std::chrono::steady_clock::time_point At(double seconds)
{
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    return start +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace net_test
