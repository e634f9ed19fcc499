// receivedPower calls per second on a plan of 128 walls with reflections on, one thread, with and
// without the index of the plan.
#include <chrono>
#include <cstdio>

#include <fmt/core.h>

#include "benchmark_plans.hpp"
#include "model/project.hpp"
#include "radio/ray_index.hpp"
#include "radio/ray_paths.hpp"

namespace {

// Times two identical sweeps of points over the same plan and compares both their speed and their
// sums. The index is built once beforehand and clocked on its own, so its cost stays out of the
// indexed rate. measure takes a pointer to it, where null means the sweep runs without it. Each
// sweep hands back its rate with a checksum, and main compares the two checksums with exact
// equality.
struct Rate {
  double callsPerSecond = 0.0;
  double checksum = 0.0;
};

// Calls over a 64 x 64 grid of points, repeated for two seconds.
Rate measure(const pelk::Project& project, const pelk::RayModelIndex* index) {
  const int side = 64;
  Rate rate;
  long calls = 0;
  const auto start = std::chrono::steady_clock::now();
  double seconds = 0.0;
  // The clock is read only after a whole grid pass, so calls is a multiple of 4096 and the run
  // ends somewhat past two seconds.
  while (seconds < 2.0) {
    // Starting the sum again on each pass makes it independent of the number of passes; otherwise
    // the faster sweep would add up more points and the sums would differ.
    rate.checksum = 0.0;
    for (int iy = 0; iy < side; ++iy) {
      for (int ix = 0; ix < side; ++ix) {
        // The products are float before the division, so nothing is truncated: ix = 0 gives 0.1
        // and ix = 63 gives about 19.59.
        const pelk::PlanPoint point{0.1f + 19.8f * ix / side, 0.1f + 19.8f * iy / side};
        rate.checksum += pelk::receivedPower(project, point, 1.2f, index);
        ++calls;
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  rate.callsPerSecond = calls / seconds;
  return rate;
}

}  // namespace

int main() {
  const pelk::Project project = bench::gridOfRooms();
  const auto buildStart = std::chrono::steady_clock::now();
  const pelk::RayModelIndex index = pelk::buildRayModelIndex(project);
  const double buildMs = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - buildStart).count();
  const Rate plain = measure(project, nullptr);
  const Rate indexed = measure(project, &index);
  // The divisor 4096 is 64 x 64, the points of one pass, and has to follow side in measure.
  std::printf(
      "receivedPower: %zu walls, reflections on, 1 thread: %.0f calls/s without the plan index, "
      "%.0f calls/s with it (%.2fx; index of %zu wall groups, built in %.3f ms); mean %.4f dBm, "
      "%s\n",
      project.walls.size(), plain.callsPerSecond, indexed.callsPerSecond,
      indexed.callsPerSecond / plain.callsPerSecond, index.wallLanes.groups.size(), buildMs,
      plain.checksum / 4096.0, plain.checksum == indexed.checksum ? "same sums" : "SUMS DIFFER");
  return 0;
}
