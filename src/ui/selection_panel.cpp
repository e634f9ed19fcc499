// The properties of what is selected, at the top of the sidebar's activity content, and the
// small editors they share: undoable drag fields, unit fields, the emitter section and the
// antenna port editor.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/view_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/antenna_pattern.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/link_budget.hpp"
#include "radio/path_delay.hpp"
#include "radio/reception.hpp"
#include "ui/selection_fields.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr std::size_t kElementNameBytes = 241;
constexpr std::size_t kEmitterNameBytes = 81;

constexpr std::array<const char*, 5> kMaterials{
    "Plasterboard (approx.)", "Brick (approx.)", "Concrete (approx.)", "Glass (approx.)",
    "Wood (approx.)"};
constexpr std::array<const char*, 8> kColours{"Mint",   "Blue", "Orange", "Violet",
                                              "Gold",   "Pink", "Cyan",   "Lime"};
constexpr std::array<const char*, 3> kSourceViews{"Selected source", "All source waves",
                                                  "Combined coverage"};

// A combo over untranslated item labels; true when one was chosen.
bool choiceCombo(const char* label, int32_t& value, std::span<const char* const> items) {
  int current = std::clamp(int(value), 0, int(items.size()) - 1);
  if (!ui::Combo(label, &current, items.data(), int(items.size()))) return false;
  value = current;
  return true;
}

}  // namespace

void dragEditField(App& app, const char* label, float& value, float speed, float minimum,
                   float maximum) {
  float shown = value;
  ImGui::SetNextItemWidth(-1.0f);
  if (!ui::DragFloat(label, &shown, speed, minimum, maximum, "%.2f",
                     ImGuiSliderFlags_AlwaysClamp))
    return;
  if (!app.document.editPending) beginEdit(app.document);
  value = std::clamp(shown, minimum, maximum);
  changed(app);
}

void unitDragField(App& app, const char* label, float& value, float speed, float minimum,
                   float maximum, const char* format) {
  std::string shownLabel = label;
  float factor = 1.0f;
  if (app.document.project.imperial && shownLabel.find(" / m") != std::string::npos &&
      shownLabel.back() == 'm') {
    shownLabel.replace(shownLabel.size() - 1, 1, "ft");
    factor = kFeetPerMetre;
  }
  float shown = value * factor;
  if (!ui::DragFloat(shownLabel.c_str(), &shown, speed * factor, minimum * factor,
                     maximum * factor, format))
    return;
  // A typed value outside the range is left to the project rules that `changed` applies.
  if (!app.document.editPending) beginEdit(app.document);
  value = shown / factor;
  changed(app);
}

bool antennaPortEditor(const char* title, ImpedancePort& port) {
  const ui::IdScope scope(title);
  wrappedText(translate(title));
  bool edited = toggleSwitch("Calculate mismatch", &port.enabled);
  edited |= ui::DragFloat("Antenna resistance / ohm", &port.antennaResistance, 0.5f, 0.1f,
                          10000.0f, "%.2f");
  edited |= ui::DragFloat("Antenna reactance / ohm", &port.antennaReactance, 0.5f, -10000.0f,
                          10000.0f, "%.2f");
  edited |= ui::DragFloat("Radio resistance / ohm", &port.radioResistance, 0.5f, 0.1f, 10000.0f,
                          "%.2f");
  edited |= ui::DragFloat("Radio reactance / ohm", &port.radioReactance, 0.5f, -10000.0f,
                          10000.0f, "%.2f");
  wrappedText(formatTranslated("Mismatch loss %.2f dB", portMismatchLossDb(port)));
  return edited;
}

void wallLengthField(App& app, const Wall& wall) {
  const float metres = std::hypot(wall.b.x - wall.a.x, wall.b.y - wall.a.y);
  float shown = app.document.project.imperial ? metres / kMetresPerFoot : metres;
  ImGui::SetNextItemWidth(120.0f);
  if (ui::InputFloat(app.document.project.imperial ? "Length / ft" : "Length / m", &shown, 0.0f,
                     0.0f, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue))
    resizeWall(app, wall, app.document.project.imperial ? shown * kMetresPerFoot : shown);
}

void elementNameField(App& app, ElementKind kind, const std::string& id, const std::string& name) {
  std::array<char, kElementNameBytes> buffer{};
  fillTextBuffer(buffer, name);
  ImGui::SetNextItemWidth(-1.0f);
  const std::string label = compactLabel("Name");
  if (ui::InputText(label.c_str(), buffer.data(), buffer.size()))
    renameElement(app, kind, id, buffer.data());
}

