// The inspector sidebar: the project row, the three activities and their content, and the
// buttons of the scene selector and the visible layers under it.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/project_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/project_name.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "model/plan_analysis.hpp"
#include "ui/floating_windows.hpp"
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

constexpr std::size_t kProjectNameBytes = 121;
constexpr float kSquareButton = 38.0f;
constexpr float kBottomRowHeight = 80.0f;
constexpr double kSquareFeetPerSquareMetre = 10.7639104167;

ImU32 colourU32(ImVec4 c) { return ImGui::ColorConvertFloat4ToU32(c); }

// A square button with a hidden label and its icon in the first accent colour.
bool squareIconButton(const char* label, int icon) {
  const bool clicked = ui::Button(label, ImVec2(kSquareButton, kSquareButton));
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
constexpr std::array<ActivityTab, 3> kTabs{{{"Build", 1, 0}, {"Waves", 4, 2}, {"Analyze", 32, 3}}};

struct DrawingTool {
  const char* label;
  int tool;
};
constexpr std::array<DrawingTool, 7> kTools{{{"Select / move", 0},
                                             {"Walls", 1},
                                             {"Door", 2},
                                             {"Window", 3},
                                             {"Emitter", 4},
                                             {"Receiver", 5},
                                             {"Inspect reception", 6}}};

}  // namespace

EditingRecords editingRecords(App& app) {
  return {.app = app,
          .document = app.document,
          .selection = app.selection,
          .plan = app.plan,
          .mainWindow = app.mainWindow,
          .furnitureEditing = app.furnitureEditing,
          .tracing = app.tracing,
          .viewSettings = app.viewSettings,
          .video = app.video,
          .renderer = app.renderer};
}

void projectRow(App& app) {
  std::array<char, kProjectNameBytes> buffer{};
  fillTextBuffer(buffer, shownProjectName(app.document.project).c_str());
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 184.0f, 100.0f));
  const std::string label = compactLabel("##project_name");
  if (ui::InputText(label.c_str(), buffer.data(), buffer.size())) {
    beginEdit(app.document);
    app.document.project.name = buffer.data();
    changed(app);
  }
  ImGui::SameLine(0.0f, style.ItemSpacing.x);
  if (squareIconButton("##new_project", 7))
    confirmReplaceProject(app, [&app] { resetProject(app, blankProject(), false); });
  ImGui::SameLine();
  if (squareIconButton("##open_project", 8)) loadFile(app);
  ImGui::SameLine();
  if (squareIconButton("##save_project", 9)) saveFile(app, false);
  ImGui::SameLine();
  if (squareIconButton("##more_project", 10)) ImGui::OpenPopup(translateLabel("Project actions"));
  {
    ui::Disabled dim(true);
    reservedWrappedText(translate("Unsaved changes"), app.document.modified);
  }
  popupWidth("Project actions");
  if (!ImGui::BeginPopup(translateLabel("Project actions"))) return;
  if (ImGui::MenuItem(translateLabel("One section at a time"), nullptr, accordion)) {
    accordion = !accordion;
    accordionOpenId = 0;
    savePreferences(app);
  }
  recordItem("One section at a time", translate("One section at a time"));
  ImGui::Separator();
  const auto item = [](const char* text, const char* shortcut = nullptr, bool enabled = true) {
    const bool chosen = ImGui::MenuItem(translateLabel(text), shortcut, false, enabled);
    recordItem(text, translate(text));
    return chosen;
  };
  if (item("Command search", "Ctrl+K"))
    app.mainWindow.paletteOpen = app.mainWindow.paletteFocusRequested = true;
  if (item("Undo history")) app.mainWindow.historyWindowOpen = true;
  if (item("Workspace & accessibility")) app.mainWindow.workspaceWindowOpen = true;
  if (item("Recovery copies")) {
    app.recovery.recoveryWindowOpen = true;
    if (app.recovery.recoveryStore) refreshRecoveryList(app.recovery);
  }
  if (item("Save as...")) saveFile(app, true);
  if (item("Export MP4", nullptr,
           !app.volumetricOpen &&
               !(app.localVolume.sliceSettings.active && !app.waveField.combinedFieldOpen)))
    app.video.exportWindowOpen = true;
  ImGui::Separator();
  if (item("Choose an activity")) app.mainWindow.activityChooserOpen = true;
  ImGui::EndPopup();
}

void activityTabs(App& app) {
  if (app.inspector.openEmitterSection || app.inspector.openReceiverSection ||
      app.inspector.openFurnitureSection || app.inspector.openAnnotationSection ||
      app.plan.revealSelectedNote)
    app.inspector.inspectorTab = 0;
  ImGui::Spacing();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width =
      (ImGui::GetContentRegionAvail().x - 2.0f * style.ItemSpacing.x) / 3.0f - 1.0f;
  const ImVec4 background = style.Colors[ImGuiCol_ChildBg];
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    const ActivityTab& tab = kTabs[i];
    ui::StyleColors colours;
    if (app.inspector.inspectorTab == int32_t(i)) {
      const ImVec4 tint = accentColor(tab.tint);
      colours.push(ImGuiCol_Button, lerpColour(background, tint, 0.25f));
      colours.push(ImGuiCol_Text, tint);
    }
    if (iconButton(tab.label, tab.icon, ImVec2(width, 36.0f)))
      app.inspector.inspectorTab = int32_t(i);
  }
  {
    ui::StyleColors library(ImGuiCol_Button, lerpColour(background, accentColor(1), 0.20f));
    if (fullWidthButton("Furniture library", 30, 36.0f))
      app.furnitureEditing.furnitureLibraryOpen = !app.furnitureEditing.furnitureLibraryOpen;
  }
  ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

