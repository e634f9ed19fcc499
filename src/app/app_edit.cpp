#include <algorithm>
#include <cmath>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/element_geometry.hpp"
#include "app/error_report.hpp"
#include "studies/project_validation.hpp"

namespace pelk {

using nlohmann::json;

bool sameGeometry(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return std::isnan(x) || std::isnan(y) || x == y;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameGeometry(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

json App::elementGeometryMap(const Project& project) {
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

bool App::touchesLockedElement(const Project& before, const Project& after) {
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

bool App::isLocked(std::string_view id) const {
  return std::find(document.project.lockedElements.begin(), document.project.lockedElements.end(),
                   id) != document.project.lockedElements.end();
}

void App::beginEdit() {
  if (document.editPending) return;
  document.editBefore = document.project;
  document.editPending = true;
  document.editChanged = false;
}

void App::discardEdit() {
  document.editBefore = Project{};
  document.editPending = false;
  document.lastValidProject = document.project;
}

void App::changed() {
  // Refused edits roll back at once, or after the inspector panel while it is being drawn.
  const auto refuse = [this] {
    if (document.deferLockRollback) {
      document.lockRollbackDeferred = true;
    } else if (document.editPending) {
      document.project = std::move(document.editBefore);
      discardEdit();
    }
  };
  try {
    // A change made outside an edit still gets the lock check and can be rolled back: it joins
    // an edit that starts from the last valid state.
    if (!document.editPending) {
      document.editBefore = document.lastValidProject;
      document.editPending = true;
      document.editChanged = false;
    }
    validateProject(document.project);
    if (touchesLockedElement(document.editBefore, document.project)) {
      refuse();
      document.editChanged = false;
      mainWindow.status = kLockedElementStatus;
      return;
    }
    coverage.fieldDirty = true;
    document.editChanged = true;
  } catch (const std::exception& failure) {
    refuse();
    mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
}

void App::applyDeferredRollback() {
  document.deferLockRollback = false;
  if (document.lockRollbackDeferred && document.editPending) {
    document.project = std::move(document.editBefore);
    discardEdit();
  }
  document.lockRollbackDeferred = false;
}

void App::commitEdit() {
  if (document.deferLockRollback && document.lockRollbackDeferred)
    return;  // the deferred rollback comes first
  if (!document.editPending) return;
  if (document.editChanged) {
    document.undoStack.push_back(std::move(document.editBefore));
    if (document.undoStack.size() > kMaxUndoEntries)
      document.undoStack.erase(document.undoStack.begin());
    document.redoStack.clear();
    document.modified = true;
  }
  discardEdit();
}

}  // namespace pelk
