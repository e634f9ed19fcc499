// The 3D radio map's study area drawn on the plan with the mouse, its rectangle and the
// inspection probe's marker.
#include <gtest/gtest.h>
#include <imgui.h>

#include <glm/common.hpp>

#include <cmath>
#include <vector>

#include "ui/plan_editing_fixture.hpp"

namespace pelk::testing {
namespace {

// The finished region and the area being dragged differ in alpha alone, so the exact match on
// alpha is what tells them apart.
constexpr ImU32 kFocusRegion = IM_COL32(91, 220, 213, 220);
constexpr ImU32 kDraggedArea = IM_COL32(91, 220, 213, 255);
constexpr ImU32 kProbeMarker = IM_COL32(255, 215, 90, 255);

class PlanRadioMapArea : public PlanEditing {
 public:
  PlanRadioMapArea() {
    load(boxRoom());
    app().viewSettings.radioMap = true;
  }
  RadioMapSettings& settings() { return app().viewSettings.radioMapSettings; }
  // The map's plan box for the settings' quality, around the room.
  glm::vec2 boxLow() const {
    // Uses quality 0, which the drag test also sets, because the box the area is cut to depends on
    // it.
    const RadioMapGrid g = radioMapBounds(ui.app().document.project, 0, false);
    return {g.lowX, g.lowY};
  }
};

TEST_F(PlanRadioMapArea, ADraggedAreaBecomesTheFocusRegionCutToTheMapsBox) {
  struct Case {
    const char* name;
    PlanPoint from, to;
    bool taken;
  };
  const glm::vec2 low = boxLow();
  // The first drag runs from the far corner back, so the corners have to be sorted to (1, 1) and
  // (3, 2). The second starts 0.3 m outside the box and is cut to its edge. The third is 1 m high
  // but 2 cm wide: one short side is enough to refuse it.
  const Case cases[] = {
      {"inside, dragged up and left", {3.0f, 2.0f}, {1.0f, 1.0f}, true},
      {"partly outside", {low.x - 0.3f, 1.0f}, {2.0f, 2.5f}, true},
      {"narrower than 5 cm", {1.0f, 1.0f}, {1.02f, 2.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, since settings() returns a reference. The refused drag comes last and has to leave
    // the region of the drag before it exactly as it was.
    const RadioMapSettings before = settings();
    // Set again for each case because a release ends the drawing, whether or not the area was
    // taken.
    app().radioMap.radioAreaDrawing = true;
    settings().quality = 0;
    ui.frame();
    ui.moveMouse(at(c.from));
    ui.press();
    ui.moveMouse(at(c.to));
    EXPECT_TRUE(app().radioMap.radioAreaDragging);
    EXPECT_FALSE(ui.verticesOfColour(kDraggedArea).empty());
    ui.release();
    EXPECT_FALSE(app().radioMap.radioAreaDrawing);
    EXPECT_FALSE(app().radioMap.radioAreaDragging);
    EXPECT_EQ(undoCount(), 0u);  // a view setting, not an edit of the plan
    // The click belongs to the area and must not start a wall as well.
    EXPECT_FALSE(app().plan.wallChainActive);
    if (!c.taken) {
      EXPECT_EQ(settings().focusLow, before.focusLow);
      EXPECT_EQ(settings().focusHigh, before.focusHigh);
      continue;
    }
    // Cut at the low side alone, as no case reaches past the high side.
    const glm::vec2 wantLow = glm::max(glm::min(c.from, c.to), low);
    EXPECT_NEAR(settings().focusLow.x, wantLow.x, 0.03f);
    EXPECT_NEAR(settings().focusLow.y, wantLow.y, 0.03f);
    EXPECT_NEAR(settings().focusHigh.x, glm::max(c.from, c.to).x, 0.03f);
    EXPECT_NEAR(settings().focusHigh.y, glm::max(c.from, c.to).y, 0.03f);
    EXPECT_TRUE(settings().focusRegion);
    EXPECT_TRUE(settings().adaptive);
    ui.frame();
    EXPECT_FALSE(ui.verticesOfColour(kFocusRegion).empty());
  }
}

TEST_F(PlanRadioMapArea, EscapeOrTheMapTurnedOffEndsTheDrawing) {
  app().radioMap.radioAreaDrawing = true;
  ui.moveMouse(at({1.0f, 1.0f}));
  ui.press();
  ui.moveMouse(at({2.0f, 2.0f}));
  escape();
  EXPECT_FALSE(app().radioMap.radioAreaDrawing);
  EXPECT_FALSE(app().radioMap.radioAreaDragging);
  // The area was large enough to be taken, so this shows that a release after escape does not
  // apply it.
  ui.release();
  EXPECT_FALSE(settings().focusRegion);

  app().radioMap.radioAreaDrawing = true;
  app().viewSettings.radioMap = false;
  // The drawing is dropped during a frame, not at the moment the map is switched off.
  ui.frame();
  EXPECT_FALSE(app().radioMap.radioAreaDrawing);
}

TEST_F(PlanRadioMapArea, ThePlacedProbeIsMarkedWhileTheMapIsShown) {
  RadioProbeState& probe = app().radioMap.radioProbe;
  probe.enabled = true;
  probe.x = 2.0f;
  probe.y = 1.5f;
  ui.frame();
  // Being enabled and having a position is not enough for a marker.
  EXPECT_TRUE(ui.verticesOfColour(kProbeMarker).empty());  // not placed yet
  probe.placed = true;
  ui.frame();
  const std::vector<ImVec2> marker = ui.verticesOfColour(kProbeMarker);
  ASSERT_FALSE(marker.empty());
  const ImVec2 centre = at({2.0f, 1.5f});
  // A 2 px ring of radius 6 px around the probe's point.
  float sum = 0.0f;
  // The limits on each vertex keep the marker a ring around the point, and the mean fixes its
  // radius: edges at about 5 and 7 px average 6.
  for (const ImVec2& v : marker) {
    const float r = std::hypot(v.x - centre.x, v.y - centre.y);
    EXPECT_GT(r, 3.0f);
    EXPECT_LT(r, 9.0f);
    sum += r;
  }
  EXPECT_NEAR(sum / float(marker.size()), 6.0f, 0.5f);
  // The probe stays enabled and placed, so the missing marker is due to the map.
  app().viewSettings.radioMap = false;
  ui.frame();
  EXPECT_TRUE(ui.verticesOfColour(kProbeMarker).empty());
}

}  // namespace
}  // namespace pelk::testing
