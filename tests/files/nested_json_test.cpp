/*
 * Antenna ports, antenna patterns and hybrid regions are turned into JSON values and back one at a
 * time, without a project around them. Round trips start from data in memory, check some traits of
 * the written value and then compare what is read. Refusals start from a good written value and
 * damage one part of it. Null is accepted by all three readers: it gives a default port, but no
 * pattern and no region.
 */
#include "files/nested_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "message_of.hpp"
#include "model/test_pattern.hpp"
#include "model/antenna_pattern.hpp"

namespace pelk {
namespace {

using nlohmann::json;

TEST(PortJson, NullGivesTheDefaultPortAndEveryPortIsChecked) {
  const ImpedancePort fallback = portFromJson(nullptr);
  EXPECT_FALSE(fallback.enabled);
  EXPECT_EQ(fallback.antennaResistance, 50.0f);
  EXPECT_EQ(fallback.radioReactance, 0.0f);

  const ImpedancePort port{true, 73.1f, -12.5f, 50.0f, 3.0f};
  const json value = portToJson(port);
  // The resistance is a float, so 73.1 widens to a double that prints as 73.0999984741211 and
  // narrows back to the same float. Keys come out in alphabetical order because the library's
  // default object is sorted.
  EXPECT_EQ(value.dump(), R"({"antenna":[73.0999984741211,-12.5],"enabled":true,"radio":[50.0,3.0]})");
  const ImpedancePort back = portFromJson(value);
  EXPECT_EQ(back.antennaResistance, 73.1f);
  EXPECT_EQ(back.radioReactance, 3.0f);

  json low = value;
  // The port is switched off and its 0.05 ohm is still refused, so the range check must not depend
  // on enabled.
  low["enabled"] = false;
  low["antenna"][0] = 0.05;
  EXPECT_EQ(messageOf([&] { portFromJson(low); }), "Invalid passive antenna/radio impedance");
  json shortRadio = value;
  // One number where two are needed makes the read of the second fail in the JSON library.
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with this text.
  shortRadio["radio"] = {50};
  EXPECT_EQ(messageOf([&] { portFromJson(shortRadio); }).rfind("[json.exception.out_of_range", 0),
            0u);
}

TEST(PatternJson, RoundTripKeepsSamplesAndProvenance) {
  AntennaPatternData data = shortDipolePatternData(5.2);
  data.phaseCenter = {0.25, -1.5, 1.125};
  for (PatternSample& sample : data.fields)  // complex values that are not short decimals
    for (auto& component : sample) component *= std::complex<double>(1.0, -0.5) / 3.0;
  data.label = "Mesure n°3";
  // The data is moved into the pattern, so the comparisons below must read pattern.data and not
  // data.
  const AntennaPattern pattern(std::move(data), 2.5);
  const json value = antennaPatternToJson(pattern);
  EXPECT_EQ(value.size(), 11u);
  EXPECT_EQ(value["electricRadius"].size(), 40u);
  // Six numbers a row are the real and imaginary parts of three field components.
  EXPECT_EQ(value["electricRadius"][0].size(), 6u);
  EXPECT_EQ(value["convention"], "exp(+i omega t)");
  const auto back = antennaPatternFromJson(value);
  // The result is dereferenced from here on, so an absent pattern has to end the test.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data.fields, pattern.data.fields);
  EXPECT_EQ(back->data.frequencyGHz, 5.2);
  EXPECT_EQ(back->data.phaseCenter, pattern.data.phaseCenter);
  EXPECT_EQ(back->minimumDistance, 2.5);
  EXPECT_EQ(back->data.kind, "analytic");
  EXPECT_EQ(back->data.label, "Mesure n°3");
  EXPECT_EQ(back->data.reference, "test");
  EXPECT_FALSE(antennaPatternFromJson(nullptr));
}

TEST(PatternJson, ReaderMessages) {
  const json good = antennaPatternToJson(*testPattern());
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* failure;
  };
  // The good pattern has 40 rows, and both 39 and 41 are refused: the count must match exactly,
  // not just suffice.
  const Case cases[] = {
      {"39 rows", [](json& p) { p["electricRadius"].erase(0); },
       "Invalid antenna pattern sample count"},
      {"41 rows", [](json& p) { p["electricRadius"].push_back(p["electricRadius"][0]); },
       "Invalid antenna pattern sample count"},
      {"row of five", [](json& p) { p["electricRadius"][3].erase(5); },
       "Invalid complex antenna sample"},
      {"text in a row", [](json& p) { p["electricRadius"][3][0] = "0"; },
       "Invalid complex antenna sample"},
      {"other convention", [](json& p) { p["convention"] = "exp(-i omega t)"; },
       "Unsupported antenna pattern convention"},
      {"other units", [](json& p) { p["units"] = "V/m"; }, "Unsupported antenna pattern convention"},
      {"three polar intervals", [](json& p) { p["polarIntervals"] = 3; },
       "Angular pattern dimensions exceed supported bounds"},
      {"provenance kind", [](json& p) { p["dataKind"] = "guessed"; }, "Invalid antenna provenance"},
      {"minimum distance", [](json& p) { p["minimumDistance"] = 1001; },
       "Invalid antenna pattern power or minimum distance"},
      {"no optional provenance",
       [](json& p) {
         // All three provenance members may be missing, and the empty failure says the pattern is
         // then accepted. A kind that is present but unknown is refused, as an earlier case shows.
         p.erase("dataKind");
         p.erase("label");
         p.erase("reference");
       },
       ""},
      {"missing samples", [](json& p) { p.erase("electricRadius"); },
       "[json.exception.out_of_range.403] key 'electricRadius' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json p = good;
    c.edit(p);
    // The pattern's own rules come as a damaged saved pattern; the JSON library's errors as they are.
    const std::string failure = c.failure;
    // An empty failure stands for acceptance and must not get the prefix, or the case would expect
    // a message that never comes. For "39 rows" the expected text is kInvalidSavedPattern, a space
    // and the sentence of the case.
    const bool own = !failure.empty() && failure.rfind("[json.", 0) != 0;
    EXPECT_EQ(messageOf([&] { antennaPatternFromJson(p); }),
              own ? std::string(kInvalidSavedPattern) + " " + failure : failure);
  }
}

TEST(RegionJson, RoundTripAndOptionalSourceMembers) {
  HybridRegion region;
  region.low = {-1.0, 0.5, -0.25};
  region.high = {3.0, 4.0, 2.9};
  // This state is itself JSON text but travels as a plain string, so its quotes must survive and
  // it must come back unparsed.
  region.geometryState = R"([["wall","w1",[0.0,0.0,1.0,0.0]]])";
  region.walls = {"w1"};
  region.furniture = {"f1", "f2"};
  region.sourceMembers = {"primary"};
  region.sourceState = "[]";
  region.environmentState = "{}";
  const json value = hybridRegionToJson(region);
  // Two corners, the geometry, source and environment states, and the lists of walls, furniture
  // and source members make eight.
  EXPECT_EQ(value.size(), 8u);
  const auto back = hybridRegionFromJson(value);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->high.z, 2.9);
  EXPECT_EQ(back->geometryState, region.geometryState);
  EXPECT_EQ(back->furniture, region.furniture);
  EXPECT_EQ(back->sourceMembers, region.sourceMembers);
  EXPECT_EQ(back->environmentState, "{}");
  EXPECT_FALSE(hybridRegionFromJson(nullptr));

  json minimal = value;
  // A region without these three members is still read, with empty values in their place.
  for (const char* key : {"sourceMembers", "sourceState", "environmentState"}) minimal.erase(key);
  const auto plain = hybridRegionFromJson(minimal);
  EXPECT_TRUE(plain->sourceMembers.empty());
  EXPECT_TRUE(plain->sourceState.empty());
  json noWalls = value;
  // Walls have no such default in this reader, so the JSON library's own error comes through
  // unchanged.
  noWalls.erase("walls");
  EXPECT_EQ(messageOf([&] { hybridRegionFromJson(noWalls); }),
            "[json.exception.out_of_range.403] key 'walls' not found");
}

}  // namespace
}  // namespace pelk
