// The Compare tab: capture A, change the project, capture B, and see both maps, either one or
// their difference, with what each receiver gains or loses.
#include <algorithm>
#include <vector>

#include "app/document_state.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "i18n/element_name.hpp"
#include "interface/skin.hpp"
#include "app/study_map_image.hpp"
#include "i18n/translation.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Height kept free below the map; the minimum that follows wins when the panel is too low for
// both.
constexpr float kMapReservePx = 90.0f;
constexpr float kMinMapHeightPx = 130.0f;
constexpr float kChangesTableHeightPx = 125.0f;

// The combo's index is cast directly to ComparisonMap, so these labels must stay in the order of
// that enum.
const char* const kMapModes[] = {"Side by side", "Before", "Difference B - A", "After"};

// Finds a receiver by its ID, not its name or position, so renaming or reordering between captures
// does not break the pairing. Returns null when the capture lacks it; the pointer is good only
// while the vector is unchanged.
const ReceiverSignal* findReceiver(const std::vector<ReceiverSignal>& rows, const std::string& id) {
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const ReceiverSignal& r) { return r.id == id; });
  return found == rows.end() ? nullptr : &*found;
}

// A receiver absent from the capture (null) and one without a usable level read the same.
void levelCell(const ReceiverSignal* row) {
  if (row && row->available) {
    ImGui::Text("%.1f", row->powerDbm);
  } else {
    ImGui::TextUnformatted(translate("Unavailable"));
  }
}

void captionedMap(const ExplorationTabContext& tab, const char* caption,
                  const CoverageSnapshot& map, int32_t slot, float width, float height) {
  // The group makes caption and map one item, so a SameLine after it puts the next map beside the
  // whole pair.
  ui::Group group;
  ImGui::TextUnformatted(translate(caption));
  tab.drawStudyMap(map, map.dbm, map.valid, slot, StudyMapMode::levels, {width, height}, true);
}

// Each receiver's level before and after, and the change between them.
void receiverChangesTable(const ExplorationState& exploration) {
  const ExplorationState& s = exploration;
  // Changes need both captures, so nothing is drawn until each has receivers.
  if (s.beforeReceivers.empty() || s.afterReceivers.empty()) return;
  if (!ui::CollapsingHeader("Receiver gains / losses", ImGuiTreeNodeFlags_DefaultOpen)) return;
  Table table("receiver_changes", 4,
              ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY,
              ImVec2(0.0f, kChangesTableHeightPx));
  if (!table) return;
  for (const char* column : {"Receiver", "Before / dBm", "After / dBm", "Change / dB"})
    ImGui::TableSetupColumn(translate(column));
  ui::TableHeadersRow();
  // The rows follow capture B. A receiver added after A shows no earlier level and no change, and
  // one deleted since A has no row.
  for (const ReceiverSignal& after : s.afterReceivers) {
    const ReceiverSignal* before = findReceiver(s.beforeReceivers, after.id);
    ui::IdScope id(after.id.c_str());
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(shownElementName(after.name).c_str());
    ImGui::TableNextColumn();
    levelCell(before);
    ImGui::TableNextColumn();
    levelCell(&after);
    ImGui::TableNextColumn();
    // Subtracting needs a usable level on both sides. From -70.0 to -64.5 dBm gives +5.5 in green;
    // a change of zero is green too.
    if (before && before->available && after.available) {
      const float change = after.powerDbm - before->powerDbm;
      const ImVec4 colour = change >= 0.0f ? ImVec4(0.40f, 0.90f, 0.70f, 1.0f)
                                           : ImVec4(1.0f, 0.5f, 0.4f, 1.0f);
      ImGui::TextColored(readableColor(colour), "%+.1f", change);
    } else {
      ImGui::TextUnformatted("\xE2\x80\x94");  // an em dash: no change to tell
    }
  }
}

}  // namespace

