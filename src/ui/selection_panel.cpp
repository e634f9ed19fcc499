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

#include "app/app_edit.hpp"
#include "app/app_plan_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/inspector_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/element_name.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/antenna_pattern.hpp"
#include "model/elements.hpp"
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

// Draws the properties of the selected element and writes edits back to the project.
// `selectionPanel` picks the quick fields for the selected kind, and its "Advanced settings"
// header leads to `advancedSelectionSettings`, which adds the emitter, receiver, opening and wall
// sections. Most fields edit a local copy, call `beginEdit`, store the value and call `changed`.
// Switches and combos mostly call `commitEdit` at once, while drag fields leave the edit pending.
// Commands and edits may change the project in mid-frame, so elements are fetched again and
// indices checked again between fields.
constexpr std::size_t kElementNameBytes = 241;
// Room for 80 bytes of text and the terminating zero, the same limit as in the scene selector's
// rename popup.
constexpr std::size_t kEmitterNameBytes = 81;

// The position in this list is the number stored in a wall's material, so reordering it would
// change what existing walls show.
constexpr std::array<const char*, 5> kMaterials{
    "Plasterboard (approx.)", "Brick (approx.)", "Concrete (approx.)", "Glass (approx.)",
    "Wood (approx.)"};
// The position is the number stored as an emitter's color.
constexpr std::array<const char*, 8> kColours{"Mint",   "Blue", "Orange", "Violet",
                                              "Gold",   "Pink", "Cyan",   "Lime"};
// The order must match EmitterView, because `emitterPanel` casts the chosen position straight to
// it.
constexpr std::array<const char*, 3> kSourceViews{"Selected source", "All source waves",
                                                  "Combined coverage"};

// A combo over untranslated item labels; true when one was chosen.
bool choiceCombo(const char* label, int32_t& value, std::span<const char* const> items) {
  // Clamping affects only what is displayed: a stored 9 in a list of five shows the last entry,
  // and `value` stays 9 until the user chooses something. The list must not be empty.
  int current = std::clamp(int(value), 0, int(items.size()) - 1);
  if (!ui::Combo(label, &current, items.data(), int(items.size()))) return false;
  value = current;
  return true;
}

}  // namespace

// Edits a copy, so the document is touched only on a frame where the field reports a change. It
// never commits, which lets the frames of one drag share a single pending edit.
void dragEditField(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage,
                   const char* label, float& value, float speed, float minimum, float maximum) {
  float shown = value;
  ImGui::SetNextItemWidth(-1.0f);
  if (!ui::DragFloat(label, &shown, speed, minimum, maximum, "%.2f",
                     ImGuiSliderFlags_AlwaysClamp))
    return;
  // Only the first change of a drag begins an edit. The following frames find it pending and go on
  // with it.
  if (!document.editPending) beginEdit(document);
  value = std::clamp(shown, minimum, maximum);
  changed(document, mainWindow, coverage);
}

void unitDragField(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage,
                   const char* label, float& value, float speed, float minimum, float maximum,
                   const char* format) {
  std::string shownLabel = label;
  float factor = 1.0f;
  // Both tests are needed. "Power / dBm" ends in m but has no " / m", so it stays unconverted,
  // while "Height / m" passes. The last letter is then known to be the m that is replaced.
  if (document.project.imperial && shownLabel.find(" / m") != std::string::npos &&
      shownLabel.back() == 'm') {
    shownLabel.replace(shownLabel.size() - 1, 1, "ft");
    factor = kFeetPerMetre;
  }
  // Speed and range are scaled by the same factor as the value, so a drag covers the same real
  // distance in both units: 3 m appears as about 9.84 ft and a 0.02 m step as about 0.066 ft.
  float shown = value * factor;
  if (!ui::DragFloat(shownLabel.c_str(), &shown, speed * factor, minimum * factor,
                     maximum * factor, format))
    return;
  // A typed value outside the range is left to the project rules that `changed` applies.
  if (!document.editPending) beginEdit(document);
  // Converted back before storing, so the project holds metres whichever unit is shown.
  value = shown / factor;
  changed(document, mainWindow, coverage);
}

