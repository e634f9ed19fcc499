#pragma once
// Incoming plane waves as the user describes them: propagation azimuth and elevation, the
// electric polarization angle about the propagation, ellipticity, strength and phase.
#include "volume/volume_grid.hpp"

namespace pelk {

constexpr size_t kMaxExtraIncidentWaves = 7;

struct IncidentWaveSettings {
  float azimuthDeg = 0.0f;
  float elevationDeg = 0.0f;
  float polarizationDeg = 90.0f;  // 0 horizontal, 90 vertical relative to the propagation
  float strength = 1.0f;          // V/m
  float phaseDeg = 0.0f;
  float ellipticityDeg = 0.0f;  // -45..45: 0 linear, +-45 circular of opposite rotation
};

// The closed wave of `settings` on `grid` at `frequencyGHz`. Throws the illumination builder's
// std::invalid_argument for an ellipse, amplitude, phase or direction it refuses.
VolumeIllumination receiveIncidentWave(const VolumeGrid& grid, const IncidentWaveSettings& settings,
                                       double frequencyGHz);

}  // namespace pelk
