/*
 * Estimates a transmitter's radiated power by summing received power over a sphere around it, and
 * compares three passes to judge the sampling. ExteriorAuditWork::prepare refuses plans outside
 * the method's limits, sample then advances the sum in batches, and finishPass closes each pass
 * and finally fills the figures. runExteriorAudit drives these calls on a worker thread that alone
 * owns the work; the ExteriorAuditJob sees just the shared status, which both sides access under
 * its lock.
 */
#include "studies/exterior_audit.hpp"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "model/plan_math.hpp"
#include "studies/project_validation.hpp"
#include "model/antenna_pattern.hpp"
#include "radio/link_budget.hpp"
#include "radio/ray_paths.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

constexpr double kMinRadiusM = 0.2;
constexpr double kMaxRadiusM = 10000.0;
constexpr uint32_t kMinOrder = 16;
constexpr uint32_t kMaxOrder = 512;
constexpr double kMinExpectedW = 1e-24;
constexpr double kMaxExpectedW = 1e12;
constexpr uint32_t kMaxSampleBudget = 16384;
// Relative change between passes, so each of the two comparisons must stay under 0.5 %.
constexpr double kSamplingTolerance = 0.005;
constexpr uint32_t kPassCount = 3;

// Three orthogonal short dipoles: together they receive the whole power density.
constexpr std::array<std::array<float, 2>, 3> kReceiverOrientationsDeg = {
    {{0.0f, 0.0f}, {90.0f, 0.0f}, {0.0f, 90.0f}}};

bool owns(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

glm::dvec3 emitterPoint(const Source& s) { return {s.pos.x, s.pos.y, s.height}; }

// Polar bands of a pass: N for the first, 2N for the refined and the outer one.
uint64_t passBands(uint32_t pass, uint32_t order) { return pass == 0 ? order : 2ull * order; }

void checkExteriorWalls(const Project& project, const Source& emitter, double radius) {
  const HybridRegion* region = emitter.localRegion.get();
  const AntennaPattern* pattern = emitter.radiationPattern.get();
  const glm::dvec3 centre = emitterPoint(emitter);
  for (const Wall& wall : project.walls) {
    if (region && regionOwnsWall(*region, wall)) continue;
    if (!wall.rfOpaqueScreen || !project.reflections)
      throw std::invalid_argument("Exterior audit currently requires enabled PEC screen paths");
    // A sphere is convex, so having the wall's four corners strictly inside puts the whole wall
    // inside.
    for (const PlanPoint& end : {wall.a, wall.b})
      for (const double z : {0.0, double(wall.height)})
        if (!(glm::length(glm::dvec3(end.x, end.y, z) - centre) < radius))
          throw std::invalid_argument("Audit sphere must strictly enclose every exterior screen");
    if (pattern) {
      const PlanPoint plan(emitter.pos.x, emitter.pos.y);
      // The wall is upright, so its point nearest to the emitter is found separately in plan and
      // in height. An emitter at 3 m beside a 2.5 m wall is measured to the wall's top edge.
      const PlanPoint nearest = wall.a + segmentParameter(plan, wall.a, wall.b) * (wall.b - wall.a);
      const double z = std::clamp(double(emitter.height), 0.0, double(wall.height));
      if (!(glm::length(glm::dvec3(nearest.x, nearest.y, z) - centre) > pattern->minimumDistance))
        throw std::invalid_argument(
            "Exterior screen lies inside the captured pattern minimum distance");
    }
  }
}

}  // namespace

// Clears the progress and figures but keeps the project, radius, order and expected power, which
// the next successful prepare overwrites. With active false, sample does no work.
void ExteriorAuditWork::reset() {
  active = false;
  pass = 0;
  sampleIndex = 0;
  samplesDone = 0;
  samplesTotal = 0;
  sum = 0.0;
  compensation = 0.0;
  passPowers = {};
  figures = ExteriorAuditResult{};
}

