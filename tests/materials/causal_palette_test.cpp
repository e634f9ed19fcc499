/*
 * Checks the code that moves a material's relaxation times onto a short list of single-precision
 * times. The first tests place one time at a time, comparing weights and error with closed forms
 * and a dense frequency sweep, and cached results with fresh ones. The next ones place whole
 * materials and evaluate both versions with complexPermittivity to see that the reported error
 * bounds their difference. The last tests cover the list that grows as interface times are added
 * and must stay unchanged when a request is refused.
 */
#include "materials/causal_palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "materials/complex_permittivity.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using testing::Complex;

// The largest difference between the unit response at tau and the entry's weighted responses,
// over frequencies densely spread around every time involved.
double worstResponseError(double tau, const DebyePaletteEntry& e, std::span<const float> times) {
  const double t1 = times[e.firstIndex], t2 = times[e.secondIndex];
  const double slowest = std::max({tau, t1, t2}), fastest = std::min({tau, t1, t2});
  double worst = 0.0;
  constexpr int kSteps = 20000;
  for (int k = 0; k <= kSteps; ++k) {
    // The exponent runs from -3 to 3 + log10(slowest / fastest), so w goes from 0.001 / slowest to
    // 1000 / fastest. For times of 0.01, 0.05 and 0.1 that is 0.01 to 100000, three decades beyond
    // the outermost 1 / time on either side.
    const double w = std::pow(10.0, -3.0 + (std::log10(1.0 / fastest) - std::log10(1.0 / slowest) +
                                            6.0) * k / kSteps) / slowest;
    const Complex d = testing::debyeFactor(w, tau) - e.firstWeight * testing::debyeFactor(w, t1) -
                      e.secondWeight * testing::debyeFactor(w, t2);
    worst = std::max(worst, std::abs(d));
  }
  return worst;
}

TEST(DebyePalette, PlacesATimeOnItsListedNeighbours) {
  const std::vector<float> times{0.01f, 0.1f};
  // Widened from float, so they hold the list's rounded values; with 0.01 and 0.1 instead, the
  // 3e-15 tolerances below would fail.
  const double lo = times[0], hi = times[1];
  struct Case {
    const char* name;
    double tau;
    uint32_t first, second;
    double firstWeight, secondWeight, error, tolerance;
  };
  // Between two times the weights are linear: 0.05 gives (0.1 - 0.05) / 0.09 = 5/9 and 4/9. One
  // time t alone has a peak difference of |tau - t| / (tau + t), reached at w = 1 / sqrt(tau t).
  // For 0.05 that is at best 0.05 / 0.15 = 0.333, so the spread with 0.3259 wins; for 0.09 it is
  // 0.01 / 0.19 = 0.053 and the second time alone is taken.
  const Case cases[] = {
      {"a listed time", hi, 1, 1, 1.0, 0.0, 0.0, 0.0},
      {"just above the first single-precision time", 0.01, 0, 1, 1.0, 2.5e-9, 1e-8, 3e-9},
      {"between, spread over both", 0.05, 0, 1, 5.0 / 9.0, 4.0 / 9.0, 0.3259, 1e-4},
      {"near the second, which alone is better", 0.09, 1, 1, 1.0, 0.0, 0.01 / 0.19, 1e-8},
      {"above the list", 0.2, 1, 1, 1.0, 0.0, (0.2 - hi) / (0.2 + hi), 3e-15},
      {"below the list", 0.002, 0, 0, 1.0, 0.0, (lo - 0.002) / (lo + 0.002), 3e-15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DebyePaletteEntry e = computeDebyePaletteEntry(c.tau, times);
    EXPECT_EQ(e.firstIndex, c.first);
    EXPECT_EQ(e.secondIndex, c.second);
    EXPECT_NEAR(e.firstWeight, c.firstWeight, 1e-8);
    EXPECT_NEAR(e.secondWeight, c.secondWeight, 1e-8);
    // A spread keeps the static strength and the mean relaxation time.
    EXPECT_NEAR(e.firstWeight + e.secondWeight, 1.0, 1e-15);
    // A single time cannot keep the mean, as when 0.09 moves to 0.1, so this holds for spreads
    // alone.
    if (e.firstIndex != e.secondIndex) {
      EXPECT_NEAR(e.firstWeight * times[e.firstIndex] + e.secondWeight * times[e.secondIndex], c.tau,
                  1e-15 * c.tau);
    }
    EXPECT_NEAR(e.error, c.error, c.tolerance);
    // The error is an upper bound of the response difference, and a close one.
    const double worst = worstResponseError(c.tau, e, times);
    EXPECT_GE(e.error, worst);
    EXPECT_LE(e.error, 1.01 * worst + 1e-15);
  }
}

TEST(DebyePalette, FirstOfEqualTimesWinsAndBadListsAreRefused) {
  const std::vector<float> times{0.05f, 0.02f, 0.05f, 0.02f, 0.3f};
  // The cast gives the stored float's exact value; the double 0.05 differs from it slightly and
  // would not match with zero error.
  const DebyePaletteEntry exact = computeDebyePaletteEntry(double(0.05f), times);
  EXPECT_EQ(exact.firstIndex, 0u);
  EXPECT_EQ(exact.error, 0.0);
  // The list is unsorted. The neighbours of 0.03 are 0.02 and 0.05, whose first copies sit at 1
  // and 0, so firstIndex belongs to the smaller time even where its index is the larger one.
  const DebyePaletteEntry between = computeDebyePaletteEntry(0.03, times);
  EXPECT_EQ(between.firstIndex, 1u);
  EXPECT_EQ(between.secondIndex, 0u);

  struct Case {
    const char* name;
    double tau;
    std::vector<float> times;
    const char* message;
  };
  // The NaN stands behind a usable time, so the list must be checked to its end and not just up to
  // a good neighbour. An empty list counts as a bad request, not as a bad time.
  const Case cases[] = {
      {"zero tau", 0.0, {0.1f}, "Invalid Debye palette request"},
      {"NaN tau", NAN, {0.1f}, "Invalid Debye palette request"},
      {"infinite tau", INFINITY, {0.1f}, "Invalid Debye palette request"},
      {"no times", 0.1, {}, "Invalid Debye palette request"},
      {"negative time", 0.1, {0.1f, -0.2f}, "Nonpositive or nonfinite Debye palette time"},
      {"NaN time after a match", 0.1, {0.1f, NAN}, "Nonpositive or nonfinite Debye palette time"},
      {"zero time", 0.1, {0.0f}, "Nonpositive or nonfinite Debye palette time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { computeDebyePaletteEntry(c.tau, c.times); }),
              c.message);
    // The cached path must refuse the same input with the same message, so a lookup cannot bypass
    // the checks.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { debyePaletteEntry(c.tau, c.times); }),
              c.message);
  }
}