// Changes the port directly and knows nothing of the document, so beginning and finishing an edit
// is left to the caller, who acts on the returned flag.
bool antennaPortEditor(const char* title, ImpedancePort& port) {
  const ui::IdScope scope(title);
  wrappedText(translate(title));
  bool edited = toggleSwitch("Calculate mismatch", &port.enabled);
  // The |= evaluates its right side even when `edited` is already true. With || the remaining
  // fields would vanish for the frame in which an earlier one changed.
  edited |= ui::DragFloat("Antenna resistance / ohm", &port.antennaResistance, 0.5f, 0.1f,
                          10000.0f, "%.2f");
  edited |= ui::DragFloat("Antenna reactance / ohm", &port.antennaReactance, 0.5f, -10000.0f,
                          10000.0f, "%.2f");
  edited |= ui::DragFloat("Radio resistance / ohm", &port.radioResistance, 0.5f, 0.1f, 10000.0f,
                          "%.2f");
  edited |= ui::DragFloat("Radio reactance / ohm", &port.radioReactance, 0.5f, -10000.0f,
                          10000.0f, "%.2f");
  // Computed after the fields, so the loss belongs to the values just entered and not to those of
  // the previous frame.
  wrappedText(formatTranslated("Mismatch loss %.2f dB", portMismatchLossDb(port)));
  return edited;
}

// Shows the distance between the wall's ends and asks for a resize: ends at (0, 0) and (3, 4) show
// 5.000 m or 16.404 ft. The resize may change the project, so callers check the selected wall
// again before using it.
void wallLengthField(const SelectionPanelRecords& r, const Wall& wall) {
  const float metres = std::hypot(wall.b.x - wall.a.x, wall.b.y - wall.a.y);
  float shown = r.document.project.imperial ? metres / kMetresPerFoot : metres;
  ImGui::SetNextItemWidth(120.0f);
  // The zero steps hide the plus and minus buttons. The command runs on Enter, so half-typed
  // lengths do not resize the wall.
  if (ui::InputFloat(r.document.project.imperial ? "Length / ft" : "Length / m", &shown, 0.0f,
                     0.0f, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue))
    r.commands.resizeWall(wall, r.document.project.imperial ? shown * kMetresPerFoot : shown);
}

void elementNameField(const SelectionPanelRecords& r, ElementKind kind, const std::string& id,
                      const std::string& name) {
  // Filled from the project on each frame. While the field is active ImGui works on its own copy
  // of the text, so refilling does not disturb typing.
  std::array<char, kElementNameBytes> buffer{};
  fillTextBuffer(buffer, name);
  ImGui::SetNextItemWidth(-1.0f);
  const std::string label = compactLabel("Name");
  // Reports each changed text, so the rename command runs while the user types and not only at the
  // end.
  if (ui::InputText(label.c_str(), buffer.data(), buffer.size()))
    r.commands.renameElement(kind, id, buffer.data());
}

