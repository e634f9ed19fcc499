#include "radio/room_coverage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/project_json.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

// Two 4 x 4 m rooms side by side over a 12.8 m square of 5 cm cells; the left one is named by a
// room note, the right one is not.
Project twoRooms() {
  Project p;
  const auto wall = [&](PlanPoint a, PlanPoint b) {
    Wall w;
    w.id = "w" + std::to_string(p.walls.size());
    w.a = a;
    w.b = b;
    w.thickness = 0.2f;
    p.walls.push_back(w);
  };
  wall({0, 0}, {4, 0});
  wall({4, 0}, {4, 4});
  wall({4, 4}, {0, 4});
  wall({0, 4}, {0, 0});
  wall({4, 0}, {8, 0});
  wall({8, 0}, {8, 4});
  wall({8, 4}, {4, 4});
  PlanNote kitchen;
  kitchen.id = "n1";
  kitchen.text = "Kitchen";
  kitchen.pos = {1.0f, 3.0f};
  kitchen.room = true;
  PlanNote label = kitchen;
  label.id = "n2";
  label.text = "Label";
  label.pos = {6.0f, 3.0f};
  label.room = false;  // names no room
  p.notes = {kitchen, label};
  p.primarySource.pos = {2.0f, 2.0f};
  p.currentReceiver.position = {6.0f, 2.0f, 1.2f};
  return p;
}

// -50 dBm on the left of x = 4, -80 on the right, one weaker cell in the left room.
CoverageSnapshot map(const Project& p) {
  std::vector<float> dbm(kSnapshotCells);
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = 0; k < kSnapshotSide; ++k)
      dbm[std::size_t(j * kSnapshotSide + k)] = k < 80 ? -50.0f : -80.0f;
  dbm[std::size_t(30 * kSnapshotSide + 30)] = -67.0f;  // (1.525, 1.525), exactly at the threshold
  dbm[std::size_t(31 * kSnapshotSide + 31)] = -67.0f;  // the same level, later in cell order
  return makeCoverageSnapshot(projectToJson(p), p, {0.0f, 0.0f}, {12.8f, 12.8f}, std::move(dbm), "Rooms");
}

TEST(RoomCoverage, RowsCountTheValidCellsOfEachRoomAgainstTheThreshold) {
  const CoverageSnapshot s = map(twoRooms());
  const std::vector<RoomCoverage> rows = roomCoverage(s, -67.0f);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Kitchen");
  EXPECT_EQ(rows[1].name, "Room 2");  // stored in English, translated where shown

  // Count the cells whose centres the left room holds, as the rows must.
  int left = 0;
  int right = 0;
  for (int j = 0; j < kSnapshotSide; ++j) {
    for (int k = 0; k < kSnapshotSide; ++k) {
      const std::size_t c = std::size_t(j * kSnapshotSide + k);
      if (!s.valid[c]) continue;
      const PlanPoint centre = snapshotCellCentre(s, k, j);
      left += rows[0].room.contains(centre);
      right += rows[1].room.contains(centre);
    }
  }
  ASSERT_GT(left, 5000);
  EXPECT_EQ(rows[0].cells, left);
  EXPECT_EQ(rows[1].cells, right);
  // Every cell of the left room reaches -67 dBm, those at exactly -67 included; none on the right.
  EXPECT_EQ(rows[0].coveredCells, left);
  EXPECT_EQ(rows[1].coveredCells, 0);
  EXPECT_FLOAT_EQ(rows[0].weakestDbm, -67.0f);
  EXPECT_FLOAT_EQ(rows[0].weakestPosition.x, 1.525f);  // the first cell with the lowest level
  EXPECT_FLOAT_EQ(rows[0].weakestPosition.y, 1.525f);
  EXPECT_NEAR(rows[0].meanDbm, (-50.0 * (left - 2) - 134.0) / left, 1e-4);
  EXPECT_FLOAT_EQ(rows[1].meanDbm, -80.0f);
}

TEST(RoomCoverage, ARoomWithoutValidCellsHasZeroRowsAndTheAnalysisErrorPasses) {
  CoverageSnapshot s = map(twoRooms());
  for (int j = 0; j < kSnapshotSide; ++j)
    for (int k = 80; k < kSnapshotSide; ++k) s.valid[std::size_t(j * kSnapshotSide + k)] = 0;
  const std::vector<RoomCoverage> rows = roomCoverage(s, -67.0f);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].cells, 0);
  EXPECT_EQ(rows[1].coveredCells, 0);
  EXPECT_EQ(rows[1].weakestDbm, 0.0f);
  EXPECT_EQ(rows[1].meanDbm, 0.0f);
  EXPECT_EQ(rows[1].weakestPosition, PlanPoint(0.0f, 0.0f));

  s.project.primarySource.frequency = 100.0f;  // breaks a project rule
  EXPECT_FALSE(messageOf([&] { roomCoverage(s, -67.0f); }).empty());
}

}  // namespace
}  // namespace pelk