void emitterPanel(App& app) {
  if (!app.document.project.hasEmitter) return;
  {
    ui::Disabled field(app.viewSettings.field);
    wrappedText(translate("Source view"));
    ImGui::SetNextItemWidth(-1.0f);
    int32_t view = app.document.project.emitterView;
    if (choiceCombo("##sourceView", view, kSourceViews)) {
      beginEdit(app.document);
      app.document.project.emitterView = view;
      if (view != 0) app.viewSettings.isolate = false;
      changed(app);
      commitEdit(app.document);
    }
  }
  const std::string preview = translateLabel(app.document.project.selectedEmitter().name.c_str());
  if (ui::BeginCombo("Emitter", preview.c_str())) {
    for (int32_t i = 0; i < app.document.project.emitterCount(); ++i) {
      const ui::IdScope scope{int(i)};
      const char* name = translateLabel(app.document.project.emitter(i).name.c_str());
      if (ImGui::Selectable(name, i == app.document.project.activeEmitter)) {
        beginEdit(app.document);
        app.document.project.activeEmitter = i;
        app.selection.selectedNote = app.selection.selectedOpening =
            app.selection.selectedFurniture = app.selection.selectedWall = -1;
        app.selection.selectedId = app.document.project.emitter(i).id;
        changed(app);
        commitEdit(app.document);
      }
      recordItem(name, name);
    }
    ImGui::EndCombo();
  }
  if (app.document.project.emitterCount() < kMaxEmitters && actionButton("Add emitter"))
    addEmitter(app);
  if (app.document.project.emitterCount() >= 2) {
    ImGui::SameLine();
    if (actionButton("Remove")) removeEmitter(app);
  }
  if (!app.document.project.hasEmitter) return;
  Source& source = app.document.project.selectedEmitter();
  std::array<char, kEmitterNameBytes> name{};
  fillTextBuffer(name, source.name);
  if (ui::InputText("Name", name.data(), name.size())) {
    beginEdit(app.document);
    app.document.project.selectedEmitter().name = name.data();
    changed(app);
  }
  const Source* group = nullptr;
  for (int32_t i = 0; i < app.document.project.emitterCount(); ++i) {
    const Source& other = app.document.project.emitter(i);
    if (i == app.document.project.activeEmitter || !other.localRegion) continue;
    const auto& members = other.localRegion->sourceMembers;
    if (std::find(members.begin(), members.end(), source.id) != members.end()) group = &other;
  }
  if (group)
    wrappedText(formatTranslated("Grouped with %s. Detach the pattern to transmit independently.",
                                 group->name.c_str()));
  const auto flagSwitch = [&app](const char* label, bool Source::*flag) {
    bool value = app.document.project.selectedEmitter().*flag;
    if (!toggleSwitch(label, &value)) return;
    beginEdit(app.document);
    app.document.project.selectedEmitter().*flag = value;
    changed(app);
    commitEdit(app.document);
  };
  {
    ui::Disabled grouped(group != nullptr);
    flagSwitch("Transmitting", &Source::enabled);
  }
  ImGui::SameLine();
  flagSwitch("Visible", &Source::visible);
  int32_t colour = app.document.project.selectedEmitter().color;
  if (choiceCombo("Color", colour, kColours)) {
    beginEdit(app.document);
    app.document.project.selectedEmitter().color = colour;
    changed(app);
    commitEdit(app.document);
  }
  if (app.viewSettings.field) {
    helpNote("Colours: signed amplitude",
             "Continuous field uses enabled emitters, or Selected emitter only in LAYERS. Colors "
             "show signed amplitude.");
  } else if (app.document.project.emitterView == 2) {
    helpNote("Combined average RF power",
             "Sum of enabled sources across their frequencies; not throughput or SINR.");
  } else {
    helpNote("Selected emitter coverage",
             "Coverage and path inspection use the selected emitter. Visibility affects "
             "animation only.");
  }
}

