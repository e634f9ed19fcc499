#include "field2d/source_rows.hpp"

#include <algorithm>
#include <cmath>

namespace pelk {
namespace {

// Just beyond sqrt(18), the radius where the weights are cut.
constexpr double kReach = 4.25;

// The interior range [low, high) of cells within reach of a source at `centre` with shape
// factor `scale` on an axis of n cells.
void reachOnAxis(double centre, double scale, int32_t n, int32_t& low, int32_t& high) {
  low = 1;
  high = n - 1;
  const double half = kReach / scale;
  if (!std::isfinite(half) || !std::isfinite(centre)) return;
  low = int32_t(std::clamp(std::floor(centre - half) - 1.0, 1.0, double(n - 1)));
  high = int32_t(std::clamp(std::ceil(centre + half) + 2.0, 1.0, double(n - 1)));
}

}  // namespace

std::vector<SourceFootprint> sourceFootprints(const FieldStudy& study, int64_t n) {
  std::vector<SourceFootprint> footprints;
  for (int32_t m = 0; m < int32_t(study.sources.size()); ++m) {
    SourceFootprint f;
    f.index = m;
    f.signal = study.sourceSignal(m, n);
    const double sx = m < int32_t(study.sourceShapes.size()) ? study.sourceShapes[m].x : 1.0;
    const double sy = m < int32_t(study.sourceShapes.size()) ? study.sourceShapes[m].y : 1.0;
    reachOnAxis(study.sources[m].x, std::fabs(sx), study.cells, f.i0, f.i1);
    reachOnAxis(study.sources[m].y, std::fabs(sy), study.cells, f.j0, f.j1);
    if (f.i0 < f.i1 && f.j0 < f.j1) footprints.push_back(f);
  }
  return footprints;
}

bool sourceRow(const FieldStudy& study, const std::vector<SourceFootprint>& footprints, int32_t j,
               std::vector<float>& row, int32_t& first, int32_t& last) {
  first = study.cells;
  last = 0;
  for (const SourceFootprint& f : footprints) {
    if (j < f.j0 || j >= f.j1) continue;
    first = std::min(first, f.i0);
    last = std::max(last, f.i1);
  }
  if (first >= last) return false;
  row.assign(size_t(last - first), 0.0f);
  // Cells a source does not reach would add a zero term: leaving it out gives the same sum.
  for (const SourceFootprint& f : footprints) {
    if (j < f.j0 || j >= f.j1) continue;
    for (int32_t i = f.i0; i < f.i1; ++i)
      row[i - first] += f.signal * study.sourceWeight(f.index, i, j);
  }
  return true;
}

}  // namespace pelk
