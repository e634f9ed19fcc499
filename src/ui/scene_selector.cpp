// The "Scene selector": every element as a tree grouped by room, with selection, focus, locks,
// renames, duplicates and deletes of elements and whole rooms.
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app_selection.hpp"
#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_state.hpp"
#include "i18n/element_name.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "model/selection_edit.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// Draws the window's tree from the plan geometry: a node per room, then one for shared walls and
// one for elements outside rooms, then notes and dimensions as plain rows. Clicks and locks go to
// the commands while a row is drawn, but duplicates, deletes and popup requests are gathered in
// SceneSelectorActions. After the rows, `sceneSelector` turns the popup requests into flags in the
// selector state, draws both popups and calls `carryOut` last. Wall rooms must be worked out
// before the first node, as the nodes filter their rows by them.
constexpr const char* kTitle = "Scene selector";
constexpr const char* kDeleteRoom = "Delete room and contents";
constexpr const char* kRenamePopup = "rename-scene-item";
// Both group numbers are negative, so they can travel in the same index parameter as real rooms,
// which count from 0. `sceneRoomNode` offers room actions from 0 upwards, so neither group can be
// renamed, duplicated or deleted as a room.
constexpr int32_t kSharedWalls = -2;
constexpr int32_t kOutsideRooms = -1;

// Requests collected while the tree is drawn, carried out after it.
struct SceneSelectorActions {
  std::optional<SelectionEditMode> selectionAction;  // on the multi-selection
  // For this and the other kind and room numbers -1 means no request, since valid kinds and room
  // indices start at 0. `carryOut` tests for >= 0.
  int32_t duplicateKind = -1;
  std::string duplicateId;
  int32_t deleteKind = -1;
  std::string deleteId;
  int32_t duplicateRoom = -1;
  bool deleteRoomDialog = false;
  bool renamePopup = false;
};

// What every row of one draw needs: the plan analysis and where each wall stands.
struct SceneTree {
  const SceneSelectorRecords& r;
  const PlanGeometry& geometry;
  // Runs parallel to project.walls: entry i belongs to wall i. It is filled in `sceneSelector`
  // after construction and before the first node is drawn.
  std::vector<int32_t> wallRooms;  // PlanGeometry::wallRoom per wall
  SceneSelectorActions actions;

  // The room a point lies in; nothing is in a room without rooms.
  int32_t roomOf(PlanPoint p) const { return geometry.roomAt(p); }
  // An opening has no room of its own and is listed where its wall is. An id that matches no wall
  // counts as outside the rooms.
  int32_t wallRoomOf(const std::string& wallId) const {
    const auto& walls = r.document.project.walls;
    for (std::size_t i = 0; i < walls.size(); ++i)
      if (walls[i].id == wallId) return wallRooms[i];
    return kOutsideRooms;
  }
};

// Furniture is placed by its corner, so the centre decides which room lists it: a corner at (1, 2)
// with size (2, 1) gives (2, 2.5). An object that straddles two rooms therefore appears once.
PlanPoint furnitureCentre(const FurnitureObject& object) {
  return {object.pos.x + object.size.x * 0.5f, object.pos.y + object.size.y * 0.5f};
}

// The category picks the accent colour of the row's text. Walls and openings take the default
// branch.
const char* rowCategory(ElementKind kind) {
  switch (kind) {
    case ElementKind::emitter: return "EMITTER";
    case ElementKind::receiver: return "RECEIVER";
    case ElementKind::furniture: return "FURNITURE / OBSTACLES";
    case ElementKind::note:
    case ElementKind::dimension: return "GRID";
    default: return "LAYERS";
  }
}

bool nameable(ElementKind kind) {
  return kind == ElementKind::furniture || kind == ElementKind::emitter ||
         kind == ElementKind::receiver;
}

// The name the rename field starts from: an emitter's or a receiver's as it is shown.
std::string nameToRename(Project& project, ElementKind kind, const std::string& id) {
  // No name found gives an empty string, so the field starts blank and cannot be confirmed until
  // something is typed.
  const std::string* name = findElementName(project, kind, id);
  if (!name) return {};
  return kind == ElementKind::furniture ? *name : shownElementName(*name);
}

