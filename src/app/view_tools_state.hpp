#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <string>
#include <vector>

#include "render/orbit_camera.hpp"

namespace pelk {

// The 3D view tools (src/ui/view_tools.cpp): the "3D tools" window with its section plane,
// point inspection and camera tour, the height slice's toolbar controls and handle, and the
// section probe.
struct ViewToolsState {
  bool viewToolsOpen = false;
  std::vector<Viewpoint> tourViewpoints;
  float tourSeconds = 12.0f;
  bool tourPlaying = false;
  float tourElapsed = 0.0f;  // s of the camera tour played so far
  std::array<char, 161> viewNameBuffer{};
  bool sectionProbeEnabled = false;  // "Inspect a point": clicks on the section measure
  bool sectionProbeValid = false;
  glm::vec3 sectionProbePoint{0.0f, 0.0f, 0.0f};  // x, plan y, height, m
  float sectionProbeDbm = 0.0f;
  std::string sectionProbeJson;     // the project the measurement belongs to
  std::string sectionProbeMessage;  // guidance after a click that measured nothing
  bool sliceHandleDragging = false;
};

// Appends `pose`, the current camera's, under the typed name, or "View N" without one; nothing
// once the tour holds its most viewpoints.
void saveViewpoint(ViewToolsState& viewTools, Viewpoint pose);

}  // namespace pelk
