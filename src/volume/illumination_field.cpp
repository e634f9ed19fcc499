#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {
namespace {

using std::numbers::pi;

bool isAxis(int a) { return a >= 0 && a <= 2; }

// The Yee offset, in cells, of component c along axis a: electric samples sit half a cell along
// their own axis, magnetic ones half a cell along the two others.
double yeeOffset(bool electric, int component, int axis) {
  return (axis == component) == electric ? 0.5 : 0.0;
}

// K_a = (2 / d_a) sin(k_a d_a / 2).
std::complex<double> discreteWavenumber(const VolumeGrid& grid, const VolumeIllumination& wave,
                                        int axis) {
  const double d = grid.spacing[axis];
  const std::complex<double> q = wave.wavevector[axis];
  // The real sine of a propagating component costs a fraction of the complex one.
  return q.imag() == 0.0 ? std::complex<double>((2.0 / d) * std::sin(q.real() * (0.5 * d)))
                         : (2.0 / d) * std::sin(q * (0.5 * d));
}

// Component c of (K x E0) / F, which needs only the two other components of K.
std::complex<double> magneticPhasorComponent(const VolumeGrid& grid, const VolumeIllumination& wave,
                                             int c) {
  const int b = (c + 1) % 3, d = (c + 2) % 3;
  const ComplexVector3& e = wave.polarization;
  return (discreteWavenumber(grid, wave, b) * e[d] - discreteWavenumber(grid, wave, d) * e[b]) /
         discreteFrequency(grid, wave.frequency);
}

}  // namespace

double VolumeIllumination::ramp(double timeNs) const {
  if (rampCycles == 0.0) return 1.0;
  const double x = std::clamp(frequency * timeNs / rampCycles, 0.0, 1.0);
  return x * x * x * (10.0 + x * (-15.0 + 6.0 * x));
}

double discreteFrequency(const VolumeGrid& grid, double frequencyGHz) {
  const double cdt = kSpeedOfLightMPerNs * double(grid.dt);
  return 2.0 * std::sin(pi * frequencyGHz * double(grid.dt)) / cdt;
}

ComplexVector3 discreteWavevector(const VolumeGrid& grid, const VolumeIllumination& wave) {
  return {discreteWavenumber(grid, wave, 0), discreteWavenumber(grid, wave, 1),
          discreteWavenumber(grid, wave, 2)};
}

ComplexVector3 illuminationMagneticPhasor(const VolumeGrid& grid, const VolumeIllumination& wave) {
  return {magneticPhasorComponent(grid, wave, 0), magneticPhasorComponent(grid, wave, 1),
          magneticPhasorComponent(grid, wave, 2)};
}

ComplexVector3 gridIlluminationMagneticPhasor(const VolumeGrid& grid) {
  return illuminationMagneticPhasor(grid, grid.illumination);
}

double illuminationField(const VolumeGrid& grid, const VolumeIllumination& wave,
                         const VolumeCellIndex& cell, bool electric, int component, double timeNs) {
  if (!isAxis(component)) throw std::invalid_argument("Invalid incident field component");
  // k . p with p in metres from the phase reference.
  std::complex<double> phase = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double reference = !wave.closed && a == wave.axis ? wave.sheetPosition : 0.0;
    const double p =
        (double(cell[a]) + yeeOffset(electric, component, a) - reference) * double(grid.spacing[a]);
    phase += wave.wavevector[a] * p;
  }
  const std::complex<double> phasor =
      electric ? wave.polarization[component] : magneticPhasorComponent(grid, wave, component);
  // exp(i (2 pi f t - k . p)) with a complex k: the imaginary part of k . p is a growth.
  const double angle = 2.0 * pi * wave.frequency * timeNs - phase.real();
  const double growth = phase.imag() == 0.0 ? 1.0 : std::exp(phase.imag());
  return growth * (phasor.real() * std::cos(angle) - phasor.imag() * std::sin(angle)) *
         wave.ramp(timeNs);
}

double incidentField(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric,
                     int component, double timeNs) {
  if (!grid.illuminationEnabled) return 0.0;
  double sum = illuminationField(grid, grid.illumination, cell, electric, component, timeNs);
  for (const VolumeIllumination& wave : grid.compositeWaves)
    sum += illuminationField(grid, wave, cell, electric, component, timeNs);
  return sum;
}

bool isTotalFieldPosition(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric,
                          int component) {
  const VolumeIllumination& wave = grid.illumination;
  if (!wave.closed) {
    if (!isAxis(wave.axis)) return false;
    return double(cell[wave.axis]) + yeeOffset(electric, component, wave.axis) > wave.sheetPosition;
  }
  for (int a = 0; a < 3; ++a) {
    const double p = double(cell[a]) + yeeOffset(electric, component, a);
    if (!(p > wave.boxLow[a] && p < wave.boxHigh[a])) return false;
  }
  return true;
}

double tfsfCorrection(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric,
                      int component, int axis, int otherComponent, double timeNs) {
  if (!isAxis(component) || !isAxis(axis) || !isAxis(otherComponent))
    throw std::invalid_argument("Invalid incident field component");
  if (!grid.illuminationEnabled) return 0.0;
  const VolumeIllumination& wave = grid.illumination;
  if (!wave.closed && axis != wave.axis) return 0.0;
  // Every sample involved lies within [cell - 1, cell + 1.5] on each axis: most cells of a grid
  // see no face within that span and need no look at the samples.
  if (wave.closed) {
    bool inside = true;
    for (int b = 0; b < 3; ++b) {
      const double low = double(cell[b]) - 1.0, high = double(cell[b]) + 1.5;
      if (high < wave.boxLow[b] || low > wave.boxHigh[b]) return 0.0;
      inside = inside && low > wave.boxLow[b] && high < wave.boxHigh[b];
    }
    if (inside) return 0.0;
  } else {
    const double at = double(cell[axis]);
    if (at + 1.5 < wave.sheetPosition || at - 1.0 > wave.sheetPosition) return 0.0;
  }
  // An electric curl differences the magnetic samples at the cell and one cell below; a magnetic
  // curl the electric samples one cell above and at the cell.
  VolumeCellIndex shifted = cell;
  shifted[axis] += electric ? -1 : 1;
  const bool other = !electric;
  const int side = isTotalFieldPosition(grid, cell, electric, component);
  const int sideHere = isTotalFieldPosition(grid, cell, other, otherComponent);
  const int sideShifted = isTotalFieldPosition(grid, shifted, other, otherComponent);
  if (sideHere == side && sideShifted == side) return 0.0;
  double here = 0.0, there = 0.0;
  if (sideHere != side)
    here = incidentField(grid, cell, other, otherComponent, timeNs) * double(side - sideHere);
  if (sideShifted != side)
    there =
        incidentField(grid, shifted, other, otherComponent, timeNs) * double(side - sideShifted);
  const double term = (here - there) / double(grid.spacing[axis]);
  return electric ? term : -term;
}

}  // namespace pelk
