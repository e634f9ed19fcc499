#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <memory>
#include <span>
#include <vector>

#include "platform/worker_pool_handle.hpp"
#include "studies/surface_quadrature.hpp"

// The field outside a closed surface from the fields sampled on it: the tangential H radiates as
// an electric surface current, the tangential E as a magnetic one, both into free space.
// Wavelengths in m; phasors as VolumePhasor, so an outgoing wave carries exp(-i k r).
namespace pelk {

// A stored two-channel capture: 0 a reference surface, 1 the same box more finely cut, 2 a box
// strictly inside surface 1 with its subdivisions. Each channel holds one field vector per surface.
struct ExteriorFieldSet {
  std::array<VolumeSurface, 3> surfaces{};
  std::array<std::vector<VolumePhasor>, 3> channel0;
  std::array<std::vector<VolumePhasor>, 3> channel1;
};

constexpr double kExteriorAuditTolerance = 0.005;

// The field at a receiver with the relative differences of the two self-checks.
struct ExteriorPlacementAudit {
  VolumePhasor field;                          // projected from surface 1
  std::array<double, 2> quadratureErrors{};    // electric, magnetic: surface 0 against 1
  std::array<double, 2> placementErrors{};     // electric, magnetic: surface 2 against 1
  bool passed = false;                         // all four at most 0.005
};

// E and scaled H at an exterior point, with the complete free-space dyadic Green's function. The
// receiver must be at least two cell edges away from the box. Throws std::runtime_error.
VolumePhasor exteriorReceiverField(const VolumeSurface& surface,
                                   const std::vector<VolumePhasor>& phasors, double wavelength,
                                   const glm::dvec3& receiver);

// exteriorReceiverField at every receiver, each value the same as a single call's; the receivers
// are shared out over the pool. A refusal is that of the first refused receiver.
std::vector<VolumePhasor> exteriorReceiverFields(const VolumeSurface& surface,
                                                 const std::vector<VolumePhasor>& phasors,
                                                 double wavelength,
                                                 std::span<const glm::dvec3> receivers,
                                                 WorkerPool& pool = sharedWorkerPool());

// The far-field pattern F (V) in `direction` (any non-zero length) about `phaseCenter`: at distance
// r the field is F exp(-i k r) / r. The magnetic vector is d x F. Throws std::invalid_argument for
// bad arguments, std::runtime_error for a non-finite result.
VolumePhasor projectFarField(const VolumeSurface& surface, const std::vector<VolumePhasor>& phasors,
                             double wavelength, glm::dvec3 direction, glm::dvec3 phaseCenter);

// projectFarField in every direction, each value the same as a single call's; the directions are
// shared out over the pool. A refusal is that of the first refused direction.
std::vector<VolumePhasor> projectFarFields(const VolumeSurface& surface,
                                           const std::vector<VolumePhasor>& phasors,
                                           double wavelength,
                                           std::span<const glm::dvec3> directions,
                                           glm::dvec3 phaseCenter,
                                           WorkerPool& pool = sharedWorkerPool());

// The field of weight0 x channel 0 + weight1 x channel 1 at an exterior receiver, from surface 1,
// checked against surface 0 (quadrature) and surface 2 (placement).
ExteriorPlacementAudit exteriorPlacementAudit(const ExteriorFieldSet& set, double wavelength,
                                              std::complex<double> weight0,
                                              std::complex<double> weight1,
                                              const glm::dvec3& receiver);

// One surface's equivalent currents, cell by cell.
struct ExteriorSurfaceCurrents;

// The currents of weight0 x channel 0 + weight1 x channel 1 on each surface of a set, checked and
// built once for the projections to many receivers. Copies share the currents.
struct ExteriorCurrentSet {
  std::array<VolumeSurface, 3> surfaces{};
  std::array<std::shared_ptr<const ExteriorSurfaceCurrents>, 3> currents;
};

// Throws std::invalid_argument for nonfinite weights, surfaces that are no reference, finer and
// inward triple, or fields that do not match their surfaces.
ExteriorCurrentSet exteriorCurrentSet(const ExteriorFieldSet& set, std::complex<double> weight0,
                                      std::complex<double> weight1);

// exteriorPlacementAudit of the set's fields and weights, to the same bits.
ExteriorPlacementAudit exteriorPlacementAudit(const ExteriorCurrentSet& set, double wavelength,
                                              const glm::dvec3& receiver);

// exteriorReceiverField of surface `k` (0..2) of the set, to the same bits.
VolumePhasor exteriorReceiverField(const ExteriorCurrentSet& set, int k, double wavelength,
                                   const glm::dvec3& receiver);

}  // namespace pelk
