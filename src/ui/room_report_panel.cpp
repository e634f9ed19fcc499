// The "Rooms & report" tab: how much of each room reaches the signal target from the best
// emitter, where each room is weakest, and the PDF report.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/document_state.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "interface/skin.hpp"
#include "app/study_map_image.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"
#include "radio/room_coverage.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Draws the room coverage tab from one stored snapshot, s.roomsMap, and the per-room scores in
// s.rooms that roomCoverage derives from it. The table and the map both read those scores and
// share s.selectedRoom, where -1 stands for no selection, so a click in either one changes both.
// Moving the signal target rescores the stored snapshot at once, while a changed project or study
// height only marks it stale until a refresh runs the study again. The map code dereferences the
// snapshot unchecked, so the panel has to return early while there is none.
constexpr float kSameHeightM = 1e-4f;
constexpr float kTwoColumnsPx = 850.0f;
constexpr const char* kEmDash = "\xE2\x80\x94";

// The room map: without a selection each room's share above target, with one the selected
// room's cells passing (1) or failing (0) the target.
std::vector<float> roomMapValues(const ExplorationState& s, std::vector<std::uint8_t>& flags) {
  // Needs a snapshot: the pointer is not checked here. Both outputs get one entry per snapshot
  // cell, in the snapshot's own order.
  const CoverageSnapshot& map = *s.roomsMap;
  std::vector<float> values(map.dbm.size(), 0.0f);
  flags.assign(map.dbm.size(), 0);
  for (int32_t j = 0; j < map.side; ++j) {
    for (int32_t k = 0; k < map.side; ++k) {
      // Cells are stored row by row. With side 64, row 2 and column 3 give 2 * 64 + 3 = 131.
      const std::size_t cell = std::size_t(j) * std::size_t(map.side) + std::size_t(k);
      // Cells that are not valid keep value 0 and flag 0, like cells outside the rooms considered.
      if (!map.valid[cell]) continue;
      const PlanPoint centre = snapshotCellCentre(map, k, j);
      for (std::size_t r = 0; r < s.rooms.size(); ++r) {
        if (s.selectedRoom >= 0 && int32_t(r) != s.selectedRoom) continue;
        const RoomCoverage& room = s.rooms[r];
        if (!room.room.contains(centre)) continue;
        // The flag tells a cell with a real value of 0, such as one failing the target, from a
        // cell that has no value.
        flags[cell] = 1;
        if (s.selectedRoom >= 0) {
          // The target itself passes: -67 dBm against a target of -67 gives 1.
          values[cell] = map.dbm[cell] >= s.roomThreshold ? 1.0f : 0.0f;
        } else {
          // Each cell of a room carries the same share, so 30 covered cells of 40 colour the whole
          // room with 0.75. A room without samples gets 0 instead of a division by zero.
          values[cell] = room.cells > 0 ? float(room.coveredCells) / float(room.cells) : 0.0f;
        }
        // The first room that contains the centre wins. The click test in roomMap searches in the
        // same order, so colour and click agree.
        break;
      }
    }
  }
  return values;
}

// Works as a toggle: picking the selected room again returns to -1, the view of all rooms.
// Comparison captures are dropped on either change.
void selectRoom(const ExplorationTabContext& tab, int32_t room) {
  ExplorationState& s = tab.exploration;
  s.selectedRoom = s.selectedRoom == room ? -1 : room;
  clearComparisonCaptures(tab.explorationView);
}

