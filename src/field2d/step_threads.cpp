/*
 * Learns from timed runs how many threads to use for the next one. nextStepThreads hands out a
 * count, and recordStepRun folds the measured seconds per cell update into that count's estimate,
 * which the next choice reads. An estimate of 0 marks a count as untried, so it is handed out
 * again until a usable timing is recorded.
 */
#include "field2d/step_threads.hpp"

#include <algorithm>
#include <cmath>

namespace pelk {
namespace {

// Every this many runs the fastest count's neighbour is tried.
constexpr uint64_t kRunsBetweenTries = 8;
// The weight of the newest run in a running estimate.
constexpr double kNewestWeight = 0.3;

// Needs an estimate for every count, since an untried 0 would win; ties go to fewer threads.
size_t fastest(const StepThreadChoice& choice) {
  size_t best = 0;
  for (size_t c = 1; c < choice.counts.size(); ++c) {
    if (choice.secondsPerCell[c] < choice.secondsPerCell[best]) best = c;
  }
  return best;
}

}  // namespace

StepThreadChoice stepThreadChoice(unsigned most) {
  StepThreadChoice choice;
  most = std::max(most, 1u);
  // With most = 6 this gives 1, 2, 4 and then 6; with most = 8 it stops at 4, so 8 is not listed
  // twice.
  for (unsigned t = 1; t < most; t *= 2) choice.counts.push_back(t);
  choice.counts.push_back(most);
  choice.secondsPerCell.assign(choice.counts.size(), 0.0);
  return choice;
}

unsigned nextStepThreads(StepThreadChoice& choice) {
  if (choice.counts.empty()) return 1;
  ++choice.runs;
  for (size_t c = choice.counts.size(); c-- > 0;) {
    if (choice.secondsPerCell[c] == 0.0) return choice.counts[c];
  }
  const size_t best = fastest(choice);
  if (choice.runs % kRunsBetweenTries != 0) return choice.counts[best];
  // Alternately the neighbour with fewer and the one with more threads.
  const bool fewer = (choice.runs / kRunsBetweenTries) % 2 == 0;
  // At either end of the list the only neighbour is tried, whichever side is due.
  if (fewer && best > 0) return choice.counts[best - 1];
  if (best + 1 < choice.counts.size()) return choice.counts[best + 1];
  return choice.counts[best > 0 ? best - 1 : best];
}

void recordStepRun(StepThreadChoice& choice, unsigned threads, double cellSteps, double seconds) {
  const auto at = std::find(choice.counts.begin(), choice.counts.end(), threads);
  if (at == choice.counts.end() || !(cellSteps > 0.0) || !std::isfinite(seconds) || seconds <= 0.0)
    return;
  const double x = seconds / cellSteps;
  double& estimate = choice.secondsPerCell[size_t(at - choice.counts.begin())];
  // An estimate of 10 and a new value of 20 give 13, so one slow run shifts the choice only
  // partly.
  estimate = estimate > 0.0 ? (1.0 - kNewestWeight) * estimate + kNewestWeight * x : x;
}

}  // namespace pelk