// Compares without tolerance, since a cached entry should equal the direct computation exactly. A
// NaN weight or error makes the answer false even for identical entries.
bool sameEntry(const DebyePaletteEntry& a, const DebyePaletteEntry& b) {
  return a.firstIndex == b.firstIndex && a.secondIndex == b.secondIndex &&
         a.firstWeight == b.firstWeight && a.secondWeight == b.secondWeight && a.error == b.error;
}

// The cache must never hand out an entry computed for another list, however it was filled.
TEST(DebyePalette, CachedEntriesBelongToTheirList) {
  // The second list shares its length and first time with the first, and the third begins with the
  // whole first list. A cache that told lists apart by length or by a prefix would therefore
  // return a wrong entry.
  const std::vector<float> first{0.01f, 0.1f}, second{0.01f, 0.08f}, third{0.01f, 0.1f, 0.5f};
  std::vector<float> nine(9);
  for (int k = 0; k < 9; ++k) nine[k] = 0.01f * float(k + 1);
  const std::vector<const std::vector<float>*> lists{&first, &second, &first, &third, &nine, &nine, &first};
  for (const auto* list : lists) {
    for (double tau : {0.05, 0.09, 0.2, 0.05}) {
      EXPECT_TRUE(sameEntry(debyePaletteEntry(tau, *list), computeDebyePaletteEntry(tau, *list)));
    }
  }
  // More distinct times than the cache holds, then the earliest again.
  for (int k = 0; k < 600; ++k) {
    const double tau = 0.011 + 1e-4 * k;
    ASSERT_TRUE(sameEntry(debyePaletteEntry(tau, first), computeDebyePaletteEntry(tau, first)));
  }
  // The time is the loop's first, but the upper listed time is now 0.08 instead of 0.1, so the
  // weights differ and a leftover entry for the first list would show up.
  EXPECT_TRUE(sameEntry(debyePaletteEntry(0.011, second), computeDebyePaletteEntry(0.011, second)));
}

