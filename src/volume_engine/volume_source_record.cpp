/*
 * Packs a source into registers 0 to 2, in cells, and leaves register 3 at zero for the step's
 * current.
 */
#include "volume_engine/volume_source_record.hpp"

#include <cmath>

namespace pelk {

VolumeSourceRecord volumeSourceRecord(const VolumeGrid& grid, const VolumeSource& source) {
  VolumeSourceRecord r;
  const bool box = source.profile == VolumeCurrentProfile::FiniteBox;
  for (int a = 0; a < 3; ++a) {
    const double d = grid.spacing[a];
    if (box) {
      r.registers[0][a] = float(source.boxLow[a]);
      r.registers[1][a] = float(source.boxHigh[a]);
    } else {
      const double cells = double(source.position[a]) / d;
      // 7.3 cells split into 7 and 0.3, so narrowing to float costs the offset little precision;
      // 2.5 gives 3 and -0.5.
      const double nearest = std::round(cells);  // halves away from zero
      r.registers[0][a] = float(nearest);
      r.registers[1][a] = float(cells - nearest);
    }
    r.registers[2][a] = float(d / double(source.width));
  }
  r.registers[0][3] = box ? 1.0f : 0.0f;
  return r;
}

}  // namespace pelk
