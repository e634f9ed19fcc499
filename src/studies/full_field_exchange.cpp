/*
 * Drives the exchange as a state machine that moves on a little with each tick. begin checks the
 * request and starts the transmitter fits; a later tick polls a future, starts the next worker job
 * or steps the current region solve. Each region goes through an incoming fit, a setup and a
 * solve, and its capture joins currentCaptures. After the last region endIteration makes these the
 * previousCaptures, which the next iteration's fits read from the worker, so they must not change
 * while a fit is pending. A worker's exception travels through its future into the tick that takes
 * it, where fail keeps the message and resets the rest.
 */
#include "studies/full_field_exchange.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "studies/source_wavefront.hpp"

namespace pelk {

namespace {

[[noreturn]] void refuse(const char* sentence) { throw std::invalid_argument(sentence); }

// Exact comparison, with no tolerance: captureChange pairs samples by index, which has a meaning
// only on identical boxes with identical subdivisions.
bool sameSurface(const VolumeSurface& a, const VolumeSurface& b) {
  return a.low == b.low && a.high == b.high && a.subdivisions == b.subdivisions;
}

// One figure for a whole surface: the root of the summed squared differences over the summed
// squares of `now`. A sample whose single nonzero component goes from 1.0 to 1.25 gives 0.25 /
// 1.25 = 0.2. `then` is indexed with the size of `now`, so the caller has to compare the sizes
// first.
double relativeChange(const std::vector<VolumePhasor>& now, const std::vector<VolumePhasor>& then,
                      bool electric) {
  // Sums of squares: a field sample is far from the double range's ends, and a chain of hypot
  // calls over a capture's surfaces cost the interface thread tens of milliseconds.
  double difference = 0.0, reference = 0.0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const ComplexVector& a = electric ? now[i].electric : now[i].magnetic;
    const ComplexVector& b = electric ? then[i].electric : then[i].magnetic;
    for (int c = 0; c < 3; ++c) {
      difference += std::norm(a[c] - b[c]);
      reference += std::norm(a[c]);
    }
  }
  // A zero field offers no scale to divide by. Two zero fields count as unchanged, while a field
  // that fell to zero gives infinity, which no tolerance accepts.
  if (reference > 0.0) return std::sqrt(difference / reference);
  return difference == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
}

// The fit of a region's incoming field: transmitter and the other regions' captures.
VolumeWavefrontFit fitIncoming(std::stop_token stop, const VolumeExchangeDomain& d,
                               Source transmitter, std::array<glm::dvec3, 2> support,
                               std::vector<VolumeExchangeCapture> others) {
  const VolumeFieldExchange x = makeExchangeCaptureSet(std::move(transmitter), std::move(others));
  // The support box comes from the region's first transmitter fit, so every iteration fits the
  // incoming field over the same box.
  return x.fit(d.grid, d.origin, support[0], support[1], stop);
}

// Every region's grid checked and the transmitter's field fitted over it, in region order.
std::vector<VolumeWavefrontFit> fitTransmitter(std::stop_token stop,
                                               const std::vector<SharedExchangeDomain>& domains,
                                               const Source& transmitter) {
  std::vector<VolumeWavefrontFit> fits;
  for (const SharedExchangeDomain& d : domains) {
    validateVolumeGrid(d->grid);
    VolumeWavefrontFit fit = fitSourceVolumeWavefront(d->grid, d->origin, transmitter, stop);
    // One unresolved region ends the whole exchange: its first iteration would have no incoming
    // field to start from.
    if (!fit.resolved) throw std::runtime_error("Initial external source fit is unresolved");
    fits.push_back(std::move(fit));
  }
  return fits;
}

constexpr const char* kRegionCancelled = "Region solve cancelled";
// Steps between two looks at a stop request: a settling solve's longest call, which a shorter
// tick would cut short.
constexpr uint32_t kWorkerBatchSteps = 32;

// References to the exchange's own atomics, which the worker writes and regionProgress and
// preparing read. They stay valid because reset joins the worker before the record goes.
struct RegionStepping {
  std::atomic<bool>& stepping;
  std::atomic<double>& share;
};

// The grid of a region prepared for its incoming field. A solve that needs no GL context also
// begins and runs to its end here, and nothing is handed back. A stop request ends it between
// the stages or batches of steps.
std::optional<CurvedIlluminationSetup> setUpRegion(std::stop_token stop, CurvedIllumination& study,
                                                   const VolumeWavefrontFit& fit,
                                                   const VolumeGrid& grid, GlContext* device,
                                                   RadiationSettings measurement,
                                                   RegionStepping shown) {
  CurvedIlluminationSetup setup = prepareCurvedIllumination(grid, fit, stop);
  if (stop.stop_requested()) throw std::runtime_error(kRegionCancelled);
  // Such a solve must begin on the interface thread, so the prepared grid travels back through the
  // future and takeRegion begins it there.
  if (!study.solve.anyThread) return setup;
  study.beginPrepared(device, std::move(setup), fit, measurement, stop);
  // Set after beginPrepared has returned, so that preparing() stays true until there are steps to
  // show.
  shown.stepping.store(true);
  while (study.running) {
    if (stop.stop_requested()) throw std::runtime_error(kRegionCancelled);
    study.tick(kWorkerBatchSteps);
    shown.share.store(study.progress());
  }
  // Coming here means that the study stopped running, not that it succeeded: tick still looks at
  // `complete` and `resolved`.
  return std::nullopt;
}

}  // namespace

