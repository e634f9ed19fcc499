/*
 * Checks the search for a better router position, from laying out candidate points to ranking the
 * maps computed for them. The tests follow that path: candidates are cell centres of a rectangle,
 * rules discard positions, target points and receivers turn a map into a score, and scores order
 * the maps. Expected receiver levels are worked out with the ray model on the same project instead
 * of being written as numbers. The maps carry one flat level, so the reading at a target point is
 * known beforehand.
 */
#include "radio/placement_search.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "builders.hpp"
#include "files/project_json.hpp"
#include "message_of.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

// A 10 x 8 m floor: a wall along y = 5 without openings and a tall cupboard over (3.75, 3).
Project floorPlan() {
  Project p = test::planOf({test::wall("w", {0.0f, 5.0f}, {10.0f, 5.0f})}, {1.0f, 1.0f});
  // The position is the lower corner: 1.5 x 1 m from (3, 2.5) has its centre at (3.75, 3), which
  // is also a cell centre in the candidate test. At 2.5 m it rises above the 1.2 m receivers that
  // later tests put inside it.
  p.furniture = {test::box("f", {3.0f, 2.5f}, {1.5f, 1.0f}, {.height = 2.5f})};
  return p;
}

Receiver receiverAt(const char* id, glm::vec3 position) {
  Receiver r;
  r.id = id;
  r.name = id;
  r.position = position;
  return r;
}

TEST(PlacementSearch, CandidatesAreTheAccessibleCellCentresRowByRow) {
  // Four cells per side measure 2.5 x 2 m, so the first centre is (1.25, 1). Of the 16 centres,
  // the four on the wall and the one in the cupboard drop out, which leaves 11. The outer loop
  // below runs over y because the order of the points is checked too.
  const std::vector<PlanPoint> points = placementCandidates(floorPlan(), {0, 0}, {10, 8}, 4);
  std::vector<PlanPoint> expected;
  for (float y : {1.0f, 3.0f, 5.0f, 7.0f})
    for (float x : {1.25f, 3.75f, 6.25f, 8.75f})
      if (y != 5.0f && !(x == 3.75f && y == 3.0f)) expected.push_back({x, y});
  EXPECT_EQ(points, expected);

  struct Case {
    const char* name;
    PlanPoint low, high;
    int32_t n;
    std::string message;
  };
  const std::string bad = "Use a positive search rectangle and 2 to 7 candidates per side";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last rectangle is itself acceptable, but all nine centres lie in the cupboard, hence the
  // other message. The NaN corner needs its own case because every ordered comparison with NaN is
  // false, so a test such as high <= low would not catch it.
  const Case refused[] = {
      {"eight per side", {0, 0}, {10, 8}, 8, bad},
      {"one per side", {0, 0}, {10, 8}, 1, bad},
      {"no width", {2, 0}, {2, 8}, 4, bad},
      {"inverted", {0, 8}, {10, 0}, 4, bad},
      {"not a number", {nan, 0}, {10, 8}, 4, bad},
      {"inside the cupboard", {3.1f, 2.6f}, {4.4f, 3.4f}, 3,
       "No accessible candidate positions in this rectangle"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { placementCandidates(floorPlan(), c.low, c.high, c.n); }), c.message);
  }
}

