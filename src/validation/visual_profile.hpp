#pragma once
// The pieces of the visual profile that tests reach: its scene and view and the two plan
// overlays it times.
#include <array>
#include <cstdint>

#include "app/plan_transform.hpp"
#include "app/view_settings.hpp"
#include "model/project.hpp"

struct ImDrawList;

namespace pelk {

// A square lattice of `walls` full-length walls 0.5 m apart, the emitter in its first cell.
Project visualProfileScene(std::int32_t walls);
// Defaults with the clean view and the highest front density.
ViewSettings visualProfileView();

// The primary emitter's fronts at time t, broken outside `bounds`.
void drawEmitterFronts(ImDrawList* list, const Project& project, const std::array<float, 4>& bounds,
                       float timeNs, const ViewSettings& view, const PlanScreen& overlay);
// The wall contacts at time t; nothing when the waves or the contacts are hidden.
void drawWallFronts(ImDrawList* list, const Project& project, float timeNs,
                    const ViewSettings& view, const PlanScreen& overlay);

}  // namespace pelk
