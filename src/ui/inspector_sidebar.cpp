// The inspector sidebar: the project row, the three activities and their content, and the
// buttons of the scene selector and the visible layers under it.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_state.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/inspector_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/recovery_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/labels.hpp"
#include "i18n/project_name.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/coverage_snapshot.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Draws the sidebar from top to bottom on each call: project row, activity tabs, the chosen
// activity in a child region, then the two buttons under it. The parts share state through one
// InspectorPanelRecords, where clicks set flags, tab and tool numbers, or call a command. The tabs
// come before the content because a pending request to open a section first switches to Build, and
// the content then acts on it. Editing the project name goes through beginEdit and changed, while
// the layer switches report to workspaceChanged.
constexpr std::size_t kProjectNameBytes = 121;
constexpr float kSquareButton = 38.0f;
// Space the activity content leaves free below itself; it has to hold the Scene and Visibility
// buttons and the note after them, so a taller bottom row needs a larger value.
constexpr float kBottomRowHeight = 80.0f;
constexpr double kSquareFeetPerSquareMetre = 10.7639104167;

ImU32 colourU32(ImVec4 c) { return ImGui::ColorConvertFloat4ToU32(c); }

// A square button with a hidden label and its icon in the first accent colour.
bool squareIconButton(const char* label, int icon) {
  const bool clicked = ui::Button(label, ImVec2(kSquareButton, kSquareButton));
  // The rectangle belongs to the last item submitted, so it must be read before anything else is
  // drawn. The icon is centred: 10 px + 18 px + 10 px fill the 38 px button.
  const ImVec2 at = ImGui::GetItemRectMin();
  drawIcon(icon, ImVec2(at.x + 10.0f, at.y + 10.0f), 18.0f, colourU32(accentColor(0)));
  return clicked;
}

bool fullWidthButton(const char* label, int icon, float height) {
  return iconButton(label, icon, ImVec2(-1.0f, height));
}

struct ActivityTab {
  const char* label;
  int icon;
  int tint;
};
// The position in this table is the value kept in inspectorTab, and activityContent switches on
// it: 1 is Waves, 2 is Analyze, and anything else falls to Build. Reordering the rows means
// changing that switch too. The tint is an index for accentColor.
constexpr std::array<ActivityTab, 3> kTabs{{{"Build", 1, 0}, {"Waves", 4, 2}, {"Analyze", 32, 3}}};

struct DrawingTool {
  const char* label;
  int tool;
};
// The tool number also serves as the icon number in drawingToolsCard. Neighbours in the table
// share a row there, so the order decides the layout.
constexpr std::array<DrawingTool, 7> kTools{{{"Select / move", 0},
                                             {"Walls", 1},
                                             {"Door", 2},
                                             {"Window", 3},
                                             {"Emitter", 4},
                                             {"Receiver", 5},
                                             {"Inspect reception", 6}}};

}  // namespace

