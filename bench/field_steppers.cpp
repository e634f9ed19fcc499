// The CPU steppers of the 2D field on the apartment sample at N = 512 and 1024, on one thread and
// on the shared worker pool, against this machine's copy bandwidth. The scalar step moves 20 bytes
// per cell (field and previous field read, the new field written over the previous one, two
// coefficients read), so the copy bandwidth / 20 bytes is its memory bound.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_study.hpp"
#include "field2d/field_update.hpp"
#include "files/builtin_projects.hpp"
#include "bench_timing.hpp"
#include "platform/worker_pool.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kScalarBytesPerCell = 20.0;

// Bytes read plus bytes written per second by memcpy over buffers far larger than the caches.
double copyBandwidth(pelk::WorkerPool* pool) {
  const size_t bytes = size_t(512) << 20;
  std::vector<char> from(bytes, 1), to(bytes, 0);
  const size_t blocks = pool ? pool->concurrency() : 1;
  auto copy = [&] {
    auto part = [&](size_t begin, size_t end) {
      for (size_t b = begin; b < end; ++b) {
        const size_t lo = bytes * b / blocks, hi = bytes * (b + 1) / blocks;
        std::memcpy(to.data() + lo, from.data() + lo, hi - lo);
      }
    };
    if (pool) {
      pool->parallelFor(blocks, 1, part);
    } else {
      part(0, blocks);
    }
  };
  copy();
  double best = 0.0;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    copy();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, 2.0 * double(bytes) / seconds);
  }
  return best;
}

// Cell updates per second of `step` (called with the step number), twenty steps per call.
double cellRate(int32_t cells, const std::function<void(int64_t)>& step) {
  int64_t n = 0;
  const double calls = pelk::callsPerSecond([&] {
    for (int k = 0; k < 20; ++k) step(n++);
  });
  return double(cells) * double(cells) * 20.0 * calls;
}

}  // namespace

int main() {
  fmt::print("load average at start: {}\n", pelk::loadAverage());
  pelk::WorkerPool& shared = pelk::sharedWorkerPool();
  const pelk::Project project = pelk::apartmentSample();
  const double bandwidth1 = copyBandwidth(nullptr);
  const double bandwidthAll = copyBandwidth(&shared);
  fmt::print("copy bandwidth (read + write): {:.1f} GB/s on 1 thread, {:.1f} GB/s on {} threads\n",
             bandwidth1 / 1e9, bandwidthAll / 1e9, shared.concurrency());
  fmt::print("scalar memory bound ({} bytes per cell): {:.0f} / {:.0f} Mcell/s\n\n",
             kScalarBytesPerCell, bandwidth1 / kScalarBytesPerCell / 1e6,
             bandwidthAll / kScalarBytesPerCell / 1e6);

  struct Solver {
    const char* name;
    bool electromagnetic, transverseElectric, convolutionPml;
  };
  const Solver solvers[] = {{"scalar", false, false, false},
                            {"EM TM", true, false, false},
                            {"EM TE", true, true, false},
                            {"EM TM CPML", true, false, true}};
  fmt::print("{:>12} {:>6} {:>16} {:>16} {:>10} {:>12} {:>12}\n", "stepper", "N",
             "1 thread Mcell/s", "all Mcell/s", "speed-up", "1T / bound", "all / bound");
  for (int32_t n : {512, 1024}) {
    for (const Solver& solver : solvers) {
      pelk::FieldSettings settings;
      settings.resolution = n;
      settings.electromagnetic = solver.electromagnetic;
      settings.transverseElectric = solver.transverseElectric;
      settings.convolutionPml = solver.convolutionPml;
      const pelk::FieldRegion region =
          pelk::fieldStudyRegion(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
      const pelk::FieldStudy study =
          pelk::buildFieldStudy(project, region.min, region.max, settings);
      double rates[2] = {};
      for (int t = 0; t < 2; ++t) {
        pelk::WorkerPool* pool = t == 0 ? nullptr : &shared;
        if (!solver.electromagnetic) {
          pelk::ScalarFieldState state = pelk::zeroScalarField(n);
          rates[t] =
              cellRate(n, [&](int64_t k) { pelk::stepScalarFieldCpu(study, state, k, pool); });
        } else {
          const auto profile = pelk::pmlDampingProfile(study, true, study.pmlFraction);
          pelk::ElectromagneticField state = pelk::zeroElectromagneticField(n);
          pelk::PolarizationState polarization;
          pelk::ElectromagneticField auxiliary = study.convolutionPml
                                                     ? pelk::zeroElectromagneticField(n)
                                                     : pelk::ElectromagneticField{};
          rates[t] = cellRate(n, [&](int64_t k) {
            pelk::stepElectromagneticCpu(study, profile, state, k, polarization, auxiliary, pool);
          });
        }
      }
      const bool bound = !solver.electromagnetic;
      fmt::print(
          "{:>12} {:>6} {:>16.0f} {:>16.0f} {:>10.1f} {:>12} {:>12}\n", solver.name, n,
          rates[0] / 1e6, rates[1] / 1e6, rates[1] / rates[0],
          bound ? fmt::format("{:.0f} %", 100.0 * rates[0] * kScalarBytesPerCell / bandwidth1) : "",
          bound ? fmt::format("{:.0f} %", 100.0 * rates[1] * kScalarBytesPerCell / bandwidthAll)
                : "");
    }
  }
  fmt::print("load average at end: {}\n", pelk::loadAverage());
  return 0;
}
