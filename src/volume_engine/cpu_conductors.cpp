// The perfectly conducting edges of the CPU engine: set-up (the cells of each row with any) and
// step (those edges, and the dispersion models' state on them, back to zero after the electric
// half).
#include "volume_engine/cpu_rows.hpp"

namespace pelk {

VolumeCpuConductors makeVolumeCpuConductors(const VolumeGrid& g) {
  const int32_t nx = g.size[0];
  const size_t rows = size_t(g.size[1]) * size_t(g.size[2]);
  VolumeCpuConductors out;
  out.rowCells.assign(rows + 1, 0);
  for (size_t r = 0; r < rows; ++r) {
    out.rowCells[r] = uint32_t(out.cells.size());
    const VolumeCellMaterial* row = g.cells.data() + r * size_t(nx);
    for (int32_t i = 0; i < nx; ++i)
      if (row[i].conductor != 0) out.cells.push_back({i, row[i].conductor});
  }
  out.rowCells[rows] = uint32_t(out.cells.size());
  return out;
}

void applyConductors(const VolumeCpuEngine& e, size_t row) {
  const size_t base = row * size_t(e.size[0]);
  const VolumeCpuConductors& conductors = e.conductors;
  for (uint32_t n = conductors.rowCells[row]; n < conductors.rowCells[row + 1]; ++n) {
    const VolumeCpuConductor& cell = conductors.cells[n];
    const size_t i = base + size_t(cell.x);
    for (size_t c = 0; c < 3; ++c) {
      if (((cell.mask >> c) & 1u) == 0) continue;
      e.electric.total[c].data()[i] = 0.0f;
      if (e.electric.partA[c]) {
        e.electric.partA[c].data()[i] = 0.0f;
        e.electric.partB[c].data()[i] = 0.0f;
      }
      VolumeDispersionModels::forEach(
          [&]<typename M>() { M::Cpu::clearEdge(e.dispersion.of<M>(), i, c); });
    }
  }
}

}  // namespace pelk
