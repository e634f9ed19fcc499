/*
 * Checks how two runs of probe signals are compared, and when two such comparisons count as
 * settled. A trace is a flat list with the probes of one event side by side, so element i belongs
 * to probe i % probes. One mode compares equal windows by their waveform, the other takes a later
 * run twice as long and measures how much signal its added half holds. Both give a total and a
 * worst probe, which the last test combines into a verdict.
 */
#include "studies/pulse_traces.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "message_of.hpp"

namespace pelk {
namespace {

// Two probes over three events: probe 0 rings along x, probe 1 along z.
PulseTrace twoProbes() {
  // Both probes hold the same energy, 1 + 4 + 0.25 = 5.25 and 4 + 1 + 0.25 = 5.25, so neither
  // dominates the total.
  return {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {-2.0f, 0.0f, 0.0f},
          {0.0f, 0.0f, -1.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}};
}

TEST(PulseTraces, TheWaveformChangeIsRelativeToTheLaterRun) {
  const PulseTrace a = twoProbes();
  PulseTrace b = a;
  for (size_t i = 0; i < b.size(); ++i)
    for (float& v : b[i]) v *= i % 2 == 0 ? 1.25f : 1.0f;  // only probe 0 changes
  const PulseTraceComparison same = comparePulseTraces(a, a, 2, false, 0);
  EXPECT_EQ(same.aggregate, 0.0);
  EXPECT_EQ(same.worstProbe, 0.0);
  EXPECT_EQ(same.unassessedProbes, 0u);

  // Scaling by 1.25 leaves a difference of 0.25 of the earlier signal, and 0.25 / 1.25 = 0.2.
  // Dividing by the earlier run would give 0.25, so the expected value fixes which run is the
  // reference. The total is diluted by the unchanged probe to about 0.156.
  const PulseTraceComparison r = comparePulseTraces(a, b, 2, false, 0);
  // Probe 0 holds 5.25 of signal before and 5.25 x 1.5625 after; probe 1 5.25, unchanged.
  const double e0 = 5.25 * 1.5625, change0 = 5.25 * 0.0625;
  EXPECT_NEAR(r.worstProbe, 0.2, 1e-12);
  EXPECT_NEAR(r.aggregate, std::sqrt(change0 / (e0 + 5.25)), 1e-12);
  // From event 2 on only the last event counts, still 0.2 for probe 0.
  EXPECT_NEAR(comparePulseTraces(a, b, 2, false, 2).worstProbe, 0.2, 1e-12);
}

// The result is a share of energy, with no square root as in the waveform comparison: the added
// half holds 0.01 + 0.04 = 0.05, which is about 0.0047 of the total and 0.0094 of probe 0.
TEST(PulseTraces, AnAddedWindowCountsTheShareOfSignalAfterTheEarlierRun) {
  const PulseTrace a = twoProbes();
  PulseTrace b = a;
  b.insert(b.end(), {{0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f},
                     {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
  const PulseTraceComparison r = comparePulseTraces(a, b, 2, true, 0);
  const double tail0 = double(0.1f) * 0.1f + double(0.2f) * 0.2f;
  EXPECT_NEAR(r.aggregate, tail0 / (10.5 + tail0), 1e-12);
  EXPECT_NEAR(r.worstProbe, tail0 / (5.25 + tail0), 1e-12);
  EXPECT_EQ(r.unassessedProbes, 0u);

  // A prefix that differs in its last bit, or only in its sign of zero, did not repeat.
  struct Change {
    size_t element;
    int component;
    float value;
  };
  // Minus zero equals zero under ==, so only a comparison of the bits can tell the second change
  // from a true repeat.
  for (const Change& c : {Change{2, 0, std::nextafter(-2.0f, -3.0f)}, Change{0, 1, -0.0f}}) {
    PulseTrace changed = b;
    changed[c.element][c.component] = c.value;
    EXPECT_EQ(messageOf([&] { comparePulseTraces(a, changed, 2, true, 0); }),
              "Repeated observation prefix changed.");
  }
}

// Silence in a late window can be a signal that has died out, so it is counted per probe and gives
// zeros. Silence from event 0 leaves nothing to compare with and is an error. Callers have to read
// the count together with the zeros, which would otherwise look like perfect agreement.
TEST(PulseTraces, WindowsWithoutSignalAreUnassessedLateAndRefusedEarly) {
  PulseTrace a = twoProbes();
  for (size_t i = 2; i < a.size(); ++i) a[i] = {0.0f, 0.0f, 0.0f};  // silent after event 0
  const PulseTraceComparison late = comparePulseTraces(a, a, 2, false, 1);
  EXPECT_EQ(late.aggregate, 0.0);
  EXPECT_EQ(late.worstProbe, 0.0);
  EXPECT_EQ(late.unassessedProbes, 2u);
  const PulseTrace silent(6, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(messageOf([&] { comparePulseTraces(silent, silent, 2, false, 0); }),
            "Insufficient finite pulse signal at observation points.");
  // One silent probe is left out of the worst probe and counted.
  PulseTrace one = twoProbes();
  for (size_t i = 1; i < one.size(); i += 2) one[i] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(comparePulseTraces(one, one, 2, false, 0).unassessedProbes, 1u);
}

TEST(PulseTraces, MalformedTracesAreRefused) {
  const PulseTrace a = twoProbes();
  PulseTrace nan = a;
  nan[3][1] = std::numeric_limits<float>::quiet_NaN();
  PulseTrace doubled = a;
  doubled.insert(doubled.end(), a.begin(), a.end());
  struct Case {
    const char* name;
    PulseTrace earlier, later;
    uint64_t probes;
    bool added;
    uint64_t start;
    const char* message;
  };
  // The base trace has 6 elements, or three events of two probes. Four probes do not divide it,
  // and start 3 is one past the last event. With an added window the later trace must be exactly
  // twice as long and the start must be 0. The NaN rows use both argument positions, so checking
  // one trace is not enough.
  const Case cases[] = {
      {"no probes", a, a, 0, false, 0, "Pulse trace length changed."},
      {"empty", {}, {}, 2, false, 0, "Pulse trace length changed."},
      {"partial event", a, a, 4, false, 0, "Pulse trace length changed."},
      {"longer", a, doubled, 2, false, 0, "Pulse trace length changed."},
      {"not doubled", a, a, 2, true, 0, "Pulse trace length changed."},
      {"start past the end", a, a, 2, false, 3, "Invalid pulse comparison window."},
      {"late added window", a, doubled, 2, true, 1, "Invalid pulse comparison window."},
      {"nan earlier", nan, a, 2, false, 0, "Nonfinite pulse trace."},
      {"nan later", a, nan, 2, false, 0, "Nonfinite pulse trace."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { comparePulseTraces(c.earlier, c.later, c.probes, c.added, c.start); }),
              c.message);
  }
}

TEST(PulseTraces, SmallAndDecreasingNeedsEveryProbeAndNoGrowth) {
  struct Case {
    const char* name;
    PulseTraceComparison first, second;
    bool expected;
  };
  // Ordered comparisons with NaN are false, so a test that merely looked for growth would let it
  // through; the row demands that it fails.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"small and shrinking", {0.02, 0.03, 0}, {0.005, 0.008, 0}, true},
      {"equal at the limit", {0.01, 0.01, 0}, {0.01, 0.01, 0}, true},
      {"later above 1 %", {0.05, 0.05, 0}, {0.011, 0.005, 0}, false},
      {"worst probe above 1 %", {0.05, 0.05, 0}, {0.005, 0.0101, 0}, false},
      {"growing but small", {0.002, 0.004, 0}, {0.003, 0.004, 0}, false},
      {"worst probe growing", {0.004, 0.002, 0}, {0.003, 0.003, 0}, false},
      {"an unassessed probe", {0.02, 0.03, 1}, {0.005, 0.008, 0}, false},
      {"later unassessed", {0.02, 0.03, 0}, {0.0, 0.0, 2}, false},
      {"not a number", {nan, 0.03, 0}, {0.005, 0.008, 0}, false},
      {"negative", {0.02, 0.03, 0}, {-0.001, 0.008, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.first.smallAndDecreasing(c.second), c.expected);
  }
}

}  // namespace
}  // namespace pelk
