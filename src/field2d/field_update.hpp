#pragma once
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "field2d/field_state.hpp"
#include "field2d/field_study.hpp"
#include "platform/worker_pool_handle.hpp"

namespace pelk {

// How many steps a call advances, and on how many threads of its pool at most (0: as many as
// the grid is worth, fewer for a single step, which is a pass over the pool of its own).
struct FieldStepRun {
  int32_t steps = 1;
  unsigned threads = 0;
};

// Advances the scalar wave by run.steps steps, steps n, n + 1 and so on. `pool` spreads the
// rows over its threads; null runs on the calling thread.
void stepScalarFieldCpu(const FieldStudy& study, ScalarFieldState& state, int64_t n,
                        WorkerPool* pool = &sharedWorkerPool(), const FieldStepRun& run = {});

// Advances the electromagnetic field by run.steps steps, steps n, n + 1 and so on, with the graded
// absorber `profile` (damping of a, b, p, q per cell), and updates the polarizations of the poles
// in use and, with the convolutional absorber, its auxiliary state. A TM step reads `tmFactors`,
// the study's tmUpdateFactors of `profile`, made here for the call when not given.
// `beforeLast`, when given, is called with row ranges [r0, r1) that cover the grid once, each
// while those rows of the state and the polarizations still hold their values from before the
// last step; calls for different ranges may come from different threads at once.
void stepElectromagneticCpu(const FieldStudy& study, const std::vector<glm::vec4>& profile,
                            ElectromagneticField& state, int64_t n, PolarizationState& polarization,
                            ElectromagneticField& auxiliary,
                            WorkerPool* pool = &sharedWorkerPool(),
                            const std::vector<glm::vec4>* tmFactors = nullptr,
                            const FieldStepRun& run = {},
                            const std::function<void(int32_t, int32_t)>* beforeLast = nullptr);

}  // namespace pelk
