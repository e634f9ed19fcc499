#pragma once
// The CPU engine's semi-implicit electric update of a grid with material tensors: after each
// electric half, the right-hand side of the tensor system, the fixed-length Chebyshev iteration
// and the polarization of the poles and local relaxation terms, in the single precision and the
// order of the GL solver's kernels (shaders/volume_tensor.glsl).
#include <array>
#include <vector>

#include "solver/volume_tensor_plan.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct WorkerPool;
using VolumeVec3 = std::array<float, 3>;

struct VolumeCpuTensor {
  VolumeTensorPlan plan;
  std::vector<VolumeVec3> previous;  // E(n), captured before the electric half
  std::vector<VolumeVec3> rhs;
  std::vector<VolumeVec3> diagonal;
  std::array<std::vector<VolumeVec3>, 3> iterates;
  std::array<std::vector<VolumeVec3>, kMaxVolumePoles> polarization;
  std::vector<VolumeTexel> localState;    // .xyz per slot
  std::vector<VolumeTexel> localScratch;  // the slot's part of the right-hand side
  bool diagonalReady = false;
};

// An inactive solve (plan.active false) when the grid's per-edge update is exact. Throws as
// planVolumeTensorSolve.
VolumeCpuTensor makeVolumeCpuTensor(const VolumeGrid& grid);
// Zero polarization and local state.
void clearVolumeCpuTensor(VolumeCpuTensor& tensor);
// Keeps E(n) from the electric totals before the electric half.
void captureVolumeCpuTensor(VolumeCpuTensor& tensor, const std::array<const float*, 3>& electric);
// Solves for E(n+1) from E* (the electric half's totals) and writes it into the totals and
// part A, part B becoming zero.
void stepVolumeCpuTensor(VolumeCpuTensor& tensor, const VolumeGrid& grid,
                         const std::array<float*, 3>& total, const std::array<float*, 3>& partA,
                         const std::array<float*, 3>& partB, WorkerPool* pool);

}  // namespace pelk
