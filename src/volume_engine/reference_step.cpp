// The reference time step: the units present in the grid run from one table in the leapfrog's
// order: the magnetic half, then the electric half's curl update, its currents, the conductors,
// the plain-grid merge and the dispersion models, and the tensor stage with its local poles. Each
// phase but the merge runs inside a profiling scope.
#include "volume_engine/reference_step.hpp"

#include <array>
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
  VolumeDebyeMemory* memory;
};

struct ReferenceUnit {
  std::optional<ProfileCategory> scope;
  bool (*present)(const VolumeGrid&);
  void (*run)(const ReferenceStepFields&);
};

bool always(const VolumeGrid&) { return true; }
bool tensorGrid(const VolumeGrid& g) { return !g.tensors.empty(); }

template <typename Model>
void referenceModel(const ReferenceStepFields& f) {
  Model::Reference::step(f.context, f.in, f.out, f.memory->of<Model>());
}

// The units in the leapfrog's order, the dispersion models in the list's.
template <typename... Models>
constexpr std::array<ReferenceUnit, 6 + sizeof...(Models)> referenceUnits(DispersionModelList<Models...>) {
  return {{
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
      {kProfileVolumeDispersion, Models::present, referenceModel<Models>}...,
      {kProfileVolumeTensorSolve, tensorGrid,
       [](const ReferenceStepFields& f) {
         referenceTensorStage(f.context.grid, f.in, f.out, f.memory);
       }},
  }};
}

constexpr auto kReferenceUnits = referenceUnits(VolumeDispersionModels{});

}  // namespace

std::vector<VolumeValue> stepVolumeCpu(const VolumeGrid& grid, const std::vector<VolumeValue>& state,
                                       uint64_t step, std::vector<VolumeCpmlMemory>* cpmlMemory,
                                       VolumeDebyeMemory* memory) {
  validateVolumeGrid(grid);
  if (state.size() != grid.cells.size()) throw std::runtime_error("Invalid volume state size");
  // The recursion values advance in a copy that replaces the memory only once the whole step
  // succeeded, so that a failed tensor solve can be repeated from the same memory.
  std::vector<VolumeCpmlMemory> psi = referenceCpmlScratch(grid, cpmlMemory);
  VolumeDispersionModels::forEach([&]<typename M>() {
    M::Reference::checkMemory(grid, step, memory ? &memory->of<M>() : nullptr);
  });
  checkReferenceLocalPoles(grid, step, memory);

  const ReferenceContext context{grid,  ReferenceLattice{grid.size, periodicFlags(grid)},
                                 referenceAbsorber(grid), grid.cpml ? &psi : nullptr,
                                 grid.dt, volumeGridMergesParts(grid), step};
  std::vector<VolumeValue> out = state;
  const ReferenceStepFields fields{context, state, out, memory};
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
