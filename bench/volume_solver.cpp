// Cell updates per second of the local volume's CPU engine at 100^3 and 200^3 on 1 and 8 threads
// (or the thread counts given on the command line) for vacuum without and with a point source, a
// lossy dielectric, a dielectric in CPML and one Debye pole, and of the GPU engine at 64^3. The
// reference is a plain float Yee loop (six arrays, no absorber) on the same pool, compiled
// vectorised as a user of the field would compile it and, for comparison, as the benchmarks are
// compiled (-O2, not vectorised): it moves 72 bytes per cell and step, and the engine's figure is
// also shown against the vectorised rate scaled by the bytes its storage moves.
// Rotated permittivity tensors at 64^3 and 128^3 on every core show the cost of the tensor solve,
// and a 256 x 256 image of a 128^3 field the cost of drawing it. "--tensor-and-image" runs only
// those two, "--tensor" only the first (on the thread counts that follow it); "--phases" adds
// each engine case's CPU time per phase; "--engine" runs the CPU engine's cases only.
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "kernels/plain_yee.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "render/compute_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_sources.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kAbsorberCells = 8;
constexpr float kSpacingM = 0.01f;
constexpr double kPlainBytesPerCell = 72.0;

// A Gaussian current of two cells' width at the centre, as the live field places the emitter.
pelk::VolumeSource pointSource(const pelk::VolumeGrid& g) {
  pelk::VolumeSource s;
  const float centre = 0.5f * g.spacing[0] * float(g.size[0] - 1);
  s.position = {centre, centre, centre};
  s.orientation = {0.0f, 0.0f, 1.0f};
  s.width = 2.0f * g.spacing[0];
  s.amplitude = 1e-3f;
  s.frequency = 2.4f;
  return s;
}

// Bytes per cell and step each kind of storage moves: the plain loop reads the other field's
// three totals and reads and writes its own three; split parts read and write two parts and
// write the total (a written line is read first), the dispersive electric field has one part
// and its poles.
struct Case {
  const char* name;
  std::function<void(pelk::VolumeGrid&)> material;
  double bytesPerCell;
};

const Case kCases[] = {
    {"vacuum", [](pelk::VolumeGrid&) {}, 72.0},
    {"vacuum + point source", [](pelk::VolumeGrid& g) { pelk::setVolumeSources(g, {pointSource(g)}); },
     72.0},
    {"lossy dielectric",
     [](pelk::VolumeGrid& g) {
       for (auto& c : g.cells) {
         c.epsilon = {4.0f, 4.0f, 4.0f};
         c.sigma = {0.01f, 0.01f, 0.01f};
       }
     },
     168.0},
    {"dielectric + CPML",
     [](pelk::VolumeGrid& g) {
       g.cpml = true;
       for (auto& c : g.cells) c.epsilon = {4.0f, 4.0f, 4.0f};
     },
     168.0},
    {"1 Debye pole",
     [](pelk::VolumeGrid& g) {
       g.cpml = true;
       g.poles = 1;
       g.tau[0] = 0.1f;
       for (auto& c : g.cells) {
         c.epsilon = {3.0f, 3.0f, 3.0f};
         c.sigma = {0.01f, 0.01f, 0.01f};
         c.debye[0] = {2.0f, 2.0f, 2.0f};
       }
     },
     // Magnetic parts as the split case; the electric total read and written, the pole twice.
     84.0 + 12.0 + 24.0 + 24.0},
};

pelk::VolumeGrid grid(const Case& c, int32_t n) {
  pelk::VolumeGrid g = pelk::makeVolumeGrid({n, n, n}, {kSpacingM, kSpacingM, kSpacingM}, 1.0f,
                                            false, kAbsorberCells);
  c.material(g);
  pelk::validateVolumeGrid(g);
  return g;
}

// Mcell updates per second of `step(count)` over `cells`: the best of three rounds.
double rate(uint64_t cells, uint32_t steps, const std::function<void(uint32_t)>& step) {
  step(2);
  double best = 0.0;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    step(steps);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, double(cells) * steps / seconds / 1e6);
  }
  return best;
}

uint32_t stepsFor(uint64_t cells) { return uint32_t(std::max<uint64_t>(8, 400000000 / cells)); }

