// The 3D radio map's settings panel and its status strip. Neither computes anything of the map:
// they edit the settings the renderer builds from and read the build's state.
#include <glm/common.hpp>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <source_location>
#include <string>

#include "app/app_radio_probe.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "model/rooms.hpp"
#include "render/renderer.hpp"
#include "ui/radio_map_ui.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// The combo stores the chosen entry in the settings' display, so the order here carries meaning,
// and the count of 3 passed with the list must change with it.
constexpr const char* kMapViews[] = {"Full map", "Weak areas", "Coverage boundary"};
// Tied in the same way to the settings' quality and to the count of 4 at its combo.
constexpr const char* kMapDetails[] = {"Low", "Medium", "High", "Very high"};
// ImGui hides the part from ## on but uses it for the popup's identity. Opening and drawing the
// popup both go through this constant so that they agree.
constexpr const char* kRoomPopup = "Room detail##radio";
// The value manual height detail starts from; it lies within the slider's range of 8 to 128.
constexpr int32_t kManualHeightSamples = 32;
constexpr float kProgressBarHeightPx = 6.0f;
constexpr double kMinutesFromS = 120.0;  // from this long on, the time left is given in minutes

void dimText(const char* english) { ImGui::TextDisabled("%s", translate(english)); }

// The focus box of a room: the bounding box of its outline.
void focusOnRoom(RadioMapSettings& s, const PlanRoom& room) {
  // Both corners start at the opposite extremes, so the first outline point replaces them. The
  // upper one needs lowest(), because min() is the smallest positive float and would beat negative
  // coordinates. The outline must have at least one point for the box to mean anything.
  glm::vec2 low(std::numeric_limits<float>::max());
  glm::vec2 high(std::numeric_limits<float>::lowest());
  for (const PlanPoint& p : room.outline) {
    low = glm::min(low, glm::vec2(p));
    high = glm::max(high, glm::vec2(p));
  }
  s.focusLow = low;
  s.focusHigh = high;
  s.focusRegion = true;
  // The study box in the 3D view is drawn only with both flags set, so choosing a room also turns
  // adaptive detail on.
  s.adaptive = true;
}

// The list of the plan's rooms; true when one was chosen.
bool roomPopup(const RadioMapPanelRecords& panel, RadioMapSettings& s) {
  popupWidth(kRoomPopup);
  if (!ImGui::BeginPopup(translateLabel(kRoomPopup))) return false;
  // ImGui wants EndPopup exactly when BeginPopup returned true. The guard is created after that
  // test and covers each later return as well as an exception.
  struct EndPopup {
    ~EndPopup() { ImGui::EndPopup(); }
  } end;
  const PlanGeometry& plan =
      refreshPlanGeometry(panel.document.planGeometry, panel.document.project);
  if (plan.rooms.empty()) {
    dimText("No enclosed room");
    return false;
  }
  for (std::size_t i = 0; i < plan.rooms.size(); ++i) {
    const std::string label =
        roomLabel(panel.document.project, plan.rooms[i], int32_t(i), translate);
    // ImGui takes the identity from the ### on, here the room's index, so two rooms with the same
    // label remain separate entries.
    const std::string id = label + "###" + std::to_string(i);
    const bool chosen = ImGui::Selectable(id.c_str());
    recordItem(id.c_str(), label);
    if (!chosen) continue;
    focusOnRoom(s, plan.rooms[i]);
    panel.radioMap.radioAreaDrawing = false;
    return true;
  }
  return false;
}

// Prepares the plan for the drag: the split view is chosen, the plan's tool goes back to 0 and a
// wall chain in progress ends. Adaptive detail goes on for the same reason as with a room.
void startAreaDrawing(const RadioMapPanelRecords& panel, RadioMapSettings& s) {
  panel.mainWindow.viewMode = ViewMode::split;
  panel.plan.tool = 0;
  panel.plan.wallChainActive = false;
  s.adaptive = true;
}

// "Detail and study area": adaptive and height detail, and the area that gets extra detail.
bool detailSection(const RadioMapPanelRecords& panel, RadioMapSettings& s) {
  bool edited = toggleSwitch("Adaptive detail", &s.adaptive);
  // Zero samples stands for automatic. Switching automatic off writes 32, switching it on writes 0
  // again, and the slider, which starts at 8, can never produce the 0 itself.
  bool automatic = s.verticalSamples == 0;
  if (toggleSwitch("Automatic height detail", &automatic)) {
    s.verticalSamples = automatic ? 0 : kManualHeightSamples;
    edited = true;
  }
  if (!automatic)
    edited |= ui::SliderInt("Height samples", &s.verticalSamples, 8, 128, "%d",
                            ImGuiSliderFlags_AlwaysClamp);
  if (actionButton("Whole building")) {
    // Only the flag is cleared; the corners of the last area stay in the settings.
    s.focusRegion = false;
    panel.radioMap.radioAreaDrawing = false;
    edited = true;
  }
  ImGui::SameLine();
  if (actionButton("Room...")) ui::OpenPopup(kRoomPopup);
  // Called in every frame the section is open, not just after the button, because an ImGui popup
  // has to be submitted again each frame to stay visible.
  edited |= roomPopup(panel, s);
  if (actionButton(panel.radioMap.radioAreaDrawing ? "Cancel area drawing" : "Draw area in 2D")) {
    panel.radioMap.radioAreaDrawing = !panel.radioMap.radioAreaDrawing;
    // Reset on starting and on cancelling alike, so a half-finished drag does not carry over into
    // the next drawing.
    panel.radioMap.radioAreaDragging = false;
    if (panel.radioMap.radioAreaDrawing) {
      startAreaDrawing(panel, s);
      // Starting may have changed the adaptive flag and so counts as an edit; cancelling changes
      // no setting.
      edited = true;
    }
  }
  if (s.focusRegion) dimText("Extra detail: selected area");
  if (panel.radioMap.radioAreaDrawing)
    wrappedText(translate("Drag an area in the plan. Esc cancels."));
  return edited;
}

