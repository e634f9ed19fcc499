// The "Command search", "Undo history" and "Workspace & accessibility" windows.
#include "ui/command_palette.hpp"

#include <nlohmann/json.hpp>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/project_commands.hpp"
#include "app/view_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

constexpr const char* kCommands[] = {
    "Trace a floor plan",       "Scene selector",   "Find router placement",
    "Room coverage",            "Receiver paths",   "Inspect reception",
    "Dimensions & notes",       "Emitter settings", "Receiver settings",
    "Furniture / obstacles",    "Render tools",     "Workspace & accessibility",
    "Undo history",             "Recovery copies",  "Help",
    "Choose an activity",       "Focus on selection", "Save",
    "2D layout",                "3D view",          "Split view",
    "Coverage",                 "Wave animation",   "Text size",
    "Coverage colors",
};
constexpr std::size_t kMaxLayouts = 8;

void runCommand(App& app, int32_t command) {
  if (command >= 6 && command <= 9)
    app.inspector.inspectorTab = 0;  // the Build tab shows these sections
  switch (command) {
    case 0:
      app.tracing.tracingLayer.windowOpen = true;
      break;
    case 1:
      app.selector.sceneSelectorOpen = true;
      break;
    case 2: showExploration(app.exploration, app.explorationView, ExplorationTab::placement); break;
    case 3: showExploration(app.exploration, app.explorationView, ExplorationTab::rooms); break;
    case 4:
      app.coverage.receiverPathsOpen = true;
      break;
    case 5:
      app.reception.receptionOpen = true;
      break;
    case 6:
      app.inspector.openAnnotationSection = app.plan.revealSelectedNote = true;
      break;
    case 7:
      app.inspector.openEmitterSection = true;
      break;
    case 8:
      app.inspector.openReceiverSection = true;
      break;
    case 9:
      app.inspector.openFurnitureSection = true;
      break;
    case 10:
      app.viewTools.viewToolsOpen = true;
      break;
    case 11:
    case 23:
    case 24:
      app.mainWindow.workspaceWindowOpen = true;
      break;
    case 12:
      app.mainWindow.historyWindowOpen = true;
      break;
    case 13:
      app.recovery.recoveryWindowOpen = true;
      if (app.recovery.recoveryStore) refreshRecoveryList(app.recovery);
      break;
    case 14: app.help.helpWindowOpen = true; break;
    case 15:
      app.mainWindow.activityChooserOpen = true;
      break;
    case 16:
      focusSelection(app);
      break;
    case 17:
      saveFile(app, false);
      break;
    case 18:
    case 19:
    case 20:
      app.mainWindow.viewMode = command - 18;
      break;
    case 21:
      app.plan.showCoverage = !app.plan.showCoverage;
      break;
    case 22: app.viewSettings.visible = !app.viewSettings.visible; break;
    default: break;
  }
}

void commandSearch(App& app) {
  ImGui::SetNextWindowSize(ImVec2(580.0f, 430.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Command search", &app.mainWindow.paletteOpen);
  if (!window) return;
  if (app.mainWindow.paletteFocusRequested) {
    ImGui::SetKeyboardFocusHere();
    app.mainWindow.paletteFocusRequested = false;
  }
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##command-filter", translate("Search"),
                           app.mainWindow.commandFilter.data(),
                           app.mainWindow.commandFilter.size());
  recordItem("##command-filter", "");
  const bool enter = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                     (ImGui::IsKeyPressed(kScancodeReturn) || ImGui::IsKeyPressed(kScancodeKeypadEnter));
  const std::vector<int32_t> listed = listedCommands(app.mainWindow.commandFilter.data());
  int32_t chosen = enter && !listed.empty() ? listed.front() : -1;
  {
    ui::Child results("command-results");
    for (int32_t command : listed) {
      const char* label = kCommands[command];
      if (ImGui::Selectable(translateLabel(label))) chosen = command;
      recordItem(label, translate(label));
    }
  }
  if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
      ImGui::IsKeyPressed(kScancodeEscape))
    app.mainWindow.paletteOpen = false;
  if (chosen < 0) return;
  app.mainWindow.paletteOpen = false;
  runCommand(app, chosen);
}

