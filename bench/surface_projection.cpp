// The closed-surface projections on this machine's CPU: far-field directions and exterior
// receivers per second on the largest surfaces the studies use (52 and 104 cells a side), for one
// call at a time and for the batch forms on 2 threads and on the shared pool.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "bench_timing.hpp"
#include "platform/worker_pool.hpp"
#include "studies/surface_projection.hpp"

namespace {

using pelk::since;
using pelk::VolumePhasor;
using pelk::VolumeSurface;
using Complex = std::complex<double>;

// Makes a synthetic field on a cubic surface and times its projection to distant directions and to
// nearby receivers. run handles one surface size: a few single calls first, then the whole lists
// through the batch functions on each pool. The same spread of unit vectors serves as far-field
// directions and, scaled and shifted, as receiver positions.
constexpr double kWavelengthM = 0.125;

// Some smooth field with all components present; its values do not change the work.
std::vector<VolumePhasor> fieldOn(const VolumeSurface& surface) {
  const double k = 2.0 * std::numbers::pi / kWavelengthM;
  std::vector<VolumePhasor> out;
  // One phasor is added per quadrature cell in the order of quadrature(), so the list lines up
  // with the surface's cells.
  for (const pelk::SurfaceCell& c : surface.quadrature()) {
    const Complex w = std::exp(Complex(0.0, -k * (0.3 * c.position.x + 0.8 * c.position.z)));
    VolumePhasor p;
    p.electric = {w, 0.5 * w, Complex(0.1, 0.2) * w};
    p.magnetic = {-0.2 * w, Complex(0.0, 1.0) * w, 0.7 * w};
    out.push_back(p);
  }
  return out;
}

// Spreads count unit vectors over the sphere. Heights are the midpoints of equal bands, which
// cover equal areas: count = 4 gives 0.75, 0.25, -0.25, -0.75. No point falls on a pole, so r
// stays above zero, and each point turns about 137.5 degrees from the last.
std::vector<glm::dvec3> directions(int count) {
  std::vector<glm::dvec3> out;
  for (int i = 0; i < count; ++i) {
    const double z = 1.0 - 2.0 * (i + 0.5) / count;
    const double phi = i * 2.399963229728653;
    const double r = std::sqrt(1.0 - z * z);
    out.push_back({r * std::cos(phi), r * std::sin(phi), z});
  }
  return out;
}

void run(int n) {
  const VolumeSurface surface{{0.0, 0.0, 0.0}, {0.4, 0.4, 0.4}, n};
  const std::vector<VolumePhasor> fields = fieldOn(surface);
  const glm::dvec3 center{0.2, 0.2, 0.2};
  // Doubling the cells along a side gives four times the surface cells, so a quarter of the
  // directions and receivers keeps the batch work about equal.
  const std::vector<glm::dvec3> dirs = directions(n == 104 ? 1000 : 4000);
  std::vector<glm::dvec3> receivers;
  // The receivers lie 1.5 from the centre, while the cube's corners are about 0.35 from it, so
  // they are all outside the surface.
  for (const glm::dvec3& d : directions(n == 104 ? 200 : 800))
    receivers.push_back(center + 1.5 * d);
  fmt::print("surface {} cells a side ({} cells)\n", n, fields.size());

  auto start = std::chrono::steady_clock::now();
  // The 20 directions here and the 10 receivers below must not exceed the lists, whose shortest
  // lengths are 1000 and 200.
  for (int i = 0; i < 20; ++i) pelk::projectFarField(surface, fields, kWavelengthM, dirs[i], center);
  fmt::print("  far field, single calls:       {:8.0f} directions/s\n", 20 / (since(start) / 1e3));
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i)
    pelk::exteriorReceiverField(surface, fields, kWavelengthM, receivers[i]);
  fmt::print("  exterior field, single calls:  {:8.0f} receivers/s\n", 10 / (since(start) / 1e3));

  pelk::WorkerPool two(1);
  struct Pool {
    const char* name;
    pelk::WorkerPool* pool;
  };
  // The entries only point to the pools; the local one lives until run returns, past the end of
  // this loop.
  for (const Pool& p : {Pool{"2 threads", &two}, Pool{"shared pool", &pelk::sharedWorkerPool()}}) {
    start = std::chrono::steady_clock::now();
    pelk::projectFarFields(surface, fields, kWavelengthM, dirs, center, *p.pool);
    const double farMs = since(start);
    start = std::chrono::steady_clock::now();
    pelk::exteriorReceiverFields(surface, fields, kWavelengthM, receivers, *p.pool);
    const double nearMs = since(start);
    fmt::print("  {:>11} ({:2} workers): far field {:8.0f} directions/s, exterior {:6.0f} "
               "receivers/s\n",
               p.name, p.pool->concurrency(), dirs.size() / (farMs / 1e3),
               receivers.size() / (nearMs / 1e3));
  }
}

}  // namespace

int main() {
  run(52);
  run(104);
  return 0;
}
