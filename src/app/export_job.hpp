#pragma once
// The frozen request of a 2D or 3D animation export: everything a frame shows, copied once when
// the export starts, so that frames never read the live application while the user goes on
// editing, changing the display or switching the language.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/view_settings.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "render/orbit_camera.hpp"
#include "studies/exchange_slice.hpp"

namespace pelk {

// How a combined field is coloured; phase in radians.
struct SliceDisplay {
  SliceMode mode = SliceMode::signalStrength;
  FieldComponent component = FieldComponent::ez;
  double phase = 0.0;
};

// The display record as the slice's colour functions read it.
inline ExchangeSliceSettings sliceView(const SliceDisplay& display) {
  ExchangeSliceSettings view;
  view.mode = display.mode;
  view.component = display.component;
  view.phase = display.phase;
  return view;
}

struct VideoExportJob {
  int32_t language = 0;  // 1 English, 0 French, at the start
  std::optional<ExchangeSlice> slice;  // present: every frame shows this combined field
  SliceDisplay sliceDisplay;
  double phaseRate = 2.0;  // combined-field phase advance per video second
  bool split = false;      // combined field as 2D and 3D side by side
  ViewSettings view;
  std::vector<Viewpoint> tour;  // camera-tour keyframes of a 3D export, else empty
  Project project;
  PlanGeometry plan;
  std::vector<RadioPath> paths;  // of the current receiver
  glm::vec2 planMin{0.0f, 0.0f};  // m: the coverage and the waves' rectangle
  glm::vec2 planMax{0.0f, 0.0f};
  glm::vec2 planCenter{0.0f, 0.0f};  // m, of the live plan view
  glm::vec3 cameraTarget{0.0f, 0.0f, 0.0f};  // the orbit camera's pan
  float planViewHeight = 10.0f;  // m, of the live plan view
  float cameraYaw = 0.75f;
  float cameraPitch = 0.8f;
  float cameraDistance = 20.0f;
  float startNs = 0.0f;  // simulated time of the first and last frame
  float endNs = 60.0f;
  bool allPathTrails = true;
  bool threeD = false;  // the 3D view, else the 2D plan
  bool coverage = true;
  bool structure = true;
  bool furniture = true;
  bool furnitureLabels = true;
  bool grid = true;
  bool roomLabels = true;
  bool fitPlan = true;  // the whole plan, else the live plan view
  int32_t selectedPath = 0;
};

}  // namespace pelk
