/*
 * Turns clicks into the selection, frames the selected elements in the plan and 3D views, shares
 * the middle-button drag between the two canvases and finds the anchor point of the selected
 * element. The selection is held twice, as one identifier with an index per kind and as a list of
 * references, and the functions here keep both in step. A plain click goes through select, which
 * also closes an open edit, while Shift and Ctrl clicks change the list and let the selection
 * helpers bring the rest in line. Selecting an emitter or a receiver can change the project itself
 * and then makes an undo step.
 */
#include "app/app_selection.hpp"

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/combined_field_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_commands.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"

namespace pelk {
// Selects one element alone. The open edit is committed before anything else of the selection
// moves, so that it ends as its own step. The multi-selection is left empty; a caller that wants
// the element listed there must add it afterwards.
void select(App& app, ElementKind kind, int32_t index, const std::string& id) {
  app.selection.multiSelection.clear();
  commitEdit(app.document);
  clearSelectionIndices(app.selection);
  app.selection.selectedId = id;
  abandonTools(app.plan);
  switch (kind) {
    case ElementKind::wall:
      app.selection.selectedWall = index;
      break;
    case ElementKind::opening:
      app.selection.selectedOpening = index;
      break;
    case ElementKind::furniture:
      app.selection.selectedFurniture = index;
      app.inspector.openFurnitureSection = true;
      break;
    case ElementKind::emitter:
      // The active emitter is part of the project, so switching it is an edit. The test avoids an
      // undo step without a change when the emitter is already active.
      if (index != app.document.project.activeEmitter) {
        beginEdit(app.document);
        app.document.project.activeEmitter = index;
        changed(app);
        commitEdit(app.document);
      }
      app.inspector.openEmitterSection = true;
      break;
    case ElementKind::receiver:
      // With three receivers, indices 1 and 2 are activated as an undo step; 0 and 3 change
      // nothing in the project but still open the section.
      if (index > 0 && index < app.document.project.receiverCount()) {
        beginEdit(app.document);
        app.document.project.activateReceiver(index);
        changed(app);
        commitEdit(app.document);
      }
      app.inspector.openReceiverSection = true;
      break;
    case ElementKind::note:
      app.selection.selectedNote = index;
      app.inspector.openAnnotationSection = true;
      break;
    case ElementKind::dimension:
      app.inspector.openAnnotationSection = true;
      break;
  }
}

// A Shift range leaves the anchor where it was, so further Shift clicks pivot on the same row.
// Plain and Ctrl clicks make the clicked row the new anchor.
void sceneSelectorClick(App& app, const ElementRef& ref, int32_t index) {
  if (app.input.shift && !app.selector.selectionAnchor.empty()) {
    const auto rowOf = [&](const std::string& id) {
      return std::find_if(app.selector.selectorRows.begin(), app.selector.selectorRows.end(),
                          [&](const ElementRef& row) { return row.id == id; });
    };
    const auto anchor = rowOf(app.selector.selectionAnchor);
    const auto clicked = rowOf(ref.id);
    // When the anchor or the clicked row is not in the list, for instance after its element was
    // deleted, the click is handled as if Shift were not held.
    if (anchor != app.selector.selectorRows.end() && clicked != app.selector.selectorRows.end()) {
      if (!app.input.ctrl) app.selection.multiSelection.clear();
      // The range works in both directions: anchor row 5 and clicked row 2 give rows 2 to 5. With
      // Ctrl the range is added to the present selection, and the isSelected test keeps a row from
      // being listed twice.
      for (auto row = std::min(anchor, clicked); row <= std::max(anchor, clicked); ++row)
        if (!isSelected(app.selection, row->id)) app.selection.multiSelection.push_back(*row);
      resolveSelection(app.selection, app.plan, app.document.project);
      return;
    }
  }
  if (app.input.ctrl) {
    toggleSelection(app.selection, app.plan, app.document.project, ref);
  } else {
    select(app, ref.kind, index, ref.id);
    // Has to follow select, which empties the list.
    app.selection.multiSelection = {ref};
  }
  app.selector.selectionAnchor = ref.id;
}

bool focusSelection(App& app) {
  if (app.liveFieldDisplay.volumetric || combinedFieldState(app.localVolume).switchOn) return false;
  app.sceneView.focusPoints = selectionShapes(app.selection, app.document.project);
  if (app.sceneView.focusPoints.empty()) return false;
  app.viewTools.tourPlaying = false;
  fitPlanToSelection(app.plan, app.sceneView, app.plan.planCanvasSize);
  fitSceneToSelection(app.renderer, app.sceneView, app.sceneView.sceneViewportSize);
  // A view that has just appeared or changed size frames the selection again on its next frame.
  app.plan.planRefitPending = true;
  app.sceneView.sceneRefitPending = true;
  return true;
}

// Both canvases call this with the same window state; the owner, -1 for none, decides which of
// them gets the movement.
float canvasMiddleDrag(MainWindowState& mainWindow, const InputFrame& input, bool exporting,
                       int32_t canvas, bool hovered) {
  if (exporting || input.focusLost || keyPressed(input, kScancodeEscape) ||
      mouseDown(input, MouseButton::left) || mouseDown(input, MouseButton::right)) {
    mainWindow.middleCaptureOwner = -1;
    return 0.0f;
  }
  // A released button or a changed view mode ends the capture. The press is tested afterwards, so
  // a new drag can begin in the same call.
  if (!mouseDown(input, MouseButton::middle) ||
      mainWindow.viewMode != mainWindow.middleCaptureViewMode)
    mainWindow.middleCaptureOwner = -1;
  if (hovered && mouseClicked(input, MouseButton::middle)) {
    mainWindow.middleCaptureOwner = canvas;
    mainWindow.middleCaptureViewMode = mainWindow.viewMode;
    mainWindow.middleCapturePress = input.mousePos;
    // The movement of the press frame itself is not counted.
    return 0.0f;
  }
  // Hovering no longer matters here: the owner receives the movement even when the pointer has
  // left its canvas.
  return mainWindow.middleCaptureOwner == canvas ? input.mouseDelta.y : 0.0f;
}

// Searches the element kinds one after another and returns the first match. Fields that a kind
// does not set, such as the size of an emitter or the height of a note, keep the defaults of
// ElementAnchor.
std::optional<ElementAnchor> selectedElementAnchor(const SelectionState& selection,
                                                   const DocumentState& document) {
  const Project& project = document.project;
  const std::string id = selectedElementId(selection, project);
  if (id.empty()) return std::nullopt;
  const auto middle = [](PlanPoint a, PlanPoint b) {
    return PlanPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
  };
  const auto distance = [](PlanPoint a, PlanPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
  for (const Wall& w : project.walls)
    if (w.id == id)
      return ElementAnchor{.point = middle(w.a, w.b),
                           .height = w.height / 2.0f,
                           .size = distance(w.a, w.b),
                           .label = translate("Wall")};
  for (const Opening& o : project.openings) {
    if (o.id != id) continue;
    const auto host = std::find_if(project.walls.begin(), project.walls.end(),
                                   [&](const Wall& w) { return w.id == o.wall; });
    // An opening without its host wall has no place in the plan, so it gives no anchor.
    if (host == project.walls.end()) continue;
    // The centre is a fraction of the wall's length: on a wall from (0, 0) to (4, 0), 0.25 gives
    // the point (1, 0).
    return ElementAnchor{.point = {host->a.x + (host->b.x - host->a.x) * o.center,
                                   host->a.y + (host->b.y - host->a.y) * o.center},
                         .height = o.bottom + o.height / 2.0f,
                         .size = o.width,
                         .label = translate(o.window ? "Window" : "Door")};
  }
  // The position is a corner, hence the half sizes: a position of (2, 1) and a size of (1, 0.6)
  // give (2.5, 1.3).
  for (const FurnitureObject& f : project.furniture)
    if (f.id == id)
      return ElementAnchor{.point = {f.pos.x + f.size.x / 2.0f, f.pos.y + f.size.y / 2.0f},
                           .height = f.elevation + f.height / 2.0f,
                           .size = std::max(f.size.x, f.size.y),
                           .label = f.name};
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    if (e.id == id)
      return ElementAnchor{.point = e.pos, .height = e.height, .label = shownElementName(e.name)};
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    if (r.id == id)
      return ElementAnchor{.point = {r.position.x, r.position.y},
                           .height = r.position.z,
                           .label = shownElementName(r.name)};
  }
  for (const PlanNote& n : project.notes)
    if (n.id == id) return ElementAnchor{.point = n.pos, .label = n.text};
  for (const PlanDimension& d : project.dimensions)
    if (d.id == id)
      return ElementAnchor{.point = middle(d.a, d.b),
                           .size = distance(d.a, d.b),
                           .label = formatLength(document, distance(d.a, d.b))};
  return std::nullopt;
}

}  // namespace pelk
