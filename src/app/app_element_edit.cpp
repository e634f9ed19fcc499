#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/selection_reset.hpp"
#include "app/error_report.hpp"
#include "i18n/translation.hpp"
#include "model/identifiers.hpp"
#include "model/validation.hpp"
#include "platform/utf8.hpp"
#include "studies/building_feedback.hpp"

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
  return app.editPending && app.editChanged && !(app.deferLockRollback && app.lockRollbackDeferred);
}

}  // namespace

void App::addEmitter() {
  if (!project.hasEmitter) {
    tool = 4;
    return;
  }
  if (project.emitterCount() >= kMaxEmitters) return;
  beginEdit();
  Source copy = project.selectedEmitter();
  copy.radiationPattern.reset();
  copy.localRegion.reset();
  copy.id = newUuid();
  const int32_t index = project.emitterCount();
  copy.name = fmt::format("{}{}", translate("Emitter "), index + 1);
  copy.pos = glm::min(copy.pos + PlanPoint{1.0f, 1.0f},
                      PlanPoint{kMaxNewEmitterCoordinateM, kMaxNewEmitterCoordinateM});
  copy.color = index;
  copy.enabled = true;
  copy.visible = true;
  project.extraSources.push_back(std::move(copy));
  project.activeEmitter = index;
  changed();
  commitEdit();
}

void App::placeReceiver(PlanPoint q) {
  if (project.hasReceiver) {
    if (project.receiverCount() >= kMaxReceivers) return;
    project.extraReceivers.push_back(project.currentReceiver);
  }
  Receiver fresh;
  fresh.id = newUuid();
  fresh.name = fmt::format("{} {}", translate("Receiver"), project.extraReceivers.size() + 1);
  fresh.position = {q.x, q.y, 1.2f};
  project.currentReceiver = std::move(fresh);
  project.hasReceiver = true;
  clearSelectionIndices(*this);
  selectedId = project.currentReceiver.id;
}

void App::removeEmitter() {
  if (project.emitterCount() <= 1) return;
  // Groups are released on a copy first, so that a missing member changes nothing.
  Project next = project;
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
    status = reportError(failure.what(), std::source_location::current());
    return;
  }
  beginEdit();
  project = std::move(next);
  changed();
  commitEdit();
}

void App::removeReceiver() {
  if (!project.hasReceiver) return;
  beginEdit();
  selectedId.clear();
  if (project.extraReceivers.empty()) {
    project.hasReceiver = false;
    project.currentReceiver = Receiver{};
  } else {
    project.currentReceiver = std::move(project.extraReceivers.back());
    project.extraReceivers.pop_back();
  }
  changed();
  commitEdit();
}

bool App::deleteElement(ElementKind kind, const std::string& id) {
  const bool found = kind == ElementKind::wall      ? hasId(project.walls, id)
                     : kind == ElementKind::opening ? hasId(project.openings, id)
                                                    : findElementName(kind, id) != nullptr;
  if (!found) return false;
  const bool hostsLocked =
      kind == ElementKind::wall &&
      std::any_of(project.openings.begin(), project.openings.end(),
                  [&](const Opening& o) { return o.wall == id && isLocked(o.id); });
  if (isLocked(id) || hostsLocked) {
    status = kLockedElementStatus;
    return false;
  }
  commitEdit();
  beginEdit();
  switch (kind) {
    case ElementKind::wall:
      eraseWallWithOpenings(project, id);
      changed();
      commitEdit();
      break;
    case ElementKind::opening:
      std::erase_if(project.openings, [&](const Opening& o) { return o.id == id; });
      changed();
      commitEdit();
      break;
    case ElementKind::furniture:
      std::erase_if(project.furniture, [&](const FurnitureObject& f) { return f.id == id; });
      changed();
      commitEdit();
      break;
    case ElementKind::emitter:
      project.activeEmitter = emitterIndex(project, id);
      if (project.emitterCount() > 1) {
        removeEmitter();
      } else {
        project.hasEmitter = false;
        project.primarySource = Source{};
        project.primarySource.enabled = false;
        project.primarySource.visible = false;
        project.activeEmitter = 0;
        changed();
        commitEdit();
      }
      break;
    case ElementKind::receiver:
      project.activateReceiver(receiverIndex(project, id));
      removeReceiver();
      break;
    default:
      break;
  }
  // A removal that failed before its change leaves the choice of the active emitter pending:
  // that part is undone too, so a failed delete changes nothing.
  if (editPending && !(deferLockRollback && lockRollbackDeferred)) {
    project = std::move(editBefore);
    discardEdit();
  }
  clearSelectionIndices(*this);
  selectedId.clear();
  canvasDrag = 0;
  multiSelection.clear();
  return true;
}

