#pragma once
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/physical_constants.hpp"
#include "radio/diffraction.hpp"

// The closed box surfaces on which the local-volume studies read their fields, and the power that
// crosses them. Time dependence exp(+i omega t): an outgoing wave carries exp(-i k r).
namespace pelk {

// The field at one point: E in V/m and H multiplied by the free-space impedance, also in V/m, so
// that a plane wave in vacuum has equal magnitudes.
struct VolumePhasor {
  ComplexVector electric{};
  ComplexVector magnetic{};
};

// All twelve numbers are finite.
bool isFinitePhasor(const VolumePhasor& p);

// The time-averaged Poynting vector of the complex fields E and H, W/m2, with H in the units of E
// (multiplied by the free-space impedance): Re(E x conj(H)) / (2 Z0).
glm::dvec3 meanPoyntingFlux(const ComplexVector& e, const ComplexVector& h);

// One midpoint cell of a surface: its centre (m), outward unit normal and area (m2).
struct SurfaceCell {
  glm::dvec3 position{0.0, 0.0, 0.0};
  glm::dvec3 normal{0.0, 0.0, 0.0};
  double area = 0.0;
};

constexpr int32_t kMinSurfaceSubdivisions = 4;
constexpr int32_t kMaxSurfaceSubdivisions = 104;

// A closed axis-aligned box cut into n x n cells on each face.
struct VolumeSurface {
  glm::dvec3 low{0.0, 0.0, 0.0};   // m
  glm::dvec3 high{0.0, 0.0, 0.0};  // m
  int32_t subdivisions = 16;       // n, 4..104

  // The 6 n^2 cells, faces in the order -x, +x, -y, +y, -z, +z; on the face of axis a the cells
  // run along u = a + 1 fastest, then along v = a + 2 (mod 3). Sampled fields are passed back in
  // this order. Throws std::runtime_error for a bad n or bad bounds.
  std::vector<SurfaceCell> quadrature() const;
};

// Throws std::runtime_error unless there are `cellCount` phasors, every number finite.
void checkSurfaceFields(const std::vector<VolumePhasor>& phasors, std::size_t cellCount);

// Time-averaged power through the surface outward, W: the sum over cells of
// area n . Re(E x conj(H)) / (2 Z0), in cell order.
double surfacePower(const VolumeSurface& surface, const std::vector<VolumePhasor>& phasors);

}  // namespace pelk