void ExteriorAuditWork::prepare(const Project& audited, double radiusM, uint32_t order,
                                std::optional<double> expectedPowerW) {
  // Resetting first means a refused request leaves the work inactive, with no figures of an
  // earlier audit.
  reset();
  validateProject(audited);
  if (!std::isfinite(radiusM) || radiusM < kMinRadiusM || radiusM > kMaxRadiusM ||
      order < kMinOrder || order > kMaxOrder)
    throw std::invalid_argument(
        "Exterior audit needs radius 0.2..10000 m and angular order 16..512");
  if (expectedPowerW && (!std::isfinite(*expectedPowerW) || *expectedPowerW < kMinExpectedW ||
                         *expectedPowerW > kMaxExpectedW))
    throw std::invalid_argument("Expected radiated power must be finite and positive");
  const Source& emitter = audited.primarySource;
  if (!audited.hasEmitter || !emitter.enabled || emitter.fieldPulseCycles != 0.0f ||
      !audited.coherentPaths || !audited.polarizedAntennas || audited.rfClutter ||
      audited.horizontalSurfaces)
    throw std::invalid_argument(
        "Exterior audit needs a continuous coherent polarized source, no empirical clutter or "
        "infinite floor/ceiling");
  if (std::any_of(audited.extraSources.begin(), audited.extraSources.end(),
                  [](const Source& s) { return s.enabled; }))
    throw std::invalid_argument(
        "Capture coherent source groups as one effective source before the exterior audit");
  for (const FurnitureObject& object : audited.furniture)
    if (object.fieldEnabled &&
        !(emitter.localRegion && owns(emitter.localRegion->furniture, object.id)))
      throw std::invalid_argument(
          "Exterior furniture needs a separate absorption/scattering audit");
  if (!audited.openings.empty())
    throw std::invalid_argument("Exterior aperture-edge energy is not qualified");
  if (emitter.radiationPattern && !(radiusM > emitter.radiationPattern->minimumDistance))
    throw std::invalid_argument("Audit sphere is inside the captured pattern minimum distance");
  checkExteriorWalls(audited, emitter, radiusM);

  project = audited;
  // Drops the plan's own receiver settings; sample then changes just the two angles, so the other
  // receiver values are the defaults throughout.
  project.currentReceiver = Receiver{};
  radius = radiusM;
  angularOrder = order;
  expectedPower = expectedPowerW;
  // A pass of B bands has 2B columns and so 2B * B samples: 2N² for the first pass and 8N² for
  // each of the others. Order 16 gives 4608.
  samplesTotal = 18ull * order * order;
  active = true;
}

void ExteriorAuditWork::sample(uint32_t count) {
  if (count < 1 || count > kMaxSampleBudget)
    throw std::invalid_argument("Invalid exterior audit sample budget");
  try {
    const glm::dvec3 centre = emitterPoint(project.primarySource);
    // One batch may run across the end of a pass, so the bands and the radius are worked out anew
    // for each sample. finishPass clears active after the last pass, which ends the loop early.
    for (uint32_t n = 0; n < count && active; ++n) {
      const uint64_t bands = passBands(pass, angularOrder);
      const uint64_t columns = 2 * bands;
      const double b = pass == 2 ? 2.0 * radius : radius;
      const uint64_t j = sampleIndex / columns;
      const uint64_t k = sampleIndex % columns;
      // Equal steps in the cosine cut the sphere into bands of equal area, which lets finishPass
      // weigh all samples alike. Samples sit mid-band: with 16 bands the first cosine is -0.9375.
      const double cosTheta = (double(j) + 0.5) * 2.0 / double(bands) - 1.0;
      const double phi = (double(k) + 0.5) * 2.0 * std::numbers::pi / double(columns);
      // Rounding must not push the square root's argument below zero near the poles.
      const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
      const glm::dvec3 p =
          centre + b * glm::dvec3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
      for (const auto& [azimuth, elevation] : kReceiverOrientationsDeg) {
        project.currentReceiver.azimuth = azimuth;
        project.currentReceiver.elevation = elevation;
        const float dbm = receivedPower(project, PlanPoint(float(p.x), float(p.y)), float(p.z));
        const double watts = milliwattsOfDbm(dbm) * 0.001;
        if (!std::isfinite(watts)) throw std::runtime_error("Nonfinite exterior field power");
        // Compensated summation: the part of each small term lost in rounding is carried to the
        // next one. Reassociating these steps algebraically would cancel the correction.
        const double y = watts - compensation;
        const double t = sum + y;
        compensation = (t - sum) - y;
        sum = t;
      }
      ++sampleIndex;
      ++samplesDone;
      if (sampleIndex == 2 * bands * bands) finishPass();
    }
  } catch (...) {
    // A partial sum cannot be resumed, so any failure, including one thrown by finishPass,
    // discards the whole audit before it reaches the caller.
    reset();
    throw;
  }
}

