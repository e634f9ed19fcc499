/*
 * Checks coverage snapshots: a grid of received levels in dBm, kept with the project it was
 * computed for, a rectangle of the plan and a validity flag per cell. The helpers build one plan
 * with a wall down the middle and a level ramp that can be computed by hand, so the expected
 * values follow from column and row alone. Snapshots made from them are read at points, subtracted
 * from each other, scored at target points, sampled along a route and merged by strongest emitter.
 * Throughout, a cell without a usable level must be skipped or reported as unavailable, and the
 * -300 dBm used for it must not pass for a measurement.
 */
#include "radio/coverage_snapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builders.hpp"
#include "files/project_json.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

// Used as a bound, a level, a threshold and a distance along a route. It compares false with
// everything, itself included, so the tests look for it with std::isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 12.8 m square, so that cells are 5 cm and cell k has its centre at 0.05 k + 0.025 on each
// axis; a 0.2 m wall along x = 6.4 with its face 0.1 m from that line.
Project plan() {
  Project p = test::planOf({test::wall("w", {6.4f, 0.0f}, {6.4f, 12.8f}, {.thickness = 0.2f})},
                           {3.0f, 3.0f});
  // The height matters most here: maps can be compared or merged only when sampled at the same
  // receiver height, and later tests raise z from 1.2 to 1.5 or 2.0 to be refused.
  p.currentReceiver.position = {10.0f, 3.0f, 1.2f};
  return p;
}

// Level of cell (k, j): each column and row gives its own level.
float level(int k, int j) { return -40.0f - 0.1f * float(k) - 0.01f * float(j); }

// The steps differ per axis so that swapped indices show up: cell (20, 40) holds -42.4 dBm and
// cell (40, 20) -44.2. The lowest level, in cell (255, 255), is -68.05, far above the -300 that
// stands for no level.
std::vector<float> levels() {
  std::vector<float> v(kSnapshotCells);
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = 0; k < kSnapshotSide; ++k) v[std::size_t(j * kSnapshotSide + k)] = level(k, j);
  return v;
}

// Identity and project come from the same plan here, and the bounds give the 5 cm cells that the
// expected values rely on. The default levels are built anew for each call, so moving them into
// the snapshot leaves no shared state between tests.
CoverageSnapshot snapshotOf(const Project& p, std::vector<float> values = levels()) {
  return makeCoverageSnapshot(projectToJson(p), p, {0.0f, 0.0f}, {12.8f, 12.8f}, std::move(values), "map");
}

// Row-major index, the same order in which levels() fills the grid: cell (10, 10) is 10 * 256 + 10
// = 2570.
std::size_t cell(int k, int j) { return std::size_t(j * kSnapshotSide + k); }

TEST(CoverageSnapshot, MakingOneChecksLevelsAndBoundsAndMarksWhereAReceiverCanStand) {
  struct Case {
    const char* name;
    std::size_t count;
    PlanPoint low, high;
  };
  // The level count must match exactly in both directions, and low must lie strictly below high on
  // each axis: a rectangle of zero height is refused like an inverted one, and so is a bound that
  // is not a number.
  const Case refused[] = {
      {"one level short", kSnapshotCells - 1, {0, 0}, {1, 1}},
      {"one level too many", kSnapshotCells + 1, {0, 0}, {1, 1}},
      {"inverted x", kSnapshotCells, {1, 0}, {0, 1}},
      {"no height", kSnapshotCells, {0, 1}, {1, 1}},
      {"not a number", kSnapshotCells, {kNaN, 0}, {1, 1}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] {
                makeCoverageSnapshot(projectToJson(plan()), plan(), c.low, c.high,
                                     std::vector<float>(c.count, -50.0f), "x");
              }),
              "Invalid coverage snapshot");
  }

  // The identity is the project the study started from; the map keeps the variant it evaluated.
  const Project start = plan();
  Project moved = start;
  moved.primarySource.pos = {9.0f, 9.0f};
  std::vector<float> values = levels();
  // Cell (10, 10) has its centre at 0.525 m on both axes, far from the wall, so only its level can
  // make it invalid.
  values[cell(10, 10)] = kNaN;
  const CoverageSnapshot s =
      makeCoverageSnapshot(projectToJson(start), moved, {0.0f, 0.0f}, {12.8f, 12.8f}, values, "Candidate");
  EXPECT_EQ(s.identity, projectToJson(start));
  EXPECT_EQ(s.project.primarySource.pos, moved.primarySource.pos);
  EXPECT_EQ(s.label, "Candidate");
  EXPECT_EQ(s.side, 256);
  // Columns 126 to 129 have their centres within 0.115 m of the wall's line: inside it.
  for (int k : {126, 127, 128, 129}) EXPECT_FALSE(s.valid[cell(k, 40)]) << k;
  // The nearest free centres are 6.275 and 6.525 m, each 0.125 m from the wall's line, just beyond
  // the 0.115 m limit.
  for (int k : {125, 130}) EXPECT_TRUE(s.valid[cell(k, 40)]) << k;
  // A level that is not finite is never used, but it is kept.
  EXPECT_FALSE(s.valid[cell(10, 10)]);
  // Validity and level are stored separately: making a snapshot does not overwrite the level of an
  // invalid cell, here or inside the wall, so code that reads dbm directly has to test valid
  // first.
  EXPECT_TRUE(std::isnan(s.dbm[cell(10, 10)]));
  EXPECT_FLOAT_EQ(s.dbm[cell(127, 40)], level(127, 40));
}