// Where the CPU time of `steps` steps goes, phase by phase, from the engine's profiling scopes
// (summed over the threads that ran them).
std::string phaseSplit(const std::function<void()>& steps) {
  pelk::profileCounters().enabled = true;
  pelk::resetProfileCounters();
  steps();
  pelk::profileCounters().enabled = false;
  struct Phase {
    pelk::ProfileCategory category;
    const char* name;
  };
  const Phase phases[] = {{pelk::kProfileVolumeInjection, "injection"},
                          {pelk::kProfileVolumeMagneticCurl, "H curl"},
                          {pelk::kProfileVolumeCurrents, "currents"},
                          {pelk::kProfileVolumeElectricCurl, "E curl"},
                          {pelk::kProfileVolumeDispersion, "Debye"},
                          {pelk::kProfileVolumeConductors, "conductors"},
                          {pelk::kProfileVolumeTensorSolve, "tensor solve"},
                          {pelk::kProfileVolumeLocalPoles, "local poles"}};
  std::string out;
  for (const Phase& p : phases) {
    const double ms = pelk::profileCounters().categories[p.category].cpuMs;
    if (ms > 0.0) out += fmt::format("{}{} {:.0f} ms", out.empty() ? "" : ", ", p.name, ms);
  }
  return out;
}

constexpr const char* kPhases = "--phases";
constexpr const char* kEngineOnly = "--engine";

std::vector<unsigned> threadCounts(int argc, char** argv) {
  std::vector<unsigned> counts;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) != kPhases && std::string(argv[i]) != kEngineOnly)
      counts.push_back(unsigned(std::max(1, std::atoi(argv[i]))));
  if (counts.empty()) counts = {1, 8};
  return counts;
}

}  // namespace

// Rotated permittivity tensors everywhere: every step adds the Chebyshev solve. On every core,
// or on the thread counts given after "--tensor".
void benchTensorSolve(unsigned threads) {
  std::unique_ptr<pelk::WorkerPool> owned;
  if (threads > 1) owned = std::make_unique<pelk::WorkerPool>(threads - 1);
  pelk::WorkerPool* pool = threads == 0 ? &pelk::sharedWorkerPool() : owned.get();
  fmt::print("\nTensor materials, CPU engine on {} threads:\n", pool ? pool->concurrency() : 1);
  for (int32_t n : {64, 128}) {
    pelk::VolumeGrid g = pelk::makeVolumeGrid({n, n, n}, {kSpacingM, kSpacingM, kSpacingM}, 1.0f,
                                              false, kAbsorberCells);
    g.cpml = true;
    g.setPermittivityTensors(
        std::vector<pelk::CellTensor>(g.cells.size(), {3.0, 2.5, 2.0, 0.4, 0.2, -0.3}));
    pelk::VolumeCpuEngine e = pelk::makeVolumeCpuEngine(g, pool);
    const uint64_t cells = uint64_t(n) * n * n;
    uint64_t first = 0;
    const double r = rate(cells, n == 64 ? 20 : 6, [&](uint32_t count) {
      pelk::stepVolumeCpuEngine(e, g, first, count);
      first += count;
    });
    fmt::print("  {}^3: {:.1f} Mcell/s, {} Chebyshev passes per step (load {})\n", n, r,
               e.tensor.plan.coefficients.size(), pelk::loadAverage());
    // The rows of the tensor solve on the pool open no scope of their own: its figure is the
    // time of the calling thread, about the wall time of the solve.
    fmt::print("    CPU time of 2 steps (the tensor solve's on the calling thread): {}\n",
               phaseSplit([&] {
                 pelk::stepVolumeCpuEngine(e, g, first, 2);
                 first += 2;
               }));
  }
}

