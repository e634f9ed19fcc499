#pragma once
// The local volume's two accuracy studies with their panel's state: the grid comparison of the
// "Radiation accuracy" section and the pulse comparison of "Pulse boundary sensitivity".
#include <cstdint>
#include <string>

#include "solver/grid_comparison.hpp"
#include "solver/pulse_comparison.hpp"

namespace pelk {

struct VolumeAccuracyState {
  GridComparison gridComparison;
  std::string accuracyStatus;
  bool openAccuracy = false;      // open the section on the next frame
  bool scrollToAccuracy = false;  // and scroll it into view
  PulseComparison pulseComparison;
  PulseComparisonMode pulseKind = PulseComparisonMode::DomainSize;
  float pulseObservation = 4.0f;  // ns, 0.5..30
  std::string pulseStatus;
  bool pulseResult = false;  // a completed comparison is shown
  bool openPulse = false;
  bool scrollToPulse = false;
};

}  // namespace pelk
