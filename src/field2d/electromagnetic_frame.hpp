#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "field2d/field_study.hpp"
#include "field2d/source_rows.hpp"

namespace pelk {

// Everything one electromagnetic step reads and writes, as flat arrays of the study's cells.
struct EmFrame {
  const FieldStudy* study = nullptr;
  const std::vector<SourceFootprint>* footprints = nullptr;
  int32_t n = 0;
  float cx = 0.0f, cy = 0.0f;  // Courant numbers
  float k = 0.0f;              // source coefficient
  float* a = nullptr;
  float* b = nullptr;
  float* p = nullptr;
  float* q = nullptr;
  const float* scalar = nullptr;    // 2 per cell: inverse permittivity (<= 0: conductor), loss
  const float* electric = nullptr;  // 4 per cell: 1/exx, s dt/exx, 1/eyy, s dt/eyy
  const float* graded = nullptr;    // 4 per cell: damping of a, b, p, q
  const float* tm = nullptr;        // TM: 4 per cell, the update factors of a, b, p, q
  const float* strength = nullptr;  // 4 per cell: Debye steps of the poles
  const CpmlCoefficients* cpml = nullptr;
  float* auxiliary[4] = {};  // absorber state of the differences for a, b, p, q
  int32_t poles = 0;
  float poleDecay[kMaxFieldPoles] = {};    // (2 tau - dt) / (2 tau + dt)
  float poleDrive[kMaxFieldPoles] = {};    // dt / (2 tau + dt)
  float poleRelease[kMaxFieldPoles] = {};  // 1 - decay
  float* poleA[kMaxFieldPoles] = {};
  float* poleB[kMaxFieldPoles] = {};
  float* poleP[kMaxFieldPoles] = {};
  float* poleQ[kMaxFieldPoles] = {};
};

// The difference d after the convolutional absorber's slot s at cell k, which also advances that
// slot's state.
template <bool kCpml>
[[gnu::always_inline]] inline float stretch(const EmFrame& F, float d, int s, size_t k) {
  if constexpr (kCpml) {
    const CpmlCoefficients& c = F.cpml[k];
    const float psi = c.b[s] * F.auxiliary[s][k] + c.a[s] * d;
    F.auxiliary[s][k] = psi;
    return c.r[s] * d + psi;
  } else {
    return d;
  }
}

// The faces p and q of a TE step whose in-plane permittivity couples them: one constitutive solve
// over the whole grid.
void solveTensorFaces(const EmFrame& F);

}  // namespace pelk
