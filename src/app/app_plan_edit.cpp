#include <glm/geometric.hpp>

#include <cmath>

#include "app/app.hpp"
#include "i18n/translation.hpp"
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

bool catalogObjectPending(const PlanViewState& plan) {
  return plan.armedObjectKind >= 1 && plan.armedObjectKind < kFurnitureKindCount;
}

void App::placeObject(PlanPoint q) {
  if (!catalogObjectPending(plan)) {
    plan.armedObjectKind = -1;  // a kind outside the catalogue never keeps a view in placement
    return;
  }
  if (!canAddElement(document.project, ElementKind::furniture)) return;
  commitEdit(document);
  beginEdit(document);
  const int32_t index = placeCatalogObject(document.project, plan.armedObjectKind, q, translate);
  changed();
  const bool accepted = document.editPending;
  commitEdit(document);
  selection.multiSelection.clear();
  clearSelectionIndices(selection);
  selection.selectedId.clear();
  if (accepted && index >= 0) {
    selection.selectedFurniture = index;
    selection.selectedId = document.project.furniture[index].id;
    inspector.openFurnitureSection = true;
  }
  plan.tool = kToolSelect;
  plan.wallChainActive = false;
  plan.measureStarted = false;
  plan.canvasDrag = kDragNone;
  plan.showFurniture = true;
  plan.armedObjectKind = -1;
}

bool App::applyTracingScale(float knownDistanceM) {
  const float span = glm::length(tracing.calibrationPoints[1] - tracing.calibrationPoints[0]);
  if (!(span >= kMinCalibrationSpanM)) {
    mainWindow.status = kCalibrationPointsStatus;
    return false;
  }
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
  tracing.tracingLayer = *scaled;
  tracing.tracingCalibration = 0;
  document.modified = true;
  return true;
}

}  // namespace pelk
