/*
 * Checks that the exploration state survives being written as JSON and read back, that the reader
 * refuses input beyond its limits, and that a state beyond those limits is still written in a form
 * the reader accepts. One helper builds a full state within the limits; it drives the round trip,
 * and its written form is the valid base which the refusal cases break in one place at a time. The
 * last test starts instead from oversized lists, out-of-range enums and non-finite numbers.
 * Differences, rooms and route samples are not saved, so they are compared with fresh results
 * computed from the original maps.
 */
#include "app/exploration_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "files/coverage_snapshot_json.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "message_of.hpp"
#include "radio/room_coverage.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// A map of the test plan whose level falls off with x, lowered by `offsetDb`.
CoverageSnapshot map(float offsetDb, const char* label = "map") {
  const Project p = testing::testPlan();
  std::vector<float> dbm(kSnapshotCells);
  // The remainder is the column, so every row repeats the same ramp. Column 10 with an offset of 4
  // holds -40 - 2 - 4 = -46 dBm; a negative offset raises the whole map instead.
  for (std::size_t i = 0; i < dbm.size(); ++i)
    dbm[i] = -40.0f - 0.2f * float(i % kSnapshotSide) - offsetDb;
  return makeCoverageSnapshot(projectToJson(p), p, {-1.0f, -1.0f}, {7.0f, 5.0f}, std::move(dbm), label);
}

// Builds one saved receiver reading. The position is fixed and the name follows from the id, so
// two readings differ only in id, level and availability.
ReceiverSignal receiverLevel(const char* id, float dbm, bool available) {
  ReceiverSignal s;
  s.id = id;
  s.name = std::string("Receiver ") + id;
  s.x = 1.5f;
  s.y = 2.5f;
  s.z = 1.2f;
  s.powerDbm = dbm;
  s.available = available;
  return s;
}

// Every member the workspace carries away from its default, and every saved map.
ExplorationState everything() {
  ExplorationState s;
  s.visible = true;
  s.placementSettings = false;
  s.uncertaintySettings = false;
  s.limitRoom = true;
  s.placementRoomPoint = {1.5f, 2.5f};
  // Several numbers from here on sit on the reader's limits, so tightening a limit breaks the
  // round trip: a coordinate of 100.0 passes where 100.5 is refused, an allowed loss of 6.0 where
  // 6.5 is refused, a room height of 0.05 where 0.04 is refused, and a candidate side of 7 where 8
  // is refused.
  s.installationPoints = {{1.0f, 1.0f}, {-99.5f, 100.0f}};
  s.receiverPriority = {{"r1", ReceiverPriority::essential}, {"r2", ReceiverPriority::normal}};
  s.protectedReceivers = {"r1"};
  s.allowedLoss = 6.0f;
  s.roomThreshold = -40.0f;
  s.roomHeight = 0.05f;
  s.targetReceiverIds = {"r2"};
  s.beforeReceivers = {receiverLevel("r1", -61.5f, true), receiverLevel("r2", -300.0f, false)};
  s.afterReceivers = {receiverLevel("r1", -58.25f, true)};
  s.reportReceivers = {receiverLevel("r2", -70.0f, true)};
  s.tab = ExplorationTab::rooms;
  s.mapMode = ComparisonMap::after;
  s.uncertaintyMode = ScenarioMap::minimum;
  s.wall = 2;
  s.candidateSide = 7;
  // Must be a valid index into the two-entry ranking set below. The reader clamps it to the
  // ranking, and a clamped value would make the second written text differ from the first.
  s.selectedCandidate = 1;
  s.variation = 0.35f;
  s.threshold = -72.5f;
  s.walkDistance = 1.25f;
  s.walkSpeed = 1.4f;
  s.searchLow = {-2.0f, -3.0f};
  s.searchHigh = {12.0f, 9.5f};
  s.presets = {false, true, false, true, true};
  s.route = {{0.5f, 0.5f}, {5.5f, 0.5f}, {5.5f, 3.5f}};
  s.targets = {{1.0f, 2.0f}};
  s.scoredTargets = {{1.0f, 2.0f}, {3.0f, 3.0f}};
  s.candidates = {{2.0f, 2.0f}, {4.0f, 2.0f}};
  TargetReception r;
  r.point = {2.0f, 2.0f};
  r.worst = -70.0f;
  r.mean = -65.5f;
  r.covered = 0.5f;
  r.valid = 2;
  r.total = 2;
  s.ranking = {r, r};
  s.originalScore = r;
  s.placementIdentity = projectToJson(testing::testPlan());
  s.walkAllSources = false;
  s.roomsMap = map(0.0f, "Best available emitter");
  // The reader refuses a comparison of maps with different bounds, so this pair relies on map()
  // giving both the same plane. The After offset of -3 raises its levels by 3 dB: column 0 goes
  // from -40 to -37 dBm.
  s.before = map(0.0f, "Before / A");
  s.after = map(-3.0f, "After / B");
  s.walk = map(1.0f, "Receiver walkthrough");
  s.placementMap = map(2.0f, "Candidate");
  s.uncertainty = {map(4.0f, "Original assumptions")};
  return s;
}

