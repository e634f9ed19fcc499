// The reference time step, in the leapfrog's order: the magnetic half, then the electric half's
// curl update, its currents, the conductors, the plain-grid merge and the Debye poles, and the
// tensor stage with its local poles. Each phase runs inside a profiling scope.
#include "volume_engine/reference_step.hpp"

#include <stdexcept>
#include <utility>

#include "profiling/profile_counters.hpp"
#include "volume_engine/reference_rows.hpp"

namespace pelk {
namespace {

bool plainGrid(const VolumeGrid& g) {
  return g.poles == 0 && g.local.empty() && g.tensors.empty() && !g.illuminationEnabled &&
         g.adiabatic == 0.0f;
}

}  // namespace

std::vector<VolumeValue> stepVolumeCpu(const VolumeGrid& grid, const std::vector<VolumeValue>& state,
                                       uint64_t step, std::vector<VolumeCpmlMemory>* cpmlMemory,
                                       VolumeDebyeMemory* debyeMemory) {
  validateVolumeGrid(grid);
  if (state.size() != grid.cells.size()) throw std::runtime_error("Invalid volume state size");
  // The recursion values advance in a copy that replaces the memory only once the whole step
  // succeeded, so that a failed tensor solve can be repeated from the same memory.
  std::vector<VolumeCpmlMemory> psi = referenceCpmlScratch(grid, cpmlMemory);
  checkReferencePoleMemory(grid, step, debyeMemory);
  checkReferenceLocalPoles(grid, step, debyeMemory);

  const ReferenceContext context{grid,  ReferenceLattice{grid.size, periodicFlags(grid)},
                                 referenceAbsorber(grid), grid.cpml ? &psi : nullptr,
                                 grid.dt, plainGrid(grid), step};
  std::vector<VolumeValue> out = state;
  {
    ProfileScope scope(kProfileVolumeMagneticCurl);
    referenceMagneticCurl(context, state, out);
  }
  {
    ProfileScope scope(kProfileVolumeElectricCurl);
    referenceElectricCurl(context, state, out);
  }
  {
    ProfileScope scope(kProfileVolumeCurrents);
    referenceCurrents(context, out);
  }
  {
    ProfileScope scope(kProfileVolumeConductors);
    referenceConductors(context, out);
  }
  referenceElectricMerge(context, out);
  if (grid.poles > 0 && grid.tensors.empty()) {
    ProfileScope scope(kProfileVolumeDebyePoles);
    referencePoles(context, state, out, *debyeMemory);
  }
  if (!grid.tensors.empty()) {
    ProfileScope scope(kProfileVolumeTensorSolve);
    referenceTensorStage(grid, state, out, debyeMemory);
  }
  if (cpmlMemory && grid.cpml) *cpmlMemory = std::move(psi);
  return out;
}

}  // namespace pelk
