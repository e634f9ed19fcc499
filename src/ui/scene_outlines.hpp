#pragma once
// Marks drawn over the 3D scene image: the image's projection and the outlines of walls and
// furniture objects.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/orbit_camera.hpp"

namespace pelk {

struct Project;

// The scene image as last rendered: scene points (plan x, height, plan y) to screen pixels.
struct SceneImage {
  const std::array<float, 16>& viewProjection;
  glm::vec2 min;
  glm::vec2 size;

  glm::vec2 screen(float x, float height, float y) const {
    return min +
           glm::vec2(projectToScreen(viewProjection, {x, height, y}, int(size.x), int(size.y)));
  }
  glm::vec3 unproject(glm::vec2 at, float depth) const {
    return unprojectFromScreen(viewProjection, glm::vec3(at - min, depth), int(size.x),
                               int(size.y));
  }
};

// A furniture object as its turned footprint at its top (3 px); a wall as its top edge (3 px)
// and its two end edges from the floor (2 px), outlined at no more than `wallTopLimitM`. An index
// outside the project draws nothing.
void outlineSceneElement(ImDrawList* drawList, const SceneImage& image, const Project& project,
                         bool furniture, int32_t element, ImU32 colour, float wallTopLimitM);

}  // namespace pelk