void projectRow(const InspectorPanelRecords& panel) {
  // The box edits a local copy refilled from the project on each call. The project name is written
  // only when InputText reports a change, after beginEdit.
  std::array<char, kProjectNameBytes> buffer{};
  fillTextBuffer(buffer, shownProjectName(panel.document.project).c_str());
  const ImGuiStyle& style = ImGui::GetStyle();
  // The 184 px are the four 38 px buttons (152) plus four gaps of the 8 px spacing that
  // inspectorPanel pushes (32). With 400 px available the name gets 216 px; it never goes under
  // 100 px.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 184.0f, 100.0f));
  const std::string label = compactLabel("##project_name");
  if (ui::InputText(label.c_str(), buffer.data(), buffer.size())) {
    beginEdit(panel.document);
    panel.document.project.name = buffer.data();
    changed(panel.document, panel.mainWindow, panel.coverage);
  }
  ImGui::SameLine(0.0f, style.ItemSpacing.x);
  if (squareIconButton("##new_project", 7))
    panel.commands.newProject();
  ImGui::SameLine();
  if (squareIconButton("##open_project", 8)) panel.commands.openProject();
  ImGui::SameLine();
  if (squareIconButton("##save_project", 9)) panel.commands.saveProject(false);
  ImGui::SameLine();
  if (squareIconButton("##more_project", 10)) ImGui::OpenPopup(translateLabel("Project actions"));
  {
    // Used for its dimmed look, since the text has nothing to click. The block ends it before the
    // popup, whose entries would otherwise be disabled as well.
    ui::Disabled dim(true);
    reservedWrappedText(translate("Unsaved changes"), panel.document.modified);
  }
  popupWidth("Project actions");
  // The label must give the same id as the OpenPopup call above, at the same id level, or the
  // popup never appears. EndPopup may be called only when BeginPopup returned true, hence the
  // early return.
  if (!ImGui::BeginPopup(translateLabel("Project actions"))) return;
  if (ImGui::MenuItem(translateLabel("One section at a time"), nullptr, accordion)) {
    accordion = !accordion;
    // Zeroed with the switch, so no card id remembered under the former mode carries over.
    accordionOpenId = 0;
    panel.commands.savePreferences();
  }
  recordItem("One section at a time", translate("One section at a time"));
  ImGui::Separator();
  // Draws one entry, records it under its untranslated text and tells whether it was chosen. The
  // record has to follow MenuItem directly, while that is still the last item.
  const auto item = [](const char* text, const char* shortcut = nullptr, bool enabled = true) {
    const bool chosen = ImGui::MenuItem(translateLabel(text), shortcut, false, enabled);
    recordItem(text, translate(text));
    return chosen;
  };
  if (item("Command search", "Ctrl+K"))
    panel.mainWindow.paletteOpen = panel.mainWindow.paletteFocusRequested = true;
  if (item("Undo history")) panel.mainWindow.historyWindowOpen = true;
  if (item("Workspace & accessibility")) panel.mainWindow.workspaceWindowOpen = true;
  if (item("Recovery copies")) {
    panel.recovery.recoveryWindowOpen = true;
    // The window opens even without a recovery store; the list is refreshed only when there is
    // one.
    if (panel.recovery.recoveryStore) refreshRecoveryList(panel.recovery);
  }
  if (item("Save as...")) panel.commands.saveProject(true);
  // Export is greyed out while the volumetric view is open, and also while a slice is active
  // without the combined field. An active slice with combinedFieldOpen set leaves it available.
  if (item("Export MP4", nullptr,
           !panel.volumetricOpen &&
               !(panel.localVolume.sliceSettings.active && !panel.waveField.combinedFieldOpen)))
    panel.video.exportWindowOpen = true;
  ImGui::Separator();
  if (item("Choose an activity")) panel.mainWindow.activityChooserOpen = true;
  ImGui::EndPopup();
}

void activityTabs(const InspectorPanelRecords& panel) {
  // A pending request for a section or a note overrides the user's tab. This test runs on each
  // call, so the tab returns to Build until the flags are cleared; drawingToolsCard clears
  // openAnnotationSection.
  if (panel.inspector.openEmitterSection || panel.inspector.openReceiverSection ||
      panel.inspector.openFurnitureSection || panel.inspector.openAnnotationSection ||
      panel.plan.revealSelectedNote)
    panel.inspector.inspectorTab = 0;
  ImGui::Spacing();
  const ImGuiStyle& style = ImGui::GetStyle();
  // Three equal tabs with two gaps, each 1 px narrower to stay clear of the edge. With 300 px
  // available and 8 px spacing a tab is about 93.7 px wide.
  const float width =
      (ImGui::GetContentRegionAvail().x - 2.0f * style.ItemSpacing.x) / 3.0f - 1.0f;
  const ImVec4 background = style.Colors[ImGuiCol_ChildBg];
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    const ActivityTab& tab = kTabs[i];
    // Declared inside the loop so that the tint of the active tab is popped before the next tab is
    // drawn.
    ui::StyleColors colours;
    if (panel.inspector.inspectorTab == int32_t(i)) {
      const ImVec4 tint = accentColor(tab.tint);
      colours.push(ImGuiCol_Button, lerpColour(background, tint, 0.25f));
      colours.push(ImGuiCol_Text, tint);
    }
    if (iconButton(tab.label, tab.icon, ImVec2(width, 36.0f)))
      panel.inspector.inspectorTab = int32_t(i);
  }
  {
    ui::StyleColors library(ImGuiCol_Button, lerpColour(background, accentColor(1), 0.20f));
    if (fullWidthButton("Furniture library", 30, 36.0f))
      panel.furnitureEditing.furnitureLibraryOpen = !panel.furnitureEditing.furnitureLibraryOpen;
  }
  ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

