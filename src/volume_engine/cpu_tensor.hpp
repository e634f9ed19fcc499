#pragma once
// The CPU engine's semi-implicit electric update of a grid with material tensors: after each
// electric half, the right-hand side of the tensor system, the fixed-length Chebyshev iteration
// and the polarization of the poles and local relaxation terms, in the single precision and the
// order of the GL solver's kernels (shaders/volume_tensor.glsl). The edges are stored per
// component, so that each row runs as loops along x.
#include <array>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume_engine/cpu_local_poles.hpp"
#include "volume_engine/volume_tensor_plan.hpp"

namespace pelk {

struct WorkerPool;

struct VolumeCpuTensor {
  // The plan's scalars, coefficients and local slots; its per-cell lists are the ones below.
  VolumeTensorPlan plan;
  VolumeEdgeMasks free;
  VolumeEdgeValues offDiagonal;     // xy, xz, yz of the update tensors
  VolumeEdgeValues rhsOffDiagonal;  // of 2 epsilon - update; empty: offDiagonal's
  std::array<VolumeEdgeValues, kMaxVolumePoles> poleTensors;  // full-tensor poles
  VolumeEdgeValues weight;                                    // epsilon + sigma dt / (2 epsilon0)
  std::array<VolumeEdgeValues, kMaxVolumePoles> drive;       // Debye beta per pole
  VolumeEdgeValues diagonal;
  VolumeEdgeValues previous;  // E(n), captured before the electric half
  VolumeEdgeValues rhs;
  // The last two Chebyshev iterates: each pass overwrites the older with the next.
  std::array<VolumeEdgeValues, 2> iterates;
  std::array<VolumeEdgeValues, kMaxVolumePoles> polarization;
  VolumeCpuLocalPoles local;
};

// An inactive solve (plan.active false) when the grid's per-edge update is exact. Throws as
// planVolumeTensorSolve.
VolumeCpuTensor makeVolumeCpuTensor(const VolumeGrid& grid);
// Zero polarization and local state.
void clearVolumeCpuTensor(VolumeCpuTensor& tensor);
// Keeps E(n) from the electric totals before the electric half.
void captureVolumeCpuTensor(VolumeCpuTensor& tensor, const std::array<const float*, 3>& electric,
                            WorkerPool* pool);
// Solves for E(n+1) from E* (the electric half's totals) and writes it into the totals and
// part A, part B becoming zero.
void stepVolumeCpuTensor(VolumeCpuTensor& tensor, const std::array<float*, 3>& total,
                         const std::array<float*, 3>& partA, const std::array<float*, 3>& partB,
                         WorkerPool* pool);

}  // namespace pelk
