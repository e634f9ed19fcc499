#pragma once
#include <glm/vec2.hpp>

#include <cstdint>

#include "model/elements.hpp"

namespace pelk {

// Values of `App::tool`: the plan tool the canvas runs.
inline constexpr int32_t kToolSelect = 0;
inline constexpr int32_t kToolWalls = 1;
inline constexpr int32_t kToolDoor = 2;
inline constexpr int32_t kToolWindow = 3;
inline constexpr int32_t kToolEmitter = 4;
inline constexpr int32_t kToolReceiver = 5;
inline constexpr int32_t kToolInspect = 6;
inline constexpr int32_t kToolProbeA = 7;
inline constexpr int32_t kToolProbeB = 8;
inline constexpr int32_t kToolMeasure = 9;
inline constexpr int32_t kToolNote = 10;
inline constexpr int32_t kToolRoomName = 11;

// Values of `App::canvasDrag`: the plan drag in progress.
inline constexpr int32_t kDragNone = 0;
inline constexpr int32_t kDragEmitter = 1;
inline constexpr int32_t kDragReceiver = 2;
inline constexpr int32_t kDragWallEndA = 3;
inline constexpr int32_t kDragWallEndB = 4;
inline constexpr int32_t kDragOpening = 5;
inline constexpr int32_t kDragFurniture = 6;
inline constexpr int32_t kDragFurnitureLeft = 7;  // then right, top and bottom: handle + 7

// The furniture footprint and cursor point when a resize handle was pressed.
struct FurnitureResize {
  PlanPoint corner{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  PlanPoint point{0.0f, 0.0f};
};

inline constexpr const char* kOpeningTooWideStatus = "This wall is too short for the opening.";

}  // namespace pelk