void emitterPanel(const SelectionPanelRecords& r) {
  if (!r.document.project.hasEmitter) return;
  {
    // The choice is greyed out while the continuous field view is on.
    ui::Disabled field(r.viewSettings.field);
    wrappedText(translate("Source view"));
    ImGui::SetNextItemWidth(-1.0f);
    int32_t view = int32_t(r.document.project.emitterView);
    if (choiceCombo("##sourceView", view, kSourceViews)) {
      beginEdit(r.document);
      r.document.project.emitterView = EmitterView(view);
      // Isolating one emitter is switched off as soon as a view other than the selected source is
      // chosen.
      if (EmitterView(view) != EmitterView::activeOnly) r.viewSettings.isolate = false;
      changed(r.document, r.mainWindow, r.coverage);
      // A choice is complete in itself, so it is committed at once as its own edit.
      commitEdit(r.document);
    }
  }
  const std::string preview = shownElementName(r.document.project.selectedEmitter().name);
  if (ui::BeginComboAsShown("Emitter", preview.c_str())) {
    for (int32_t i = 0; i < r.document.project.emitterCount(); ++i) {
      // Emitter names may repeat, so the index keeps the ids of the entries distinct.
      const ui::IdScope scope{int(i)};
      const std::string name = shownElementName(r.document.project.emitter(i).name);
      if (ImGui::Selectable(name.c_str(), i == r.document.project.activeEmitter)) {
        beginEdit(r.document);
        r.document.project.activeEmitter = i;
        // Choosing an emitter here also selects it. The index selections are cleared first,
        // because `selectionPanel` tests furniture, walls and openings before the emitter and
        // would go on showing the old element.
        r.selection.selectedNote = r.selection.selectedOpening =
            r.selection.selectedFurniture = r.selection.selectedWall = -1;
        r.selection.selectedId = r.document.project.emitter(i).id;
        changed(r.document, r.mainWindow, r.coverage);
        commitEdit(r.document);
      }
      recordItem(name.c_str(), name);
    }
    ImGui::EndCombo();
  }
  // At the limit the left side is false, so the button is not drawn at all.
  if (r.document.project.emitterCount() < kMaxEmitters && actionButton("Add emitter"))
    r.commands.addEmitter();
  // The last emitter cannot be removed with this button.
  if (r.document.project.emitterCount() >= 2) {
    ImGui::SameLine();
    if (actionButton("Remove")) r.commands.removeEmitter();
  }
  // The commands above may have changed the emitters, so their presence is tested again before a
  // reference to the selected one is taken.
  if (!r.document.project.hasEmitter) return;
  Source& source = r.document.project.selectedEmitter();
  std::array<char, kEmitterNameBytes> name{};
  fillTextBuffer(name, shownElementName(source.name));
  if (ui::InputText("Name", name.data(), name.size())) {
    beginEdit(r.document);
    r.document.project.selectedEmitter().name = name.data();
    changed(r.document, r.mainWindow, r.coverage);
  }
  // Looks for another emitter whose local region lists this one among its source members. If
  // several do, the last one found is named.
  const Source* group = nullptr;
  for (int32_t i = 0; i < r.document.project.emitterCount(); ++i) {
    const Source& other = r.document.project.emitter(i);
    if (i == r.document.project.activeEmitter || !other.localRegion) continue;
    const auto& members = other.localRegion->sourceMembers;
    if (std::find(members.begin(), members.end(), source.id) != members.end()) group = &other;
  }
  if (group)
    wrappedText(formatTranslated("Grouped with %s. Detach the pattern to transmit independently.",
                                 shownElementName(group->name).c_str()));
  // Takes a pointer to the member, so one lambda serves both switches. It edits a copy and writes
  // it to the selected emitter inside a single committed edit.
  const auto flagSwitch = [&r](const char* label, bool Source::*flag) {
    bool value = r.document.project.selectedEmitter().*flag;
    if (!toggleSwitch(label, &value)) return;
    beginEdit(r.document);
    r.document.project.selectedEmitter().*flag = value;
    changed(r.document, r.mainWindow, r.coverage);
    commitEdit(r.document);
  };
  {
    // An emitter grouped with another cannot be switched on or off here. The text above tells the
    // user to detach the pattern first.
    ui::Disabled grouped(group != nullptr);
    flagSwitch("Transmitting", &Source::enabled);
  }
  ImGui::SameLine();
  flagSwitch("Visible", &Source::visible);
  int32_t colour = r.document.project.selectedEmitter().color;
  if (choiceCombo("Color", colour, kColours)) {
    beginEdit(r.document);
    r.document.project.selectedEmitter().color = colour;
    changed(r.document, r.mainWindow, r.coverage);
    commitEdit(r.document);
  }
  // The explanation follows what is on screen: the continuous field takes precedence, then the
  // combined view. The last text therefore also covers the view that shows all source waves.
  if (r.viewSettings.field) {
    helpNote("Colours: signed amplitude",
             "Continuous field uses enabled emitters, or Selected emitter only in LAYERS. Colors "
             "show signed amplitude.");
  } else if (r.document.project.emitterView == EmitterView::all) {
    helpNote("Combined average RF power",
             "Sum of enabled sources across their frequencies; not throughput or SINR.");
  } else {
    helpNote("Selected emitter coverage",
             "Coverage and path inspection use the selected emitter. Visibility affects "
             "animation only.");
  }
}

