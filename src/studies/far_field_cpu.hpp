#pragma once
// The far-field transform's CPU engine, and the inputs that both of its engines refuse alike
// (solver/far_field_transform.hpp holds the engine attached).
#include <glm/vec3.hpp>

#include <cstddef>
#include <span>
#include <vector>

#include "studies/surface_quadrature.hpp"

namespace pelk {

constexpr size_t kMaxFarFieldDirections = 32768;

// A projection as both engines take it: the surface's quadrature cells, the directions
// normalised and the wavenumber in single precision.
struct FarFieldInput {
  std::vector<SurfaceCell> cells;
  std::vector<glm::dvec3> directions;
  float wavenumber = 0.0f;
};

// `v` in single precision. Throws std::invalid_argument when it is not finite there.
float farFieldFloat(double v);

// Refuses, with std::invalid_argument, fields that do not match the surface's cells, no
// directions or more than 32768, a direction shorter than 1e-12, a wavelength that is not
// finite and positive, a phase centre that is not finite, and a wavenumber or a cell's phase
// beyond single precision.
FarFieldInput checkedFarFieldInput(const VolumeSurface& surface,
                                   const std::vector<VolumePhasor>& fields, double wavelength,
                                   std::span<const glm::dvec3> directions,
                                   const glm::dvec3& phaseCenter);

// Per checked direction the far-field pattern E about the phase centre and r x E, projected on
// the worker pool.
std::vector<VolumePhasor> projectFarFieldsOnCpu(const VolumeSurface& surface,
                                                const std::vector<VolumePhasor>& fields,
                                                double wavelength, const FarFieldInput& in,
                                                const glm::dvec3& phaseCenter);

}  // namespace pelk
