#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/radio_map_status.hpp"
#include "app/radio_probe.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"

namespace pelk {

// The 3D radio map's controls and status strip (src/ui/radio_map_controls.cpp), and the
// inspection probe (src/app/app_radio_probe.cpp) with its 3D overlay, its "Map point details"
// window (src/ui/radio_map_ui.cpp) and the obstacle search at the probe: an incremental study
// that restarts when its key text changes.
struct RadioMapViewState {
  std::string radioMapErrorSeen;  // the radio map build's last failure text that was reported
  std::string radioMapErrorText;  // what the user is shown for it
  bool radioPointOpen = false;
  RadioProbeState radioProbe;
  std::string obstacleKey;
  Project obstacleProject;
  std::vector<int32_t> obstacleEmitters;
  std::vector<Project> obstacleProjects;
  std::vector<float> obstacleBaselines;
  std::vector<ProbeObstacle> obstacleResults;
  uint32_t obstacleNext = 0;
  bool radioAreaDrawing = false;   // the plan draws the study area of the map
  bool radioAreaDragging = false;  // that area is being dragged
  PlanPoint radioAreaStart{0.0f, 0.0f};
  RadioMapProgressClock radioMapProgress;
};

// Two obstacle candidates per call while the probe holds a valid value
// (src/app/reception_state.cpp).
void tickProbeObstacles(RadioMapViewState& radioMap, const Project& project);

}  // namespace pelk
