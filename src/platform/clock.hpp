#pragma once
#include <cstdint>

namespace pelk {

// A monotonic clock that never goes back; its zero is arbitrary.
double monotonicSeconds();
std::int64_t monotonicNanoseconds();

}  // namespace pelk
