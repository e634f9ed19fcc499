#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <glm/vec3.hpp>
#include <memory>
#include <stop_token>
#include <thread>

#include "studies/exchange_slice.hpp"
#include "studies/field_exchange.hpp"
#include "studies/global_energy.hpp"

// The two long computations on a converged exchange, each the body of one worker thread: the
// combined field sampled on a slice, and the energy audit. Each body owns its inputs, counts its
// samples in a shared atomic and hands its one result or failure back through a promise.
namespace pelk {

struct ExchangeSliceJob {
  struct Arguments {
    VolumeFieldExchange exchange;
    glm::dvec3 low{0.0, 0.0, 0.0};
    glm::dvec3 high{0.0, 0.0, 0.0};
    int32_t side = 4;    // 4..181, checked by the start
    int32_t layers = 1;  // 1..64
    double wavelength = 0.0;  // m
    std::shared_ptr<std::atomic<uint64_t>> progress;
    std::promise<ExchangeSlice> promise;
  };

  ExchangeSliceJob() = default;
  // The thread is stopped and joined before the record goes away; it never moves.
  ~ExchangeSliceJob() { cancel(); }
  ExchangeSliceJob(const ExchangeSliceJob&) = delete;
  ExchangeSliceJob& operator=(const ExchangeSliceJob&) = delete;

  std::shared_ptr<std::atomic<uint64_t>> progress;  // samples finished, resolved or not
  std::future<ExchangeSlice> result;
  std::jthread worker;
  uint64_t total = 0;  // samples requested; 0 when idle
  // Test seam: called on each run's thread before it samples, so that a test can hold the run
  // there; it must return once the stop is requested.
  std::function<void(std::stop_token)> beforeSampling;

  // Checks the request first, so that a refused one leaves a previous run untouched; then cancels
  // that run and samples on a new thread. Throws std::invalid_argument for a bad request. An
  // exchange without its currents gets them on the thread; their refusal is the run's failure.
  void start(VolumeFieldExchange exchange, const glm::dvec3& low, const glm::dvec3& high,
             int32_t side, double wavelength, int32_t layers);
  // Stops and joins the thread and drops the result and the counter. Never throws.
  void cancel() noexcept;
  // A started run whose result has not been taken.
  bool active() const { return result.valid(); }
  // Active and finished now; never waits.
  bool ready() const;
  // Finished samples over requested ones, 0 when idle.
  double fraction() const;
  // Joins the finished thread and takes its slice; rethrows the run's failure.
  ExchangeSlice take();

  // Samples layer by layer, row by row; a sample whose field cannot be evaluated keeps the reason
  // and stays unavailable. A stop request ends it with "Slice cancelled" in the promise.
  static void run(Arguments arguments, std::stop_token stop);
};

struct VolumeExchangeAuditJob {
  struct State {
    std::atomic<uint64_t> progress{0};  // audited surface cells
    uint64_t total = 0;                 // cells of the three surfaces
  };
  struct Arguments {
    std::shared_ptr<State> state;
    VolumeFieldExchange exchange;
    std::array<VolumeSurface, 3> surfaces{};
    double absorption = 0.0;  // W
    std::promise<GlobalEnergyResult> promise;
  };

  VolumeExchangeAuditJob() = default;
  // The thread is stopped and joined before the record goes away; it never moves.
  ~VolumeExchangeAuditJob() { cancel(); }
  VolumeExchangeAuditJob(const VolumeExchangeAuditJob&) = delete;
  VolumeExchangeAuditJob& operator=(const VolumeExchangeAuditJob&) = delete;

  std::shared_ptr<State> state;
  std::future<GlobalEnergyResult> result;
  std::jthread worker;

  // Cancels a previous run, then audits on a new thread (an exchange without its currents gets
  // them there). Throws std::system_error when the thread cannot start.
  void start(VolumeFieldExchange exchange, const std::array<VolumeSurface, 3>& surfaces,
             double absorption);
  // Stops and joins the thread and drops the result and the progress.
  void cancel();
  // A started audit whose result has not been taken.
  bool active() const { return result.valid(); }
  // Active and finished now; never waits.
  bool ready() const;
  // Joins the finished thread and takes its result; rethrows the audit's failure.
  GlobalEnergyResult take();

  static void run(Arguments arguments, std::stop_token stop);
};

}  // namespace pelk