TEST(PlacementSearch, ConstraintsKeepTheRouterOnTheFloorInItsRoomAndAtMarkedPoints) {
  Project p = floorPlan();
  // A closed room from (6, 0) to (10, 5), its bottom wall at y = 0.
  p.walls.push_back(test::wall("r1", {6.0f, 0.0f}, {10.0f, 0.0f}));
  // The room has no top wall of its own: r2 and r3 end on the long wall at y = 5, and r2 meets it
  // in mid-span, so the room closes only if walls are joined there as well as at their ends.
  p.walls.push_back(test::wall("r2", {6.0f, 0.0f}, {6.0f, 5.0f}));
  p.walls.push_back(test::wall("r3", {10.0f, 0.0f}, {10.0f, 5.0f}));
  PlacementRules rules;
  struct Case {
    const char* name;
    PlanPoint point;
    bool valid;
  };
  // No room or marked points are set yet, so these results come from the floor plan alone. The
  // wall point is 5 cm off the centre line and must still be refused, so comparing with the bare
  // line would not be enough.
  const Case free[] = {
      {"open floor", {2.0f, 1.0f}, true},
      {"in the cupboard", {3.5f, 3.0f}, false},
      {"in the wall", {2.0f, 5.05f}, false},
      {"far away", {120.0f, 1.0f}, false},
      {"not a number", {std::numeric_limits<float>::quiet_NaN(), 1.0f}, false},
  };
  for (const Case& c : free) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placementCandidateValid(rules, p, c.point), c.valid);
  }

  // The room is named by a point inside it. (7, 4) shares the room of (8, 2), while (2, 1) is open
  // floor that was accepted without the limit.
  rules.limitRoom = true;
  rules.placementRoomPoint = {8.0f, 2.0f};
  EXPECT_TRUE(placementCandidateValid(rules, p, {7.0f, 4.0f}));
  EXPECT_FALSE(placementCandidateValid(rules, p, {2.0f, 1.0f}));
  rules.placementRoomPoint = {2.0f, 7.0f};  // in no room: nothing is valid
  EXPECT_FALSE(placementCandidateValid(rules, p, {7.0f, 4.0f}));
  EXPECT_FALSE(placementCandidateValid(rules, p, {2.0f, 7.5f}));

  // Starting from fresh rules drops the room limit, which would otherwise refuse these points too.
  // A marked point matches with a small tolerance: 0.5 mm away is accepted, 2 mm away is not.
  rules = PlacementRules{};
  rules.installationPoints = {{2.0f, 1.0f}};
  EXPECT_TRUE(placementCandidateValid(rules, p, {2.0005f, 1.0f}));
  EXPECT_FALSE(placementCandidateValid(rules, p, {2.002f, 1.0f}));
}

// The map is flat, but it also carries the project, from which the levels at receivers are worked
// out. A receiver's level can therefore differ from `dbm`.
CoverageSnapshot mapOf(const Project& p, float dbm) {
  return makeCoverageSnapshot(projectToJson(p), p, {0.0f, 0.0f}, {10.0f, 8.0f},
                              std::vector<float>(kSnapshotCells, dbm), "Candidate");
}