// Two conditions decide a read: the cell must be valid, and the point itself must be clear of the
// walls. The point (1.01, 2.02) falls in column 1.01 / 0.05 = 20 and row 2.02 / 0.05 = 40, both
// rounded down.
TEST(CoverageSnapshot, ALevelIsReadInsideTheHalfOpenRectangleWhereAReceiverCanStand) {
  const CoverageSnapshot s = snapshotOf(plan());
  struct Case {
    const char* name;
    PlanPoint p;
    bool available;
    float dbm;
  };
  const Case cases[] = {
      {"the low corner is cell (0, 0)", {0.0f, 0.0f}, true, level(0, 0)},
      {"inside a cell", {1.01f, 2.02f}, true, level(20, 40)},
      {"just below the high corner", {12.79f, 12.79f}, true, level(255, 255)},
      {"exactly at high x", {12.8f, 1.0f}, false, 0},
      {"exactly at high y", {1.0f, 12.8f}, false, 0},
      {"below low", {-0.01f, 1.0f}, false, 0},
      {"not a number", {kNaN, 1.0f}, false, 0},
      // Cell 125 (6.25 to 6.30 m) is valid, but this point lies within 0.015 m of the face.
      {"near the wall in a valid cell", {6.29f, 2.0f}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CoverageSnapshot::Level read = s.valueAt(c.p);
    EXPECT_EQ(read.available, c.available);
    // An unavailable read makes no promise about dbm here, so the 0 in those rows is not compared.
    if (c.available) {
      EXPECT_FLOAT_EQ(read.dbm, c.dbm);
    }
  }
  // A default-constructed snapshot has no map to read, and a read from it must report that instead
  // of indexing into it.
  EXPECT_FALSE(CoverageSnapshot{}.valueAt({0.0f, 0.0f}).available);
}

TEST(CoverageSnapshot, ComparisonIsAfterMinusBeforeWhereBothCellsAreValid) {
  const CoverageSnapshot a = snapshotOf(plan());
  std::vector<float> louder = levels();
  for (float& v : louder) v += 3.0f;
  // Cell (5, 5) is valid in A and loses its level only in B, which shows that one missing side is
  // enough to leave the difference undefined.
  louder[cell(5, 5)] = kNaN;
  const CoverageSnapshot b = snapshotOf(plan(), louder);

  const std::vector<float> self = compareCoverage(a, a);
  const std::vector<float> gain = compareCoverage(a, b);
  ASSERT_EQ(gain.size(), kSnapshotCells);
  // Comparing a map with itself separates no change from no data: valid cells give exactly 0, and
  // cells in the wall give NaN, not a difference of 0.
  for (std::size_t i = 0; i < kSnapshotCells; ++i) {
    if (a.valid[i]) {
      EXPECT_EQ(self[i], 0.0f);
    } else {
      EXPECT_TRUE(std::isnan(self[i]));
    }
  }
  // From -42.2 to -39.2 dBm. The sign follows the argument order, the earlier map first; the
  // tolerance absorbs float rounding.
  EXPECT_NEAR(gain[cell(20, 20)], 3.0f, 1e-5f);
  EXPECT_TRUE(std::isnan(gain[cell(5, 5)]));     // invalid in B
  EXPECT_TRUE(std::isnan(gain[cell(127, 5)]));   // inside the wall in both

  Project higher = plan();
  higher.currentReceiver.position.z = 1.5f;
  // Each altered map differs from A in one respect only, its bounds, its number of levels or its
  // receiver height, so each refusal has a single cause.
  CoverageSnapshot wider = a;
  wider.high.x = 13.0f;
  CoverageSnapshot shorter = a;
  shorter.dbm.pop_back();
  for (const CoverageSnapshot* other : {&wider, &shorter}) {
    EXPECT_EQ(messageOf([&] { compareCoverage(a, *other); }),
              "Comparison requires matching bounds, resolution and receiver height");
  }
  EXPECT_EQ(messageOf([&] { compareCoverage(a, snapshotOf(higher)); }),
            "Comparison requires matching bounds, resolution and receiver height");
}

TEST(CoverageSnapshot, TargetReceptionCountsEveryTargetAndAveragesTheReadOnes) {
  const CoverageSnapshot s = snapshotOf(plan());
  const PlanPoint router{1.0f, 1.0f};
  // Cells (20, 20) and (40, 20); the third target stands in the wall.
  const std::vector<PlanPoint> targets = {{1.01f, 1.01f}, {2.01f, 1.01f}, {6.4f, 1.0f}};
  // The levels read are -42.2 and -44.2 dBm and the threshold is -43.2. The mean, -43.2, is taken
  // over the dB values of the two readable targets, while the covered fraction divides by all
  // three. The blocked target also pulls the worst level down to -300.
  const TargetReception r = targetReception(router, s, targets, level(30, 20));
  EXPECT_EQ(r.point, router);
  EXPECT_EQ(r.total, 3);
  EXPECT_EQ(r.valid, 2);
  EXPECT_EQ(r.worst, -300.0f);
  EXPECT_FLOAT_EQ(r.mean, float((double(level(20, 20)) + double(level(40, 20))) / 2.0));
  EXPECT_FLOAT_EQ(r.covered, 1.0f / 3.0f);  // only the first reaches the threshold

  const TargetReception all = targetReception(router, s, {targets[0], targets[1]}, level(40, 20));
  EXPECT_FLOAT_EQ(all.worst, level(40, 20));
  EXPECT_FLOAT_EQ(all.covered, 1.0f);  // a level at the threshold counts

  // With no readable target there is nothing to divide by, so the mean falls back to -300 as well.
  const TargetReception none = targetReception(router, s, {targets[2]}, -67.0f);
  EXPECT_EQ(none.valid, 0);
  EXPECT_EQ(none.mean, -300.0f);
  EXPECT_EQ(none.worst, -300.0f);

  // 64 is the largest accepted count, and repeated points are allowed.
  EXPECT_NO_THROW(targetReception(router, s, std::vector<PlanPoint>(64, targets[0]), -67.0f));
  struct Case {
    const char* name;
    std::size_t count;
    float threshold;
  };
  const Case refused[] = {{"no target", 0, -67.0f},
                          {"65 targets", 65, -67.0f},
                          {"threshold not a number", 1, kNaN},
                          {"infinite threshold", 1, std::numeric_limits<float>::infinity()}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] {
                targetReception(router, s, std::vector<PlanPoint>(c.count, targets[0]), c.threshold);
              }),
              "Use 1 to 64 target points");
  }
}

