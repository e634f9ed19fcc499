#pragma once
#include <array>
#include <complex>
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

using ComplexVector3 = std::array<std::complex<double>, 3>;
using VolumeCellIndex = std::array<int32_t, 3>;

// A closed plane wave through the total-field box, travelling along `direction` at the grid's
// numerical phase velocity; its electric phasor is `polarization` made transverse, at its norm.
// Throws std::invalid_argument.
VolumeIllumination makeClosedIllumination(const VolumeGrid& grid,
                                          const std::array<double, 3>& direction,
                                          const ComplexVector3& polarization, double frequencyGHz);

// The total-field box of the studies' waves, three cells further in on each face than the closed
// builder's, and their turn-on over 16 carrier cycles.
constexpr double kStudyBoxLowCells = 7.25;
constexpr double kStudyBoxHighCells = 8.75;
constexpr double kStudyRampCycles = 16.0;
// Places `wave`'s box at the study inset in `grid` and sets its ramp.
void placeStudyBox(const VolumeGrid& grid, VolumeIllumination& wave);

// A closed wave that decays along `decayAxis` toward `side` (+1 or -1), with the real transverse
// wavevector `wavevector` (rad/m, zero on the decay axis). Its phasor at `centreM` is
// `polarization` made transverse, at its norm. Throws std::invalid_argument, and
// std::runtime_error from the final check of the wave.
VolumeIllumination makeEvanescentIllumination(const VolumeGrid& grid, int32_t decayAxis,
                                              const std::array<double, 3>& wavevector,
                                              const ComplexVector3& polarization,
                                              double frequencyGHz,
                                              const std::array<double, 3>& centreM, int32_t side);

// A closed plane wave of elliptical polarization: major axis along `referenceAxis` made
// transverse, ellipticity angle in degrees (0 linear, +-45 circular), amplitude and phase in
// degrees. Throws std::invalid_argument.
VolumeIllumination makeEllipticalIllumination(const VolumeGrid& grid,
                                              const std::array<double, 3>& direction,
                                              const std::array<double, 3>& referenceAxis,
                                              double frequencyGHz, double ellipticityDeg,
                                              double amplitude, double phaseDeg);

// The wavevector the Yee differences see, K_a = (2 / d_a) sin(k_a d_a / 2).
ComplexVector3 discreteWavevector(const VolumeGrid& grid, const VolumeIllumination& wave);
// The frequency the leapfrog in time sees, 2 sin(pi f dt) / (c dt), in rad/m.
double discreteFrequency(const VolumeGrid& grid, double frequencyGHz);
// (K x E0) / F: the magnetic phasor in the units of the electric field.
ComplexVector3 illuminationMagneticPhasor(const VolumeGrid& grid, const VolumeIllumination& wave);
ComplexVector3 gridIlluminationMagneticPhasor(const VolumeGrid& grid);

// The real incident field of one wave, component `component` of the electric (or magnetic) Yee
// sample of `cell`, at `timeNs`.
double illuminationField(const VolumeGrid& grid, const VolumeIllumination& wave,
                         const VolumeCellIndex& cell, bool electric, int component, double timeNs);
// The sum over the primary and every further wave; 0 while the illumination is off.
double incidentField(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric,
                     int component, double timeNs);

// The Yee sample lies in the total-field region of the grid's primary wave.
bool isTotalFieldPosition(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric,
                          int component);

// The term to add to the difference along `axis` of component `otherComponent` of the other field
// in the update of component `component` of the electric (or magnetic) field of `cell`, so that
// a difference across the injection surface becomes a consistent total-field or scattered-field
// difference. 0 away from the surface.
double tfsfCorrection(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric,
                      int component, int axis, int otherComponent, double timeNs);

}  // namespace pelk
