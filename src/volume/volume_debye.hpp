#pragma once
// The Debye poles' data in the volume grid: the relaxation times the cells share and, where the
// cells have susceptibility tensors, one list per pole. The per-cell susceptibilities stay in
// VolumeCellMaterial (the record the solvers upload).
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "volume/cell_tensor.hpp"

namespace pelk {

constexpr uint32_t kMaxVolumePoles = 8;

struct VolumeGrid;
struct VolumeCellMaterial;

struct VolumeDebyeData {
  uint32_t poles = 0;
  std::array<float, kMaxVolumePoles> tau{};  // ns
  std::array<std::vector<CellTensor>, kMaxVolumePoles> debye;  // each empty or one per cell

  // The lengths a stored grid claims for the tensor lists, before they are read.
  struct ListClaim {
    std::array<uint64_t, kMaxVolumePoles> debye{};
  };

  // The named fields in stored order, for the readers that treat every record alike (file,
  // signature, budget): visit.count(key, member), visit.floats(key, member) and
  // visit.tensorLists(key, member, claimed lengths).
  template <typename Visit>
  static void forEachField(Visit&& visit) {
    visit.count("poles", &VolumeDebyeData::poles);
    visit.floats("tau", &VolumeDebyeData::tau);
    visit.tensorLists("debye", &VolumeDebyeData::debye, &ListClaim::debye);
  }
  // The leading entries of each array that the grid uses (the signature's share).
  uint32_t activeEntries() const { return std::min(poles, kMaxVolumePoles); }

  // The pole count and relaxation times; std::runtime_error on the first rule broken.
  void validateSettings(const VolumeGrid& grid) const;
  // The stored edge susceptibilities against each pole's tensor list.
  void validatePassiveEdges(const VolumeGrid& grid) const;
  // The sentence of the first rule the cell's susceptibilities break, or nothing.
  const char* cellRefusal(const VolumeCellMaterial& cell) const;
  // Whether the cell (record `cell` at `index`) has a susceptibility of an active pole.
  bool materialAt(const VolumeCellMaterial& cell, uint64_t index) const;
  // Whether cells a and b have, within a relative 1e-6, the same active susceptibilities.
  bool sameMaterialAt(const VolumeGrid& grid, uint64_t a, uint64_t b) const;
  // The cell's edge susceptibilities of the active poles.
  std::span<const std::array<float, 3>> activeCellValues(const VolumeCellMaterial& cell) const;
};

}  // namespace pelk
