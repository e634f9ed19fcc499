#pragma once
// The materials of the CPU engine: the update coefficients shared by every cell of one material,
// and each row of cells cut into runs of one material.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume_engine/dispersion_models.hpp"

namespace pelk {

// Each dispersion model's terms of a material, reached as dispersion.of<Model>().
template <typename Model>
using VolumeCpuModelTerms = typename Model::Cpu::Terms;
using VolumeCpuMaterialTerms = DispersionModelParts<VolumeCpuModelTerms, VolumeDispersionModels>;

struct VolumeCpuMaterial {
  std::array<float, 3> epsilon{};
  std::array<float, 3> lossRate{};  // sigma / (epsilon0 epsilon), 1/ns
  VolumeCpuMaterialTerms dispersion;
  bool vacuum = false;
};

// Cells [begin, end) of one row with one material.
struct VolumeCpuRun {
  int32_t begin = 0;
  int32_t end = 0;
  uint32_t material = 0;
};

struct VolumeCpuMaterials {
  std::vector<VolumeCpuMaterial> materials;
  std::vector<VolumeCpuRun> runs;
  std::vector<uint32_t> rowRuns;  // runs of row r: rowRuns[r] .. rowRuns[r + 1]
};

// Cells with equal permittivity, conductivity and dispersion models' key words share one
// material (the conductor mask is the conductor unit's).
VolumeCpuMaterials makeVolumeCpuMaterials(const VolumeGrid& grid);

}  // namespace pelk
