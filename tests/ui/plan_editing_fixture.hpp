#pragma once
// Whole App frames with the plan alone in the main window, at a fixed view: 50 px per metre with
// the plan origin 50 px inside the canvas's corner, so that plan points on a 2 cm raster fall on
// whole pixels. Gestures are given in plan metres.
#include <gtest/gtest.h>
#include <imgui.h>

#include <glm/common.hpp>

#include "app/app_escape.hpp"
#include "app/app_fixtures.hpp"
#include "app/plan_transform.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {

constexpr float kPlanEditScale = 50.0f;

template <typename Harness>
class PlanEditingOf : public ::testing::Test {
 public:
  PlanEditingOf() {
    ui.draw = [](App& app) { app.frame(); };
    app().mainWindow.viewMode = ViewMode::plan;
    ui.frame();
    setView();
  }
  App& app() { return ui.app(); }
  // A new project as the last valid state, with no history, at the fixed view.
  void load(Project project) {
    cancelInteraction(app().plan, app().document, app().selection, app().selector, app().coverage);
    app().document.project = std::move(project);
    discardEdit(app().document);
    app().document.undoStack.clear();
    app().document.redoStack.clear();
    app().mainWindow.status = "Ready";
    ui.frame();
    setView();
  }
  void setView() {
    app().plan.planZoom = kPlanEditScale;
    app().plan.planPan = {50.0f, 50.0f};
    app().plan.fitPlanRequested = false;
    ui.frame();
  }
  ImVec2 at(PlanPoint p) const {
    const glm::vec2 s = PlanTransform{ui.app().plan.planCanvasPos, ui.app().plan}.planToScreen(p);
    return ImVec2(s.x, s.y);
  }
  void click(PlanPoint p) { ui.click(at(p)); }
  void drag(PlanPoint from, PlanPoint to, int steps = 4) { ui.drag(at(from), at(to), steps); }
  // Ctrl held around a click, as a user holds the key.
  void ctrlClick(PlanPoint p) {
    app().input.ctrl = true;
    ui.click(at(p));
    app().input.ctrl = false;
  }
  void escape() { ui.pressKey(kScancodeEscape); }
  size_t undoCount() const { return ui.app().document.undoStack.size(); }

  Harness ui{ImVec2(1280, 800)};
};

using PlanEditing = PlanEditingOf<UiHarness>;
using GpuPlanEditing = PlanEditingOf<GpuUiHarness>;

// Four walls around (0, 0)-(4, 3), joined at their ends.
inline Project boxRoom() {
  Project p = blankProject();
  p.walls = {test::wall("n", {0, 0}, {4, 0}), test::wall("e", {4, 0}, {4, 3}),
             test::wall("s", {4, 3}, {0, 3}), test::wall("w", {0, 3}, {0, 0})};
  return p;
}

}  // namespace pelk::testing
