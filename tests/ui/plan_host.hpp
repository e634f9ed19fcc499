#pragma once
#include <glm/vec2.hpp>
#include <imgui.h>

#include "ui/main_views.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {

// The canvas alone in a window, as the plan-only view lays it out.
inline void hostPlan(UiHarness& ui, glm::vec2 size = {700.0f, 600.0f}) {
  ui.draw = [size](App& app) {
    TestWindow window("Main", ImVec2(size.x + 40.0f, size.y + 40.0f), ImVec2(0, 0),
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    planView(planViewRecords(app), size);
  };
}

}  // namespace pelk::testing
