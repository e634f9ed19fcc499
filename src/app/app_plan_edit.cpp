#include <glm/geometric.hpp>

#include <cmath>

#include "app/app.hpp"
#include "app/selection_reset.hpp"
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

bool App::catalogObjectPending() const {
  return armedObjectKind >= 1 && armedObjectKind < kFurnitureKindCount;
}

void App::placeObject(PlanPoint q) {
  if (!catalogObjectPending()) {
    armedObjectKind = -1;  // a kind outside the catalogue never keeps a view in placement
    return;
  }
  if (!canAddElement(project, ElementKind::furniture)) return;
  commitEdit();
  beginEdit();
  const int32_t index = placeCatalogObject(project, armedObjectKind, q, translate);
  changed();
  const bool accepted = editPending;
  commitEdit();
  multiSelection.clear();
  clearSelectionIndices(*this);
  selectedId.clear();
  if (accepted && index >= 0) {
    selectedFurniture = index;
    selectedId = project.furniture[index].id;
    openFurnitureSection = true;
  }
  tool = kToolSelect;
  wallChainActive = false;
  measureStarted = false;
  canvasDrag = kDragNone;
  showFurniture = true;
  armedObjectKind = -1;
}

bool App::applyTracingScale(float knownDistanceM) {
  const float span = glm::length(calibrationPoints[1] - calibrationPoints[0]);
  if (!(span >= kMinCalibrationSpanM)) {
    status = kCalibrationPointsStatus;
    return false;
  }
  if (!std::isfinite(knownDistanceM) || knownDistanceM <= 0.0f) {
    status = kKnownDistanceStatus;
    return false;
  }
  // The first point stays where it is on the plan.
  const auto scaled =
      scaledTracingLayer(tracingLayer, calibrationPoints[0], calibrationPoints[1], knownDistanceM);
  if (!scaled) {
    status = kTracingWidthStatus;
    return false;
  }
  tracingLayer = *scaled;
  tracingCalibration = 0;
  modified = true;
  return true;
}

}  // namespace pelk
