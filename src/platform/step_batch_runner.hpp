#pragma once
// One block of background work at a time, on a thread of its own: the owner starts a batch,
// looks each frame whether it finished, and only then collects it and touches what it changed.
// The owner never waits on a running batch except to cancel it.
#include <atomic>
#include <exception>
#include <functional>
#include <stop_token>
#include <thread>

namespace pelk {

struct StepBatchRunner {
  StepBatchRunner() = default;
  // A batch still running is stopped and joined.
  ~StepBatchRunner() { cancel(); }
  StepBatchRunner(const StepBatchRunner&) = delete;
  StepBatchRunner& operator=(const StepBatchRunner&) = delete;

  // Runs `work` on the batch thread; it should return soon after its token asks it to stop.
  // Throws std::logic_error while a batch is started and not yet collected or cancelled.
  void start(std::function<void(std::stop_token)> work);
  // A batch was started and is neither collected nor cancelled.
  bool busy() const { return thread.joinable(); }
  // The started batch returned: collect will not wait.
  bool finished() const { return busy() && done.load(std::memory_order_acquire); }
  // Joins a finished batch and rethrows what it threw. Throws std::logic_error when no batch
  // finished.
  void collect();
  // Asks a running batch to stop and joins it; what it threw is dropped. Nothing when idle.
  void cancel();
  // As cancel, handing back what the batch threw (null when nothing or idle).
  std::exception_ptr stop();

  std::jthread thread;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
};

}  // namespace pelk
