#pragma once
// The thread count a running field steps fastest on, learnt from its own runs of steps: on a
// machine that other work shares, a thread the system holds back holds up the bands next to its
// own, and fewer threads can go faster than all of them.
#include <cstdint>
#include <vector>

namespace pelk {

struct StepThreadChoice {
  std::vector<unsigned> counts;        // the candidates, fewest first
  std::vector<double> secondsPerCell;  // a running estimate for each, 0 until tried
  uint64_t runs = 0;
};

// Candidates 1, 2, 4, ... and `most`, untried.
StepThreadChoice stepThreadChoice(unsigned most);

// The count for the next run: each candidate once, the most first, then the fastest, and now
// and then one next to it, so that a change in the machine's load is seen.
unsigned nextStepThreads(StepThreadChoice& choice);

// What a run of `cellSteps` cell updates on `threads` threads took.
void recordStepRun(StepThreadChoice& choice, unsigned threads, double cellSteps, double seconds);

}  // namespace pelk
