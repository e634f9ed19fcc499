/*
 * Decides how many steps a settling run may take next and whether the step it lands on is sampled,
 * from step counts alone.
 */
#include "solver/settling_schedule.hpp"

#include <algorithm>

namespace pelk {
namespace {

constexpr uint64_t kSampleEverySteps = 3;

}  // namespace

uint32_t settlingBatch(const SettlingSteps& s, uint32_t budget) {
  uint64_t bound = kSettlingBatchSteps, target = s.firstSampleStep;
  if (s.step >= s.firstSampleStep) {
    const uint64_t windowEnd = s.step < s.windowSplitStep ? s.windowSplitStep : s.windowEndStep;
    // With firstSampleStep 100 and step 104 the next grid step is 100 + 3 * (4 / 3 + 1) = 106, so
    // 2 steps, or 1 if the window ends at 105.
    const uint64_t grid = s.firstSampleStep +
                          kSampleEverySteps * ((s.step - s.firstSampleStep) / kSampleEverySteps + 1);
    bound = kSampleEverySteps;
    target = std::min(grid, windowEnd);
  }
  return uint32_t(std::min<uint64_t>({budget, bound, target - s.step}));
}

bool settlingSampleStep(const SettlingSteps& s) {
  // `<=` here, unlike `<` in settlingBatch(): the split step itself still closes window a.
  const uint64_t windowEnd = s.step <= s.windowSplitStep ? s.windowSplitStep : s.windowEndStep;
  return s.step > s.firstSampleStep &&
         (s.step == windowEnd || (s.step - s.firstSampleStep) % kSampleEverySteps == 0);
}

}  // namespace pelk
