// The signal at the current receiver, by emitter and by propagation path of the active emitter.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_edit.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/element_name.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/project.hpp"
#include "radio/emitter_contributions.hpp"
#include "radio/path_delay.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"
#include "ui/floating_windows.hpp"
#include "ui/receiver_paths.hpp"
#include "ui/view_tools.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Each frame lists what every transmitting emitter contributes at the current receiver, then the
// active emitter's paths after the display filters. Clicking an emitter makes it the active one
// and has its field and paths recomputed. Paths are handled as indices into the coverage's
// receiverPaths: displayedPaths yields the indices to show, and selectedPath holds the highlighted
// one. The filters are therefore drawn before the list is made, and the arrival button and the
// table both work from that one list.
constexpr std::size_t kPathLabelBytes = 47;
constexpr float kArrivalMarginNs = 5.0f;
constexpr float kWeakestPathsDbm = -300.0f;

struct PathChoice {
  const char* label;
  int32_t limit;
};
// A limit of 0 marks the entry without a limit. The combo works with positions in this array,
// while the settings store the limit itself.
constexpr std::array<PathChoice, 4> kPathChoices{{{"Top 3", 3}, {"Top 5", 5}, {"Top 10", 10},
                                                  {"All", 0}}};

// Marks a one-pixel target inside the item drawn last, so it must directly follow that item. With
// the item's corner at (100, 200) and an offset of (60, 8), the target runs from (160, 208) to
// (161, 209).
void recordValidationPoint(const char* key, ImVec2 offset) {
  const ImVec2 at = ImGui::GetItemRectMin();
  recordItemAt(key, "", ImGui::GetID(key), ImVec2(at.x + offset.x, at.y + offset.y),
               ImVec2(at.x + offset.x + 1.0f, at.y + offset.y + 1.0f));
}

// A table cell's number, recorded under `key` for the harness and the validation run.
void cellNumber(const char* key, const char* format, double value) {
  // snprintf cuts a longer text to 31 bytes. The id is hashed with the enclosing IdScope, so the
  // same key can be used in each row without clashing.
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), format, value);
  ImGui::TextUnformatted(text.data());
  recordItemAt(key, text.data(), ImGui::GetID(key), ImGui::GetItemRectMin(),
               ImGui::GetItemRectMax());
}

}  // namespace

// The index tells what the path met: negative for none, below the wall count for a wall, equal to
// it for the floor, above it for the ceiling. With 4 walls, 2 gives "Wall 3 reflection", 4 the
// floor and 5 the ceiling. Diffraction is tested before the wall range, or a path over a wall's
// top would be labelled as a reflection.
std::string pathLabel(const Project& project, const RadioPath& path, int32_t rank) {
  std::string label;
  const int32_t walls = int32_t(project.walls.size());
  if (path.index < 0) {
    label = translate("Direct");
  } else if (path.diffracted) {
    label = formatTranslated("Wall %d top diffraction", path.index + 1);
  } else if (path.index < walls) {
    label = formatTranslated("Wall %d reflection", path.index + 1);
  } else {
    label = formatTranslated("%s reflection",
                             translate(path.index == walls ? "Floor" : "Ceiling"));
  }
  // The rank goes in front before the text is cut to size, so a long translation loses its end and
  // not its number.
  if (rank > 0) label = std::to_string(rank) + ". " + label;
  std::array<char, kPathLabelBytes + 1> buffer{};
  fillTextBuffer(buffer, label);
  return buffer.data();
}

