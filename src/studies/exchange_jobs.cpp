/*
 * Runs two slow evaluations of a coupled field, a sampled slice and an energy audit, each on its
 * own thread. start cancels the previous job, moves the inputs and a promise into a new thread and
 * keeps the future; ready polls that future, and take joins the thread and returns the value or
 * rethrows the worker's exception. While a job runs, worker and owner share a progress count
 * through a shared pointer.
 */
#include "studies/exchange_jobs.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/worker_pool.hpp"

namespace pelk {

namespace {

double squaredElectric(const VolumePhasor& p) {
  return std::norm(p.electric[0]) + std::norm(p.electric[1]) + std::norm(p.electric[2]);
}

}  // namespace

// Whatever is thrown here ends in the promise, since an exception leaving the thread would
// terminate the program.
void ExchangeSliceJob::run(Arguments a, std::stop_token stop) {
  try {
    const int32_t n = a.side, layers = a.layers;
    ExchangeSlice slice;
    slice.low = a.low;
    slice.high = a.high;
    slice.side = n;
    slice.layers = layers;
    // The middle layer, or the upper of the two middle ones: 5 layers select index 2, and so do 4.
    slice.selectedLayer = layers / 2;
    slice.wavelength = a.wavelength;
    const std::size_t count = std::size_t(n) * std::size_t(n) * std::size_t(layers);
    slice.fields.assign(count, VolumePhasor{});
    slice.valid.assign(count, 0);
    slice.unavailableReasons.assign(count, std::string());
    a.exchange = withExchangeCurrents(std::move(a.exchange));
    requireExchangeCurrents(a.exchange);
    // The samples are independent: shared out over the pool, each written only by its block.
    std::atomic<bool> stopped{false};
    sharedWorkerPool().parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t index = begin; index < end; ++index) {
        // The flag tells the other blocks to leave early and is what turns the run into a
        // cancellation afterwards. A stop request that no block sees still yields a full slice.
        if (stopped.load(std::memory_order_relaxed) || stop.stop_requested()) {
          stopped = true;
          return;
        }
        // Unpacks index = (i x n + j) x n + k, layer first: with n = 4, index 37 is layer 2, row
        // 1, column 1.
        const int32_t i = int32_t(index / (std::size_t(n) * std::size_t(n)));
        const int32_t j = int32_t(index / std::size_t(n) % std::size_t(n));
        const int32_t k = int32_t(index % std::size_t(n));
        const glm::dvec3 point = samplingCellCenter(a.low, a.high, n, layers, k, j, i);
        // A point where the field cannot be evaluated stays invalid and keeps the reason, without
        // ending the slice. Exceptions of other kinds are not absorbed here.
        try {
          const VolumePhasor p = exchangeFieldAt(a.exchange, point);
          if (!std::isfinite(squaredElectric(p))) throw std::runtime_error("Nonfinite slice field");
          slice.fields[index] = p;
          slice.valid[index] = 1;
        } catch (const std::runtime_error& e) {
          slice.unavailableReasons[index] = e.what();
        } catch (const std::invalid_argument& e) {
          slice.unavailableReasons[index] = e.what();
        }
        // Counts failed samples too, so the fraction reaches 1 even when some points are
        // unavailable.
        if (a.progress) a.progress->fetch_add(1);
      }
    });
    if (stopped) throw std::runtime_error("Slice cancelled");
    // Done after the parallel loop, so the count and the peak need no locking.
    for (std::size_t index = 0; index < count; ++index)
      if (slice.valid[index]) {
        ++slice.resolved;
        slice.peak = std::max(slice.peak, std::sqrt(squaredElectric(slice.fields[index])));
      }
    a.promise.set_value(std::move(slice));
  } catch (...) {
    a.promise.set_exception(std::current_exception());
  }
}

