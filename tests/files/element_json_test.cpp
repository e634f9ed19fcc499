/*
 * Checks how walls, layers, openings and furniture are written to and read from project JSON. Each
 * test starts from the JSON of one shared fixture project, changes or removes members, and feeds
 * the text back to the reader. Together they fix three things: which members are written, which
 * values the reader refuses and with what message, and which defaults stand in for absent members.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "files/project_fixture.hpp"
#include "files/project_json.hpp"

namespace pelk {
namespace {

using nlohmann::json;

using test::readFailure;

// Each call builds a new document, so callers can edit the result freely without affecting another
// case.
json richDocument() { return json::parse(projectToJson(test::richProjectWithoutRegions())); }

TEST(ElementJson, WallsWriteEveryMemberAndEmptyLayerLists) {
  const json doc = richDocument();
  // Exact member counts make the test fail when a member is added or lost, so a change to the
  // format has to be made here too.
  EXPECT_EQ(doc["walls"][0].size(), 10u);
  EXPECT_EQ(doc["walls"][0]["layers"][0].size(), 9u);
  // The empty list has to be written out, because the reader fails on a wall without the key, as
  // the "version 3 needs layers" case below shows.
  EXPECT_EQ(doc["walls"][1]["layers"], json::array());
  EXPECT_EQ(doc["openings"][0].size(), 10u);
  EXPECT_EQ(doc["furniture"][0].size(), 14u);  // with "volumeMaterial"
  EXPECT_EQ(doc["furniture"][1].size(), 13u);
  EXPECT_EQ(doc["furniture"].size(), 3u);
  EXPECT_FALSE(doc["furniture"][1].contains("volumeMaterial"));
  EXPECT_TRUE(projectFromJson(doc.dump()).walls[1].layers.empty());
}

TEST(ElementJson, ReaderRulesForWallsOpeningsAndFurniture) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* failure;  // "" loads; otherwise a prefix of the message
  };
  // One sentence covers both a number out of range and a number of the wrong type. Even 2.0 is
  // refused, because JSON text with a decimal point parses as a floating-point value.
  const char* priority = "Wall junction priority must be an integer between 1 and 100.";
  const char* appearance = "Choose a furniture appearance from the list.";
  const Case cases[] = {
      {"version 2 ignores layers",
       [](json& d) {
         // Text in place of a list would fail if it were looked at, so loading without error
         // proves the member is skipped for this version.
         d["version"] = 2;
         d["walls"][0]["layers"] = "not read";
       },
       ""},
      {"version 3 needs layers", [](json& d) { d["walls"][1].erase("layers"); },
       "[json.exception.out_of_range.403] key 'layers' not found"},
      {"nine layers",
       [](json& d) {
         // Copies of a valid layer fill the list, so the count is the only thing wrong with it.
         // The reference edits the document in place.
         json& layers = d["walls"][0]["layers"];
         while (layers.size() < 9) layers.push_back(layers[0]);
       },
       "Invalid wall layer count."},
      {"layers as object", [](json& d) { d["walls"][0]["layers"] = json::object(); },
       "Invalid wall layer count."},
      {"walls as object", [](json& d) { d["walls"] = json::object(); },
       "[json.exception.type_error.302]"},
      {"priority 100", [](json& d) { d["walls"][0]["assemblyPriority"] = 100; }, ""},
      {"priority 101", [](json& d) { d["walls"][0]["assemblyPriority"] = 101; }, priority},
      {"priority 0", [](json& d) { d["walls"][0]["assemblyPriority"] = 0; }, priority},
      {"priority 2.5", [](json& d) { d["walls"][0]["assemblyPriority"] = 2.5; }, priority},
      {"priority 2.0", [](json& d) { d["walls"][0]["assemblyPriority"] = 2.0; }, priority},
      {"appearance 3.0", [](json& d) { d["furniture"][0]["appearance"] = 3.0; }, appearance},
      {"appearance 3", [](json& d) { d["furniture"][0]["appearance"] = 3; }, ""},
      {"appearance 43", [](json& d) { d["furniture"][0]["appearance"] = 43; }, appearance},
      {"appearance -1", [](json& d) { d["furniture"][0]["appearance"] = -1; }, appearance},
      {"appearance huge", [](json& d) { d["furniture"][0]["appearance"] = 1ULL << 40; },
       appearance},
      {"opening flag missing", [](json& d) { d["openings"][0].erase("flip"); },
       "[json.exception.out_of_range.403] key 'flip' not found"},
      {"wall material as text", [](json& d) { d["walls"][0]["material"] = "2"; },
       "[json.exception.type_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The edit works on a new document for each case, so the outcome depends on that one change.
    json doc = richDocument();
    c.edit(doc);
    test::expectReadOutcome(doc, c.failure);
  }
}

TEST(ElementJson, AbsentOptionalMembersTakeDefaults) {
  json doc = richDocument();
  json& wall = doc["walls"][0];
  wall.erase("assemblyPriority");
  wall.erase("continuousAssembly");
  // This wall keeps no layers, so the checks below concern the wall's own members; layer defaults
  // are read from a second document further down.
  wall["layers"] = json::array();
  doc["walls"][1].erase("rfOpaqueScreen");
  doc["openings"][0].erase("reverseSwing");
  for (const char* key : {"epsilon", "sigma", "fieldEnabled", "perfectConductor", "yaw",
                          "elevation", "automaticName", "appearance", "volumeMaterial"})
    doc["furniture"][0].erase(key);
  const Project p = projectFromJson(doc.dump());
  EXPECT_EQ(p.walls[0].assemblyPriority, 1);
  EXPECT_FALSE(p.walls[0].continuousAssembly);
  EXPECT_FALSE(p.walls[1].rfOpaqueScreen);
  EXPECT_FALSE(p.openings[0].reverseSwing);
  const FurnitureObject& f = p.furniture[0];
  // Some defaults are not zero or false: an absent epsilon gives 2, an absent sigma 0.008, and an
  // absent fieldEnabled leaves the object in the field. Changing them would alter how files
  // without these members load.
  EXPECT_EQ(f.epsilon, 2.0f);
  EXPECT_EQ(f.sigma, 0.008f);
  EXPECT_TRUE(f.fieldEnabled);
  EXPECT_FALSE(f.perfectConductor);
  EXPECT_EQ(f.yaw, 0.0f);
  EXPECT_EQ(f.appearance, 0);
  EXPECT_FALSE(f.automaticName);
  EXPECT_FALSE(f.volumeMaterial.has_value());

  // This is a copy, so it outlives the temporary document it is taken from.
  json layer = richDocument()["walls"][0]["layers"][0];
  for (const char* key : {"reference", "debyeDelta", "debyeTauNs", "epsilonX", "epsilonY",
                          "tensorAngle"})
    layer.erase(key);
  json one = richDocument();
  // The library turns a braced list into an object only when every element is a pair starting with
  // a string. These elements are objects, so the result is an array of three layers.
  one["walls"][0]["layers"] = {layer, layer, layer};
  const WallLayer read = projectFromJson(one.dump()).walls[0].layers[0];
  EXPECT_EQ(read.reference, "");
  EXPECT_EQ(read.debyeDelta, 0.0f);
  // The relaxation time defaults to 0.05 even though the matching delta defaults to 0, so an
  // absent time must not be read as zero.
  EXPECT_EQ(read.debyeTauNs, 0.05f);
  EXPECT_EQ(read.epsilonX, 0.0f);
  EXPECT_EQ(read.tensorAngle, 0.0f);
}

}  // namespace
}  // namespace pelk
