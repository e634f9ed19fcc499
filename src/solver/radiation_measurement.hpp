#pragma once
// The settled time-harmonic field of a driven local volume on a closed box around its sources:
// continuous sources at one carrier, a warm-up, then two sliding sampling windows compared at
// every window end until two checks in a row agree. Optional audits read two refined check
// surfaces, the work of the source currents and the power the materials absorb, so that a global
// energy balance can be stated. One tick is one bounded batch of stepper work.
#include <array>
#include <complex>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "solver/volume_stepper.hpp"
#include "studies/global_energy.hpp"
#include "studies/harmonic_monitor.hpp"
#include "studies/lattice_flux.hpp"
#include "studies/material_loss.hpp"
#include "studies/measurement_surface.hpp"
#include "studies/radiation_settings.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

constexpr uint32_t kMaxRadiationTickSteps = 128;
constexpr uint64_t kMaxRadiationSteps = 1000000;
constexpr uint64_t kMaxRadiationSamples = 262144;

// Points sampled together, with the monitors of the earlier (a) and later (b) window.
struct SampleChunk {
  std::vector<VolumePoint> points;
  HarmonicMonitor a;
  HarmonicMonitor b;
  SampleChunk(std::vector<VolumePoint> chunkPoints, double frequencyGHz);
};

// A chunk of the loss model's edge list, from edge `firstEdge` on, with each edge's axis.
struct LossChunk {
  uint64_t firstEdge = 0;
  SampleChunk samples;
  std::vector<uint8_t> axes;
};

// Samples of the lattice flux from sample `firstSample` on, three to a monitor point: the kept
// electric and magnetic components of sample 3 i + k are component k of point i.
struct FluxChunk {
  uint64_t firstSample = 0;
  std::vector<VolumePoint> points;
  std::vector<uint8_t> electric;  // the kept components of each sample
  std::vector<uint8_t> magnetic;
  HarmonicMonitor a;
  HarmonicMonitor b;
  FluxChunk(uint64_t first, std::vector<VolumePoint> chunkPoints, double frequencyGHz);
};

struct RadiationMeasurement {
  VolumeStepper stepper;
  bool supportBoxReady = false;
  std::array<double, 3> supportLow{};   // m
  std::array<double, 3> supportHigh{};  // m
  // Measurement surface points, then the probes, then check surfaces 0 and 1.
  std::vector<VolumePoint> samplePoints;
  std::vector<HarmonicMonitor> sourceWorkMonitors;  // a, b; one point per source
  std::vector<SampleChunk> chunks;
  std::vector<std::complex<double>> sourceCurrents;  // phasor of each source's sine drive
  std::vector<MaterialLossModel> lossModels;         // continuous, time-discrete
  std::vector<LossChunk> lossChunks;
  uint64_t step = 0;
  uint64_t firstSampleStep = 0;
  uint64_t windowSplitStep = 0;  // last step of window a
  uint64_t windowEndStep = 0;    // last step of window b
  uint64_t maxStep = 0;
  RadiationSettings settings;
  uint32_t windowEndPeriods = 0;
  uint32_t passes = 0;  // consecutive passing settling checks
  double timeStep = 0.0;  // ns
  uint64_t surfaceSampleCount = 0;
  uint64_t probeCount = 0;
  std::array<VolumeSurface, 2> checkSurfaces{};
  std::array<uint64_t, 2> checkSurfaceStart{};
  std::array<std::vector<VolumePhasor>, 2> checkSurfaceFields;
  bool running = false;
  bool complete = false;
  bool settled = false;
  bool surfacesCompared = false;
  bool sourceWorkDone = false;
  bool lossDone = false;
  // Loss audit, window b; W.
  double materialLoss = 0.0;     // continuous convention
  double materialLossAlt = 0.0;  // time-discrete convention
  double lossFieldChange = 0.0;
  double lossChange = 0.0;
  double lossFitResidual = 0.0;
  double lossConventionSpread = 0.0;
  uint64_t lossSampleCount = 0;
  std::vector<std::complex<double>> lossFields;
  // Source work, window b.
  double sourceWork = 0.0;  // W, all sources
  double sourceFieldChange = 0.0;
  double sourceWorkChange = 0.0;
  double sourceFitResidual = 0.0;
  std::vector<std::complex<double>> sourceResponses;
  std::vector<double> sourcePowers;  // W
  // Surface check.
  double surfaceCheckChange = 0.0;
  double checkPowerSpread = 0.0;
  double insetPowerSpread = 0.0;
  double checkFarFieldSpread = 0.0;
  double insetFarFieldSpread = 0.0;
  std::array<double, 2> checkSurfacePower{};
  int32_t settlingChecks = 0;
  VolumeSurface surface;
  std::vector<VolumePhasor> surfaceFields;  // window b of the last check
  std::vector<VolumePhasor> probeFields;
  double frequency = 0.0;     // GHz
  double outwardPower = 0.0;  // W, the lattice flux through the measurement box
  double surfaceChange = 0.0;
  double probeChange = 0.0;
  double fitResidual = 0.0;
  // The powers are the lattice's own flux through the box of the measurement surface (which the
  // doubled check surface shares) and the box of the inset check surface; the surface phasors
  // stay what the far-field projection reads.
  std::array<std::vector<LatticeFluxSample>, 2> fluxBoxes;
  std::vector<LatticeFluxSample> fluxSamples;  // of both boxes, in order
  std::vector<FluxChunk> fluxChunks;
  std::array<std::vector<LatticeFluxValue>, 2> fluxValues;  // window b of the last check

