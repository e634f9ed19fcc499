#pragma once
// A CPML grid with a dielectric block, the emitter that lights it from outside, and the world
// origin of the grid: the shared fixture of the wavefront and curved-illumination tests.
#include <array>
#include <complex>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "model/elements.hpp"
#include "studies/source_wavefront.hpp"
#include "studies/wavefront_fit.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_grid.hpp"

namespace pelk::test {

constexpr double kCurvedCarrierGHz = 2.4;
constexpr float kCurvedCellM = 0.005f;  // 25 cells per wavelength
const glm::dvec3 kCurvedOrigin{3.0, 2.0, 1.0};

// 48 cells a side with a four-cell absorber and a block of permittivity 2 over cells
// low..high on every axis.
inline VolumeGrid blockGrid(int32_t low = 18, int32_t high = 29, int32_t cells = 48,
                            float cellM = kCurvedCellM) {
  VolumeGrid grid = makeVolumeGrid({cells, cells, cells}, {cellM, cellM, cellM}, 1.0f, false, 4);
  grid.cpml = true;
  for (int32_t z = low; z <= high; ++z)
    for (int32_t y = low; y <= high; ++y)
      for (int32_t x = low; x <= high; ++x)
        grid.cells[(uint64_t(z) * cells + y) * cells + x].epsilon = {2.0f, 2.0f, 2.0f};
  return grid;
}

// An ideal short dipole at 2.4 GHz, tilted, half a metre from the block's centre.
inline Source curvedEmitter() {
  Source s;
  s.frequency = float(kCurvedCarrierGHz);
  s.power = 10.0f;
  s.fieldPhase = 30.0f;
  s.antennaAzimuth = 20.0f;
  s.antennaElevation = 60.0f;
  s.pos = {3.52f, 2.40f};
  s.height = 1.30f;
  return s;
}

// A resolved fit over the grid's material of a field that is one of the grid's own plane waves:
// for the tests that need a fit to install, not a particular field.
inline VolumeWavefrontFit planeWaveFit(const VolumeGrid& grid) {
  const std::optional<MaterialCellBounds> m = materialCellBounds(grid);
  glm::dvec3 low(0.3 * grid.spacing[0] * grid.size[0]), high(0.7 * grid.spacing[0] * grid.size[0]);
  if (m)
    for (int a = 0; a < 3; ++a) {
      low[a] = (m->low[a] - 1) * double(grid.spacing[a]);
      high[a] = (m->high[a] + 1) * double(grid.spacing[a]);
    }
  VolumeWavefrontFit wave;
  wave.components.push_back(makeClosedIllumination(
      grid, {1.0, 0.3, 0.2},
      {std::complex<double>(0.0), std::complex<double>(0.0), std::complex<double>(1.0, 0.5)},
      kCurvedCarrierGHz));
  const WavefrontTarget field = [&](const glm::dvec3& x) { return wavefrontField(grid, wave, x); };
  return fitVolumeWavefront(grid, kCurvedCarrierGHz, {1.0, 0.3, 0.2}, low, high, field, false,
                            false, false);
}

}  // namespace pelk::test
