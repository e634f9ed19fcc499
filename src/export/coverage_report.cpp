/*
 * Builds the coverage report as a PDF. buildCoverageReport first checks that the rooms map fits
 * the project and study height, then passes one ReportCanvas through the page functions. Each of
 * them starts with a header, places its content partly at fixed positions and partly from the
 * shared cursor, and ends with finishPage. The file is written only after the last page is drawn,
 * so an earlier exception leaves the target as it was.
 */
#include "export/coverage_report.hpp"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "files/project_json.hpp"
#include "i18n/element_name.hpp"
#include "i18n/project_name.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

constexpr const char* kReportVersion = "1.2.0";
// Heights are floats that may differ by rounding, so they match within 0.1 mm.
constexpr float kSameHeightM = 1e-4f;
constexpr int kFirstMapTop = 330;
constexpr int kFirstMapHeight = 730;
constexpr int kComparisonMapTop = 230;
// A comparison page has no legend, so its map may be higher: it ends at 1260 at most, above the
// caption at 1310.
constexpr int kComparisonMapHeight = 1030;

void drawDark(ReportCanvas& canvas, std::string_view text, int x, int y, int w, int h, float size) {
  canvas.drawText(text, x, y, w, h, size, kReportDark, false);
}

void coverageMapPage(ReportCanvas& canvas, const Project& project, const CoverageReportInput& in) {
  const CoverageSnapshot& map = *in.rooms;
  canvas.drawHeader(translate("Coverage report"));
  drawDark(canvas, shownProjectName(project) + " | v" + kReportVersion, kReportLeft, 185,
           kReportContentWidth, 55, 20.0f);
  drawDark(canvas,
           std::string(translate("Best available emitter")) + " | " +
               fmt::format("{:.2f} m | {:.0f} dBm", snapshotHeight(map), in.targetDbm),
           kReportLeft, 250, kReportContentWidth, 65, 23.0f);
  // Labels are matched to rooms by index alone, so roomRows must be in the order in which
  // analyzePlan lists the rooms.
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < in.roomRows.size(); ++i)
    labels.push_back(roomDisplayName(in.roomRows[i], int32_t(i), translate));
  paintCoverageMap(canvas, map, kFirstMapTop, kFirstMapHeight, labels);
  drawLegendBar(canvas);
  // Read only after the map and the legend have moved the cursor, so the texts follow the map's
  // real height. The highest map ends at 1060, which puts y at 1060 + 20 + 23 = 1103.
  const int y = canvas.cursor;
  drawDark(canvas, "-95 dBm", kReportLeft, y, 150, 40, 22.0f);
  drawDark(canvas, "-62 dBm", 510, y, 150, 40, 22.0f);
  drawDark(canvas, "-30 dBm", 945, y, 100, 40, 22.0f);
  drawDark(canvas, translate("Estimated reception · not connection speed"), kReportLeft, y + 65,
           kReportContentWidth, 85, 23.0f);
  drawDark(canvas,
           translate("RF path approximation. Materials and antenna settings affect results; narrow "
                     "fading nulls may be missed. No measurement calibration is included."),
           kReportLeft, y + 160, kReportContentWidth, 140, 22.0f);
  canvas.finishPage();
}

void tablePages(ReportCanvas& canvas, const Project& project, const CoverageReportInput& in) {
  const std::string heading = translate("Rooms, emitters and receivers");
  canvas.drawHeader(heading);
  drawDark(canvas, translate("Above target / weakest signal"), kReportLeft, canvas.cursor,
           kReportContentWidth, 35, 20.0f);
  canvas.cursor += 45;
  for (std::size_t i = 0; i < in.roomRows.size(); ++i) {
    const RoomCoverage& room = in.roomRows[i];
    const std::string label = roomDisplayName(room, int32_t(i), translate);
    // A room without samples has no share to compute; dividing by its cell count would give NaN or
    // infinity.
    if (room.cells <= 0) {
      canvas.drawTableRow(label, translate("No accessible samples"), heading);
      continue;
    }
    // With 45 of 60 cells covered, f is 0.75: the row says 75%, the bar is 285 of 380 px long and
    // its colour is (105, 171, 105).
    const float f = float(room.coveredCells) / float(room.cells);
    canvas.drawTableRow(label, fmt::format("{:.0f}% | {:.1f} dBm", f * 100.0f, room.weakestDbm),
                        heading);
    // The share as a bar inside the row, red-pink at 0 % to green at 100 %.
    const std::uint32_t colour =
        reportRgb(std::uint8_t(225.0f - 160.0f * f), std::uint8_t(85.0f + 115.0f * f), 105);
    // The offset counts up from the cursor as drawTableRow leaves it, so the bar has to be drawn
    // after its row.
    canvas.raster.fillRect(565, canvas.cursor - 44, int(380.0f * f), 12, colour);
  }
  canvas.cursor += 30;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    canvas.drawTableRow(fmt::format("E{} | {}", i + 1, shownElementName(e.name)),
                        fmt::format("{:.2f} GHz | {:.1f} dBm | {:.2f} m", e.frequency, e.power, e.height) +
                            " | " + translate(e.enabled ? "Enabled" : "Disabled"),
                        heading);
  }
  for (const ReportRow& row : receiverReportRows(project, in.receiverRows))
    canvas.drawTableRow(row.label, row.value, heading);
  canvas.finishPage();
}