  RadiationMeasurement() = default;
  RadiationMeasurement(const RadiationMeasurement&) = delete;
  RadiationMeasurement& operator=(const RadiationMeasurement&) = delete;

  // Starts over on `grid` with its own stepper on `device` and `engine` (the device may be null
  // for the CPU engine). Throws; the record is then not running. A stop request ends the set-up
  // between its stages.
  void begin(GlContext* device, ComputeEngine engine, const VolumeGrid& grid,
             const RadiationSettings& measurement, std::vector<VolumePoint> probes,
             const std::stop_token& stop = {});
  // As begin, taking the grid over instead of copying it.
  void begin(GlContext* device, ComputeEngine engine, VolumeGrid&& grid,
             const RadiationSettings& measurement, std::vector<VolumePoint> probes,
             const std::stop_token& stop = {});
  // At most `budget` (1..128) steps; nothing when not running. A failure stops the record and
  // drops its results before it is thrown on. Between ticks the monitors may still hold samples:
  // each check adds them before it fits, and so does addHeldSamples.
  void tick(uint32_t budget);
  GlobalEnergyResult globalEnergy() const;
  // 1 once complete, else the share of the step budget done (0 without a budget).
  double progress() const;
  // The measurement surface and the two check surfaces, then their fields, of a settled
  // complete surface check. Throw std::logic_error otherwise.
  std::array<VolumeSurface, 3> auditSurfaces() const;
  std::array<std::vector<VolumePhasor>, 3> auditFields() const;

  // Parts of begin and tick.
  void plan(const VolumeGrid& grid, const RadiationSettings& measurement,
            std::vector<VolumePoint> probes, const std::stop_token& stop);
  void reset();
  void advance(uint32_t& budget);
  void sampleAll();
  void addHeldSamples();
  void settlingCheck();
  void shiftWindows();
  void planFlux(const VolumeGrid& grid);
  void sampleFlux(bool windowA, double electricTime, double magneticTime);
  void evaluateFlux();
  void shiftFluxWindows();
  void evaluateSourceWork();
  void compareSurfaces(const std::vector<VolumePhasor>& windowB);
  void configureLossAudit(const VolumeGrid& grid, const std::stop_token& stop);
  void sampleLossEdges(bool windowA);
  void evaluateMaterialLoss();
  void shiftLossWindows();
  void dropResults();
};

// The settling settings within their bounds (see RadiationSettings).
bool validRadiationSettings(const RadiationSettings& s);

}  // namespace pelk
