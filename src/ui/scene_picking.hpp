#pragma once
// Picking in the 3D scene image: the pick segment under the cursor and the box test. World
// points are (plan x, height, plan y) in metres.
#include <glm/vec3.hpp>
#include <imgui.h>

#include <array>

#include "model/elements.hpp"

namespace pelk {

// The cursor at depth 0 (near) or 1 (far) through the inverse of the scene's view-projection.
glm::vec3 unprojectCursor(const std::array<float, 16>& viewProjection, ImVec2 mouse,
                          ImVec2 imageMin, ImVec2 imageSize, float depth);
// A plan point at a height, in screen pixels of the image.
ImVec2 worldToScreen(const std::array<float, 16>& viewProjection, PlanPoint p, float height,
                     ImVec2 imageMin, ImVec2 imageSize);

// The fraction 0..1 along near..far where the segment enters the box whose footprint is
// corner..corner + size turned by `yawDegrees` about its centre, between the heights bottom and
// top; 0 when near lies inside, 2 when the segment misses.
float segmentBoxHit(glm::vec3 near, glm::vec3 far, PlanPoint corner, glm::vec2 size,
                    float bottom, float top, float yawDegrees);

}  // namespace pelk
