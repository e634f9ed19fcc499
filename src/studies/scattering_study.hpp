#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "studies/channel_power.hpp"
#include "studies/lattice_flux.hpp"
#include "studies/pattern_capture.hpp"
#include "studies/radiation_settings.hpp"
#include "studies/scattering_capture.hpp"
#include "studies/scattering_matrices.hpp"

// How the material of a frozen local volume scatters a plane wave from one direction: two closed
// illuminations of orthogonal polarizations, measured one after the other, span every incident
// polarization. Interface thread only; the caller's frames advance it in bounded batches.
namespace pelk {

// The figures of one settled channel, as its measurement reports them; the transversality is
// the far-field residual that the study computes itself.
struct ChannelQuality {
  double settling = 0.0;
  double residual = 0.0;
  double outwardPower = 0.0;   // W, the channel's scattered power
  double absorbedPower = 0.0;  // W, continuous convention
  double surfacePowerSpread = 0.0;
  double surfaceFarFieldSpread = 0.0;
  double lossConventionSpread = 0.0;
  double transversality = 0.0;
};

// What a finished channel measurement hands to the study.
struct ScatteringChannelReadout {
  bool converged = false;
  bool surfaceChecked = false;
  bool lossAudited = false;
  VolumeSurface surface;                     // the closed measurement surface
  std::vector<VolumePhasor> surfacePhasors;  // scattered field, one per quadrature cell
  std::vector<LatticeFluxValue> surfaceFlux;  // scattered field at the flux samples of its box
  std::array<VolumeSurface, 3> exteriorSurfaces{};
  std::array<std::vector<VolumePhasor>, 3> exteriorPhasors;
  std::vector<VolumePhasor> probePhasors;         // total field at the extra probes, in probe order
  std::vector<std::complex<double>> lossSamples;  // continuous-convention sample edges
  ChannelQuality quality;
};

// The settled harmonic measurement of an illuminated, source-free grid that the study drives one
// channel at a time. The application fills it with the radiation measurement of its volume.
struct ScatteringMeasurement {
  std::function<void(const VolumeGrid& grid, const RadiationSettings& settings,
                     const std::vector<std::array<float, 3>>& probes)>
      begin;
  std::function<void(uint32_t steps)> tick;
  std::function<bool()> done;
  std::function<ScatteringChannelReadout()> readout;
  std::function<void()> stop;
};

constexpr std::size_t kScatteringEnergyPlanes = 3;

struct ScatteringStudy {
  ScatteringMeasurement measurement;
  VolumeGrid grid;
  std::array<VolumeIllumination, 2> illuminations{};
  std::array<ComplexVector, 2> polarizations{};  // unit, referred to the phase centre
  glm::dvec3 phaseCenter{0.0, 0.0, 0.0};         // grid metres
  glm::dvec3 waveDirection{0.0, 0.0, 0.0};       // along the numerical wavevector
  glm::dvec3 direction{0.0, 0.0, 0.0};           // incident, unit
  std::vector<glm::dvec3> directions;            // observation, 1..4096
  std::array<std::vector<VolumePhasor>, 2> surfacePhasors;
  std::array<std::vector<LatticeFluxValue>, 2> surfaceFlux;
  VolumeSurface surface;
  std::array<VolumeSurface, 3> exteriorSurfaces{};
  std::array<std::array<std::vector<VolumePhasor>, 3>, 2> exteriorPhasors;
  std::array<VolumeSurface, 3> energySurfaces{};  // reference, doubled, placement
  // The lattice flux samples of the energy surfaces' boxes (auditFluxSamples), grid metres.
  std::vector<std::array<float, 3>> energyPoints;
  std::array<std::vector<VolumePhasor>, 2> energyPhasors;
  std::array<ChannelPowerForm, 3> energyForms{};  // outward power of the total field
  double closureBound = 0.0;
  double quadratureBound = 0.0;
  double placementBound = 0.0;
  bool energyPassed = false;
  std::array<std::vector<std::complex<double>>, 2> lossSamples;
  ChannelPowerForm scatteredPower;  // W through `surface`
  ChannelPowerForm absorbedPower;   // W in the materials
  RadiationSettings settings{24, 4, 128, 0.01, false, false, false, 20};
  std::optional<ScatteringMatrices> matrices;
  std::array<ChannelQuality, 2> quality{};
  uint32_t channel = 0;
  bool running = false;
  bool complete = false;
  bool resolved = false;
  std::string status;

  // Validates and sets up both channels (frequency GHz, phase centre in grid metres, direction
  // of any length), then starts channel 0 on `probe`. Throws std::invalid_argument, and what the
  // grid, illumination and measurement refuse; the study is then idle.
  void begin(ScatteringMeasurement probe, const VolumeGrid& volume, double frequencyGHz,
             const glm::dvec3& centre, const glm::dvec3& incident,
             std::vector<glm::dvec3> observations, const RadiationSettings& radiation);
  // Advances the channel being measured and, once it has settled, takes it over. A failure
  // becomes the status, resets the study and is thrown on.
  void tick(uint32_t steps);
  void reset();
  bool active() const { return running; }

  // Scattered power followed by absorbed power. Throws std::logic_error unless complete.
  std::array<ChannelPowerForm, 2> power() const;
  // Throw std::logic_error unless complete and resolved, std::invalid_argument for a non-finite
  // origin (the world position of the grid's first node); the patterns are projected through
  // `projector`.
  VolumeScatteringExteriorModes exteriorModes(const glm::dvec3& origin) const;
  ScatteringCapture lossModes(const glm::dvec3& origin) const;
  std::array<PatternCapture, 2> patterns(const FarFieldProjector& projector, const glm::dvec3& origin,
                                        int32_t polarIntervals) const;

  void beginChannel();
  void planEnergySurfaces();
  void auditEnergy();
  // The steps of a tick after the channel's measurement has ended.
  void takeChannel(const ScatteringChannelReadout& readout);
};

}  // namespace pelk
