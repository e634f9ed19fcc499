#pragma once
// The 2D field's CPU engine: the CPU steppers advance the state on the worker pool, and the
// colour pass and the readbacks run on the processor too. The field's holder uploads the texels
// it leaves into the textures that the views and the surface draw read.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

#include "field2d/diagnostic_tile.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_settings.hpp"
#include "field2d/field_state.hpp"
#include "field2d/field_study.hpp"
#include "field2d/step_threads.hpp"

namespace pelk {

struct WorkerPool;

// The state in the steppers' layout; the previous out-of-plane field and polarizations are the
// half-step state the diagnostics average with.
struct FieldCpuEngine {
  ScalarFieldState scalar;
  ElectromagneticField state;
  PolarizationState polarization;
  ElectromagneticField auxiliary;
  std::vector<glm::vec4> graded;
  std::vector<glm::vec4> tmFactors;  // a TM study's, made from `graded` once
  std::vector<float> previousOutOfPlane;
  PolarizationState previousPolarization;
  std::vector<glm::vec2> scalarTexels;  // upload buffers
  std::vector<std::uint32_t> colourTexels;
  FieldColourRamp ramp;
  bool scalarTextureStale = false;  // the scalar texture lags the state (uploaded when drawn)
  StepThreadChoice threads;         // the runs' thread count, learnt from their times
};

// The graded absorber and a TM study's update factors of an electromagnetic study.
void configureFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study);
// A zero field of the study, step 0.
void resetFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study, bool electromagnetic,
                         WorkerPool& pool);
// `steps` steps from step `firstStep` on the thread count learnt so far, keeping the state before
// the last.
void stepFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study, bool electromagnetic,
                        uint64_t firstStep, int32_t steps, WorkerPool& pool);
// The scalar texels and their colours under these settings, in the upload buffers.
void colorizeFieldCpuEngine(FieldCpuEngine& cpu, const FieldStudy& study, bool electromagnetic,
                            const FieldSettings& settings, WorkerPool& pool);
// The field at probes A and B, NaN outside the study.
glm::vec2 probeFieldCpuEngine(const FieldCpuEngine& cpu, const FieldStudy& study,
                              bool electromagnetic, glm::vec2 a, glm::vec2 b);
// (w, 0, mean p, mean q) at each point in cell coordinates.
std::vector<glm::vec4> sampleFieldCpuEngine(const FieldCpuEngine& cpu, const FieldStudy& study,
                                            const std::vector<glm::vec2>& cellPoints);
// One record per 16 x 16 tile of an electromagnetic study at step `stepCount` (at least 1).
std::vector<DiagnosticTile> diagnoseFieldCpuEngine(const FieldCpuEngine& cpu,
                                                   const FieldStudy& study, uint64_t stepCount);
// (u, v) per cell, or (w, 0) in an electromagnetic study.
std::vector<glm::vec2> readFieldCpuScalarState(const FieldCpuEngine& cpu, const FieldStudy& study,
                                               bool electromagnetic);
// (a, b, p, q) per cell.
std::vector<glm::vec4> readFieldCpuElectromagneticState(const FieldCpuEngine& cpu);

}  // namespace pelk