// Shows, in this order, a pending furniture placement, nothing more when nothing is selected,
// group actions for two or more elements, or the fields of one element.
void selectionPanel(const SelectionPanelRecords& r) {
  const ui::IdScope scope("selection_panel");
  // Closes a card left open by the content above, so the selection does not become part of it.
  endCard();
  if (catalogObjectPending(r.plan)) {
    wrappedText(translate("Click to place furniture"));
    // -1 means that no catalogue object is waiting to be placed.
    if (actionButton("Cancel")) r.plan.armedObjectKind = -1;
  }
  const std::string selected = selectedElementId(r.selection, r.document.project);
  if (selected.empty() && r.selection.multiSelection.size() < 2) {
    // `selected` is empty here. Storing it makes a later selection of the same element count as
    // new, so the panel scrolls to the top again.
    r.inspector.lastPanelSelection = selected;
    return;
  }
  // Scrolls only when the selection changed. Doing so on each frame would make scrolling by hand
  // impossible.
  if (selected != r.inspector.lastPanelSelection) ImGui::SetScrollY(0.0f);
  r.inspector.lastPanelSelection = selected;
  ImGui::Separator();
  ImGui::TextDisabled("%s", translate("Selection"));
  if (r.selection.multiSelection.size() >= 2) {
    wrappedText(formatTranslated("%zu selected", r.selection.multiSelection.size()));
    if (actionButton("Focus on selection")) r.commands.focusSelection();
    if (actionButton("Duplicate")) r.commands.editSelection(SelectionEditMode::duplicate);
    ImGui::SameLine();
    if (actionButton("Delete")) r.commands.editSelection(SelectionEditMode::remove);
    ImGui::Separator();
    // A group has no common property fields, so the panel ends with its actions.
    return;
  }
  r.inspector.openEmitterSection = r.inspector.openReceiverSection =
      r.inspector.openFurnitureSection = false;
  // cardSectionMode is shared beyond this function, so it is saved, switched off for these fields
  // and restored below. A return added in between would leave it off for what is drawn next.
  const bool savedCards = cardSectionMode;
  cardSectionMode = false;
  {
    ui::StyleVars vars;
    vars.push(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 4.0f))
        .push(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 5.0f));
    // Emitter and receiver are recognised by the selected id, while furniture, walls and openings
    // are recognised by an index that must lie within the current list.
    const bool emitterSelected =
        r.document.project.hasEmitter && selected == r.document.project.selectedEmitter().id;
    const bool receiverSelected =
        r.document.project.hasReceiver && selected == r.document.project.currentReceiver.id;
    const bool furnitureSelected =
        r.selection.selectedFurniture >= 0 &&
        r.selection.selectedFurniture < int32_t(r.document.project.furniture.size());
    if (furnitureSelected) {
      furnitureEditor({.document = r.document,
                       .selection = r.selection,
                       .plan = r.plan,
                       .furnitureEditing = r.furnitureEditing,
                       .mainWindow = r.mainWindow,
                       .coverage = r.coverage});
    } else if (r.selection.selectedWall >= 0 &&
               r.selection.selectedWall < int32_t(r.document.project.walls.size())) {
      wallQuickFields(r, r.document.project.walls[std::size_t(r.selection.selectedWall)]);
    } else if (r.selection.selectedOpening >= 0 &&
               r.selection.selectedOpening < int32_t(r.document.project.openings.size())) {
      Opening& opening = r.document.project.openings[std::size_t(r.selection.selectedOpening)];
      wrappedText(translate(opening.window ? "WINDOW" : "DOOR"));
      dragEditField(r.document, r.mainWindow, r.coverage, "Width / m", opening.width, 0.02f, 0.1f,
                    5.0f);
      // The opening is looked up again by index for each further field, so none of them depends on
      // a reference taken before the previous field's edit.
      dragEditField(r.document, r.mainWindow, r.coverage, "Opening height / m",
                    r.document.project.openings[std::size_t(r.selection.selectedOpening)].height,
                    0.02f, 0.1f, 5.0f);
      openingOpenSwitch(r);
      openingOrientationControls(
          r.document, r.mainWindow, r.coverage,
          r.document.project.openings[std::size_t(r.selection.selectedOpening)]);
    } else if (emitterSelected) {
      const Source& source = r.document.project.selectedEmitter();
      elementNameField(r, ElementKind::emitter, source.id, shownElementName(source.name));
      dragEditField(r.document, r.mainWindow, r.coverage, "Height / m",
                    r.document.project.selectedEmitter().height, 0.02f, 0.1f, 10.0f);
      dragEditField(r.document, r.mainWindow, r.coverage, "Power / dBm",
                    r.document.project.selectedEmitter().power, 0.2f, -150.0f, 40.0f);
      // An emitter with a captured radiation pattern keeps its frequency, so the field is shown
      // but cannot be changed. The guard lasts to the end of this branch and covers the frequency
      // alone.
      ui::Disabled pattern(r.document.project.selectedEmitter().radiationPattern != nullptr);
      dragEditField(r.document, r.mainWindow, r.coverage, "GHz",
                    r.document.project.selectedEmitter().frequency, 0.05f, 0.7f, 7.0f);
    } else if (receiverSelected) {
      const Receiver& receiver = r.document.project.currentReceiver;
      elementNameField(r, ElementKind::receiver, receiver.id, shownElementName(receiver.name));
      // The receiver's z is its height, so this is the same value that the advanced section calls
      // "Slice height / m".
      dragEditField(r.document, r.mainWindow, r.coverage, "Height / m",
                    r.document.project.currentReceiver.position.z, 0.02f, 0.1f, 10.0f);
      if (actionButton("Reception dashboard")) r.reception.receptionOpen = true;
    }
    // A request to reveal the junction priority opens the header by force, since the field lies
    // inside it. `advancedWallFields` clears the request once the field has been drawn.
    if (r.selection.revealJunctionPriority) ImGui::SetNextItemOpen(true);
    // Furniture has its whole editor above and gets no advanced header.
    if (!furnitureSelected && ui::CollapsingHeader("Advanced settings"))
      advancedSelectionSettings(r);
    if (actionButton("Delete")) r.commands.deleteSelection();
    cardSectionMode = savedCards;
    if (actionButton("Focus on selection")) r.commands.focusSelection();
  }
  ImGui::Separator();
}

