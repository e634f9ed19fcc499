/*
 * Carries out the commands that add, place, remove, rename, lock and resize plan elements. Most
 * follow one path: test the request, open an edit, alter the project, let changed validate it or
 * refuse it, then commit. Operations that can fail halfway, such as removing an emitter or
 * resizing a wall, are worked out on a project copy first. Selection indices point into the
 * project's lists, so deletions reset them. placeReceiver is the exception to the path: it alters
 * the project without opening or closing an edit.
 */
#include "app/app_element_edit.hpp"

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_plan_edit.hpp"
#include "app/app_selection_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/selection_state.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/identifiers.hpp"
#include "model/selection_edit.hpp"
#include "model/validation.hpp"
#include "platform/utf8.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

constexpr float kMaxNewEmitterCoordinateM = 99.0f;
constexpr float kMaxWallLengthM = 100.0f;
// Wall ends this close, 0.01 mm, count as the same corner when a wall is resized.
constexpr float kJoinedEndToleranceM = 1e-5f;
constexpr const char* kBlanks = " \t\r\n";
constexpr const char* kWallLengthStatus = "Wall length must be between 0.05 and 100 m.";

// Returns a view into the caller's text, so it must not outlive that text. For two blanks, "Hall",
// a blank and a newline, first is 2 and the last kept character is 5, which gives 5 - 2 + 1 = 4
// characters. Text of blanks alone gives an empty view, which the rename functions refuse.
std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

template <typename List>
bool hasId(const List& list, std::string_view id) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
}

template <typename List>
bool validIndex(const List& list, int32_t index) {
  // A selection index of -1 stands for nothing selected and fails here.
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

// The index counts the primary source as 0 and the extra sources from 1; -1 means no emitter has
// this id.
int32_t emitterIndex(const Project& project, std::string_view id) {
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    if (project.emitter(i).id == id) return i;
  return -1;
}

int32_t receiverIndex(const Project& project, std::string_view id) {
  for (int32_t i = 0; i < project.receiverCount(); ++i)
    if (project.receiver(i).id == id) return i;
  return -1;
}

// Openings name their wall by id, so they go with it; otherwise they would refer to a wall that no
// longer exists. The id must not be a reference into the walls being erased.
void eraseWallWithOpenings(Project& project, const std::string& wallId) {
  std::erase_if(project.walls, [&](const Wall& w) { return w.id == wallId; });
  std::erase_if(project.openings, [&](const Opening& o) { return o.wall == wallId; });
}

// Whether the pending edit still holds an accepted change: `changed` refused neither at once nor
// for after the inspector panel.
bool changeAccepted(const App& app) {
  return app.document.editPending && app.document.editChanged &&
         !(app.document.deferLockRollback && app.document.lockRollbackDeferred);
}

}  // namespace

// Without an emitter there is nothing to copy, so this only switches the plan's tool and leaves
// the project as it is. Otherwise the new emitter starts as a copy of the selected one.
void addEmitter(App& app) {
  if (!app.document.project.hasEmitter) {
    app.plan.tool = 4;
    return;
  }
  if (app.document.project.emitterCount() >= kMaxEmitters) return;
  beginEdit(app.document);
  Source copy = app.document.project.selectedEmitter();
  // The antenna pattern and the local region stay with the original; the copy gets neither.
  copy.radiationPattern.reset();
  copy.localRegion.reset();
  copy.id = newUuid();
  // The old count is the index the copy will have once appended. With two emitters it is 2, so the
  // copy is named with number 3, gets color 2 and becomes active emitter 2.
  const int32_t index = app.document.project.emitterCount();
  copy.name = fmt::format("{}{}", translate("Emitter "), index + 1);
  // Shifts the copy by 1 m on both axes so it does not cover the original, with an upper limit
  // only: (98.5, 20) becomes (99, 21).
  copy.pos = glm::min(copy.pos + PlanPoint{1.0f, 1.0f},
                      PlanPoint{kMaxNewEmitterCoordinateM, kMaxNewEmitterCoordinateM});
  copy.color = index;
  copy.enabled = true;
  copy.visible = true;
  app.document.project.extraSources.push_back(std::move(copy));
  app.document.project.activeEmitter = index;
  changed(app);
  commitEdit(app.document);
}

