/*
 * Rescales the tracing image from two calibration points and a known distance, and tells whether a
 * catalogue object is armed for placing. The rescaling tests its input step by step, and a failed
 * test writes a status line and returns before the layer is touched.
 */
#include "app/app_plan_edit.hpp"

#include <glm/geometric.hpp>

#include <cmath>

#include "app/document_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/tracing_state.hpp"
#include "model/furniture_catalogue.hpp"

namespace pelk {
namespace {

constexpr float kMinCalibrationSpanM = 0.001f;

constexpr const char* kCalibrationPointsStatus =
    "The two scale points must be at least 1 mm apart.";
constexpr const char* kKnownDistanceStatus = "Enter a known distance greater than zero.";
constexpr const char* kTracingWidthStatus =
    "This scale would make the background narrower than 0.01 m or wider than 10000 m.";

}  // namespace

// The upper bound is exclusive: 0 and kFurnitureKindCount itself both mean that nothing is armed.
bool catalogObjectPending(const PlanViewState& plan) {
  return plan.armedObjectKind >= 1 && plan.armedObjectKind < kFurnitureKindCount;
}

bool applyTracingScale(TracingState& tracing, DocumentState& document, MainWindowState& mainWindow,
                       float knownDistanceM) {
  const float span = glm::length(tracing.calibrationPoints[1] - tracing.calibrationPoints[0]);
  // Negated so that a NaN span, which fails every comparison, is refused along with one of 0.0005
  // m.
  if (!(span >= kMinCalibrationSpanM)) {
    mainWindow.status = kCalibrationPointsStatus;
    return false;
  }
  // Infinity would pass the test against zero, hence isfinite.
  if (!std::isfinite(knownDistanceM) || knownDistanceM <= 0.0f) {
    mainWindow.status = kKnownDistanceStatus;
    return false;
  }
  // The first point stays where it is on the plan.
  const auto scaled = scaledTracingLayer(tracing.tracingLayer, tracing.calibrationPoints[0],
                                         tracing.calibrationPoints[1], knownDistanceM);
  if (!scaled) {
    mainWindow.status = kTracingWidthStatus;
    return false;
  }
  // Reached only when each check has passed; the layer changes and calibration ends together.
  tracing.tracingLayer = *scaled;
  tracing.tracingCalibration = 0;
  workspaceChanged(document);
  return true;
}

}  // namespace pelk
