#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "studies/radiation_settings.hpp"
#include "studies/return_path.hpp"
#include "volume/volume_grid.hpp"

// How the field of an emitter in its local region changes when the building outside sends part of
// it back: solve the local field, send its far field through every frozen return path, inject the
// returns as plane waves and solve again, until returns and outgoing field stop changing.
// Interface thread only; every solve is advanced in bounded batches by the caller's frames.
namespace pelk {

struct FeedbackSettings {
  RadiationSettings local{.tolerance = 0.001};
  uint32_t iterationLimit = 12;  // return-driven solves after the source-only one, 2..32
  double tolerance = 0.005;      // relative, 1e-5..0.05
};

// One finished local solve, as its solver reports it.
struct FeedbackSolveReport {
  bool complete = false;
  bool settled = false;
  double surfaceDrift = 0.0;   // relative change of the surface phasors between settling fits
  double fitResidual = 0.0;    // largest harmonic-fit residual
  double sourceWorkW = 0.0;    // supplied by the prescribed currents
  double outwardPowerW = 0.0;  // through the closed measurement surface
  double sourceWorkDrift = 0.0;
  double absorbedW = 0.0;
  double lossDrift = 0.0;
  double lossTemporalDifference = 0.0;
  bool lossMeasured = false;
};

// The full-wave local solve that the study drives, one solve at a time. The application fills it
// with the radiation measurement and the far-field projector of its local volume.
struct FeedbackLocalSolver {
  // Refuses (throws) a grid whose measurement surface cannot enclose its illumination.
  std::function<void(const VolumeGrid& grid)> checkSurface;
  std::function<void(const VolumeGrid& grid, const RadiationSettings& settings,
                     std::vector<glm::vec3> probes)>
      begin;
  std::function<void(uint32_t budget)> tick;  // at most `budget` solver steps
  std::function<bool()> running;
  std::function<FeedbackSolveReport()> report;
  // The radius-scaled far electric field (V) of the settled surface fields in every direction,
  // phase referenced to `phaseCentre` (grid metres).
  std::function<std::vector<ComplexVector3>(std::span<const glm::dvec3> directions,
                                            double wavelengthM, const glm::dvec3& phaseCentre)>
      farFields;
  std::function<void()> stop;  // ends a running solve

  bool present() const;  // every function is set
};

// One record per finished local solve.
struct FeedbackIteration {
  uint32_t iteration = 0;       // 0 for the source-only solve
  double returnResidual = 0.0;  // relative change of the returns
  double outgoingChange = 0.0;  // relative change of the outgoing far fields, 0 for the first
  double temporalDrift = 0.0;
  double temporalResidual = 0.0;
  std::vector<ComplexVector3> appliedReturns;  // one per path, injected into this solve
  std::vector<ComplexVector3> newReturns;      // one per path, from this solve's far field
  double sourceSuppliedW = 0.0;
  double localOutgoingW = 0.0;
  double sourcePowerDrift = 0.0;
  double absorbedW = 0.0;
  double lossPowerDrift = 0.0;
  double lossTemporalDifference = 0.0;
  bool lossMeasured = false;
};

// Returns with a squared magnitude below this inject nothing.
constexpr double kMinInjectedReturnPower = 1e-30;

struct FeedbackStudy {
  FeedbackLocalSolver solver;
  VolumeGrid baseGrid;  // driven by its sources, without illumination
  FeedbackSettings settings;
  glm::dvec3 phaseCentre{0.0};  // grid metres: where far fields and returns are referenced
  std::vector<ExteriorReturnPath> paths;         // 1..8
  std::vector<glm::vec3> probes;                 // handed to every solve unchanged
  std::vector<ComplexVector3> appliedReturns;    // of the solve now running
  std::vector<ComplexVector3> previousOutgoing;  // of the previous solve, empty before
  double referenceReturnPower = 0.0;             // of the source-only solve
  uint32_t consecutivePasses = 0;
  VolumeGrid feedbackGrid;  // baseGrid with the applied returns as incident plane waves
  std::vector<FeedbackIteration> iterations;
  bool running = false;
  bool done = false;
  bool converged = false;
  std::string status;

  // Validates, takes over the solver, the paths and the probes and starts the source-only solve.
  // Throws std::invalid_argument, or what the grid and surface checks throw; the study is then
  // idle with its records cleared.
  void begin(FeedbackLocalSolver localSolver, const VolumeGrid& grid, const glm::dvec3& centre,
             std::vector<ExteriorReturnPath> returnPaths, const FeedbackSettings& feedback,
             std::vector<glm::vec3> probePoints);
  // Advances the running solve by `budget` steps and, once it has ended, makes one feedback
  // iteration. A failure cancels the study, becomes its status and is thrown on.
  void tick(uint32_t budget);
  // Stops the study and its solve; records and status stay.
  void cancel();
  // Rebuilds the feedback grid from the applied returns and begins a solve on it.
  void startLocalSolve();
};

// The distance from the phase centre (grid metres) beyond which the local region radiates as a
// far-zone source: max(2 lambda, 5 D, 8 D^2 / lambda), D the reach of every current support and
// material cell from the centre. Throws std::invalid_argument.
double farFieldDistance(const VolumeGrid& grid, const glm::dvec3& phaseCentre, double frequencyGHz);

}  // namespace pelk
