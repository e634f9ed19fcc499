/*
 * Couples a local field solve to the building around it by repeated substitution. begin checks
 * everything and starts a solve with the sources alone; each tick advances the solver, and once a
 * solve settles its far fields are turned into returns through the paths. Those returns are
 * injected as plane waves into the next solve, until returns and outgoing fields stop changing or
 * the iteration limit is reached. appliedReturns holds what the current solve was fed,
 * previousOutgoing what the one before radiated, and both must advance together.
 */
#include "studies/feedback_study.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

#include "model/physical_constants.hpp"
#include "studies/farthest_corner.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_constants.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {

namespace {

using Complex = std::complex<double>;

constexpr uint32_t kMinIterationLimit = 2;
constexpr uint32_t kMaxIterationLimit = 32;
constexpr double kMinFeedbackTolerance = 1e-5;
constexpr double kMaxFeedbackTolerance = 0.05;
// The local solve must settle to a fifth of the feedback tolerance, or its own error could pass
// for a change between iterations: a tolerance of 0.01 needs 0.002 or less.
constexpr double kSettlingTighterBy = 0.2;
constexpr double kSharedCarrierTolerance = 1e-6;
// Keeps the divisions below defined when the powers are zero.
constexpr double kPowerFloor = 1e-30;
constexpr uint32_t kConvergedPasses = 2;

double squaredNorm(const ComplexVector3& v) {
  return std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]);
}

double squaredDistance(const ComplexVector3& a, const ComplexVector3& b) {
  return std::norm(a[0] - b[0]) + std::norm(a[1] - b[1]) + std::norm(a[2] - b[2]);
}

std::array<double, 3> arrayOf(const glm::dvec3& v) { return {v.x, v.y, v.z}; }

// Needs at least one source, so begin rules out an empty list before calling it.
double carrierOf(const VolumeGrid& grid) { return grid.sources.front().frequency; }

bool drivenWithoutIllumination(const VolumeGrid& grid) {
  if (grid.sources.empty() || grid.illuminationEnabled || !grid.compositeWaves.empty())
    return false;
  for (int a = 0; a < 3; ++a)
    if (isPeriodicAxis(grid, a)) return false;
  return true;
}

bool continuousAtOneCarrier(const VolumeGrid& grid) {
  const double f0 = carrierOf(grid);
  return std::all_of(grid.sources.begin(), grid.sources.end(), [f0](const VolumeSource& s) {
    return !(s.pulseCycles > 0.0f) && std::fabs(s.frequency - f0) <= kSharedCarrierTolerance * f0;
  });
}

// A closed plane wave along `arrival` whose field at `centre` (grid metres) is `field`, injected
// through the feedback box.
VolumeIllumination returnWave(const VolumeGrid& grid, const glm::dvec3& arrival,
                              const ComplexVector3& field, double frequencyGHz,
                              const glm::dvec3& centre) {
  VolumeIllumination wave = makeClosedIllumination(grid, arrayOf(arrival), field, frequencyGHz);
  Complex phase = 0.0;  // the builder references the phase to the grid's origin
  for (int a = 0; a < 3; ++a) phase += wave.wavevector[a] * centre[a];
  // Cancels the phase the wave gathers from the origin to the centre, so that the field there
  // equals the one requested. With 10 rad/m along x and the centre at x = 0.5 m, the shift is 5
  // rad.
  const Complex shift = std::exp(Complex(0.0, 1.0) * phase);
  for (Complex& p : wave.polarization) p *= shift;
  placeStudyBox(grid, wave);
  return wave;
}

}  // namespace

bool FeedbackLocalSolver::present() const {
  return checkSurface && begin && tick && running && report && farFields && stop;
}

double farFieldDistance(const VolumeGrid& grid, const glm::dvec3& phaseCentre,
                        double frequencyGHz) {
  if (!std::isfinite(frequencyGHz) || !(frequencyGHz > 0.0))
    throw std::invalid_argument("Invalid feedback frequency");
  for (int a = 0; a < 3; ++a) {
    const double extent = double(grid.size[a]) * grid.spacing[a];
    if (!std::isfinite(phaseCentre[a]) || phaseCentre[a] < 0.0 || phaseCentre[a] > extent)
      throw std::invalid_argument("Feedback phase center is outside the local grid");
  }
  // Radius about the phase centre that encloses the source currents and every material cell, since
  // currents induced in material radiate too.
  double d = 0.0;
  for (const VolumeSource& source : grid.sources) {
    glm::dvec3 low;
    glm::dvec3 high;
    for (int a = 0; a < 3; ++a) std::tie(low[a], high[a]) = currentSupportInterval(grid, source, a);
    d = std::max(d, farthestCornerDistance(low, high, phaseCentre));
  }
  const glm::dvec3 spacing(grid.spacing[0], grid.spacing[1], grid.spacing[2]);
  uint64_t index = 0;
  for (int32_t k = 0; k < grid.size[2]; ++k)
    for (int32_t j = 0; j < grid.size[1]; ++j)
      for (int32_t i = 0; i < grid.size[0]; ++i, ++index) {
        // The index advances in the loop header, x fastest, so skipping a cell here keeps it in
        // step with i, j and k.
        if (!grid.isMaterialCell(index)) continue;
        const glm::dvec3 low = glm::dvec3(i, j, k) * spacing;
        d = std::max(d, farthestCornerDistance(low, low + spacing, phaseCentre));
      }
  const double wavelength = freeSpaceWavelengthM(frequencyGHz);
  // The last term is the usual 2 D^2 / wavelength with D = 2d. For a wavelength of 0.1 m, d = 0.1
  // m gives 0.2, 0.5 and 0.8 m, so 0.8 m; with d = 0.01 m the two wavelengths decide, 0.2 m.
  return std::max({2.0 * wavelength, 5.0 * d, 8.0 * d * d / wavelength});
}

