#include "platform/step_batch_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pelk {
namespace {

void waitUntilFinished(const StepBatchRunner& runner) {
  while (!runner.finished()) std::this_thread::yield();
}

TEST(StepBatchRunner, CollectHandsOverWhatTheBatchWroteOrThrew) {
  StepBatchRunner runner;
  EXPECT_FALSE(runner.busy());
  EXPECT_THROW(runner.collect(), std::logic_error);
  int written = 0;
  runner.start([&](std::stop_token) { written = 42; });
  EXPECT_TRUE(runner.busy());
  EXPECT_THROW(runner.start([](std::stop_token) {}), std::logic_error);
  waitUntilFinished(runner);
  runner.collect();
  EXPECT_EQ(written, 42);
  EXPECT_FALSE(runner.busy());
  EXPECT_FALSE(runner.finished());

  runner.start([](std::stop_token) { throw std::runtime_error("step failed"); });
  waitUntilFinished(runner);
  EXPECT_THROW(runner.collect(), std::runtime_error);
  // The failure is handed over once; the runner takes the next batch.
  runner.start([&](std::stop_token) { written = 7; });
  waitUntilFinished(runner);
  EXPECT_NO_THROW(runner.collect());
  EXPECT_EQ(written, 7);
}

TEST(StepBatchRunner, CancelStopsAndJoinsARunningBatch) {
  // The batch runs until asked to stop; the latch tells that it is running.
  struct Case { const char* name; bool throwsOnStop; bool byDestructor; };
  const Case cases[] = {{"cancel", false, false},
                        {"cancel of a batch that throws", true, false},
                        {"destruction", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> steps{0};
    std::atomic<bool> sawStop{false};
    std::latch running(1);
    {
      std::optional<StepBatchRunner> runner(std::in_place);
      runner->start([&](std::stop_token stop) {
        running.count_down();
        while (!stop.stop_requested()) steps.fetch_add(1);
        sawStop = true;
        if (c.throwsOnStop) throw std::runtime_error("stopped");
      });
      running.wait();
      if (c.byDestructor) {
        runner.reset();
      } else {
        runner->cancel();
        EXPECT_FALSE(runner->busy());
        EXPECT_FALSE(runner->finished());
        // Nothing is left to collect after a cancel, not even the batch's failure.
        EXPECT_THROW(runner->collect(), std::logic_error);
        runner->cancel();  // idle: nothing
      }
    }
    EXPECT_TRUE(sawStop);
    // Joined: the batch does no more work once cancel returned.
    const int after = steps.load();
    std::this_thread::yield();
    EXPECT_EQ(steps.load(), after);
  }
}

}  // namespace
}  // namespace pelk
