/*
 * Checks the settings of the radio map, their JSON form and the grid laid over a project. Validity
 * and reading are separate steps: reading fails on a wrong type but lets a number out of range
 * through, and isValid judges it afterwards. The bounds tests build small projects and follow the
 * grid from the box around their contents to the cell counts, where the longest side sets the cell
 * size and the limits per axis apply last.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "builders.hpp"
#include "radio/radio_map_settings.hpp"
#include "radio/radio_map_settings_json.hpp"

namespace pelk {
namespace {

using nlohmann::json;

TEST(RadioMapSettings, ValidityRules) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to a plain function pointer, so each case can edit fresh
    // default settings.
    void (*edit)(RadioMapSettings&);
    bool valid;
  };
  // Cases sit on both sides of a limit where one matters. Zero layers passes although 4 does not,
  // so zero is a choice of its own and not the low end of the range. A focus corner that is too
  // far away or infinite is refused even with the region off, unlike a focus area that is too
  // small.
  const Case cases[] = {
      {"defaults", [](RadioMapSettings&) {}, true},
      {"quality 3", [](RadioMapSettings& s) { s.quality = 3; }, true},
      {"quality 4", [](RadioMapSettings& s) { s.quality = 4; }, false},
      {"quality -1", [](RadioMapSettings& s) { s.quality = -1; }, false},
      {"display 2", [](RadioMapSettings& s) { s.display = RadioMapDisplay::coverageBoundary; },
       true},
      {"display 3", [](RadioMapSettings& s) { s.display = RadioMapDisplay(3); }, false},
      {"layers 0", [](RadioMapSettings& s) { s.verticalSamples = 0; }, true},
      {"layers 4", [](RadioMapSettings& s) { s.verticalSamples = 4; }, false},
      {"layers 8", [](RadioMapSettings& s) { s.verticalSamples = 8; }, true},
      {"layers 128", [](RadioMapSettings& s) { s.verticalSamples = 128; }, true},
      {"layers 129", [](RadioMapSettings& s) { s.verticalSamples = 129; }, false},
      {"opacity 1", [](RadioMapSettings& s) { s.opacity = 1.0f; }, true},
      {"opacity above 1", [](RadioMapSettings& s) { s.opacity = 1.01f; }, false},
      {"opacity NaN", [](RadioMapSettings& s) { s.opacity = std::nanf(""); }, false},
      {"minimum -120", [](RadioMapSettings& s) { s.minimumDbm = -120.0f; }, true},
      {"minimum -121", [](RadioMapSettings& s) { s.minimumDbm = -121.0f; }, false},
      {"threshold 41", [](RadioMapSettings& s) { s.thresholdDbm = 41.0f; }, false},
      {"focus corner far", [](RadioMapSettings& s) { s.focusLow.x = -10001.0f; }, false},
      {"focus corner infinite",
       [](RadioMapSettings& s) { s.focusHigh.y = std::numeric_limits<float>::infinity(); }, false},
      {"narrow focus off",
       [](RadioMapSettings& s) {
         s.focusLow = {0.0f, 0.0f};
         s.focusHigh = {0.01f, 0.01f};
       },
       true},
      {"narrow focus on",
       [](RadioMapSettings& s) {
         // The same 1 cm square passed in the case above; its size counts only once the region is
         // on.
         s.focusRegion = true;
         s.focusLow = {0.0f, 0.0f};
         s.focusHigh = {0.01f, 0.01f};
       },
       false},
      {"focus on", [](RadioMapSettings& s) { s.focusRegion = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioMapSettings s;
    c.edit(s);
    EXPECT_EQ(s.isValid(), c.valid);
  }
}

TEST(RadioMapSettings, JsonRoundTripAndDefaults) {
  RadioMapSettings s;
  s.quality = 3;
  s.opacity = 0.35f;
  s.minimumDbm = -88.5f;
  s.paused = true;
  s.adaptive = false;
  s.verticalSamples = 32;
  s.focusRegion = true;
  s.focusLow = {1.25f, -2.0f};
  s.focusHigh = {4.0f, 3.5f};
  s.display = RadioMapDisplay::coverageBoundary;
  s.thresholdDbm = -70.0f;
  const json written = radioMapSettingsToJson(s);
  EXPECT_EQ(written.size(), 11u);
  // The nearest float to 0.35 is written as a double with all the digits it needs, so reading it
  // back gives the same float.
  EXPECT_EQ(written.at("opacity").dump(), "0.3499999940395355");
  EXPECT_EQ(written.at("focusLow").dump(), "[1.25,-2.0]");

  // Going through the text also covers printing and parsing, not just the conversion to a json
  // object.
  const RadioMapSettings back = radioMapSettingsFromJson(json::parse(written.dump()));
  EXPECT_EQ(radioMapSettingsToJson(back), written);

  // A missing key keeps its default, so settings with only some of the keys can still be read.
  const RadioMapSettings defaults = radioMapSettingsFromJson(json::object({{"quality", 2}}));
  EXPECT_EQ(defaults.quality, 2);
  RadioMapSettings expected;
  expected.quality = 2;
  EXPECT_EQ(radioMapSettingsToJson(defaults), radioMapSettingsToJson(expected));
}

TEST(RadioMapSettings, JsonWrongTypesRaiseTypeErrors) {
  // Nothing is converted silently: 1 is not taken for true, nor the text "0.5" for a number. The
  // last case is a document that is not an object at all.
  const json cases[] = {
      json{{"paused", 1}},
      json{{"opacity", "0.5"}},
      json{{"focusLow", 3}},
      json::array(),
  };
  for (const json& c : cases) {
    SCOPED_TRACE(c.dump());
    EXPECT_THROW(radioMapSettingsFromJson(c), json::type_error);
  }
  // Out-of-range values are read as they are; the callers refuse them.
  EXPECT_EQ(radioMapSettingsFromJson(json{{"quality", 9}}).quality, 9);
}

TEST(RadioMapBounds, EmptyProjectBox) {
  Project p;
  p.hasEmitter = false;
  const RadioMapGrid g = radioMapBounds(p, 1, false);
  EXPECT_FLOAT_EQ(g.lowX, -1.15f);
  EXPECT_FLOAT_EQ(g.lowY, -1.15f);
  EXPECT_FLOAT_EQ(g.lowZ, 0.03f);
  EXPECT_FLOAT_EQ(g.highX, 1.15f);
  EXPECT_FLOAT_EQ(g.highY, 1.15f);
  EXPECT_FLOAT_EQ(g.highZ, 2.5f);
  // The height (2.47 m) is the longest extent: 80 cells, clamped to 64 layers.
  EXPECT_EQ(g.cellsX, 75u);
  EXPECT_EQ(g.cellsY, 75u);
  EXPECT_EQ(g.cellsZ, 64u);
}

TEST(RadioMapBounds, SingleEmitterGetsTheNarrowMargin) {
  Project p;
  p.primarySource.pos = {3.0f, 4.0f};
  p.primarySource.height = 2.9f;
  const RadioMapGrid g = radioMapBounds(p, 0, false);
  // With a lone emitter and nothing else in the plan, the box reaches 0.65 m to each side of it,
  // hence 2 * 0.65 = 1.3 m.
  EXPECT_FLOAT_EQ(g.highX - g.lowX, 1.3f);
  EXPECT_FLOAT_EQ(g.lowX, 3.0f - 0.65f);
  EXPECT_FLOAT_EQ(g.highY - g.lowY, 1.3f);
  EXPECT_FLOAT_EQ(g.highZ, 3.0f);  // emitter height + 0.1 over the 2.7 m surfaces
}

TEST(RadioMapBounds, LongLowBuildingAndPreview) {
  Project p;
  p.hasEmitter = false;
  p.surfaceHeight = 0.05f;  // the start height never falls below 0.1 m
  p.walls.push_back(test::wall("w", {0.0f, 0.0f}, {40.0f, 0.0f}, {.height = 2.0f}));
  p.walls.push_back(test::wall("w", {0.0f, 0.0f}, {0.0f, 6.0f}, {.height = 2.0f}));
  FurnitureObject tall;
  tall.pos = {10.0f, 1.0f};
  tall.size = {1.0f, 1.0f};
  // Standing 1 m above the floor, the object ends at 1 + 1.5 = 2.5 m. That is above the 2 m walls,
  // so it sets the top of the box.
  tall.elevation = 1.0f;
  tall.height = 1.5f;
  p.furniture.push_back(tall);
  const RadioMapGrid g = radioMapBounds(p, 3, false);
  EXPECT_FLOAT_EQ(g.highZ, 2.5f);
  // The 40 m wall gets a margin of 0.15 m at each end. This longest side takes all 192 cells, and
  // the other axes follow from its cell size.
  EXPECT_FLOAT_EQ(g.highX - g.lowX, 40.3f);
  EXPECT_EQ(g.cellsX, 192u);
  EXPECT_EQ(g.cellsY, 31u);  // ceil(6.3 * 192 / 40.3 = 30.01)
  EXPECT_EQ(g.cellsZ, 12u);  // ceil(2.47 * 192 / 40.3)
  const RadioMapGrid preview = radioMapBounds(p, 3, true);
  // The preview puts 24 cells on the longest side. The same proportion would give y only 24 * 6.3
  // / 40.3 = 3.75 cells and z fewer still, so both are raised to the minimum of 8.
  EXPECT_EQ(preview.cellsX, 24u);
  EXPECT_EQ(preview.cellsY, 8u);
  EXPECT_EQ(preview.cellsZ, 8u);
}

TEST(RadioMapBounds, RotatedFurnitureAndDisabledEmittersWidenTheBox) {
  Project p;
  p.primarySource.pos = {0.0f, 0.0f};
  p.extraSources.push_back(p.primarySource);
  p.extraSources[0].pos = {5.0f, 0.0f};
  p.extraSources[0].enabled = false;
  FurnitureObject turned;
  turned.pos = {0.0f, 0.0f};
  turned.size = {2.0f, 2.0f};
  // The position is a corner and the turn is about the centre (1, 1), from which each corner of
  // the 2 m square is sqrt 2 away. The lowest y is therefore 1 - 1.414 = -0.414 before the margin.
  turned.yaw = 45.0f;  // corners reach 1 +- sqrt 2 on both axes
  p.furniture.push_back(turned);
  const RadioMapGrid g = radioMapBounds(p, 1, false);
  EXPECT_NEAR(g.lowY, 1.0f - std::sqrt(2.0f) - 0.15f, 1e-5f);
  // The furniture ends at x = 2.414, so this edge comes from the emitter at x = 5 plus 0.15 m,
  // even though that emitter is disabled.
  EXPECT_NEAR(g.highX, 5.15f, 1e-5f);
}

TEST(RadioMapBounds, RefusesUnknownQuality) {
  Project p;
  for (int32_t q : {4, -1}) {
    SCOPED_TRACE(q);
    try {
      radioMapBounds(p, q, false);
      // Reached only if the call returns; without it, a quality accepted by mistake would pass the
      // test unnoticed.
      FAIL();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid radio map quality");
    }
  }
}

}  // namespace
}  // namespace pelk