void FeedbackStudy::begin(FeedbackLocalSolver localSolver, const VolumeGrid& grid,
                          const glm::dvec3& centre, std::vector<ExteriorReturnPath> returnPaths,
                          const FeedbackSettings& feedback, std::vector<glm::vec3> probePoints) {
  // The old run ends and its results are cleared before the checks, so a refused begin leaves the
  // study idle, not continuing the earlier run.
  if (solver.stop) solver.stop();
  running = done = converged = false;
  iterations.clear();
  previousOutgoing.clear();
  status.clear();
  referenceReturnPower = 0.0;
  consecutivePasses = 0;

  validateVolumeGrid(grid);
  if (!localSolver.present() || !drivenWithoutIllumination(grid) || returnPaths.empty() ||
      returnPaths.size() > kMaxExteriorReturnPaths)
    throw std::invalid_argument(
        "Feedback needs driven local currents, no pre-existing illumination, and one to eight "
        "exterior paths");
  if (feedback.iterationLimit < kMinIterationLimit ||
      feedback.iterationLimit > kMaxIterationLimit || !std::isfinite(feedback.tolerance) ||
      feedback.tolerance < kMinFeedbackTolerance || feedback.tolerance > kMaxFeedbackTolerance)
    throw std::invalid_argument("Invalid feedback convergence controls");
  if (feedback.local.tolerance > kSettlingTighterBy * feedback.tolerance)
    throw std::invalid_argument(
        "Local settling tolerance must be at least five times tighter than feedback convergence");
  // Must follow the test for sources above, because the carrier is read from the first one.
  if (!continuousAtOneCarrier(grid))
    throw std::invalid_argument("Feedback requires continuous sources at one shared carrier");
  const double f0 = carrierOf(grid);
  // Each path is checked against this distance, because its transfer acts on a far-field pattern.
  const double farDistance = farFieldDistance(grid, centre, f0);
  for (const ExteriorReturnPath& path : returnPaths) validateReturnPath(path, farDistance);

  solver = std::move(localSolver);
  baseGrid = grid;
  phaseCentre = centre;
  paths = std::move(returnPaths);
  settings = feedback;
  // Set whatever the caller chose, since each iteration record reports the source work.
  settings.local.sourceWorkAudit = true;
  probes = std::move(probePoints);
  // Zero returns make the first solve a source-only one.
  appliedReturns.assign(paths.size(), ComplexVector3{});

  // The measurement surface must also enclose the injected returns with an air margin.
  VolumeGrid dry = baseGrid;
  // A trial grid with one wave along the first path shows whether the surface fits before any
  // solve starts. Only its geometry counts, so any polarization across the arrival will do: for
  // arrival (1,0,0) it is (0,0,1).
  const glm::dvec3 a = paths.front().arrival;
  const glm::dvec3 u = std::fabs(a.z) < 0.9 ? glm::dvec3(0.0, 0.0, 1.0) : glm::dvec3(1.0, 0.0, 0.0);
  const glm::dvec3 polarization = u - glm::dot(u, a) * a;
  dry.illumination =
      returnWave(dry, a, {polarization.x, polarization.y, polarization.z}, f0, phaseCentre);
  dry.illuminationEnabled = true;
  solver.checkSurface(dry);

  startLocalSolve();
  running = true;
  status = "Measuring source-only field before exterior feedback";
}

void FeedbackStudy::startLocalSolve() {
  // Starts again from the untouched grid each time, so that waves of earlier iterations do not
  // pile up.
  feedbackGrid = baseGrid;
  const double f0 = carrierOf(baseGrid);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Returns too weak to matter are not injected, so the number of waves can be smaller than the
    // number of paths.
    if (squaredNorm(appliedReturns[i]) < kMinInjectedReturnPower) continue;
    VolumeIllumination wave =
        returnWave(feedbackGrid, paths[i].arrival, appliedReturns[i], f0, phaseCentre);
    // The grid has one main illumination; the first wave kept takes it and the others go to the
    // composite list.
    if (!feedbackGrid.illuminationEnabled) {
      feedbackGrid.illumination = wave;
      feedbackGrid.illuminationEnabled = true;
    } else {
      feedbackGrid.compositeWaves.push_back(wave);
    }
  }
  solver.begin(feedbackGrid, settings.local, probes);
}