// The caller must open the edit before this and call changed and commitEdit after it. At the
// receiver limit nothing is altered.
void placeReceiver(App& app, PlanPoint q) {
  if (app.document.project.hasReceiver) {
    if (app.document.project.receiverCount() >= kMaxReceivers) return;
    // The current receiver moves to the extras so that the new one can take its place. The number
    // in the name is taken after this step: with one receiver before, the extras then hold one and
    // the new name ends in 2.
    app.document.project.extraReceivers.push_back(app.document.project.currentReceiver);
  }
  Receiver fresh;
  fresh.id = newUuid();
  fresh.name =
      fmt::format("{} {}", translate("Receiver"), app.document.project.extraReceivers.size() + 1);
  fresh.position = {q.x, q.y, 1.2f};
  app.document.project.currentReceiver = std::move(fresh);
  app.document.project.hasReceiver = true;
  clearSelectionIndices(app.selection);
  app.selection.selectedId = app.document.project.currentReceiver.id;
}

// Removes the active emitter. The last one is left alone here, because deleteElement has its own
// way of clearing it.
void removeEmitter(App& app) {
  if (app.document.project.emitterCount() <= 1) return;
  // Groups are released on a copy first, so that a missing member changes nothing.
  Project next = app.document.project;
  try {
    const std::string removed = next.selectedEmitter().id;
    // The owners are collected by id before any group is released, since releasing alters the
    // project this loop reads.
    std::vector<std::string> owners;
    for (int32_t i = 0; i < next.emitterCount(); ++i)
      if (regionHasMember(next.emitter(i), removed)) owners.push_back(next.emitter(i).id);
    for (const std::string& owner : owners) releaseCapturedGroup(next, owner);
    // Emitter n above 0 is stored at extraSources[n - 1], so active emitter 2 erases element 1.
    // For emitter 0 the first extra source moves up to primary; the count check above guarantees
    // that there is one.
    if (next.activeEmitter > 0) {
      next.extraSources.erase(next.extraSources.begin() + (next.activeEmitter - 1));
    } else {
      next.primarySource = std::move(next.extraSources.front());
      next.extraSources.erase(next.extraSources.begin());
    }
    next.activeEmitter = 0;
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return;
  }
  beginEdit(app.document);
  app.document.project = std::move(next);
  changed(app);
  commitEdit(app.document);
}

// Removes the current receiver. If there are extras, the last of them takes its place; otherwise
// the project has no receiver and the record is reset.
void removeReceiver(App& app) {
  if (!app.document.project.hasReceiver) return;
  beginEdit(app.document);
  app.selection.selectedId.clear();
  if (app.document.project.extraReceivers.empty()) {
    app.document.project.hasReceiver = false;
    app.document.project.currentReceiver = Receiver{};
  } else {
    app.document.project.currentReceiver = std::move(app.document.project.extraReceivers.back());
    app.document.project.extraReceivers.pop_back();
  }
  changed(app);
  commitEdit(app.document);
}

// Returns false when the id is not found or a lock forbids the deletion, and in both cases the
// project is untouched.
bool deleteElement(App& app, ElementKind kind, const std::string& id) {
  const bool found = kind == ElementKind::wall ? hasId(app.document.project.walls, id)
                     : kind == ElementKind::opening
                         ? hasId(app.document.project.openings, id)
                         : findElementName(app.document.project, kind, id) != nullptr;
  if (!found) return false;
  // Deleting a wall also deletes its openings, so one locked opening is enough to protect the
  // wall.
  const bool hostsLocked =
      kind == ElementKind::wall &&
      std::any_of(app.document.project.openings.begin(), app.document.project.openings.end(),
                  [&](const Opening& o) { return o.wall == id && isLocked(app.document, o.id); });
  if (isLocked(app.document, id) || hostsLocked) {
    app.mainWindow.status = kLockedElementStatus;
    return false;
  }
  // Ends any edit in progress, so that the deletion is undone separately from it.
  commitEdit(app.document);
  beginEdit(app.document);
  switch (kind) {
    case ElementKind::wall:
      eraseWallWithOpenings(app.document.project, id);
      changed(app);
      commitEdit(app.document);
      break;
    case ElementKind::opening:
      std::erase_if(app.document.project.openings, [&](const Opening& o) { return o.id == id; });
      changed(app);
      commitEdit(app.document);
      break;
    case ElementKind::furniture:
      std::erase_if(app.document.project.furniture,
                    [&](const FurnitureObject& f) { return f.id == id; });
      changed(app);
      commitEdit(app.document);
      break;
    case ElementKind::emitter:
      // removeEmitter works on the active emitter, so the one to delete is made active first.
      app.document.project.activeEmitter = emitterIndex(app.document.project, id);
      if (app.document.project.emitterCount() > 1) {
        removeEmitter(app);
      } else {
        // The primary source record remains even without emitters, so it is reset to a disabled,
        // hidden default and hasEmitter tells that it does not count.
        app.document.project.hasEmitter = false;
        app.document.project.primarySource = Source{};
        app.document.project.primarySource.enabled = false;
        app.document.project.primarySource.visible = false;
        app.document.project.activeEmitter = 0;
        changed(app);
        commitEdit(app.document);
      }
      break;
    case ElementKind::receiver:
      app.document.project.activateReceiver(receiverIndex(app.document.project, id));
      removeReceiver(app);
      break;
    default:
      break;
  }
  // A removal that failed before its change leaves the choice of the active emitter pending:
  // that part is undone too, so a failed delete changes nothing.
  if (app.document.editPending &&
      !(app.document.deferLockRollback && app.document.lockRollbackDeferred)) {
    app.document.project = std::move(app.document.editBefore);
    discardEdit(app.document);
  }
  // Removal shifts later elements down in their lists, so an old index could now point at another
  // element.
  clearSelectionIndices(app.selection);
  app.selection.selectedId.clear();
  app.plan.canvasDrag = PlanDrag::none;
  app.selection.multiSelection.clear();
  return true;
}

