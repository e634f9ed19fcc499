/*
 * Builds one row of statistics per room from a coverage snapshot. Rooms come from the snapshot's
 * own project, so they match the plan the levels belong to. After naming the rows, one pass over
 * the square grid adds each valid cell to every room containing its centre, and the means are
 * divided out once the grid is finished.
 */
#include "radio/room_coverage.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pelk {

std::vector<RoomCoverage> roomCoverage(const CoverageSnapshot& snapshot, float thresholdDbm) {
  const Project& project = snapshot.project;
  const PlanGeometry geometry = analyzePlan(project);
  std::vector<RoomCoverage> rows;
  rows.reserve(geometry.rooms.size());
  for (std::size_t r = 0; r < geometry.rooms.size(); ++r) {
    RoomCoverage row;
    row.room = geometry.rooms[r];
    const auto note = std::find_if(project.notes.begin(), project.notes.end(),
                                   [&](const PlanNote& n) { return n.room && row.room.contains(n.pos); });
    // The stored default stays English; it is translated where it is shown.
    row.name = note != project.notes.end() ? note->text : fmt::format("Room {}", r + 1);
    rows.push_back(std::move(row));
  }
  std::vector<double> sums(rows.size(), 0.0);
  const int32_t n = snapshot.side;
  const std::size_t cells = std::size_t(std::max(n, 0)) * std::size_t(std::max(n, 0));
  // Arrays that do not hold side squared entries still give the named rooms, with no cells
  // counted.
  if (snapshot.dbm.size() != cells || snapshot.valid.size() != cells) return rows;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t k = 0; k < n; ++k) {
      const std::size_t cell = std::size_t(j) * std::size_t(n) + std::size_t(k);
      const float level = snapshot.dbm[cell];
      if (!snapshot.valid[cell] || !std::isfinite(level)) continue;
      const PlanPoint centre = snapshotCellCentre(snapshot, k, j);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        RoomCoverage& row = rows[r];
        if (!row.room.contains(centre)) continue;
        // A zero cell count marks the first level of a room, so no starting value for the weakest
        // is needed.
        if (row.cells == 0 || level < row.weakestDbm) {
          row.weakestDbm = level;
          row.weakestPosition = centre;
        }
        ++row.cells;
        if (level >= thresholdDbm) ++row.coveredCells;
        sums[r] += level;
      }
    }
  }
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].cells > 0) rows[r].meanDbm = float(sums[r] / rows[r].cells);
  return rows;
}

}  // namespace pelk
