#pragma once
// A volume solver on the shared headless context, configured for a grid.
#include "../render/gpu_context.hpp"
#include "solver/volume_gpu.hpp"

namespace pelk {

inline VolumeGpu configuredVolumeGpu(ComputeEngine engine, const VolumeGrid& grid) {
  VolumeGpu solver;
  solver.attach(&sharedHeadlessGlContext(), engine);
  solver.configure(grid);
  return solver;
}

}  // namespace pelk