// `shown` refers into the project's wall list and is used for the length field only. After that
// the wall is reached through the saved index, because the resize may have changed the list.
void wallQuickFields(const SelectionPanelRecords& r, const Wall& shown) {
  const int32_t index = r.selection.selectedWall;
  wrappedText(translate("SELECTED WALL"));
  wallLengthField(r, shown);
  if (index < 0 || index >= int32_t(r.document.project.walls.size()))
    return;  // the resize refused a plan
  wallMaterialCombo(r, "Material");
  {
    // Thickness can be edited only while the wall has no layers.
    ui::Disabled layered(!r.document.project.walls[std::size_t(index)].layers.empty());
    dragEditField(r.document, r.mainWindow, r.coverage, "Thickness / m",
                  r.document.project.walls[std::size_t(index)].thickness, 0.01f, 0.03f, 1.0f);
  }
  dragEditField(r.document, r.mainWindow, r.coverage, "Wall height / m",
                r.document.project.walls[std::size_t(index)].height, 0.02f, 0.2f, 10.0f);
}

// Needs a valid selectedWall, which the callers check. The title is a parameter because a layered
// wall uses the same combo for its shell appearance.
void wallMaterialCombo(const SelectionPanelRecords& r, const char* title) {
  Wall& wall = r.document.project.walls[std::size_t(r.selection.selectedWall)];
  ImGui::SetNextItemWidth(-1.0f);
  // The combo works on a copy, so the project keeps its old material until the edit has begun.
  int32_t material = wall.material;
  if (choiceCombo(title, material, kMaterials)) {
    if (!r.document.editPending) beginEdit(r.document);
    r.document.project.walls[std::size_t(r.selection.selectedWall)].material = material;
    changed(r.document, r.mainWindow, r.coverage);
  }
}