void selectionPanel(App& app) {
  const ui::IdScope scope("selection_panel");
  endCard();
  if (catalogObjectPending(app.plan)) {
    wrappedText(translate("Click to place furniture"));
    if (actionButton("Cancel")) app.plan.armedObjectKind = -1;
  }
  const std::string selected = selectedElementId(app.selection, app.document.project);
  if (selected.empty() && app.selection.multiSelection.size() < 2) {
    app.inspector.lastPanelSelection = selected;
    return;
  }
  if (selected != app.inspector.lastPanelSelection) ImGui::SetScrollY(0.0f);
  app.inspector.lastPanelSelection = selected;
  ImGui::Separator();
  ImGui::TextDisabled("%s", translate("Selection"));
  if (app.selection.multiSelection.size() >= 2) {
    wrappedText(formatTranslated("%zu selected", app.selection.multiSelection.size()));
    if (actionButton("Focus on selection")) focusSelection(app);
    if (actionButton("Duplicate")) editSelection(app, SelectionEditMode::duplicate, {});
    ImGui::SameLine();
    if (actionButton("Delete")) editSelection(app, SelectionEditMode::remove, {});
    ImGui::Separator();
    return;
  }
  app.inspector.openEmitterSection = app.inspector.openReceiverSection =
      app.inspector.openFurnitureSection = false;
  const bool savedCards = cardSectionMode;
  cardSectionMode = false;
  {
    ui::StyleVars vars;
    vars.push(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 4.0f))
        .push(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 5.0f));
    const bool emitterSelected =
        app.document.project.hasEmitter && selected == app.document.project.selectedEmitter().id;
    const bool receiverSelected =
        app.document.project.hasReceiver && selected == app.document.project.currentReceiver.id;
    const bool furnitureSelected =
        app.selection.selectedFurniture >= 0 &&
        app.selection.selectedFurniture < int32_t(app.document.project.furniture.size());
    if (furnitureSelected) {
      furnitureEditor(editingRecords(app));
    } else if (app.selection.selectedWall >= 0 &&
               app.selection.selectedWall < int32_t(app.document.project.walls.size())) {
      wallQuickFields(app, app.document.project.walls[std::size_t(app.selection.selectedWall)]);
    } else if (app.selection.selectedOpening >= 0 &&
               app.selection.selectedOpening < int32_t(app.document.project.openings.size())) {
      Opening& opening = app.document.project.openings[std::size_t(app.selection.selectedOpening)];
      wrappedText(translate(opening.window ? "WINDOW" : "DOOR"));
      dragEditField(app, "Width / m", opening.width, 0.02f, 0.1f, 5.0f);
      dragEditField(
          app, "Opening height / m",
          app.document.project.openings[std::size_t(app.selection.selectedOpening)].height, 0.02f,
          0.1f, 5.0f);
      openingOpenSwitch(app);
      openingOrientationControls(
          app, app.document.project.openings[std::size_t(app.selection.selectedOpening)]);
    } else if (emitterSelected) {
      const Source& source = app.document.project.selectedEmitter();
      elementNameField(app, ElementKind::emitter, source.id, source.name);
      dragEditField(app, "Height / m", app.document.project.selectedEmitter().height, 0.02f, 0.1f,
                    10.0f);
      dragEditField(app, "Power / dBm", app.document.project.selectedEmitter().power, 0.2f, -150.0f,
                    40.0f);
      ui::Disabled pattern(app.document.project.selectedEmitter().radiationPattern != nullptr);
      dragEditField(app, "GHz", app.document.project.selectedEmitter().frequency, 0.05f, 0.7f,
                    7.0f);
    } else if (receiverSelected) {
      const Receiver& receiver = app.document.project.currentReceiver;
      elementNameField(app, ElementKind::receiver, receiver.id, receiver.name);
      dragEditField(app, "Height / m", app.document.project.currentReceiver.position.z, 0.02f, 0.1f,
                    10.0f);
      if (actionButton("Reception dashboard")) app.reception.receptionOpen = true;
    }
    if (app.selection.revealJunctionPriority) ImGui::SetNextItemOpen(true);
    if (!furnitureSelected && ui::CollapsingHeader("Advanced settings"))
      advancedSelectionSettings(app);
    if (actionButton("Delete")) deleteSelection(app);
    cardSectionMode = savedCards;
    if (actionButton("Focus on selection")) focusSelection(app);
  }
  ImGui::Separator();
}

void wallQuickFields(App& app, const Wall& shown) {
  const int32_t index = app.selection.selectedWall;
  wrappedText(translate("SELECTED WALL"));
  wallLengthField(app, shown);
  if (index < 0 || index >= int32_t(app.document.project.walls.size()))
    return;  // the resize refused a plan
  wallMaterialCombo(app, "Material");
  {
    ui::Disabled layered(!app.document.project.walls[std::size_t(index)].layers.empty());
    dragEditField(app, "Thickness / m", app.document.project.walls[std::size_t(index)].thickness,
                  0.01f, 0.03f, 1.0f);
  }
  dragEditField(app, "Wall height / m", app.document.project.walls[std::size_t(index)].height,
                0.02f, 0.2f, 10.0f);
}