void App::deleteSelection() {
  if (!multiSelection.empty()) {
    editSelection(SelectionEditMode::remove, {0.0f, 0.0f});
    return;
  }
  if (project.hasReceiver && selectedElementId() == project.currentReceiver.id) {
    removeReceiver();
    return;
  }
  if (validIndex(project.furniture, selectedFurniture)) {
    beginEdit();
    project.furniture.erase(project.furniture.begin() + selectedFurniture);
    selectedFurniture = -1;
    canvasDrag = 0;
  } else if (validIndex(project.openings, selectedOpening)) {
    beginEdit();
    project.openings.erase(project.openings.begin() + selectedOpening);
    selectedOpening = -1;
  } else if (validIndex(project.walls, selectedWall)) {
    beginEdit();
    const std::string id = project.walls[selectedWall].id;
    eraseWallWithOpenings(project, id);
    selectedWall = -1;
  } else {
    return;
  }
  changed();
  commitEdit();
}

bool App::renameElement(ElementKind kind, const std::string& id, std::string_view text) {
  std::string* name = findElementName(kind, id);
  const std::string_view trimmed = trimBlanks(text);
  if (!name || trimmed.empty() || !isValidUtf8(trimmed)) return false;
  if (trimmed.size() > (kind == ElementKind::emitter ? kMaxEmitterNameBytes : kMaxElementNameBytes))
    return false;
  const auto object = std::find_if(project.furniture.begin(), project.furniture.end(),
                                   [&](const FurnitureObject& f) { return f.id == id; });
  const bool automatic =
      kind == ElementKind::furniture && object != project.furniture.end() && object->automaticName;
  if (*name == trimmed && !automatic) return true;
  const std::string newName(trimmed);
  commitEdit();
  beginEdit();
  *findElementName(kind, id) = newName;
  if (kind == ElementKind::furniture)
    for (FurnitureObject& f : project.furniture)
      if (f.id == id) f.automaticName = false;
  changed();
  commitEdit();
  return true;
}

bool App::renameRoom(int32_t room, std::string_view text) {
  const PlanGeometry* geometry = nullptr;
  try {
    geometry = &refreshPlanGeometry(planGeometry, project);
  } catch (const std::exception& failure) {
    status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  const std::string_view trimmed = trimBlanks(text);
  if (room < 0 || static_cast<size_t>(room) >= geometry->rooms.size() || trimmed.empty() ||
      !isValidUtf8(trimmed))
    return false;
  if (trimmed.size() > kMaxElementNameBytes) return false;
  const PlanRoom& target = geometry->rooms[room];
  const auto note = std::find_if(project.notes.begin(), project.notes.end(),
                                 [&](const PlanNote& n) { return n.room && target.contains(n.pos); });
  if (note != project.notes.end() && note->text == trimmed) return true;
  const auto at = note - project.notes.begin();
  const PlanPoint label = target.label;
  commitEdit();
  beginEdit();
  if (note == project.notes.end()) {
    PlanNote added;
    added.id = newUuid();
    added.text = std::string(trimmed);
    added.pos = label;
    added.room = true;
    project.notes.push_back(std::move(added));
  } else {
    project.notes[at].text = std::string(trimmed);
  }
  changed();
  commitEdit();
  return true;
}

void App::setElementsLocked(const std::vector<ElementRef>& elements, bool lock) {
  commitEdit();
  beginEdit();
  for (const ElementRef& element : elements) {
    std::erase(project.lockedElements, element.id);
    if (lock) project.lockedElements.push_back(element.id);
  }
  changed();
  commitEdit();
}

bool App::resizeWall(const Wall& wall, float length) {
  if (!std::isfinite(length) || length < kMinWallLengthM || length > kMaxWallLengthM) {
    status = kWallLengthStatus;
    return false;
  }
  const PlanPoint oldEnd = wall.b;
  const PlanPoint newEnd = wall.a + (wall.b - wall.a) * (length / glm::length(wall.b - wall.a));
  Project resized = project;
  for (Wall& w : resized.walls) {
    if (glm::length(w.a - oldEnd) <= kJoinedEndToleranceM) w.a = newEnd;
    if (glm::length(w.b - oldEnd) <= kJoinedEndToleranceM) w.b = newEnd;
  }
  try {
    validateProject(resized);
  } catch (const std::exception& failure) {
    status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  beginEdit();
  for (size_t i = 0; i < project.walls.size(); ++i) {
    project.walls[i].a = resized.walls[i].a;
    project.walls[i].b = resized.walls[i].b;
  }
  changed();
  const bool accepted = changeAccepted(*this);
  commitEdit();
  return accepted;
}

}  // namespace pelk