// Turns a state into text, so that two states can be compared through everything the writer puts
// out instead of member by member.
std::string written(const ExplorationState& s) { return exploreWorkspaceJson(s).dump(); }

TEST(ExplorationJson, AnObjectHoldingOnlyTheScenariosReadsAsTheDefaults) {
  // The scenario list is the one key the reader insists on. Everything else may be absent, while
  // leaving this one out throws, as the refusal test checks at its end.
  const ExplorationState read = explorationFromJson({{"uncertainty", json::array()}});
  EXPECT_EQ(explorationToJson(read), explorationToJson(ExplorationState{}));
  EXPECT_FALSE(read.before);
  EXPECT_TRUE(read.difference.empty());
  const json defaults = exploreWorkspaceJson(ExplorationState{});
  // Absent maps are absent keys; the two lists are always there.
  for (const char* key : {"roomsMap", "before", "after", "walk", "placementMap"})
    EXPECT_FALSE(defaults.contains(key)) << key;
  EXPECT_EQ(defaults.at("walkSources"), json::array());
  EXPECT_EQ(defaults.at("uncertainty"), json::array());
  EXPECT_EQ(defaults.at("searchHigh"), json::parse("[10.0,8.0]"));
  EXPECT_EQ(defaults.at("presets"), json::parse("[true,true,true,false,false]"));
}

TEST(ExplorationJson, EveryMemberAndMapReadsBackAndTheDerivedResultsAreRecomputed) {
  const ExplorationState s = everything();
  const std::string first = written(s);
  const ExplorationState read = explorationFromJson(json::parse(first));
  // Equal texts show that reading and writing again changes nothing. They would also be equal if
  // the first write had already altered a value, so a few values are checked directly against the
  // original state below.
  EXPECT_EQ(written(read), first);
  EXPECT_EQ(read.receiverPriority.at("r1"), ReceiverPriority::essential);
  EXPECT_EQ(read.beforeReceivers[1].powerDbm, -300.0f);
  EXPECT_FALSE(read.beforeReceivers[1].available);

  // What is not saved is derived from the maps.
  EXPECT_EQ(read.difference.size(), kSnapshotCells);
  const std::vector<float> expected = compareCoverage(*s.before, *s.after);
  // Only every 997th cell is compared, which keeps the check short on a large map. NaN cells need
  // their own branch because NaN never compares equal to itself.
  for (std::size_t i = 0; i < expected.size(); i += 997) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(read.difference[i]));
    } else {
      EXPECT_FLOAT_EQ(read.difference[i], expected[i]);
    }
  }
  EXPECT_EQ(read.rooms.size(), roomCoverage(*s.roomsMap, s.roomThreshold).size());
  // Without per-emitter maps the route is sampled from the walk map itself.
  const std::vector<RouteSample> samples = sampleRouteCoverage(*s.walk, s.route, 256);
  // An assertion rather than an expectation: the lines below index sample 100, which would be out
  // of bounds in a shorter list.
  ASSERT_EQ(read.routeSamples.size(), 256u);
  EXPECT_FLOAT_EQ(read.routeSamples[100].dbm, samples[100].dbm);
  EXPECT_EQ(read.routeSamples[100].available, samples[100].available);
  // A route redrawn too short after sampling leaves no samples, and the file still opens.
  json shortRoute = json::parse(first);
  shortRoute["route"] = json::parse("[[0.5,0.5]]");
  EXPECT_TRUE(explorationFromJson(shortRoute).routeSamples.empty());
}

