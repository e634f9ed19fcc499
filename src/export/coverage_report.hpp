#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "export/report_canvas.hpp"
#include "model/project.hpp"
#include "model/rooms.hpp"
#include "radio/coverage_snapshot.hpp"
#include "radio/reception.hpp"

namespace pelk {

inline constexpr const char* kRefreshRoomCoverage =
    "Refresh room coverage before exporting the report.";

// What the report shows of the rooms study and the comparison; null maps are absent ones.
struct CoverageReportInput {
  float targetDbm = -67.0f;
  float studyHeightM = 1.2f;
  const CoverageSnapshot* rooms = nullptr;  // the best available emitter's map of the study
  std::span<const RoomCoverage> roomRows;
  std::span<const ReceiverSignal> receiverRows;
  const CoverageSnapshot* before = nullptr;
  const CoverageSnapshot* after = nullptr;
};

// The slots of the project's receivers in the order they were placed, in which the report numbers
// them R1, R2... on its map and in its table: placing a receiver appends the current one to the
// project's list and makes the new one current, so the list comes first and the current one last.
std::vector<int32_t> receiverReportOrder(const Project& project);

// The receiver rows of the report's table, "R1 | name" and "level | height" or "Unavailable":
// the study's rows of `project`'s receivers in the report's order (matched by identifier), then
// any row of a receiver the project no longer holds.
struct ReportRow {
  std::string label;
  std::string value;
};
std::vector<ReportRow> receiverReportRows(const Project& project,
                                          std::span<const ReceiverSignal> rows);

// The report's colour of a level: dark blue at -95 dBm and below to yellow at -30 dBm and above.
std::uint32_t reportRampColour(float dbm);

// The map of the snapshot's levels with its plan over it, centred in the content column below
// `top`, as wide as the column or `maxHeight` high; the cursor ends 20 px below it. Room k is
// named labels[k] unless a room note lies in it. A snapshot without an area or whose grid does
// not match its side draws nothing.
void paintCoverageMap(ReportCanvas& canvas, const CoverageSnapshot& snapshot, int top,
                      int maxHeight, const std::vector<std::string>& labels);

// The colour ramp across the content column at the cursor, which moves down by 23.
void drawLegendBar(ReportCanvas& canvas);

// The coverage map page, the table pages of rooms, emitters and receivers, and a map page for
// each side of a before/after comparison when both exist, written as one PDF to `target`.
// Throws kRefreshRoomCoverage, touching no file, when the rooms map is missing or belongs to
// another project state or study height; the project's validation sentence when it is not valid;
// kReportPagesFailed; and the PDF writer's sentences.
void buildCoverageReport(const Project& project, const CoverageReportInput& input,
                         const std::filesystem::path& target);

}  // namespace pelk
