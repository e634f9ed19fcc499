#pragma once
// The CPU side of the 2D field comparisons: a copy of a configured field's study advanced by the
// field's own CPU stepper, and the differences between that and what the field reads back.
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

#include "field2d/diagnostic_tile.hpp"
#include "field2d/field_study.hpp"
#include "field2d/field_update.hpp"

namespace pelk {

struct FieldStepper;

struct CpuElectromagneticRun {
  FieldStudy study;
  std::vector<glm::vec4> profile;  // the graded absorber at the study's own fraction
  ElectromagneticField state;
  PolarizationState polarization;
  ElectromagneticField auxiliary;
  int64_t steps = 0;
  // Before the last step: the out-of-plane field and the polarizations, for the diagnostics.
  std::vector<float> previousOutOfPlane;
  PolarizationState previousPolarization;
};

// A zero field on a copy of `study`.
CpuElectromagneticRun startCpuElectromagneticRun(const FieldStudy& study);
void stepCpuElectromagneticRun(CpuElectromagneticRun& run, int64_t steps = 1);
// The energy diagnostics of the run's last step, by the CPU formulas.
std::vector<DiagnosticTile> cpuDiagnostics(const CpuElectromagneticRun& run);

// (a, b, p, q) per cell, as the field's readback.
std::vector<glm::vec4> cpuElectromagneticState(const CpuElectromagneticRun& run);

// One call of at most `maxSteps` steps towards (step + 0.25) time steps; true when reached.
bool advanceFieldOnce(FieldStepper& field, const FieldSettings& settings, double step,
                      int32_t maxSteps);
// The same, calling again until the step is reached.
void advanceFieldToStep(FieldStepper& field, const FieldSettings& settings, double step,
                        int32_t maxSteps);

}  // namespace pelk