// The caption names the emitter from the snapshot's own project, which may differ from the project
// being reported.
void comparisonPage(ReportCanvas& canvas, const CoverageSnapshot& map, const char* subtitle) {
  canvas.drawHeader(translate(subtitle));
  paintCoverageMap(canvas, map, kComparisonMapTop, kComparisonMapHeight, {});
  drawDark(canvas,
           std::string(translate("Saved comparison snapshot / selected emitter")) + " | " +
               shownElementName(map.project.primarySource.name),
           kReportLeft, 1310, kReportContentWidth, 100, 22.0f);
  canvas.finishPage();
}

}  // namespace

// Slot 0 is the current receiver: three receivers give 1, 2, 0, a single one gives 0, and none
// gives an empty list.
std::vector<int32_t> receiverReportOrder(const Project& project) {
  std::vector<int32_t> order;
  for (int32_t i = 1; i < project.receiverCount(); ++i) order.push_back(i);
  if (project.receiverCount() > 0) order.push_back(0);
  return order;
}

// Each slot takes the first unused row with its identifier, so two receivers sharing one still get
// separate rows. A slot without a row is skipped, and leftover rows follow in their given order.
// Slots b, c, a with rows a, x, c, b give b, c, a, x, numbered R1 to R4.
std::vector<ReportRow> receiverReportRows(const Project& project,
                                          std::span<const ReceiverSignal> rows) {
  std::vector<const ReceiverSignal*> ordered;
  std::vector<bool> taken(rows.size(), false);
  for (const int32_t slot : receiverReportOrder(project)) {
    const std::string& id = project.receiver(slot).id;
    for (std::size_t j = 0; j < rows.size(); ++j) {
      if (taken[j] || rows[j].id != id) continue;
      ordered.push_back(&rows[j]);
      taken[j] = true;
      break;
    }
  }
  for (std::size_t j = 0; j < rows.size(); ++j)
    if (!taken[j]) ordered.push_back(&rows[j]);
  std::vector<ReportRow> table;
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    const ReceiverSignal& r = *ordered[k];
    table.push_back({fmt::format("R{} | {}", k + 1, shownElementName(r.name)),
                     r.available ? fmt::format("{:.1f} dBm | {:.2f} m", r.powerDbm, r.z)
                                 : std::string(translate("Unavailable"))});
  }
  return table;
}

void buildCoverageReport(const Project& project, const CoverageReportInput& input,
                         const std::filesystem::path& target) {
  // The null test must come first, as the others read the map. Comparing the project's JSON text
  // refuses a map computed before any saved member changed. The negated comparison also refuses a
  // NaN height.
  if (!input.rooms || input.rooms->identity != projectToJson(project) ||
      !(std::fabs(snapshotHeight(*input.rooms) - input.studyHeightM) <= kSameHeightM))
    throw std::runtime_error(kRefreshRoomCoverage);
  ReportCanvas canvas;
  coverageMapPage(canvas, project, input);
  tablePages(canvas, project, input);
  // Both sides are required; one alone adds no page.
  if (input.before && input.after) {
    comparisonPage(canvas, *input.before, "Before / A");
    comparisonPage(canvas, *input.after, "After / B");
  }
  writeReportPdf(canvas.pages, target);
}

}  // namespace pelk
