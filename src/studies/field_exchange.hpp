#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <glm/vec3.hpp>
#include <stop_token>
#include <vector>

#include "model/elements.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/global_energy.hpp"
#include "studies/surface_projection.hpp"
#include "studies/wavefront_fit.hpp"

// The coupled field of a transmitter and the scattered fields of one to seven solved regions:
// the transmitter is an ideal dipole in free space, each region radiates from its captured
// surfaces. Serves the incident fit of a further region, the field anywhere outside the regions
// and the energy audit of the whole system. World coordinates in m unless stated.
namespace pelk {

constexpr std::size_t kMaxExchangeCaptures = 7;

struct VolumeFieldExchange {
  Source transmitter;
  std::vector<VolumeExchangeCapture> captures;
  // Each capture's weighted surface currents, built by makeExchangeCaptureSet: a changed capture
  // needs a new set from it.
  std::vector<ExteriorCurrentSet> currents;

  // The incident field of `grid` (first node at the world point `origin`) fitted over the support
  // box (grid coordinates); tries plain, wide, decaying, then wide and dense sets about the
  // transmitter's direction, then the same with a cone of eight more directions about the way
  // each capture's field comes, and returns the first resolved fit, else the last try about the
  // transmitter's direction alone.
  // Each position is evaluated once. A stop request ends it with
  // "Field preparation cancelled". Throws.
  VolumeWavefrontFit fit(const VolumeGrid& grid, const glm::dvec3& origin,
                         const glm::dvec3& supportLow, const glm::dvec3& supportHigh,
                         std::stop_token stop) const;

  // The energy balance of the coupled field on three nested surfaces (world coordinates) with
  // the regions' absorption (W), every projected field with its uncertainty. The samples are
  // shared out over up to four tasks; `progress`, when given, counts the audited cells. A failed
  // verdict is a result. Throws.
  GlobalEnergyResult audit(const std::array<VolumeSurface, 3>& surfaces, double absorption,
                           std::stop_token stop, std::atomic<uint64_t>* progress) const;
};

// Checks and keeps the captures and builds their currents: each complete, finite and on the
// transmitter's carrier, the transmitter outside every capture box and no two boxes touching.
// Throws std::invalid_argument.
VolumeFieldExchange makeExchangeCaptureSet(Source transmitter,
                                           std::vector<VolumeExchangeCapture> captures);

// `x` as it is when its currents were built with it, else the capture set made from its
// transmitter and captures: the currents of a large capture take tens of milliseconds, so the
// interface thread hands the bare captures to a worker that builds them here. Throws as
// makeExchangeCaptureSet.
VolumeFieldExchange withExchangeCurrents(VolumeFieldExchange x);

// The summed scattered field of all captures at a world point. Throws std::runtime_error when
// the captures' sampling errors there add up to more than 0.5 % of the coupled field (the
// transmitter's and theirs); std::logic_error when the currents were not built for these
// captures.
VolumePhasor interRegionField(const VolumeFieldExchange& exchange, const glm::dvec3& point);

// The transmitter's field and every capture's at a world point. Throws.
VolumePhasor exchangeFieldAt(const VolumeFieldExchange& exchange, const glm::dvec3& point);

// Throws std::logic_error unless the exchange has one current set per capture.
void requireExchangeCurrents(const VolumeFieldExchange& exchange);

// Throws std::invalid_argument "Nonfinite field exchange phasor" unless all twelve numbers are
// finite.
void checkExchangePhasor(const VolumePhasor& phasor);

// Tasks of an audit on a machine that reports `hardwareThreads` threads: 1..4.
uint32_t exchangeAuditTaskCount(uint32_t hardwareThreads);

// The world box of a capture: its surface 1 moved to the capture's origin.
std::array<glm::dvec3, 2> exchangeCaptureBox(const VolumeExchangeCapture& capture);

// a + b, component by component.
VolumePhasor addPhasors(const VolumePhasor& a, const VolumePhasor& b);

// The Euclidean norm of a complex vector, accumulated with hypot.
double exchangeVectorNorm(const ComplexVector& v);

}  // namespace pelk
