#pragma once
#include <cmath>
#include <memory>

#include "model/antenna_pattern.hpp"

namespace pelk {

// The far field of a short vertical dipole (E_theta = sin theta) on a coarse grid: a real,
// valid pattern for tests that need one.
inline AntennaPatternData shortDipolePatternData(double frequencyGHz = 2.4) {
  AntennaPatternData data;
  data.polarIntervals = 4;
  data.azimuthSamples = 8;
  data.frequencyGHz = frequencyGHz;
  data.kind = "analytic";
  data.label = "short dipole";
  data.reference = "test";
  for (std::uint32_t i = 0; i <= data.polarIntervals; ++i)
    for (std::uint32_t j = 0; j < data.azimuthSamples; ++j) {
      const double theta = i * M_PI / data.polarIntervals, phi = j * 2.0 * M_PI / data.azimuthSamples;
      const double eTheta = std::sin(theta);
      data.fields.push_back({std::complex<double>(eTheta * std::cos(theta) * std::cos(phi)),
                             std::complex<double>(eTheta * std::cos(theta) * std::sin(phi)),
                             std::complex<double>(-eTheta * std::sin(theta))});
    }
  return data;
}

inline std::shared_ptr<const AntennaPattern> testPattern(double frequencyGHz = 2.4) {
  return std::make_shared<const AntennaPattern>(shortDipolePatternData(frequencyGHz), 0.5);
}

}  // namespace pelk
