#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "studies/radiation_settings.hpp"
#include "studies/surface_projection.hpp"
#include "studies/wavefront_fit.hpp"

// The frozen material of a local volume under the curved near field of an emitter outside it:
// the field is replaced by a fitted set of plane waves injected into a source-free copy of the
// grid, solved to a settled harmonic state, and checked for its energy balance on three nested
// surfaces around the material. Its scattered field then serves exterior receivers and the
// field exchange between regions.
namespace pelk {

struct GlContext;

// What a solved region leaves for the others: the scattered field of its material on three
// exterior surfaces in region coordinates (channel 1 all zero), read with these weights.
struct VolumeExchangeCapture {
  ExteriorFieldSet fields;
  glm::dvec3 origin{0.0, 0.0, 0.0};  // world position of the region's first grid node
  double frequency = 0.0;            // GHz
  std::array<std::complex<double>, 2> channelWeights{std::complex<double>(1.0, 0.0),
                                                     std::complex<double>(0.0, 0.0)};
};

struct CurvedEnergyAudit {
  double absorbed = 0.0;           // W, the material's loss
  double scattered = 0.0;          // W, outward through the measurement surface
  std::array<double, 3> powers{};  // W, net outward through energy surfaces 0, 1, 2
  double energyResidual = 0.0;     // |P1 + absorbed| / (absorbed + scattered)
  double quadratureSpread = 0.0;   // |P0 - P1| / (absorbed + scattered)
  double placementSpread = 0.0;    // |P2 - P1| / (absorbed + scattered)
  double lossDrift = 0.0;
  double surfaceFieldChange = 0.0;
};

// What the settled harmonic solve of the illuminated grid hands to the study when it completes.
struct CurvedMeasurementReadout {
  bool settled = false;           // two consecutive settling checks passed
  bool surfacesCompared = false;  // the surface check ran
  bool lossAudited = false;
  double materialLoss = 0.0;  // W
  double outwardPower = 0.0;  // W through the measurement surface
  double lossChange = 0.0;    // relative, between the last two windows
  // Measurement surface against the doubled one, and the doubled one against the inward one.
  std::array<double, 2> surfacePowerDifferences{};
  std::array<double, 2> surfaceFieldDifferences{};
  std::vector<VolumePhasor> probeFields;            // at the study's probes, in probe order
  std::array<VolumeSurface, 3> exteriorSurfaces{};  // measurement surface, doubled, inward
  std::array<std::vector<VolumePhasor>, 3> exteriorFields;
};

constexpr int32_t kCurvedEnergySubdivisions = 20;
constexpr int32_t kMaxCurvedEnergySubdivisions = 40;
constexpr int32_t kCurvedMeasurementSubdivisions = 52;
constexpr double kCurvedEnergyTolerance = 0.02;
constexpr double kCurvedSpreadTolerance = 0.005;
constexpr double kCurvedFieldChangeTolerance = 0.02;
inline constexpr const char* kCurvedMeasuringStatus =
    "Measuring material response to fitted curved illumination";

// The source-free grid with the fit installed, the three energy surfaces around its material
// (0 and 1 one box, 2 one cell larger; 1 and 2 with twice the subdivisions) and the lattice flux
// samples of their boxes as probes (auditFluxSamples).
struct CurvedIlluminationSetup {
  VolumeGrid grid;
  std::array<VolumeSurface, 3> energySurfaces{};
  std::vector<std::array<float, 3>> probes;
  double frequency = 0.0;  // GHz
};

// Throws std::invalid_argument, and the refusals of installing the fit; a stop request ends it
// between its stages with std::runtime_error.
CurvedIlluminationSetup prepareCurvedIllumination(const VolumeGrid& grid,
                                                  const VolumeWavefrontFit& fit,
                                                  std::stop_token stop = {});

// How a study's harmonic solve is started, advanced, read and stopped; the application fills it
// with a radiation measurement of its device. Begin takes the grid over; a stop request may end
// it before the solve has begun.
struct HarmonicSolve {
  std::function<void(VolumeGrid grid, const RadiationSettings& settings,
                     const std::vector<std::array<float, 3>>& probes, std::stop_token stop)>
      begin;
  std::function<void(uint32_t steps)> tick;
  std::function<bool()> complete;  // the solve has ended, settled or not
  std::function<CurvedMeasurementReadout()> readout;
  std::function<double()> progress;  // 0..1
  std::function<void()> stop;
  // Begins and steps without the interface thread's GL context, so it may run on a worker.
  bool anyThread = false;

  bool present() const;  // every function is set
};

struct CurvedIllumination {
  HarmonicSolve solve;
  VolumeWavefrontFit fit;
  CurvedEnergyAudit energy;
  std::array<VolumeSurface, 3> energySurfaces{};
  glm::dvec3 spacing{0.0, 0.0, 0.0};  // m, the lattice of the energy probes
  uint64_t probeCount = 0;
  double frequency = 0.0;  // GHz
  bool running = false;
  bool complete = false;
  bool resolved = false;
  std::string status;
  // The settled scattered field on the measurement's exterior surfaces.
  ExteriorFieldSet exterior;

  // Starts a solve of `grid` under `fit`; the settings get the study's own audits and
  // subdivisions. A refusal leaves the study idle. Throws.
  void begin(GlContext* device, const VolumeGrid& grid, const VolumeWavefrontFit& fit,
             RadiationSettings& settings);
  // As begin, on a grid prepared for `fit`: a worker can do the preparing. A stop request ends
  // the solve's set-up as a refusal does.
  void beginPrepared(GlContext* device, CurvedIlluminationSetup setup,
                     const VolumeWavefrontFit& fit, RadiationSettings& settings,
                     std::stop_token stop = {});
  // Advances a running study by a budget of solver steps and settles it once the solve has
  // ended. A failure clears the study, becomes its status and is passed on.
  void tick(uint32_t steps);
  // The energy checks of a completed solve; ends the study complete, resolved or not. A failure
  // sets the status to its message, clears the study and is passed on.
  void settle(const CurvedMeasurementReadout& readout);
  // Stops and empties the study; the status and the energy surfaces stay.
  void clear();
  bool active() const { return running; }
  // 1 once complete, else the solve's share of its step budget.
  double progress() const;

  // The scattered field at a grid-local point outside the exterior surfaces, with its
  // self-checks. Throws std::logic_error unless complete and resolved.
  ExteriorPlacementAudit receiverField(const glm::dvec3& point) const;
  // Throws std::logic_error unless complete and resolved, std::invalid_argument for a
  // non-finite origin. A study about to be dropped gives its exterior fields up instead of
  // copying them.
  VolumeExchangeCapture exchangeCapture(const glm::dvec3& origin) const&;
  VolumeExchangeCapture exchangeCapture(const glm::dvec3& origin) &&;
};

}  // namespace pelk
