// The reference step's local relaxation terms: set-up (their memory, eight records per term) and
// step (their current into the tensor stage and their advance after its solve).
#include <stdexcept>

#include "volume/local_relaxation.hpp"
#include "volume_engine/reference_rows.hpp"

namespace pelk {

void checkReferenceLocalPoles(const VolumeGrid& grid, uint64_t step, VolumeDebyeMemory* memory) {
  if (grid.local.empty()) return;
  if (!memory) throw std::runtime_error("Local Debye stepping requires polarization memory");
  const uint64_t records = localRelaxationStateRecords(grid);
  if (step == 0 && memory->localRelaxation.empty()) memory->localRelaxation.resize(size_t(records));
  if (memory->localRelaxation.size() != records)
    throw std::runtime_error("Invalid local Debye state size");
}

void addReferenceLocalCurrent(const VolumeGrid& grid, const VolumeDebyeMemory& memory,
                              const EdgeFlags3D& active, EdgeField3D& rhs) {
  if (!grid.local.empty()) addLocalRelaxationCurrent(grid, memory.localRelaxation, active, rhs);
}

void advanceReferenceLocalPoles(const VolumeGrid& grid, VolumeDebyeMemory& memory,
                                const EdgeField3D& oldField, const EdgeField3D& newField,
                                const EdgeFlags3D& active) {
  if (!grid.local.empty())
    advanceLocalRelaxation(grid, memory.localRelaxation, oldField, newField, active);
}

}  // namespace pelk
