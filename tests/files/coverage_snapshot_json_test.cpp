/*
 * Checks that a coverage snapshot survives being saved as JSON and that damaged data is refused. A
 * sample with a known level in nearly every cell is written, turned into text, parsed and read
 * back. The refusal test then breaks one thing at a time in a saved copy and compares the message.
 * The last test covers the optional slots, where a missing key and a failed read must both leave
 * the slot alone.
 */
#include "files/coverage_snapshot_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/project_json.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using nlohmann::json;

CoverageSnapshot sample() {
  Project p;
  Wall w;
  w.id = "w";
  w.a = {5.0f, 0.0f};
  w.b = {5.0f, 8.0f};
  p.walls = {w};
  std::vector<float> dbm(kSnapshotCells);
  // Levels fall steadily from -30 dBm to about -95.5 in the last of the 65536 cells, so neighbours
  // differ and a shifted or reordered array shows up.
  for (std::size_t i = 0; i < dbm.size(); ++i) dbm[i] = -30.0f - 0.001f * float(i);
  dbm[7] = std::numeric_limits<float>::quiet_NaN();
  return makeCoverageSnapshot(projectToJson(p), p, {-1.0f, -1.0f}, {11.0f, 9.0f}, std::move(dbm), "Before / A");
}

TEST(SavedCoverageJson, ASavedMapReadsBackEqual) {
  const CoverageSnapshot s = sample();
  // Going through dump and parse tests the text form as well, so each float must come back exactly
  // from its decimal digits.
  const CoverageSnapshot read = savedCoverageFromJson(json::parse(savedCoverageToJson(s).dump()));
  EXPECT_EQ(projectToJson(read.project), projectToJson(s.project));
  EXPECT_EQ(read.identity, s.identity);
  EXPECT_EQ(read.label, "Before / A");
  EXPECT_EQ(read.low, s.low);
  EXPECT_EQ(read.high, s.high);
  EXPECT_EQ(read.side, 256);
  EXPECT_EQ(read.valid, s.valid);
  for (std::size_t i = 0; i < s.dbm.size(); ++i) {
    // Cell 7 holds NaN, which equals nothing, not even itself, so it is checked separately below.
    if (i == 7) continue;
    ASSERT_EQ(read.dbm[i], s.dbm[i]) << i;
  }
  // The reader refuses numbers that are not finite: such a level (never a valid cell's) is saved
  // as no signal.
  EXPECT_FALSE(read.valid[7]);
  EXPECT_EQ(read.dbm[7], -300.0f);
}

TEST(SavedCoverageJson, ABrokenMapIsRefusedWithTheSentenceOfItsCheck) {
  const json saved = savedCoverageToJson(sample());
  const std::string grid = "Invalid saved coverage grid.";
  const std::string mask = "Invalid coverage mask.";
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string message;  // empty: any message of the JSON library
  };
  const Case cases[] = {
      {"side 128 with its own arrays",
       [](json& v) {
         // Both arrays are resized to 128 x 128 = 16384 entries to agree with the side, which
         // leaves the side itself as the one reason to refuse.
         v["side"] = 128;
         v["dbm"] = json(std::vector<double>(128 * 128, -50.0));
         v["valid"] = json(std::vector<int>(128 * 128, 1));
       },
       grid},
      {"65535 levels", [](json& v) { v["dbm"].erase(v["dbm"].size() - 1); }, grid},
      {"65537 mask entries", [](json& v) { v["valid"].push_back(0); }, grid},
      {"low not below high", [](json& v) { v["low"][1] = 9.0; }, grid},
      {"a mask entry of 2", [](json& v) { v["valid"][3] = 2; }, mask},
      {"a mask entry of true", [](json& v) { v["valid"][3] = true; }, mask},
      {"a mask entry of 0.5", [](json& v) { v["valid"][3] = 0.5; }, mask},
      {"a mask entry of -1", [](json& v) { v["valid"][3] = -1; }, mask},
      {"a level beyond the float range", [](json& v) { v["dbm"][5] = 1e300; },
       "Invalid saved coverage samples."},
      {"an identity that is no project", [](json& v) { v["identity"] = "{}"; }, ""},
      {"no label", [](json& v) { v.erase("label"); }, ""},
      {"a label that is a number", [](json& v) { v["label"] = 3; }, ""},
      {"levels as text", [](json& v) { v["dbm"] = "many"; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case edits its own copy, so damage from one does not reach the next.
    json broken = saved;
    c.change(broken);
    const std::string message = messageOf([&] { savedCoverageFromJson(broken); });
    if (c.message.empty()) {
      EXPECT_FALSE(message.empty());
      // The failure must come from reading the value, not from the size check: levels given as
      // text, for instance, must not be reported as a grid of the wrong size.
      EXPECT_NE(message, grid);
    } else {
      EXPECT_EQ(message, c.message);
    }
  }
  // Flags count as the numbers 1 and 0 among the levels, as everywhere in the workspace.
  json flagged = saved;
  // The same true is refused in the mask above, so the two arrays need different reading rules.
  flagged["dbm"][5] = true;
  EXPECT_EQ(savedCoverageFromJson(flagged).dbm[5], 1.0f);
}

TEST(SavedCoverageJson, AnOptionalMapIsWrittenAndReadOnlyWhenPresent) {
  json object = json::object();
  // An empty optional leaves the key out altogether instead of writing null.
  putOptionalCoverage(object, "after", std::nullopt);
  EXPECT_FALSE(object.contains("after"));
  putOptionalCoverage(object, "before", sample());
  EXPECT_TRUE(object.contains("before"));

  std::optional<CoverageSnapshot> slot;
  readOptionalSavedCoverage(object, "after", slot);
  // A missing key is no error: nothing is thrown and the slot stays empty.
  EXPECT_FALSE(slot);
  readOptionalSavedCoverage(object, "before", slot);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->label, "Before / A");

  // A map that does not read leaves the slot as it was.
  object["before"]["side"] = 64;
  EXPECT_FALSE(messageOf([&] { readOptionalSavedCoverage(object, "before", slot); }).empty());
  ASSERT_TRUE(slot);
  // The old side of 256 shows that the failed read, with its side of 64, did not write part of its
  // data into the slot.
  EXPECT_EQ(slot->side, 256);
}

}  // namespace
}  // namespace pelk
