#pragma once
// Vacuum grids of lambda / 20 cells with short Gaussian z-currents, for the current-mode and
// receiving measurements.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "../render/gpu_context.hpp"
#include "model/antenna_pattern.hpp"
#include "model/physical_constants.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_sources.hpp"

namespace pelk::mode_fixtures {

constexpr double kGHz = 2.4;
constexpr int32_t kCellsPerWavelength = 20;

inline double wavelength() { return kSpeedOfLightMPerNs / kGHz; }
inline float spacing() { return float(wavelength() / kCellsPerWavelength); }
inline double wavenumber() { return 2.0 * std::numbers::pi / wavelength(); }

// The CPU engine steps on the host; the stepper still belongs to a device.
inline GlContext* device() { return &sharedHeadlessGlContext(); }

// `cells`^3 of vacuum with a CPML of `pml` cells and one z-current at each of `offsets` (cells
// from the centre along x), each of width 0.6 cells.
inline VolumeGrid zDipoles(int32_t cells, int32_t pml, const std::vector<int32_t>& offsets) {
  const float d = spacing();
  VolumeGrid g = makeVolumeGrid({cells, cells, cells}, {d, d, d}, 1.0f, false, pml);
  g.cpml = true;
  g.cpmlFrequency = float(kGHz);
  std::vector<VolumeSource> sources;
  for (int32_t offset : offsets) {
    VolumeSource s;
    s.position = {float(cells / 2 + offset) * d, float(cells / 2) * d, float(cells / 2) * d};
    s.orientation = {0.0f, 0.0f, 1.0f};
    s.width = 0.6f * d;
    s.amplitude = 1e-4f;
    s.frequency = float(kGHz);
    sources.push_back(s);
  }
  setVolumeSources(g, std::move(sources));
  return g;
}

// A closed plane wave of 1 V/m along +x, its electric field along z.
inline VolumeIllumination zPolarizedWave(const VolumeGrid& g) {
  return makeClosedIllumination(g, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, kGHz);
}

}  // namespace pelk::mode_fixtures