// The standalone 256 x 256 image of a 128^3 field on each engine: the CPU engine uploads its
// field first.
void benchFieldImage(pelk::GlContext& context) {
  const int32_t n = 128;
  pelk::VolumeGrid g = pelk::makeVolumeGrid({n, n, n}, {kSpacingM, kSpacingM, kSpacingM}, 1.0f,
                                            false, kAbsorberCells);
  pelk::setVolumeSources(g, {[&] {
                           pelk::VolumeSource s;
                           s.position = {0.64f, 0.64f, 0.64f};
                           s.orientation = {0.0f, 0.0f, 1.0f};
                           s.width = 0.02f;
                           s.amplitude = 1e-3f;
                           s.frequency = 2.4f;
                           return s;
                         }()});
  fmt::print("\nField image of a 128^3 volume, 256 x 256 on {}:\n", context.info.renderer);
  for (pelk::ComputeEngine engine : {pelk::ComputeEngine::gpu, pelk::ComputeEngine::cpu}) {
    pelk::VolumeStepper solver;
    solver.attach(&context, engine);
    solver.configure(g);
    solver.step(40);
    double best = 1e30;
    for (int round = 0; round < 4; ++round) {
      const auto start = Clock::now();
      solver.render(256, 256, 0.6f, 0.4f, 50.0f, 3, pelk::VolumeFieldView::stored, nullptr);
      pelk::finishGl();
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    fmt::print("  {} engine: {:.1f} ms per image (load {})\n", pelk::computeEngineName(engine),
               best * 1e3, pelk::loadAverage());
  }
}

int main(int argc, char** argv) {
  fmt::print("load average at start: {}\n", pelk::loadAverage());
  if (argc > 1 && std::string(argv[1]) == "--tensor") {
    if (argc == 2) benchTensorSolve(0);
    for (int i = 2; i < argc; ++i) benchTensorSolve(unsigned(std::max(1, std::atoi(argv[i]))));
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--tensor-and-image") {
    benchTensorSolve(0);
    pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
    benchFieldImage(context);
    return 0;
  }
  bool phases = false, engineOnly = false;
  for (int i = 1; i < argc; ++i) {
    phases = phases || std::string(argv[i]) == kPhases;
    engineOnly = engineOnly || std::string(argv[i]) == kEngineOnly;
  }
  for (unsigned threads : threadCounts(argc, argv)) {
    // One thread is the caller alone: a pool of no workers would take one per core.
    std::unique_ptr<pelk::WorkerPool> owned;
    if (threads > 1) owned = std::make_unique<pelk::WorkerPool>(threads - 1);
    pelk::WorkerPool* pool = owned.get();
    for (int32_t n : {100, 200}) {
      const uint64_t cells = uint64_t(n) * n * n;
      pelk::PlainYee plain(n), vectorised(n);
      const double plainRate = rate(cells, stepsFor(cells), [&](uint32_t count) {
        for (uint32_t s = 0; s < count; ++s)
          pelk::stepPlainYee(plain, pool, pelk::plainMagneticCells, pelk::plainElectricCells);
      });
      const double vectorisedRate = rate(cells, stepsFor(cells), [&](uint32_t count) {
        for (uint32_t s = 0; s < count; ++s) pelk::stepPlainYeeVectorised(vectorised, pool);
      });
      fmt::print("\n{} threads, {}^3: plain float Yee loop {:.0f} Mcell/s vectorised, {:.0f} at "
                 "-O2 (load {})\n",
                 threads, n, vectorisedRate, plainRate, pelk::loadAverage());
      double vacuumRate = 0.0;
      for (const Case& c : kCases) {
        const pelk::VolumeGrid g = grid(c, n);
        pelk::VolumeCpuEngine e = pelk::makeVolumeCpuEngine(g, pool);
        uint64_t first = 0;
        const double r = rate(cells, stepsFor(cells), [&](uint32_t count) {
          pelk::stepVolumeCpuEngine(e, g, first, count);
          first += count;
        });
        const double scaled = vectorisedRate * kPlainBytesPerCell / c.bytesPerCell;
        fmt::print("  CPU engine {:<22} {:6.0f} Mcell/s  {:.2f} of the vectorised loop, {:.2f} of "
                   "the -O2 loop ({:.0f} % of the vectorised loop scaled by {:.0f} bytes per "
                   "cell; load {})\n",
                   c.name, r, r / vectorisedRate, r / plainRate, 100.0 * r / scaled,
                   c.bytesPerCell, pelk::loadAverage());
        if (&c == &kCases[0]) vacuumRate = r;
        if (!g.sources.empty() && vacuumRate > 0.0)
          fmt::print("    the source costs {:.0f} % of the vacuum step\n",
                     100.0 * (vacuumRate / r - 1.0));
        if (phases) {
          const auto start = Clock::now();
          const std::string split = phaseSplit([&] {
            pelk::stepVolumeCpuEngine(e, g, first, stepsFor(cells));
            first += stepsFor(cells);
          });
          fmt::print("    CPU time of {} steps in {:.0f} ms x {} threads: {}\n", stepsFor(cells),
                     pelk::since(start), threads, split);
        }
      }
    }
  }

  if (engineOnly) return 0;
  benchTensorSolve(0);
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  benchFieldImage(context);
  fmt::print("\nGPU engine on {} at 64^3:\n", context.info.renderer);
  for (const Case& c : kCases) {
    const pelk::VolumeGrid g = grid(c, 64);
    pelk::VolumeStepper solver;
    solver.attach(&context, pelk::ComputeEngine::gpu);
    solver.configure(g);
    const double r = rate(uint64_t(64) * 64 * 64, 20, [&](uint32_t count) {
      solver.step(count);
      pelk::finishGl();
    });
    fmt::print("  {:<18} {:6.0f} Mcell/s (load {})\n", c.name, r, pelk::loadAverage());
  }
  return 0;
}
