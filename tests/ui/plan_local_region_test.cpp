// The live local field's region on the plan: its box, and the handles that move and resize it
// while the region is edited.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_live_field.hpp"
#include "interface/input_frame.hpp"
#include "ui/plan_editing_fixture.hpp"

namespace pelk::testing {
namespace {

constexpr ImU32 kRegionStale = IM_COL32(255, 189, 99, 240);

class PlanLocalRegion : public PlanEditing {
 public:
  PlanLocalRegion() {
    Project p = boxRoom();
    p.hasEmitter = true;
    p.primarySource.pos = {2.0f, 1.5f};
    load(p);
    app().liveFieldDisplay.volumetric = true;
    app().localVolume.regionEditInPlan = true;
    app().volumeSettings.span = 0.4f;
    ui.frame();
  }
  VolumeStudySettings& settings() { return app().volumeSettings; }
  // The corner towards larger x and y. It uses the planned grid's extents rather than the span
  // setting, so the mouse meets the box as planned.
  PlanPoint corner() {
    const VolumeGridPlan plan = planVolumeGrid(settings());
    const glm::vec3 c = localVolumeCenter(app().document, app().volumeSettings);
    return {c.x + plan.extents[0] * 0.5f, c.y + plan.extents[1] * 0.5f};
  }
};

TEST_F(PlanLocalRegion, HandlesMoveAndResizeTheRegionAndEscapeRestoresIt) {
  EXPECT_FALSE(ui.verticesOfColour(kRegionStale).empty());  // drawn while not built
  struct Case {
    const char* name;
    bool corner;
    glm::vec2 by;  // m
    bool escape;
    glm::vec3 centre;
    float span;
  };
  // The corner starts 0.2 m from the centre on each axis. Pulled by (0.3, 0.1) it is 0.5 m away in
  // x and 0.3 m in y; the larger distance counts and doubles to a span of 1.0 m. Pulled by 4 m it
  // would give 8.4 m, which is cut to 5. The centre stays put in both.
  const Case cases[] = {
      {"centre moved", false, {0.5f, -0.25f}, false, {2.5f, 1.25f, 0.0f}, 0.4f},
      {"corner pulled out", true, {0.3f, 0.1f}, false, {2.0f, 1.5f, 0.0f}, 1.0f},
      {"corner pulled past the largest span", true, {4.0f, 4.0f}, false, {2.0f, 1.5f, 0.0f}, 5.0f},
      {"escape while moving", false, {1.0f, 1.0f}, true, {2.0f, 1.5f, 0.0f}, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so each starts again from the emitter's position and the small
    // span.
    settings().customCenter = false;
    settings().span = 0.4f;
    // Set so that the check below can see the drag switch it off.
    app().localVolume.liveFieldActive = true;
    ui.frame();
    const PlanPoint from = c.corner ? corner() : PlanPoint(2.0f, 1.5f);
    ui.moveMouse(at(from));
    ui.press();
    // Moves in two steps: the result has to follow the total distance from the press, not add up
    // the steps.
    ui.moveMouse(at(from + c.by * 0.5f));
    ui.moveMouse(at(from + c.by));
    EXPECT_NE(app().localVolume.regionDragMode, RegionDrag::none);
    if (c.escape) {
      escape();
      EXPECT_FALSE(settings().customCenter);
    } else {
      EXPECT_FALSE(app().localVolume.liveFieldActive);
      EXPECT_EQ(app().liveFieldDisplay.status, "Region changed. Rebuild the field.");
    }
    // In the escape case the drag is over already, and the release must not bring its changes
    // back.
    ui.release();
    EXPECT_EQ(app().localVolume.regionDragMode, RegionDrag::none);
    EXPECT_NEAR(localVolumeCenter(app().document, app().volumeSettings).x, c.centre.x, 0.011f);
    EXPECT_NEAR(localVolumeCenter(app().document, app().volumeSettings).y, c.centre.y, 0.011f);
    EXPECT_NEAR(settings().span, c.span, 0.011f);
    EXPECT_EQ(undoCount(), 0u);  // a study setting, not a plan edit
    EXPECT_TRUE(app().document.project.walls.size() == boxRoom().walls.size());
  }
}

}  // namespace
}  // namespace pelk::testing