void drawingToolsCard(const InspectorPanelRecords& panel) {
  const std::string selected = selectedElementId(panel.selection, panel.document.project);
  // The open state is written under this id before the header is drawn, so the id must be the one
  // cardHeader uses: same text, same id level.
  const ImGuiID card = ImGui::GetID("Drawing tools");
  // Acts only when the selection differs from the last one seen: selecting an element folds the
  // card, clearing the selection unfolds it. In between the user can open or close the card
  // freely, which setting the state on each call would prevent.
  if (selected != panel.inspector.lastSidebarSelection) {
    ImGui::GetStateStorage()->SetBool(card, selected.empty());
    panel.inspector.lastSidebarSelection = selected;
  }
  // Comes after the selection rule so that it wins: a request concerning a note opens the card
  // even though an element has just been selected.
  if (panel.inspector.openAnnotationSection || panel.plan.revealSelectedNote)
    ImGui::GetStateStorage()->SetBool(card, true);
  panel.inspector.openAnnotationSection = false;
  if (!cardHeader("Drawing tools", 1, true)) return;
  ImGui::Spacing();
  ImGui::Separator();
  {
    const ui::IdScope scope("build_tools");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = (ImGui::GetContentRegionAvail().x - style.ItemSpacing.x) / 2.0f - 1.0f;
    for (std::size_t i = 0; i < kTools.size(); ++i) {
      if (i % 2 == 1) ImGui::SameLine();
      const DrawingTool& t = kTools[i];
      // Both buttons of a row as tall as the longer label needs.
      const std::size_t first = i - i % 2;
      float height = gridButtonHeight(kTools[first].label, width, 34.0f);
      // For i = 3, first is 2 and tools 2 and 3 are measured together. The seventh tool, i = 6,
      // has no partner: index 7 is past the end, so it keeps its own height.
      if (first + 1 < kTools.size())
        height = std::max(height, gridButtonHeight(kTools[first + 1].label, width, 34.0f));
      ui::StyleColors colours;
      if (panel.plan.tool == t.tool)
        colours.push(ImGuiCol_Button, style.Colors[ImGuiCol_HeaderActive]);
      // Reception cannot be picked here while viewSettings.field is on.
      ui::Disabled off(t.tool == 6 && panel.viewSettings.field);
      if (gridIconButton(t.label, t.tool, ImVec2(width, height))) {
        // Choosing a tool also drops an armed object and ends a running wall chain, so neither
        // carries over into the new tool.
        panel.plan.armedObjectKind = -1;
        panel.plan.tool = t.tool;
        panel.plan.wallChainActive = false;
      }
    }
  }
  dimensionsPanel(panel.document, panel.selection, panel.plan, panel.tracing, panel.mainWindow,
                  panel.coverage);
  helpNote("Alt: unsnap / Esc: finish",
           "Hold Alt to bypass snapping. Press Escape to finish a connected wall chain.");
  ImGui::Spacing();
  ImGui::Separator();
  try {
    const PlanGeometry& geometry =
        refreshPlanGeometry(panel.document.planGeometry, panel.document.project);
    double area = 0.0;
    for (const PlanRoom& room : geometry.rooms) area += room.area;
    // Room areas are summed in square metres and converted only for display: 20 m2 reads as 215.28
    // ft2.
    if (panel.document.project.imperial) area *= kSquareFeetPerSquareMetre;
    wrappedText(formatTranslated("%zu [[room|rooms]]  /  %.2f %s", geometry.rooms.size(), area,
                                 translate(panel.document.project.imperial ? "ft2" : "m2")));
  } catch (const std::exception&) {
    // A plan that cannot be analysed has no rooms to count; the edit that made it says why.
  }
  ImGui::Separator();
}