void FeedbackStudy::cancel() {
  // The iterations recorded so far stay readable; only the state flags are cleared.
  running = done = converged = false;
  if (solver.stop) solver.stop();
}

void FeedbackStudy::tick(uint32_t budget) {
  if (!running) return;
  try {
    solver.tick(budget);
    // Most of the work is spread over calls: until the local solve ends, a tick does nothing more
    // than advance it.
    if (solver.running()) return;
    const FeedbackSolveReport report = solver.report();
    if (!report.complete || !report.settled)
      throw std::runtime_error("Local harmonic solve did not settle; feedback is unqualified");

    const double f0 = carrierOf(baseGrid);
    std::vector<glm::dvec3> directions;
    for (const ExteriorReturnPath& path : paths) directions.push_back(path.departure);
    const std::vector<ComplexVector3> outgoing =
        solver.farFields(directions, freeSpaceWavelengthM(f0), phaseCentre);
    if (outgoing.size() != paths.size())
      throw std::logic_error("Far-field projection must give one field per return path");

    std::vector<ComplexVector3> returns;
    double returnPower = 0.0;
    double outgoingPower = 0.0;
    double returnChange = 0.0;
    double outgoingShift = 0.0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      returns.push_back(applyReturnTransfer(paths[i], outgoing[i]));
      returnPower += squaredNorm(returns[i]);
      outgoingPower += squaredNorm(outgoing[i]);
      // Compares the returns this solve would produce with those it was fed; at a fixed point the
      // two agree.
      returnChange += squaredDistance(returns[i], appliedReturns[i]);
      if (!previousOutgoing.empty())
        outgoingShift += squaredDistance(outgoing[i], previousOutgoing[i]);
    }
    // The source-only return power stays the reference for the run, so returns that later shrink
    // towards zero do not inflate the relative residual.
    if (iterations.empty()) referenceReturnPower = returnPower;

    FeedbackIteration record;
    record.iteration = uint32_t(iterations.size());
    // A ratio of amplitudes, hence the root: a squared change of 0.0004 against a power of 4 gives
    // 0.01.
    record.returnResidual =
        std::sqrt(returnChange / std::max({returnPower, referenceReturnPower, kPowerFloor}));
    record.outgoingChange = previousOutgoing.empty()
                                ? 0.0
                                : std::sqrt(outgoingShift / std::max(outgoingPower, kPowerFloor));
    // Tested explicitly because a NaN would fail every comparison below and simply use up the
    // iterations.
    if (!std::isfinite(record.returnResidual) || !std::isfinite(record.outgoingChange))
      throw std::runtime_error("Nonfinite exterior feedback response");
    record.temporalDrift = report.surfaceDrift;
    record.temporalResidual = report.fitResidual;
    // Both sets are copied into the record before the returns are moved into appliedReturns below.
    record.appliedReturns = appliedReturns;
    record.newReturns = returns;
    record.sourceSuppliedW = report.sourceWorkW;
    record.localOutgoingW = report.outwardPowerW;
    record.sourcePowerDrift = report.sourceWorkDrift;
    record.absorbedW = report.absorbedW;
    record.lossPowerDrift = report.lossDrift;
    record.lossTemporalDifference = report.lossTemporalDifference;
    record.lossMeasured = report.lossMeasured;
    iterations.push_back(std::move(record));
    const FeedbackIteration& last = iterations.back();

    // The source-only solve has no predecessor and its outgoing change is set to 0, so it cannot
    // count as a pass. Passes must be consecutive: one miss sets the count back to zero.
    if (iterations.size() > 1 && last.returnResidual <= settings.tolerance &&
        last.outgoingChange <= settings.tolerance) {
      converged = ++consecutivePasses >= kConvergedPasses;
    } else {
      consecutivePasses = 0;
    }
    // With no return at all, another solve would repeat this one.
    if (iterations.size() == 1 && returnPower == 0.0) converged = true;  // nothing comes back
    // The list includes the source-only solve, so the limit counts feedback solves alone. A limit
    // of 2 allows three solves in all, just enough for the two passes that convergence needs.
    if (!converged && iterations.size() <= settings.iterationLimit) {
      // The new returns replace the old ones whole, without damping.
      appliedReturns = std::move(returns);
      previousOutgoing = outgoing;
      startLocalSolve();
      status = "Solving local field with exterior feedback, iteration " +
               std::to_string(iterations.size());
      return;
    }
    running = false;
    done = true;
    status = converged ? "Exterior feedback converged for the supplied paths"
                       : "Exterior feedback did not converge within the iteration limit";
  } catch (const std::exception& error) {
    // Stops the solver and clears the flags, so later ticks do nothing until a new begin. The
    // caller gets the exception and the status keeps its message.
    cancel();
    status = error.what();
    throw;
  }
}

}  // namespace pelk
