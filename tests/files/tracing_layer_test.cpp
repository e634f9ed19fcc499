/*
 * Checks the hex text of a tracing image, the defaults of a fresh layer and the rescaling of a
 * layer from two plan points. Encoding and decoding are checked as inverses, then the decoder
 * alone on texts it must throw on. Rescaling runs as a table in which an empty width means that no
 * layer may come back.
 */
#include "files/tracing_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace pelk {
namespace {

TEST(TracingHex, EncodesLowercaseHighNibbleFirstAndDecodesBack) {
  // The explicit length 3 is needed: the bytes start with a zero, at which a plain C string would
  // end.
  const std::string bytes("\x00\xab\xff", 3);
  EXPECT_EQ(encodeHex(bytes), "00abff");
  EXPECT_EQ(decodeHex("00abff"), bytes);
  EXPECT_EQ(decodeHex(""), "");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(decodeHex(encodeHex(all)), all);
}

TEST(TracingHex, RefusesDamagedTexts) {
  // The long text has two digits more than the limit, so its length stays even and only its size
  // can refuse it.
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

// The image is scaled about the first point, which stays where it is on the plan.
TEST(TracingScale, TwoPointsAKnownDistanceApartRescaleAboutTheFirst) {
  struct Case {
    const char* name;
    glm::vec2 first, second;
    float known;
    std::optional<float> width;  // nothing: refused
    glm::vec2 origin;
  };
  // Width grows by known / measured: 10 m * 4 / 2 gives 20 m, and the origin moves to 3 + (0 - 3)
  // * 2 = -3. The two widths out of range would be 10 * 0.005 / 10 = 0.005 m and 10 * 20 / 0.01 =
  // 20000 m.
  const Case cases[] = {
      {"2 m measured, 4 m known", {3, 1}, {3, 3}, 4.0f, 20.0f, {-3, -1}},
      {"4 m measured, 8 m known", {2, 2}, {6, 2}, 8.0f, 20.0f, {-2, -2}},
      {"shrunk", {0, 0}, {0, 5}, 1.0f, 2.0f, {0, 0}},
      {"points coincide", {1, 1}, {1, 1}, 4.0f, std::nullopt, {}},
      {"points under 1 mm apart", {1, 1}, {1.0005f, 1}, 4.0f, std::nullopt, {}},
      {"width under 1 cm", {0, 0}, {10, 0}, 0.005f, std::nullopt, {}},
      {"width over 10 km", {0, 0}, {0.01f, 0}, 20.0f, std::nullopt, {}},
      {"known distance not finite", {0, 0}, {1, 0}, INFINITY, std::nullopt, {}},
  };
  TracingLayer layer;  // 10 m wide at (0, 0)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto scaled = scaledTracingLayer(layer, c.first, c.second, c.known);
    ASSERT_EQ(scaled.has_value(), c.width.has_value());
    if (!scaled) continue;
    EXPECT_FLOAT_EQ(scaled->width, *c.width);
    EXPECT_FLOAT_EQ(scaled->origin.x, c.origin.x);
    EXPECT_FLOAT_EQ(scaled->origin.y, c.origin.y);
  }
}

}  // namespace
}  // namespace pelk
