#pragma once
#include <array>
#include <functional>
#include <vector>

#include "model/elements.hpp"
#include "model/project.hpp"

namespace pelk {

struct Renderer;

// The side of the coverage slice that the smoke test reads back and samples.
constexpr int kSampledSlice = 256;

// Rows and columns of the slice that a comparison samples.
struct SliceSampling {
  int firstRow, rowStep, firstColumn, columnStep;
};

// The plan point of cell (column, row) of the slice over `bounds` (low x, low y, high x, high y).
PlanPoint sliceCellCentre(const std::array<float, 4>& bounds, int column, int row);

// The slice of `project` from the coverage engine in use, read back at 256 x 256.
std::vector<float> dispatchedSlice(Renderer& renderer, const Project& project);

// Calls `visit` with the plan point and the value of every sampled cell; a slice of another size
// or a value that is not finite fails with `nonFinite`.
void visitSampledCells(const std::vector<float>& slice, const std::array<float, 4>& bounds,
                       SliceSampling s, const char* nonFinite,
                       const std::function<void(PlanPoint, float)>& visit);

// The largest |slice - model| over the sampled cells.
float sampledError(const std::vector<float>& slice, const std::array<float, 4>& bounds,
                   SliceSampling s, const std::function<float(PlanPoint)>& model,
                   const char* nonFinite);

}  // namespace pelk
