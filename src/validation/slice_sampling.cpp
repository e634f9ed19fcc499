/*
 * Reads a coverage slice back from the renderer and compares it with a model at a sparse grid of
 * cells. dispatchedSlice produces the values, visitSampledCells checks them and pairs each with
 * its plan point, and sampledError keeps the largest deviation, which is 0 if no cell is sampled.
 */
#include "validation/slice_sampling.hpp"

#include <algorithm>
#include <cmath>

#include "render/renderer.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

PlanPoint sliceCellCentre(const std::array<float, 4>& bounds, int column, int row) {
  // The half puts the point in the middle of the cell: over 0 to 12.8 m, column 0 lies at 0.025 m.
  return {bounds[0] + (float(column) + 0.5f) / float(kSampledSlice) * (bounds[2] - bounds[0]),
          bounds[1] + (float(row) + 0.5f) / float(kSampledSlice) * (bounds[3] - bounds[1])};
}

std::vector<float> dispatchedSlice(Renderer& renderer, const Project& project) {
  renderer.dispatchCoverage(project, std::nullopt);
  return renderer.readCoverage(kSampledSlice);
}

void visitSampledCells(const std::vector<float>& slice, const std::array<float, 4>& bounds,
                       SliceSampling s, const char* nonFinite,
                       const std::function<void(PlanPoint, float)>& visit) {
  expect(slice.size() == size_t(kSampledSlice) * kSampledSlice, nonFinite);
  // Both steps must be positive, or the loops do not end. Cells are stored row by row.
  for (int r = s.firstRow; r < kSampledSlice; r += s.rowStep)
    for (int c = s.firstColumn; c < kSampledSlice; c += s.columnStep) {
      const float value = slice[size_t(r) * kSampledSlice + size_t(c)];
      expect(std::isfinite(value), nonFinite);
      visit(sliceCellCentre(bounds, c, r), value);
    }
}

float sampledError(const std::vector<float>& slice, const std::array<float, 4>& bounds,
                   SliceSampling s, const std::function<float(PlanPoint)>& model,
                   const char* nonFinite) {
  float worst = 0.0f;
  visitSampledCells(slice, bounds, s, nonFinite, [&](PlanPoint p, float value) {
    worst = std::max(worst, std::abs(value - model(p)));
  });
  return worst;
}

}  // namespace pelk