double captureChange(const VolumeExchangeCapture& current, const VolumeExchangeCapture& previous) {
  double result = 0.0;
  for (int s = 0; s < 3; ++s) {
    if (!sameSurface(current.fields.surfaces[s], previous.fields.surfaces[s]))
      throw std::runtime_error("Exchange surface changed between iterations");
    const std::vector<VolumePhasor>& now = current.fields.channel0[s];
    const std::vector<VolumePhasor>& then = previous.fields.channel0[s];
    if (now.size() != then.size()) throw std::runtime_error("Exchange field dimensions changed");
    result = std::max(result, relativeChange(now, then, true));
    result = std::max(result, relativeChange(now, then, false));
  }
  return result;
}

// Blocks until the running job notices the request or ends, so its cost depends on how often that
// job looks at its stop token. Joining a thread that is not joinable would throw, hence the test.
void FullFieldExchange::stopWorker() {
  if (worker.joinable()) {
    worker.request_stop();
    worker.join();
  }
  worker = std::jthread();
}

void FullFieldExchange::reset() {
  // This has to come first: the worker holds pointers or references to previousCaptures,
  // regionStudy, regionFit and the two atomics, all of which are cleared below.
  stopWorker();
  pendingFit = {};
  pendingStart = {};
  pendingRegion = {};
  regionStudy.reset();
  regionFit = VolumeWavefrontFit{};
  regionStepping.store(false);
  regionShare.store(0.0);
  device = nullptr;
  makeSolve = nullptr;
  transmitter = Source{};
  domains.clear();
  initialFits.clear();
  supports.clear();
  previousCaptures.clear();
  currentCaptures.clear();
  absorbed.clear();
  settings = ExchangeSettings{};
  region = iteration = settledIterations = 0;
  running = complete = converged = false;
  fieldUpdate = iterationChange = 0.0;
}

void FullFieldExchange::fail() {
  // Called inside a catch: the status is the failure's message.
  try {
    // Rethrows the exception being handled to learn its type. With no exception in flight this
    // would end in std::terminate.
    throw;
  } catch (const std::exception& e) {
    status = e.what();
  } catch (...) {
    status = "Full-field exchange failed";
  }
  // Comes after the message is stored; reset leaves the status alone, so the message outlives the
  // cleanup.
  reset();
}