TEST(CausalPalette, MovesTermsOntoTheListWithinItsErrorBound) {
  const std::vector<float> times{0.01f, 0.1f, 1.0f};
  CausalMaterial m;
  m.permittivity = {4.0, 5.0, 6.0, 0.5, 0.0, 0.0};
  m.conductivity = {0.01, 0.02, 0.03, 0.0, 0.0, 0.0};
  m.poleCount = 4;
  m.susceptibility[0] = {2.0, 1.0, 3.0, 0.2, 0.0, 0.1};
  m.tauNs[0] = double(0.1f);
  // This term at 0.05 also reaches slot 1, but it has no xy or yz part, so those components still
  // come from the first term alone.
  m.susceptibility[1] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
  m.tauNs[1] = 0.05;
  m.susceptibility[2] = kZeroTensor;  // no strength: ignored whatever its time
  m.tauNs[2] = 7.0;
  m.susceptibility[3] = {0.5, 0.5, 0.5, 0.0, 0.0, 0.0};
  m.tauNs[3] = 3.0;
  const CausalPalette p = makeCausalPalette(m, times);
  // A term at a listed time lands there unchanged.
  EXPECT_EQ(p.susceptibility[1].xy, 0.2);
  EXPECT_EQ(p.susceptibility[1].yz, 0.1);
  EXPECT_EQ(p.conductivity.zz, 0.03);
  EXPECT_GT(p.error, 0.0);

  CausalMaterial onList;
  onList.permittivity = p.permittivity;
  onList.conductivity = p.conductivity;
  onList.poleCount = 3;
  for (int j = 0; j < 3; ++j) {
    onList.susceptibility[j] = p.susceptibility[j];
    onList.tauNs[j] = times[j];
  }
  // The error is relative to the smallest eigenvalue of the instantaneous permittivity, here 4.5 -
  // sqrt(0.5), about 3.79, from the xx, yy and xy components.
  const double epsMin = tensorEigenvalues(m.permittivity)[0];
  double worst = 0.0;
  for (int k = 0; k <= 2000; ++k) {
    const double w = std::pow(10.0, -2.0 + 5.0 * k / 2000.0);
    const auto a = testing::complexPermittivity(m, w), b = testing::complexPermittivity(onList, w);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) worst = std::max(worst, std::abs(a[i][j] - b[i][j]) / epsMin);
    }
  }
  // If the two records were equal, the bound below would hold without testing anything.
  EXPECT_GT(worst, 0.0);
  EXPECT_LE(worst, p.error);
}

TEST(CausalPalette, MaterialsWithoutStrengthNeedNoTimes) {
  CausalMaterial m;
  m.permittivity = isotropicTensor(3.0);
  m.poleCount = 2;
  m.tauNs = {0.05, 0.0};  // a zero term's time is never looked at
  // With no strength to place, even an empty list is accepted, and the palette's slots must read
  // as zero tensors.
  for (const std::vector<float>& times : {std::vector<float>{}, std::vector<float>{0.1f}}) {
    const CausalPalette p = makeCausalPalette(m, times);
    EXPECT_EQ(p.error, 0.0);
    for (const SymmetricTensor& slot : p.susceptibility) EXPECT_EQ(largestAbsComponent(slot), 0.0);
  }
}

TEST(CausalPalette, RefusesWhatIsNotPassiveOrTooLarge) {
  const std::vector<float> times{0.1f};
  // Applies one change to an acceptable material, so that a refusal can be traced to that change.
  auto with = [](auto change) {
    CausalMaterial m;
    m.poleCount = 1;
    m.susceptibility[0] = isotropicTensor(1.0);
    m.tauNs[0] = 0.1;
    change(m);
    return m;
  };
  struct Case {
    const char* name;
    CausalMaterial material;
    std::vector<float> times;
    const char* message;
  };
  const Case cases[] = {
      {"18 terms", with([](CausalMaterial& m) { m.poleCount = 18; }), times,
       "Invalid causal palette size"},
      {"nine times", with([](CausalMaterial&) {}), std::vector<float>(9, 0.1f),
       "Invalid causal palette size"},
      {"indefinite permittivity", with([](CausalMaterial& m) { m.permittivity.xy = 2.0; }), times,
       "Causal palette needs positive instantaneous permittivity"},
      {"zero permittivity", with([](CausalMaterial& m) { m.permittivity = kZeroTensor; }), times,
       "Causal palette needs positive instantaneous permittivity"},
      {"gaining conductivity", with([](CausalMaterial& m) { m.conductivity.yy = -1e-11; }), times,
       "Causal palette needs passive conductivity"},
      {"negative susceptibility", with([](CausalMaterial& m) { m.susceptibility[0].zz = -1e-9; }),
       times, "Causal palette needs passive susceptibility"},
      {"negative definite susceptibility",
       with([](CausalMaterial& m) { m.susceptibility[0] = isotropicTensor(-1.0); }), times,
       "Causal palette needs passive susceptibility"},
      {"nonfinite susceptibility",
       with([](CausalMaterial& m) { m.susceptibility[0].xz = INFINITY; }), times,
       "Nonfinite dielectric tensor"},
      {"strength without times", with([](CausalMaterial&) {}), {},
       "Invalid Debye palette request"},
      {"strength at no time", with([](CausalMaterial& m) { m.tauNs[0] = 0.0; }), times,
       "Invalid Debye palette request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { makeCausalPalette(c.material, c.times); }),
              c.message);
  }
  // Rounding-sized negative parts are tolerated.
  const CausalMaterial nearlyPassive = with([](CausalMaterial& m) {
    // With the refusals above, this fixes where tolerance ends: for conductivity between 1e-13 and
    // 1e-11, for a susceptibility of unit size between 1e-11 and 1e-9.
    m.conductivity.yy = -1e-13;
    m.susceptibility[0].zz = -1e-11;
  });
  EXPECT_NO_THROW(makeCausalPalette(nearlyPassive, times));
}

