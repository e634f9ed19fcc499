#pragma once
// The injection's data in the volume grid: the incident waves that enter through a sheet or a
// closed box.
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace pelk {

// One incident wave, Re{E0 exp(i(2 pi f t - k . r))}.
struct VolumeIllumination {
  int32_t axis = 0;            // sheet wave: the sheet's normal axis; evanescent wave: decay axis
  double sheetPosition = 0.0;  // cells along axis
  double frequency = 1.0;      // GHz
  double rampCycles = 0.0;     // carrier cycles, 0: no ramp
  std::array<std::complex<double>, 3> wavevector{};    // rad/m; imaginary part: growth rate
  std::array<std::complex<double>, 3> polarization{};  // E0 at the phase reference
  bool closed = false;  // injected through the closed box below, else a sheet wave
  std::array<double, 3> boxLow{};   // cells, whole numbers plus 0.25
  std::array<double, 3> boxHigh{};

  // The smooth turn-on factor at `timeNs`: 0 to 1 over rampCycles carrier cycles.
  double ramp(double timeNs) const;
};

struct VolumeInjectionData {
  VolumeIllumination illumination;
  bool illuminationEnabled = false;
  std::vector<VolumeIllumination> compositeWaves;
};

}  // namespace pelk
