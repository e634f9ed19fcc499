#include "field2d/step_threads.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace pelk {
namespace {

// A field's runs try every thread count, settle on the one that steps fastest, and move to
// another when the machine's load changes which one that is.
TEST(StepThreads, RunsSettleOnTheFastestCountAndFollowTheLoad) {
  StepThreadChoice choice = stepThreadChoice(15);
  ASSERT_EQ(choice.counts, (std::vector<unsigned>{1, 2, 4, 8, 15}));
  // Seconds per cell update: on a quiet machine 8 threads step fastest, on a loaded one 2.
  const std::map<unsigned, double> quiet{{1, 10.0}, {2, 5.2}, {4, 2.7}, {8, 1.5}, {15, 1.6}};
  const std::map<unsigned, double> loaded{{1, 2.0}, {2, 1.0}, {4, 1.5}, {8, 3.0}, {15, 5.0}};
  struct Phase {
    const char* name;
    const std::map<unsigned, double>& cost;
    unsigned fastest;
  };
  for (const Phase& phase : {Phase{"quiet", quiet, 8}, Phase{"loaded", loaded, 2}}) {
    SCOPED_TRACE(phase.name);
    std::map<unsigned, int> used;
    for (int run = 0; run < 400; ++run) {
      const unsigned threads = nextStepThreads(choice);
      ASSERT_TRUE(phase.cost.contains(threads)) << threads;
      if (run >= 200) ++used[threads];
      recordStepRun(choice, threads, 1e6, phase.cost.at(threads) * 1e-9 * 1e6);
    }
    // The others only now and then, to see a change.
    EXPECT_GE(used[phase.fastest], 170);
  }
}

TEST(StepThreads, AGridWorthOneThreadAlwaysGetsOne) {
  StepThreadChoice choice = stepThreadChoice(1);
  for (int run = 0; run < 20; ++run) {
    EXPECT_EQ(nextStepThreads(choice), 1u);
    recordStepRun(choice, 1, 1e6, 1e-3);
  }
  // Runs that took no measurable time or were not timed leave the estimates alone.
  recordStepRun(choice, 1, 1e6, 0.0);
  recordStepRun(choice, 3, 1e6, 1.0);
  EXPECT_DOUBLE_EQ(choice.secondsPerCell[0], 1e-9);
}

}  // namespace
}  // namespace pelk
