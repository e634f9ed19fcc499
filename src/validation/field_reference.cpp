/*
 * Advances a CPU copy of a 2D electromagnetic study and brings the engine's field to the same
 * step, so that the two can be compared cell by cell. A run starts at zero and is stepped before
 * its diagnostics are read, because these also use the values kept from just before the last step.
 */
#include "validation/field_reference.hpp"

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_diagnostics.hpp"
#include "render/field_stepper.hpp"

namespace pelk {

CpuElectromagneticRun startCpuElectromagneticRun(const FieldStudy& study) {
  CpuElectromagneticRun run;
  run.study = study;
  run.profile = pmlDampingProfile(study, true, study.pmlFraction);
  run.state = zeroElectromagneticField(study.cells);
  for (int32_t l = 0; l < study.debyePoles; ++l)
    run.polarization[size_t(l)] = zeroElectromagneticField(study.cells);
  if (study.convolutionPml) run.auxiliary = zeroElectromagneticField(study.cells);
  return run;
}

void stepCpuElectromagneticRun(CpuElectromagneticRun& run, int64_t steps) {
  for (int64_t s = 0; s < steps; ++s) {
    run.previousOutOfPlane.resize(run.state.a.size());
    // The out-of-plane field is stored in two parts, a and b; their sum is kept before the step
    // overwrites them.
    for (size_t k = 0; k < run.state.a.size(); ++k)
      run.previousOutOfPlane[k] = run.state.a[k] + run.state.b[k];
    run.previousPolarization = run.polarization;
    stepElectromagneticCpu(run.study, run.profile, run.state, run.steps, run.polarization,
                           run.auxiliary);
    ++run.steps;
  }
}

std::vector<DiagnosticTile> cpuDiagnostics(const CpuElectromagneticRun& run) {
  FieldDiagnosticInputs in;
  in.study = &run.study;
  in.state = &run.state;
  in.previousOutOfPlane = &run.previousOutOfPlane;
  in.polarization = &run.polarization;
  in.previousPolarization = &run.previousPolarization;
  // steps has already moved past the last step: after 8 steps, that one had index 7.
  in.lastStep = run.steps - 1;
  return fieldDiagnostics(in);
}

std::vector<glm::vec4> cpuElectromagneticState(const CpuElectromagneticRun& run) {
  std::vector<glm::vec4> out(run.state.a.size());
  for (size_t k = 0; k < out.size(); ++k)
    out[k] = {run.state.a[k], run.state.b[k], run.state.p[k], run.state.q[k]};
  return out;
}

bool advanceFieldOnce(FieldStepper& field, const FieldSettings& settings, double step,
                      int32_t maxSteps) {
  // For step 80 the target is 80.25 dt. The extra quarter keeps rounding from stopping at 79 and
  // stays short of 81.
  return field.advance((step + 0.25) * double(field.study.dt), settings, maxSteps);
}

void advanceFieldToStep(FieldStepper& field, const FieldSettings& settings, double step,
                        int32_t maxSteps) {
  while (!advanceFieldOnce(field, settings, step, maxSteps)) {
  }
}

}  // namespace pelk
