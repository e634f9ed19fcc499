#include <glm/geometric.hpp>

#include <cmath>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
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

void placeObject(App& app, PlanPoint q) {
  if (!catalogObjectPending(app.plan)) {
    app.plan.armedObjectKind = -1;  // a kind outside the catalogue never keeps a view in placement
    return;
  }
  if (!canAddElement(app.document.project, ElementKind::furniture)) return;
  commitEdit(app.document);
  beginEdit(app.document);
  const int32_t index =
      placeCatalogObject(app.document.project, app.plan.armedObjectKind, q, translate);
  changed(app);
  const bool accepted = app.document.editPending;
  commitEdit(app.document);
  app.selection.multiSelection.clear();
  clearSelectionIndices(app.selection);
  app.selection.selectedId.clear();
  if (accepted && index >= 0) {
    app.selection.selectedFurniture = index;
    app.selection.selectedId = app.document.project.furniture[index].id;
    app.inspector.openFurnitureSection = true;
  }
  app.plan.tool = kToolSelect;
  app.plan.wallChainActive = false;
  app.plan.measureStarted = false;
  app.plan.canvasDrag = kDragNone;
  app.plan.showFurniture = true;
  app.plan.armedObjectKind = -1;
}

bool applyTracingScale(App& app, float knownDistanceM) {
  const float span =
      glm::length(app.tracing.calibrationPoints[1] - app.tracing.calibrationPoints[0]);
  if (!(span >= kMinCalibrationSpanM)) {
    app.mainWindow.status = kCalibrationPointsStatus;
    return false;
  }
  if (!std::isfinite(knownDistanceM) || knownDistanceM <= 0.0f) {
    app.mainWindow.status = kKnownDistanceStatus;
    return false;
  }
  // The first point stays where it is on the plan.
  const auto scaled = scaledTracingLayer(app.tracing.tracingLayer, app.tracing.calibrationPoints[0],
                                         app.tracing.calibrationPoints[1], knownDistanceM);
  if (!scaled) {
    app.mainWindow.status = kTracingWidthStatus;
    return false;
  }
  app.tracing.tracingLayer = *scaled;
  app.tracing.tracingCalibration = 0;
  app.document.modified = true;
  return true;
}

}  // namespace pelk
