#pragma once
#include <cstdint>

namespace pelk {

// How a harmonic measurement of the local volume settles: warm-up, two sliding sampling windows
// compared at each check, a period budget and the optional audits.
struct RadiationSettings {
  uint32_t warmupPeriods = 24;  // 4..512
  uint32_t windowPeriods = 4;   // 2..32
  uint32_t maxPeriods = 128;    // at most 1024
  double tolerance = 0.01;      // 1e-8..0.1
  bool surfaceCheck = false;    // two check surfaces with doubled quadrature
  bool sourceWorkAudit = false;
  bool lossAudit = false;
  int32_t surfaceSubdivisions = 20;  // 4..104, at most 52 with the surface check
};

}  // namespace pelk
