// receivedPower calls per second on a plan of 128 walls with reflections on, one thread, with and
// without the index of the plan.
#include <chrono>
#include <cstdio>

#include <fmt/core.h>

#include "model/project.hpp"
#include "radio/ray_index.hpp"
#include "radio/ray_paths.hpp"

namespace {

// A grid of 8 x 8 rooms, 2.5 m each: 9 + 9 lines of 8 segments gives 144 walls; keep 128,
// with doors in some and a few RF screens.
pelk::Project benchmarkPlan() {
  pelk::Project p;
  p.primarySource.pos = {3.3f, 4.1f};
  p.primarySource.height = 1.2f;
  p.reflections = true;
  const float step = 2.5f;
  for (int line = 0; line <= 8 && p.walls.size() < 128; ++line) {
    for (int k = 0; k < 8 && p.walls.size() < 128; ++k) {
      for (int dir = 0; dir < 2 && p.walls.size() < 128; ++dir) {
        pelk::Wall w;
        w.id = fmt::format("w{}", p.walls.size());
        w.a = dir == 0 ? pelk::PlanPoint{k * step, line * step}
                       : pelk::PlanPoint{line * step, k * step};
        w.b = dir == 0 ? pelk::PlanPoint{(k + 1) * step, line * step}
                       : pelk::PlanPoint{line * step, (k + 1) * step};
        w.material = static_cast<int32_t>(p.walls.size() % 5);
        w.rfOpaqueScreen = p.walls.size() % 31 == 7;
        if (p.walls.size() % 4 == 1) {
          pelk::Opening door;
          door.id = fmt::format("d{}", p.walls.size());
          door.wall = w.id;
          door.open = p.walls.size() % 8 == 1;
          p.openings.push_back(door);
        }
        p.walls.push_back(w);
      }
    }
  }
  return p;
}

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
  while (seconds < 2.0) {
    rate.checksum = 0.0;
    for (int iy = 0; iy < side; ++iy) {
      for (int ix = 0; ix < side; ++ix) {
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
  const pelk::Project project = benchmarkPlan();
  const auto buildStart = std::chrono::steady_clock::now();
  const pelk::RayModelIndex index = pelk::buildRayModelIndex(project);
  const double buildMs = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - buildStart).count();
  const Rate plain = measure(project, nullptr);
  const Rate indexed = measure(project, &index);
  std::printf(
      "receivedPower: %zu walls, reflections on, 1 thread: %.0f calls/s without the plan index, "
      "%.0f calls/s with it (%.2fx; index %d x %d cells, built in %.3f ms); mean %.4f dBm, %s\n",
      project.walls.size(), plain.callsPerSecond, indexed.callsPerSecond,
      indexed.callsPerSecond / plain.callsPerSecond, index.columns, index.rows, buildMs,
      plain.checksum / 4096.0, plain.checksum == indexed.checksum ? "same sums" : "SUMS DIFFER");
  return 0;
}
