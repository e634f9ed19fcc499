/*
 * Checks the figures and the image file of a profile run: timing statistics, a nearest-rank
 * percentile, a BGRA image difference and a 32-bit bitmap. The two median rules differ on even
 * counts: timingStatistics takes the upper of the two middle values, nearestRankPercentile the
 * lower. The bitmap test points the shared validation settings at a temporary folder while it
 * writes.
 */
#include "validation/profile_results.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <numeric>

#include "message_of.hpp"
#include "temp_folder.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

TEST(TimingStatistics, UpperMedianAndTruncatedP95OfTheSortedSamples) {
  std::vector<double> none;
  // Without samples the result is a JSON null, not an object of zeros, so a reader must test for
  // it before using the keys.
  EXPECT_TRUE(timingStatistics(none).is_null());

  std::vector<double> one = {4.5};
  const nlohmann::json single = timingStatistics(one);
  for (const char* key : {"max_ms", "mean_ms", "median_ms", "p95_ms"})
    EXPECT_EQ(single[key].get<double>(), 4.5) << key;

  // 20 samples given in reverse: the median is the 11th value, p95 the 20th.
  std::vector<double> twenty(20);
  // Filling through the reverse iterators puts 20 first and 1 last, so the expected values come
  // out only if the samples get sorted.
  std::iota(twenty.rbegin(), twenty.rend(), 1.0);
  const nlohmann::json s = timingStatistics(twenty);
  EXPECT_EQ(s["count"].get<unsigned>(), 20u);
  EXPECT_EQ(s["median_ms"].get<double>(), 11.0);
  EXPECT_EQ(s["p95_ms"].get<double>(), 20.0);
  EXPECT_EQ(s["max_ms"].get<double>(), 20.0);
  EXPECT_DOUBLE_EQ(s["mean_ms"].get<double>(), 10.5);
}

TEST(NearestRankPercentile, TakesElementCeilNqMinusOneOfTheSortedSamples) {
  std::vector<double> twelve(12);
  std::iota(twelve.rbegin(), twelve.rend(), 1.0);  // 12 down to 1
  struct Case {
    std::vector<double> samples;
    float q;
    double expected;
  };
  // For 12 samples, q 0.5 gives ceil(6) - 1 = index 5, the value 6, and q 0.95 gives ceil(11.4) -
  // 1 = index 11, the value 12. An empty list gives 0.
  const Case cases[] = {{twelve, 0.5f, 6.0},  // the 6th smallest, not the upper median 7
                        {twelve, 0.95f, 12.0},
                        {{3.0}, 0.5f, 3.0},
                        {{3.0}, 0.95f, 3.0},
                        {{}, 0.5f, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples.size() << " samples, q " << c.q);
    EXPECT_EQ(nearestRankPercentile(c.samples, c.q), c.expected);
  }
}

TEST(ImageDifference, IgnoresAlphaAndCountsPixelsOverEight) {
  const std::size_t pixels = 1000;
  const std::vector<std::uint8_t> reference(4 * pixels, 100);
  std::vector<std::uint8_t> candidate = reference;
  // A pixel is four bytes, blue first and alpha last, so byte 4 * 7 + 2 = 30 is the red of pixel
  // 7.
  candidate[4 * 7 + 2] = 109;  // one red difference of 9
  candidate[4 * 8 + 0] = 108;  // one blue difference of 8: not over 8
  candidate[4 * 9 + 3] = 0;    // alpha only
  const ImageDifference d = compareBgraImages(reference, candidate);
  EXPECT_EQ(d.maximumChannelError, 9);
  EXPECT_DOUBLE_EQ(d.fractionPixelsOver8, 1.0 / double(pixels));
  // The errors 9 and 8 add up to 17, spread over three colour channels of 1000 pixels.
  EXPECT_DOUBLE_EQ(d.meanRgbError, 17.0 / (3.0 * double(pixels)));

  EXPECT_EQ(compareBgraImages(reference, reference).maximumChannelError, 0);
  EXPECT_EQ(messageOf([&] { compareBgraImages(reference, {}); }), "Compared images differ in size");
}

TEST(RunBmp, TopDownHeaderThenThePixelsAsRead) {
  test::TempFolder temp;
  // The settings are shared, so a copy is kept and put back before the first assertion, which
  // could leave the test early.
  const ValidationSettings kept = validationSettings();
  validationSettings().folder = temp.path;
  const std::vector<std::uint8_t> bgra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3 x 1
  writeRunBmp("image.bmp", 3, 1, bgra);
  validationSettings() = kept;
  std::ifstream in(temp.path / "image.bmp", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  // A 14-byte file header and a 40-byte info header precede the pixels: 54 + 12 = 66 bytes. Rows
  // of 4-byte pixels need no padding.
  ASSERT_EQ(file.size(), 54u + bgra.size());
  const auto word = [&](std::size_t at) {
    return std::int32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
  };
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(word(2), 66);   // file size
  EXPECT_EQ(word(10), 54);  // pixel offset
  EXPECT_EQ(word(14), 40);
  EXPECT_EQ(word(18), 3);
  EXPECT_EQ(word(22), -1);  // rows top-down
  EXPECT_EQ(file[26] | file[27] << 8, 1);
  EXPECT_EQ(file[28] | file[29] << 8, 32);
  EXPECT_EQ(word(30), 0);   // no compression
  EXPECT_TRUE(std::equal(bgra.begin(), bgra.end(), file.begin() + 54));
}

}  // namespace
}  // namespace pelk