void receiverPathsWindow(const ReceiverPathsRecords& r) {
  if (!r.coverage.receiverPathsOpen) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The height is the display's less 130 px, kept between 380 and 700: a display 600 px high gives
  // 470, one of 900 gives 700. Size and position apply only on first use, so a window the user has
  // moved stays where it was put.
  ImGui::SetNextWindowSize(
      ImVec2(600.0f, std::max(std::min(display.y - 130.0f, 700.0f), 380.0f)),
      ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(std::max(display.x - 615.0f, 10.0f), 60.0f),
                          ImGuiCond_FirstUseEver);
  ui::Window window("Receiver paths", &r.coverage.receiverPathsOpen);
  if (!window) return;
  if (!r.document.project.hasReceiver) {
    textTranslated("No receiver");
    recordItem("##no_receiver", translate("No receiver"));
    return;
  }
  const Receiver& receiver = r.document.project.currentReceiver;
  wrappedText(formatTranslated("Receiver: %s", shownElementName(receiver.name).c_str()));
  textTranslated("Receiver: %.2f, %.2f m | height %.2f m", receiver.position.x,
                 receiver.position.y, receiver.position.z);
  helpNote("Click the plan to inspect",
           "Click Inspect reception, then a point in the 2D plan. Contributions include every "
           "transmitting emitter, even when its waves are hidden. Percentages are broadband "
           "average power, not connection quality.");

  // A separate list made before the table, so changing the active emitter inside the loop does not
  // disturb the rows being drawn.
  const std::vector<EmitterContribution> sources = emitterContributions(r.document.project);
  textTranslated("All transmitting emitters: %.1f dBm", contributionsTotalDbm(sources));
  constexpr ImGuiTableFlags kRows = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH;
  if (ImGui::BeginTable("sources", 3, kRows)) {
    ImGui::TableSetupColumn(translateLabel("Emitter"));
    ImGui::TableSetupColumn(translateLabel("Received / dBm"));
    ImGui::TableSetupColumn(translateLabel("Share / %"));
    ImGui::TableHeadersRow();
    for (const EmitterContribution& source : sources) {
      // Scoped by emitter index, because two emitters may have the same name and ImGui would
      // otherwise give their rows one id.
      const ui::IdScope scope{int(source.emitter)};
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      const std::string name = shownElementName(r.document.project.emitter(source.emitter).name);
      const bool chosen =
          ImGui::Selectable(name.c_str(), source.emitter == r.document.project.activeEmitter);
      recordItem(name.c_str(), name);
      ImGui::TableNextColumn();
      cellNumber("##received", "%.1f", source.powerDbm);
      ImGui::TableNextColumn();
      // The share is a fraction: 0.25 is shown as 25.0.
      cellNumber("##share", "%.1f", source.share * 100.0);
      if (!chosen) continue;
      // With an edit already pending, such as a name still being typed, no second one is begun,
      // and the commit below ends the pending one.
      if (!r.document.editPending) beginEdit(r.document);
      r.document.project.activeEmitter = source.emitter;
      changed(r.document, r.mainWindow, r.coverage);
      commitEdit(r.document);
      // Without a graphics device the frame recomputes once there is one.
      if (r.renderer.context) {
        r.updateField();
      } else {
        r.coverage.fieldDirty = true;
      }
      // A path index means nothing for another emitter, so the selection restarts at the first
      // displayed path. With none displayed it is left as it was, which is why the arrival button
      // checks its range.
      const std::vector<int32_t> shown =
          displayedPaths(r.coverage.receiverPaths, r.viewSettings);
      if (!shown.empty()) r.coverage.selectedPath = shown.front();
    }
    ImGui::EndTable();
  }
  if (sources.empty()) {
    ImGui::TextDisabled("%s", translate("No transmitting emitters."));
    recordItem("##no_sources", translate("No transmitting emitters."));
  }

  r.viewSettings.inspect = true;  // the paths are inspected while the window is open: a view
  // Finds the entry whose limit equals the stored one: 5 gives position 1, "Top 5". A stored limit
  // that matches no entry shows the first one and is not rewritten until the user picks.
  int choice = 0;
  for (std::size_t i = 0; i < kPathChoices.size(); ++i)
    if (kPathChoices[i].limit == r.viewSettings.pathLimit) choice = int(i);
  std::array<const char*, kPathChoices.size()> choiceLabels{};
  for (std::size_t i = 0; i < kPathChoices.size(); ++i) choiceLabels[i] = kPathChoices[i].label;
  ImGui::SetNextItemWidth(160.0f);
  if (workspaceChanged(r.document, ui::Combo("Displayed paths", &choice, choiceLabels.data(),
                                             int(choiceLabels.size()))))
    r.viewSettings.pathLimit = kPathChoices[std::size_t(choice)].limit;
  ImGui::SetNextItemWidth(230.0f);
  workspaceChanged(r.document,
                   ui::SliderFloat("Minimum power", &r.viewSettings.minimumPathDbm, -150.0f, 0.0f,
                                   "%.0f dBm", ImGuiSliderFlags_AlwaysClamp));
  // Sets the threshold to -300 dBm, far below the slider's lower end of -150, so that a path at
  // -210 dBm, out of the slider's reach, passes as well.
  if (iconButton("Include weakest paths", actionIcon("Include weakest paths"))) {
    r.viewSettings.minimumPathDbm = kWeakestPathsDbm;
    workspaceChanged(r.document);
  }

  // Made after the controls above, so a filter changed in this frame counts at once. If the
  // selected path has been filtered out, the first displayed one takes its place.
  const std::vector<int32_t> shown = displayedPaths(r.coverage.receiverPaths, r.viewSettings);
  if (!shown.empty() &&
      std::find(shown.begin(), shown.end(), r.coverage.selectedPath) == shown.end())
    r.coverage.selectedPath = shown.front();
  textTranslated("Showing %zu of %zu calculated [[path|paths]]", shown.size(),
                 r.coverage.receiverPaths.size());
  if (shown.empty())
    wrappedText(translate("No paths meet the minimum power. Lower the threshold to see weaker "
                          "routes."));

  // The active emitter may be switched off. Its paths are still listed, with a note, although the
  // table above holds transmitting emitters only.
  const Source& active = r.document.project.selectedEmitter();
  textTranslated("Paths for %s%s", shownElementName(active.name).c_str(),
                 active.enabled ? "" : translate(" (off; reference only)"));
  helpNote("Select a path to highlight",
           "Select a route to highlight it in both views. Direct/reflected visibility controls "
           "still apply. Clean simulation view hides route overlays.");
  {
    // The button is disabled when no path is displayed; the range check also covers a selectedPath
    // that is negative or past the end of the list.
    ui::Disabled none(shown.empty());
    if (iconButton("Go to selected arrival", actionIcon("Go to selected arrival")) &&
        r.coverage.selectedPath >= 0 &&
        r.coverage.selectedPath < int32_t(r.coverage.receiverPaths.size())) {
      // Playback stops so that the field stays at the moment the selected path arrives.
      r.waveField.fieldPlaying = false;
      r.waveField.fieldTime =
          pathDelayNs(r.coverage.receiverPaths[std::size_t(r.coverage.selectedPath)]);
      // The duration only ever grows, to leave 5 ns after the arrival: an arrival at 42 ns turns a
      // duration of 40 into 47, while one of 60 stays.
      r.waveField.pulseDuration =
          std::max(r.waveField.pulseDuration, r.waveField.fieldTime + kArrivalMarginNs);
    }
    // Must stay right after the button, whose rectangle it measures from.
    recordValidationPoint("##arrival_button", ImVec2(60.0f, 8.0f));
  }

  constexpr ImGuiTableFlags kArrivals = kRows | ImGuiTableFlags_ScrollY;
  if (ImGui::BeginTable("arrivals", 4, kArrivals, ImVec2(0.0f, 170.0f))) {
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(translateLabel("Path"));
    ImGui::TableSetupColumn(translateLabel("Length / m"));
    ImGui::TableSetupColumn(translateLabel("Arrival / ns"));
    ImGui::TableSetupColumn(translateLabel("Power / dBm"));
    ImGui::TableHeadersRow();
    // The rank is the position among the displayed paths, counted from 0 here and from 1 in the
    // label. The index is the path's place in receiverPaths; it is what the selection stores and
    // what scopes the row's id, so a row keeps its id when the filters change its rank.
    for (std::size_t rank = 0; rank < shown.size(); ++rank) {
      const int32_t index = shown[rank];
      const RadioPath& path = r.coverage.receiverPaths[std::size_t(index)];
      const ui::IdScope scope{int(index)};
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      const std::string label =
          pathLabel(r.document.project, path, r.viewSettings.inspect ? int32_t(rank) + 1 : 0);
      if (ImGui::Selectable(label.c_str(), index == r.coverage.selectedPath,
                            ImGuiSelectableFlags_SpanAllColumns))
        r.coverage.selectedPath = index;
      recordItem(label.c_str(), label.c_str());
      ImGui::TableNextColumn();
      cellNumber("##length", "%.2f", path.length);
      ImGui::TableNextColumn();
      cellNumber("##arrival", "%.2f", pathDelayNs(path));
      ImGui::TableNextColumn();
      cellNumber("##power", "%.2f", path.power);
    }
    ImGui::EndTable();
  }
  helpNote("Single-bounce reflections",
           "RF coverage uses slab transmission and single-bounce reflections. Additional path "
           "effects depend on enabled solver options.");
}

}  // namespace pelk
