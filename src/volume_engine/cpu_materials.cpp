// The materials of the CPU engine: cells with the same coefficients share one material record,
// and each row is cut into runs of one material.
#include <cstring>
#include <map>

#include "volume_engine/cpu_materials.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {
namespace {

constexpr std::array<float, 3> kUnitEpsilon{1.0f, 1.0f, 1.0f};
constexpr std::array<float, 3> kNoSigma{0.0f, 0.0f, 0.0f};

template <typename List>
struct KeyWords;
template <typename... Models>
struct KeyWords<DispersionModelList<Models...>> {
  // The leading zero keeps the fold valid for an empty model list.
  static constexpr size_t value = (size_t(0) + ... + Models::Cpu::kKeyWords);
};

// The bits that set a cell's update coefficients: epsilon, sigma and each dispersion model's
// words.
using MaterialKey = std::array<uint32_t, 6 + KeyWords<VolumeDispersionModels>::value>;

// Keys compare bits, not float values, so 0.0 and -0.0 give separate materials. Each model must
// fill exactly kKeyWords words, because the next one starts right after them.
MaterialKey materialKey(const VolumeGrid& g, const VolumeCellMaterial& cell) {
  MaterialKey key{};
  std::memcpy(key.data(), cell.epsilon.data(), 12);
  std::memcpy(key.data() + 3, cell.sigma.data(), 12);
  uint32_t* words = key.data() + 6;
  VolumeDispersionModels::forEach([&]<typename M>() {
    M::Cpu::keyWords(g, cell, words);
    words += M::Cpu::kKeyWords;
  });
  return key;
}

VolumeCpuMaterial material(const VolumeGrid& g, const VolumeCellMaterial& cell) {
  VolumeCpuMaterial m;
  m.epsilon = cell.epsilon;
  // Exact comparison: an epsilon of 1.001 in one component already clears the flag.
  m.vacuum = cell.epsilon == kUnitEpsilon && cell.sigma == kNoSigma;
  for (int c = 0; c < 3; ++c) m.lossRate[c] = materialLossRate(cell.sigma[c], cell.epsilon[c]);
  VolumeDispersionModels::forEach(
      [&]<typename M>() { m.dispersion.of<M>() = M::Cpu::terms(g, cell); });
  return m;
}

}  // namespace

// A row with materials A A B A yields runs [0, 2), [2, 3) and [3, 4) but only two records, the
// last run reusing the first's index.
VolumeCpuMaterials makeVolumeCpuMaterials(const VolumeGrid& g) {
  const int32_t nx = g.size[0];
  const size_t rows = size_t(g.size[1]) * size_t(g.size[2]);
  std::map<MaterialKey, uint32_t> index;
  VolumeCpuMaterials out;
  out.rowRuns.assign(rows + 1, 0);
  for (size_t r = 0; r < rows; ++r) {
    out.rowRuns[r] = uint32_t(out.runs.size());
    const VolumeCellMaterial* row = g.cells.data() + r * size_t(nx);
    MaterialKey previous{};
    for (int32_t i = 0; i < nx; ++i) {
      const MaterialKey key = materialKey(g, row[i]);
      // Each row opens its own run even if it continues the previous row's material; otherwise the
      // else branch would extend a run of another row.
      if (i == 0 || key != previous) {
        // The candidate index is the position the new record takes, so push_back must follow
        // exactly when the key was added.
        auto [it, added] = index.try_emplace(key, uint32_t(out.materials.size()));
        if (added) out.materials.push_back(material(g, row[i]));
        out.runs.push_back({i, i + 1, it->second});
        previous = key;
      } else {
        out.runs.back().end = i + 1;
      }
    }
  }
  // The closing entry lets the last row be read as rowRuns[r] .. rowRuns[r + 1]: two rows of 3 and
  // 1 runs give 0, 3, 4.
  out.rowRuns[rows] = uint32_t(out.runs.size());
  return out;
}

}  // namespace pelk