TEST(ExplorationJson, TheReaderRefusesWhatBreaksItsLimits) {
  // The base itself must be accepted by the reader, as the round trip shows for the same state.
  // Otherwise a case could fail for a reason other than the member it changes.
  const json base = json::parse(written(everything()));
  const json oneMap = base.at("before");
  // Makes a list of n identical, valid points, so that only its length can be what the reader
  // objects to.
  const auto points = [](std::size_t n) {
    return json(std::vector<json>(n, json::parse("[1.0,1.0]")));
  };
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* message;
  };
  // Most values lie just past a limit, such as 65 route points where 64 are allowed, or 66
  // candidates where 65 are. Enums are tried on both sides, since a negative number needs its own
  // check. A new limit in the reader belongs here with its exact message.
  const Case cases[] = {
      {"65 installation points", [&](json& e) { e["installationPoints"] = points(65); },
       "Invalid placement constraints"},
      {"257 protected receivers",
       [](json& e) { e["protectedReceivers"] = json(std::vector<std::string>(257, "r")); },
       "Invalid placement constraints"},
      {"allowed loss 6.5", [](json& e) { e["allowedLoss"] = 6.5; }, "Invalid placement constraints"},
      {"a location 100.5 m out", [](json& e) { e["installationPoints"][0][0] = 100.5; },
       "Invalid placement location"},
      {"priority 3", [](json& e) { e["receiverPriority"]["r1"] = 3; }, "Invalid receiver priority"},
      {"priority -1", [](json& e) { e["receiverPriority"]["r1"] = -1; },
       "Invalid receiver priority"},
      {"65 route points", [&](json& e) { e["route"] = points(65); }, "Invalid saved study settings."},
      {"66 candidates", [&](json& e) { e["candidates"] = points(66); },
       "Invalid saved study settings."},
      {"tab 6", [](json& e) { e["tab"] = 6; }, "Invalid saved study settings."},
      {"tab -1", [](json& e) { e["tab"] = -1; }, "Invalid saved study settings."},
      {"map mode 4", [](json& e) { e["mapMode"] = 4; }, "Invalid saved study settings."},
      {"scenario map 3", [](json& e) { e["uncertaintyMode"] = 3; }, "Invalid saved study settings."},
      {"candidate side 8", [](json& e) { e["candidateSide"] = 8; }, "Invalid saved study settings."},
      {"variation 1.5", [](json& e) { e["variation"] = 1.5; }, "Invalid saved study settings."},
      {"walking speed 0", [](json& e) { e["walkSpeed"] = 0; }, "Invalid saved study settings."},
      {"room height 0.04", [](json& e) { e["roomHeight"] = 0.04; },
       "Invalid saved coverage report settings."},
      {"room threshold -96", [](json& e) { e["roomThreshold"] = -96; },
       "Invalid saved coverage report settings."},
      {"257 report receivers",
       [](json& e) { e["reportReceivers"] = json(std::vector<json>(257, json::object())); },
       "Invalid saved coverage report settings."},
      {"nine walk maps", [&](json& e) { e["walkSources"] = json(std::vector<json>(9, oneMap)); },
       "Invalid walkthrough sources."},
      {"walk maps that are no list", [](json& e) { e["walkSources"] = json::object(); },
       "Invalid walkthrough sources."},
      {"21 scenario maps", [&](json& e) { e["uncertainty"] = json(std::vector<json>(21, oneMap)); },
       "Too many saved material scenarios."},
      {"an After map without its Before map", [](json& e) { e.erase("before"); },
       "Saved comparison has no baseline."},
      {"an After map of another plane", [](json& e) { e["after"]["high"][0] = 8.0; },
       "Comparison requires matching bounds, resolution and receiver height"},
      {"a broken saved map", [](json& e) { e["roomsMap"]["valid"][0] = 2; },
       "Invalid coverage mask."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy; editing the base would carry one broken member into all later
    // cases.
    json broken = base;
    c.change(broken);
    EXPECT_EQ(messageOf([&] { explorationFromJson(broken); }), c.message);
  }
  json noScenarios = base;
  noScenarios.erase("uncertainty");
  // Here the message comes from the JSON library, so only its prefix is compared. A missing key
  // must give the out_of_range kind, while the one-number point below may give any of the
  // library's exceptions.
  EXPECT_NE(messageOf([&] { explorationFromJson(noScenarios); }).find("[json.exception.out_of_range"),
            std::string::npos);
  json onePointNumber = base;
  onePointNumber["targets"] = json::parse("[[1.0]]");
  EXPECT_NE(messageOf([&] { explorationFromJson(onePointNumber); }).find("[json.exception"),
            std::string::npos);
}

