#pragma once
#include <cstdint>

namespace pelk {

// How a harmonic measurement of the local volume settles: continuous sources, warm-up periods,
// then two adjacent sampling windows compared at every window end.
struct RadiationSettings {
  uint32_t warmupPeriods = 24;       // 4..512
  uint32_t windowPeriods = 4;        // 2..32
  uint32_t maxPeriods = 128;         // at most 1024
  double tolerance = 0.01;           // 1e-8..0.1
  bool surfaceCheck = false;         // two check surfaces with doubled quadrature
  bool sourceWorkAudit = false;      // work of the prescribed source currents
  bool lossAudit = false;            // power absorbed by the materials
  int32_t surfaceSubdivisions = 20;  // 4..104, 4..52 with the surface check
};

}  // namespace pelk
