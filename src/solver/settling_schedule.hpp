#pragma once
// The step schedule every settling measurement of the local volume shares: batches of at most 32
// steps through the warm-up, then at most 3 toward the every-third-step sample grid, never past
// the end of the current window (a ends at windowSplitStep, b at windowEndStep).
#include <cstdint>

namespace pelk {

// The most steps the schedule gives one call: a tick of at least this many lets every call be as
// long as the schedule allows.
constexpr uint32_t kSettlingBatchSteps = 32;

struct SettlingSteps {
  uint64_t step = 0;
  uint64_t firstSampleStep = 0;
  uint64_t windowSplitStep = 0;
  uint64_t windowEndStep = 0;
};

// The steps of the next batch, at most `budget`.
uint32_t settlingBatch(const SettlingSteps& s, uint32_t budget);
// Whether the step just reached is sampled: after the warm-up, every third step and each
// window's end.
bool settlingSampleStep(const SettlingSteps& s);

}  // namespace pelk
