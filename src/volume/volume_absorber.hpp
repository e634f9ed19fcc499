#pragma once
// The absorber's data in the volume grid: the slab cells of every face and the settings of the
// split, convolutional (CPML) and adiabatic absorbers.
#include <cstdint>

namespace pelk {

struct VolumeAbsorberData {
  int32_t pmlCells = 0;
  bool cpml = false;
  float cpmlFrequency = 1.0f;  // GHz
  float cpmlStrength = 0.6f;
  float cpmlKappa = 1.0f;
  float cpmlShift = 0.05f;  // of the reference angular frequency
  float adiabatic = 0.0f;   // 0: off
};

}  // namespace pelk