void activityContent(const InspectorPanelRecords& panel) {
  // The negative height means all the remaining space except the bottom row, so this region
  // scrolls while the buttons under it stay in place.
  ui::Child content("Activity content", ImVec2(0.0f, -kBottomRowHeight), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  // These switches live outside this function and hold only for the content drawn here. Each path
  // must reach the reset at the end, so add no early return in between.
  cardSectionMode = true;
  stackedLabels = true;
  openCardCount = 0;
  // Drawn above the activity whichever tab is chosen.
  selectionPanel(panel.selectionPanel);
  switch (panel.inspector.inspectorTab) {
    case 1:
      displaySettings(panel.displaySettings);
      break;
    case 2:
      if (fullWidthButton("Inspect reception", 6, 36.0f)) {
        panel.plan.tool = 6;
        panel.plan.wallChainActive = false;
      }
      if (actionButton("Reception dashboard", ImVec2(-1.0f, 0.0f)))
        panel.reception.receptionOpen = true;
      if (actionButton("Explore & improve", ImVec2(-1.0f, 0.0f))) panel.exploration.visible = true;
      // The mode is tested first, so outside advanced mode not even the header is drawn.
      if (panel.mainWindow.advancedMode && cardHeader("Experiments", 25, false))
        panel.commands.experimentsPanel();
      break;
    default:
      drawingToolsCard(panel);
      break;
  }
  endCard();
  endCard();
  cardSectionMode = false;
  stackedLabels = false;
}

void inspectorPanel(const InspectorPanelRecords& panel) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ui::StyleVars vars;
  // Pushed before any part is drawn, because the parts measure with it: projectRow's fixed button
  // width counts on the 8 px horizontal spacing.
  vars.push(ImGuiStyleVar_FrameRounding, 6.0f)
      .push(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 9.0f))
      .push(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 12.0f));
  // Pushed unchanged: colours changed inside the sidebar end with it.
  ui::StyleColors colours;
  for (ImGuiCol c : {ImGuiCol_FrameBg, ImGuiCol_Button, ImGuiCol_SliderGrab,
                     ImGuiCol_SliderGrabActive, ImGuiCol_Text})
    colours.push(c, style.Colors[c]);

  projectRow(panel);
  activityTabs(panel);
  activityContent(panel);

  ImGui::Dummy(ImVec2(0.0f, 2.0f));
  const float width = (ImGui::GetContentRegionAvail().x - style.ItemSpacing.x) / 2.0f - 1.0f;
  if (iconButton("Scene", 31, ImVec2(width, 40.0f)))
    panel.selector.sceneSelectorOpen = !panel.selector.sceneSelectorOpen;
  ImGui::SameLine();
  // Only the flag changes here. The call below turns it into an open popup in the same frame, so
  // the order of the two matters.
  if (iconButton("Visibility", 34, ImVec2(width, 40.0f)))
    panel.plan.visibleLayersPopupOpen = !panel.plan.visibleLayersPopupOpen;
  visibleLayersPopup(panel);
  helpNote("RF coverage estimate",
           "RF coverage uses slab transmission and single-bounce reflections. Additional path "
           "effects depend on enabled solver options.");
}

void visibleLayersPopup(const InspectorPanelRecords& panel) {
  const char* title = translateLabel("Visible layers");
  // The flag is a one-time request: it is cleared as soon as the popup opens, because opening it
  // again on each frame would keep the user from closing it. Going through a flag also keeps
  // OpenPopup and BeginPopup at the same id level, whoever made the request.
  if (panel.plan.visibleLayersPopupOpen) {
    ImGui::OpenPopup(title);
    panel.plan.visibleLayersPopupOpen = false;
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // Room for one switch besides its text. With the sidebar's 12 px frame padding it is 2 * 12 + 62
  // = 86 px. The popup is made at least wide enough for its widest row, the two furniture switches
  // side by side.
  const float pad = 2.0f * std::max(style.FramePadding.x, 10.0f) + 62.0f;
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(textWidth(translate("Furniture")) + textWidth(translate("Furniture labels")) +
                 2.0f * pad + style.ItemSpacing.x + 2.0f * style.WindowPadding.x,
             0.0f),
      ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(title)) return;
  // The switch writes the flag itself, and its result tells workspaceChanged whether anything
  // changed. These view flags do not pass through beginEdit.
  workspaceChanged(panel.document, toggleSwitch("Structure", &panel.plan.showStructure));
  workspaceChanged(panel.document, toggleSwitch("Furniture", &panel.plan.showFurniture));
  ImGui::SameLine();
  {
    // Labels cannot be switched while furniture is hidden, but the setting is kept and applies
    // again once furniture is shown.
    ui::Disabled hidden(!panel.plan.showFurniture);
    workspaceChanged(panel.document,
                     toggleSwitch("Furniture labels", &panel.plan.showFurnitureLabels));
  }
  {
    // Coverage cannot be switched while one of these other views is on; its setting is left as it
    // was.
    ui::Disabled fieldShown(panel.viewSettings.field || panel.viewSettings.architecturalVolume ||
                            panel.volumetricOpen);
    workspaceChanged(panel.document, toggleSwitch("Coverage", &panel.plan.showCoverage));
  }
  workspaceChanged(panel.document, toggleSwitch("Grid", &panel.plan.showGrid));
  workspaceChanged(panel.document, toggleSwitch("Room labels", &panel.plan.showRoomLabels));
  ImGui::EndPopup();
}

}  // namespace pelk