// Only fills the selector state and sets a flag. The popup is opened later by `sceneSelector`,
// because ImGui ties a popup's id to the id stack, and here the row's own scope is still on it.
void requestElementRename(const SceneSelectorRecords& r, SceneSelectorActions& actions,
                          ElementKind kind, const std::string& id) {
  fillTextBuffer(r.selector.renameBuffer, nameToRename(r.document.project, kind, id));
  r.selector.renameKind = int32_t(kind);
  r.selector.renameId = id;
  r.selector.renameFocusRequested = true;
  actions.renamePopup = true;
}

// A room is remembered by its label point instead of its index, so the room is looked up again
// when the new name is confirmed. Kind -1 marks the request as a room's.
void requestRoomRename(const SceneSelectorRecords& r, SceneSelectorActions& actions,
                       const std::string& title, PlanPoint label) {
  fillTextBuffer(r.selector.renameBuffer, title);
  r.selector.renameKind = -1;
  r.selector.renameId.clear();
  r.selector.renameRoomPoint = label;
  r.selector.renameFocusRequested = true;
  actions.renamePopup = true;
}

// An empty list counts as not locked. Without the first test all_of would be true for it, and a
// room with no elements would offer to unlock.
bool allLocked(const SceneSelectorRecords& r, const std::vector<ElementRef>& elements) {
  return !elements.empty() &&
         std::all_of(elements.begin(), elements.end(),
                     [&](const ElementRef& e) { return isLocked(r.document, e.id); });
}

// The untranslated label is the key for the recorded item, so the record does not depend on the
// language.
bool menuItem(const char* label, bool enabled = true) {
  const bool chosen = ImGui::MenuItem(translateLabel(label), nullptr, false, enabled);
  recordItem(label, translate(label));
  return chosen;
}

// Draws one row and its context menu. `index` is the element's position in its own list and is
// passed on with a click, while the id serves for selection, locks, renames and the deferred
// actions.
void sceneElementRow(SceneTree& tree, ElementKind kind, int32_t index, const std::string& id,
                     const std::string& label) {
  const SceneSelectorRecords& r = tree.r;
  SceneSelectorActions& actions = tree.actions;
  // Rows are noted in drawing order, and a closed node contributes none, so the list holds the
  // rows as they appear in the tree.
  r.selector.selectorRows.push_back({kind, id});
  ui::IdScope scope(id.c_str());
  ui::StyleColors colour(ImGuiCol_Text, sectionAccent(rowCategory(kind)));
  // A row is highlighted when it is in the multi-selection or is the single selected element.
  const bool selected =
      isSelected(r.selection, id) || selectedElementId(r.selection, r.document.project) == id;
  std::string shown = label;
  if (isLocked(r.document, id)) shown += std::string("  [") + translate("Locked") + "]";
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  // ImGui takes the id from "###" onwards, so the row keeps its identity when the lock suffix or
  // the language changes the text. The id scope above tells the rows apart.
  const std::string text = shown + "###element";
  if (ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
    r.commands.click({kind, id}, index);
  }
  recordItem("###element", shown);
  // A point a little inside the row, measured from its top left corner: a row at (100, 200) stores
  // (145, 208).
  r.selector.selectorRowPoints[id] = glm::vec2(corner.x + 45.0f, corner.y + 8.0f);
  if (nameable(kind) && ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0))
    requestElementRename(r, actions, kind, id);
  // Kinds after receiver are notes and dimensions, which get a row but no context menu.
  if (kind > ElementKind::receiver) return;
  // The menu attaches to the last ImGui item, so no other item may be drawn between the Selectable
  // and this call.
  if (!ImGui::BeginPopupContextItem("element-actions")) return;
  // The menu works on the whole multi-selection only when this row belongs to it. A right click on
  // a row outside it works on that row alone.
  const bool group = r.selection.multiSelection.size() > 1 && isSelected(r.selection, id);
  const std::vector<ElementRef> worked =
      group ? r.selection.multiSelection : std::vector<ElementRef>{{kind, id}};
  const bool locked = allLocked(r, worked);
  // One entry serves both ways: with two of three elements locked it reads "Lock position" and
  // locks all three, and with all three locked it unlocks them.
  if (menuItem(locked ? "Unlock position" : "Lock position"))
    r.commands.setLocked(worked, !locked);
  if (group) {
    if (menuItem("Duplicate selection")) actions.selectionAction = SelectionEditMode::duplicate;
    if (menuItem("Delete selection")) actions.selectionAction = SelectionEditMode::remove;
  } else {
    if (nameable(kind) && menuItem("Rename")) requestElementRename(r, actions, kind, id);
    // The entry is greyed out when the project takes no more elements of this kind.
    if (menuItem("Duplicate", canAddElement(r.document.project, kind))) {
      actions.duplicateKind = int32_t(kind);
      actions.duplicateId = id;
    }
    if (menuItem("Delete")) {
      actions.deleteKind = int32_t(kind);
      actions.deleteId = id;
    }
  }
  ImGui::EndPopup();
}

