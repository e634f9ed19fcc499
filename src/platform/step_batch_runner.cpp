/*
 * Moves one callable at a time onto a jthread and carries its exception back to the owner. The
 * joinable thread marks a batch as started, and the done flag, stored last, says that the failure
 * slot is settled.
 */
#include "platform/step_batch_runner.hpp"

#include <stdexcept>
#include <utility>

namespace pelk {

void StepBatchRunner::start(std::function<void(std::stop_token)> work) {
  if (busy()) throw std::logic_error("A step batch is already running.");
  done.store(false, std::memory_order_relaxed);
  failure = nullptr;
  thread = std::jthread([this, work = std::move(work)](std::stop_token stop) {
    try {
      work(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    // Release pairs with the acquire in finished, so an owner that sees true also sees what work
    // wrote.
    done.store(true, std::memory_order_release);
  });
}

void StepBatchRunner::collect() {
  if (!finished()) throw std::logic_error("No finished step batch to collect.");
  thread.join();
  thread = {};
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

void StepBatchRunner::cancel() { stop(); }

std::exception_ptr StepBatchRunner::stop() {
  if (!busy()) return nullptr;
  thread.request_stop();
  thread.join();
  thread = {};
  return std::exchange(failure, nullptr);
}

}  // namespace pelk