void FullFieldExchange::begin(GlContext* gpu, RegionSolveMaker maker, Source tx,
                              std::vector<SharedExchangeDomain> regions,
                              const ExchangeSettings& wanted) {
  // A running exchange is dropped even when the new request is then refused.
  reset();
  status.clear();
  try {
    const double local = wanted.measurement.tolerance;
    // The negated comparisons also refuse NaN. The local accuracy may be at most a fifth of the
    // exchange tolerance: with 0.001 a region solve needs about 0.0002 or finer, so that its own
    // error stays below the changes being judged. The count of null regions must precede the loop,
    // which dereferences each of them.
    if (!gpu || !maker || regions.size() < 2 || regions.size() > 4 ||
        wanted.iterationLimit < kMinExchangeIterations ||
        wanted.iterationLimit > kMaxExchangeIterations || !std::isfinite(wanted.tolerance) ||
        !(wanted.tolerance > 0.0) || wanted.tolerance > kMaxExchangeTolerance ||
        !std::isfinite(local) || !(local > 0.0) || local > wanted.tolerance / 5.0 ||
        std::ranges::count(regions, nullptr) > 0)
      refuse("Invalid iterative exchange settings or local accuracy");
    // Sizes and boxes only here; the grids' own checks and the fits run on the worker.
    uint64_t cells = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const VolumeExchangeDomain& d = *regions[i];
      cells += d.grid.cells.size();
      if (!withinExchangeVoxelBudget(cells)) refuse("Combined exchange grids exceed the voxel budget");
      const glm::dvec3 high = exchangeDomainHigh(d);
      // Each pair is looked at once. With at least two regions every box belongs to some pair, so
      // the finiteness test reaches every upper corner.
      for (std::size_t j = 0; j < i; ++j) {
        const VolumeExchangeDomain& other = *regions[j];
        const glm::dvec3 highJ = exchangeDomainHigh(other);
        for (int a = 0; a < 3; ++a)
          if (!std::isfinite(high[a]) || !std::isfinite(highJ[a]))
            refuse("Exchange grid bounds overflow");
        // Two boxes are apart when a single axis separates them strictly. Boxes spanning 0..1 and
        // 1..2 on x that overlap on y and z share a face and are refused, as 1 > 1 is false.
        bool apart = false;
        for (int a = 0; a < 3; ++a)
          apart = apart || other.origin[a] > high[a] || d.origin[a] > highJ[a];
        if (!apart) refuse("Iterative exchange grids must be disjoint");
      }
    }
  } catch (...) {
    fail();
    throw;
  }
  device = gpu;
  makeSolve = std::move(maker);
  transmitter = std::move(tx);
  domains = std::move(regions);
  settings = wanted;
  absorbed.assign(domains.size(), 0.0);
  std::promise<std::vector<VolumeWavefrontFit>> promise;
  pendingStart = promise.get_future();
  try {
    // The thread gets its own copies of the domain pointers and the transmitter, so it reads
    // neither member while fitting.
    worker = std::jthread(
        [promise = std::move(promise)](std::stop_token stop, std::vector<SharedExchangeDomain> d,
                                       Source tx) mutable {
          try {
            promise.set_value(fitTransmitter(stop, d, tx));
          } catch (...) {
            // An exception leaving a thread function would terminate the program. Stored in the
            // promise, it is thrown again by get() in the tick that takes the result.
            promise.set_exception(std::current_exception());
          }
        },
        domains, transmitter);
  } catch (...) {
    fail();
    throw;
  }
  // Set once the worker exists: tick does nothing before this, and a thread that could not be
  // created has already gone through fail.
  running = true;
  status = "Full-field exchange started";
}

// get() leaves the future invalid, so after the fits are taken each later call returns true at the
// first test.
bool FullFieldExchange::takeInitialFits() {
  if (!pendingStart.valid()) return true;
  // A deadline of now makes this a poll: it reports whether the result is there without waiting
  // for it.
  if (pendingStart.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready)
    return false;
  initialFits = pendingStart.get();
  // The result is the last thing the worker delivers, so this join waits just for the thread to
  // wind down.
  worker.join();
  worker = std::jthread();
  for (const VolumeWavefrontFit& fit : initialFits)
    supports.push_back({fit.supportMin, fit.supportMax});
  return true;
}