void wallMaterialCombo(App& app, const char* title) {
  Wall& wall = app.document.project.walls[std::size_t(app.selection.selectedWall)];
  ImGui::SetNextItemWidth(-1.0f);
  int32_t material = wall.material;
  if (choiceCombo(title, material, kMaterials)) {
    if (!app.document.editPending) beginEdit(app.document);
    app.document.project.walls[std::size_t(app.selection.selectedWall)].material = material;
    changed(app);
  }
}

void openingOpenSwitch(App& app) {
  bool open = app.document.project.openings[std::size_t(app.selection.selectedOpening)].open;
  if (!toggleSwitch("Open (air passage)", &open)) return;
  if (!app.document.editPending) beginEdit(app.document);
  app.document.project.openings[std::size_t(app.selection.selectedOpening)].open = open;
  changed(app);
}

void openingOrientationControls(App& app, Opening& opening) {
  const ui::IdScope scope("opening_orientation");
  const std::string id = opening.id;
  const auto flagSwitch = [&app, &id](const char* label, bool Opening::*flag, bool value) {
    if (!toggleSwitch(label, &value)) return;
    beginEdit(app.document);
    for (Opening& o : app.document.project.openings)
      if (o.id == id) o.*flag = value;
    changed(app);
    commitEdit(app.document);
  };
  const bool window = opening.window;
  const bool reverse = opening.reverseSwing;
  flagSwitch(window ? "Flip direction" : "Hinge on right", &Opening::flip, opening.flip);
  if (!window) flagSwitch("Reverse swing (in/out)", &Opening::reverseSwing, reverse);
}

void advancedSelectionSettings(App& app) {
  const ui::IdScope scope("selection_advanced");
  const std::string selected = selectedElementId(app.selection, app.document.project);
  const bool fresh = selected != app.inspector.lastAdvancedSelection;
  app.inspector.lastAdvancedSelection = selected;
  const bool emitterSelected =
      app.document.project.hasEmitter && selected == app.document.project.selectedEmitter().id;
  const bool receiverSelected =
      app.document.project.hasReceiver && selected == app.document.project.currentReceiver.id;
  ImGui::PushItemWidth(112.0f);
  if (fresh && emitterSelected) ImGui::SetNextItemOpen(true);
  if (app.document.project.hasEmitter && (app.inspector.inspectorTab == 1 || emitterSelected) &&
      sectionHeader("EMITTER")) {
    emitterPanel(app);
    if (app.document.project.hasEmitter) {
      {
        ui::Disabled pattern(app.document.project.selectedEmitter().radiationPattern != nullptr);
        unitDragField(app, "GHz", app.document.project.selectedEmitter().frequency, 0.05f, 0.7f,
                      7.0f, "%.2f");
      }
      unitDragField(app, "Power / dBm", app.document.project.selectedEmitter().power, 0.2f, -150.0f,
                    40.0f, "%.1f");
      unitDragField(app, "Height / m", app.document.project.selectedEmitter().height, 0.05f, 0.1f,
                    10.0f, "%.2f");
      const Source& source = app.document.project.selectedEmitter();
      {
        ui::Disabled dim(true);
        wrappedText(translate(source.radiationPattern ? "Captured pattern / RF feed power"
                              : app.document.project.polarizedAntennas
                                  ? "Dipole pattern / RF feed power"
                                  : "Isotropic pattern / RF feed power"));
      }
      if (source.radiationPattern)
        wrappedText(formatTranslated(
            "Captured field: direct RF starts at %.2f m. Use the local study nearby.",
            source.radiationPattern->minimumDistance));
    }
  }
  if (fresh && receiverSelected) ImGui::SetNextItemOpen(true);
  if (app.document.project.hasReceiver && (app.inspector.inspectorTab == 2 || receiverSelected) &&
      sectionHeader("RECEIVER")) {
    receiverInspector(app);
    if (app.document.project.hasReceiver) {
      Receiver& receiver = app.document.project.currentReceiver;
      unitDragField(app, "Slice height / m", receiver.position.z, 0.05f, 0.1f, 10.0f, "%.2f");
      const glm::vec3 r = app.document.project.currentReceiver.position;
      const float dbm = combinedReceivedPower(app.document.project, {r.x, r.y}, r.z);
      signalMeter("receiver_strength", dbm, ImVec2(ImGui::GetContentRegionAvail().x, 48.0f));
      if (app.document.project.hasEmitter) {
        const Source& e = app.document.project.selectedEmitter();
        const float d = std::sqrt((r.x - e.pos.x) * (r.x - e.pos.x) +
                                  (r.y - e.pos.y) * (r.y - e.pos.y) +
                                  (r.z - e.height) * (r.z - e.height));
        textTranslated("Direct delay: %.1f ns", propagationDelayNs(d));
      }
      ImGui::TextDisabled(
          "%s", translate(app.document.project.reflections ? "Average power / one bounce"
                                                           : "Direct-path estimate only"));
    }
  }
  endCard();
  if (app.selection.selectedOpening >= 0 &&
      app.selection.selectedOpening < int32_t(app.document.project.openings.size())) {
    ImGui::Separator();
    const int32_t i = app.selection.selectedOpening;
    wrappedText(
        translate(app.document.project.openings[std::size_t(i)].window ? "WINDOW" : "DOOR"));
    unitDragField(app, "Width / m", app.document.project.openings[std::size_t(i)].width, 0.02f,
                  0.1f, 5.0f, "%.2f");
    unitDragField(app, "Opening height / m", app.document.project.openings[std::size_t(i)].height,
                  0.02f, 0.1f, 5.0f, "%.2f");
    unitDragField(app, "Sill / m", app.document.project.openings[std::size_t(i)].bottom, 0.02f,
                  0.0f, 5.0f, "%.2f");
    unitDragField(app, "Along wall", app.document.project.openings[std::size_t(i)].center, 0.005f,
                  0.0f, 1.0f, "%.3f");
    openingOpenSwitch(app);
    if (actionButton("Delete opening")) deleteSelection(app);
  } else if (app.selection.selectedWall >= 0 &&
             app.selection.selectedWall < int32_t(app.document.project.walls.size())) {
    ImGui::Separator();
    wrappedText(translate("SELECTED WALL"));
    wallLengthField(app, app.document.project.walls[std::size_t(app.selection.selectedWall)]);
    if (app.selection.selectedWall >= 0 &&
        app.selection.selectedWall < int32_t(app.document.project.walls.size()))
      layerEditor(editingRecords(app), app.document.project.walls[std::size_t(app.selection.selectedWall)]);
    if (app.selection.selectedWall >= 0 &&
        app.selection.selectedWall < int32_t(app.document.project.walls.size()))
      advancedWallFields(app);
  }
  ImGui::Separator();
  ImGui::PopItemWidth();
}

