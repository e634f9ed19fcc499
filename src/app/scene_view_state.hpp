#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/elements.hpp"
#include "model/project.hpp"

namespace pelk {

// An element dragged in the 3D scene on a horizontal plane (src/ui/scene_picking.cpp).
struct SceneDrag {
  int32_t kind = -1;  // element kind, -1 no drag
  int32_t index = -1;
  float planeHeight = 0.0f;          // m
  PlanPoint anchor{0.0f, 0.0f};      // on the plane under the cursor at the start
  PlanPoint start{0.0f, 0.0f};       // the element's plan point at the start
  bool group = false;                // the whole multi-selection moves
  std::optional<Project> groupBase;  // the project at the start of a group drag
};

// A selection rectangle drawn over the scene image with Shift.
struct SceneRectSelection {
  bool active = false;
  bool additive = false;         // Ctrl was held at the start
  glm::vec2 start{0.0f, 0.0f};   // screen point
  std::vector<ElementRef> base;  // the multi-selection at the start
};

// The main 3D viewport (src/ui/main_viewport.cpp, scene_picking.cpp) and the selection framing
// in it (src/app/view_framing.cpp).
struct SceneViewState {
  // View framing (view_framing.cpp): the selection framed in the plan and in 3D, the 3D camera
  // aimed at the local field region or at the combined-field box.
  std::vector<glm::vec3> focusPoints;  // (plan x, height, plan y) of the last framed selection
  bool sceneRefitPending = false;      // the 3D view frames `focusPoints` again on its next frame
  // The main 3D viewport (src/ui/main_viewport.cpp).
  bool moveObjectsMode = false;  // "Move objects"; false: "Camera"
  SceneDrag sceneDrag;
  SceneRectSelection sceneRectSelection;
  glm::vec2 sceneViewportMin{0.0f, 0.0f};  // screen rectangle of the scene image, this frame
  glm::vec2 sceneViewportSize{0.0f, 0.0f};
  glm::vec2 sceneViewportCentre{0.0f, 0.0f};
  std::array<glm::vec2, 2> interactionButtonCentres{};  // "Camera", "Move objects"
  std::string sceneRenderError;  // shown with "Retry 3D view" until the user retries
  // The digest of the scene image last rendered (0: none) and the version of its texture then.
  uint64_t sceneImageKeyShown = 0;
  uint64_t sceneImageVersion = 0;
  uint64_t sceneRenders = 0;  // renders of the scene's passes (a kept scene takes none)
};

}  // namespace pelk
