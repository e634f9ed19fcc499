#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "i18n/translation.hpp"
#include "model/identifiers.hpp"
#include "model/validation.hpp"
#include "studies/project_validation.hpp"
#include "platform/utf8.hpp"
#include "model/selection_edit.hpp"

namespace pelk {
namespace {

constexpr float kMaxNewEmitterCoordinateM = 99.0f;
constexpr float kMaxWallLengthM = 100.0f;
constexpr float kJoinedEndToleranceM = 1e-5f;
constexpr const char* kBlanks = " \t\r\n";
constexpr const char* kWallLengthStatus = "Wall length must be between 0.05 and 100 m.";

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
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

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

void App::addEmitter() {
  if (!document.project.hasEmitter) {
    plan.tool = 4;
    return;
  }
  if (document.project.emitterCount() >= kMaxEmitters) return;
  beginEdit(document);
  Source copy = document.project.selectedEmitter();
  copy.radiationPattern.reset();
  copy.localRegion.reset();
  copy.id = newUuid();
  const int32_t index = document.project.emitterCount();
  copy.name = fmt::format("{}{}", translate("Emitter "), index + 1);
  copy.pos = glm::min(copy.pos + PlanPoint{1.0f, 1.0f},
                      PlanPoint{kMaxNewEmitterCoordinateM, kMaxNewEmitterCoordinateM});
  copy.color = index;
  copy.enabled = true;
  copy.visible = true;
  document.project.extraSources.push_back(std::move(copy));
  document.project.activeEmitter = index;
  changed();
  commitEdit(document);
}

void App::placeReceiver(PlanPoint q) {
  if (document.project.hasReceiver) {
    if (document.project.receiverCount() >= kMaxReceivers) return;
    document.project.extraReceivers.push_back(document.project.currentReceiver);
  }
  Receiver fresh;
  fresh.id = newUuid();
  fresh.name =
      fmt::format("{} {}", translate("Receiver"), document.project.extraReceivers.size() + 1);
  fresh.position = {q.x, q.y, 1.2f};
  document.project.currentReceiver = std::move(fresh);
  document.project.hasReceiver = true;
  clearSelectionIndices(selection);
  selection.selectedId = document.project.currentReceiver.id;
}

void App::removeEmitter() {
  if (document.project.emitterCount() <= 1) return;
  // Groups are released on a copy first, so that a missing member changes nothing.
  Project next = document.project;
  try {
    const std::string removed = next.selectedEmitter().id;
    std::vector<std::string> owners;
    for (int32_t i = 0; i < next.emitterCount(); ++i)
      if (regionHasMember(next.emitter(i), removed)) owners.push_back(next.emitter(i).id);
    for (const std::string& owner : owners) releaseCapturedGroup(next, owner);
    if (next.activeEmitter > 0) {
      next.extraSources.erase(next.extraSources.begin() + (next.activeEmitter - 1));
    } else {
      next.primarySource = std::move(next.extraSources.front());
      next.extraSources.erase(next.extraSources.begin());
    }
    next.activeEmitter = 0;
  } catch (const std::exception& failure) {
    mainWindow.status = reportError(failure.what(), std::source_location::current());
    return;
  }
  beginEdit(document);
  document.project = std::move(next);
  changed();
  commitEdit(document);
}

void App::removeReceiver() {
  if (!document.project.hasReceiver) return;
  beginEdit(document);
  selection.selectedId.clear();
  if (document.project.extraReceivers.empty()) {
    document.project.hasReceiver = false;
    document.project.currentReceiver = Receiver{};
  } else {
    document.project.currentReceiver = std::move(document.project.extraReceivers.back());
    document.project.extraReceivers.pop_back();
  }
  changed();
  commitEdit(document);
}

bool App::deleteElement(ElementKind kind, const std::string& id) {
  const bool found = kind == ElementKind::wall ? hasId(document.project.walls, id)
                     : kind == ElementKind::opening
                         ? hasId(document.project.openings, id)
                         : findElementName(document.project, kind, id) != nullptr;
  if (!found) return false;
  const bool hostsLocked =
      kind == ElementKind::wall &&
      std::any_of(document.project.openings.begin(), document.project.openings.end(),
                  [&](const Opening& o) { return o.wall == id && isLocked(document, o.id); });
  if (isLocked(document, id) || hostsLocked) {
    mainWindow.status = kLockedElementStatus;
    return false;
  }
  commitEdit(document);
  beginEdit(document);
  switch (kind) {
    case ElementKind::wall:
      eraseWallWithOpenings(document.project, id);
      changed();
      commitEdit(document);
      break;
    case ElementKind::opening:
      std::erase_if(document.project.openings, [&](const Opening& o) { return o.id == id; });
      changed();
      commitEdit(document);
      break;
    case ElementKind::furniture:
      std::erase_if(document.project.furniture,
                    [&](const FurnitureObject& f) { return f.id == id; });
      changed();
      commitEdit(document);
      break;
    case ElementKind::emitter:
      document.project.activeEmitter = emitterIndex(document.project, id);
      if (document.project.emitterCount() > 1) {
        removeEmitter();
      } else {
        document.project.hasEmitter = false;
        document.project.primarySource = Source{};
        document.project.primarySource.enabled = false;
        document.project.primarySource.visible = false;
        document.project.activeEmitter = 0;
        changed();
        commitEdit(document);
      }
      break;
    case ElementKind::receiver:
      document.project.activateReceiver(receiverIndex(document.project, id));
      removeReceiver();
      break;
    default:
      break;
  }
  // A removal that failed before its change leaves the choice of the active emitter pending:
  // that part is undone too, so a failed delete changes nothing.
  if (document.editPending && !(document.deferLockRollback && document.lockRollbackDeferred)) {
    document.project = std::move(document.editBefore);
    discardEdit(document);
  }
  clearSelectionIndices(selection);
  selection.selectedId.clear();
  plan.canvasDrag = 0;
  selection.multiSelection.clear();
  return true;
}

void App::deleteSelection() {
  if (!selection.multiSelection.empty()) {
    editSelection(SelectionEditMode::remove, {0.0f, 0.0f});
    return;
  }
  if (document.project.hasReceiver &&
      selectedElementId(selection, document.project) == document.project.currentReceiver.id) {
    removeReceiver();
    return;
  }
  if (validIndex(document.project.furniture, selection.selectedFurniture)) {
    beginEdit(document);
    document.project.furniture.erase(document.project.furniture.begin() +
                                     selection.selectedFurniture);
    selection.selectedFurniture = -1;
    plan.canvasDrag = 0;
  } else if (validIndex(document.project.openings, selection.selectedOpening)) {
    beginEdit(document);
    document.project.openings.erase(document.project.openings.begin() + selection.selectedOpening);
    selection.selectedOpening = -1;
  } else if (validIndex(document.project.walls, selection.selectedWall)) {
    beginEdit(document);
    const std::string id = document.project.walls[selection.selectedWall].id;
    eraseWallWithOpenings(document.project, id);
    selection.selectedWall = -1;
  } else {
    return;
  }
  changed();
  commitEdit(document);
}

bool App::renameElement(ElementKind kind, const std::string& id, std::string_view text) {
  std::string* name = findElementName(document.project, kind, id);
  const std::string_view trimmed = trimBlanks(text);
  if (!name || trimmed.empty() || !isValidUtf8(trimmed)) return false;
  if (trimmed.size() > (kind == ElementKind::emitter ? kMaxEmitterNameBytes : kMaxElementNameBytes))
    return false;
  const auto object =
      std::find_if(document.project.furniture.begin(), document.project.furniture.end(),
                   [&](const FurnitureObject& f) { return f.id == id; });
  const bool automatic = kind == ElementKind::furniture &&
                         object != document.project.furniture.end() && object->automaticName;
  if (*name == trimmed && !automatic) return true;
  const std::string newName(trimmed);
  commitEdit(document);
  beginEdit(document);
  *findElementName(document.project, kind, id) = newName;
  if (kind == ElementKind::furniture)
    for (FurnitureObject& f : document.project.furniture)
      if (f.id == id) f.automaticName = false;
  changed();
  commitEdit(document);
  return true;
}

bool App::renameRoom(int32_t room, std::string_view text) {
  const PlanGeometry* geometry = nullptr;
  try {
    geometry = &refreshPlanGeometry(document.planGeometry, document.project);
  } catch (const std::exception& failure) {
    mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  const std::string_view trimmed = trimBlanks(text);
  if (room < 0 || static_cast<size_t>(room) >= geometry->rooms.size() || trimmed.empty() ||
      !isValidUtf8(trimmed))
    return false;
  if (trimmed.size() > kMaxElementNameBytes) return false;
  const PlanRoom& target = geometry->rooms[room];
  const auto note =
      std::find_if(document.project.notes.begin(), document.project.notes.end(),
                   [&](const PlanNote& n) { return n.room && target.contains(n.pos); });
  if (note != document.project.notes.end() && note->text == trimmed) return true;
  const auto at = note - document.project.notes.begin();
  const PlanPoint label = target.label;
  commitEdit(document);
  beginEdit(document);
  if (note == document.project.notes.end()) {
    PlanNote added;
    added.id = newUuid();
    added.text = std::string(trimmed);
    added.pos = label;
    added.room = true;
    document.project.notes.push_back(std::move(added));
  } else {
    document.project.notes[at].text = std::string(trimmed);
  }
  changed();
  commitEdit(document);
  return true;
}

void App::setElementsLocked(const std::vector<ElementRef>& elements, bool lock) {
  commitEdit(document);
  beginEdit(document);
  for (const ElementRef& element : elements) {
    std::erase(document.project.lockedElements, element.id);
    if (lock) document.project.lockedElements.push_back(element.id);
  }
  changed();
  commitEdit(document);
}

bool App::resizeWall(const Wall& wall, float length) {
  if (!std::isfinite(length) || length < kMinWallLengthM || length > kMaxWallLengthM) {
    mainWindow.status = kWallLengthStatus;
    return false;
  }
  const PlanPoint oldEnd = wall.b;
  const PlanPoint newEnd = wall.a + (wall.b - wall.a) * (length / glm::length(wall.b - wall.a));
  Project resized = document.project;
  for (Wall& w : resized.walls) {
    if (glm::length(w.a - oldEnd) <= kJoinedEndToleranceM) w.a = newEnd;
    if (glm::length(w.b - oldEnd) <= kJoinedEndToleranceM) w.b = newEnd;
  }
  try {
    validateProject(resized);
  } catch (const std::exception& failure) {
    mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  beginEdit(document);
  for (size_t i = 0; i < document.project.walls.size(); ++i) {
    document.project.walls[i].a = resized.walls[i].a;
    document.project.walls[i].b = resized.walls[i].b;
  }
  changed();
  const bool accepted = changeAccepted(*this);
  commitEdit(document);
  return accepted;
}

}  // namespace pelk
