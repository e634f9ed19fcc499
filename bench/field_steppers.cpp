// The CPU steppers of the 2D field on the apartment sample at N = 384, 512 (the interface's
// sizes) and 2048: cell updates per second on 1, 2, 4, 8 and all threads (PELK_THREADS sets
// "all") in runs of 8 steps a call, the speed-up over one thread, and on all threads one step a
// call; beside them this machine's copy bandwidth. The scalar step moves 20 bytes per cell
// (field and previous field read, the new field written over the previous one, two
// coefficients read), so the copy bandwidth / 20 bytes is its memory bound.
// Then the in-frame rate at the default sizes: the field advanced as the interface advances it,
// each frame asking for the steps its 8 ms budget allows and advancing them on the CPU engine
// with the probe callback (the colour pass and its upload included), frames back to back; beside
// it the stepper's own rate on the same threads. Last the colour pass alone at 512 and 1024.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench_setup.hpp"
#include "field2d/absorbing_layers.hpp"
#include "field2d/field_study.hpp"
#include "field2d/field_update.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_stepping.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "render/field_stepper.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kScalarBytesPerCell = 20.0;
constexpr int kRounds = 3;
constexpr int32_t kBatch = 8;
constexpr double kRoundSeconds = 0.5;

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

// Cell updates per second of `run` (called with the first step and the number of steps, `batch`
// at a time): the best of three rounds of at least half a second each, since other work on the
// machine slows some rounds down.
double cellRate(int32_t cells, int32_t batch, const std::function<void(int64_t, int32_t)>& run) {
  int64_t n = 0;
  for (; n < 20; n += batch) run(n, batch);
  double best = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    int64_t steps = 0;
    const auto start = Clock::now();
    double seconds = 0.0;
    while (seconds < kRoundSeconds) {
      for (int k = 0; k < 20; k += batch, n += batch, steps += batch) run(n, batch);
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    best = std::max(best, double(cells) * double(cells) * double(steps) / seconds);
  }
  return best;
}

struct Solver {
  const char* name;
  bool electromagnetic, transverseElectric, convolutionPml;
};

pelk::FieldSettings settingsOf(const Solver& solver, int32_t n) {
  pelk::FieldSettings settings;
  settings.resolution = n;
  settings.electromagnetic = solver.electromagnetic;
  settings.transverseElectric = solver.transverseElectric;
  settings.convolutionPml = solver.convolutionPml;
  return settings;
}

// The stepper alone: cell updates per second on `threads` threads of `pool` (0: as many as the
// grid is worth; one thread without a pool), `batch` steps a call.
double stepperRate(const pelk::FieldStudy& study, bool electromagnetic, pelk::WorkerPool* pool,
                   int32_t batch = kBatch, unsigned threads = 0) {
  const int32_t n = study.cells;
  if (!electromagnetic) {
    pelk::ScalarFieldState state = pelk::zeroScalarField(n);
    return cellRate(n, batch, [&](int64_t k, int32_t steps) {
      pelk::stepScalarFieldCpu(study, state, k, pool, {steps, threads});
    });
  }
  const auto profile = pelk::pmlDampingProfile(study, true, study.pmlFraction);
  const std::vector<glm::vec4> factors =
      study.transverseElectric ? std::vector<glm::vec4>{} : pelk::tmUpdateFactors(study, profile);
  pelk::ElectromagneticField state = pelk::zeroElectromagneticField(n);
  pelk::PolarizationState polarization;
  pelk::ElectromagneticField auxiliary =
      study.convolutionPml ? pelk::zeroElectromagneticField(n) : pelk::ElectromagneticField{};
  return cellRate(n, batch, [&](int64_t k, int32_t steps) {
    pelk::stepElectromagneticCpu(study, profile, state, k, polarization, auxiliary, pool,
                                 study.transverseElectric ? nullptr : &factors, {steps, threads});
  });
}

