/*
 * Compares radio maps cell by cell and checks how a step number is read from the command line.
 * compareRadioMaps counts changes and records the largest errors, mapComparisonPasses judges that
 * record, and radioMapsEqual allows no numeric difference at all. The first of a cell's four
 * floats is its power, and the masks are among the others.
 */
#include "validation/radio_map_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/command_line.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(RadioMapComparison, CountsEachKindOfChangeAndJudgesTheTolerance) {
  struct Case {
    const char* what;
    std::array<float, 4> reference, candidate;
    std::uint64_t masks, zeros, powers;
    double relative, db;
    bool passes;
  };
  // The tolerance lies between the relative errors 5e-6, which passes, and 1e-4, which does not;
  // in decibels, 10 * log10(1.0001) is about 4.3e-4. A rise from zero has relative error 1 and
  // leaves the decibel error at 0, as its ratio has no finite logarithm.
  const Case cases[] = {
      {"identical", {2e-6f, 1, 1, 1}, {2e-6f, 1, 1, 1}, 0, 0, 0, 0.0, 0.0, true},
      {"both zero", {0, 1, 0, 1}, {0, 1, 0, 1}, 0, 0, 0, 0.0, 0.0, true},
      {"within FP32", {1.0f, 1, 1, 1}, {1.000005f, 1, 1, 1}, 0, 0, 1, 5e-6, 2.2e-5, true},
      {"beyond FP32", {1.0f, 1, 1, 1}, {1.0001f, 1, 1, 1}, 0, 0, 1, 1e-4, 4.3e-4, false},
      {"zero becomes positive", {0, 1, 1, 1}, {1e-9f, 1, 1, 1}, 0, 1, 1, 1.0, 0.0, false},
      {"one mask flips", {1, 1, 1, 1}, {1, 1, 0, 1}, 1, 0, 0, 0.0, 0.0, false},
      {"a NaN mask never matches", {1, kNan, 1, 1}, {1, kNan, 1, 1}, 1, 0, 0, 0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One unchanged cell beside the case's cell: only the case's cell counts.
    const RadioMapReadback reference = {{5e-7f, 1, 1, 1}, c.reference};
    const RadioMapReadback candidate = {{5e-7f, 1, 1, 1}, c.candidate};
    const RadioMapComparison r = compareRadioMaps(reference, candidate);
    EXPECT_EQ(r.maskChanges, c.masks);
    EXPECT_EQ(r.zeroChanges, c.zeros);
    EXPECT_EQ(r.powerChanges, c.powers);
    // The margin is 5 % of the expected value, so where 0 is expected the result must be exactly
    // 0.
    EXPECT_NEAR(r.maxRelativeError, c.relative, c.relative * 0.05);
    EXPECT_NEAR(r.maxDbError, c.db, c.db * 0.05);
    EXPECT_EQ(mapComparisonPasses(r), c.passes);
  }
}

TEST(RadioMapComparison, RefusesMapsItCannotCompare) {
  EXPECT_EQ(messageOf([] { compareRadioMaps({{1, 1, 1, 1}}, {}); }), "Map size changed");
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(messageOf([&] { compareRadioMaps({{inf, 1, 1, 1}}, {{1, 1, 1, 1}}); }),
            "Nonfinite map value");
  // A NaN power is refused outright, whereas the NaN mask in the cases above is only counted as a
  // change.
  EXPECT_EQ(messageOf([&] { compareRadioMaps({{1, 1, 1, 1}}, {{kNan, 1, 1, 1}}); }),
            "Nonfinite map value");
}

TEST(RadioMapComparison, ExactEqualityComparesNumbers) {
  // Zero and negative zero are equal as numbers though their bits differ, and NaN differs even
  // from itself, so a bytewise comparison would get both answers the wrong way round.
  EXPECT_TRUE(radioMapsEqual({{0.0f, 1, 0, 1}}, {{-0.0f, 1, 0, 1}}));
  EXPECT_FALSE(radioMapsEqual({{kNan, 1, 0, 1}}, {{kNan, 1, 0, 1}}));
  EXPECT_FALSE(radioMapsEqual({{1.0f, 1, 0, 1}}, {{1.0f, 1, 1, 1}}));
  EXPECT_FALSE(radioMapsEqual({{1.0f, 1, 0, 1}}, {}));
}

TEST(StepOption, ReadsTheDecimalInItsRangeAndRefusesTheRest) {
  const auto read = [](const char* argument) {
    return stepOption(parseStartupOptions({"--ui-test-render-memory", argument}),
                      "--propagation-step=", 1, 1, 4, "Invalid propagation comparison stage");
  };
  EXPECT_EQ(read("--other"), 1);
  EXPECT_EQ(read("--propagation-step=4"), 4);
  // An empty number and trailing text are refused just like a value outside 1 to 4; the default
  // serves only when the option is absent.
  for (const char* bad : {"--propagation-step=0", "--propagation-step=5",
                          "--propagation-step=", "--propagation-step=2x"})
    EXPECT_EQ(messageOf([&] { read(bad); }), "Invalid propagation comparison stage") << bad;
}

}  // namespace
}  // namespace pelk
