/*
 * Carries an edit of the project from its first snapshot to its undo entry, and tells two states
 * of the project apart. beginEdit keeps a copy, the project is then changed in place, and
 * commitEdit moves that copy to the undo stack if a change was accepted. Lock checks and the
 * one-line descriptions of edits both rest on a map from element identifiers to plain numbers,
 * compared by sameGeometry.
 */
#include <nlohmann/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/element_geometry.hpp"
#include "app/save_question.hpp"
#include "i18n/translation.hpp"

namespace pelk {

using nlohmann::json;

namespace {

// Three new walls read as the translated "Added elements" followed by ": 3".
std::string counted(const char* text, size_t count) {
  return fmt::format("{}: {}", translate(text), count);
}

}  // namespace

// Recurses through arrays, so the nested host end points of an opening are compared number by
// number as well.
bool sameGeometry(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    // A NaN is unequal even to itself; without this an untouched locked element that holds one
    // would count as moved in each comparison.
    return std::isnan(x) || std::isnan(y) || x == y;
  }
  if (a.is_array() && b.is_array()) {
    // Openings differ in length when only one of the two states has their host wall: five entries
    // without it, six with it.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameGeometry(a[i], b[i])) return false;
    return true;
  }
  // Strings, such as the wall identifier of an opening, and values of unlike type end here.
  return a == b;
}

// Names, materials and radio settings are left out, so a locked element can still be renamed or
// given another power. The identifier is the only key: of two elements that share one, the later
// written replaces the earlier. A new geometric member must be added here, or locks and
// descriptions will miss its changes.
json elementGeometryMap(const Project& project) {
  json map = json::object();
  for (const Wall& w : project.walls)
    map[w.id] = {double(w.a.x), double(w.a.y),       double(w.b.x),
                 double(w.b.y), double(w.thickness), double(w.height)};
  for (const Opening& o : project.openings) {
    json entry = {o.wall, double(o.center), double(o.width), double(o.bottom), double(o.height)};
    // The host's end points belong to the opening: moving its wall moves the opening.
    for (const Wall& w : project.walls)
      if (w.id == o.wall)
        entry.push_back({double(w.a.x), double(w.a.y), double(w.b.x), double(w.b.y)});
    map[o.id] = std::move(entry);
  }
  for (const FurnitureObject& f : project.furniture)
    map[f.id] = {double(f.pos.x),  double(f.pos.y), double(f.size.x),   double(f.size.y),
                 double(f.height), double(f.yaw),   double(f.elevation)};
  // Counts are 0 without an emitter (receiver): the placeholder slot is no element.
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& s = project.emitter(i);
    map[s.id] = {double(s.pos.x), double(s.pos.y), double(s.height), double(s.antennaAzimuth),
                 double(s.antennaElevation)};
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    map[r.id] = {double(r.position.x), double(r.position.y), double(r.position.z),
                 double(r.azimuth), double(r.elevation)};
  }
  for (const PlanNote& n : project.notes) map[n.id] = {double(n.pos.x), double(n.pos.y)};
  for (const PlanDimension& d : project.dimensions)
    map[d.id] = {double(d.a.x), double(d.a.y), double(d.b.x), double(d.b.y), double(d.offset)};
  return map;
}

// Deleting a locked element counts as touching it, and so does moving the host wall of a locked
// opening.
bool touchesLockedElement(const Project& before, const Project& after) {
  // The locks of the before-state decide: unlocking and moving in one step is refused.
  if (before.lockedElements.empty()) return false;
  const json beforeMap = elementGeometryMap(before);
  const json afterMap = elementGeometryMap(after);
  for (const std::string& id : before.lockedElements) {
    const auto was = beforeMap.find(id);
    if (was == beforeMap.end()) continue;  // a stale lock
    const auto now = afterMap.find(id);
    if (now == afterMap.end() || !sameGeometry(*was, *now)) return true;
  }
  return false;
}

bool isLocked(const DocumentState& document, std::string_view id) {
  return std::find(document.project.lockedElements.begin(), document.project.lockedElements.end(),
                   id) != document.project.lockedElements.end();
}

// Constructor and destructor stand here because the header only declares DocumentFile and
// SaveQuestion, and their unique_ptr members need the complete types.
DocumentState::DocumentState()
    : file(std::make_unique<DocumentFile>()), saveQuestion(std::make_unique<SaveQuestion>()) {}
