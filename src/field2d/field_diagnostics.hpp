#pragma once
// The energy diagnostics of the electromagnetic 2D field, one record per 16 x 16 tile of cells,
// as the CPU computes them (shaders/diagnostics.glsl is the kernel of the same formulas).
#include <cstdint>
#include <vector>

#include "field2d/diagnostic_tile.hpp"
#include "field2d/field_state.hpp"
#include "field2d/field_study.hpp"

namespace pelk {

constexpr int32_t kDiagnosticTileCells = 16;


// The field around the last step: `state` after it, the out-of-plane field (a + b) before it,
// and the polarizations of the poles in use after and before it (TM: components a and b; TE: p
// and q). `lastStep` is the index of the step that produced `state`.
struct FieldDiagnosticInputs {
  const FieldStudy* study = nullptr;
  const ElectromagneticField* state = nullptr;
  const std::vector<float>* previousOutOfPlane = nullptr;
  const PolarizationState* polarization = nullptr;
  const PolarizationState* previousPolarization = nullptr;
  int64_t lastStep = 0;
};

// ceil(N^2 / 16^2) records, tile row by tile row.
std::vector<DiagnosticTile> fieldDiagnostics(const FieldDiagnosticInputs& in);

// The first cell of the counted area on each axis: ceil(N x pmlFraction) + 2.
int32_t diagnosticMargin(const FieldStudy& study);

}  // namespace pelk
