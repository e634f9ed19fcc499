#pragma once
#include <array>
#include <complex>
#include <glm/vec3.hpp>
#include <vector>

#include "radio/diffraction.hpp"
#include "studies/surface_quadrature.hpp"

// The far-field response of a scatterer to any incident polarization in the span of two measured
// incident channels, one 3 x 3 complex matrix per observation direction.
namespace pelk {

constexpr std::size_t kMaxScatteringDirections = 4096;

using ComplexMatrix3 = std::array<std::array<std::complex<double>, 3>, 3>;

struct ScatteringMatrices {
  glm::dvec3 direction{0.0, 0.0, 0.0};  // incident, unit
  glm::dvec3 phaseCenter{0.0, 0.0, 0.0};
  double wavelength = 0.0;  // m
  double condition = 0.0;   // of the two incident channels
  std::vector<glm::dvec3> directions;
  // Entry (m, j) maps incident component j to scattered far-field component m.
  std::vector<ComplexMatrix3> matrices;
};

// a x b and d . v for a real vector and a complex one.
ComplexVector crossReal(const glm::dvec3& a, const ComplexVector& b);
std::complex<double> dotReal(const glm::dvec3& d, const ComplexVector& v);
// d / |d|; throws std::invalid_argument "Invalid scattering direction" for a norm below 1e-12 or
// not finite.
glm::dvec3 unitScatteringDirection(const glm::dvec3& d);

// The Euclidean norm. Throws std::invalid_argument for a non-finite input or norm.
double fieldMagnitude(const ComplexVector& v);
// |v . d| for a unit d; throws std::invalid_argument when it exceeds 1e-8 |v|.
double checkTransverse(const ComplexVector& v, const glm::dvec3& direction);

// Far fields (electric then scaled magnetic) per direction for channel 0 and 1 measured under
// the polarizations (amplitude included). Throws std::invalid_argument for bad inputs or singular
// channels, std::runtime_error for an overflowing response.
ScatteringMatrices solveScatteringMatrices(double wavelength, const glm::dvec3& phaseCenter,
                                           const glm::dvec3& direction,
                                           const std::array<ComplexVector, 2>& polarizations,
                                           std::vector<glm::dvec3> directions,
                                           const std::array<std::vector<VolumePhasor>, 2>& fields);

}  // namespace pelk
