#pragma once
// The 2D measurements driven by the CPU steppers, as the comparison field drives them: the field
// from rest to the run's end, sampled at the field's callback interval.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <vector>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_stepping.hpp"
#include "field2d/scattering_study.hpp"
#include "field2d/field_fixtures.hpp"

namespace pelk {

using FieldSampler = std::function<void(double timeNs, const ElectromagneticField& state)>;

inline void runSampled(const FieldStudy& s, double endNs, const FieldSampler& sample) {
  const std::vector<glm::vec4> profile = pmlDampingProfile(s, true, s.pmlFraction);
  ElectromagneticRun run = startElectromagnetic(s);
  const uint64_t every = uint64_t(fieldCallbackInterval(s));
  const uint64_t end = fieldTargetStep(endNs, s.dt);
  for (uint64_t n = 0; n < end; ++n) {
    stepElectromagneticCpu(s, profile, run.state, int64_t(n), run.polarization, run.auxiliary,
                           nullptr);
    if ((n + 1) % every == 0) sample(double(n + 1) * double(s.dt), run.state);
  }
}

inline std::vector<glm::vec4> gatherOnCpu(const FieldStudy& s, const ElectromagneticField& state,
                                          const std::vector<glm::vec2>& points) {
  std::vector<glm::vec4> out;
  for (glm::vec2 p : points) out.push_back(gatherFieldSample(s, state, sampleCellCoordinates(s, p)));
  return out;
}

// Called with each sample the measurement takes: its run, its window and the field.
using MeasurementTap = std::function<void(int32_t run, int32_t window, double timeNs,
                                          const FieldStudy& study, const ElectromagneticField&)>;

// The reference run, then the structure run, then the fits, budgets and ratios.
inline void runScattering(FieldScatteringState& state, const FieldStudy& reference,
                          const FieldStudy& structure, const MeasurementTap& tap = {}) {
  const FieldStudy* runs[2] = {&reference, &structure};
  for (int32_t run = 0; run < 2; ++run) {
    state.runIndex = run;
    state.lastSampleTime = -1.0;
    const FieldStudy& s = *runs[run];
    runSampled(s, state.runTime, [&](double t, const ElectromagneticField& field) {
      const std::optional<int32_t> window = takeScatteringSample(state, t);
      if (!window) return;
      addScatteringSample(state, *window, t, s.dt, gatherOnCpu(s, field, state.samplePoints));
      if (tap) tap(run, *window, t, s, field);
    });
  }
  finishScattering(state);
}

}  // namespace pelk
