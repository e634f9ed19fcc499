#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

#include "model/elements.hpp"
#include "studies/slice_display.hpp"

namespace pelk {

struct PlanViewState;

// A plan rectangle in m.
struct PlanRect {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
};

// The plan canvas's zoom (px per m) and pan (px, the plan origin's offset from the canvas
// origin); plan y runs downward on screen.
struct PlanView {
  float scale = 48.0f;
  glm::vec2 pan{55.0f, 65.0f};
  bool operator==(const PlanView&) const = default;
};

// Plan metres to screen pixels and back for one frame of the canvas. The plan view's zoom and pan
// are read at each use, so a zoom done earlier in the frame holds for everything drawn after it.
struct PlanTransform {
  glm::vec2 origin{0.0f, 0.0f};  // screen point of the canvas's upper-left corner
  const PlanViewState& plan;

  glm::vec2 planToScreen(PlanPoint p) const;
  // The plan point under a screen point (the cursor's plan point for the mouse position).
  PlanPoint screenToPlan(glm::vec2 screen) const;
};

// A plan-to-screen mapping fixed for one drawing: screen = origin + scale x plan point. From a
// PlanTransform it takes the plan view's zoom and pan as they stand.
struct PlanScreen {
  glm::vec2 origin{0.0f, 0.0f};
  float scale = 1.0f;  // px per m
  PlanScreen() = default;
  PlanScreen(glm::vec2 origin, float scale) : origin(origin), scale(scale) {}
  PlanScreen(const PlanTransform& transform);  // implicit: drawings take either
  glm::vec2 planToScreen(PlanPoint p) const { return origin + scale * p; }
};

inline constexpr float kPlanMinCanvasPx = 50.0f;
inline constexpr float kPlanFitMarginPx = 50.0f;  // 25 px on each side
inline constexpr float kPlanMinFitScale = 8.0f;
inline constexpr float kPlanMinScale = 0.01f;
inline constexpr float kPlanWheelStep = 1.15f;
inline constexpr float kPlanDragZoomPerPx = 0.008f;
inline constexpr float kPlanGridMinPx = 16.0f;

PlanView planViewOf(const PlanViewState& plan);
// Installs the view unless its scale is not finite and positive or its pan not finite: then
// the plan keeps its last good view and false is returned.
bool applyPlanView(PlanViewState& plan, const PlanView& view);

// The view that centres the rectangle in a canvas of that size (already raised to 50 px) with
// at least 25 px on each side and at least 8 px per m. A rectangle that is not finite or has no
// extent gives no view: `valid` is false.
struct PlanFit {
  PlanView view;
  bool valid = false;
};
PlanFit fitPlanView(const PlanRect& rect, glm::vec2 canvas);

// One zoom step about `anchor` (px from the canvas origin): the middle-button movement d (px,
// downward positive: dragging up zooms in) and the wheel notches multiply the scale by
// exp(-0.008 k d) 1.15^wheel, clamped into [0.01, limit]; the plan point under the anchor stays
// under it.
PlanView zoomPlanView(const PlanView& view, glm::vec2 anchor, float middleDrag, float wheel,
                      float sensitivity, float limit);

// The highest zoom of the canvas: the combined field and the local volumetric field need far
// closer views than the floor plan.
float planZoomLimit(bool combinedFieldVisible, bool localFieldChosen);

// The project's grid spacing doubled until the lines are at least 16 px apart; 0 when no grid
// can be drawn (spacing or scale not finite and positive). The doubling is bounded, so a
// degenerate scale never holds up the frame.
double planGridStep(double spacing, double scale);

// The grid lines over [from, to): first = floor(from / step) x step, then every step while below
// `to`; the count is bounded.
struct PlanGridLines {
  double first = 0.0;
  int32_t count = 0;
};
PlanGridLines planGridLines(double from, double to, double step);

// What the canvas shows this frame. The combined field's inputs are its slice state.
enum class PlanPresentation {
  floorPlan,
  fieldSection,         // a vertical stack of the combined field, shown alone
  combinedUnavailable,  // the combined field is on without a slice: the plan with a notice
};
struct CombinedFieldView {
  bool held = false;    // a finished slice is installed
  bool active = false;  // the "Combined field" switch
  bool visible = false;
  int32_t layers = 1;
  SlicePlane plane = SlicePlane::xy;
};
PlanPresentation planPresentation(bool guideOpen, const CombinedFieldView& combined);

// A saved workspace holds scales of 0.01 to 10000 px per m, while the canvas may zoom closer (the
// combined field) or fit tighter: the view is saved at the nearest scale it may hold, about the
// canvas centre (px from the canvas origin), so the file always opens again on the same place.
inline constexpr float kMaxSavedPlanScale = 10000.0f;
PlanView savedPlanView(const PlanView& view, glm::vec2 canvasCentre);

float length2D(glm::vec2 v);
// Inclusive on every edge; the caller passes the minimum and maximum corners.
bool rectContains(glm::vec2 p, glm::vec2 min, glm::vec2 max);

}  // namespace pelk
