#pragma once
// Seeds of the fuzz suites: a fresh one each run, so that repeated and longer runs try new
// inputs; PELK_FUZZ_SEED=N replays the run that printed N.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace pelk::test {

// The seed of this run of the current test, printed with the test's name and kept as a test
// property (in the XML report); a failure's message carries it through the caller's trace.
inline std::uint32_t fuzzSeed() {
  std::uint32_t seed = 0;
  const char* given = std::getenv("PELK_FUZZ_SEED");
  const std::string_view text = given ? given : "";
  if (text.empty() ||
      std::from_chars(text.data(), text.data() + text.size(), seed).ec != std::errc{})
    seed = std::random_device{}();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("%s.%s: fuzz seed %u (replay with PELK_FUZZ_SEED=%u)\n",
              test ? test->test_suite_name() : "?", test ? test->name() : "?", seed, seed);
  ::testing::Test::RecordProperty("fuzz_seed", std::to_string(seed));
  return seed;
}

}  // namespace pelk::test
