#pragma once
#include <time.h>

namespace pelk::testing {

// Processor time the calling thread has used, ms: what a call costs the interface, whatever the
// machine's load does to its wall-clock time.
inline double threadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace pelk::testing