TEST(PlacementSearch, ProtectedReceiversMayLoseAtMostTheAllowedLoss) {
  Project p = floorPlan();
  p.hasReceiver = true;
  p.currentReceiver = receiverAt("a", {2.0f, 3.0f, 1.2f});
  p.extraReceivers = {receiverAt("inside", {3.5f, 3.0f, 1.2f})};
  const CoverageSnapshot after = mapOf(p, -60.0f);
  const float level = receiversReception(p, false)[0].powerDbm;
  // An unavailable receiver reads -300, so this makes sure that the cases below are built around a
  // real level.
  ASSERT_GT(level, -200.0f);

  PlacementRules rules;
  EXPECT_TRUE(placementProtectsReceivers(rules, after, p));  // nothing protected
  rules.protectedReceivers = {"a"};
  rules.allowedLoss = 3.0f;
  ReceiverSignal before;
  before.id = "a";
  before.available = true;
  struct Case {
    const char* name;
    float beforeDbm;
    bool kept;
  };
  // The loss is the level before minus the level after. With 3 dB allowed, a loss of 3.0005 dB
  // passes and 3.002 dB fails, so the comparison has a slack between those two excesses.
  const Case cases[] = {
      {"a gain", level - 5.0f, true},
      {"just within the loss", level + 3.0005f, true},
      {"just beyond it", level + 3.002f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    before.powerDbm = c.beforeDbm;
    EXPECT_EQ(placementProtectsReceivers(rules, after, std::vector<ReceiverSignal>{before}), c.kept);
  }
  // A receiver unavailable before, or missing, fails every candidate.
  before.powerDbm = level;
  // With the level unchanged the loss is zero, so only the flag can cause the refusal.
  before.available = false;
  EXPECT_FALSE(placementProtectsReceivers(rules, after, std::vector<ReceiverSignal>{before}));
  EXPECT_FALSE(placementProtectsReceivers(rules, after, std::vector<ReceiverSignal>{}));
  rules.protectedReceivers = {"inside"};  // inside the cupboard: never available
  EXPECT_FALSE(placementProtectsReceivers(rules, after, p));
}

TEST(PlacementSearch, TargetReceiversCountWithTheirOwnLevelsAndPriorities) {
  Project p = floorPlan();
  p.hasReceiver = true;
  p.currentReceiver = receiverAt("near", {1.5f, 1.0f, 1.2f});
  p.extraReceivers = {receiverAt("far", {9.0f, 7.0f, 1.2f})};  // behind the wall
  const float near = receivedPower(p, {1.5f, 1.0f}, 1.2f);
  // Making the far receiver the current one gives its level with its own settings, not those of
  // the near one.
  Project farSide = p;
  farSide.currentReceiver = p.extraReceivers[0];
  const float far = receivedPower(farSide, {9.0f, 7.0f}, 1.2f);
  // The gap puts the threshold at least 2.5 dB from both levels, so near is covered and far is
  // not. It also keeps pointDbm, 1 dB above the threshold, clear of the far level.
  ASSERT_GT(near, far + 5.0f);
  const float threshold = (near + far) / 2.0f;

  // No target point: the receivers alone make the summary.
  TargetReception t = addReceiverTargets({}, p, {"far", "near"}, threshold);
  EXPECT_FLOAT_EQ(t.worst, far);
  EXPECT_FLOAT_EQ(t.mean, (near + far) / 2.0f);
  EXPECT_FLOAT_EQ(t.covered, 0.5f);
  EXPECT_EQ(t.valid, 2);
  EXPECT_EQ(t.total, 2);

  // Points come first, then receivers; an unavailable receiver makes the worst -300.
  const float pointDbm = threshold + 1.0f;
  const CoverageSnapshot map = mapOf(p, pointDbm);
  PlacementRules rules;
  rules.targets = {{2.0f, 2.0f}, {8.0f, 2.0f}};
  // No receiver has the id "gone", and it is left out of the total as well: two points and "far"
  // make 3.
  rules.targetReceiverIds = {"far", "gone"};
  rules.threshold = threshold;
  t = evaluatePlacementCandidate(rules, map);
  EXPECT_EQ(t.point, p.primarySource.pos);
  EXPECT_EQ(t.total, 3);
  EXPECT_EQ(t.valid, 3);
  EXPECT_FLOAT_EQ(t.worst, far);
  EXPECT_NEAR(t.mean, (2.0f * pointDbm + far) / 3.0f, 1e-3f);
  // Both points lie 1 dB above the threshold and only "far" is below it.
  EXPECT_FLOAT_EQ(t.covered, 2.0f / 3.0f);
  p.extraReceivers[0].position = {3.5f, 3.0f, 1.2f};  // into the cupboard
  t = addReceiverTargets(targetReception(p.primarySource.pos, map, rules.targets, threshold), p,
                         {"far"}, threshold);
  EXPECT_EQ(t.worst, -300.0f);
  EXPECT_EQ(t.valid, 2);

  // The score weighs an essential receiver four times a normal one.
  p.extraReceivers[0].position = {9.0f, 7.0f, 1.2f};
  rules = PlacementRules{};
  rules.targetReceiverIds = {"near", "far"};
  rules.threshold = threshold;
  const CoverageSnapshot both = mapOf(p, -40.0f);
  PlacementScore s = scorePlacementCandidate(rules, both);
  EXPECT_FLOAT_EQ(s.covered, 0.5f);
  rules.receiverPriority = {{"far", ReceiverPriority::essential}};
  s = scorePlacementCandidate(rules, both);
  // The weights are 1 for near and 4 for far. Only near is covered, so the share is 1 / (1 + 4) =
  // 0.2, and the mean is weighted the same way. The flat -40 dBm of the map does not enter, as the
  // rules hold no target point.
  EXPECT_FLOAT_EQ(s.covered, 0.2f);
  EXPECT_NEAR(s.meanDbm, (near + 4.0f * far) / 5.0f, 1e-3f);
  rules.receiverPriority = {{"far", ReceiverPriority(7)}};  // clamped to essential
  EXPECT_FLOAT_EQ(scorePlacementCandidate(rules, both).covered, 0.2f);
  EXPECT_EQ(scorePlacementCandidate(PlacementRules{}, both).meanDbm, -300.0f);
}

// Maps of an open floor with the router at x = 1, 2, ..., all reading `levels[i]` everywhere.
std::vector<CoverageSnapshot> mapsAt(const std::vector<float>& levels) {
  std::vector<CoverageSnapshot> maps;
  Project p;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    p.primarySource.pos = {float(i + 1), 1.0f};
    maps.push_back(mapOf(p, levels[i]));
  }
  return maps;
}

