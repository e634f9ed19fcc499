#include "platform/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace pelk {
namespace {

TEST(WorkerPool, ParallelForCoversEveryItemOnce) {
  WorkerPool pool(4);
  struct Case { std::size_t count, grain; };
  const Case cases[] = {{0, 1}, {1, 1}, {7, 1}, {1000, 1}, {1000, 64}, {100003, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<std::atomic<int>> hits(c.count);
    pool.parallelFor(c.count, c.grain, [&](std::size_t b, std::size_t e) {
      EXPECT_LE(b, e);
      for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
    });
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[i].load(), 1) << i;
  }
}

TEST(WorkerPool, ParallelForRethrowsAfterAllBlocksEnd) {
  WorkerPool pool(3);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.parallelFor(64, 1,
                                [&](std::size_t b, std::size_t e) {
                                  ran.fetch_add(1);
                                  if (b <= 5 && 5 < e) throw std::runtime_error("Block failed.");
                                }),
               std::runtime_error);
  const int afterReturn = ran.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ran.load(), afterReturn);  // nothing of the job still running
}

TEST(WorkerPool, ParallelForInsideBusyPoolDoesNotDeadlock) {
  // Every pool thread blocked by long background work: the caller still finishes the loop alone,
  // and a parallelFor from inside a pool task finishes too.
  WorkerPool pool(2);
  std::promise<void> release;
  auto gate = release.get_future().share();
  for (int i = 0; i < 2; ++i) pool.submit([gate] { gate.wait(); });
  long sum = 0;
  std::mutex m;
  pool.parallelFor(100, 1, [&](std::size_t b, std::size_t e) {
    std::lock_guard lock(m);
    for (std::size_t i = b; i < e; ++i) sum += long(i);
  });
  EXPECT_EQ(sum, 4950);
  release.set_value();
  std::promise<long> nested;
  pool.submit([&] {
    std::atomic<long> s{0};
    pool.parallelFor(1000, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) s += long(i);
    });
    nested.set_value(s.load());
  });
  EXPECT_EQ(nested.get_future().get(), 499500);
}

TEST(WorkerPool, SubmittedTasksAllRunBeforeDestruction) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(3);
    for (int i = 0; i < 200; ++i) pool.submit([&] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 200);
}

}  // namespace
}  // namespace pelk