void drawingToolsCard(App& app) {
  const std::string selected = selectedElementId(app.selection, app.document.project);
  const ImGuiID card = ImGui::GetID("Drawing tools");
  if (selected != app.inspector.lastSidebarSelection) {
    ImGui::GetStateStorage()->SetBool(card, selected.empty());
    app.inspector.lastSidebarSelection = selected;
  }
  if (app.inspector.openAnnotationSection || app.plan.revealSelectedNote)
    ImGui::GetStateStorage()->SetBool(card, true);
  app.inspector.openAnnotationSection = false;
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
      if (first + 1 < kTools.size())
        height = std::max(height, gridButtonHeight(kTools[first + 1].label, width, 34.0f));
      ui::StyleColors colours;
      if (app.plan.tool == t.tool)
        colours.push(ImGuiCol_Button, style.Colors[ImGuiCol_HeaderActive]);
      ui::Disabled off(t.tool == 6 && app.viewSettings.field);
      if (gridIconButton(t.label, t.tool, ImVec2(width, height))) {
        app.plan.armedObjectKind = -1;
        app.plan.tool = t.tool;
        app.plan.wallChainActive = false;
      }
    }
  }
  dimensionsPanel(editingRecords(app));
  helpNote("Alt: unsnap / Esc: finish",
           "Hold Alt to bypass snapping. Press Escape to finish a connected wall chain.");
  ImGui::Spacing();
  ImGui::Separator();
  try {
    const PlanGeometry& geometry =
        refreshPlanGeometry(app.document.planGeometry, app.document.project);
    double area = 0.0;
    for (const PlanRoom& room : geometry.rooms) area += room.area;
    if (app.document.project.imperial) area *= kSquareFeetPerSquareMetre;
    wrappedText(formatTranslated("%zu [[room|rooms]]  /  %.2f %s", geometry.rooms.size(), area,
                                 translate(app.document.project.imperial ? "ft2" : "m2")));
  } catch (const std::exception&) {
    // A plan that cannot be analysed has no rooms to count; the edit that made it says why.
  }
  ImGui::Separator();
}

void activityContent(App& app) {
  ui::Child content("Activity content", ImVec2(0.0f, -kBottomRowHeight), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  cardSectionMode = true;
  stackedLabels = true;
  openCardCount = 0;
  selectionPanel(app);
  switch (app.inspector.inspectorTab) {
    case 1:
      displaySettings(app);
      break;
    case 2:
      if (fullWidthButton("Inspect reception", 6, 36.0f)) {
        app.plan.tool = 6;
        app.plan.wallChainActive = false;
      }
      if (actionButton("Reception dashboard", ImVec2(-1.0f, 0.0f)))
        app.reception.receptionOpen = true;
      if (actionButton("Explore & improve", ImVec2(-1.0f, 0.0f))) app.exploration.visible = true;
      if (app.mainWindow.advancedMode && cardHeader("Experiments", 25, false))
        experimentsPanel(app);
      break;
    default:
      drawingToolsCard(app);
      break;
  }
  endCard();
  endCard();
  cardSectionMode = false;
  stackedLabels = false;
}

void inspectorPanel(App& app) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ui::StyleVars vars;
  vars.push(ImGuiStyleVar_FrameRounding, 6.0f)
      .push(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 9.0f))
      .push(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 12.0f));
  // Pushed unchanged: colours changed inside the sidebar end with it.
  ui::StyleColors colours;
  for (ImGuiCol c : {ImGuiCol_FrameBg, ImGuiCol_Button, ImGuiCol_SliderGrab,
                     ImGuiCol_SliderGrabActive, ImGuiCol_Text})
    colours.push(c, style.Colors[c]);

  projectRow(app);
  activityTabs(app);
  activityContent(app);

  ImGui::Dummy(ImVec2(0.0f, 2.0f));
  const float width = (ImGui::GetContentRegionAvail().x - style.ItemSpacing.x) / 2.0f - 1.0f;
  if (iconButton("Scene", 31, ImVec2(width, 40.0f)))
    app.selector.sceneSelectorOpen = !app.selector.sceneSelectorOpen;
  ImGui::SameLine();
  if (iconButton("Visibility", 34, ImVec2(width, 40.0f)))
    app.plan.visibleLayersPopupOpen = !app.plan.visibleLayersPopupOpen;
  visibleLayersPopup(app);
  helpNote("RF coverage estimate",
           "RF coverage uses slab transmission and single-bounce reflections. Additional path "
           "effects depend on enabled solver options.");
}

void visibleLayersPopup(App& app) {
  const char* title = translateLabel("Visible layers");
  if (app.plan.visibleLayersPopupOpen) {
    ImGui::OpenPopup(title);
    app.plan.visibleLayersPopupOpen = false;
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float pad = 2.0f * std::max(style.FramePadding.x, 10.0f) + 62.0f;
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(textWidth(translate("Furniture")) + textWidth(translate("Furniture labels")) +
                 2.0f * pad + style.ItemSpacing.x + 2.0f * style.WindowPadding.x,
             0.0f),
      ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(title)) return;
  toggleSwitch("Structure", &app.plan.showStructure);
  toggleSwitch("Furniture", &app.plan.showFurniture);
  ImGui::SameLine();
  {
    ui::Disabled hidden(!app.plan.showFurniture);
    toggleSwitch("Furniture labels", &app.plan.showFurnitureLabels);
  }
  {
    ui::Disabled fieldShown(app.viewSettings.field || app.viewSettings.architecturalVolume ||
                            app.volumetricOpen);
    toggleSwitch("Coverage", &app.plan.showCoverage);
  }
  toggleSwitch("Grid", &app.plan.showGrid);
  toggleSwitch("Room labels", &app.plan.showRoomLabels);
  ImGui::EndPopup();
}

}  // namespace pelk