// In the first three cases the loser is better on every later criterion, so a comparison that
// weighed them in another order, or added them up, would fail.
TEST(CoverageSnapshot, RankingComparesValidTargetsThenCoverageThenWorstThenMean) {
  const auto score = [](int valid, float covered, float worst, float mean) {
    TargetReception r;
    r.valid = valid;
    r.total = 3;
    r.covered = covered;
    r.worst = worst;
    r.mean = mean;
    return r;
  };
  struct Case {
    const char* name;
    TargetReception a, b;
    bool aFirst, bFirst;
  };
  const Case cases[] = {
      {"more valid targets win over coverage", score(3, 0.67f, -80, -70), score(2, 1.0f, -60, -50),
       true, false},
      {"then the covered fraction", score(3, 1.0f, -80, -70), score(3, 0.67f, -60, -50), true,
       false},
      {"then the worst level", score(3, 1.0f, -60, -70), score(3, 1.0f, -70, -50), true, false},
      {"then the mean", score(3, 1.0f, -60, -50), score(3, 1.0f, -60, -55), true, false},
      {"all equal: neither first", score(3, 1.0f, -60, -50), score(3, 1.0f, -60, -50), false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both argument orders are tested because the comparison must be strict: equal scores give
    // false both ways, as a sorting predicate requires.
    EXPECT_EQ(betterTargetReception(c.a, c.b), c.aFirst);
    EXPECT_EQ(betterTargetReception(c.b, c.a), c.bFirst);
  }
}

TEST(CoverageSnapshot, RoutesAreWalkedFromTheFirstPointToTheLast) {
  // The segments are 0, 5 and 2 m long, 7 m in total. The repeated first point is deliberate:
  // interpolating on a segment of length 0 would divide by zero, so the walk has to step over it.
  const std::vector<PlanPoint> route = {{1.0f, 1.0f}, {1.0f, 1.0f}, {4.0f, 5.0f}, {4.0f, 7.0f}};
  EXPECT_FLOAT_EQ(polylineLength(route), 7.0f);
  EXPECT_EQ(polylineLength({{1.0f, 1.0f}}), 0.0f);
  struct Case {
    const char* name;
    float distance;
    PlanPoint expected;
  };
  // Distances outside the route are clamped to its ends. At 2.5 m the walk is halfway along the
  // 3-4-5 segment from (1, 1) to (4, 5), hence (2.5, 3).
  const Case cases[] = {
      {"before the start", -5.0f, {1.0f, 1.0f}},
      {"on the first real segment, past the one of length 0", 2.5f, {2.5f, 3.0f}},
      {"at a corner", 5.0f, {4.0f, 5.0f}},
      {"on the last segment", 6.0f, {4.0f, 6.0f}},
      {"past the end", 99.0f, {4.0f, 7.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlanPoint p = routePointAt(route, c.distance);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
  }
  EXPECT_EQ(messageOf([] { routePointAt({{1.0f, 1.0f}}, 1.0f); }), "Draw at least two route points");
  // NaN cannot be clamped to either end, so it is refused with the same message as a route that is
  // too short.
  EXPECT_EQ(messageOf([&] { routePointAt(route, kNaN); }), "Draw at least two route points");

  // Ten metres sampled three times: at 0, 5 and 10 m; the last point lies in the wall.
  const CoverageSnapshot s = snapshotOf(plan());
  const std::vector<PlanPoint> line = {{1.01f, 2.01f}, {11.01f, 2.01f}};
  // The samples include both ends, so their spacing is the length divided by the count less one:
  // 10 / 2 = 5 m.
  const std::vector<RouteSample> samples = sampleRouteCoverage(s, line, 3);
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_NEAR(samples[1].distance, 5.0f, 1e-5f);
  EXPECT_NEAR(samples[2].distance, 10.0f, 1e-5f);
  EXPECT_NEAR(samples[1].x, 6.01f, 1e-5f);
  EXPECT_TRUE(samples[0].available);
  EXPECT_FLOAT_EQ(samples[0].dbm, level(20, 40));
  EXPECT_TRUE(samples[2].available);
  // 6.01 m is 0.39 m from the wall's line: free.
  EXPECT_TRUE(samples[1].available);
  // The middle of the three samples falls at x = 6.4, on the wall's own line, and must report -300
  // together with the unavailable flag.
  const std::vector<RouteSample> across = sampleRouteCoverage(s, {{6.0f, 2.0f}, {6.8f, 2.0f}}, 3);
  EXPECT_FALSE(across[1].available);
  EXPECT_EQ(across[1].dbm, -300.0f);

  struct Refused {
    const char* name;
    std::vector<PlanPoint> route;
    int32_t count;
  };
  // Two equal points pass a count of points but give a route of length 0, so the length is what
  // has to be checked. The accepted sample counts run from 2 to 4096.
  const Refused refused[] = {{"one point", {{1.0f, 1.0f}}, 3},
                             {"two equal points", {{1.0f, 1.0f}, {1.0f, 1.0f}}, 3},
                             {"one sample", line, 1},
                             {"4097 samples", line, 4097}};
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { sampleRouteCoverage(s, c.route, c.count); }), "Draw a nonzero route");
  }
  EXPECT_EQ(sampleRouteCoverage(s, line, 4096).size(), 4096u);
}