void ExchangeSliceJob::start(VolumeFieldExchange exchange, const glm::dvec3& low,
                             const glm::dvec3& high, int32_t side, double wavelength,
                             int32_t layers) {
  // The range tests come first, so negative sizes never reach the unsigned product. All checks
  // precede cancel, so a refused request leaves the current job running.
  if (side < 4 || side > kMaxSliceSide || layers < 1 || layers > kMaxSliceLayers ||
      std::size_t(side) * std::size_t(side) * std::size_t(layers) > kMaxSliceSamples ||
      !std::isfinite(wavelength) || wavelength <= 0.0)
    throw std::invalid_argument("Invalid slice resolution");
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(low[a]) || !std::isfinite(high[a]))
      throw std::invalid_argument("Invalid slice bounds");
  // A single layer must be flat, with equal heights, while several layers need a real height
  // range.
  const bool heightMatches = layers == 1 ? high.z == low.z : low.z < high.z;
  if (!(low.x < high.x) || !(low.y < high.y) || !heightMatches)
    throw std::invalid_argument(
        "Field bounds must have positive width and match the requested height layers");
  cancel();
  auto counter = std::make_shared<std::atomic<uint64_t>>(0);
  Arguments arguments{std::move(exchange), low, high, side, layers, wavelength, counter, {}};
  // The future has to be taken before the promise moves into the thread.
  std::future<ExchangeSlice> future = arguments.promise.get_future();
  worker = std::jthread(
      [held = beforeSampling](std::stop_token stop, Arguments moved) {
        if (held) held(stop);
        run(std::move(moved), std::move(stop));
      },
      std::move(arguments));
  progress = std::move(counter);
  total = uint64_t(side) * uint64_t(side) * uint64_t(layers);
  result = std::move(future);
}

// Blocks until the worker has noticed the stop request and ended; its result is dropped.
void ExchangeSliceJob::cancel() noexcept {
  if (worker.joinable()) {
    worker.request_stop();
    worker.join();
  }
  worker = std::jthread();
  result = {};
  progress.reset();
  total = 0;
}

// False when no job was started or its result was already taken; otherwise a poll that does not
// wait.
bool ExchangeSliceJob::ready() const {
  return result.valid() &&
         result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

double ExchangeSliceJob::fraction() const {
  return progress && total ? double(progress->load()) / double(total) : 0.0;
}

// Waits if the job is still running. Call it once per started job, because get uses the future up.
ExchangeSlice ExchangeSliceJob::take() {
  if (worker.joinable()) worker.join();
  std::future<ExchangeSlice> taken = std::move(result);
  progress.reset();
  total = 0;
  return taken.get();
}

void VolumeExchangeAuditJob::run(Arguments a, std::stop_token stop) {
  try {
    // The currents are built on the worker, so their cost and their failures stay off the calling
    // thread.
    a.promise.set_value(withExchangeCurrents(std::move(a.exchange))
                            .audit(a.surfaces, a.absorption, stop,
                                   a.state ? &a.state->progress : nullptr));
  } catch (...) {
    a.promise.set_exception(std::current_exception());
  }
}

void VolumeExchangeAuditJob::start(VolumeFieldExchange exchange,
                                   const std::array<VolumeSurface, 3>& surfaces,
                                   double absorption) {
  cancel();
  auto fresh = std::make_shared<State>();
  // Six faces of n x n cells per surface: subdivisions of 20, 40 and 40 give 2400 + 9600 + 9600 =
  // 21600 samples. The audit advances the progress once for each sample.
  for (const VolumeSurface& s : surfaces) fresh->total += 6 * uint64_t(s.subdivisions) * uint64_t(s.subdivisions);
  Arguments arguments{fresh, std::move(exchange), surfaces, absorption, {}};
  std::future<GlobalEnergyResult> future = arguments.promise.get_future();
  worker = std::jthread(
      [](std::stop_token stop, Arguments moved) { run(std::move(moved), std::move(stop)); },
      std::move(arguments));
  state = std::move(fresh);
  result = std::move(future);
}

void VolumeExchangeAuditJob::cancel() {
  if (worker.joinable()) {
    worker.request_stop();
    worker.join();
  }
  worker = std::jthread();
  result = {};
  state.reset();
}

bool VolumeExchangeAuditJob::ready() const {
  return result.valid() &&
         result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Leaves the state in place, so the progress count stays readable until the next start or cancel.
GlobalEnergyResult VolumeExchangeAuditJob::take() {
  if (worker.joinable()) worker.join();
  std::future<GlobalEnergyResult> taken = std::move(result);
  return taken.get();
}

}  // namespace pelk