// Indexes the list without a check, so it may be called only while an opening is selected.
void openingOpenSwitch(const SelectionPanelRecords& r) {
  bool open = r.document.project.openings[std::size_t(r.selection.selectedOpening)].open;
  if (!toggleSwitch("Open (air passage)", &open)) return;
  if (!r.document.editPending) beginEdit(r.document);
  r.document.project.openings[std::size_t(r.selection.selectedOpening)].open = open;
  changed(r.document, r.mainWindow, r.coverage);
}

// Takes the id, kind and flags from `opening` before drawing the switches that use them. An edit
// then finds its target by id, so the second switch does not rely on the reference after the first
// one changed the project.
void openingOrientationControls(DocumentState& document, MainWindowState& mainWindow,
                                CoverageState& coverage, Opening& opening) {
  const ui::IdScope scope("opening_orientation");
  const std::string id = opening.id;
  const auto flagSwitch = [&document, &mainWindow, &coverage, &id](const char* label,
                                                                  bool Opening::*flag, bool value) {
    // `value` is the lambda's own copy. The switch flips it, and the loop writes it to the opening
    // with the saved id.
    if (!toggleSwitch(label, &value)) return;
    beginEdit(document);
    for (Opening& o : document.project.openings)
      if (o.id == id) o.*flag = value;
    changed(document, mainWindow, coverage);
    commitEdit(document);
  };
  const bool window = opening.window;
  const bool reverse = opening.reverseSwing;
  // One flag under two names: for a window it turns the direction, for a door it puts the hinge on
  // the right. Only doors get the swing switch.
  flagSwitch(window ? "Flip direction" : "Hinge on right", &Opening::flip, opening.flip);
  if (!window) flagSwitch("Reverse swing (in/out)", &Opening::reverseSwing, reverse);
}