// Leads through the captures in order: B cannot be taken before A, and the layout below depends on
// which of the two exist. The buttons only start a study through the tab; the maps come from the
// exploration state.
void comparisonPanel(const ExplorationTabContext& tab) {
  ExplorationState& exploration = tab.exploration;
  DocumentState& document = tab.document;
  ExplorationViewState& explorationView = tab.explorationView;

  ExplorationState& s = exploration;
  if (iconButton("Capture Before / A", actionIcon("Capture Before / A")))
    tab.runStudy(ExplorationStudy::captureBefore);
  // This reads the rectangle of the last item, so it must stay directly after the capture button.
  const ImVec2 corner = ImGui::GetItemRectMin();
  s.uiAnchors[1] = {corner.x + 45.0f, corner.y + 12.0f};
  ImGui::SameLine();
  {
    ui::Disabled noBefore(!s.before);
    if (iconButton("Capture After / B", actionIcon("Capture After / B")))
      tab.runStudy(ExplorationStudy::captureAfter);
  }
  helpNote("Capture A, edit, capture B",
           "Capture A, edit the router, door or material, then capture B. Both maps use A's "
           "bounds and receiver height; colours stay -95 to -30 dBm.");
  receiverChangesTable(exploration);
  // B keeps the project's JSON from its capture, and a difference from the current one brings the
  // warning. The old maps stay on view.
  if (s.after && s.after->identity != frameProjectJson(document)) {
    ui::StyleColors warning(ImGuiCol_Text, readableColor(ImVec4(1.0f, 0.75f, 0.4f, 1.0f)));
    wrappedText(translate("B is an earlier snapshot. Capture again to include current edits."));
  }
  // Everything below reads capture A, so this return must come before it.
  if (!s.before) return;
  const ImVec2 available = ImGui::GetContentRegionAvail();
  // With 500 pixels left the map gets 410; with 200 it would get 110, so the minimum of 130
  // applies.
  const float height = std::max(available.y - kMapReservePx, kMinMapHeightPx);
  // With A alone there is nothing to compare, so its map takes the full width and the view choice
  // is left out.
  if (!s.after) {
    tab.drawStudyMap(*s.before, s.before->dbm, s.before->valid, 0, StudyMapMode::levels,
                 {available.x, height}, true);
    return;
  }
  int map = int(s.mapMode);
  if (ui::Combo("View", &map, kMapModes, int(std::size(kMapModes)))) {
    s.mapMode = ComparisonMap(map);
    // Captures made for the previous view no longer match what is shown.
    clearComparisonCaptures(explorationView);
  }
  const float width = ImGui::GetContentRegionAvail().x;
  switch (s.mapMode) {
    case ComparisonMap::sideBySide: {
      // Leaves 20 pixels for the gap between the maps: a width of 820 gives 400 each.
      const float half = (width - 20.0f) / 2.0f;
      captionedMap(tab, "BEFORE / A", *s.before, 0, half, height);
      ImGui::SameLine();
      // The second map uses slot 1, since both are drawn in the same frame and slot 0 is taken by
      // A.
      captionedMap(tab, "AFTER / B", *s.after, 1, half, height);
      break;
    }
    case ComparisonMap::difference: {
      wrappedText(translate("Green: improvement / red: loss | fixed +/-15 dB | amber: unavailable"));
      // A cell counts only where both maps could be read there.
      std::vector<std::uint8_t> both(s.after->valid.size(), 0);
      // Stops at the shorter of the two masks; cells beyond it keep 0 and count as unavailable.
      for (std::size_t i = 0; i < both.size() && i < s.before->valid.size(); ++i)
        both[i] = s.before->valid[i] && s.after->valid[i];
      // The difference is drawn on B's map record, with the joint mask in place of B's own.
      tab.drawStudyMap(*s.after, s.difference, both, 0, StudyMapMode::difference, {width, height},
                   true);
      break;
    }
    case ComparisonMap::before:
    case ComparisonMap::after: {
      const CoverageSnapshot& shown = s.mapMode == ComparisonMap::before ? *s.before : *s.after;
      tab.drawStudyMap(shown, shown.dbm, shown.valid, 0, StudyMapMode::levels, {width, height},
                       true);
      break;
    }
  }
}

}  // namespace pelk
