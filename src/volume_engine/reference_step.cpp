// The reference time step: the units present in the grid run from one table in the leapfrog's
// order: the magnetic half, then the electric half's curl update, its currents, the conductors,
// the plain-grid merge and the Debye poles, and the tensor stage with its local poles. Each phase
// but the merge runs inside a profiling scope.
#include "volume_engine/reference_step.hpp"

#include <optional>
#include <stdexcept>
#include <utility>

#include "profiling/profile_counters.hpp"
#include "volume_engine/reference_rows.hpp"
#include "volume_engine/volume_units.hpp"

namespace pelk {
namespace {

// What the units of one step work on.
struct ReferenceStepFields {
  const ReferenceContext& context;
  const std::vector<VolumeValue>& in;
  std::vector<VolumeValue>& out;
  VolumeDebyeMemory* debyeMemory;
};

struct ReferenceUnit {
  std::optional<ProfileCategory> scope;
  bool (*present)(const VolumeGrid&);
  void (*run)(const ReferenceStepFields&);
};

bool always(const VolumeGrid&) { return true; }
bool tensorGrid(const VolumeGrid& g) { return !g.tensors.empty(); }

// The units in the leapfrog's order.
const ReferenceUnit kReferenceUnits[] = {
    {kProfileVolumeMagneticCurl, always,
     [](const ReferenceStepFields& f) { referenceMagneticCurl(f.context, f.in, f.out); }},
    {kProfileVolumeElectricCurl, always,
     [](const ReferenceStepFields& f) { referenceElectricCurl(f.context, f.in, f.out); }},
    {kProfileVolumeCurrents, always,
     [](const ReferenceStepFields& f) { referenceCurrents(f.context, f.out); }},
    {kProfileVolumeConductors, always,
     [](const ReferenceStepFields& f) { referenceConductors(f.context, f.out); }},
    {std::nullopt, always,
     [](const ReferenceStepFields& f) { referenceElectricMerge(f.context, f.out); }},
    {kProfileVolumeDebyePoles, debyeModelPresent,
     [](const ReferenceStepFields& f) { referencePoles(f.context, f.in, f.out, *f.debyeMemory); }},
    {kProfileVolumeTensorSolve, tensorGrid,
     [](const ReferenceStepFields& f) {
       referenceTensorStage(f.context.grid, f.in, f.out, f.debyeMemory);
     }},
};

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
                                 grid.dt, volumeGridMergesParts(grid), step};
  std::vector<VolumeValue> out = state;
  const ReferenceStepFields fields{context, state, out, debyeMemory};
  for (const ReferenceUnit& unit : kReferenceUnits) {
    if (!unit.present(grid)) continue;
    if (!unit.scope) {
      unit.run(fields);
      continue;
    }
    ProfileScope scope(*unit.scope);
    unit.run(fields);
  }
  if (cpmlMemory && grid.cpml) *cpmlMemory = std::move(psi);
  return out;
}

}  // namespace pelk
