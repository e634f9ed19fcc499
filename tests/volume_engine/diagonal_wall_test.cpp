// A wall whose faces run at 45 degrees to the grid, built as the application builds a local
// volume, against the analytic slab. A wall along (1, -1) gives every cell of a built volume
// the material of the cells with the same i + j, so its cells repeated along the wall fill a
// lattice periodic in x and y with an endless diagonal wall; a pulse along the wall's normal
// then crosses it at normal incidence, and what arrives behind it before anything comes round
// the lattice is the slab's transmission.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "../builders.hpp"
#include "materials/layer_stack.hpp"
#include "model/physical_constants.hpp"
#include "volume/volume_scene_build.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_engine_fixtures.hpp"
#include "volume_wave_fixtures.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using std::numbers::pi;

constexpr double kCarrierGHz = 2.4;
constexpr float kWallThicknessM = 0.03f;
constexpr float kWallPermittivity = 4.0f;

// The built volume's cells of one layer along the diagonal through its centre, by i + j, with
// their permittivity tensors when the build has them.
struct WallProfile {
  int32_t wallSum = 0;  // i + j of the cell nodes on the wall's centre plane, rounded down
  int32_t first = 0;    // i + j of the first entry
  std::vector<VolumeCellMaterial> cells;
  std::vector<CellTensor> tensors;
};

WallProfile builtWall(float spacing, bool smoothInterfaces) {
  const float centre = 5.0f, height = 1.35f;
  // A wall centre line off the cell planes by a fraction that differs from one spacing to the
  // next.
  const float offset = 0.37f * spacing;
  Project project;
  project.walls = {test::wall("diagonal", {centre + offset - 3.0f, centre + 3.0f},
                              {centre + offset + 3.0f, centre - 3.0f},
                              {.thickness = kWallThicknessM,
                               .layers = {test::layer(kWallThicknessM, kWallPermittivity)}})};
  // The build needs an emitter; the lattice drops it.
  project.primarySource.pos = {centre - 8.0f * spacing, centre - 8.0f * spacing};
  project.primarySource.height = height;
  VolumeStudySettings s;
  s.radius = 0.5f * spacing;
  s.resolution = 48;
  s.span = 47.0f * spacing;
  s.customCenter = true;
  s.center = {centre, centre, height};
  s.proportions = {1.0f, 1.0f, 16.0f / 47.0f};
  s.smoothInterfaces = smoothInterfaces;
  const VolumeScene scene = buildVolumeScene(project, s);
  const VolumeGrid& g = scene.grid;
  EXPECT_TRUE(g.conductivity.empty() && g.local.empty() && g.poles == 0);
  // Smoothed, the wall's cut cells hold interface tensors.
  EXPECT_EQ(smoothInterfaces, scene.planarInterfaceCells > 0 && !g.tensors.empty());
  WallProfile w;
  // The centre plane x + y = 2 (centre + offset / 2) in node units of the grid.
  const double plane = (2.0 * (centre + offset / 2.0) - scene.origin[0] - scene.origin[1]) / spacing;
  w.wallSum = int32_t(std::floor(plane));
  const int32_t ci = g.size[0] / 2, cj = g.size[1] / 2, layer = g.size[2] / 2, reach = 30;
  w.first = ci + cj - reach;
  for (int32_t u = -reach; u <= reach; ++u) {
    const int32_t i = ci + int32_t(std::floor(u / 2.0)), j = cj + u - int32_t(std::floor(u / 2.0));
    const size_t index = cellIndex(g, i, j, layer);
    w.cells.push_back(g.cells[index]);
    if (!g.tensors.empty()) w.tensors.push_back(g.tensors[index]);
  }
  // The profile reaches vacuum on both sides.
  for (const VolumeCellMaterial* m : {&w.cells.front(), &w.cells.back()})
    EXPECT_EQ(m->epsilon, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  return w;
}

// A lattice of n x n x 4 cells periodic on every axis, vacuum but for the wall profile, whose
// centre plane lies at i + j = at.
VolumeGrid diagonalLattice(int32_t n, float spacing, const WallProfile* wall, int32_t at) {
  VolumeGrid g = makeVolumeGrid({n, n, 4}, {spacing, spacing, spacing}, 1.0f, true, 0);
  if (!wall) return g;
  std::vector<CellTensor> tensors(wall->tensors.empty() ? 0 : g.cells.size());
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        // The profile entry with the same place relative to the wall, along i + j modulo n.
        int32_t u = (i + j - at) % n;
        if (u > n / 2) u -= n;
        if (u < -n / 2) u += n;
        const int32_t entry = u + wall->wallSum - wall->first;
        if (entry < 0 || entry >= int32_t(wall->cells.size())) continue;
        const size_t index = cellIndex(g, i, j, k);
        g.cells[index] = wall->cells[size_t(entry)];
        if (!tensors.empty()) tensors[index] = wall->tensors[size_t(entry)];
      }
  if (!tensors.empty()) g.setPermittivityTensors(std::move(tensors));
  validateVolumeGrid(g);
  return g;
}

