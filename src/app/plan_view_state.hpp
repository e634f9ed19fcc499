#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>

#include "app/plan_editing.hpp"
#include "app/plan_transform.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"

namespace pelk {

// A drag or a marquee of the multi-selection on the plan; `start` is the project as it was when
// the drag began, so that Escape can put it back.
struct SelectionDrag {
  bool dragging = false;  // the whole multi-selection follows the cursor
  bool marquee = false;   // a selection rectangle is being dragged
  // Plan point where the gesture began: the drag's anchor (snapped unless the selection holds a
  // wall) or the rectangle's first corner.
  glm::vec2 grab{0.0f, 0.0f};
  std::optional<Project> start;
};

// The plan canvas (src/ui/plan_canvas.cpp) with its transform, fit requests and visible layers,
// and the state of the plan's editing tools and gestures.
struct PlanViewState {
  bool showRoomLabels = true;
  bool showFurnitureLabels = true;
  glm::vec2 planCanvasPos{0.0f, 0.0f};
  glm::vec2 planCanvasSize{0.0f, 0.0f};
  // 0 Select / move, 1 Walls, 2 Door, 3 Window, 4 Emitter, 5 Receiver, 6 Inspect reception,
  // 9 Measure between points, 10 Place text note, 11 Name a room.
  int32_t tool = 0;
  bool showStructure = true;
  bool showFurniture = true;
  bool showCoverage = true;
  bool showGrid = true;
  float planZoom = 48.0f;  // px per m
  glm::vec2 planPan{55.0f, 65.0f};
  bool fitPlanRequested = true;
  bool wallChainActive = false;
  PlanDrag canvasDrag = PlanDrag::none;
  bool visibleLayersPopupOpen = false;
  int32_t armedObjectKind = -1;
  bool measureStarted = false;
  PlanRect planFitBox;             // framed instead of the default rectangle by the next fit
  bool planFitBoxPending = false;  // consumed by that fit
  bool planRefitPending = false;   // the selection framing asks the canvas to frame it
  SelectionDrag selectionDrag;
  // Plan editing: the tools and their drags (src/ui/plan_tools.cpp), the multi-selection
  // gestures and the tracing image's mouse (plan_selection.cpp, plan_tracing.cpp), the
  // annotations and their panel (plan_annotations.cpp, notes_panel.cpp), and the commands they
  // share (src/app/app_plan_edit.cpp). The drag in progress is `canvasDrag`, the dimension tool's
  // first point `measureStarted`, the catalogue kind waiting to be placed `armedObjectKind`, the
  // group drag and the rectangle `selectionDrag`.
  PlanPoint wallChainPoint{0.0f, 0.0f};       // start of the next wall while the chain is active
  glm::vec2 openingGrabOffset{0.0f, 0.0f};    // cursor - opening centre on its wall, at the grab
  glm::vec2 furnitureGrabOffset{0.0f, 0.0f};  // cursor - footprint corner, at the grab
  FurnitureResize resizeStart;
  PlanPoint dimensionStart{0.0f, 0.0f};
  bool revealSelectedNote = false;  // the notes panel opens on the selected note
};

// Back to the selection tool with no wall chain, two-point tool or drag half done
// (src/app/plan_picking.cpp).
void abandonTools(PlanViewState& plan);

}  // namespace pelk
