// The 2D field's configuration, its advance in bounded batches, the timing that sizes the
// batches, and the colour pass, each on the engine attach chose.
#include "render/field_stepper.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "field2d/field_stepping.hpp"
#include "profiling/profile_counters.hpp"
#include "render/embedded_programs.hpp"

namespace pelk {
namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

FieldStepper::FieldStepper() {
  // Straight alpha: colour = source x alpha + destination x (1 - alpha), alpha = source.
  using Factor = GlBlendState::Factor;
  blend = {true, Factor::sourceAlpha, Factor::oneMinusSourceAlpha, Factor::one, Factor::zero};
}

// Has to come before configure, which creates the programs from this device and picks its
// resources by this engine.
void FieldStepper::attach(GlContext* d, ComputeEngine e) {
  device = d;
  engine = e;
}

bool FieldStepper::configure(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                             const FieldSettings& settings) {
  const FieldRegion region = fieldStudyRegion(project, planMin, planMax, settings);
  const uint64_t hash = fieldStudyHash(project, region.min, region.max, settings);
  // The hash alone is not enough: after a failed call it is 0, and only the cleared configured
  // flag forces a rebuild.
  if (configured && hash == configurationHash) return false;
  try {
    createShaders();
    study = buildFieldStudy(project, region.min, region.max, settings);
    const int32_t n = study.cells;
    // The textures depend only on the cell count, so a changed study of the same size keeps them
    // and just uploads new coefficients.
    if (!scalarField[0] || scalarField[0].width != n) {
      // The old textures are released first, so two full sets are not held at once.
      scalarField = {};
      scalarCoefficients = {};
      colour = {};
      releaseFieldGlGridResources(gl);
      scalarField = {createFieldTexture(n, GlFormat::rg32f),
                     createFieldTexture(n, GlFormat::rg32f)};
      scalarCoefficients = createFieldTexture(n, GlFormat::rg32f);
      colour = createFieldTexture(n, GlFormat::rgba8);
      clearGlTexture(colour);
    }
    uploadGlTexture(scalarCoefficients, study.scalarCoefficients.data());
    checkFieldGl(takeGlError());
    electromagnetic = settings.electromagnetic;
    if (electromagnetic) {
      if (engine == ComputeEngine::cpu)
        configureFieldCpuEngine(cpu, study);
      else
        configureFieldGlEngine(gl, *this);
    }
  } catch (...) {
    // Part of the state may belong to the new study: nothing may run on it, and the next call
    // rebuilds whatever it is given.
    configured = false;
    configurationHash = 0;
    coloured.reset();
    throw;
  }
  configurationHash = hash;
  configured = true;
  // Must follow the flag above, since reset returns at once while the field is not configured.
  reset();
  return true;
}

void FieldStepper::createShaders() {
  if (!surfaceProgram) {
    surfaceProgram = takeEmbeddedProgram(device, kFieldSurfaceProgram);
    checkFieldGl(takeGlError());
    flatSurfaceProgram = takeEmbeddedProgram(device, kFlatFieldSurfaceProgram);
    checkFieldGl(takeGlError());
    emptyInput = createGlVertexArray({});
    checkFieldGl(takeGlError());
    surfaceConstants = createGlBuffer(sizeof(SurfaceConstants));
    checkFieldGl(takeGlError());
  }
  if (engine == ComputeEngine::gpu) loadFieldGlKernels(gl);
}

void FieldStepper::reset() {
  if (!configured) return;
  // Takes the field textures off the surface's units, so they are not bound for sampling while
  // they are cleared.
  for (unsigned unit : {field_binding::kSurfaceField, field_binding::kSurfaceColour,
                        field_binding::kSurfaceCoefficients}) {
    unbindGlTexture(unit);
  }
  for (const GlTexture& t : scalarField) clearGlTexture(t);
  if (engine == ComputeEngine::gpu) resetFieldGlEngine(gl, *this);
  checkFieldGl(takeGlError());
  if (engine == ComputeEngine::cpu) resetFieldCpuEngine(cpu, study, electromagnetic, workerPool());
  scalarIndex = 0;
  // Marks everything from before as stale: a timing slot of an older generation is discarded, and
  // step 0 of this run has a different colour key from step 0 of the last.
  ++generation;
  averageStepMs = 0.0;
  stepCount = 0;
}

bool FieldStepper::advance(double timeNs, const FieldSettings& settings, int32_t maxSteps,
                           const FieldStepCallback& callback) {
  if (!configured || !std::isfinite(timeNs) || timeNs < 0.0 || timeNs > kMaxFieldTimeNs) {
    throw std::runtime_error("Scalar field time must be between 0 and 1000000 ns");
  }
  // An unresolved study takes no steps, yet the call reports completion, so a caller that repeats
  // until true does not loop forever.
  if (!study.bandwidthResolved || !study.thinResolved) {
    colorize(settings);
    return true;
  }
  const uint64_t target = fieldTargetStep(timeNs, study.dt);
  // The field cannot step backwards. Going from step 500 to target 200 restarts at 0 and takes up
  // to maxSteps of the 200 steps in this call.
  if (target < stepCount) reset();
  for (unsigned unit : {field_binding::kSurfaceField, field_binding::kSurfaceColour,
                        field_binding::kSurfaceCoefficients}) {
    unbindGlTexture(unit);
  }
  const uint64_t interval = uint64_t(fieldCallbackInterval(study));
  // Read after the possible reset; a count from before it could exceed the final one and wrap the
  // unsigned difference below.
  const uint64_t startSteps = stepCount;
  const bool measuring = stepCount < target;
  const auto started = std::chrono::steady_clock::now();
  if (measuring) beginTiming();
  std::optional<ProfileScope> steppingScope(std::in_place, kProfileFieldSteps);
  for (int32_t s = 0; s < maxSteps && stepCount < target;) {
    if (engine == ComputeEngine::cpu) {
      // A run of steps up to the next callback or the call's last step: those are where the
      // callback or the caller may ask for diagnostics, which read the state before that step.
      const uint64_t toCallback =
          callback ? interval - stepCount % interval : std::numeric_limits<uint64_t>::max();
      // With interval 10, stepCount 7, 8 steps left in the call and 20 to the target, the run is 3
      // and the callback fires at step 10; the next run is min(5, 17, 10) = 5. All three limits
      // are at least 1 here, so the loop always moves on.
      const uint64_t run = std::min({uint64_t(maxSteps - s), target - stepCount, toCallback});
      stepFieldCpuEngine(cpu, study, electromagnetic, stepCount, int32_t(run), workerPool());
      stepCount += run;
      s += int32_t(run);
    } else {
      stepFieldGlEngine(gl, *this);
      ++stepCount;
      ++s;
    }
    // Counts steps since the last reset, not within this call, so the callback times do not depend
    // on how the batches are split.
    if (callback && stepCount % interval == 0) callback(double(stepCount) * double(study.dt));
  }
  // The CPU engine's budget is for its steps: its colour pass and uploads come on top.
  const double steppingMs = millisecondsSince(started);
  // Ends the stepping scope before the colour scope opens, so the colour pass is not counted in
  // both.
  steppingScope.reset();
  {
    ProfileScope scope(kProfileFieldColour);
    colorize(settings);
    // GL runs commands asynchronously. The wait brings their time into the scope, and is paid only
    // while profiling.
    if (scope.active) finishGl();
  }
  // The slot is -1 when timing is off or every slot still waits to be read; such a batch goes
  // unmeasured.
  if (measuring && timingSlot >= 0) {
    FieldTimingSlot& slot = timing[size_t(timingSlot)];
    if (engine == ComputeEngine::cpu) {
      slot.cpuMs = steppingMs;
    } else {
      if (!slot.end) slot.end = createGlTimestampQuery();
      // Recorded after colorize, so a GPU batch's time includes its colour pass, while cpuMs
      // covers the steps and callbacks.
      recordGlTimestamp(slot.end);
      checkFieldGl(takeGlError());
    }
    slot.steps = stepCount - startSteps;
    // A batch that took no steps, as with maxSteps of 0, leaves the slot free.
    slot.pending = slot.steps > 0;
    timingSlot = -1;
  }
  return stepCount == target;
}

void FieldStepper::colorize(const FieldSettings& settings) {
  // A field that has not moved in a display that has not changed keeps its colours.
  const FieldColourKey key{generation, stepCount, settings.contrast, settings.bandWidth,
                           settings.saturation, settings.monochrome};
  if (coloured == key) return;
  // Forgotten until the pass succeeds: if it throws, the next call colours again.
  coloured.reset();
  if (engine == ComputeEngine::cpu) {
    colorizeFieldCpuEngine(cpu, study, electromagnetic, settings, workerPool());
    uploadGlTexture(colour, cpu.colourTexels.data());
    checkFieldGl(takeGlError());
    // The scalar upload is put off until uploadScalarField needs it. That writes texture 0, hence
    // the index below.
    cpu.scalarTextureStale = true;
    scalarIndex = 0;
  } else {
    colorizeFieldGlEngine(gl, *this, settings);
  }
  coloured = key;
}

void FieldStepper::beginTiming() {
  timingSlot = -1;
  if (!timingEnabled) return;
  for (size_t i = 0; i < timing.size(); ++i) {
    FieldTimingSlot& slot = timing[i];
    // A pending slot holds a result that stepsPerFrame has not read yet, so it must not be reused.
    if (slot.pending) continue;
    timingSlot = int32_t(i);
    slot.generation = generation;
    slot.steps = 0;
    slot.cpuMs = 0.0;
    if (engine == ComputeEngine::gpu) {
      if (!slot.begin) slot.begin = createGlTimestampQuery();
      recordGlTimestamp(slot.begin);
      checkFieldGl(takeGlError());
    }
    return;
  }
}

int32_t FieldStepper::stepsPerFrame(double budgetMs) {
  // Batches are measured only from the first call on; until a result arrives the average stays 0.
  timingEnabled = true;
  for (FieldTimingSlot& slot : timing) {
    if (!slot.pending) continue;
    double ms = slot.cpuMs;
    if (engine == ComputeEngine::gpu) {
      // Read without waiting; a batch still running is looked at again next frame.
      if (!glQueryAvailable(slot.begin) || !glQueryAvailable(slot.end)) continue;
      const uint64_t start = glQueryValue(slot.begin), end = glQueryValue(slot.end);
      // Timestamps are in nanoseconds: a difference of 3000000 is 3 ms. An end before its start
      // gives -1, which is rejected below.
      ms = end >= start ? double(end - start) / 1e6 : -1.0;
    }
    // Freed before the checks, so a discarded measurement does not keep its slot.
    slot.pending = false;
    if (slot.generation != generation || slot.steps == 0 || ms < 0.0) continue;
    const double t = ms / double(slot.steps);
    // The first result is taken whole, and later ones count half: 2.0 then 1.0 gives 1.5, and
    // another 1.0 gives 1.25.
    if (std::isfinite(t) && t > 0.0) averageStepMs = averageStepMs > 0.0 ? (averageStepMs + t) / 2.0 : t;
  }
  return fieldStepsPerFrame(averageStepMs, budgetMs);
}

}  // namespace pelk