// Emitter and receiver sections come first, then those of the selected opening or wall. Indices
// are tested again after steps that can change the project.
void advancedSelectionSettings(const SelectionPanelRecords& r) {
  const ui::IdScope scope("selection_advanced");
  const std::string selected = selectedElementId(r.selection, r.document.project);
  // True only on the first draw after the selection changed. A section is therefore forced open
  // once, and the user can close it afterwards.
  const bool fresh = selected != r.inspector.lastAdvancedSelection;
  r.inspector.lastAdvancedSelection = selected;
  const bool emitterSelected =
      r.document.project.hasEmitter && selected == r.document.project.selectedEmitter().id;
  const bool receiverSelected =
      r.document.project.hasReceiver && selected == r.document.project.currentReceiver.id;
  // Stays in force for the whole function and is paired with the PopItemWidth at the end, so there
  // must be no early return in between.
  ImGui::PushItemWidth(112.0f);
  if (fresh && emitterSelected) ImGui::SetNextItemOpen(true);
  // The section appears for a selected emitter, or for whatever is selected while the inspector
  // stands on tab 1. The receiver section does the same with tab 2.
  if (r.document.project.hasEmitter && (r.inspector.inspectorTab == 1 || emitterSelected) &&
      sectionHeader("EMITTER")) {
    emitterPanel(r);
    // The panel just drawn can remove emitters, so `selectedEmitter` is not called again before
    // this test.
    if (r.document.project.hasEmitter) {
      {
        ui::Disabled pattern(r.document.project.selectedEmitter().radiationPattern != nullptr);
        unitDragField(r.document, r.mainWindow, r.coverage, "GHz",
                      r.document.project.selectedEmitter().frequency, 0.05f, 0.7f, 7.0f, "%.2f");
      }
      unitDragField(r.document, r.mainWindow, r.coverage, "Power / dBm",
                    r.document.project.selectedEmitter().power, 0.2f, -150.0f, 40.0f, "%.1f");
      // Of the three fields only this label contains " / m", so in an imperial project it is shown
      // in feet while frequency and power stay as they are.
      unitDragField(r.document, r.mainWindow, r.coverage, "Height / m",
                    r.document.project.selectedEmitter().height, 0.05f, 0.1f, 10.0f, "%.2f");
      const Source& source = r.document.project.selectedEmitter();
      {
        ui::Disabled dim(true);
        wrappedText(translate(source.radiationPattern ? "Captured pattern / RF feed power"
                              : r.document.project.polarizedAntennas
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
  if (r.document.project.hasReceiver && (r.inspector.inspectorTab == 2 || receiverSelected) &&
      sectionHeader("RECEIVER")) {
    receiverInspector(r);
    // Tested again because `receiverInspector` may have changed the project.
    if (r.document.project.hasReceiver) {
      Receiver& receiver = r.document.project.currentReceiver;
      unitDragField(r.document, r.mainWindow, r.coverage, "Slice height / m", receiver.position.z,
                    0.05f, 0.1f, 10.0f, "%.2f");
      // Read after the height field, so the power and the delay below belong to the height just
      // set.
      const glm::vec3 at = r.document.project.currentReceiver.position;
      const float dbm = combinedReceivedPower(r.document.project, {at.x, at.y}, at.z);
      signalMeter("receiver_strength", dbm, ImVec2(ImGui::GetContentRegionAvail().x, 48.0f));
      if (r.document.project.hasEmitter) {
        const Source& e = r.document.project.selectedEmitter();
        // Straight distance in three dimensions, with the emitter's height as its third
        // coordinate. An emitter at (0, 0) and a receiver at (3, 4), both 2 m high, are 5 m apart,
        // which light covers in about 16.7 ns.
        const float d = std::sqrt((at.x - e.pos.x) * (at.x - e.pos.x) +
                                  (at.y - e.pos.y) * (at.y - e.pos.y) +
                                  (at.z - e.height) * (at.z - e.height));
        textTranslated("Direct delay: %.1f ns", propagationDelayNs(d));
      }
      ImGui::TextDisabled(
          "%s", translate(r.document.project.reflections ? "Average power / one bounce"
                                                           : "Direct-path estimate only"));
    }
  }
  // Ends the card of the last section above, so the opening and wall fields stand outside it.
  endCard();
  if (r.selection.selectedOpening >= 0 &&
      r.selection.selectedOpening < int32_t(r.document.project.openings.size())) {
    ImGui::Separator();
    const int32_t i = r.selection.selectedOpening;
    wrappedText(
        translate(r.document.project.openings[std::size_t(i)].window ? "WINDOW" : "DOOR"));
    unitDragField(r.document, r.mainWindow, r.coverage, "Width / m",
                  r.document.project.openings[std::size_t(i)].width, 0.02f, 0.1f, 5.0f, "%.2f");
    unitDragField(r.document, r.mainWindow, r.coverage, "Opening height / m",
                  r.document.project.openings[std::size_t(i)].height, 0.02f, 0.1f, 5.0f, "%.2f");
    unitDragField(r.document, r.mainWindow, r.coverage, "Sill / m",
                  r.document.project.openings[std::size_t(i)].bottom, 0.02f, 0.0f, 5.0f, "%.2f");
    // Runs from 0 to 1 instead of in metres. The label has no " / m", so an imperial project shows
    // the same number.
    unitDragField(r.document, r.mainWindow, r.coverage, "Along wall",
                  r.document.project.openings[std::size_t(i)].center, 0.005f, 0.0f, 1.0f, "%.3f");
    openingOpenSwitch(r);
    if (actionButton("Delete opening")) r.commands.deleteSelection();
  } else if (r.selection.selectedWall >= 0 &&
             r.selection.selectedWall < int32_t(r.document.project.walls.size())) {
    ImGui::Separator();
    wrappedText(translate("SELECTED WALL"));
    wallLengthField(r, r.document.project.walls[std::size_t(r.selection.selectedWall)]);
    // The length field may have resized the wall and changed the list, so the index is tested
    // before the layer editor gets a reference. The same test follows the layer editor for the
    // same reason.
    if (r.selection.selectedWall >= 0 &&
        r.selection.selectedWall < int32_t(r.document.project.walls.size()))
      layerEditor(r.document, r.mainWindow, r.coverage, r.viewSettings, r.renderer,
                  r.document.project.walls[std::size_t(r.selection.selectedWall)]);
    if (r.selection.selectedWall >= 0 &&
        r.selection.selectedWall < int32_t(r.document.project.walls.size()))
      advancedWallFields(r);
  }
  ImGui::Separator();
  ImGui::PopItemWidth();
}

// Expects a valid selected wall on entry. The index is taken once, and its validity is tested
// again before the fields that follow the assembly settings.
void advancedWallFields(const SelectionPanelRecords& r) {
  const std::size_t i = std::size_t(r.selection.selectedWall);
  bool preserve = r.document.project.walls[i].continuousAssembly;
  if (toggleSwitch("Preserve assembly at overlaps", &preserve)) {
    beginEdit(r.document);
    r.document.project.walls[i].continuousAssembly = preserve;
    changed(r.document, r.mainWindow, r.coverage);
    commitEdit(r.document);
  }
  // The priority matters only to a wall that preserves its assembly, so the field is hidden for
  // the others.
  if (r.selection.selectedWall >= 0 && r.document.project.walls[i].continuousAssembly) {
    int priority = r.document.project.walls[i].assemblyPriority;
    ImGui::SetNextItemWidth(110.0f);
    if (ui::InputInt("Junction priority", &priority, 1)) {
      beginEdit(r.document);
      // The stored priority stays within 1 to 100: typing 250 stores 100 and typing 0 stores 1.
      r.document.project.walls[i].assemblyPriority = std::clamp(priority, 1, 100);
      changed(r.document, r.mainWindow, r.coverage);
      commitEdit(r.document);
    }
    // Scrolls so that the field just drawn lies about a third of the way down. The request is
    // cleared right after, so this happens once.
    if (r.selection.revealJunctionPriority) ImGui::SetScrollHereY(0.3f);
    r.selection.revealJunctionPriority = false;
    helpNote("Layer priority at overlaps",
             "Continuous fields: higher priority keeps this assembly's layers and air gaps at "
             "overlaps. Equal priorities use the material ordering. Open apertures do not reserve "
             "space; PEC objects remain conductors. RF rays are unchanged.");
  }
  if (r.selection.selectedWall < 0 ||
      r.selection.selectedWall >= int32_t(r.document.project.walls.size()))
    return;
  // Read once for the thickness field, the combo's title and the help note, so the three agree
  // within a frame.
  const bool layered = !r.document.project.walls[i].layers.empty();
  {
    ui::Disabled off(layered);
    unitDragField(r.document, r.mainWindow, r.coverage, "Thickness / m",
                  r.document.project.walls[i].thickness, 0.01f, 0.03f, 1.0f, "%.2f");
  }
  unitDragField(r.document, r.mainWindow, r.coverage, "Wall height / m",
                r.document.project.walls[i].height, 0.02f, 0.2f, 10.0f, "%.2f");
  if (r.selection.selectedWall < 0 ||
      r.selection.selectedWall >= int32_t(r.document.project.walls.size()))
    return;
  wallMaterialCombo(r, layered ? "Shell appearance" : "Material");
  if (layered)
    helpNote("RF uses isotropic layers",
             "RF uses the isotropic layer stack, including air gaps and dispersion. Directional "
             "permittivity applies to the continuous field solver.");
  helpNote("Resize wall", "Drag endpoint circles to resize.");
  if (actionButton("Delete wall")) r.commands.deleteSelection();
}

}  // namespace pelk
