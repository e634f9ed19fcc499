#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "studies/curved_illumination.hpp"
#include "studies/exchange_domain.hpp"
#include "studies/field_exchange.hpp"

// Two to four saved regions solved together: each region is lit by the transmitter and by what
// the other regions scattered in the previous iteration, until the captured fields settle. The
// interface thread owns the exchange; one worker thread at a time fits a region's incoming field
// or sets up a region solve. A solve that needs the GL context steps in the ticks, any other on
// the worker.
namespace pelk {

struct GlContext;

constexpr uint64_t kMaxExchangeCells = 56623104;
constexpr uint32_t kMinExchangeIterations = 3;
constexpr uint32_t kMaxExchangeIterations = 32;
constexpr double kMaxExchangeTolerance = 0.005;
constexpr uint32_t kMaxExchangeStepBudget = 4096;

struct ExchangeSettings {
  RadiationSettings measurement;  // of every region solve; its tolerance is the local accuracy
  uint32_t iterationLimit = 12;   // 3..32
  double tolerance = 0.001;       // (0, 0.005], and at least five times the local accuracy
};

// Whether regions of `cells` cells in all fit the combined voxel budget, that of one local volume.
inline bool withinExchangeVoxelBudget(uint64_t cells) { return cells <= kMaxExchangeCells; }

// The solve of one region's study, made when the study is created.
using RegionSolveMaker = std::function<HarmonicSolve(const CurvedIllumination& study)>;

// The largest relative change of the electric or magnetic samples on any of the three surfaces.
// Throws std::runtime_error when the surfaces or the sample counts differ.
double captureChange(const VolumeExchangeCapture& current, const VolumeExchangeCapture& previous);

struct FullFieldExchange {
  FullFieldExchange() = default;
  // The worker is stopped and joined before the record goes away; it never moves.
  ~FullFieldExchange() { reset(); }
  FullFieldExchange(const FullFieldExchange&) = delete;
  FullFieldExchange& operator=(const FullFieldExchange&) = delete;

  GlContext* device = nullptr;
  RegionSolveMaker makeSolve;
  Source transmitter;
  std::vector<SharedExchangeDomain> domains;  // shared with their owner, never copied
  std::vector<VolumeWavefrontFit> initialFits;
  std::vector<std::array<glm::dvec3, 2>> supports;  // region coordinates
  std::vector<VolumeExchangeCapture> previousCaptures;
  std::vector<VolumeExchangeCapture> currentCaptures;
  std::vector<double> absorbed;  // W, per region, latest solve
  // Only the worker touches the study while `pendingRegion` is valid.
  std::unique_ptr<CurvedIllumination> regionStudy;
  // The worker's part of the current region solve: the prepared grid for a solve that begins
  // in the ticks, nothing for one that began and ran to its end on the worker.
  std::future<std::optional<CurvedIlluminationSetup>> pendingRegion;
  VolumeWavefrontFit regionFit;  // of the solve being set up
  // Of a solve stepping on the worker: it has begun, and its share done.
  std::atomic<bool> regionStepping{false};
  std::atomic<double> regionShare{0.0};
  ExchangeSettings settings;
  uint32_t region = 0;
  uint32_t iteration = 0;  // completed iterations
  uint32_t settledIterations = 0;
  bool running = false;
  bool complete = false;
  bool converged = false;
  double fieldUpdate = 0.0;
  double iterationChange = 0.0;  // the largest capture change of this iteration's regions so far
  std::string status;
  std::future<VolumeWavefrontFit> pendingFit;
  // The transmitter's fit over every region, prepared by the worker after begin.
  std::future<std::vector<VolumeWavefrontFit>> pendingStart;
  std::jthread worker;

  // Checks the settings and the regions' boxes and starts; the worker then validates the grids
  // and fits the transmitter's field over each, and the ticks wait for it. A refusal resets the
  // exchange with its message as the status and is rethrown (here or by the tick that takes the
  // worker's failure).
  void begin(GlContext* device, RegionSolveMaker makeSolve, Source transmitter,
             std::vector<SharedExchangeDomain> domains, const ExchangeSettings& settings);
  // One GPU batch of at most `budget` (1..4096) steps of the current region, or one step of the
  // bookkeeping; never waits for the worker. A failure, also the worker's, resets and is
  // rethrown.
  void tick(uint32_t budget);
  // Stops and joins the worker and drops every result; the status stays.
  void reset();
  bool active() const { return running; }
  bool preparing() const {
    return pendingFit.valid() || pendingStart.valid() ||
           (pendingRegion.valid() && !regionStepping.load());
  }
  // 0..1 of the current region solve: 0 without one.
  double regionProgress() const;

  // Served only by a complete, converged exchange; std::logic_error otherwise.
  double absorbedPower() const;
  VolumePhasor fieldAt(const glm::dvec3& point) const;
  VolumeFieldExchange captures() const;
  // As captures, without building their currents: for a worker (withExchangeCurrents).
  VolumeFieldExchange bareCaptures() const;

 private:
  void fail();
  void startWorker(uint32_t r);
  void startRegion(VolumeWavefrontFit fit);
  // False while the worker still sets up the region solve.
  bool takeRegion();
  void stopWorker();
  // False while the worker still fits the transmitter's field.
  bool takeInitialFits();
  void endIteration();
};

}  // namespace pelk
