#pragma once
// The inspection probe of the 3D radio map: one point of the building where the received power is
// given twice, by the ray model and by reading the map, with the strongest paths to it.
#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "radio/ray_paths.hpp"

namespace pelk {

inline constexpr const char* kInvalidRadioMapSettings = "Invalid saved radio map settings";
// The probe stands at least this high above the floor.
constexpr float kProbeFloorM = 0.1f;

// One of the strongest paths of an emitter to the probe; emitter 0 is the primary slot.
struct ProbePath {
  int32_t emitter = 0;
  RadioPath path;
};

// What the pointer does to the probe: nothing, moving it on the plan, or raising and lowering it.
enum class ProbeDrag : int32_t { none = 0, move = 1, height = 2 };

struct RadioProbeState {
  bool enabled = false;
  bool placed = false;
  bool placing = false;  // the next click on the map or its section places the probe
  ProbeDrag drag = ProbeDrag::none;
  float x = 0.0f;        // plan position, m
  float y = 0.0f;
  float height = 1.2f;  // above the floor, m
  // Where the probe stood when the drag began: Escape puts it back.
  float dragFromX = 0.0f;
  float dragFromY = 0.0f;
  float dragFromHeight = 1.2f;
  bool dragFromPlaced = false;
  glm::vec2 screenPoint{0.0f, 0.0f};  // where the probe was drawn this frame, px
  glm::vec2 handlePoint{0.0f, 0.0f};  // tip of its height handle
  float pointDbm = -300.0f;
  bool pointValid = false;  // the point value is current and finite
  float mapDbm = 0.0f;
  bool mapIsPreview = false;
  bool mapValid = false;
  std::string key;           // probe key of the last refresh
  int32_t mapProgress = -1;  // the map's finished work items at the last refresh
  int64_t refreshTime = 0;   // steady clock, ns
  std::vector<ProbePath> paths;
  bool obstaclesOpen = false;  // the "Direct-path obstacles" section is open
};

}  // namespace pelk