// mapsAt puts the router of map i at x = i + 1, so the x values show which map took which rank.
std::vector<float> rankedX(const PlacementRanking& r) {
  std::vector<float> x;
  for (const TargetReception& t : r.ranked) x.push_back(t.point.x);
  return x;
}

TEST(PlacementSearch, RankingIsBestScoreFirstWithTiesInStudyOrderAndBrokenValuesLast) {
  PlacementRules rules;
  rules.targets = {{5.0f, 5.0f}};
  rules.threshold = -67.0f;
  // x = 3 and x = 5 tie with x = 1, the starting position, which keeps its place before them.
  PlacementRanking r = rankPlacementCandidates(rules, mapsAt({-60.0f, -70.0f, -60.0f, -50.0f, -60.0f}));
  EXPECT_EQ(r.original.point.x, 1.0f);
  EXPECT_EQ(r.original.worst, -60.0f);
  // The -50 dBm map leads, the three at -60 dBm follow in the order given, and -70 dBm, below the
  // threshold, comes last.
  EXPECT_EQ(rankedX(r), (std::vector<float>{4.0f, 1.0f, 3.0f, 5.0f, 2.0f}));

  // Maps whose levels are not numbers (as a damaged file could hold) rank after every other, in
  // study order, and sorting many of them stays well defined.
  std::vector<float> levels;
  for (int i = 0; i < 40; ++i) levels.push_back(i % 3 == 0 ? -90.0f + float(i) : -60.0f);
  std::vector<CoverageSnapshot> maps = mapsAt(levels);
  // Every third map from the first is broken: 14 of 40, at x = 1, 4, ..., 40. The cells are marked
  // valid so that the NaN reaches the score instead of being skipped as missing data. A plain
  // comparison of NaN scores would not give the strict weak ordering that std::sort requires.
  for (std::size_t i = 0; i < maps.size(); i += 3) {
    std::fill(maps[i].dbm.begin(), maps[i].dbm.end(), std::numeric_limits<float>::quiet_NaN());
    std::fill(maps[i].valid.begin(), maps[i].valid.end(), std::uint8_t(1));
  }
  r = rankPlacementCandidates(rules, maps);
  ASSERT_EQ(r.ranked.size(), maps.size());
  for (std::size_t i = 0; i < r.ranked.size(); ++i) {
    const bool broken = std::size_t(r.ranked[i].point.x - 1.0f) % 3 == 0;
    // The 26 sound maps fill ranks 0 to 25, so the broken ones start at rank 26 with x = 1.
    EXPECT_EQ(broken, i >= 26) << i;
  }
  EXPECT_EQ(r.ranked[26].point.x, 1.0f);
  EXPECT_EQ(r.ranked.back().point.x, 40.0f);

  // Protection against the starting position and the constraints filter the ranking.
  rules.installationPoints = {{2.0f, 1.0f}, {4.0f, 1.0f}};
  r = rankPlacementCandidates(rules, mapsAt({-60.0f, -70.0f, -60.0f, -50.0f}));
  // x = 1 and x = 3 read higher than x = 2 but are not marked points. The starting position gets
  // no exception from the rules.
  EXPECT_EQ(rankedX(r), (std::vector<float>{4.0f, 2.0f}));
  EXPECT_TRUE(rankPlacementCandidates(rules, {}).ranked.empty());
}

}  // namespace
}  // namespace pelk