void advancedWallFields(App& app) {
  const std::size_t i = std::size_t(app.selection.selectedWall);
  bool preserve = app.document.project.walls[i].continuousAssembly;
  if (toggleSwitch("Preserve assembly at overlaps", &preserve)) {
    beginEdit(app.document);
    app.document.project.walls[i].continuousAssembly = preserve;
    changed(app);
    commitEdit(app.document);
  }
  if (app.selection.selectedWall >= 0 && app.document.project.walls[i].continuousAssembly) {
    int priority = app.document.project.walls[i].assemblyPriority;
    ImGui::SetNextItemWidth(110.0f);
    if (ui::InputInt("Junction priority", &priority, 1)) {
      beginEdit(app.document);
      app.document.project.walls[i].assemblyPriority = std::clamp(priority, 1, 100);
      changed(app);
      commitEdit(app.document);
    }
    if (app.selection.revealJunctionPriority) ImGui::SetScrollHereY(0.3f);
    app.selection.revealJunctionPriority = false;
    helpNote("Layer priority at overlaps",
             "Continuous fields: higher priority keeps this assembly's layers and air gaps at "
             "overlaps. Equal priorities use the material ordering. Open apertures do not reserve "
             "space; PEC objects remain conductors. RF rays are unchanged.");
  }
  if (app.selection.selectedWall < 0 ||
      app.selection.selectedWall >= int32_t(app.document.project.walls.size()))
    return;
  const bool layered = !app.document.project.walls[i].layers.empty();
  {
    ui::Disabled off(layered);
    unitDragField(app, "Thickness / m", app.document.project.walls[i].thickness, 0.01f, 0.03f, 1.0f,
                  "%.2f");
  }
  unitDragField(app, "Wall height / m", app.document.project.walls[i].height, 0.02f, 0.2f, 10.0f,
                "%.2f");
  if (app.selection.selectedWall < 0 ||
      app.selection.selectedWall >= int32_t(app.document.project.walls.size()))
    return;
  wallMaterialCombo(app, layered ? "Shell appearance" : "Material");
  if (layered)
    helpNote("RF uses isotropic layers",
             "RF uses the isotropic layer stack, including air gaps and dispersion. Directional "
             "permittivity applies to the continuous field solver.");
  helpNote("Resize wall", "Drag endpoint circles to resize.");
  if (actionButton("Delete wall")) deleteSelection(app);
}

}  // namespace pelk
