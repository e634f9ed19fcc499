#pragma once
// The local relaxation terms of the CPU engine's tensor solve: each term lives at the corners of
// its cell (the plan's slots). Set-up: the edges the slots touch and their share of the diagonal;
// step: each slot's share of the right-hand side from E(n) before the solve, and its state from
// E(n) + E(n+1) after it.
#include <array>
#include <cstdint>
#include <vector>

#include "volume_engine/cpu_field.hpp"
#include "volume_engine/cpu_lattice.hpp"
#include "volume_engine/volume_tensor_plan.hpp"

namespace pelk {

using VolumeEdgeMasks = std::array<std::vector<uint8_t>, 3>;  // per component, 1 where solved for
// Per component, one value per cell; the guard of zeros beside the arrays keeps the neighbours of
// the first and last cells inside the allocation.
using VolumeEdgeValues = std::array<VolumeFloats, 3>;

struct VolumeCpuLocalPoles {
  std::vector<VolumeTexel> state;    // .xyz per slot
  std::vector<VolumeTexel> scratch;  // the slot's part of the right-hand side
  // The solved edges some slot touches, in cell order: (cell, component).
  std::vector<std::array<uint32_t, 2>> touched;
};

VolumeCpuLocalPoles makeVolumeCpuLocalPoles(const VolumeTensorPlan& plan,
                                            const VolumeCpuLattice& lattice,
                                            const VolumeEdgeMasks& free);
void clearVolumeCpuLocalPoles(VolumeCpuLocalPoles& local);
// The slots' share of the diagonal, added to `diagonal` on the touched edges.
void addLocalPoleDiagonal(const VolumeTensorPlan& plan, const VolumeCpuLattice& lattice,
                          const VolumeCpuLocalPoles& local, VolumeEdgeValues& diagonal);
// Before the solve: each slot's scratch from its state and E(n).
void driveLocalPoles(const VolumeTensorPlan& plan, const VolumeCpuLattice& lattice,
                     const VolumeEdgeMasks& free, const VolumeEdgeValues& previous,
                     VolumeCpuLocalPoles& local);
// The slots' scratch added to the right-hand side on the touched edges.
void addLocalPoleCurrent(const VolumeTensorPlan& plan, const VolumeCpuLattice& lattice,
                         const VolumeCpuLocalPoles& local, VolumeEdgeValues& rhs);
// After the solve: each slot's state from E(n) and E(n+1).
void advanceLocalPoles(const VolumeTensorPlan& plan, const VolumeCpuLattice& lattice,
                       const VolumeEdgeMasks& free, const VolumeEdgeValues& previous,
                       const VolumeEdgeValues& solution, VolumeCpuLocalPoles& local);

}  // namespace pelk