TEST(CoverageSnapshot, TheBestEmitterMapKeepsTheStrongestValidLevelOfEachCell) {
  std::vector<float> weak = levels();
  std::vector<float> strong = levels();
  for (float& v : strong) v += 10.0f;
  strong[cell(3, 3)] = kNaN;  // B has no level here; A has one
  const CoverageSnapshot a = snapshotOf(plan(), weak);
  CoverageSnapshot b = snapshotOf(plan(), strong);
  b.label = "Router 2";

  // Cell by cell, a map without a valid level drops out and the strongest of the rest wins: B by
  // 10 dB in cell (10, 10), A in cell (3, 3) although its level is the weaker ramp.
  const CoverageSnapshot best = bestEmitterMap({a, b});
  EXPECT_EQ(best.label, "Best available emitter");
  EXPECT_EQ(best.identity, a.identity);
  EXPECT_FLOAT_EQ(best.dbm[cell(10, 10)], level(10, 10) + 10.0f);
  EXPECT_FLOAT_EQ(best.dbm[cell(3, 3)], level(3, 3));
  EXPECT_TRUE(best.valid[cell(3, 3)]);
  // Inside the wall neither map has a level.
  EXPECT_FALSE(best.valid[cell(127, 3)]);
  // Both inputs still store a finite level for this cell, so the -300 shows that the merge goes by
  // the valid flags and not by the numbers.
  EXPECT_EQ(best.dbm[cell(127, 3)], -300.0f);

  Project higher = plan();
  higher.currentReceiver.position.z = 2.0f;
  EXPECT_EQ(messageOf([&] { bestEmitterMap({a, snapshotOf(higher)}); }),
            "Coverage maps do not share the same sampling plane.");
  EXPECT_EQ(messageOf([] { bestEmitterMap({}); }), "Enable at least one emitter first.");
}