// The diagonal lattice's field at one cell of the line i + j = at: E along the polarization.
double probe(const VolumeCpuEngine& e, const VolumeGrid& g, int32_t at, bool vertical) {
  const int32_t n = g.size[0], j = n / 2, i = ((at - j) % n + n) % n;
  const size_t index = cellIndex(g, i, j, 1);
  if (vertical) return e.electric.total[2].data()[index];
  return (double(e.electric.total[0].data()[index]) - e.electric.total[1].data()[index]) /
         std::sqrt(2.0);
}

// A pulse travelling along (1, 1) from i + j = 0: half of a still pulse of E that splits into
// the two directions, the other half wiped once they have parted.
std::vector<VolumeValue> forwardPulse(const VolumeGrid& vacuum, double wavelength,
                                      bool vertical, uint32_t& partingSteps) {
  const int32_t n = vacuum.size[0];
  const double d = vacuum.spacing[0], k0 = 2.0 * pi / wavelength, width = 0.25 * wavelength;
  // Distance along the normal from the pulse centre, within half a lap of the lattice.
  auto along = [&](double sum) {
    double x = std::fmod(sum, double(n));
    if (x > n / 2.0) x -= n;
    if (x < -n / 2.0) x += n;
    return x * d / std::sqrt(2.0);
  };
  auto pulse = [&](double x) { return std::exp(-(x / width) * (x / width)) * std::cos(k0 * x); };
  std::vector<VolumeValue> start(vacuum.cells.size());
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        VolumeValue& v = start[cellIndex(vacuum, i, j, k)];
        if (vertical) {
          v.electricA[2] = float(pulse(along(i + j)));
        } else {
          v.electricA[0] = float(pulse(along(i + j + 0.5)) / std::sqrt(2.0));
          v.electricA[1] = -float(pulse(along(i + j + 0.5)) / std::sqrt(2.0));
        }
      }
  VolumeCpuEngine e = makeVolumeCpuEngine(vacuum, &physicsPool());
  loadVolumeCpuEngine(e, start, nullptr);
  // Each half moves four widths.
  partingSteps =
      uint32_t(std::ceil(4.0 * width / (kSpeedOfLightMPerNs * double(vacuum.dt))));
  stepVolumeCpuEngine(e, vacuum, 0, partingSteps);
  std::vector<VolumeValue> state = readVolumeCpuEngine(e);
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        if (along(i + j + 0.5) < 0.0) state[cellIndex(vacuum, i, j, k)] = VolumeValue{};
  return state;
}

// The field at the probe over `steps` steps from `start`.
std::vector<double> probeRecord(const VolumeGrid& g, const std::vector<VolumeValue>& start,
                                uint64_t first, uint32_t steps, int32_t at, bool vertical) {
  VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
  loadVolumeCpuEngine(e, start, nullptr);
  std::vector<double> record;
  for (uint32_t s = 0; s < steps; ++s) {
    stepVolumeCpuEngine(e, g, first + s, 1);
    record.push_back(probe(e, g, at, vertical));
  }
  return record;
}

