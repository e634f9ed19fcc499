#include "volume/material_signature.hpp"

#include <cstring>
#include <string>

namespace pelk {

namespace {

template <typename T>
void append(std::string& bytes, const T& value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

void appendTensors(std::string& bytes, const std::vector<CellTensor>& tensors) {
  append(bytes, uint64_t(tensors.size()));
  for (const CellTensor& t : tensors)
    for (const auto member : kTensorComponents) append(bytes, t.*member);
}

}  // namespace

Sha256Digest volumeMaterialSignature(const VolumeGrid& grid) {
  validateVolumeGrid(grid);
  std::string bytes;
  bytes.reserve(grid.cells.size() * sizeof(VolumeCellMaterial) + 256);
  for (const int32_t n : grid.size) append(bytes, n);
  append(bytes, grid.poles);
  for (uint32_t k = 0; k < grid.poles; ++k) append(bytes, grid.tau[k]);
  append(bytes, uint64_t(grid.cells.size()));
  for (const VolumeCellMaterial& cell : grid.cells) append(bytes, cell);
  appendTensors(bytes, grid.tensors);
  appendTensors(bytes, grid.conductivity);
  for (uint32_t k = 0; k < grid.poles; ++k) appendTensors(bytes, grid.debye[k]);
  append(bytes, uint64_t(grid.local.size()));
  for (const LocalRelaxationCell& cell : grid.local) {
    append(bytes, cell.index);
    append(bytes, uint64_t(cell.poles.size()));
    for (const LocalRelaxationPole& pole : cell.poles) {
      for (const auto member : kTensorComponents) append(bytes, pole.susceptibility.*member);
      append(bytes, pole.tauNs);
    }
  }
  return sha256(bytes);
}

}  // namespace pelk
