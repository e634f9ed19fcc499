/*
 * Tests encodeRunLength in three ways: exact packets for small inputs, total sizes for page-sized
 * ones, and a round trip through the test's own decoder. A length byte below 128 announces that
 * many plus one literal bytes, one above 128 announces 257 minus it repeats, and 128 ends the
 * data.
 */
#include "export/run_length.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "export/run_length_decode.hpp"

namespace pelk {
namespace {

// Takes ints so that values above 127 and zero bytes can be listed plainly; a zero in a string
// literal would end the text.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(char(v));
  return out;
}

TEST(RunLength, EncodesRunsAndLiteralsAsPdfReadsThem) {
  const char x = 'x';
  struct Case {
    const char* name;
    std::string input;
    std::string encoded;
  };
  // 0xFE is 257 - 3, a run of three, and 0x81 a run of 128. 300 bytes split into 128 + 128 + 44,
  // and 257 - 44 is 0xD5.
  const Case cases[] = {
      {"empty", "", bytes({0x80})},
      {"two equal bytes stay literal", "AAB", bytes({0x02, 0x41, 0x41, 0x42, 0x80})},
      {"three equal bytes are a run", "AAAB", bytes({0xFE, 0x41, 0x00, 0x42, 0x80})},
      {"a literal ends before a run", "ABCCC", bytes({0x01, 0x41, 0x42, 0xFE, 0x43, 0x80})},
      {"a run cut by the end stays literal", "ABCC", bytes({0x03, 0x41, 0x42, 0x43, 0x43, 0x80})},
      {"128 equal bytes are one packet", std::string(128, x), bytes({0x81, x, 0x80})},
      {"129 equal bytes leave one literal", std::string(129, x), bytes({0x81, x, 0x00, x, 0x80})},
      {"300 equal bytes", std::string(300, x), bytes({0x81, x, 0x81, x, 0xD5, x, 0x80})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodeRunLength(c.input), c.encoded);
  }
}

TEST(RunLength, WholePagesHaveTheSizesOfTheirPackets) {
  constexpr std::size_t kPageBytes = 1100 * 1556 * 3;
  // White: 40,116 runs of at most 128 and the end byte.
  EXPECT_EQ(encodeRunLength(std::string(kPageBytes, char(255))).size(), 80233u);
  // Never three equal bytes in a row: 40,116 literal packets, the last one 80 bytes long.
  std::string alternating(kPageBytes, '\0');
  for (std::size_t i = 1; i < kPageBytes; i += 2) alternating[i] = char(1);
  const std::string encoded = encodeRunLength(alternating);
  EXPECT_EQ(encoded.size(), 5174917u);
  // Counted from the end: one end byte, 80 literal bytes, then their length byte, which holds 80 -
  // 1.
  EXPECT_EQ(std::uint8_t(encoded[encoded.size() - 82]), 79u);  // the last literal's length byte
}

TEST(RunLength, ReadersGetTheBytesBack) {
  // Short runs, long runs, and runs that straddle the 128-byte packet limit.
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    std::string input;
    while (input.size() < 5000) {
      // Odd trials draw runs up to 300 long, even ones up to 4. With four byte values,
      // neighbouring runs often join.
      const int run = std::uniform_int_distribution<int>(1, trial % 2 ? 300 : 4)(random);
      input.append(std::size_t(run), char(std::uniform_int_distribution<int>(0, 3)(random)));
    }
    bool ended = false;
    EXPECT_EQ(test::decodeRunLength(encodeRunLength(input), ended), input);
    EXPECT_TRUE(ended);
  }
}

}  // namespace
}  // namespace pelk
