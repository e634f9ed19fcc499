#pragma once
// The 3D view tools' shared rules: which propagation paths the path displays show, and the box
// that holds the section plane.
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "app/view_settings.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "render/scene_section.hpp"

namespace pelk {

// Indices of the paths to show, strongest first: finite, not weaker than the view's minimum,
// at most its path limit.
std::vector<int32_t> displayedPaths(const std::vector<RadioPath>& paths, const ViewSettings& view);

// The box the section plane cuts, in scene axes (x, height, plan y): the plan bounds
// (min x, min y, max x, max y) without walls, else the walls' ends and the wave emitters widened
// by 0.1 m; from 0.03 m above the floor to 0.03 m under the ceiling, or under the highest wall
// when the horizontal surfaces are off and a wall is higher.
struct SectionBox {
  glm::vec3 low{0.0f};
  glm::vec3 high{0.0f};
};
SectionBox sectionBox(const Project& project, const std::array<float, 4>& planBounds);
// The scene axis a section cuts across: height for 1 (horizontal), x for 2, plan y for 3.
int sectionAxis(SceneSection section);

}  // namespace pelk
