// Raises a flag when a deadline passes. One thread serves every engine of the process, so a
// running script sees its time limit at its next statement, whatever each statement costs.
#pragma once

#include <atomic>
#include <chrono>

namespace vbs {

namespace watchdog {
using Clock = std::chrono::steady_clock;
// Sets *flag to true at deadline (replacing a deadline the flag already has).
void arm(std::atomic<bool> *flag, Clock::time_point deadline);
// Forgets the flag's deadline; once this returns the flag is no longer touched.
void disarm(std::atomic<bool> *flag);
} // namespace watchdog

} // namespace vbs