// The fit for region r in every iteration after the first. The stop and join come before the new
// thread takes over the member.
void FullFieldExchange::startWorker(uint32_t r) {
  std::promise<VolumeWavefrontFit> promise;
  pendingFit = promise.get_future();
  stopWorker();
  // The worker copies the other regions' captures: copying them cost the interface thread a
  // frame. Nothing changes them until the fit is taken, and reset joins the worker first.
  worker = std::jthread(
      [promise = std::move(promise), previous = &previousCaptures, r](
          std::stop_token stop, SharedExchangeDomain d, Source tx,
          std::array<glm::dvec3, 2> support) mutable {
        try {
          std::vector<VolumeExchangeCapture> others;
          // Region r's own capture is left out: its scattered field is part of what its solve will
          // find, not of what lights it.
          for (uint32_t i = 0; i < previous->size(); ++i)
            if (i != r) others.push_back((*previous)[i]);
          promise.set_value(fitIncoming(stop, *d, std::move(tx), support, std::move(others)));
        } catch (...) {
          promise.set_exception(std::current_exception());
        }
      },
      domains[r], transmitter, supports[r]);
  status = fmt::format("Preparing incoming field for region {}", r + 1);
}

void FullFieldExchange::startRegion(VolumeWavefrontFit fit) {
  stopWorker();
  auto study = std::make_unique<CurvedIllumination>();
  // Made on the ticking thread and against the study's final address; moving the unique_ptr below
  // does not move the study.
  study->solve = makeSolve(*study);
  regionFit = std::move(fit);
  // Both values are cleared before the thread starts, or they could overwrite what the new worker
  // has already written.
  regionStepping.store(false);
  regionShare.store(0.0);
  std::promise<std::optional<CurvedIlluminationSetup>> promise;
  pendingRegion = promise.get_future();
  // The study and the fit stay in this record, which joins the worker before it drops them.
  worker = std::jthread(
      [promise = std::move(promise), s = study.get(), f = &regionFit, gpu = device,
       measurement = settings.measurement, shown = RegionStepping{regionStepping, regionShare}](
          std::stop_token stop, SharedExchangeDomain d) mutable {
        try {
          promise.set_value(setUpRegion(stop, *s, *f, d->grid, gpu, measurement, shown));
        } catch (...) {
          promise.set_exception(std::current_exception());
        }
      },
      domains[region]);
  // The worker already uses the raw pointer, and the exchange now takes over ownership. Until
  // pendingRegion is taken, this thread must leave the study alone.
  regionStudy = std::move(study);
}

// True also when there is nothing left to take, so tick can call it before every step of the
// region.
bool FullFieldExchange::takeRegion() {
  if (!pendingRegion.valid()) return true;
  if (pendingRegion.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready)
    return false;
  std::optional<CurvedIlluminationSetup> setup = pendingRegion.get();
  worker.join();
  worker = std::jthread();
  if (setup) {
    RadiationSettings measurement = settings.measurement;
    regionStudy->beginPrepared(device, std::move(*setup), regionFit, measurement);
  }
  return true;
}

void FullFieldExchange::tick(uint32_t budget) {
  if (!running) return;
  // Thrown outside the try block: a bad budget is the caller's mistake and leaves the exchange
  // running as it was.
  if (budget < 1 || budget > kMaxExchangeStepBudget)
    throw std::invalid_argument("Invalid exchange GPU step budget");
  try {
    if (!takeInitialFits()) return;
    // Counted from one, for the messages; `region` and `iteration` themselves count from zero.
    const uint32_t k = region + 1, m = iteration + 1;
    const std::size_t n = domains.size();
    if (!regionStudy) {
      VolumeWavefrontFit fit;
      // The first iteration has no captures yet, so each region is lit by the transmitter alone
      // and its fit is already there. Later iterations take several ticks: one starts the worker,
      // the next ones poll, and the one that finds the fit goes on to start the region.
      if (previousCaptures.empty()) {
        fit = initialFits[region];
      } else if (pendingFit.valid()) {
        if (pendingFit.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready)
          return;
        fit = pendingFit.get();
        worker.join();
      } else {
        startWorker(region);
        return;
      }
      if (!fit.resolved)
        throw std::runtime_error(fmt::format(
            "Nonuniform incoming field fit unresolved [region {}, iteration {}, E {:.6f}, H "
            "{:.6f}, waves {}]",
            k, m, fit.electricError, fit.magneticError, fit.components.size()));
      startRegion(std::move(fit));
      status = fmt::format("Solving region {} of {}, iteration {}", k, n, m);
      return;
    }
    if (!takeRegion()) return;
    regionStudy->tick(budget);
    if (regionStudy->running) return;
    // A region that ended without a resolved result fails the whole exchange, since its capture
    // would light all the others in the next iteration. The audit figures go into the message
    // because fail drops the study.
    if (!regionStudy->complete || !regionStudy->resolved) {
      const CurvedEnergyAudit& e = regionStudy->energy;
      throw std::runtime_error(fmt::format(
          "{} [region {}, iteration {}, closure {:.6f}, quadrature {:.6f}, placement {:.6f}, loss "
          "drift {:.6f}, surface field {:.6f}]",
          regionStudy->status, k, m, e.energyResidual, e.quadratureSpread, e.placementSpread,
          e.lossDrift, e.surfaceFieldChange));
    }
    // Overwritten in every iteration, so the sum at the end belongs to the same solves as the
    // final captures.
    absorbed[region] = regionStudy->energy.absorbed;
    // The capture is moved out of the study, which is spent afterwards and dropped on the next
    // line. Captures are appended in region order, so back() and previousCaptures[region] belong
    // together until `region` advances.
    currentCaptures.push_back(std::move(*regionStudy).exchangeCapture(domains[region]->origin));
    regionStudy.reset();
    // Compared as each region ends, so that no single frame compares them all.
    if (previousCaptures.size() == n)
      iterationChange =
          std::max(iterationChange, captureChange(currentCaptures.back(), previousCaptures[region]));
    ++region;
    if (region < n) return;
    endIteration();
  } catch (...) {
    fail();
    throw;
  }
}

