/*
 * Reads std::chrono::steady_clock in nanoseconds and derives seconds from that count, so both
 * functions share one zero.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace pelk {

std::int64_t monotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double monotonicSeconds() { return static_cast<double>(monotonicNanoseconds()) * 1e-9; }

}  // namespace pelk