void coverageContrast(const RadioMapPanelRecords& panel) {
  ViewSettings& view = panel.viewSettings;
  // This range lives in the view settings directly, not in the copy that radioMapControls checks,
  // so it reports its own change.
  if (!workspaceChanged(panel.document, ui::DragFloatRange2("Display / dBm", &view.coverageLowDbm,
                                                            &view.coverageHighDbm, 0.5f, -120.0f,
                                                            -20.0f, "Low %.1f", "High %.1f")))
    return;
  // Keeps the range at least 1 dB wide: with both ends at -60 the upper one becomes -59. This must
  // come before the upload, which reads the corrected values.
  view.coverageHighDbm = std::max(view.coverageHighDbm, view.coverageLowDbm + 1.0f);
  uploadCoveragePreview(panel.coverage, panel.viewSettings, panel.renderer);
}

// What the probe's controls show of its values.
void probeReadings(const RadioMapPanelRecords& panel) {
  const RadioProbeState& p = panel.radioMap.radioProbe;
  if (!p.pointValid) {
    wrappedText(translate("Place the probe in free space with an enabled emitter."));
    return;
  }
  textTranslated("Point calculation: %.1f dBm", double(p.pointDbm));
  if (p.mapValid) {
    probeMapValue(p);
  } else if (panel.renderer.radioMap.probe.pending) {
    dimText("Reading map...");
  } else {
    dimText("Map value unavailable here");
  }
}

void probeControls(const RadioMapPanelRecords& panel) {
  inspectionProbeSwitch(panel.radioMap);
  RadioProbeState& p = panel.radioMap.radioProbe;
  if (!p.enabled) return;
  const RadioMapGrid grid =
      radioProbeGrid(panel.document.project, panel.viewSettings.radioMapSettings);
  // Never below the probe's floor, so the slider's range cannot turn upside down under a low grid.
  const float top = std::max(grid.highZ, kProbeFloorM);
  const bool imperial = panel.document.project.imperial;
  const float scale = imperial ? kFeetPerMetre : 1.0f;
  // The height is stored in metres and only shown in feet: 2 m appears as about 6.56 ft and is
  // divided back after an edit.
  float shown = p.height * scale;
  if (ui::SliderFloat(imperial ? "Probe height / ft" : "Probe height / m", &shown,
                      kProbeFloorM * scale, top * scale, "%.2f", ImGuiSliderFlags_AlwaysClamp)) {
    p.height = shown / scale;
    refreshRadioProbe(panel.radioMap, panel.mainWindow, panel.renderer, panel.document,
                      panel.viewSettings, true);
  }
  // This only arms or disarms placement; the click itself is handled in radioMapProbeOverlay.
  if (smallButton(p.placing ? "Cancel placement" : "Place probe")) p.placing = !p.placing;
  if (p.placed) {
    ImGui::SameLine();
    explainPointButton(panel.radioMap);
  }
  // Runs after the slider and before the readings, so that the values below belong to the height
  // just set.
  refreshRadioProbe(panel.radioMap, panel.mainWindow, panel.renderer, panel.document,
                    panel.viewSettings, false);
  if (p.placing) dimText("Click the map or its section.");
  if (p.placed) probeReadings(panel);
}

// The time left of a running build, in seconds or minutes.
std::string progressText(int32_t done, int32_t total, std::optional<double> secondsLeft) {
  // snprintf cuts a longer text off at the buffer's end. Each translated format must keep the same
  // number, order and type of placeholders as the English one.
  char text[200];
  if (!secondsLeft) {
    std::snprintf(text, sizeof text, translate("%d of %d cells"), done, total);
  } else if (*secondsLeft >= kMinutesFromS) {
    // Rounded to the nearest minute: 150 s is 2.5 minutes and reads as 3.
    std::snprintf(text, sizeof text, translate("%d of %d cells, about %d min left"), done, total,
                  int(std::lround(*secondsLeft / 60.0)));
  } else {
    // Rounded up, so a build with 0.2 s to go reads as 1 s and not 0.
    std::snprintf(text, sizeof text, translate("%d of %d cells, about %d s left"), done, total,
                  int(std::ceil(*secondsLeft)));
  }
  return text;
}

}  // namespace