DocumentState::~DocumentState() = default;

void beginEdit(DocumentState& document) {
  // A second call during a gesture keeps the first snapshot, so a drag over many frames becomes
  // one undo step.
  if (document.editPending) return;
  document.editBefore = document.project;
  document.editPending = true;
  document.editChanged = false;
}

// Leaves the project as it is: a caller that wants the old state back must restore it from
// `editBefore` first.
void discardEdit(DocumentState& document) {
  document.editBefore = Project{};
  document.editPending = false;
  document.lastValidProject = document.project;
}

void applyDeferredRollback(DocumentState& document) {
  document.deferLockRollback = false;
  if (document.lockRollbackDeferred && document.editPending) {
    // Must come before discardEdit, which empties `editBefore` and copies the project into
    // `lastValidProject`.
    document.project = std::move(document.editBefore);
    discardEdit(document);
  }
  document.lockRollbackDeferred = false;
}

void commitEdit(DocumentState& document) {
  if (document.deferLockRollback && document.lockRollbackDeferred)
    return;  // the deferred rollback comes first
  if (!document.editPending) return;
  if (document.editChanged) {
    // The snapshot is moved, not copied; discardEdit below then gives `editBefore` a defined value
    // again.
    document.undoStack.push_back(std::move(document.editBefore));
    // With 150 entries stored the push makes 151, and the oldest is dropped.
    if (document.undoStack.size() > kMaxUndoEntries)
      document.undoStack.erase(document.undoStack.begin());
    // The redo states continued from the state that this edit has just replaced.
    document.redoStack.clear();
    document.modified = true;
  }
  discardEdit(document);
}

// The first difference found names the whole edit, in the order locks, added, deleted, moved,
// names. One wall added while two are moved reads as one added element.
std::string describeEdit(const Project& before, const Project& after) {
  if (before.lockedElements != after.lockedElements)
    return translate(before.lockedElements.size() < after.lockedElements.size()
                         ? "Locked positions"
                         : "Unlocked positions");
  const json beforeMap = elementGeometryMap(before);
  const json afterMap = elementGeometryMap(after);
  // Moving a wall with two openings counts three moved elements, since each opening carries its
  // host's end points.
  size_t added = 0, deleted = 0, moved = 0;
  for (const auto& [id, value] : afterMap.items()) {
    const auto was = beforeMap.find(id);
    if (was == beforeMap.end())
      ++added;
    else if (!sameGeometry(*was, value))
      ++moved;
  }
  for (const auto& [id, value] : beforeMap.items())
    if (!afterMap.contains(id)) ++deleted;
  if (added > 0) return counted("Added elements", added);
  if (deleted > 0) return counted("Deleted elements", deleted);
  if (moved > 0) return counted("Moved / resized elements", moved);
  if (before.name != after.name) return translate("Renamed project");
  if (before.notes.size() == after.notes.size())
    for (size_t i = 0; i < before.notes.size(); ++i)
      if (before.notes[i].text != after.notes[i].text) return translate("Renamed room / note");
  // Furniture is compared by index, so a reordering reads as renaming.
  for (size_t i = 0; i < std::min(before.furniture.size(), after.furniture.size()); ++i)
    if (before.furniture[i].name != after.furniture[i].name) return translate("Renamed furniture");
  // Only present emitters and receivers take part: the counts are 0 without them.
  for (int32_t i = 0; i < before.emitterCount(); ++i)
    for (int32_t j = 0; j < after.emitterCount(); ++j)
      if (before.emitter(i).id == after.emitter(j).id &&
          before.emitter(i).name != after.emitter(j).name)
        return translate("Renamed emitter");
  // Matched by identifier, not by index, so a changed order is not taken for a new name.
  for (int32_t i = 0; i < before.receiverCount(); ++i)
    for (int32_t j = 0; j < after.receiverCount(); ++j)
      if (before.receiver(i).id == after.receiver(j).id &&
          before.receiver(i).name != after.receiver(j).name)
        return translate("Renamed receiver");
  // Reached by edits outside geometry, locks and the names above, such as a changed material.
  return translate("Updated scene settings");
}

}  // namespace pelk
