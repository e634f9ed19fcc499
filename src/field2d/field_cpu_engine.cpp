// The 2D field on the CPU engine: the CPU steppers advance the state on the worker pool and the
// colour pass and the readbacks run there too.
#include "field2d/field_cpu_engine.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_diagnostics.hpp"
#include "field2d/field_update.hpp"
#include "field2d/row_blocks.hpp"
#include "platform/worker_pool.hpp"

namespace pelk {
namespace {

// The colour pass splits its work by grid rows, not cells: on a grid 512 cells wide, 8 rows are
// 4096 cells.
constexpr size_t kColourRowsPerBlock = 8;

}  // namespace

// Derives the coefficient tables the electromagnetic stepper takes ready-made. The TM factors come
// from the same damping profile that is stored, so the two tables must be renewed together. For TE
// the factors end up empty, and the step passes null instead. Both tables are computed before
// either member changes, so an exception while computing them leaves the old pair in place.
void configureFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study) {
  const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, study.pmlFraction);
  std::vector<glm::vec4> factors;
  if (!study.transverseElectric) factors = tmUpdateFactors(study, profile);
  cpu.graded = profile;
  cpu.tmFactors = std::move(factors);
}

// Zeroes the state and sizes it for the study's grid; the stepper throws when array sizes do not
// match. Only the chosen model keeps arrays, the other's are emptied. The damping tables and the
// colour ramp are left as they are.
void resetFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study, bool electromagnetic,
                         WorkerPool& pool) {
  const int32_t n = study.cells;
  const size_t cells = size_t(n) * size_t(n);
  cpu.polarization = {};
  cpu.previousPolarization = {};
  cpu.auxiliary = {};
  if (!electromagnetic) {
    cpu.scalar = zeroScalarField(n);
    cpu.state = {};
    cpu.previousOutOfPlane.clear();
  } else {
    cpu.scalar = {};
    cpu.state = zeroElectromagneticField(n);
    cpu.previousOutOfPlane.assign(cells, 0.0f);
    // Slots from debyePoles upwards stay empty after the clearing above, and the stepper checks
    // and reads only the first debyePoles of them.
    for (int32_t l = 0; l < study.debyePoles; ++l) {
      cpu.polarization[size_t(l)] = zeroElectromagneticField(n);
      cpu.previousPolarization[size_t(l)] = zeroElectromagneticField(n);
    }
    if (study.convolutionPml) cpu.auxiliary = zeroElectromagneticField(n);
  }
  cpu.threads = stepThreadChoice(stepThreads(int64_t(cells), pool, kRunThreadCells));
  cpu.scalarTexels.assign(cells, glm::vec2(0.0f));
  cpu.colourTexels.assign(cells, 0u);
  cpu.scalarTextureStale = false;  // reset cleared the texture
}

// Advances the chosen model by `steps` steps, the first having index firstStep. The thread count
// is picked once per call, and the time taken is recorded against that same count, so a call that
// throws records nothing.
void stepFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study, bool electromagnetic,
                        uint64_t firstStep, int32_t steps, WorkerPool& pool) {
  const int64_t n = int64_t(firstStep);
  const FieldStepRun run{steps, nextStepThreads(cpu.threads)};
  const auto started = std::chrono::steady_clock::now();
  const auto timed = [&] {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The work is counted in cell updates: 10 steps of a 512 x 512 grid are 2,621,440. Starting
    // the product with a double keeps it clear of 32-bit overflow.
    recordStepRun(cpu.threads, run.threads, double(study.cells) * study.cells * steps, seconds);
  };
  if (!electromagnetic) {
    stepScalarFieldCpu(study, cpu.scalar, n, &pool, run);
    timed();
    return;
  }
  // The state before the run's last step, which the diagnostics average with: kept band by band
  // as the steppers reach it.
  const size_t row = size_t(study.cells);
  // The stepper calls this for rows [r0, r1) in the last step, before it changes anything in them.
  // With 5 steps from index n, the copy thus holds the state after step n + 3. Bands cover
  // separate rows, so their calls write separate ranges. A run of zero steps never gets here and
  // leaves the earlier copy.
  const std::function<void(int32_t, int32_t)> keep = [&](int32_t r0, int32_t r1) {
    const size_t first = size_t(r0) * row, last = size_t(r1) * row;
    for (size_t k = first; k < last; ++k)
      cpu.previousOutOfPlane[k] = cpu.state.a[k] + cpu.state.b[k];
    // Only the components that carry the poles: a and b in TM, p and q in TE.
    for (int32_t l = 0; l < study.debyePoles; ++l) {
      const ElectromagneticField& now = cpu.polarization[size_t(l)];
      ElectromagneticField& before = cpu.previousPolarization[size_t(l)];
      const std::vector<float>& x = study.transverseElectric ? now.p : now.a;
      const std::vector<float>& y = study.transverseElectric ? now.q : now.b;
      std::vector<float>& bx = study.transverseElectric ? before.p : before.a;
      std::vector<float>& by = study.transverseElectric ? before.q : before.b;
      // Copied rather than swapped, because the stepper holds raw pointers into the current arrays
      // for the whole run. With 100 cells a row, rows [3, 5) are the elements 300 to 499.
      std::copy(x.begin() + ptrdiff_t(first), x.begin() + ptrdiff_t(last), bx.begin() + ptrdiff_t(first));
      std::copy(y.begin() + ptrdiff_t(first), y.begin() + ptrdiff_t(last), by.begin() + ptrdiff_t(first));
    }
  };
  // The cached TM factors spare the stepper from deriving them again on every call. They must
  // match the grid's size, so configuring for the study has to come before stepping.
  stepElectromagneticCpu(study, cpu.graded, cpu.state, n, cpu.polarization, cpu.auxiliary, &pool,
                         study.transverseElectric ? nullptr : &cpu.tmFactors, run, &keep);
  timed();
}

void colorizeFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study, bool electromagnetic,
                            const FieldSettings& settings, WorkerPool& pool) {
  const int32_t n = study.cells;
  const bool em = electromagnetic;
  FieldColourRamp& ramp = cpu.ramp;
  // The ramp is kept between calls and rebuilt only on first use or when one of these four
  // settings differs.
  if (ramp.level.empty() || ramp.contrast != settings.contrast ||
      ramp.bandWidth != settings.bandWidth || ramp.saturation != settings.saturation ||
      ramp.monochrome != settings.monochrome) {
    ramp = fieldColourRamp(settings.contrast, settings.bandWidth, settings.saturation,
                           settings.monochrome);
  }
  const unsigned threads = stepThreads(int64_t(n) * n, pool);
  pool.parallelFor(size_t(n), kColourRowsPerBlock, [&](size_t first, size_t last) {
    for (size_t k = first * size_t(n); k < last * size_t(n); ++k) {
      // The out-of-plane field is stored as two parts, a and b, so their sum is shown. The colour
      // depends on the first component alone.
      const glm::vec2 texel = em ? glm::vec2(cpu.state.a[k] + cpu.state.b[k], 0.0f)
                                 : glm::vec2(cpu.scalar.u[k], cpu.scalar.v[k]);
      cpu.scalarTexels[k] = texel;
      cpu.colourTexels[k] = packedFieldColour(ramp, texel.x);
    }
  }, threads);
}

// Interpolates the field at two points, a's value in x and b's in y. A point outside keeps its
// NaN, which tells it from a true zero. Four weights of 0.25 over the values 1, 1, 3, 3 give 2.
glm::vec2 probeFieldCpuEngine(const FieldCpuEngine& cpu, const FieldStudy& study,
                              bool electromagnetic, glm::vec2 a, glm::vec2 b) {
  glm::vec2 out{std::numeric_limits<float>::quiet_NaN()};
  const glm::vec2 points[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    const ProbeTexels t = probeTexels(study, points[k]);
    if (!t.inside) continue;
    float sum = 0.0f;
    for (int c = 0; c < 4; ++c) {
      const size_t cell = size_t(t.row[c]) * size_t(study.cells) + size_t(t.column[c]);
      const float v = electromagnetic ? cpu.state.a[cell] + cpu.state.b[cell] : cpu.scalar.u[cell];
      sum += t.weight[c] * v;
    }
    out[k] = sum;
  }
  return out;
}

// Results follow the order of cellPoints, one each. Only the electromagnetic state is read, and a
// reset to the scalar model empties that.
std::vector<glm::vec4> sampleFieldCpuEngine(const FieldCpuEngine& cpu, const FieldStudy& study,
                                            const std::vector<glm::vec2>& cellPoints) {
  std::vector<glm::vec4> out;
  out.reserve(cellPoints.size());
  for (glm::vec2 uv : cellPoints) out.push_back(gatherFieldSample(study, cpu.state, uv));
  return out;
}

// Pairs the current state with the copies taken before the last step. stepCount counts finished
// steps, so after 10 of them the last index is 9; converting to signed first makes a count of 0
// give -1 instead of wrapping around.
std::vector<DiagnosticTile> diagnoseFieldCpuEngine(const FieldCpuEngine& cpu,
                                                   const FieldStudy& study, uint64_t stepCount) {
  return fieldDiagnostics({&study, &cpu.state, &cpu.previousOutOfPlane, &cpu.polarization,
                           &cpu.previousPolarization, int64_t(stepCount) - 1});
}

// Reads the state itself, so the result does not depend on a colour pass having run since the last
// step.
std::vector<glm::vec2> readFieldCpuScalarState(const FieldCpuEngine& cpu, const FieldStudy& study,
                                               bool electromagnetic) {
  const size_t cells = size_t(study.cells) * size_t(study.cells);
  std::vector<glm::vec2> out(cells);
  for (size_t k = 0; k < cells; ++k) {
    out[k] = electromagnetic ? glm::vec2(cpu.state.a[k] + cpu.state.b[k], 0.0f)
                             : glm::vec2(cpu.scalar.u[k], cpu.scalar.v[k]);
  }
  return out;
}

// Keeps a and b apart, unlike the scalar readback. The length follows the stored state, so it is
// empty after a scalar reset.
std::vector<glm::vec4> readFieldCpuElectromagneticState(const FieldCpuEngine& cpu) {
  std::vector<glm::vec4> out(cpu.state.a.size());
  for (size_t k = 0; k < out.size(); ++k) {
    out[k] = {cpu.state.a[k], cpu.state.b[k], cpu.state.p[k], cpu.state.q[k]};
  }
  return out;
}

}  // namespace pelk