void radioMapControls(const RadioMapPanelRecords& panel) {
  CompactStyleScope compact;
  ui::IdScope scope("radio-map-controls");
  // The controls and detailSection all edit this copy, so the changes of one frame are checked and
  // stored together.
  RadioMapSettings s = panel.viewSettings.radioMapSettings;
  // Which of its maps is shown is a way of looking at it; the others are its saved settings.
  const bool mapChosen = ui::Combo("Map view", &s.display, kMapViews, 3);
  bool edited = false;
  if (s.display != RadioMapDisplay::fullMap)
    edited |= ui::SliderFloat("Reception threshold / dBm", &s.thresholdDbm, -100.0f, -35.0f, "%.0f",
                              ImGuiSliderFlags_AlwaysClamp);
  edited |= ui::Combo("Map detail", &s.quality, kMapDetails, 4);
  edited |= ui::SliderFloat("Map opacity", &s.opacity, 0.05f, 0.95f, "%.2f");
  if (s.display == RadioMapDisplay::fullMap)
    edited |= ui::SliderFloat("Hide below / dBm", &s.minimumDbm, -110.0f, -30.0f, "%.0f");
  if (ui::CollapsingHeader("Detail and study area")) edited |= detailSection(panel, s);
  // Left out of the edited flag because it marks its own change and touches nothing in the copy.
  if (ui::CollapsingHeader("Coverage contrast")) coverageContrast(panel);
  // Settings the map could not be built from are refused; the saved ones stay.
  if (edited || mapChosen) {
    if (s.isValid()) {
      panel.viewSettings.radioMapSettings = s;
      // Passes false when only the map view was switched, though the new view has been stored all
      // the same.
      workspaceChanged(panel.document, edited);
    } else {
      panel.mainWindow.status =
          reportError(kInvalidRadioMapSettings, std::source_location::current());
    }
  }
  // Comes after the settings are stored, since the probe's grid is built from the saved ones. An
  // exception ends up in the status line and the panel's earlier controls are unaffected.
  try {
    probeControls(panel);
  } catch (const std::exception& failure) {
    panel.mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
}

void radioMapFeedback(const RadioMapPanelRecords& panel) {
  ui::IdScope scope("radio-map-feedback");
  const RadioMapState& m = panel.renderer.radioMap;
  // A reference this time: Pause, Resume and Rebuild act on the saved settings at once, without
  // the validity check.
  RadioMapSettings& s = panel.viewSettings.radioMapSettings;
  // Waiting for the driver to build the kernel is no failure.
  const std::string failure = m.preparing ? std::string() : m.status;
  if (!failure.empty()) {
    // This runs every frame, so a failure is reported only when its text differs from the last one
    // seen; the text made then is shown until it changes.
    if (failure != panel.radioMap.radioMapErrorSeen) {
      panel.radioMap.radioMapErrorSeen = failure;
      panel.radioMap.radioMapErrorText = reportError(failure, std::source_location::current());
    }
    wrappedText(translate(panel.radioMap.radioMapErrorText.c_str()));
  } else {
    // Forgetting the last failure lets the same one be reported again if it returns after a good
    // spell.
    panel.radioMap.radioMapErrorSeen.clear();
    panel.radioMap.radioMapErrorText.clear();
    // No cells yet gives an empty bar instead of a division by zero; 300 of 1200 cells gives 0.25.
    const float fraction = m.cellsTotal > 0 ? float(m.cellsDone) / float(m.cellsTotal) : 0.0f;
    // In ImGui a width of -FLT_MIN stretches to the right edge, and the empty overlay text
    // replaces the default percentage.
    ImGui::ProgressBar(std::clamp(fraction, 0.0f, 1.0f), ImVec2(-FLT_MIN, kProgressBarHeightPx),
                       "");
    const bool transmitting = !transmittingEmitters(panel.document.project, true).empty();
    dimText(radioMapStatusText(transmitting,
                               panel.renderer.hasCachedRadioMap(panel.document.project, s),
                               m.complete, m.previewReady, s.paused));
    // Empty when there is no estimate, in which case progressText gives the cell count alone.
    const std::optional<double> left =
        radioMapSecondsLeft(panel.radioMap.radioMapProgress, m.buildKey, m.resetCount, s.paused,
                            m.cellsDone, m.cellsTotal, ImGui::GetTime());
    if (transmitting && !m.complete && m.cellsTotal > 0) {
      ImGui::SameLine();
      ImGui::TextDisabled("%s", progressText(m.cellsDone, m.cellsTotal, left).c_str());
    }
  }
  // A finished or failed build has nothing to pause, so Rebuild then stands alone in the row.
  if (!m.complete && failure.empty()) {
    if (smallButton(s.paused ? "Resume" : "Pause")) s.paused = !s.paused;
    ImGui::SameLine();
  }
  if (smallButton("Rebuild map")) {
    panel.renderer.resetRadioMap();
    // A build paused earlier would otherwise remain paused after the reset.
    s.paused = false;
    panel.sceneView.sceneRenderError.clear();
  }
}

}  // namespace pelk
