// Advancing the 2D field in bounded batches, the timing that sizes the batches, and the colour
// pass.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "field2d/field_stepping.hpp"
#include "profiling/profile_counters.hpp"
#include "render/field_gpu.hpp"

namespace pelk {
namespace {

// Every kernel reads the images and buffers the previous one wrote.
constexpr unsigned kStepBarrier = gl_barrier::kImageAccess | gl_barrier::kStorageBuffer;

// Rounds up so a partial group at the edge still runs: 100 cells give (100 + 15) / 16 = 7 groups,
// which cover 112 invocations per side.
unsigned groups(int32_t n) { return unsigned((n + kFieldGroupSize - 1) / kFieldGroupSize); }

// Dispatches a square n by n pass and then issues the barrier, so the next pass can read what this
// one wrote without its own synchronisation.
void dispatchCells(int32_t n) {
  dispatchGlCompute(groups(n), groups(n), 1);
  glBarrier(kStepBarrier);
}

const GlBuffer& orPlaceholder(const GlBuffer& buffer, const GlBuffer& placeholder) {
  return buffer ? buffer : placeholder;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Moves stepCount towards the step that belongs to timeNs, then colours whatever state was
// reached. A false return means maxSteps ran out first; calling again with the same time continues
// from there.
bool FieldGpu::advance(double timeNs, const FieldSettings& settings, int32_t maxSteps,
                       const FieldStepCallback& callback) {
  if (!configured || !std::isfinite(timeNs) || timeNs < 0.0 || timeNs > kMaxFieldTimeNs) {
    throw std::runtime_error("Scalar field time must be between 0 and 1000000 ns");
  }
  // An unresolved study is not stepped at all. It still gets its colours, and true tells the
  // caller that no further calls are needed.
  if (!study.bandwidthResolved || !study.thinResolved) {
    colorize(settings);
    return true;
  }
  const uint64_t target = fieldTargetStep(timeNs, study.dt);
  // Steps only run forwards, so an earlier time restarts from step 0 and replays, possibly over
  // several calls because maxSteps still applies.
  if (target < stepCount) reset();
  // The surface draw samples these textures, and the kernels and uploads below write to them, so
  // they are taken off their texture units first.
  for (unsigned unit : {field_binding::kSurfaceField, field_binding::kSurfaceColour,
                        field_binding::kSurfaceCoefficients}) {
    unbindGlTexture(unit);
  }
  const uint64_t interval = uint64_t(fieldCallbackInterval(study));
  const uint64_t startSteps = stepCount;
  // Taken after the possible reset, so a rewind counts as work to measure, while a call already at
  // its target takes no timing slot.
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
      // With interval 10, stepCount 7, maxSteps 8 and target 100 the first run is min(8, 93, 3) =
      // 3 steps, which lands on the callback at step 10; the next is min(5, 90, 10) = 5. Each term
      // is at least 1 here, so the loop always progresses, and the run never exceeds maxSteps, so
      // the int32_t casts hold.
      const uint64_t run = std::min({uint64_t(maxSteps - s), target - stepCount, toCallback});
      stepFieldCpuEngine(cpu, study, electromagnetic, stepCount, int32_t(run), workerPool());
      stepCount += run;
      s += int32_t(run);
    } else {
      // The constants belong to the step about to be taken, so they are built before stepCount is
      // incremented.
      const FieldConstants constants = stepConstants(study, stepCount, electromagnetic);
      updateGlBuffer(fieldConstants, 0, sizeof constants, &constants);
      bindGlUniformBuffer(field_binding::kFieldConstants, fieldConstants);
      if (electromagnetic) {
        stepElectromagnetic();
      } else {
        useGlProgram(stepKernel);
        bindGlImage(field_binding::kScalarIn, scalarField[size_t(scalarIndex)], GlAccess::read);
        bindGlImage(field_binding::kScalarCoefficients, scalarCoefficients, GlAccess::read);
        bindGlImage(field_binding::kScalarOut, scalarField[size_t(1 - scalarIndex)],
                    GlAccess::write);
        dispatchCells(study.cells);
        // The texture just written becomes the next step's input; readers find the newest field
        // through scalarIndex.
        scalarIndex = 1 - scalarIndex;
      }
      ++stepCount;
      ++s;
    }
    if (callback && stepCount % interval == 0) callback(double(stepCount) * double(study.dt));
  }
  // The CPU engine's budget is for its steps: its colour pass and uploads come on top.
  const double steppingMs = millisecondsSince(started);
  // Ends the stepping profile here so the colour pass is counted only in its own scope.
  steppingScope.reset();
  {
    ProfileScope scope(kProfileFieldColour);
    colorize(settings);
    // GL commands run asynchronously, so the scope waits for them to finish, but only while
    // profiling is active.
    if (scope.active) finishGl();
  }
  if (measuring && timingSlot >= 0) {
    FieldTimingSlot& slot = timing[size_t(timingSlot)];
    if (engine == ComputeEngine::cpu) {
      slot.cpuMs = steppingMs;
    } else {
      if (!slot.end) slot.end = createGlTimestampQuery();
      // This stamp follows the colour pass in the command stream, so a GPU batch's time includes
      // colouring, unlike the CPU time above.
      recordGlTimestamp(slot.end);
      checkFieldGpu(takeGlError());
    }
    slot.steps = stepCount - startSteps;
    // A batch without steps, as with maxSteps 0, leaves its slot free for reuse.
    slot.pending = slot.steps > 0;
    timingSlot = -1;
  }
  return stepCount == target;
}

// One step in two halves: the first reads state A and writes B, the second reads B and writes A. A
// therefore holds the complete state again afterwards, and no state index is needed.
void FieldGpu::stepElectromagnetic() {
  using namespace field_binding;
  bindGlUniformBuffer(kElectromagneticConstants, electromagneticConstants);
  const bool poles = study.debyePoles > 0;
  auto bindCommon = [&](const GlTexture& in, const GlTexture& out) {
    bindGlImage(kStateIn, in, GlAccess::read);
    bindGlImage(kScalarCoefficients, scalarCoefficients, GlAccess::read);
    bindGlImage(kGradedAbsorber, gradedAbsorber, GlAccess::read);
    bindGlImage(kStateOut, out, GlAccess::write);
    bindGlStorageBuffer(kStrengths, orPlaceholder(debyeStrength, placeholder));
    bindGlStorageBuffer(kPolarizationIn,
                        orPlaceholder(polarization[size_t(polarizationIndex)], placeholder));
    bindGlStorageBuffer(kPolarizationOut,
                        orPlaceholder(polarization[size_t(1 - polarizationIndex)], placeholder));
    bindGlStorageBuffer(kCpmlProfile, orPlaceholder(cpmlProfile, placeholder));
    bindGlStorageBuffer(kElectricCoefficients, orPlaceholder(electricCoefficients, placeholder));
    bindGlStorageBuffer(kTmFactors, orPlaceholder(tmFactors, placeholder));
  };
  const GlTexture& a = electromagneticState[0];
  const GlTexture& b = electromagneticState[1];
  // The tensor solve takes the place of the magnetic kernel: it also fills B and the second
  // auxiliary buffer, which the electric pass reads next.
  if (study.tensorCoupling) {
    solveTensorCoupling();
  } else {
    useGlProgram(magneticKernel);
    bindCommon(a, b);
    bindGlStorageBuffer(kAuxiliaryIn, orPlaceholder(cpmlAuxiliary[0], placeholder));
    bindGlStorageBuffer(kAuxiliaryOut, orPlaceholder(cpmlAuxiliary[1], placeholder));
    dispatchCells(study.cells);
  }
  // The faces carry the poles in TE, the out-of-plane field in TM.
  if (poles && study.transverseElectric) polarizationIndex = 1 - polarizationIndex;
  useGlProgram(electricKernel);
  bindCommon(b, a);
  bindGlImage(kScalarOut, scalarField[0], GlAccess::write);
  // The auxiliary pair is bound the other way round from the first half, so buffer 0 is current
  // again when the next step starts.
  bindGlStorageBuffer(kAuxiliaryIn, orPlaceholder(cpmlAuxiliary[1], placeholder));
  bindGlStorageBuffer(kAuxiliaryOut, orPlaceholder(cpmlAuxiliary[0], placeholder));
  dispatchCells(study.cells);
  if (poles && !study.transverseElectric) polarizationIndex = 1 - polarizationIndex;
  // The electric kernel always writes scalar texture 0, so that is the one to colour and read.
  scalarIndex = 0;
}

// Runs prepare, a series of iterations and finish. It leaves polarizationIndex alone;
// stepElectromagnetic flips it afterwards.
void FieldGpu::solveTensorCoupling() {
  using namespace field_binding;
  const GlTexture& a = electromagneticState[0];
  const size_t d = size_t(polarizationIndex);
  bindGlImage(kStateIn, a, GlAccess::read);
  bindGlImage(kScalarCoefficients, scalarCoefficients, GlAccess::read);
  bindGlImage(kGradedAbsorber, gradedAbsorber, GlAccess::read);
  bindGlStorageBuffer(kStrengths, orPlaceholder(debyeStrength, placeholder));
  bindGlStorageBuffer(kPolarizationIn, orPlaceholder(polarization[d], placeholder));
  bindGlStorageBuffer(kPermittivity, permittivity);

  useGlProgram(prepareKernel);
  // Storage slots are reused between stages: slot 2 is the work buffer here and the polarization
  // output in finish, and slots 4 and 5 change from the auxiliary pair to the iteration pair. Each
  // stage must bind its own buffers before dispatching.
  bindGlStorageBuffer(kTensorWork, tensorWork);
  bindGlStorageBuffer(kCpmlProfile, orPlaceholder(cpmlProfile, placeholder));
  bindGlStorageBuffer(kAuxiliaryIn, orPlaceholder(cpmlAuxiliary[0], placeholder));
  bindGlStorageBuffer(kAuxiliaryOut, orPlaceholder(cpmlAuxiliary[1], placeholder));
  // The iterations start from x = 0 with no previous correction.
  clearGlBuffer(tensorIteration[0]);
  dispatchCells(study.cells);

  useGlProgram(iterateKernel);
  bindGlUniformBuffer(kIterationConstants, iterationConstants);
  size_t p = 0;
  for (const glm::vec2 w : chebyshevWeights(couplingRatio, iterationCount)) {
    const IterationConstants weights{w.x, w.y, {}};
    updateGlBuffer(iterationConstants, 0, sizeof weights, &weights);
    bindGlStorageBuffer(kIterationIn, tensorIteration[p]);
    bindGlStorageBuffer(kIterationOut, tensorIteration[1 - p]);
    dispatchCells(study.cells);
    // After the loop p names the buffer written last, which finish reads: three weights take it 0,
    // 1, 0, 1.
    p = 1 - p;
  }

  useGlProgram(finishKernel);
  bindGlImage(kStateOut, electromagneticState[1], GlAccess::write);
  bindGlStorageBuffer(kPolarizationOut, orPlaceholder(polarization[1 - d], placeholder));
  bindGlStorageBuffer(kIterationIn, tensorIteration[p]);
  dispatchCells(study.cells);
}

void FieldGpu::colorize(const FieldSettings& settings) {
  // A field that has not moved in a display that has not changed keeps its colours.
  const FieldColourKey key{generation, stepCount, settings.contrast, settings.bandWidth,
                           settings.saturation, settings.monochrome};
  if (coloured == key) return;
  // Forgotten before the work starts, so if a check throws midway the next call colours again
  // instead of trusting a half-made texture.
  coloured.reset();
  if (engine == ComputeEngine::cpu) {
    colorizeFieldCpuEngine(cpu, study, electromagnetic, settings, workerPool());
    uploadGlTexture(colour, cpu.colourTexels.data());
    checkFieldGpu(takeGlError());
    // Only the colours are uploaded here; the scalar texture waits until uploadScalarField is
    // called for a draw.
    cpu.scalarTextureStale = true;
    scalarIndex = 0;
    coloured = key;
    return;
  }
  FieldConstants c;
  c.cells = study.cells;
  c.contrast = settings.contrast;
  c.extra0 = settings.bandWidth;
  c.extra1 = settings.saturation;
  c.extra2 = settings.monochrome ? 1.0f : 0.0f;
  c.shapes.fill({1.0f, 1.0f, 1.0f, 0.0f});
  // The steps use this same buffer, which is why advance rewrites it in full before every GPU
  // step.
  updateGlBuffer(fieldConstants, 0, sizeof c, &c);
  bindGlUniformBuffer(field_binding::kFieldConstants, fieldConstants);
  useGlProgram(colorizeKernel);
  bindGlImage(field_binding::kScalarIn, scalarField[size_t(scalarIndex)], GlAccess::read);
  bindGlImage(field_binding::kColourOut, colour, GlAccess::write);
  dispatchGlCompute(groups(study.cells), groups(study.cells), 1);
  // The colour is sampled by the views and copied by readbacks.
  glBarrier(kStepBarrier | gl_barrier::kTextureFetch | gl_barrier::kTextureUpdate);
  checkFieldGpu(takeGlError());
  coloured = key;
}

// Claims the first slot whose result has been collected. If all are still pending, timingSlot
// stays -1 and the batch simply goes unmeasured.
void FieldGpu::beginTiming() {
  timingSlot = -1;
  if (!timingEnabled) return;
  for (size_t i = 0; i < timing.size(); ++i) {
    FieldTimingSlot& slot = timing[i];
    if (slot.pending) continue;
    timingSlot = int32_t(i);
    slot.generation = generation;
    slot.steps = 0;
    slot.cpuMs = 0.0;
    if (engine == ComputeEngine::gpu) {
      if (!slot.begin) slot.begin = createGlTimestampQuery();
      recordGlTimestamp(slot.begin);
      checkFieldGpu(takeGlError());
    }
    return;
  }
}

// Collects finished measurements into averageStepMs and sizes the next batch from it. The first
// call switches timing on, so until a batch has been measured the average passed on is 0.
int32_t FieldGpu::gpuStepsPerFrame(double budgetMs) {
  timingEnabled = true;
  for (FieldTimingSlot& slot : timing) {
    if (!slot.pending) continue;
    double ms = slot.cpuMs;
    if (engine == ComputeEngine::gpu) {
      // Read without waiting; a batch still running is looked at again next frame.
      if (!glQueryAvailable(slot.begin) || !glQueryAvailable(slot.end)) continue;
      const uint64_t start = glQueryValue(slot.begin), end = glQueryValue(slot.end);
      // Timestamps are in nanoseconds: 2000000 to 5000000 is 3 ms, or 0.5 ms per step over 6
      // steps. A reversed pair becomes -1 and is dropped below.
      ms = end >= start ? double(end - start) / 1e6 : -1.0;
    }
    // The slot is released even when its result is then discarded, for example because it was
    // measured under another generation.
    slot.pending = false;
    if (slot.generation != generation || slot.steps == 0 || ms < 0.0) continue;
    const double t = ms / double(slot.steps);
    // Each new value counts for half, so older ones fade quickly: 0.4 followed by 0.8 gives 0.6.
    // Zero means nothing measured yet, and the first value is taken whole.
    if (std::isfinite(t) && t > 0.0) averageStepMs = averageStepMs > 0.0 ? (averageStepMs + t) / 2.0 : t;
  }
  return fieldStepsPerFrame(averageStepMs, budgetMs);
}

}  // namespace pelk
