// The "Command search", "Undo history" and "Workspace & accessibility" windows.
#include "app/app_undo.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/tracing_state.hpp"
#include "app/view_mode.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "ui/command_palette.hpp"

#include <nlohmann/json.hpp>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/help_window_state.hpp"
#include "app/inspector_state.hpp"
#include "app/preferences_state.hpp"
#include "app/reception_state.hpp"
#include "app/recovery_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "interface/skin.hpp"
#include "render/renderer.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// The position in this table is the command number that runCommand switches on, so inserting or
// moving a label means renumbering the cases there. "Scene selector" is 1 and "Save" is 17, for
// example.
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
// Limits how many different names can be stored; a layout that already exists can still be saved
// over when the limit is reached.
constexpr std::size_t kMaxLayouts = 8;

// Carries out one command by its index in kCommands. Most cases only raise a flag or choose a tab,
// and the window concerned appears when its own drawing code sees the flag. A number without a
// case does nothing.
void runCommand(const CommandPaletteRecords& panel, int32_t command) {
  if (command >= 6 && command <= 9)
    panel.inspector.inspectorTab = 0;  // the Build tab shows these sections
  switch (command) {
    case 0:
      panel.tracing.tracingLayer.windowOpen = true;
      break;
    case 1:
      panel.selector.sceneSelectorOpen = true;
      break;
    case 2:
      showExploration(panel.exploration, panel.explorationView, ExplorationTab::placement);
      break;
    case 3: showExploration(panel.exploration, panel.explorationView, ExplorationTab::rooms); break;
    case 4:
      panel.coverage.receiverPathsOpen = true;
      break;
    case 5:
      panel.reception.receptionOpen = true;
      break;
    case 6:
      // Raises both flags: one for the inspector's section, one for the plan's selected note.
      panel.inspector.openAnnotationSection = panel.plan.revealSelectedNote = true;
      break;
    case 7:
      panel.inspector.openEmitterSection = true;
      break;
    case 8:
      panel.inspector.openReceiverSection = true;
      break;
    case 9:
      panel.inspector.openFurnitureSection = true;
      break;
    case 10:
      panel.viewTools.viewToolsOpen = true;
      break;
    case 11:
    // Text size and coverage colours are controls inside the workspace window, so their commands
    // open that window too.
    case 23:
    case 24:
      panel.mainWindow.workspaceWindowOpen = true;
      break;
    case 12:
      panel.mainWindow.historyWindowOpen = true;
      break;
    case 13:
      panel.recovery.recoveryWindowOpen = true;
      // The list is read again on opening, but only when a store exists to read from.
      if (panel.recovery.recoveryStore) refreshRecoveryList(panel.recovery);
      break;
    case 14: panel.help.helpWindowOpen = true; break;
    case 15:
      panel.mainWindow.activityChooserOpen = true;
      break;
    case 16:
      panel.commands.focusSelection();
      break;
    case 17:
      panel.commands.save();
      break;
    case 18:
    case 19:
    case 20:
      // Command 18 gives ViewMode(0) and 20 gives ViewMode(2), so these three labels and the enum
      // must keep the same order.
      panel.mainWindow.viewMode = ViewMode(command - 18);  // in the order of the views
      break;
    case 21:
      // This command and the next flip a setting instead of opening something, so choosing one
      // again reverses it. Each reports the change to the document.
      panel.plan.showCoverage = !panel.plan.showCoverage;
      workspaceChanged(panel.document);
      break;
    case 22:
      panel.viewSettings.visible = !panel.viewSettings.visible;
      workspaceChanged(panel.document);
      break;
    default: break;
  }
}

