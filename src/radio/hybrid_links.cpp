/*
 * Prepares a project for hybrid links, in which named walls are left out of the ordinary wall
 * model, and carries a complex field through the remaining walls along one straight segment.
 * makeHybridProject records the left-out walls in the primary source's local region, and
 * wallTransmission reads that source to skip them. Input that breaks a rule throws before any
 * field is carried.
 */
#include "radio/hybrid_links.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "materials/layer_stack.hpp"
#include "materials/material_polygons.hpp"
#include "model/validation.hpp"
#include "radio/link_budget.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {
namespace {

// Widened from the float nearest 0.7, which lies slightly below it, so a carrier that was stored
// as 0.7f still passes.
constexpr double kMinCarrierGHz = static_cast<double>(0.7f);
constexpr double kMaxCarrierGHz = 7.0;
constexpr double kMaxCoordinateM = 1000.0;
constexpr double kMinSegmentM = 1e-6;
// Relative to the field's magnitude, so weak and strong fields are judged alike.
constexpr double kTransverseTolerance = 1e-7;
constexpr double kEndpointHalfSideM = 1e-9;

bool finite(std::complex<double> z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

std::complex<double> along(const glm::dvec3& d, const ComplexVector& e) {
  return d.x * e[0] + d.y * e[1] + d.z * e[2];
}

// Separating-axis test of a convex quadrilateral against the square of half-side h around p.
bool squareTouchesPolygon(const MaterialPolygon& polygon, glm::dvec2 p, double h) {
  // Tells whether the shadows of polygon and square on the axis are apart. The axis needs no unit
  // length, as both shadows scale with it. The comparisons are strict, so mere contact counts as
  // touching.
  auto separated = [&](glm::dvec2 axis) {
    double lo = INFINITY;
    double hi = -INFINITY;
    for (const glm::dvec2& c : polygon.corners) {
      const double s = c.x * axis.x + c.y * axis.y;
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    const double centre = p.x * axis.x + p.y * axis.y;
    const double reach = h * (std::fabs(axis.x) + std::fabs(axis.y));
    return hi < centre - reach || lo > centre + reach;
  };
  // The square's own two axes come first, then the normal of each polygon side. One separating
  // axis is enough to rule out contact.
  if (separated({1.0, 0.0}) || separated({0.0, 1.0})) return false;
  for (int k = 0; k < 4; ++k) {
    const glm::dvec2 edge = polygon.corners[(k + 1) % 4] - polygon.corners[k];
    if (separated({-edge.y, edge.x})) return false;
  }
  return true;
}

}  // namespace

Project makeHybridProject(const Project& project, double carrierGHz,
                          const std::vector<std::string>& excludedWalls) {
  Project hybrid = project;
  validateProjectRecords(project);
  if (!std::isfinite(carrierGHz) || carrierGHz < kMinCarrierGHz || carrierGHz > kMaxCarrierGHz) {
    throw std::invalid_argument("Invalid wall transmission carrier");
  }
  auto region = std::make_shared<HybridRegion>();
  for (const std::string& id : excludedWalls) {
    const bool listed =
        std::find(region->walls.begin(), region->walls.end(), id) != region->walls.end();
    const bool known = std::any_of(project.walls.begin(), project.walls.end(),
                                   [&](const Wall& w) { return w.id == id; });
    // Each id must name an existing wall and appear once.
    if (listed || !known) throw std::invalid_argument("Unknown or duplicate excluded wall");
    region->walls.push_back(id);
  }
  // Only the walls that stay in the model are checked; an excluded wall may have directional
  // layers.
  for (const Wall& wall : project.walls) {
    if (std::find(region->walls.begin(), region->walls.end(), wall.id) != region->walls.end()) {
      continue;
    }
    if (std::any_of(wall.layers.begin(), wall.layers.end(), isDirectionalLayer)) {
      throw std::invalid_argument("Directional exterior walls require tensor transmission");
    }
  }
  hybrid.primarySource.frequency = static_cast<float>(carrierGHz);
  hybrid.primarySource.localRegion = std::move(region);
  hybrid.polarizedAntennas = true;
  hybrid.coherentPaths = true;
  hybrid.rfClutter = false;
  return hybrid;
}

ComplexVector wallTransmission(const Project& project, const glm::dvec3& from, const glm::dvec3& to,
                               const ComplexVector& field) {
  for (int k = 0; k < 3; ++k) {
    const bool inRange = std::isfinite(from[k]) && std::isfinite(to[k]) &&
                         std::fabs(from[k]) <= kMaxCoordinateM &&
                         std::fabs(to[k]) <= kMaxCoordinateM;
    if (!inRange) throw std::invalid_argument("Wall transmission endpoints are out of range");
    if (!finite(field[k])) throw std::invalid_argument("Nonfinite wall transmission input");
  }
  glm::dvec3 d = to - from;
  const double length = std::hypot(d.x, d.y, d.z);
  if (length < kMinSegmentM) {
    throw std::invalid_argument("Wall transmission needs distinct endpoints");
  }
  d /= length;
  const double magnitude = std::hypot(std::abs(field[0]), std::abs(field[1]), std::abs(field[2]));
  // Finite components can still have an infinite norm, which would spoil the scaling below.
  if (!std::isfinite(magnitude)) throw std::overflow_error("Wall transmission input overflow");
  if (std::abs(along(d, field)) > kTransverseTolerance * magnitude) {
    throw std::invalid_argument("Wall transmission input must be transverse");
  }

  const Source& source = project.primarySource;
  for (const Wall& wall : project.walls) {
    // An excluded wall carries no material here, so an endpoint may lie inside it.
    if (excludesWall(source, wall)) continue;
    for (const glm::dvec3& end : {from, to}) {
      if (!(end.z >= 0.0 && end.z <= wall.height)) continue;
      for (const MaterialPolygon& polygon :
           wallMaterialPolygons(project, wall, static_cast<float>(end.z))) {
        if (squareTouchesPolygon(polygon, {end.x, end.y}, kEndpointHalfSideM)) {
          throw std::invalid_argument("Wall transmission endpoint lies in material");
        }
      }
    }
  }
  // Comes after the endpoint checks, so a zero field with an endpoint in material still throws.
  if (magnitude == 0.0) return ComplexVector{};

  RadioField unit;
  for (int k = 0; k < 3; ++k) {
    // Scaled to unit magnitude in double before narrowing to float, so that the strength of the
    // field cannot overflow or vanish in single precision.
    const std::complex<double> v = field[k] / magnitude;
    unit[k] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
  }
  const RadioField carried = fieldThroughWalls(project, unit, glm::vec3(from), glm::vec3(to), -1);
  ComplexVector f;
  for (int k = 0; k < 3; ++k) f[k] = {carried[k].real(), carried[k].imag()};
  // The carried field may have gained a small part along the ray, so that part is taken out. With
  // d = (1, 0, 0) and f = (0.001, 0.5, 0), (0, 0.5, 0) remains, which is then scaled back by the
  // magnitude.
  const std::complex<double> radial = along(d, f);
  ComplexVector out;
  for (int k = 0; k < 3; ++k) {
    out[k] = (f[k] - d[k] * radial) * magnitude;
    if (!finite(out[k])) throw std::overflow_error("Wall transmission result overflow");
  }
  return out;
}

}  // namespace pelk