TEST(CoverageSnapshot, RouteReceptionTakesTheBestMapAtEachOfItsSamples) {
  // A route across the wall at x = 6.4: the samples inside it have no level in any map.
  const std::vector<PlanPoint> route = {{1.0f, 2.0f}, {11.0f, 2.0f}};
  // B is 5 dB stronger in columns 0 to 127 and has no level from column 128 on, so along the route
  // the best map changes from B to A, with a gap at the wall between them.
  std::vector<float> strong = levels();
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = 0; k < kSnapshotSide / 2; ++k) strong[cell(k, j)] += 5.0f;  // left half only
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = kSnapshotSide / 2; k < kSnapshotSide; ++k) strong[cell(k, j)] = kNaN;
  const CoverageSnapshot a = snapshotOf(plan());
  const CoverageSnapshot b = snapshotOf(plan(), strong);

  // No maps give an empty result and not an error, unlike bestEmitterMap, which throws for an
  // empty list.
  EXPECT_TRUE(routeReception({}, route).empty());
  const std::vector<RouteSample> samples = routeReception({a, b}, route);
  ASSERT_EQ(samples.size(), 256u);
  // The sample positions must equal exactly those of a single map sampled 256 times; otherwise the
  // two curves could not be laid over each other.
  const std::vector<RouteSample> own = sampleRouteCoverage(a, route, 256);
  int blocked = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(samples[i].distance, own[i].distance);
    EXPECT_EQ(samples[i].x, own[i].x);
    const CoverageSnapshot::Level la = a.valueAt({samples[i].x, samples[i].y});
    const CoverageSnapshot::Level lb = b.valueAt({samples[i].x, samples[i].y});
    EXPECT_EQ(samples[i].available, la.available || lb.available);
    if (!samples[i].available) {
      EXPECT_EQ(samples[i].dbm, -300.0f);
      ++blocked;
    } else if (lb.available) {
      EXPECT_FLOAT_EQ(samples[i].dbm, lb.dbm);  // 5 dB above A on the left
    } else {
      EXPECT_FLOAT_EQ(samples[i].dbm, la.dbm);
    }
  }
  // Guards the loop above: samples are 10 / 255 m apart, about 4 cm, so several must land in the
  // wall, and without them the unavailable branch would go untested.
  EXPECT_GT(blocked, 0);
  EXPECT_EQ(messageOf([&] { routeReception({a}, {{1.0f, 1.0f}}); }), "Draw a nonzero route");
}

}  // namespace
}  // namespace pelk