// Draws the search window and runs at most one command a frame. A click or Return only notes the
// choice; the command runs after the list is finished.
void commandSearch(const CommandPaletteRecords& panel) {
  ImGui::SetNextWindowSize(ImVec2(580.0f, 430.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Command search", &panel.mainWindow.paletteOpen);
  if (!window) return;
  // The focus call applies to the next item, so it must come right before the text field. The
  // request is cleared at once, otherwise the field would take the focus back on every frame.
  if (panel.mainWindow.paletteFocusRequested) {
    ImGui::SetKeyboardFocusHere();
    panel.mainWindow.paletteFocusRequested = false;
  }
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##command-filter", translate("Search"),
                           panel.mainWindow.commandFilter.data(),
                           panel.mainWindow.commandFilter.size());
  recordItem("##command-filter", "");
  // Return counts only while this window or a child of it has the focus, so pressing it elsewhere
  // runs nothing.
  const bool enter = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                     (ImGui::IsKeyPressed(kScancodeReturn) || ImGui::IsKeyPressed(kScancodeKeypadEnter));
  // Read after the text field, so letters typed in this frame already narrow the list.
  const std::vector<int32_t> listed = listedCommands(panel.mainWindow.commandFilter.data());
  // Return takes the first listed command; -1 means nothing is chosen, as when no label matches. A
  // click in the list below replaces this choice.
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
    panel.mainWindow.paletteOpen = false;
  if (chosen < 0) return;
  panel.mainWindow.paletteOpen = false;
  runCommand(panel, chosen);
}

// Each step is an ordinary undo, so the redo list holds what was undone.
void undoHistory(const CommandPaletteRecords& panel) {
  ImGui::SetNextWindowSize(ImVec2(510.0f, 420.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Undo history", &panel.mainWindow.historyWindowOpen);
  if (!window) return;
  {
    // The block ends the disabled state before Redo is drawn, so each button depends on its own
    // stack alone.
    ui::Disabled none(panel.document.undoStack.empty());
    if (actionButton("Undo")) undo(panel.document, panel.selection, panel.coverage);
  }
  ImGui::SameLine();
  {
    ui::Disabled none(panel.document.redoStack.empty());
    if (actionButton("Redo")) redo(panel.document, panel.selection, panel.coverage);
  }
  wrappedText(translate("Select an action to undo back to it."));
  // The loop below only counts the steps. Undoing inside it would change the stack while its
  // entries are still being read.
  std::size_t steps = 0;
  {
    ui::Child entries("history-entries", ImVec2(0.0f, 0.0f), true);
    const std::size_t count = panel.document.undoStack.size();
    if (count == 0) {
      ImGui::TextDisabled("%s", translate("No edits in this session."));
      recordItem("No edits in this session.", translate("No edits in this session."));
    }
    // Runs from the newest edit to the oldest. The index is unsigned, so it is tested before it is
    // lowered, and an empty stack skips the loop.
    for (std::size_t i = count; i-- > 0;) {
      // Two edits can have the same description, so the index keeps their rows apart.
      ui::IdScope scope{int(i)};
      // An entry holds the project as it was before its edit, so the state after that edit is the
      // next entry, or the current project for the newest. With three entries, entry 0 is compared
      // with entry 1, and entry 2 with the current project.
      const Project& after =
          i + 1 < count ? panel.document.undoStack[i + 1] : panel.document.project;
      const std::string line = describeEdit(panel.document.undoStack[i], after);
      // The selected edit is undone as well: with three entries, the newest row gives 1 step and
      // the oldest gives 3.
      if (ImGui::Selectable(line.c_str())) steps = count - i;
      recordItem(line.c_str(), line);
    }
  }
  for (std::size_t i = 0; i < steps; ++i) undo(panel.document, panel.selection, panel.coverage);
}

void workspaceWindow(const CommandPaletteRecords& panel) {
  ImGui::SetNextWindowSize(ImVec2(580.0f, 470.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Workspace & accessibility", &panel.mainWindow.workspaceWindowOpen);
  if (!window) return;
  const float width = std::max(ImGui::GetContentRegionAvail().x * 0.48f, 140.0f);
  ImGui::SetNextItemWidth(width);
  if (ui::SliderFloat("Text size", &panel.preferences.textScale, 0.85f, 1.4f, "%.2fx",
                      ImGuiSliderFlags_AlwaysClamp)) {
    panel.preferences.textScaleChanged = true;
    panel.commands.savePreferences();
  }
  ImGui::SetNextItemWidth(width);
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  // Taken before the slider is drawn, while the cursor still stands at its top left corner: a
  // point 20 pixels in and halfway down the control.
  panel.mainWindow.zoomSensitivityPoint =
      glm::vec2(corner.x + 20.0f, corner.y + ImGui::GetFrameHeight() * 0.5f);
  // The slider works on a copy, so a value that is not finite never reaches the preference; it
  // becomes 1, and other values are held between 0.25 and 3.
  float sensitivity = panel.preferences.smoothZoomSensitivity;
  if (ui::SliderFloat("Smooth zoom sensitivity", &sensitivity, 0.25f, 3.0f, "%.2fx",
                      ImGuiSliderFlags_AlwaysClamp)) {
    panel.preferences.smoothZoomSensitivity =
        std::isfinite(sensitivity) ? std::clamp(sensitivity, 0.25f, 3.0f) : 1.0f;
    panel.commands.savePreferences();
  }
  ImGui::SetNextItemWidth(width);
  constexpr const char* kPalettes[] = {"Standard", "Blue / gold", "Grayscale"};
  int palette = coveragePalette;
  if (ui::Combo("Coverage colors", &palette, kPalettes, 3)) {
    // The choice is stored first, so the steps after it work with the new palette. The comparison
    // captures are dropped because they were made under the old one.
    coveragePalette = palette;
    uploadCoveragePreview(panel.coverage, panel.viewSettings, panel.renderer);
    clearComparisonCaptures(panel.explorationView);
    panel.commands.savePreferences();
  }

  ImGui::Separator();
  ImGui::TextUnformatted(translate("Workspace layouts"));
  ui::InputText("Name", panel.mainWindow.layoutName.data(), panel.mainWindow.layoutName.size());
  const std::string name = panel.mainWindow.layoutName.data();
  // With eight layouts stored, a ninth name is refused, but a name already among them can be saved
  // again because that adds no entry.
  const bool full = panel.preferences.workspaceLayouts->size() >= kMaxLayouts &&
                    !panel.preferences.workspaceLayouts->contains(name);
  {
    ui::Disabled refused(blankText(name.c_str()) || full);
    if (actionButton("Save current layout")) {
      (*panel.preferences.workspaceLayouts)[name] = panel.commands.captureLayout();
      panel.commands.savePreferences();
    }
  }
  // Only leaves a request; the windows are not moved while this one is being drawn.
  if (actionButton("Reset window layout")) panel.preferences.layoutResetRequested = true;
  // Erasing an entry inside the loop would invalidate the iteration and the name it refers to, so
  // the name is copied and the entry erased after the loop.
  std::string removed;
  bool remove = false;
  for (const auto& [layout, value] : panel.preferences.workspaceLayouts->items()) {
    // Every row has the same two button labels, so the layout's name tells their IDs apart.
    ui::IdScope scope(layout.c_str());
    ImGui::TextUnformatted(layout.c_str());
    if (actionButton("Restore")) {
      *panel.preferences.pendingLayout = value;
      // The stored layout has been copied to the pending slot; this flag marks it as waiting,
      // since nothing is restored here.
      panel.preferences.pendingLayoutSet = true;
    }
    ImGui::SameLine();
    if (actionButton("Delete")) {
      removed = layout;
      remove = true;
    }
  }
  if (!remove) return;
  panel.preferences.workspaceLayouts->erase(removed);
  panel.commands.savePreferences();
}

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const char* const> paletteCommandLabels() { return kCommands; }

// Goes through the table in order, so the indices rise and the first one is what Return runs. With
// English labels, "coverage" lists 3, 21 and 24, so Return opens room coverage. An empty search
// lists every command.
std::vector<int32_t> listedCommands(const char* search) {
  const ImGuiTextFilter filter(search);
  std::vector<int32_t> listed;
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    if (filter.PassFilter(translate(kCommands[i])) || filter.PassFilter(kCommands[i]))
      listed.push_back(int32_t(i));
  return listed;
}

// The search comes first, so a command that opens the history or workspace window shows it in the
// same frame.
void commandPalette(const CommandPaletteRecords& panel) {
  if (panel.mainWindow.paletteOpen) commandSearch(panel);
  if (panel.mainWindow.historyWindowOpen) undoHistory(panel);
  if (panel.mainWindow.workspaceWindowOpen) workspaceWindow(panel);
}

}  // namespace pelk