// Takes the first match in this order: the multiple selection, the current receiver, then
// furniture, opening and wall. Nothing selected means no edit. Locks are not tested here
// beforehand; that is left to changed.
void deleteSelection(App& app) {
  if (!app.selection.multiSelection.empty()) {
    editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f});
    return;
  }
  if (app.document.project.hasReceiver && selectedElementId(app.selection, app.document.project) ==
                                              app.document.project.currentReceiver.id) {
    removeReceiver(app);
    return;
  }
  if (validIndex(app.document.project.furniture, app.selection.selectedFurniture)) {
    beginEdit(app.document);
    app.document.project.furniture.erase(app.document.project.furniture.begin() +
                                         app.selection.selectedFurniture);
    app.selection.selectedFurniture = -1;
    app.plan.canvasDrag = PlanDrag::none;
  } else if (validIndex(app.document.project.openings, app.selection.selectedOpening)) {
    beginEdit(app.document);
    app.document.project.openings.erase(app.document.project.openings.begin() +
                                        app.selection.selectedOpening);
    app.selection.selectedOpening = -1;
  } else if (validIndex(app.document.project.walls, app.selection.selectedWall)) {
    beginEdit(app.document);
    // Copied because erasing the wall destroys or overwrites the string while it is still needed
    // to find the openings.
    const std::string id = app.document.project.walls[app.selection.selectedWall].id;
    eraseWallWithOpenings(app.document.project, id);
    app.selection.selectedWall = -1;
  } else {
    return;
  }
  changed(app);
  commitEdit(app.document);
}

// Returns true also when the name is already the wanted one, without adding an undo step.
bool renameElement(App& app, ElementKind kind, const std::string& id, std::string_view text) {
  std::string* name = findElementName(app.document.project, kind, id);
  const std::string_view trimmed = trimBlanks(text);
  if (!name || trimmed.empty() || !isValidUtf8(trimmed)) return false;
  // The limit counts UTF-8 bytes after trimming, not characters.
  if (trimmed.size() > (kind == ElementKind::emitter ? kMaxEmitterNameBytes : kMaxElementNameBytes))
    return false;
  const auto object =
      std::find_if(app.document.project.furniture.begin(), app.document.project.furniture.end(),
                   [&](const FurnitureObject& f) { return f.id == id; });
  const bool automatic = kind == ElementKind::furniture &&
                         object != app.document.project.furniture.end() && object->automaticName;
  // Furniture with an automatic name goes on even if the text is equal, because confirming the
  // name turns it into a chosen one.
  if (*name == trimmed && !automatic) return true;
  // The text is only a view, so it is copied before the edit calls; the element's name is likewise
  // looked up again after them.
  const std::string newName(trimmed);
  commitEdit(app.document);
  beginEdit(app.document);
  *findElementName(app.document.project, kind, id) = newName;
  if (kind == ElementKind::furniture)
    for (FurnitureObject& f : app.document.project.furniture)
      if (f.id == id) f.automaticName = false;
  changed(app);
  commitEdit(app.document);
  return true;
}