void ExteriorAuditWork::finishPass() {
  const double bands = double(passBands(pass, angularOrder));
  const double b = pass == 2 ? 2.0 * radius : radius;
  const double wavelength = freeSpaceWavelengthM(double(project.primarySource.frequency));
  // Each sample stands for the same solid angle; the three orientations' powers over a short
  // dipole's effective aperture give the power density.
  const double aperture = 1.5 * wavelength * wavelength / (4.0 * std::numbers::pi);
  // The solid angle of one sample times the summed power, scaled by the squared radius to an area
  // and divided by the aperture to turn received power into density.
  const double power = 4.0 * std::numbers::pi / (2.0 * bands * bands) * sum * b * b / aperture;
  // Rejecting zero here also keeps the later divisions by outerPower defined.
  if (!std::isfinite(power) || !(power > 0.0))
    throw std::runtime_error("Exterior power integration is nonfinite or nonpositive");
  passPowers[pass] = power;
  ++pass;
  sampleIndex = 0;
  sum = 0.0;
  compensation = 0.0;
  if (pass < kPassCount) return;

  figures.firstPassPower = passPowers[0];
  figures.refinedPower = passPowers[1];
  figures.outerPower = passPowers[2];
  // The first two passes differ just in angular resolution, the last two just in radius. Powers of
  // 1.000, 1.002 and 1.003 W give changes of about 0.0020 and 0.0010, and the sampling passes.
  figures.angularChange =
      std::fabs(figures.refinedPower - figures.firstPassPower) / figures.outerPower;
  figures.distanceChange =
      std::fabs(figures.outerPower - figures.refinedPower) / figures.outerPower;
  figures.samplingPassed =
      figures.angularChange < kSamplingTolerance && figures.distanceChange < kSamplingTolerance;
  // Without an expected power energyAvailable stays false, as reset left it; the sampling verdict
  // does not depend on it.
  if (expectedPower) {
    figures.energyImbalance = std::fabs(figures.outerPower - *expectedPower) / *expectedPower;
    figures.energyAvailable = true;
  }
  figures.hasResult = true;
  active = false;
}

void runExteriorAudit(std::stop_token stop, std::shared_ptr<ExteriorAuditShared> job,
                      std::unique_ptr<ExteriorAuditWork> work) {
  const auto fail = [&job](const std::string& message) {
    // Takes the lock itself. That cannot deadlock in the handlers below, because unwinding has
    // already released the guard of the try block.
    std::lock_guard guard(job->lock);
    job->status.state = ExteriorAuditState::failed;
    job->status.result.hasResult = false;
    job->status.message = message;
  };
  try {
    while (work->active && !stop.stop_requested()) {
      work->sample(kExteriorAuditBatch);
      // Taken after the batch, so a status query waits for this short store and not for the
      // sampling.
      std::lock_guard guard(job->lock);
      job->status.progress = double(work->samplesDone) / double(work->samplesTotal);
    }
    std::lock_guard guard(job->lock);
    // Tested again after the loop: a stop requested before this point reports cancelled even if
    // the last sample was already done.
    if (stop.stop_requested()) {
      job->status.state = ExteriorAuditState::cancelled;
      job->status.result.hasResult = false;
      job->status.message = "Exterior audit cancelled";
    } else {
      job->status.result = work->figures;
      job->status.state = ExteriorAuditState::done;
    }
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail("Unknown exterior audit failure");
  }
}

void ExteriorAuditJob::begin(Project project, double radiusM, uint32_t order,
                             std::optional<double> expectedPowerW) {
  if (status().state == ExteriorAuditState::running)
    throw std::logic_error("Cancel or finish the active exterior audit first");
  // The worker has published its final state by now, so this waits just for its exit.
  if (worker.joinable()) worker.join();
  // A fresh record: nothing of an earlier worker can reach it.
  shared = std::make_shared<ExteriorAuditShared>();
  try {
    auto work = std::make_unique<ExteriorAuditWork>();
    // Runs on the caller's thread, so a bad request throws straight from begin; the handler below
    // also records it as failed.
    work->prepare(project, radiusM, order, expectedPowerW);
    {
      std::lock_guard guard(shared->lock);
      // Set before the thread starts; set later, it could overwrite the final state of a worker
      // that had already ended.
      shared->status.state = ExteriorAuditState::running;
    }
    worker = std::jthread(runExteriorAudit, shared, std::move(work));
  } catch (const std::exception& error) {
    std::lock_guard guard(shared->lock);
    shared->status.state = ExteriorAuditState::failed;
    shared->status.result.hasResult = false;
    shared->status.message = error.what();
    throw;
  }
}

ExteriorAuditStatus ExteriorAuditJob::status() const {
  if (!shared) return {};  // a job moved away from
  std::lock_guard guard(shared->lock);
  return shared->status;
}

// Returns without waiting. The state stays running until the worker finishes its current batch,
// and begin refuses a new audit until then.
void ExteriorAuditJob::cancel() { worker.request_stop(); }

}  // namespace pelk
