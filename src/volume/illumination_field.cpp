#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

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

}  // namespace

double VolumeIllumination::ramp(double timeNs) const {
  if (rampCycles == 0.0) return 1.0;
  const double x = std::clamp(frequency * timeNs / rampCycles, 0.0, 1.0);
  return x * x * x * (10.0 + x * (-15.0 + 6.0 * x));
}

double discreteFrequency(const VolumeGrid& grid, double frequencyGHz) {
  const double cdt = kVolumeLightMPerNs * double(grid.dt);
  return 2.0 * std::sin(pi * frequencyGHz * double(grid.dt)) / cdt;
}

ComplexVector3 discreteWavevector(const VolumeGrid& grid, const VolumeIllumination& wave) {
  ComplexVector3 k{};
  for (int a = 0; a < 3; ++a) {
    const double d = grid.spacing[a];
    k[a] = (2.0 / d) * std::sin(wave.wavevector[a] * (0.5 * d));
  }
  return k;
}

ComplexVector3 illuminationMagneticPhasor(const VolumeGrid& grid, const VolumeIllumination& wave) {
  const ComplexVector3 k = discreteWavevector(grid, wave);
  const ComplexVector3& e = wave.polarization;
  const double f = discreteFrequency(grid, wave.frequency);
  return {(k[1] * e[2] - k[2] * e[1]) / f, (k[2] * e[0] - k[0] * e[2]) / f,
          (k[0] * e[1] - k[1] * e[0]) / f};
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
    const double p = (double(cell[a]) + yeeOffset(electric, component, a) - reference) *
                     double(grid.spacing[a]);
    phase += wave.wavevector[a] * p;
  }
  const std::complex<double> phasor =
      electric ? wave.polarization[component]
               : illuminationMagneticPhasor(grid, wave)[component];
  // exp(i (2 pi f t - k . p)) with a complex k: the imaginary part of k . p is a growth.
  const double angle = 2.0 * pi * wave.frequency * timeNs - phase.real();
  const double growth = std::exp(phase.imag());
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
    return double(cell[wave.axis]) + yeeOffset(electric, component, wave.axis) >
           wave.sheetPosition;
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
  if (!grid.illumination.closed && axis != grid.illumination.axis) return 0.0;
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