// A room has no record of its own to rename: its name is the text of a room note whose position
// lies inside it. Renaming changes that note or, if there is none, adds one at the room's label
// point.
bool renameRoom(App& app, int32_t room, std::string_view text) {
  const PlanGeometry* geometry = nullptr;
  try {
    geometry = &refreshPlanGeometry(app.document.planGeometry, app.document.project);
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  const std::string_view trimmed = trimBlanks(text);
  if (room < 0 || static_cast<size_t>(room) >= geometry->rooms.size() || trimmed.empty() ||
      !isValidUtf8(trimmed))
    return false;
  if (trimmed.size() > kMaxElementNameBytes) return false;
  const PlanRoom& target = geometry->rooms[room];
  const auto note =
      std::find_if(app.document.project.notes.begin(), app.document.project.notes.end(),
                   [&](const PlanNote& n) { return n.room && target.contains(n.pos); });
  if (note != app.document.project.notes.end() && note->text == trimmed) return true;
  // The note's index and the label are taken before the edit begins. Without a match the index
  // equals the list size and is not used.
  const auto at = note - app.document.project.notes.begin();
  const PlanPoint label = target.label;
  commitEdit(app.document);
  beginEdit(app.document);
  if (note == app.document.project.notes.end()) {
    PlanNote added;
    added.id = newUuid();
    added.text = std::string(trimmed);
    added.pos = label;
    added.room = true;
    app.document.project.notes.push_back(std::move(added));
  } else {
    app.document.project.notes[at].text = std::string(trimmed);
  }
  changed(app);
  commitEdit(app.document);
  return true;
}

void setElementsLocked(App& app, const std::vector<ElementRef>& elements, bool lock) {
  commitEdit(app.document);
  beginEdit(app.document);
  for (const ElementRef& element : elements) {
    // Erasing before appending keeps an id from being listed twice: locking a in the list a, b
    // gives b, a. Unlocking an element that is not locked has no effect on the list.
    std::erase(app.document.project.lockedElements, element.id);
    if (lock) app.document.project.lockedElements.push_back(element.id);
  }
  changed(app);
  commitEdit(app.document);
}

// Keeps end a fixed and moves end b along the wall's direction. With a at (0, 0), b at (4, 0) and
// length 6 the factor is 1.5 and b moves to (6, 0).
bool resizeWall(App& app, const Wall& wall, float length) {
  // The finite test is needed because NaN would pass both range comparisons.
  if (!std::isfinite(length) || length < kMinWallLengthM || length > kMaxWallLengthM) {
    app.mainWindow.status = kWallLengthStatus;
    return false;
  }
  const PlanPoint oldEnd = wall.b;
  const PlanPoint newEnd = wall.a + (wall.b - wall.a) * (length / glm::length(wall.b - wall.a));
  Project resized = app.document.project;
  // Moves every wall end that met the old corner, this wall's included, so joined walls stay
  // joined. In the example above a wall from (4, 0) to (4, 3) then runs from (6, 0) to (4, 3), so
  // neighbours may change length and angle.
  for (Wall& w : resized.walls) {
    if (glm::length(w.a - oldEnd) <= kJoinedEndToleranceM) w.a = newEnd;
    if (glm::length(w.b - oldEnd) <= kJoinedEndToleranceM) w.b = newEnd;
  }
  // Validated on the copy, so a length that breaks the plan is reported without opening an edit.
  try {
    validateProject(resized);
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  beginEdit(app.document);
  // The copy has the same walls in the same order, so matching by index is enough.
  for (size_t i = 0; i < app.document.project.walls.size(); ++i) {
    app.document.project.walls[i].a = resized.walls[i].a;
    app.document.project.walls[i].b = resized.walls[i].b;
  }
  changed(app);
  // Read before commitEdit, because the answer depends on the state of the pending edit.
  const bool accepted = changeAccepted(app);
  commitEdit(app.document);
  return accepted;
}

void placeObject(App& app, PlanPoint q) {
  if (!catalogObjectPending(app.plan)) {
    app.plan.armedObjectKind = -1;  // a kind outside the catalogue never keeps a view in placement
    return;
  }
  // With no room for more furniture the object stays armed and the tool is kept.
  if (!canAddElement(app.document.project, ElementKind::furniture)) return;
  commitEdit(app.document);
  beginEdit(app.document);
  const int32_t index =
      placeCatalogObject(app.document.project, app.plan.armedObjectKind, q, translate);
  changed(app);
  // An edit that changed rolled back at once is no longer pending, and then the index must not be
  // used to select anything.
  const bool accepted = app.document.editPending;
  commitEdit(app.document);
  app.selection.multiSelection.clear();
  clearSelectionIndices(app.selection);
  app.selection.selectedId.clear();
  if (accepted && index >= 0) {
    app.selection.selectedFurniture = index;
    app.selection.selectedId = app.document.project.furniture[index].id;
    app.inspector.openFurnitureSection = true;
  }
  // Placement ends after one object, also when it was refused: the plan returns to the select tool
  // with no wall chain, measurement or drag left active. Furniture is made visible so that the new
  // object can be seen.
  app.plan.tool = kToolSelect;
  app.plan.wallChainActive = false;
  app.plan.measureStarted = false;
  app.plan.canvasDrag = PlanDrag::none;
  app.plan.showFurniture = true;
  app.plan.armedObjectKind = -1;
}

}  // namespace pelk