// Cell updates per second of frames that each advance the field by the steps the frame's budget
// allows, colour it and upload it, back to back for the best of three rounds of a second.
double inFrameRate(pelk::GlContext& context, const pelk::Project& project,
                   const pelk::FieldSettings& settings, pelk::WorkerPool& pool) {
  pelk::FieldStepper field;
  field.attach(&context, pelk::ComputeEngine::cpu);
  field.workers = &pool;
  field.configure(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
  const double cells = double(field.study.cells) * double(field.study.cells);
  // The interface reads its two probes at every callback.
  const pelk::FieldStepCallback probes = [&](double) { field.readProbes({2.0f, 2.0f}, {6.0f, 4.0f}); };
  auto frame = [&] {
    const int32_t steps = field.stepsPerFrame(pelk::kDefaultStepBudgetMs);
    field.advance(pelk::kMaxFieldTimeNs, settings, steps, probes);
  };
  for (int i = 0; i < 10; ++i) frame();
  double best = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    const uint64_t first = field.stepCount;
    const auto start = Clock::now();
    double seconds = 0.0;
    while (seconds < 2.0 * kRoundSeconds) {
      frame();
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    best = std::max(best, cells * double(field.stepCount - first) / seconds);
  }
  return best;
}

// The study with each cell split into f x f cells: for grids beyond the interface's largest, the
// stepper's speed alone.
pelk::FieldStudy enlarged(const pelk::FieldStudy& s, int32_t f) {
  pelk::FieldStudy e = s;
  const int32_t from = s.cells, n = s.cells * f;
  e.cells = n;
  e.dx /= float(f);
  e.dy /= float(f);
  e.dt /= float(f);
  auto grow = [&](auto& cells) {
    if (cells.size() != size_t(from) * size_t(from)) return;
    auto out = cells;
    out.resize(size_t(n) * size_t(n));
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        out[size_t(j) * n + i] = cells[size_t(j / f) * from + size_t(i / f)];
    cells = std::move(out);
  };
  grow(e.scalarCoefficients);
  grow(e.electricCoefficients);
  grow(e.permittivity);
  grow(e.debyeStrength);
  grow(e.cpml);
  for (glm::vec4& source : e.sources) source = {source.x * f, source.y * f, source.z, source.w};
  for (glm::vec4& shape : e.sourceShapes) shape = {shape.x / f, shape.y / f, shape.z, shape.w};
  return e;
}

// The study of the apartment at N cells a side; beyond the interface's largest grid, the one at
// 512 refined.
pelk::FieldStudy benchmarkStudy(const pelk::Project& project, const Solver& solver, int32_t n) {
  const int32_t built = n > pelk::kMaxFieldCells ? 512 : n;
  const pelk::FieldSettings settings = settingsOf(solver, built);
  const pelk::FieldRegion region =
      pelk::fieldStudyRegion(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
  const pelk::FieldStudy study = pelk::buildFieldStudy(project, region.min, region.max, settings);
  return built == n ? study : enlarged(study, n / built);
}

// The steppers alone at every size and thread count.
void steppers(pelk::WorkerPool& shared, const pelk::Project& project,
              std::span<const Solver> solvers) {
  const double bandwidth1 = copyBandwidth(nullptr);
  const double bandwidthAll = copyBandwidth(&shared);
  fmt::print("copy bandwidth (read + write): {:.1f} GB/s on 1 thread, {:.1f} GB/s on {} threads\n",
             bandwidth1 / 1e9, bandwidthAll / 1e9, shared.concurrency());
  fmt::print("scalar memory bound ({} bytes per cell): {:.0f} / {:.0f} Mcell/s\n\n",
             kScalarBytesPerCell, bandwidth1 / kScalarBytesPerCell / 1e6,
             bandwidthAll / kScalarBytesPerCell / 1e6);
  std::vector<unsigned> counts;
  for (unsigned t : {1u, 2u, 4u, 8u}) {
    if (t < shared.concurrency()) counts.push_back(t);
  }
  counts.push_back(shared.concurrency());
  fmt::print("Mcell/s, {} steps a call (speed-up over 1 thread)\n", kBatch);
  std::string header = fmt::format("{:>12} {:>6}", "stepper", "N");
  for (unsigned t : counts) header += fmt::format(" {:>16}", fmt::format("{} threads", t));
  header += fmt::format(" {:>16} {:>12}", "all, 1 step", "1T / bound");
  fmt::print("{}\n", header);
  for (int32_t n : {384, 512, 2048}) {
    for (const Solver& solver : solvers) {
      const pelk::FieldStudy study = benchmarkStudy(project, solver, n);
      std::string line = fmt::format("{:>12} {:>6}", solver.name, n);
      double one = 0.0;
      for (size_t c = 0; c < counts.size(); ++c) {
        pelk::WorkerPool* pool = counts[c] == 1 ? nullptr : &shared;
        const double rate = stepperRate(study, solver.electromagnetic, pool, kBatch, counts[c]);
        if (c == 0) one = rate;
        line += fmt::format(" {:>16}", fmt::format("{:.0f} ({:.1f}x)", rate / 1e6, rate / one));
      }
      const double single = stepperRate(study, solver.electromagnetic, &shared, 1);
      line += fmt::format(" {:>16}", fmt::format("{:.0f} ({:.1f}x)", single / 1e6, single / one));
      line += fmt::format(" {:>12}", solver.electromagnetic
                                         ? ""
                                         : fmt::format("{:.0f} %", 100.0 * one *
                                                                       kScalarBytesPerCell /
                                                                       bandwidth1));
      fmt::print("{}\n", line);
    }
  }
}

// The colour pass of an N x N field on the interface thread, median of 20: as the CPU engine
// runs it (the ramp from a table, RGBA8 texels), and as it ran before, the formula per texel
// (exp and pow) into an RGBA32F texture, both on the pool.
void colourPass(pelk::GlContext& context, const pelk::Project& project, int32_t n) {
  pelk::FieldSettings settings = settingsOf({"scalar", false, false, false}, n);
  pelk::FieldStepper field;
  field.attach(&context, pelk::ComputeEngine::cpu);
  field.configure(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
  field.advance(200.0 * double(field.study.dt), settings, 128);
  std::vector<double> table, formula;
  const size_t cells = size_t(n) * size_t(n);
  std::vector<glm::vec4> colours(cells);
  const pelk::GlTexture wide = pelk::createGlTexture2d(n, n, pelk::GlFormat::rgba32f);
  for (int k = 0; k < 20; ++k) {
    settings.contrast = 24.0f + 0.01f * float(k);  // a new colouring every time
    auto start = Clock::now();
    field.colorize(settings);
    pelk::finishGl();
    table.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    start = Clock::now();
    pelk::sharedWorkerPool().parallelFor(cells, 8 * size_t(n), [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i)
        colours[i] = pelk::fieldColour(field.cpu.scalar.u[i], settings.contrast,
                                       settings.bandWidth, settings.saturation, false);
    });
    pelk::uploadGlTexture(wide, colours.data());
    pelk::finishGl();
    formula.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(table.begin(), table.end());
  std::sort(formula.begin(), formula.end());
  fmt::print("colour pass at {} x {}: {:.2f} ms (formula and RGBA32F upload: {:.2f} ms)\n", n, n,
             table[table.size() / 2], formula[formula.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  // Argument "frame": the in-frame table alone.
  const bool frameOnly = argc > 1 && std::string(argv[1]) == "frame";
  fmt::print("load average at start: {}\n", pelk::loadAverage());
  pelk::WorkerPool& shared = pelk::sharedWorkerPool();
  const pelk::Project project = pelk::apartmentSample();
  const Solver solvers[] = {{"scalar", false, false, false},
                            {"EM TM", true, false, false},
                            {"EM TE", true, true, false},
                            {"EM TM CPML", true, false, true}};
  if (!frameOnly) steppers(shared, project, solvers);

  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::WorkerPool alone(0);
  fmt::print("\nin the frame, {} ms of steps per frame, frames back to back (Mcell/s)\n",
             pelk::kDefaultStepBudgetMs);
  fmt::print("{:>12} {:>6} {:>10} {:>10} {:>10} {:>10} {:>10} {:>12}\n", "stepper", "N",
             "own 1T", "frame 1T", fmt::format("own {}T", shared.concurrency()),
             fmt::format("frame {}T", shared.concurrency()), "frame/1T", "frame / own");
  for (int32_t n : {384, 512}) {
    for (const Solver& solver : {solvers[0], solvers[1]}) {
      const pelk::FieldSettings settings = settingsOf(solver, n);
      const pelk::FieldRegion region =
          pelk::fieldStudyRegion(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
      const pelk::FieldStudy study =
          pelk::buildFieldStudy(project, region.min, region.max, settings);
      const double own1 = stepperRate(study, solver.electromagnetic, &alone);
      const double frame1 = inFrameRate(context, project, settings, alone);
      const double ownAll = stepperRate(study, solver.electromagnetic, &shared);
      const double frameAll = inFrameRate(context, project, settings, shared);
      fmt::print("{:>12} {:>6} {:>10.0f} {:>10.0f} {:>10.0f} {:>10.0f} {:>10.2f} {:>11.0f} %\n",
                 solver.name, n, own1 / 1e6, frame1 / 1e6, ownAll / 1e6, frameAll / 1e6,
                 frameAll / frame1, 100.0 * frameAll / ownAll);
    }
  }
  fmt::print("\n");
  for (int32_t n : {512, 1024}) colourPass(context, project, n);
  fmt::print("load average at end: {}\n", pelk::loadAverage());
  return 0;
}
