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

// The plan drag in progress: a placed object, a wall's end, an opening, or a furniture move or
// one of its four resize handles.
enum class PlanDrag : int32_t {
  none = 0,
  emitter = 1,
  receiver = 2,
  wallEndA = 3,
  wallEndB = 4,
  opening = 5,
  furniture = 6,
  furnitureLeft = 7,
  furnitureRight = 8,
  furnitureTop = 9,
  furnitureBottom = 10,
};

// The drag of resize handle `handle`: 0 left, 1 right, 2 top, 3 bottom.
inline PlanDrag furnitureHandleDrag(int32_t handle) {
  return PlanDrag(int32_t(PlanDrag::furnitureLeft) + handle);
}
inline bool isFurnitureDrag(PlanDrag drag) {
  return drag >= PlanDrag::furniture && drag <= PlanDrag::furnitureBottom;
}

// The furniture footprint and cursor point when a resize handle was pressed.
struct FurnitureResize {
  PlanPoint corner{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  PlanPoint point{0.0f, 0.0f};
};

inline constexpr const char* kOpeningTooWideStatus = "This wall is too short for the opening.";

}  // namespace pelk
