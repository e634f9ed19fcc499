#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstddef>
#include <optional>
#include <string>

#include "volume/illumination.hpp"

// Frozen returns of the building outside a local region: the far field that leaves the region in
// one direction comes back, delayed, spread and reflected, as a plane wave from another direction.
// Frequencies in GHz, lengths in m, time dependence exp(+i omega t) (a delay over L is exp(-i k
// L)).
namespace pelk {

using ComplexMatrix3 = std::array<ComplexVector3, 3>;  // row-major

struct ExteriorReturnPath {
  std::string label;          // the reflector or edge, for messages and display
  glm::dvec3 departure{0.0};  // unit: where the outgoing far field leaves, from the centre
  glm::dvec3 arrival{0.0};    // unit: travel direction of the returned wave
  // Entry (r, j): component r of the returned field at the centre (V/m) for a unit radius-scaled
  // far field (V) along axis j. Holds the spreading 1/L and the delay of the unfolded path.
  ComplexMatrix3 transfer{};
  double length = 0.0;     // unfolded length L
  double firstLeg = 0.0;   // centre to the reflection or diffraction point
  double secondLeg = 0.0;  // back to the centre
};

constexpr std::size_t kMaxExteriorReturnPaths = 8;

// Column `axis` of I - u u^T: the unit field along that axis without its part along unit u.
ComplexVector3 transverseAxis(const glm::dvec3& u, int axis);

// 2 pi f / c in rad/m.
double feedbackWavenumber(double frequencyGHz);

// Throws std::invalid_argument "Invalid feedback direction" for a norm that is not finite or
// below 1e-12.
glm::dvec3 unitFeedbackDirection(const glm::dvec3& v);

// The return of a plane at length / 2 hit at normal incidence, with the complex reflection
// coefficient `reflection` (|reflection| at most 1). Throws std::invalid_argument.
ExteriorReturnPath passiveNormalReflection(const glm::dvec3& direction, double length,
                                           double frequencyGHz, std::complex<double> reflection,
                                           std::string label);

// The return from the horizontal edge a-b of a perfectly conducting screen (world points); empty
// when the edge diffracts nothing back toward the centre (too close, centre in the screen's
// plane, or k L below 3). Throws std::invalid_argument.
std::optional<ExteriorReturnPath> edgeReturnPath(const glm::dvec3& centre,
                                                 const glm::dvec3& edgeStart,
                                                 const glm::dvec3& edgeEnd, double frequencyGHz,
                                                 std::string label);

// Throws std::invalid_argument when the path cannot serve a local region whose far zone starts
// at `farDistance`: non-unit directions, a leg inside the far-field distance, a transfer that
// amplifies or that is not transverse on both legs.
void validateReturnPath(const ExteriorReturnPath& path, double farDistance);

// transfer x outgoing.
ComplexVector3 applyReturnTransfer(const ExteriorReturnPath& path, const ComplexVector3& outgoing);

}  // namespace pelk
