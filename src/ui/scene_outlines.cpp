/*
 * Outlines one wall or furniture object by projecting its plan corners at the needed heights to
 * screen pixels and adding the lines to the caller's draw list, leaving the project unchanged.
 */
#include "ui/scene_outlines.hpp"

#include <algorithm>

#include "model/furniture_geometry.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

}  // namespace

void outlineSceneElement(ImDrawList* drawList, const SceneImage& image, const Project& project,
                         bool furniture, int32_t element, ImU32 colour, float wallTopLimitM) {
  // The sign is tested before the cast, since -1 would become a huge unsigned index.
  if (element < 0) return;
  const auto at = std::size_t(element);
  if (furniture) {
    if (at >= project.furniture.size()) return;
    const FurnitureObject& object = project.furniture[at];
    const float top = object.elevation + object.height;
    std::array<ImVec2, 4> outline;
    const std::array<PlanPoint, 4> corners = footprint(object);
    for (std::size_t k = 0; k < 4; ++k)
      outline[k] = im(image.screen(corners[k].x, top, corners[k].y));
    drawList->AddPolyline(outline.data(), 4, colour, ImDrawFlags_Closed, 3.0f);
    return;
  }
  if (at >= project.walls.size()) return;
  const Wall& wall = project.walls[at];
  // With a limit of 0.65, a wall 2.5 high is outlined at 0.65 and one 0.5 high at its own top.
  const float top = std::min(wall.height, wallTopLimitM);
  const ImVec2 topA = im(image.screen(wall.a.x, top, wall.a.y));
  const ImVec2 topB = im(image.screen(wall.b.x, top, wall.b.y));
  drawList->AddLine(topA, topB, colour, 3.0f);
  drawList->AddLine(im(image.screen(wall.a.x, 0.0f, wall.a.y)), topA, colour, 2.0f);
  drawList->AddLine(im(image.screen(wall.b.x, 0.0f, wall.b.y)), topB, colour, 2.0f);
}

}  // namespace pelk
