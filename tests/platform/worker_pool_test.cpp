#include "platform/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelk {
namespace {

TEST(WorkerPool, ParallelForCoversEveryItemOnce) {
  struct Case { std::size_t count, grain; };
  const Case cases[] = {{0, 1}, {1, 1}, {7, 1}, {1000, 1}, {1000, 64}, {100003, 16}};
  for (unsigned workers : {0u, 4u}) {
    WorkerPool pool(workers);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << workers << " workers, " << c.count << " items");
      std::vector<std::atomic<int>> hits(c.count);
      pool.parallelFor(c.count, c.grain, [&](std::size_t b, std::size_t e) {
        EXPECT_LE(b, e);
        for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
      });
      for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[i].load(), 1) << i;
    }
  }
}

TEST(WorkerPool, ParallelForKeepsToTheThreadsItIsGiven) {
  // A short step is spread over as many threads as it is worth, not over the whole pool.
  WorkerPool pool(7);
  for (unsigned most : {1u, 2u, 5u, 0u}) {
    SCOPED_TRACE(most);
    std::vector<std::atomic<int>> hits(4000);
    std::size_t widest = 0;
    for (int round = 0; round < 20; ++round) {
      std::mutex m;
      std::set<std::thread::id> seen;
      pool.parallelFor(hits.size(), 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::lock_guard lock(m);
        seen.insert(std::this_thread::get_id());
      }, most);
      EXPECT_LE(seen.size(), most == 0 ? 8u : most);
      // One thread is the caller alone; with more, helpers may take every block first.
      if (most == 1) { EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()}); }
      widest = std::max(widest, seen.size());
    }
    for (const auto& h : hits) ASSERT_EQ(h.load(), 20);
    if (most != 1) { EXPECT_GT(widest, 1u); }
  }
}

TEST(WorkerPool, WithoutWorkersTheCallerRunsSubmittedTasksAndTheirSuccessors) {
  // A one-CPU machine: no thread would ever take the queue. Background work that resubmits itself
  // (as the radio map's batches do) runs as a loop on the caller, not as a recursion, and a
  // failing task does not stop the others.
  WorkerPool pool(0);
  EXPECT_EQ(pool.concurrency(), 1u);
  std::vector<int> order;
  int depth = 0, deepest = 0;
  std::function<void(int)> chain = [&](int k) {
    deepest = std::max(deepest, ++depth);
    order.push_back(k);
    if (k == 2) {
      --depth;
      throw std::runtime_error("Task failed.");
    }
    if (k < 5) pool.submit([&, k] { chain(k + 1); });
    --depth;
  };
  pool.submit([&] { chain(0); });
  pool.submit([&] { order.push_back(100); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 100}));
  EXPECT_EQ(deepest, 1);
  EXPECT_TRUE(pool.queue.empty());
}

TEST(WorkerPool, PelkThreadsSetsTheSharedPoolSize) {
  struct Case {
    unsigned hardware;
    std::optional<std::string> setting;
    unsigned threads;
    const char* reasonHolds;
  };
  const Case cases[] = {
      {15, std::nullopt, 15, "all cores"},
      {0, std::nullopt, 1, "all cores"},  // an unknown core count
      {15, "1", 1, "PELK_THREADS=1"},
      {15, "4", 4, "PELK_THREADS=4"},
      {4, "32", 32, "PELK_THREADS=32"},  // more than the cores, as asked
      {15, "0", 15, "PELK_THREADS=0 is not a number from 1 to 1024"},
      {15, "4x", 15, "was ignored"},
      {15, "-2", 15, "was ignored"},
      {15, "", 15, "was ignored"},
      {15, "100000", 15, "was ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    const WorkerPoolSize size = chooseWorkerPoolSize(c.hardware, c.setting);
    EXPECT_EQ(size.threads, c.threads);
    EXPECT_NE(size.reason.find(c.reasonHolds), std::string::npos) << size.reason;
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
