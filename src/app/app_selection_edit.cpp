/*
 * Moves, copies and deletes selected elements, single elements and whole rooms. Most edits are
 * built in a separate project, checked there and swapped in by installEdit only when they pass, so
 * a refusal leaves project and history alone; duplicateElement instead edits the live project
 * inside an open edit. The group edits take their elements from the app's multi-selection, so the
 * room commands put the room's elements there for the call and restore the former list on failure.
 * After a success the selection is set to the copies or emptied, and the main window's status
 * carries the reasons for many refusals.
 */
#include "app/app_selection_edit.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <source_location>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_selection.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/selection_state.hpp"
#include "files/project_json.hpp"
#include "model/furniture_geometry.hpp"
#include "model/identifiers.hpp"
#include "model/picking.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

// Distances that editSelection tries in this order. The first one that passes wins, so a copy
// lands as near to its original as the checks allow.
constexpr std::array<float, 6> kDuplicateStepsM = {0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 8.0f};
constexpr float kDuplicateShiftM = 0.5f;
// The largest coordinate that still moves up: 99.5 becomes 100, while 99.6 goes back to 99.1. A
// coordinate that starts within 0 to 100 therefore stays within it.
constexpr float kDuplicateShiftLimitM = 99.5f;
// The least distance between the copied room and the box around the whole project; rounding to the
// grid can only widen it.
constexpr float kRoomCopyGapM = 1.0f;

constexpr const char* kNoOpeningRoomStatus =
    "No room for a copy on this wall. Make the wall longer or move an existing door or window.";
constexpr const char* kTooManyOpeningsStatus =
    "Cannot duplicate this wall: too many doors and windows in the project.";
constexpr const char* kWallAtEdgeStatus =
    "Cannot duplicate this wall here. Move it away from the edge of the plan first.";
constexpr const char* kRoomCopiedStatus =
    "Room copied. Drag the selection in the 2D plan to move it together.";
constexpr const char* kRoomCopyRefusedStatus =
    "Cannot duplicate this room. Free some space in the plan or reduce the number of elements.";
constexpr const char* kSceneChangedStatus =
    "The scene changed. Select the room again before deleting it.";

// The coordinate moved half a metre, back instead near the plan's far edge.
float duplicateShift(float coordinate) {
  return coordinate + (coordinate > kDuplicateShiftLimitM ? -kDuplicateShiftM : kDuplicateShiftM);
}

// Rounded away from zero to a multiple of the grid.
float awayFromZero(float value, float grid) {
  // With a grid of 0.5, 7.3 is 14.6 steps and becomes 7.5, and -7.3 becomes -7.5. Rounding to the
  // nearest step could eat into the gap between a room and its copy. The grid must not be zero.
  const float steps = value / grid;
  return (value > 0.0f ? std::ceil(steps) : std::floor(steps)) * grid;
}

// Swaps in a finished project as one undo step. The first commit closes an edit that may still be
// open, so the two do not merge. The callers check the result beforehand; nothing is validated
// here.
void installEdit(App& app, Project result) {
  commitEdit(app.document);
  beginEdit(app.document);
  app.document.project = std::move(result);
  changed(app);
  commitEdit(app.document);
}

// Starts inside out, so the first point added sets all four sides. A box without points keeps its
// minimum above its maximum.
struct PlanBox {
  float minX = std::numeric_limits<float>::max();
  float minY = std::numeric_limits<float>::max();
  float maxX = std::numeric_limits<float>::lowest();
  float maxY = std::numeric_limits<float>::lowest();

