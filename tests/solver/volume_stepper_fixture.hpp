#pragma once
// A volume solver on the shared headless context, configured for a grid.
#include "../render/gpu_context.hpp"
#include "solver/volume_stepper.hpp"

namespace pelk {

inline VolumeStepper configuredVolumeStepper(ComputeEngine engine, const VolumeGrid& grid) {
  VolumeStepper solver;
  solver.attach(&sharedHeadlessGlContext(), engine);
  solver.configure(grid);
  return solver;
}

}  // namespace pelk
