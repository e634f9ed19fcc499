#pragma once
// Timing helpers of the benchmarks.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pelk {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds on the steady clock since `start`.
inline double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The calling thread's processor time, s: a slow call that took little of it was preempted.
inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Processor seconds of the whole process so far, all its threads.
inline double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Calls per second of `run` after one call to warm up: the best of three rounds of at least half
// a second each, since other work on the machine slows some rounds down.
inline double callsPerSecond(const std::function<void()>& run) {
  using Clock = std::chrono::steady_clock;
  run();
  double best = 0.0;
  for (int round = 0; round < 3; ++round) {
    int64_t calls = 0;
    const auto start = Clock::now();
    double seconds = 0.0;
    while (seconds < 0.5) {
      run();
      ++calls;
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    best = std::max(best, double(calls) / seconds);
  }
  return best;
}

// Processor seconds of the process's threads so far, from the scheduler's own account of each
// (ns): the software rasterizer's threads ("llvmpipe-N") and all the others (the interface
// thread, the engines' pools, the batches).
struct ThreadTimes {
  double rasterizer = 0.0, others = 0.0;
};

inline ThreadTimes threadTimes() {
  ThreadTimes t;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    double ns = 0.0;
    std::ifstream(task.path() / "schedstat") >> ns;
    (comm.rfind("llvmpipe", 0) == 0 ? t.rasterizer : t.others) += ns * 1e-9;
  }
  return t;
}

// The system's load averages: the machine may be shared, and the figures depend on it.
inline std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace pelk