void roomTable(const ExplorationTabContext& tab, float height) {
  ExplorationState& s = tab.exploration;
  Table table("room_scores", 3,
              ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY,
              ImVec2(0.0f, height));
  if (!table) return;
  // Weights, so that a narrow window still gives the names and levels their room.
  ImGui::TableSetupColumn(translate("Room"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn(translate("Above target"), ImGuiTableColumnFlags_WidthStretch, 1.3f);
  ImGui::TableSetupColumn(translate("Weakest dBm"), ImGuiTableColumnFlags_WidthStretch, 0.7f);
  ui::TableHeadersRow();
  for (std::size_t r = 0; r < s.rooms.size(); ++r) {
    const RoomCoverage& room = s.rooms[r];
    // The index keeps the rows' ids apart when two rooms have the same display name.
    ui::IdScope id{int(r)};
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    const std::string name = roomDisplayName(room, int32_t(r), translate);
    if (ImGui::Selectable(name.c_str(), s.selectedRoom == int32_t(r))) selectRoom(tab, int32_t(r));
    // Recorded under a number counted from 1, so the key does not change with the room's name or
    // the language.
    recordItem(("room_" + std::to_string(r + 1)).c_str(), name);
    ImGui::TableNextColumn();
    if (room.cells > 0) {
      const float u = float(room.coveredCells) / float(room.cells);
      // Rounded to whole percent: 2 covered cells of 3 show as 67%.
      const std::string overlay = std::to_string(int(std::lround(u * 100.0f))) + "%";
      // Blends from red to green with the share: 0 gives (1.0, 0.35, 0.35) and 1 gives (0.35,
      // 0.85, 0.35).
      ui::StyleColors bar(ImGuiCol_PlotHistogram, ImVec4(1.0f - 0.65f * u, 0.35f + 0.5f * u, 0.35f, 1.0f));
      ImGui::ProgressBar(u, ImVec2(-1.0f, 0.0f), overlay.c_str());
    } else {
      ImGui::TextUnformatted(translate("No accessible samples"));
    }
    ImGui::TableNextColumn();
    if (room.cells > 0) {
      ImGui::Text("%.1f", room.weakestDbm);
    } else {
      ImGui::TextUnformatted(kEmDash);
    }
  }
}

void roomMap(const ExplorationTabContext& tab, float height) {
  ExplorationState& s = tab.exploration;
  ImGui::TextUnformatted(translate(s.selectedRoom < 0 ? "Select a room to reveal weak areas."
                                                      : "Red: below target / green: above target"));
  std::vector<std::uint8_t> flags;
  const std::vector<float> values = roomMapValues(s, flags);
  const CoverageSnapshot& map = *s.roomsMap;
  tab.drawStudyMap(map, values, flags, 0, StudyMapMode::fraction,
                   {ImGui::GetContentRegionAvail().x, height}, false);
  // The image rectangle is read from the state only after drawStudyMap has run, and both the
  // labels and the click test are placed by it.
  const ImVec2 min(s.mapImageMin.x, s.mapImageMin.y);
  const ImVec2 size(s.mapImageSize.x, s.mapImageSize.y);
  // Linear from plan to screen, with low.y at the top edge. With low.x 0, high.x 10, an image 400
  // px wide starting at 100, x = 2.5 lands on pixel 200.
  const auto screen = [&](PlanPoint p) {
    return ImVec2(min.x + (p.x - map.low.x) / (map.high.x - map.low.x) * size.x,
                  min.y + (p.y - map.low.y) / (map.high.y - map.low.y) * size.y);
  };
  ImDrawList* list = ImGui::GetWindowDrawList();
  // Keeps names and the weak spot's circle from spilling over the edge of the image.
  list->PushClipRect(min, ImVec2(min.x + size.x, min.y + size.y), true);
  for (std::size_t r = 0; r < s.rooms.size(); ++r) {
    if (s.selectedRoom >= 0 && int32_t(r) != s.selectedRoom) continue;
    const RoomCoverage& room = s.rooms[r];
    const std::string name = roomDisplayName(room, int32_t(r), translate);
    const ImVec2 at = screen(room.room.label);
    const float width = ImGui::CalcTextSize(name.c_str()).x;
    list->AddText(ImVec2(at.x - width / 2.0f, at.y), IM_COL32(255, 255, 255, 255), name.c_str());
    // Only the selected room shows its weakest spot, and only if it has samples.
    if (int32_t(r) == s.selectedRoom && room.cells > 0)
      list->AddCircle(screen(room.weakestPosition), 7.0f, IM_COL32(255, 255, 255, 255), 16, 2.0f);
  }
  list->PopClipRect();
  if (s.mapImageHovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The exact inverse of `screen`; change the two together, or clicks will miss the rooms they
    // appear to hit.
    const PlanPoint p{map.low.x + (mouse.x - min.x) / size.x * (map.high.x - map.low.x),
                      map.low.y + (mouse.y - min.y) / size.y * (map.high.y - map.low.y)};
    int32_t clicked = -1;
    for (std::size_t r = 0; r < s.rooms.size() && clicked < 0; ++r)
      if (s.rooms[r].room.contains(p)) clicked = int32_t(r);
    // A click outside the rooms, or on the selected one, goes back to all rooms.
    if (clicked < 0 || clicked == s.selectedRoom) {
      s.selectedRoom = -1;
      clearComparisonCaptures(tab.explorationView);
    } else {
      selectRoom(tab, clicked);
    }
  }
}

}  // namespace

void roomReportPanel(const ExplorationTabContext& tab) {
  ExplorationState& exploration = tab.exploration;
  DocumentState& document = tab.document;
  ExplorationViewState& explorationView = tab.explorationView;

  ExplorationState& s = exploration;
  if (iconButton("Refresh room coverage", actionIcon("Refresh room coverage")))
    tab.runStudy(ExplorationStudy::roomReport);
  // The null test comes first because the other two read the snapshot. The height is compared with
  // a tolerance of 0.1 mm, so float rounding alone does not make it stale.
  const bool stale = !s.roomsMap || s.roomsMap->identity != frameProjectJson(document) ||
                     std::fabs(snapshotHeight(*s.roomsMap) - s.roomHeight) > kSameHeightM;
  ImGui::SameLine();
  {
    // The report can be exported only while the snapshot matches the present project and height.
    ui::Disabled disabled(stale);
    if (iconButton("Export PDF", Icon::Export)) tab.exportReport();
  }
  if (workspaceChanged(tab.document, ui::SliderFloat("Signal target / dBm", &s.roomThreshold,
                                                     -95.0f, -40.0f, "%.0f"))) {
    // The target is no part of the snapshot, so new scores need no new study.
    if (s.roomsMap) s.rooms = roomCoverage(*s.roomsMap, s.roomThreshold);
    clearComparisonCaptures(explorationView);
  }
  // Upper end of the height slider in metres: a surface height of 2.5 stays 2.5, 14 becomes 10.
  const float top = std::clamp(document.project.surfaceHeight, 0.1f, 10.0f);
  if (document.project.imperial) {
    // The slider edits a converted copy, and the stored metres are written only on a change.
    // Otherwise the trip through feet could shift the height every frame.
    float feet = s.roomHeight * kFeetPerMetre;
    if (workspaceChanged(tab.document,
                         ui::SliderFloat("Study height / ft", &feet, 0.328084f, top * kFeetPerMetre,
                                         "%.2f", ImGuiSliderFlags_AlwaysClamp)))
      s.roomHeight = clampSliceHeight(feet / kFeetPerMetre, document.project.surfaceHeight);
  } else {
    float height = s.roomHeight;
    if (workspaceChanged(tab.document, ui::SliderFloat("Study height / m", &height, 0.1f, top,
                                                       "%.2f", ImGuiSliderFlags_AlwaysClamp)))
      s.roomHeight = clampSliceHeight(height, document.project.surfaceHeight);
  }
  if (!s.roomsMap) {
    ImGui::TextUnformatted(translate("Build coverage to see reception in each room."));
    return;
  }
  // Old results stay visible below the warning.
  if (stale)
    warningText("Project or height changed. Refresh room coverage.", ImVec4(1.0f, 0.75f, 0.4f, 1.0f));
  // Shows the height the snapshot was sampled at, which differs from the slider while the result
  // is stale.
  textTranslated("Sample height: %.2f m", snapshotHeight(*s.roomsMap));

  const ImVec2 available = ImGui::GetContentRegionAvail();
  const bool wide = available.x > kTwoColumnsPx;
  if (wide) {
    // The table lives in this block so that it has ended before the closing note is drawn across
    // the full width.
    Table layout("room_layout", 2, ImGuiTableFlags_SizingStretchProp);
    if (layout) {
      ImGui::TableSetupColumn("list", ImGuiTableColumnFlags_WidthStretch, 0.44f);
      ImGui::TableSetupColumn("map", ImGuiTableColumnFlags_WidthStretch, 0.56f);
      ImGui::TableNextColumn();
      // Leaves 70 px below the list for the lines that follow, but never makes it shorter than 150
      // px.
      roomTable(tab, std::max(available.y - 70.0f, 150.0f));
      if (s.rooms.empty()) ImGui::TextUnformatted(translate("Close wall loops to define rooms."));
      ImGui::TableNextColumn();
      roomMap(tab, std::max(ImGui::GetContentRegionAvail().y - 45.0f, 100.0f));
    }
  } else {
    roomTable(tab, 130.0f);
    if (s.rooms.empty()) ImGui::TextUnformatted(translate("Close wall loops to define rooms."));
    roomMap(tab, std::max(ImGui::GetContentRegionAvail().y - 45.0f, 100.0f));
  }
  ui::StyleColors dim(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  ImGui::TextUnformatted(translate("Sampled reception, not connection speed. Occupied areas are excluded."));
}

}  // namespace pelk
