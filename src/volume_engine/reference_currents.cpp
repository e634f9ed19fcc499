// The reference step's current sources: set-up (each source's current at this step and the cells
// its profile can weigh) and step (each electric part loses its share of the currents).
#include <cmath>

#include "volume/volume_constants.hpp"
#include "volume/volume_sources.hpp"
#include "volume_engine/reference_rows.hpp"

namespace pelk {
namespace {

using Box = std::array<std::array<int32_t, 2>, 3>;

// The cells where a source's profile can weigh anything (its support widened by one cell).
Box sourceBox(const VolumeGrid& grid, const VolumeSource& s) {
  Box box{};
  for (int a = 0; a < 3; ++a) {
    const auto [low, high] = currentSupportInterval(grid, s, a);
    const double h = grid.spacing[a];
    const double first = std::floor(low / h) - 1.0, last = std::ceil(high / h) + 1.0;
    box[a] = {int32_t(std::max(first, 0.0)), int32_t(std::min(last, double(grid.size[a] - 1)))};
  }
  return box;
}

bool insideBox(const Box& box, const ReferenceCell& c) {
  for (int a = 0; a < 3; ++a)
    if (c[a] < box[a][0] || c[a] > box[a][1]) return false;
  return true;
}

}  // namespace

void referenceCurrents(const ReferenceContext& s, std::vector<VolumeValue>& out) {
  const VolumeGrid& g = s.grid;
  if (g.sources.empty()) return;
  std::vector<std::array<float, 3>> currents;
  std::vector<Box> boxes;
  for (const VolumeSource& source : g.sources) {
    currents.push_back(sourceCurrentAtStep(g, source, s.step));
    boxes.push_back(sourceBox(g, source));
  }
  const double dt = s.dt;
  forEachReferenceCell(s.lattice, [&](const ReferenceCell& q, size_t i) {
    const VolumeCellMaterial& mat = g.cells[i];
    VolumeValue& v = out[i];
    for (int c = 0; c < 3; ++c) {
      double total = 0.0;
      for (size_t k = 0; k < g.sources.size(); ++k)
        if (insideBox(boxes[k], q))
          total += g.currentProfileWeight(g.sources[k], q, c) * double(currents[k][c]);
      if (total == 0.0) continue;
      const double eps = mat.epsilon[c];
      for (int part = 0; part < 2; ++part) {
        const int u = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
        const float loss = referenceElectricLoss(s, mat, q, c, u);
        float& target = part == 0 ? v.electricA[c] : v.electricB[c];
        target = float(double(target) -
                       dt * kHalfDtOverEpsilon0PerNs * total / eps / double(1.0f + loss));
      }
    }
  });
}

}  // namespace pelk
