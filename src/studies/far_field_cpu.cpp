/*
 * Checks and normalises the inputs of a far-field projection, then hands them to the shared
 * projection routine. checkedFarFieldInput must run first, because the projection takes its
 * directions from that result.
 */
#include "studies/far_field_cpu.hpp"

#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>

#include "studies/surface_projection.hpp"

namespace pelk {

// A finite double above about 3.4e38 has no finite single-precision value, so the test follows the
// conversion.
float farFieldFloat(double v) {
  const float f = float(v);
  if (!std::isfinite(f)) throw std::invalid_argument("Far-field input exceeds GPU precision range");
  return f;
}

FarFieldInput checkedFarFieldInput(const VolumeSurface& surface,
                                   const std::vector<VolumePhasor>& fields, double wavelength,
                                   std::span<const glm::dvec3> directions,
                                   const glm::dvec3& phaseCenter) {
  FarFieldInput in;
  in.cells = surface.quadrature();
  if (fields.size() != in.cells.size() || directions.empty() ||
      directions.size() > kMaxFarFieldDirections || !std::isfinite(wavelength) ||
      !(wavelength > 0.0))
    throw std::invalid_argument("Invalid GPU far-field dimensions or wavelength");
  in.wavenumber = farFieldFloat(2.0 * M_PI / wavelength);
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(phaseCenter[a]))
      throw std::invalid_argument("Invalid far-field phase center");
  for (const SurfaceCell& c : in.cells)
    for (int a = 0; a < 3; ++a) {
      // Single precision must hold each offset and a bound on its phase. The factor 3 covers the
      // sum over three axes, as no component of a unit direction exceeds 1.
      const double p = c.position[a] - phaseCenter[a];
      farFieldFloat(p);
      farFieldFloat(std::fabs(p) * double(in.wavenumber) * 3.0);
    }
  in.directions.reserve(directions.size());
  for (const glm::dvec3& d : directions) {
    // Checked before the division: a zero vector has no direction. The vector (0,0,2) is stored as
    // (0,0,1).
    const double length = glm::length(d);
    if (!std::isfinite(length) || length < 1e-12)
      throw std::invalid_argument("Invalid GPU far-field direction");
    in.directions.push_back(d / length);
  }
  return in;
}

std::vector<VolumePhasor> projectFarFieldsOnCpu(const VolumeSurface& surface,
                                                const std::vector<VolumePhasor>& fields,
                                                double wavelength, const FarFieldInput& in,
                                                const glm::dvec3& phaseCenter) {
  // Takes only the directions from the checked input and passes on the wavelength in double
  // precision, not the single-precision wavenumber.
  return projectFarFields(surface, fields, wavelength, in.directions, phaseCenter);
}

}  // namespace pelk