Complex spectrumAt(const std::vector<double>& record, double dt, double frequency) {
  Complex sum = 0.0;
  for (size_t n = 0; n < record.size(); ++n)
    sum += record[n] * std::polar(1.0, -2.0 * pi * frequency * dt * double(n + 1));
  return sum;
}

// At normal incidence the field lies along the wall's faces, where both the volume average of
// the default build and the interface tensors of smoothed interfaces hold it continuous: either
// way the transmission converges on the slab's at second order in the cell size.
TEST(DiagonalWall, TransmitsAsItsSlabAtNormalIncidence) {
  const double wavelength = kSpeedOfLightMPerNs / kCarrierGHz;
  const WallLayer layer = test::layer(kWallThicknessM, kWallPermittivity);
  const LayerStackResponse stack = layerStackTransmission({layer}, float(kCarrierGHz), 1.0f, false);
  // Against the field without the wall, which crossed its thickness in vacuum.
  const Complex analytic =
      Complex(stack.transmissionTE) *
      std::exp(Complex(0.0, 2.0 * pi / wavelength * double(kWallThicknessM)));
  const float coarse = float(wavelength / 2.0 / 10.0), fine = float(wavelength / 2.0 / 20.0);
  const float standard = VolumeStudySettings{}.span / float(VolumeStudySettings{}.resolution - 1);
  struct Case {
    const char* name;
    bool smoothInterfaces;
    bool vertical;  // E along z; otherwise along the wall, across z
    std::vector<float> spacings;
  };
  const Case cases[] = {
      {"volume average, E along z", false, true, {coarse, fine}},
      {"volume average, E along the wall", false, false, {coarse, standard, fine}},
      {"interface tensors, E along the wall", true, false, {coarse, standard}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> errors;
    for (const float d : c.spacings) {
      SCOPED_TRACE(d);
      const WallProfile wall = builtWall(d, c.smoothInterfaces);
      // Along the normal, in wavelengths: the pulse around 1, the wall at 2, the probe 0.1
      // behind it; a lap of 5 keeps what the wall reflects from coming round before the
      // slab's echoes have died down.
      const double perWavelength = wavelength / d * std::sqrt(2.0);  // in i + j
      const int32_t n = int32_t(std::lround(5.0 * perWavelength));
      const int32_t wallAt = int32_t(std::lround(2.0 * perWavelength));
      const int32_t probeAt = wallAt + int32_t(std::lround(
                                           (0.5 * kWallThicknessM / wavelength + 0.1) * perWavelength));
      const VolumeGrid vacuum = diagonalLattice(n, d, nullptr, 0);
      uint32_t parted = 0;
      const std::vector<VolumeValue> start = forwardPulse(vacuum, wavelength, c.vertical, parted);
      const uint32_t steps = uint32_t(4.6 * wavelength / (kSpeedOfLightMPerNs * double(vacuum.dt)));
      const std::vector<double> with = probeRecord(diagonalLattice(n, d, &wall, wallAt), start,
                                                   parted, steps, probeAt, c.vertical);
      const std::vector<double> without =
          probeRecord(vacuum, start, parted, steps, probeAt, c.vertical);
      const Complex measured =
          spectrumAt(with, vacuum.dt, kCarrierGHz) / spectrumAt(without, vacuum.dt, kCarrierGHz);
      errors.push_back(std::abs(measured - analytic) / std::abs(analytic));
      const double powerError = std::norm(measured) / std::norm(analytic) - 1.0;
      std::printf("%s, %.2f mm cells (%.1f per wavelength in the wall): |T|^2 %+.2f %% from the "
                  "slab's %.4f, |T - slab| / |slab| %.4f\n",
                  c.name, 1e3 * d, wavelength / 2.0 / d, 100.0 * powerError, std::norm(analytic),
                  errors.back());
      EXPECT_LT(std::fabs(powerError), 0.02);
    }
    EXPECT_LT(errors.front(), 0.06);
    std::vector<double> resolutions;
    for (const float d : c.spacings) resolutions.push_back(wavelength / 2.0 / d);
    expectSecondOrder(errors, resolutions);
  }
}

}  // namespace
}  // namespace pelk
