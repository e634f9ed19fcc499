/*
 * Maps between plan metres and canvas pixels, and does the arithmetic built on that map: fitting,
 * zooming about a point, grid lines and the view to save. Everything rests on screen = origin +
 * pan + scale x plan; the way back divides by the scale, so the scale must stay positive.
 * applyPlanView guards that when a view is stored, while the functions that compute a view return
 * a new value and leave installing it to the caller.
 */
#include "app/plan_transform.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/document_state.hpp"
#include "app/plan_view_state.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

constexpr float kCombinedFieldZoomLimit = 100000.0f;
constexpr float kLocalFieldZoomLimit = 10000.0f;
constexpr float kFloorPlanZoomLimit = 240.0f;
constexpr int kMaxGridDoublings = 200;
constexpr int32_t kMaxGridLines = 4096;

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

glm::vec2 PlanTransform::planToScreen(PlanPoint p) const {
  return origin + plan.planPan + plan.planZoom * p;
}

PlanPoint PlanTransform::screenToPlan(glm::vec2 screen) const {
  return (screen - origin - plan.planPan) / plan.planZoom;
}

PlanScreen::PlanScreen(const PlanTransform& transform)
    : origin(transform.origin + transform.plan.planPan), scale(transform.plan.planZoom) {}

PlanView planViewOf(const PlanViewState& plan) { return {plan.planZoom, plan.planPan}; }

bool applyPlanView(PlanViewState& plan, const PlanView& view) {
  if (!std::isfinite(view.scale) || !(view.scale > 0.0f) || !finite(view.pan)) return false;
  plan.planZoom = view.scale;
  plan.planPan = view.pan;
  return true;
}

PlanFit fitPlanView(const PlanRect& rect, glm::vec2 canvas) {
  const float width = rect.maxX - rect.minX;
  const float height = rect.maxY - rect.minY;
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0.0f) || !(height > 0.0f))
    return {};
  PlanFit fit;
  // The tighter direction decides: a 10 x 5 m rectangle in an 850 x 650 px canvas allows 80 across
  // and 120 down, so the scale is 80. Where the 8 px per m floor wins, the rectangle may overflow
  // the canvas but stays centred.
  const float scale = std::max(kPlanMinFitScale, std::min((canvas.y - kPlanFitMarginPx) / height,
                                                          (canvas.x - kPlanFitMarginPx) / width));
  fit.view.scale = scale;
  // Subtracting scale x minimum is needed because the pan places the plan origin, not the
  // rectangle's corner.
  fit.view.pan = {(canvas.x - scale * width) / 2.0f - scale * rect.minX,
                  (canvas.y - scale * height) / 2.0f - scale * rect.minY};
  fit.valid = std::isfinite(scale) && finite(fit.view.pan);
  return fit;
}

PlanView zoomPlanView(const PlanView& view, glm::vec2 anchor, float middleDrag, float wheel,
                      float sensitivity, float limit) {
  // Taken with the old scale, before it changes. At scale 50, pan 0 and anchor 100 the point is 2
  // m; one wheel notch gives 57.5 and a pan of 100 - 115 = -15.
  const glm::vec2 under = (anchor - view.pan) / view.scale;
  PlanView zoomed;
  zoomed.scale = std::clamp(view.scale * std::exp(-middleDrag * kPlanDragZoomPerPx * sensitivity) *
                                std::pow(kPlanWheelStep, wheel),
                            kPlanMinScale, limit);
  // Uses the clamped scale, so the point also holds still once the zoom has reached a limit.
  zoomed.pan = anchor - zoomed.scale * under;
  return zoomed;
}

float planZoomLimit(bool combinedFieldVisible, bool localFieldChosen) {
  if (combinedFieldVisible) return kCombinedFieldZoomLimit;
  if (localFieldChosen) return kLocalFieldZoomLimit;
  return kFloorPlanZoomLimit;
}

double planGridStep(double spacing, double scale) {
  if (!std::isfinite(spacing) || !(spacing > 0.0) || !std::isfinite(scale) || !(scale > 0.0))
    return 0.0;
  // A 0.25 m spacing at 10 px per m covers 2.5 px and doubles to 5, 10 and 20 px, giving a 2 m
  // step.
  double step = spacing;
  for (int i = 0; i < kMaxGridDoublings; ++i) {
    if (scale * step >= kPlanGridMinPx) return step;
    step *= 2.0;
  }
  return 0.0;
}

PlanGridLines planGridLines(double from, double to, double step) {
  PlanGridLines lines;
  if (!(step > 0.0) || !std::isfinite(from) || !std::isfinite(to) || !(to > from)) return lines;
  // The first line lies at or before `from`: 1.3 to 4 with step 0.5 starts at 1.0 and counts 6
  // lines, ending at 3.5.
  lines.first = std::floor(from / step) * step;
  const double count = std::ceil((to - lines.first) / step);
  // Clamped while still a double, since converting a value beyond the int32_t range is undefined.
  lines.count = int32_t(std::clamp(count, 0.0, double(kMaxGridLines)));
  // The first line may fall on `to` exactly when from / step rounds up.
  while (lines.count > 0 && lines.first + (lines.count - 1) * step >= to) --lines.count;
  return lines;
}

PlanPresentation planPresentation(bool guideOpen, const CombinedFieldView& combined) {
  if (guideOpen) return PlanPresentation::floorPlan;
  // A held slice that is horizontal or has a single layer falls through to the floor plan, as the
  // notice below requires that none is held.
  if (combined.visible && combined.held && combined.layers > 1 &&
      (combined.plane == SlicePlane::xz || combined.plane == SlicePlane::yz))
    return PlanPresentation::fieldSection;
  if (combined.active && !combined.held) return PlanPresentation::combinedUnavailable;
  return PlanPresentation::floorPlan;
}

PlanView savedPlanView(const PlanView& view, glm::vec2 canvasCentre) {
  const float scale = std::clamp(view.scale, kPlanMinScale, kMaxSavedPlanScale);
  // A scale already in range returns the view untouched, so saving adds no rounding to its pan.
  if (scale == view.scale) return view;
  // At scale 20000, pan -600 and canvas centre 400 the centre is 0.05 m; saving at 10000 moves the
  // pan to -100, which keeps it there.
  const PlanPoint centre = (canvasCentre - view.pan) / view.scale;
  return {scale, canvasCentre - scale * centre};
}

float length2D(glm::vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

bool rectContains(glm::vec2 p, glm::vec2 min, glm::vec2 max) {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
}

// The length always comes in metres; the project's unit setting affects the text alone.
std::string formatLength(const DocumentState& document, float metres) {
  if (document.project.imperial)
    return fmt::format("{:.2f} {}", metres / kMetresPerFoot, translate("ft"));
  return fmt::format("{:.2f} {}", metres, "m");
}

}  // namespace pelk