// Must directly follow the room's tree node, because the hover test and the context menu both
// refer to the last item. `index` has to be a real room, since it indexes the geometry's rooms
// unchecked.
void roomActions(SceneTree& tree, int32_t index, const std::string& title) {
  const SceneSelectorRecords& r = tree.r;
  const PlanRoom& room = tree.geometry.rooms[std::size_t(index)];
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0))
    requestRoomRename(r, tree.actions, title, room.label);
  if (!ImGui::BeginPopupContextItem("room-actions")) return;
  // Collected only while the menu is open. The list feeds both the lock state and the lock
  // command, so the label and the action cover the same elements.
  const std::vector<ElementRef> elements =
      roomElements(r.document.project, tree.geometry, index, true);
  const bool locked = allLocked(r, elements);
  if (menuItem(locked ? "Unlock room and contents" : "Lock room and contents"))
    r.commands.setLocked(elements, !locked);
  if (menuItem("Rename room")) requestRoomRename(r, tree.actions, title, room.label);
  if (menuItem("Duplicate room and contents")) tree.actions.duplicateRoom = index;
  // The && order matters: the room is selected only after the entry was chosen, and the dialog is
  // requested only if that selection succeeds. The dialog then reads what `selectRoom` left in
  // roomSelection.
  if (menuItem(kDeleteRoom) && selectRoom(r.selection.roomSelection, r.document.planGeometry,
                                          r.document.project, index, translate))
    tree.actions.deleteRoomDialog = true;
  ImGui::EndPopup();
}

// `index` is a room index or one of the two negative group numbers. Each list is filtered by
// comparing an element's room with it, so an element for which `roomAt` gives -1 lands in the
// outside group.
void sceneRoomNode(SceneTree& tree, int32_t index, const std::string& title) {
  const SceneSelectorRecords& r = tree.r;
  const Project& project = r.document.project;
  ui::IdScope scope(index);
  // With OpenOnArrow a click on the title does not fold the node, which leaves the double click
  // free for renaming.
  const bool open = ImGui::TreeNodeEx("##room", ImGuiTreeNodeFlags_DefaultOpen |
                                                    ImGuiTreeNodeFlags_OpenOnArrow,
                                      "%s", title.c_str());
  recordItem("##room", title);
  if (index >= 0) roomActions(tree, index, title);
  // A closed node pushed nothing onto ImGui's tree stack, so it must return before the TreePop at
  // the end.
  if (!open) return;
  // Rows from a copy: an action in a context menu may change the project.
  const Project shown = project;
  // The numbers in the names are positions in the whole project, not in the room: a room holding
  // the first and fourth walls lists "Wall 1" and "Wall 4".
  for (std::size_t i = 0; i < shown.walls.size(); ++i)
    if (tree.wallRooms[i] == index)
      sceneElementRow(tree, ElementKind::wall, int32_t(i), shown.walls[i].id,
                      translate("Wall ") + std::to_string(i + 1));
  for (std::size_t i = 0; i < shown.openings.size(); ++i) {
    const Opening& opening = shown.openings[i];
    if (tree.wallRoomOf(opening.wall) != index) continue;
    sceneElementRow(tree, ElementKind::opening, int32_t(i), opening.id,
                    translate(opening.window ? "Window " : "Door ") + std::to_string(i + 1));
  }
  // Walls alone make up the shared group.
  if (index != kSharedWalls) {
    for (std::size_t i = 0; i < shown.furniture.size(); ++i) {
      const FurnitureObject& object = shown.furniture[i];
      if (tree.roomOf(furnitureCentre(object)) != index) continue;
      sceneElementRow(tree, ElementKind::furniture, int32_t(i), object.id,
                      object.name.empty() ? translate("Obstacle ") + std::to_string(i + 1)
                                          : object.name);
    }
    // The has-flag is tested first, so a project without an emitter lists none whatever the count
    // says. The receivers below follow the same rule.
    if (shown.hasEmitter)
      for (int32_t i = 0; i < shown.emitterCount(); ++i) {
        const Source& emitter = shown.emitter(i);
        if (tree.roomOf(emitter.pos) != index) continue;
        sceneElementRow(tree, ElementKind::emitter, i, emitter.id,
                        translate("Emitter: ") + (emitter.name.empty()
                                                      ? std::to_string(i + 1)
                                                      : shownElementName(emitter.name)));
      }
    if (shown.hasReceiver)
      for (int32_t i = 0; i < shown.receiverCount(); ++i) {
        const Receiver& receiver = shown.receiver(i);
        if (tree.roomOf({receiver.position.x, receiver.position.y}) != index) continue;
        sceneElementRow(tree, ElementKind::receiver, i, receiver.id,
                        translate("Receiver") + std::string(": ") +
                            shownElementName(receiver.name));
      }
  }
  ImGui::TreePop();
}

