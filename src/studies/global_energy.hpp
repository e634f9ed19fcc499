#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <vector>

#include "studies/surface_quadrature.hpp"

// The energy audit of a settled harmonic field: what the sources deliver must leave through the
// surfaces or be absorbed inside, whatever the sampling or the placement of the surface.
namespace pelk {

// One contributor's field (a source group, a region, a channel) on the three audit surfaces, in
// surface order, each vector in the cell order of that surface's quadrature.
struct SurfaceContribution {
  std::array<std::vector<VolumePhasor>, 3> fields;
};

constexpr std::size_t kMaxGlobalContributions = 64;
constexpr double kGlobalBalanceTolerance = 0.02;
constexpr double kGlobalSpreadTolerance = 0.005;

struct GlobalEnergyInput {
  // 0 the reference surface, 1 the same box with twice its subdivisions, 2 a box strictly inside
  // or strictly outside surface 1 on every axis.
  std::array<VolumeSurface, 3> surfaces{};
  std::vector<SurfaceContribution> contributions;  // 1..64, added phasor by phasor
  glm::dvec3 supportLow{0.0, 0.0, 0.0};   // m: every source and material cell lies inside
  glm::dvec3 supportHigh{0.0, 0.0, 0.0};  // m
  double sourceWork = 0.0;   // W, from the currents and fields at the sources
  double passiveLoss = 0.0;  // W absorbed by the passive materials
};

struct GlobalEnergyResult {
  std::array<double, 3> powers{};  // W outward through surfaces 0, 1, 2
  double balance = 0.0;            // |P1 + loss - work| / work
  double quadratureSpread = 0.0;   // |P1 - P0| / work
  double placementSpread = 0.0;    // |P1 - P2| / work
  bool passed = false;
};

// Throws std::invalid_argument for an input that cannot prove anything, std::overflow_error when a
// power is not finite; a failed pass flag is a result.
GlobalEnergyResult globalEnergyFromSurfaces(const GlobalEnergyInput& input);
// The same audit of powers already integrated over the three surfaces, as a solver's lattice flux
// gives them: the same checks of the surfaces, the support, the work and the loss (the
// contributions are not read), then the same figures.
GlobalEnergyResult globalEnergyFromPowers(const GlobalEnergyInput& input,
                                          const std::array<double, 3>& powers);

}  // namespace pelk