  void add(float x, float y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

// Furniture counts with the corners of its footprint, not just its position. Openings are left out
// because they lie within their walls; notes and dimensions do not widen the box.
PlanBox projectBox(const Project& project) {
  PlanBox box;
  for (const Wall& wall : project.walls) {
    box.add(wall.a.x, wall.a.y);
    box.add(wall.b.x, wall.b.y);
  }
  for (const FurnitureObject& object : project.furniture)
    for (PlanPoint corner : footprint(object)) box.add(corner.x, corner.y);
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    box.add(project.emitter(i).pos.x, project.emitter(i).pos.y);
  for (int32_t i = 0; i < project.receiverCount(); ++i)
    box.add(project.receiver(i).position.x, project.receiver(i).position.y);
  return box;
}

}  // namespace

// The result is written before the lock and validation checks, so after false it may hold a
// refused project. Callers must use it, and the created references, only after true.
bool applySelectionEdit(App& app, const Project& source, Project& result, PlanPoint offset,
                        SelectionEditMode mode, std::vector<ElementRef>& created) {
  // The offset is snapped, not the single points, so the group keeps its shape. Alt switches this
  // off. Only moves are snapped here; the duplicating callers round their offsets themselves.
  if (mode == SelectionEditMode::move && selectionHasWall(app.selection) && !app.input.alt)
    offset = snapToGrid(offset, source.grid);
  std::optional<Project> edited;
  try {
    edited = editedSelection(source, app.selection.multiSelection, offset, mode, created);
  } catch (const std::exception&) {
    return false;  // a captured group that cannot be released
  }
  if (!edited) return false;
  result = std::move(*edited);
  if (touchesLockedElement(source, result)) {
    app.mainWindow.status = kLockedElementStatus;
    return false;
  }
  try {
    validateProject(result);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The offset counts for a move only: a duplicate looks for its own place, trying up to six
// distances in four directions each.
bool editSelection(App& app, SelectionEditMode mode, PlanPoint offset) {
  if (app.selection.multiSelection.empty()) return false;
  // Emptied so that the failure branch can tell whether applySelectionEdit has named a reason,
  // such as a locked element, which the general message must not overwrite.
  app.mainWindow.status.clear();
  Project result;
  std::vector<ElementRef> created;
  bool done = false;
  if (mode == SelectionEditMode::duplicate) {
    const bool onGrid = selectionHasWall(app.selection);
    for (float step : kDuplicateStepsM) {
      // Copies of walls stay on the grid by rounding the distance up: with a grid of 0.3, a step
      // of 0.5 is 1.67 grid steps and becomes 2, which is 0.6.
      const float s =
          onGrid ? std::ceil(step / app.document.project.grid) * app.document.project.grid : step;
      for (PlanPoint tried : {PlanPoint{s, s}, PlanPoint{-s, -s}, PlanPoint{s, 0.0f},
                              PlanPoint{0.0f, s}}) {
        // A refused attempt may already have filled the list, and its references belong to a
        // project that is thrown away.
        created.clear();
        done = applySelectionEdit(app, app.document.project, result, tried, mode, created);
        if (done) break;
      }
      if (done) break;
    }
  } else {
    done = applySelectionEdit(app, app.document.project, result, offset, mode, created);
  }
  if (!done) {
    if (app.mainWindow.status.empty()) app.mainWindow.status = kCannotPlaceSelectionStatus;
    return false;
  }
  installEdit(app, std::move(result));
  // The list is replaced only after the new project is in, because resolveSelection looks its
  // elements up there. After a removal the old references would point at nothing.
  if (mode == SelectionEditMode::duplicate) app.selection.multiSelection = std::move(created);
  if (mode == SelectionEditMode::remove) app.selection.multiSelection.clear();
  resolveSelection(app.selection, app.plan, app.document.project);
  return true;
}

// Walls and openings are passed on, since their copies need a free place or bring other elements
// along. The other kinds are shifted by half a metre in x and y and appended, and the copy becomes
// the selection.
bool duplicateElement(App& app, ElementKind kind, const std::string& id) {
  if (kind == ElementKind::wall || kind == ElementKind::opening)
    return duplicateSceneStructure(app, kind, id);
  // Both tests come before the edit is opened, so a refusal adds nothing to the history. The
  // furniture branch relies on the identifier having been found.
  if (!canAddElement(app.document.project, kind) ||
      !findElementName(app.document.project, kind, id))
    return false;
  commitEdit(app.document);
  beginEdit(app.document);
  // A copy the protocol refuses leaves the selection as it was too.
  const std::array<int32_t, 4> indices{app.selection.selectedWall, app.selection.selectedOpening,
                                       app.selection.selectedFurniture, app.selection.selectedNote};
  const std::string previousId = app.selection.selectedId;
  std::vector<ElementRef> previousMulti = app.selection.multiSelection;
  const std::string copyId = newUuid();
  clearSelectionIndices(app.selection);
  const auto shifted = [](PlanPoint p) { return PlanPoint{duplicateShift(p.x), duplicateShift(p.y)}; };
  if (kind == ElementKind::furniture) {
    const auto original =
        std::find_if(app.document.project.furniture.begin(), app.document.project.furniture.end(),
                     [&](const FurnitureObject& f) { return f.id == id; });
    FurnitureObject copy = *original;
    copy.id = copyId;
    copy.pos = shifted(copy.pos);
    app.document.project.furniture.push_back(std::move(copy));
    app.selection.selectedFurniture =
        static_cast<int32_t>(app.document.project.furniture.size()) - 1;
  } else if (kind == ElementKind::emitter) {
    for (int32_t i = 0; i < app.document.project.emitterCount(); ++i) {
      if (app.document.project.emitter(i).id != id) continue;
      Source copy = copiedEmitter(app.document.project.emitter(i), copyId);
      copy.pos = shifted(copy.pos);
      app.document.project.extraSources.push_back(std::move(copy));
      // The copy was appended to the extra sources, so it is the last emitter in the numbering.
      app.document.project.activeEmitter = app.document.project.emitterCount() - 1;
      break;
    }
  } else {
    for (int32_t i = 0; i < app.document.project.receiverCount(); ++i) {
      if (app.document.project.receiver(i).id != id) continue;
      Receiver copy = app.document.project.receiver(i);
      copy.id = copyId;
      const PlanPoint moved = shifted({copy.position.x, copy.position.y});
      copy.position.x = moved.x;
      copy.position.y = moved.y;
      app.document.project.extraReceivers.push_back(std::move(copy));
      app.document.project.activateReceiver(app.document.project.receiverCount() - 1);
      break;
    }
  }
  app.selection.selectedId = copyId;
  app.plan.canvasDrag = PlanDrag::none;
  app.selection.multiSelection = {{kind, copyId}};
  changed(app);
  commitEdit(app.document);
  // Looks for the copy once more after the commit, as the project may not have kept it. If it is
  // gone, the indices, identifier and list saved above are put back, since they were already
  // overwritten.
  if (findElementName(app.document.project, kind, copyId)) return true;
  app.selection.selectedWall = indices[0];
  app.selection.selectedOpening = indices[1];
  app.selection.selectedFurniture = indices[2];
  app.selection.selectedNote = indices[3];
  app.selection.selectedId = previousId;
  app.selection.multiSelection = std::move(previousMulti);
  return false;
}

// Works on a copy of the project up to installEdit, so each return before it leaves the real one
// as it was. The selection, too, changes only after the installation.
bool duplicateSceneStructure(App& app, ElementKind kind, const std::string& id) {
  if (!canAddElement(app.document.project, kind)) return false;
  Project copy = app.document.project;
  ElementRef added{kind, newUuid()};
  int32_t addedIndex = -1;
  if (kind == ElementKind::opening) {
    const auto original = std::find_if(copy.openings.begin(), copy.openings.end(),
                                       [&](const Opening& o) { return o.id == id; });
    if (original == copy.openings.end() || hostWallIndex(copy, *original) < 0) return false;
    // The copy stays on the same wall and needs a free stretch of it; no value means that none was
    // found.
    const std::optional<float> center = openingCopyCenter(copy, *original);
    if (!center) {
      app.mainWindow.status = kNoOpeningRoomStatus;
      return false;
    }
    // Taken by value before push_back, which can reallocate the vector and invalidate the
    // iterator. The wall below is copied out for the same reason.
    Opening opening = *original;
    opening.id = added.id;
    opening.center = *center;
    copy.openings.push_back(std::move(opening));
    addedIndex = static_cast<int32_t>(copy.openings.size()) - 1;
  } else if (kind == ElementKind::wall) {
    const auto original = std::find_if(copy.walls.begin(), copy.walls.end(),
                                       [&](const Wall& w) { return w.id == id; });
    if (original == copy.walls.end()) return false;
    const auto hosted = std::count_if(copy.openings.begin(), copy.openings.end(),
                                      [&](const Opening& o) { return o.wall == id; });
    // A wall brings its doors and windows along, so they must fit the limit too: 10 openings in
    // the project with 3 on this wall need room for 13. Reaching the limit exactly is allowed.
    if (copy.openings.size() + hosted > static_cast<size_t>(kMaxOpenings)) {
      app.mainWindow.status = kTooManyOpeningsStatus;
      return false;
    }
    const std::optional<PlanPoint> shift = wallCopyShift(*original);
    if (!shift) {
      app.mainWindow.status = kWallAtEdgeStatus;
      return false;
    }
    Wall wall = *original;
    wall.id = added.id;
    wall.a += *shift;
    wall.b += *shift;
    copy.walls.push_back(std::move(wall));
    addedIndex = static_cast<int32_t>(copy.walls.size()) - 1;
    // The count is fixed before the loop, which appends to the vector it reads, so only the
    // openings present before are visited. Each keeps its centre, a fraction of the length, which
    // fits because the copied wall is as long as the original.
    const size_t openingCount = copy.openings.size();
    for (size_t i = 0; i < openingCount; ++i) {
      if (copy.openings[i].wall != id) continue;
      Opening opening = copy.openings[i];
      opening.id = newUuid();
      opening.wall = added.id;
      copy.openings.push_back(std::move(opening));
    }
  } else {
    return false;
  }
  try {
    validateProject(copy);
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  installEdit(app, std::move(copy));
  // The new element was appended, so its index is the last one of its vector. The indices of all
  // other kinds are cleared first, leaving one selected element.
  clearSelectionIndices(app.selection);
  (kind == ElementKind::wall ? app.selection.selectedWall : app.selection.selectedOpening) =
      addedIndex;
  app.selection.selectedId = added.id;
  app.selection.multiSelection = {added};
  return true;
}

// Places a copy of the room beside everything else in the project, trying four sides in turn.
// Success selects and frames the copy; if no side passes, the former selection comes back.
bool duplicateRoom(App& app, int32_t room) {
  std::vector<ElementRef> elements;
  try {
    elements = roomElements(app.document.project,
                            refreshPlanGeometry(app.document.planGeometry, app.document.project),
                            room, true);
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  if (elements.empty()) return false;
  const PlanBox all = projectBox(app.document.project);
  // applySelectionEdit and selectionShapes read the app's selection, so the room's elements have
  // to stand in for it during the attempts.
  std::vector<ElementRef> saved = std::move(app.selection.multiSelection);
  app.selection.multiSelection = std::move(elements);
  PlanBox own;
  // The shapes are points in the 3D scene, where z runs along the plan's y.
  for (const glm::vec3& point : selectionShapes(app.selection, app.document.project))
    own.add(point.x, point.z);
  const float grid = app.document.project.grid;
  // Each offset takes the room past one side of the project's box. With all.maxX 10, own.minX 4
  // and a grid of 0.5, the first is 10 - 4 + 1 = 7, so the copy begins at 11, one metre beyond the
  // rest.
  const PlanPoint candidates[] = {
      {awayFromZero(all.maxX - own.minX + kRoomCopyGapM, grid), 0.0f},
      {0.0f, awayFromZero(all.maxY - own.minY + kRoomCopyGapM, grid)},
      {awayFromZero(all.minX - own.maxX - kRoomCopyGapM, grid), 0.0f},
      {0.0f, awayFromZero(all.minY - own.maxY - kRoomCopyGapM, grid)},
  };
  for (PlanPoint offset : candidates) {
    Project result;
    std::vector<ElementRef> created;
    if (!applySelectionEdit(app, app.document.project, result, offset, SelectionEditMode::duplicate,
                            created))
      continue;
    installEdit(app, std::move(result));
    app.selection.multiSelection = std::move(created);
    resolveSelection(app.selection, app.plan, app.document.project);
    // The answer is ignored: the copy stands even when the views cannot be framed, for instance
    // while the combined field is on.
    focusSelection(app);
    app.mainWindow.status = kRoomCopiedStatus;
    return true;
  }
  app.selection.multiSelection = std::move(saved);
  // Replaces whatever reason the last attempt left in the status.
  app.mainWindow.status = kRoomCopyRefusedStatus;
  return false;
}

// Deletes the elements remembered when the room was selected. They are valid only for the project
// of that moment, so its snapshot is compared with the present project as JSON text, and a
// difference anywhere in that text refuses the deletion.
bool deleteSelectedRoom(App& app) {
  bool unchanged = false;
  try {
    unchanged =
        app.selection.roomSelection.snapshot &&
        projectToJson(*app.selection.roomSelection.snapshot) == projectToJson(app.document.project);
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  if (!unchanged) {
    app.mainWindow.status = kSceneChangedStatus;
    return false;
  }
  std::vector<ElementRef> saved = std::move(app.selection.multiSelection);
  // editSelection deletes what the multi-selection holds. It returns false for an empty list or a
  // refused removal, and then the user's own selection is restored.
  app.selection.multiSelection = app.selection.roomSelection.elements;
  if (!editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f})) {
    app.selection.multiSelection = std::move(saved);
    return false;
  }
  // The remembered room no longer exists. Without the snapshot, a second call stops at the
  // comparison above.
  app.selection.roomSelection.elements.clear();
  app.selection.roomSelection.snapshot.reset();
  app.sceneView.focusPoints.clear();
  return true;
}

}  // namespace pelk
