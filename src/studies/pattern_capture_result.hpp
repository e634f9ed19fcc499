#pragma once
// A captured far-field pattern as the studies keep it; capturing one is studies/pattern_capture.hpp.
#include "model/antenna_pattern.hpp"

namespace pelk {

// The far-field pattern radiated by one set of settled surface fields, with how well its fine
// sampling and its power are resolved.
struct PatternCapture {
  AntennaPatternData pattern;  // 2n polar intervals, 4n azimuth samples; world phase centre
  double power = 0.0;          // W, integrated
  double angularError = 0.0;   // fine pattern against the coarse one, relative
  double fluxError = 0.0;      // |power - surface power| / surface power
};

// Sets the level of a captured pattern to the closed-surface power that the lattice carries, W.
// The surface currents it was projected from are interpolated between the lattice's nodes and
// fall short of that power at second order in the cell size; the shape and the errors stay.
// Throws std::runtime_error for a power that is not finite and positive.
void levelPattern(PatternCapture& capture, double powerW);

}  // namespace pelk
