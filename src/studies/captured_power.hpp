#pragma once
#include <optional>
#include <string>
#include <vector>

#include "model/antenna_pattern.hpp"
#include "model/project.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

// The factor on the power of a pattern captured from a local volume that gives its emitters their
// own radiated power (dBm less feed loss, times efficiency and port match). The volume drives
// every emitter inside it with one prescribed current whatever the emitter's settings, so a
// capture carries that current's power. A point current's reference is what it radiates in free
// space; a fed finite dipole's arms radiate as well, so with one the reference is the
// power all currents supplied in the solve (`suppliedW`). `emitterIds` name the grid's currents in
// order. Throws std::runtime_error when they disagree or a finite dipole's supplied power is
// missing.
double capturedPowerScale(const VolumeGrid& grid, const Project& project,
                          const std::vector<std::string>& emitterIds,
                          std::optional<double> suppliedW);

// W a point-like volume current radiates in free space: its moment's power, less what the spread
// of its Gaussian profile cancels.
double freeSpaceCurrentPower(const VolumeSource& current);

// `data` with every field sample times sqrt(powerScale).
AntennaPatternData scaledPattern(AntennaPatternData data, double powerScale);

}  // namespace pelk