// Decides whether the outside group is drawn at all. It tests rooms the same way as
// `sceneRoomNode`, and the two must agree or the group could appear empty or be left out.
bool anythingOutside(const SceneTree& tree) {
  const Project& project = tree.r.document.project;
  if (std::find(tree.wallRooms.begin(), tree.wallRooms.end(), kOutsideRooms) !=
      tree.wallRooms.end())
    return true;
  for (const FurnitureObject& object : project.furniture)
    if (tree.roomOf(furnitureCentre(object)) < 0) return true;
  if (project.hasEmitter)
    for (int32_t i = 0; i < project.emitterCount(); ++i)
      if (tree.roomOf(project.emitter(i).pos) < 0) return true;
  if (project.hasReceiver)
    for (int32_t i = 0; i < project.receiverCount(); ++i) {
      const glm::vec3& p = project.receiver(i).position;
      if (tree.roomOf({p.x, p.y}) < 0) return true;
    }
  return false;
}

bool emptyScene(const Project& project) {
  return project.walls.empty() && project.furniture.empty() && !project.hasEmitter &&
         !project.hasReceiver && project.notes.empty() && project.dimensions.empty();
}

// Runs each frame the window is drawn. The first part turns a request into an open popup once, and
// the rest draws the modal for as long as it stays open.
void deleteRoomDialog(const SceneSelectorRecords& r) {
  if (r.selector.deleteRoomRequested) {
    ui::OpenPopup(kDeleteRoom);
    r.selector.deleteRoomRequested = false;
  }
  popupWidth(kDeleteRoom);
  if (!ImGui::BeginPopupModal(translateLabel(kDeleteRoom), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize))
    return;
  RoomSelection& room = r.selection.roomSelection;
  ImGui::TextUnformatted(room.label.c_str());
  // One counter per element kind, indexed by the enum value. The lines below rely on the order
  // wall, opening, furniture, emitter, receiver, then the two annotation kinds, so a new kind
  // needs a larger array.
  std::array<int, 7> counts{};
  for (const ElementRef& e : room.elements) ++counts[std::size_t(e.kind)];
  const auto count = [](const char* format, int n) {
    const std::string line = formatTranslated(format, n);
    ImGui::TextUnformatted(line.c_str());
    recordItem(format, line);
  };
  count("Walls: %d", counts[0]);
  count("Doors and windows: %d", counts[1]);
  count("Furniture: %d", counts[2]);
  count("Emitters: %d", counts[3]);
  count("Receivers: %d", counts[4]);
  count("Labels and dimensions: %d", counts[5] + counts[6]);
  ImGui::Separator();
  wrappedText(translate("Shared walls and their openings will be kept."));
  wrappedText(translate("Undo restores everything in one step."));
  if (actionButton("Cancel")) {
    // Cancelling drops the collected elements and the snapshot, so no prepared room deletion stays
    // behind.
    room.elements.clear();
    room.snapshot.reset();
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (iconButton(kDeleteRoom, actionIcon(kDeleteRoom))) {
    r.commands.deleteSelectedRoom();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Serves rooms and elements, told apart by the sign of renameKind. The popup id is the same for
// both, and only the title and the command differ.
void renamePopup(const SceneSelectorRecords& r, const PlanGeometry& geometry) {
  const char* title = r.selector.renameKind < 0 ? "Rename room" : "Rename";
  popupWidth(title);
  if (!ImGui::BeginPopup(kRenamePopup)) return;
  ImGui::TextUnformatted(translate(title));
  // Focus is requested for one frame only. Repeating it would pull the keyboard back to the field
  // on each frame.
  if (r.selector.renameFocusRequested) {
    ImGui::SetKeyboardFocusHere();
    r.selector.renameFocusRequested = false;
  }
  // An emitter's name holds at most 80 bytes.
  const std::size_t size = r.selector.renameKind == int32_t(ElementKind::emitter) ? 81 : 241;
  ImGui::SetNextItemWidth(260.0f);
  const bool entered =
      ui::InputText("Name", r.selector.renameBuffer.data(), size,
                    ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  const bool empty = blankText(r.selector.renameBuffer.data());
  bool confirmed = false;
  {
    ui::Disabled disabled(empty);
    confirmed = iconButton(title, actionIcon(title));
  }
  // Enter does not pass through the disabled button, so a blank name has to be refused here too.
  if ((confirmed || entered) && !empty) {
    const std::string text = r.selector.renameBuffer.data();
    const ElementKind kind = ElementKind(r.selector.renameKind);
    // Keeping the shown name of an automatic name keeps the name, in whichever language it is.
    const bool kept = r.selector.renameKind >= 0 && kind != ElementKind::furniture &&
                      text == nameToRename(r.document.project, kind, r.selector.renameId);
    const bool renamed =
        kept || (r.selector.renameKind < 0
                     ? r.commands.renameRoom(geometry.roomAt(r.selector.renameRoomPoint), text)
                     : r.commands.renameElement(kind, r.selector.renameId, text));
    // A refused name leaves the popup open with the text still in the field.
    if (renamed) ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (actionButton("Cancel")) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Runs after the last row, so the lists and the plan geometry are not changed by these commands
// while the tree is being drawn from them.
void carryOut(const SceneSelectorRecords& r, const SceneSelectorActions& actions) {
  if (actions.duplicateRoom >= 0) r.commands.duplicateRoom(actions.duplicateRoom);
  if (actions.selectionAction == SelectionEditMode::duplicate) r.commands.duplicateSelection();
  if (actions.selectionAction == SelectionEditMode::remove) r.commands.removeSelection();
  if (actions.duplicateKind >= 0)
    r.commands.duplicateElement(ElementKind(actions.duplicateKind), actions.duplicateId);
  if (actions.deleteKind >= 0)
    r.commands.deleteElement(ElementKind(actions.deleteKind), actions.deleteId);
}

}  // namespace

void sceneSelector(const SceneSelectorRecords& r) {
  if (!r.selector.sceneSelectorOpen) return;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowSize(ImVec2(340.0f, 470.0f), ImGuiCond_FirstUseEver);
  // First placement near the right edge: on a 1920 pixel wide display x is 1550, which leaves 30
  // pixels beside the 340 wide window. A narrow display stops at 20.
  ImGui::SetNextWindowPos(ImVec2(std::max(io.DisplaySize.x - 370.0f, 20.0f), 90.0f),
                          ImGuiCond_FirstUseEver);
  ui::Window window(kTitle, &r.selector.sceneSelectorOpen);
  if (!window) return;
  SceneTree tree{r, refreshPlanGeometry(r.document.planGeometry, r.document.project), {}, {}};
  r.selector.selectorRows.clear();
  r.selector.selectorRowPoints.clear();

  const bool nothingSelected = selectedElementId(r.selection, r.document.project).empty() &&
                               r.selection.multiSelection.empty();
  {
    ui::Disabled disabled(nothingSelected || r.liveFieldDisplay.volumetric ||
                          r.localVolume.sliceSettings.active);
    if (iconButton("Focus on selection", actionIcon("Focus on selection")))
      r.commands.focusSelection();
  }
  // One element shows its label, two or more show a count. The dummy item keeps the line's height
  // when there is nothing to name, so the tree below does not jump.
  if (r.selection.multiSelection.size() < 2) {
    const std::optional<ElementAnchor> anchor = selectedElementAnchor(r.selection, r.document);
    if (anchor) {
      ImGui::TextUnformatted(anchor->label.c_str());
    } else {
      ImGui::Dummy(ImVec2(1.0f, ImGui::GetFontSize()));
    }
  } else {
    const std::string line =
        formatTranslated("%d elements selected", int(r.selection.multiSelection.size()));
    wrappedText(line);
    recordItem("%d elements selected", line);
  }

  if (emptyScene(r.document.project)) {
    ImGui::TextDisabled("%s", translate("Empty scene"));
    recordItem("Empty scene", translate("Empty scene"));
  }
  // Pushed in project order, which is what makes wallRooms[i] match wall i.
  for (const Wall& wall : r.document.project.walls)
    tree.wallRooms.push_back(tree.geometry.wallRoom(wall));
  for (std::size_t i = 0; i < tree.geometry.rooms.size(); ++i) {
    const std::string label =
        roomLabel(r.document.project, tree.geometry.rooms[i], int32_t(i), translate);
    // Only the first line of a room label becomes the title: "A\nB" gives "A", and a label without
    // a line break is kept whole.
    sceneRoomNode(tree, int32_t(i), label.substr(0, label.find('\n')));
  }
  const auto& rooms = tree.wallRooms;
  if (std::find(rooms.begin(), rooms.end(), kSharedWalls) != rooms.end())
    sceneRoomNode(tree, kSharedWalls, translate("Shared walls"));
  if (anythingOutside(tree)) sceneRoomNode(tree, kOutsideRooms, translate("Outside rooms"));

  // Copied for the same reason as in `sceneRoomNode`: a click or a lock may change the project
  // while the rows are drawn.
  const std::vector<PlanNote> notes = r.document.project.notes;
  for (std::size_t i = 0; i < notes.size(); ++i)
    sceneElementRow(tree, ElementKind::note, int32_t(i), notes[i].id,
                    translate(notes[i].room ? "Room label: " : "Note: ") + notes[i].text);
  const std::vector<PlanDimension> dimensions = r.document.project.dimensions;
  for (std::size_t i = 0; i < dimensions.size(); ++i)
    sceneElementRow(tree, ElementKind::dimension, int32_t(i), dimensions[i].id,
                    translate("Dimension ") + std::to_string(i + 1));

  if (r.selection.multiSelection.size() > 1) {
    ImGui::Separator();
    if (actionButton("Duplicate selection"))
      tree.actions.selectionAction = SelectionEditMode::duplicate;
    if (actionButton("Delete selection")) tree.actions.selectionAction = SelectionEditMode::remove;
  }

  // The per-draw flags are copied into the selector state here, outside the id scopes of the rows,
  // so that opening and drawing a popup use the same id.
  if (tree.actions.deleteRoomDialog) r.selector.deleteRoomRequested = true;
  deleteRoomDialog(r);
  if (tree.actions.renamePopup) r.selector.renamePopupRequested = true;
  if (r.selector.renamePopupRequested) {
    ImGui::OpenPopup(kRenamePopup);
    r.selector.renamePopupRequested = false;
  }
  renamePopup(r, tree.geometry);

  // A click on the window's empty area clears the selection. Clicks on items are excluded, and so
  // are clicks while a popup is open, which would otherwise drop the selection the popup works on.
  if (ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopup))
    clearSelection(r.selection, r.selector);
  carryOut(r, tree.actions);
}

}  // namespace pelk
