#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "studies/surface_quadrature.hpp"
#include "studies/wavefront_fit_result.hpp"
#include "volume/volume_grid.hpp"

// A curved incident field (an emitter's near field, the field other regions radiate) replaced by
// a few discrete plane waves at one carrier, some of them decaying, whose sum matches it inside a
// support box around the material; the grid injects them through its closed total-field box.
// Points are grid-local metres from the grid's first node, frequencies in GHz.
namespace pelk {

// The target field at a grid-local point.
using WavefrontTarget = std::function<VolumePhasor(const glm::dvec3&)>;

constexpr double kWavefrontErrorLimit = 0.005;
constexpr double kMaxWavefrontAmplification = 10000.0;
constexpr int kWavefrontVerificationCorners = 7;
constexpr int kWavefrontVerificationCentres = 6;

// n^3 points of the box, z outermost, then y, then x: fraction j / (n - 1) on the corner
// lattice, (j + 0.5) / n on the cell-centred one.
std::vector<glm::dvec3> wavefrontSamplePoints(const glm::dvec3& low, const glm::dvec3& high, int n,
                                              bool cellCentred);

// Fits `field` over the support box with 8 plane waves about `direction`, or 32 when any flag is
// set: `evanescent` adds decaying near-field sets, `dense` samples 5 points a side instead of 3
// and adds the sphere and two-hemisphere sets. The result may be unresolved. The callback runs on
// the shared pool's threads, several calls at once, first at the sample points, then at the 559
// verification points; its first exception in point order leaves the fit. Throws std::invalid_argument for bad input or a non-finite target,
// std::runtime_error "No numerically stable wavefront expansion".
VolumeWavefrontFit fitVolumeWavefront(const VolumeGrid& grid, double frequencyGHz,
                                      glm::dvec3 direction, glm::dvec3 supportMin,
                                      glm::dvec3 supportMax, WavefrontTarget field, bool evanescent,
                                      bool wide, bool dense);

// E = sum p_b exp(-i k_b . x) and H = sum h_b exp(-i k_b . x) over the fitted components, h_b
// the grid's magnetic phasor of the wave. Throws std::invalid_argument.
VolumePhasor wavefrontField(const VolumeGrid& grid, const VolumeWavefrontFit& fit,
                            const glm::dvec3& point);

// Installs a resolved fit made for this grid as its incident field: the first component as the
// primary wave, the others as composite waves. Every material cell needs one cell of the support
// on each side. Throws std::invalid_argument; on a failed final check the grid is left without
// illumination.
void applyVolumeWavefront(VolumeGrid& grid, const VolumeWavefrontFit& fit);

}  // namespace pelk