TEST(ExplorationJson, MissingMembersTakeTheirDefaultsAndTheSelectedCandidateIsClamped) {
  // Each ranking entry carries a different single member, so the others must come from defaults.
  // The sixth preset is beyond the five the state holds and has to be ignored. All five read as
  // false, although three of them default to true, which proves the list was really read.
  json explore = {{"uncertainty", json::array()},
                  {"ranking", json::parse(R"([{"point":[1,2]},{"valid":2},{"total":3}])")},
                  {"presets", json::parse("[false,false,false,false,false,true]")},
                  {"selectedCandidate", 99}};
  ExplorationState read = explorationFromJson(explore);
  ASSERT_EQ(read.ranking.size(), 3u);
  EXPECT_EQ(read.ranking[0].worst, -300.0f);
  EXPECT_EQ(read.ranking[0].mean, -300.0f);
  EXPECT_EQ(read.ranking[0].point, PlanPoint(1.0f, 2.0f));
  // With three ranked entries the last index is 2, so 99 becomes 2. Further down, -4 becomes 0,
  // and an empty ranking also gives 0 rather than -1.
  EXPECT_EQ(read.selectedCandidate, 2);
  EXPECT_EQ(read.presets, (std::array<bool, 5>{false, false, false, false, false}));
  explore["selectedCandidate"] = -4;
  EXPECT_EQ(explorationFromJson(explore).selectedCandidate, 0);
  explore["ranking"] = json::array();
  explore["selectedCandidate"] = 3;
  EXPECT_EQ(explorationFromJson(explore).selectedCandidate, 0);
}

// Whatever the state holds, the file written from it opens again.
TEST(ExplorationJson, WhatIsWrittenIsAlwaysReadBack) {
  ExplorationState s;
  s.route.assign(70, {1.0f, 1.0f});
  s.candidates.assign(70, {1.0f, 1.0f});
  // The first point is too far out and is dropped, not moved to the limit, so the file comes back
  // with the second point alone.
  s.installationPoints = {{500.0f, 1.0f}, {2.0f, 2.0f}};
  s.targetReceiverIds.assign(300, "r");
  for (int i = 0; i < 300; ++i) s.receiverPriority["r" + std::to_string(i)] = ReceiverPriority(7);
  // A NaN level cannot be kept as a reading, so the receiver has to come back as unavailable even
  // though it is marked available here.
  s.afterReceivers.assign(300, receiverLevel("r", std::numeric_limits<float>::quiet_NaN(), true));
  s.allowedLoss = 9.0f;
  s.threshold = std::numeric_limits<float>::infinity();
  s.tab = ExplorationTab(9);  // beyond the tools: written as the last one
  s.mapMode = ComparisonMap(-2);  // before the maps: written as the first one
  s.candidateSide = 12;
  s.walkSpeed = 0.0f;
  s.variation = std::numeric_limits<float>::quiet_NaN();
  s.roomThreshold = -120.0f;
  s.roomHeight = 40.0f;
  s.originalScore.worst = -std::numeric_limits<float>::infinity();
  // One map more than the reader accepts; the writer has to leave out the ninth.
  s.walkSources.assign(9, map(0.0f));
  // A Before map whose identity exceeds the workspace's text limit cannot be saved, and then
  // neither can its After map.
  s.before = map(0.0f);
  s.before->identity.assign(kMaxWorkspaceTextBytes + 1, ' ');
  s.after = map(1.0f);

  // Parsing the dumped text sends the values through real serialization. The JSON library dumps
  // NaN and infinity as null, so a non-finite number left in the state would reach the reader as
  // something other than a number.
  const json explore = json::parse(written(s));
  validateWorkspaceJson(explore);
  const ExplorationState read = explorationFromJson(explore);
  EXPECT_EQ(read.route.size(), 64u);
  EXPECT_EQ(read.candidates.size(), 65u);
  ASSERT_EQ(read.installationPoints.size(), 1u);
  EXPECT_EQ(read.installationPoints[0], PlanPoint(2.0f, 2.0f));
  EXPECT_EQ(read.receiverPriority.size(), 256u);
  EXPECT_EQ(read.receiverPriority.begin()->second, ReceiverPriority::essential);
  EXPECT_EQ(read.afterReceivers.size(), 256u);
  EXPECT_FALSE(read.afterReceivers[0].available);
  EXPECT_EQ(read.walkSources.size(), 8u);
  EXPECT_FALSE(read.before);
  EXPECT_FALSE(read.after);
  EXPECT_EQ(read.tab, ExplorationTab::rooms);
  EXPECT_EQ(read.candidateSide, 7);
  // Out-of-range settings come back as usable values: a loss of 9 as the limit of 6, and a walking
  // speed of 0, which the reader refuses, as 1.
  EXPECT_FLOAT_EQ(read.allowedLoss, 6.0f);
  EXPECT_FLOAT_EQ(read.walkSpeed, 1.0f);
}

}  // namespace
}  // namespace pelk
