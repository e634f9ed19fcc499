#pragma once
#include <cstdint>
#include <vector>

#include "field2d/field_study.hpp"

namespace pelk {

// One source at one step: its signal and the interior cells its Gaussian can reach, as the
// half-open ranges [i0, i1) and [j0, j1).
struct SourceFootprint {
  int32_t index = 0;
  float signal = 0.0f;
  int32_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
};

std::vector<SourceFootprint> sourceFootprints(const FieldStudy& study, int64_t n);

// The interior columns [first, last) of row j that some source reaches, with row[i - first] the
// sum over the sources, in their order, of signal x weight. False when no source reaches row j.
bool sourceRow(const FieldStudy& study, const std::vector<SourceFootprint>& footprints, int32_t j,
               std::vector<float>& row, int32_t& first, int32_t& last);

}  // namespace pelk