// Each step is an ordinary undo, so the redo list holds what was undone.
void undoHistory(App& app) {
  ImGui::SetNextWindowSize(ImVec2(510.0f, 420.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Undo history", &app.mainWindow.historyWindowOpen);
  if (!window) return;
  {
    ui::Disabled none(app.document.undoStack.empty());
    if (actionButton("Undo")) undo(app);
  }
  ImGui::SameLine();
  {
    ui::Disabled none(app.document.redoStack.empty());
    if (actionButton("Redo")) redo(app);
  }
  wrappedText(translate("Select an action to undo back to it."));
  std::size_t steps = 0;
  {
    ui::Child entries("history-entries", ImVec2(0.0f, 0.0f), true);
    const std::size_t count = app.document.undoStack.size();
    if (count == 0) {
      ImGui::TextDisabled("%s", translate("No edits in this session."));
      recordItem("No edits in this session.", translate("No edits in this session."));
    }
    for (std::size_t i = count; i-- > 0;) {
      ui::IdScope scope{int(i)};
      const Project& after = i + 1 < count ? app.document.undoStack[i + 1] : app.document.project;
      const std::string line = describeEdit(app.document.undoStack[i], after);
      if (ImGui::Selectable(line.c_str())) steps = count - i;
      recordItem(line.c_str(), line);
    }
  }
  for (std::size_t i = 0; i < steps; ++i) undo(app);
}

void workspaceWindow(App& app) {
  ImGui::SetNextWindowSize(ImVec2(580.0f, 470.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Workspace & accessibility", &app.mainWindow.workspaceWindowOpen);
  if (!window) return;
  const float width = std::max(ImGui::GetContentRegionAvail().x * 0.48f, 140.0f);
  ImGui::SetNextItemWidth(width);
  if (ui::SliderFloat("Text size", &app.preferences.textScale, 0.85f, 1.4f, "%.2fx",
                      ImGuiSliderFlags_AlwaysClamp)) {
    app.preferences.textScaleChanged = true;
    savePreferences(app);
  }
  ImGui::SetNextItemWidth(width);
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  app.mainWindow.zoomSensitivityPoint =
      glm::vec2(corner.x + 20.0f, corner.y + ImGui::GetFrameHeight() * 0.5f);
  float sensitivity = app.preferences.smoothZoomSensitivity;
  if (ui::SliderFloat("Smooth zoom sensitivity", &sensitivity, 0.25f, 3.0f, "%.2fx",
                      ImGuiSliderFlags_AlwaysClamp)) {
    app.preferences.smoothZoomSensitivity =
        std::isfinite(sensitivity) ? std::clamp(sensitivity, 0.25f, 3.0f) : 1.0f;
    savePreferences(app);
  }
  ImGui::SetNextItemWidth(width);
  constexpr const char* kPalettes[] = {"Standard", "Blue / gold", "Grayscale"};
  int palette = coveragePalette;
  if (ui::Combo("Coverage colors", &palette, kPalettes, 3)) {
    coveragePalette = palette;
    uploadCoveragePreview(app.coverage, app.viewSettings, app.renderer);
    clearComparisonCaptures(app.explorationView);
    savePreferences(app);
  }

  ImGui::Separator();
  ImGui::TextUnformatted(translate("Workspace layouts"));
  ui::InputText("Name", app.mainWindow.layoutName.data(), app.mainWindow.layoutName.size());
  const std::string name = app.mainWindow.layoutName.data();
  const bool full = app.preferences.workspaceLayouts->size() >= kMaxLayouts &&
                    !app.preferences.workspaceLayouts->contains(name);
  {
    ui::Disabled refused(blankText(name.c_str()) || full);
    if (actionButton("Save current layout")) {
      (*app.preferences.workspaceLayouts)[name] = captureLayout(app);
      savePreferences(app);
    }
  }
  if (actionButton("Reset window layout")) app.preferences.layoutResetRequested = true;
  std::string removed;
  bool remove = false;
  for (const auto& [layout, value] : app.preferences.workspaceLayouts->items()) {
    ui::IdScope scope(layout.c_str());
    ImGui::TextUnformatted(layout.c_str());
    if (actionButton("Restore")) {
      *app.preferences.pendingLayout = value;
      app.preferences.pendingLayoutSet = true;
    }
    ImGui::SameLine();
    if (actionButton("Delete")) {
      removed = layout;
      remove = true;
    }
  }
  if (!remove) return;
  app.preferences.workspaceLayouts->erase(removed);
  savePreferences(app);
}

}  // namespace

std::span<const char* const> paletteCommandLabels() { return kCommands; }

std::vector<int32_t> listedCommands(const char* search) {
  const ImGuiTextFilter filter(search);
  std::vector<int32_t> listed;
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    if (filter.PassFilter(translate(kCommands[i])) || filter.PassFilter(kCommands[i]))
      listed.push_back(int32_t(i));
  return listed;
}

void commandPalette(App& app) {
  if (app.mainWindow.paletteOpen) commandSearch(app);
  if (app.mainWindow.historyWindowOpen) undoHistory(app);
  if (app.mainWindow.workspaceWindowOpen) workspaceWindow(app);
}

}  // namespace pelk
