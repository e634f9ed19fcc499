#include "files/tracing_layer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pelk {
namespace {

TEST(TracingHex, EncodesLowercaseHighNibbleFirstAndDecodesBack) {
  const std::string bytes("\x00\xab\xff", 3);
  EXPECT_EQ(encodeHex(bytes), "00abff");
  EXPECT_EQ(decodeHex("00abff"), bytes);
  EXPECT_EQ(decodeHex(""), "");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(decodeHex(encodeHex(all)), all);
}

TEST(TracingHex, RefusesDamagedTexts) {
  for (const std::string& bad : {std::string("abc"), std::string("0g"), std::string("AB"),
                                 std::string("a "), std::string(kMaxTracingHexChars + 2, '0')}) {
    SCOPED_TRACE(bad.substr(0, 8));
    try {
      decodeHex(bad);
      ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "The saved tracing image is invalid.");
    }
  }
  EXPECT_EQ(decodeHex(std::string(kMaxTracingHexChars, 'f')).size(), kMaxTracingHexChars / 2);
}

TEST(TracingHex, LayerDefaults) {
  const TracingLayer layer;
  EXPECT_TRUE(layer.visible);
  EXPECT_TRUE(layer.locked);
  EXPECT_FALSE(layer.windowOpen);
  EXPECT_EQ(layer.opacity, 0.35f);
  EXPECT_EQ(layer.width, 10.0f);
  EXPECT_TRUE(layer.encoded.empty());
  EXPECT_EQ(layer.pixelsX, 1u);
}

}  // namespace
}  // namespace pelk