void FullFieldExchange::endIteration() {
  ++iteration;
  region = 0;
  // The first iteration has nothing to compare with; infinity keeps it from counting as settled.
  fieldUpdate = currentCaptures.size() == previousCaptures.size()
                    ? iterationChange
                    : std::numeric_limits<double>::infinity();
  iterationChange = 0.0;
  // The settled iterations must follow each other. With a tolerance of 0.001, updates of infinity,
  // 0.0008, 0.0012, 0.0009 and 0.0007 count 0, 1, 0, 1, 2, so the exchange converges after the
  // fifth. The earliest possible end is the third iteration.
  settledIterations = fieldUpdate <= settings.tolerance ? settledIterations + 1 : 0;
  previousCaptures = std::move(currentCaptures);
  // A moved-from vector has no promised content, and the next iteration appends to this one, so it
  // is emptied explicitly.
  currentCaptures.clear();
  const bool settled = settledIterations >= 2;
  // Settling is tested before the limit, so an exchange that settles in its last allowed iteration
  // still counts as converged.
  if (!settled && iteration < settings.iterationLimit) {
    status = fmt::format("Full-field iteration {} complete", iteration);
    return;
  }
  running = false;
  complete = true;
  converged = settled;
  status = settled ? "Full-field iterations converged; global energy still requires an audit"
                   : "Full-field iteration limit reached without convergence";
}

double FullFieldExchange::regionProgress() const {
  // This test has to come first: while the future is valid the worker may be changing the study,
  // and the atomic share is all that may be read.
  if (pendingRegion.valid()) return regionShare.load();
  if (!regionStudy) return 0.0;
  if (regionStudy->complete) return 1.0;
  return regionStudy->solve.progress ? regionStudy->solve.progress() : 0.0;
}

namespace {

// `complete` alone is not enough: an exchange that ran into its iteration limit is complete too.
void requireConverged(const FullFieldExchange& x) {
  if (!x.complete || !x.converged) throw std::logic_error("Field exchange has not converged");
}

}  // namespace

double FullFieldExchange::absorbedPower() const {
  requireConverged(*this);
  double sum = 0.0;
  for (const double a : absorbed) sum += a;
  return sum;
}

// Builds a new capture set for each call. For many points, take captures() once and evaluate that.
VolumePhasor FullFieldExchange::fieldAt(const glm::dvec3& point) const {
  return exchangeFieldAt(captures(), point);
}

VolumeFieldExchange FullFieldExchange::captures() const {
  requireConverged(*this);
  // After the last iteration previousCaptures holds the final fields, as endIteration moved them
  // there.
  return makeExchangeCaptureSet(transmitter, previousCaptures);
}

VolumeFieldExchange FullFieldExchange::bareCaptures() const {
  requireConverged(*this);
  return VolumeFieldExchange{transmitter, previousCaptures, {}};
}

}  // namespace pelk