TEST(InterfacePoles, PlacesTimesOnTheGridList) {
  const float kUnset = 99.0f;
  const std::vector<float> eightOthers{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
  struct Case {
    const char* name;
    std::vector<float> list;  // the used part; capacity 8
    std::vector<double> times;
    bool placed;
    int32_t status;
    std::vector<float> after;
    std::vector<uint32_t> indices;  // of four slots
  };
  // Status 0 means placed, 1 that the list has no room, and 2 that a time is not a positive finite
  // float. In the first case 0.05 takes place 0, 0.2 takes place 1 and the repeated 0.05 finds
  // place 0 again; the unused fourth index becomes 0.
  const Case cases[] = {
      {"new times, one repeated", {}, {0.05, 0.2, 0.05}, true, 0, {0.05f, 0.2f}, {0, 1, 0, 0}},
      {"matches existing times in single precision", {0.2f, 0.05f}, {0.05, double(0.2f)}, true, 0,
       {0.2f, 0.05f}, {1, 0, 0, 0}},
      {"a full list still matches", eightOthers, {3.0, 8.0}, true, 0, eightOthers, {2, 7, 0, 0}},
      {"no times", {0.1f}, {}, true, 0, {0.1f}, {0, 0, 0, 0}},
      {"a full list refuses a new time", eightOthers, {3.0, 0.5}, false, 1, eightOthers,
       {9, 9, 9, 9}},
      {"the last free place is taken once", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f},
       {0.5, 0.5, 0.25}, false, 1, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}, {9, 9, 9, 9}},
      {"zero in single precision", {}, {0.1, 1e-50}, false, 2, {}, {9, 9, 9, 9}},
      {"beyond single precision", {0.1f}, {1e300}, false, 2, {0.1f}, {9, 9, 9, 9}},
      {"negative", {}, {-0.1}, false, 2, {}, {9, 9, 9, 9}},
      {"not a number", {}, {NAN}, false, 2, {}, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<float, 8> list;
    list.fill(kUnset);
    std::copy(c.list.begin(), c.list.end(), list.begin());
    uint32_t count = static_cast<uint32_t>(c.list.size());
    std::array<uint32_t, 4> indices{9, 9, 9, 9};
    int32_t status = -1;
    EXPECT_EQ(allocateInterfacePoles(list, count, c.times, indices, &status), c.placed);
    EXPECT_EQ(status, c.status);
    // Ends the test on a mismatch, because the ranges below are cut at count and would compare the
    // wrong places.
    ASSERT_EQ(count, c.after.size());
    EXPECT_TRUE(std::equal(c.after.begin(), c.after.end(), list.begin()));
    // With one free place, 0.5 would fit but 0.25 would not. The place must still hold the marker
    // afterwards, so a refused request leaves nothing behind, not even beyond the count.
    EXPECT_TRUE(std::all_of(list.begin() + count, list.end(), [&](float v) { return v == kUnset; }));
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), c.indices);
  }
}

TEST(InterfacePoles, RefusesAListOverfullOrTooFewIndexSlots) {
  std::array<float, 2> list{0.1f, 0.2f};
  std::array<uint32_t, 1> one{};
  const std::array<double, 2> times{0.1, 0.2};
  uint32_t over = 3, full = 2;
  // One slot is enough for one time, which leaves the count of 3 in a list of 2 as the fault. Such
  // calls throw, while a full list or a bad time returns false with a status.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { allocateInterfacePoles(list, over, std::span(times).first(1), one); }),
            "Invalid interface pole allocation");
  EXPECT_EQ(
      messageOf<std::invalid_argument>([&] { allocateInterfacePoles(list, full, times, one); }),
      "Invalid interface pole allocation");
  EXPECT_EQ(over, 3u);
}

}  // namespace
}  // namespace pelk
