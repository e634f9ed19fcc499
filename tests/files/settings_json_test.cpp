/*
 * Pins how study settings, field settings and the tracing layer turn into JSON and back, and which
 * documents the workspace limits let through. Defaults, member counts and one exact text are
 * fixed, so a new or renamed setting shows up as a failure. The remaining tests take values on
 * both sides of a limit, to settle whether the limit itself is accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"

namespace pelk {
namespace {

using nlohmann::json;

TEST(SettingsJson, EmptyObjectsReadAsTheDefaultsAndEveryMemberIsWritten) {
  const VolumeStudySettings volume = volumeStudySettingsFromJson(json::object());
  EXPECT_EQ(volume.resolution, 96);
  EXPECT_FLOAT_EQ(volume.span, 0.4f);
  EXPECT_FLOAT_EQ(volume.radius, 0.01f);
  EXPECT_EQ(volume.proportions, glm::vec3(1.0f, 1.0f, 1.0f));
  // Counts the members written. Adding a setting to the JSON means raising this number, and
  // likewise the 26 for the field settings below.
  EXPECT_EQ(volumeStudySettingsToJson(volume).size(), 19u);

  const FieldSettings field = fieldSettingsFromJson(json::object());
  EXPECT_EQ(field.resolution, 384);
  EXPECT_FLOAT_EQ(field.pmlFraction, 0.12f);
  EXPECT_EQ(fieldSettingsToJson(field).size(), 26u);
}

TEST(SettingsJson, TheDefaultTracingLayerHasItsExactText) {
  // Keys come out in alphabetical order, because that is how the json type stores them. The
  // opacity is a 32-bit 0.35 widened to 64 bits, hence the long tail of digits.
  EXPECT_EQ(tracingLayerToJson(TracingLayer{}).dump(),
            R"({"encoded":"","locked":true,"name":"","opacity":0.3499999940395355,)"
            R"("origin":[0.0,0.0],"pixelsX":1,"pixelsY":1,"visible":true,"width":10.0})");
  TracingLayer open;
  open.windowOpen = true;
  // The text above has no member for windowOpen, so a layer saved with its window open reads back
  // with it closed.
  EXPECT_FALSE(tracingLayerFromJson(tracingLayerToJson(open)).windowOpen);
}

TEST(SettingsJson, WrittenSettingsReadBackEqualAndTextIsStable) {
  VolumeStudySettings s;
  s.resolution = 200;
  s.span = 1.25f;
  s.finiteDipoles = true;
  s.center = {1.5f, -2.0f, 0.3f};
  s.proportions = {1.0f, 0.5f, 0.25f};
  const std::string text = volumeStudySettingsToJson(s).dump();
  EXPECT_EQ(text, volumeStudySettingsToJson(s).dump());
  // Compares text after a full round trip through parsing, so a value that lost digits on the way
  // would show.
  EXPECT_EQ(volumeStudySettingsToJson(volumeStudySettingsFromJson(json::parse(text))).dump(), text);

  FieldSettings f;
  f.electromagnetic = true;
  f.resolution = 1024;
  f.wavelength = 0.7f;
  EXPECT_EQ(fieldSettingsToJson(fieldSettingsFromJson(fieldSettingsToJson(f))),
            fieldSettingsToJson(f));
}

TEST(SettingsJson, NumbersAcceptFlagsAndFractionsButFlagsAcceptOnlyFlags) {
  const VolumeStudySettings s =
      volumeStudySettingsFromJson(json::parse(R"({"resolution": 120.9, "span": true})"));
  // The fraction is cut off, not rounded: 120.9 gives 120. In the other direction, true read as a
  // number gives 1.
  EXPECT_EQ(s.resolution, 120);
  EXPECT_FLOAT_EQ(s.span, 1.0f);
  EXPECT_THROW(volumeStudySettingsFromJson(json::parse(R"({"cpml": 1})")), json::type_error);
  // Two values where three are needed must throw, not leave the third coordinate at its default.
  EXPECT_THROW(volumeStudySettingsFromJson(json::parse(R"({"center": [1, 2]})")),
               json::out_of_range);
  EXPECT_THROW(fieldSettingsFromJson(json::array()), json::type_error);
  EXPECT_THROW(tracingLayerFromJson(json::parse(R"({"pixelsX": -1})")), json::out_of_range);
}

json nested(int levels) {
  json value = 1;
  // Wraps the value once per turn, so nested(2) is [[1]] and nested(0) is the bare number.
  for (int i = 0; i < levels; ++i) value = json::array({value});
  return value;
}

TEST(WorkspaceLimits, NestingNumbersAndTextsAreBounded) {
  EXPECT_NO_THROW(validateWorkspaceJson(nested(64)));
  struct Case {
    const char* name;
    json value;
    const char* message;
  };
  const Case cases[] = {
      {"65 levels", nested(65), "Workspace nesting exceeds limit."},
      {"infinite number", json::array({1.0, std::numeric_limits<double>::infinity()}),
       "Workspace contains nonfinite values."},
      {"NaN in an object", json{{"a", {{"b", std::nan("")}}}},
       "Workspace contains nonfinite values."},
      {"long text", json{{"t", std::string(kMaxWorkspaceTextBytes + 1, 'a')}},
       "Workspace text exceeds limit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      validateWorkspaceJson(c.value);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_NO_THROW(validateWorkspaceJson(json{{"t", std::string(kMaxWorkspaceTextBytes, 'a')}}));
}

TEST(WorkspaceLimits, SliceHeightsStayBetweenTheFloorAndTheCeiling) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float height, top, expected;
  };
  // The upper bound is the smaller of top and 10, and the lower bound is 0.1: 15 under 50 gives
  // 10, and 5 under 2.7 gives 2.7. With a top of 0 the two bounds cross and the lower one wins,
  // giving 0.1. A NaN height falls back to 1.2.
  const Case cases[] = {{5.0f, 2.7f, 2.7f}, {0.0f, 2.7f, 0.1f},  {nan, 2.7f, 1.2f},
                        {15.0f, inf, 10.0f}, {15.0f, 50.0f, 10.0f}, {1.5f, 2.7f, 1.5f},
                        {1.0f, 0.0f, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.height << " under " << c.top);
    EXPECT_FLOAT_EQ(clampSliceHeight(c.height, c.top), c.expected);
  }
}

}  // namespace
}  // namespace pelk
