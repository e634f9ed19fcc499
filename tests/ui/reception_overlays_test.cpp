/*
 * Checks the coloured outlines drawn around the elements that obstruct a receiver, by collecting
 * the drawn vertices of one colour and measuring how far they lie from the expected screen
 * segments. The frame callbacks raise the document's frame serial and tick the reception search
 * before drawing, so the search builds up over several frames before a test looks at it. The plan
 * tests share one fixture, the 3D test sets its own camera matrix without rendering a scene, and
 * the last test draws both views with the dashboard and searches real pixels.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_transform.hpp"
#include "files/builtin_projects.hpp"
#include "model/furniture_geometry.hpp"
#include "render/orbit_camera.hpp"
#include "ui/floating_windows.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_pixels.hpp"
#include "ui/reception_fixture.hpp"
#include "ui/reception_overlays.hpp"
#include "ui/scene_outlines.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// Vertices are matched by this exact colour, alpha included. The pixel test at the end repeats its
// red, green and blue, so the two must change together.
constexpr ImU32 kOutline = IM_COL32(246, 144, 85, 255);
constexpr ImGuiWindowFlags kHostFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

// Projects p onto the line through a and b and clamps to the ends: for a = (0, 0), b = (4, 0), p =
// (6, 0), t is 24 / 16 = 1.5, clamped to 1, so the distance is 2. The 1e-9 floor avoids a division
// by zero when a equals b; the result is then the distance to a.
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
  return glm::distance(p, a + t * ab);
}

// The farthest outline vertex from every one of the segments.
float farthestFrom(const std::vector<ImVec2>& vertices,
                   const std::vector<std::array<glm::vec2, 2>>& segments) {
  // An empty vertex list yields 0 and would satisfy an upper bound, so the callers first assert
  // that the outline is not empty. With vertices but no segments the result stays at 1e9, which
  // fails the bound.
  float farthest = 0.0f;
  for (const ImVec2 v : vertices) {
    float nearest = 1e9f;
    for (const auto& s : segments)
      nearest = std::min(nearest, segmentDistance({v.x, v.y}, s[0], s[1]));
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

// The obstruction search of the dashboard run to its end on the plan canvas.
class PlanObstructions : public UiTest {
 protected:
  void SetUp() override {
    app().document.project = obstructedPath();
    discardEdit(app().document);
    app().reception.receptionOpen = true;
    app().reception.explainReception = true;
    // The callback reads the fixture's tick flag on each frame, so a test can halt the search
    // between frames while the plan keeps being drawn.
    ui.draw = [this](App& a) {
      ++a.document.frameSerial;
      if (tick) tickReceiverReception(a.reception, a.document, /*paused=*/false);
      TestWindow window("Main", ImVec2(740, 640), ImVec2(0, 0), kHostFlags);
      planView(planViewRecords(a), {700.0f, 600.0f});
    };
    ui.frames(4);
    // A failed ASSERT in SetUp skips the test body, so the tests start from a finished search. The
    // two obstacles are the wall "mid" and the cabinet; "side" lies off the direct path.
    ASSERT_EQ(app().reception.explanationNext, 3u);
    ASSERT_EQ(app().reception.explanationObstacles.size(), 2u);
  }
  App& app() { return ui.app(); }
  // Uses the canvas position and plan view held by the app at the time of the call, so the pixels
  // are comparable only with a frame drawn in that same state.
  glm::vec2 screen(PlanPoint p) const {
    return PlanTransform{ui.app().plan.planCanvasPos, ui.app().plan}.planToScreen(p);
  }
  // One segment from end to end of the wall. An unknown id gives an empty list, which adds nothing
  // to the segments an outline may lie on.
  std::vector<std::array<glm::vec2, 2>> wall(const char* id) const {
    for (const Wall& w : ui.app().document.project.walls)
      if (w.id == id) return {{screen(w.a), screen(w.b)}};
    return {};
  }
  // The four sides of the first furniture object on screen. The modulo closes the loop: k = 3
  // joins corner 3 to corner 0.
  std::vector<std::array<glm::vec2, 2>> cabinet() const {
    const std::array<PlanPoint, 4> c = footprint(ui.app().document.project.furniture[0]);
    std::vector<std::array<glm::vec2, 2>> edges;
    for (std::size_t k = 0; k < 4; ++k) edges.push_back({screen(c[k]), screen(c[(k + 1) % 4])});
    return edges;
  }

  // While false, the explanation from the last ticked frame stays in the app, even if the project
  // changes meanwhile.
  bool tick = true;
};

// The distance bound shows that no vertex strays from the two obstacles, but it would also hold if
// just one of them were drawn. The checks at single points cover that.
TEST_F(PlanObstructions, TheWallAndTheObjectOnTheDirectPathAreOutlined) {
  const std::vector<ImVec2> outline = ui.verticesOfColour(kOutline);
  ASSERT_FALSE(outline.empty());
  std::vector<std::array<glm::vec2, 2>> both = wall("mid");
  for (const auto& edge : cabinet()) both.push_back(edge);
  EXPECT_LE(farthestFrom(outline, both), 4.0f);  // half the line, its fringe and corners
  // Both are drawn: vertices lie near the wall's ends and around the cabinet.
  const auto near = [&](glm::vec2 p) {
    return std::any_of(outline.begin(), outline.end(),
                       [&](ImVec2 v) { return glm::distance(glm::vec2(v.x, v.y), p) < 4.0f; });
  };
  EXPECT_TRUE(near(screen({4.5f, 0.0f})));
  EXPECT_TRUE(near(screen({4.5f, 8.0f})));
  EXPECT_TRUE(near(screen(footprint(app().document.project.furniture[0])[2])));
  EXPECT_FALSE(near(screen({4.5f, 9.0f})));  // "side" stays plain
}

TEST_F(PlanObstructions, OnlyThePickedObstructionIsOutlined) {
  const auto picked = std::find_if(app().reception.explanationObstacles.begin(),
                                   app().reception.explanationObstacles.end(),
                                   [](const ReceiverObstacle& o) { return o.furniture; });
  ASSERT_NE(picked, app().reception.explanationObstacles.end());
  // Besides narrowing the overlay to one obstacle, this selects the element through the focus
  // commands: the cabinet is index 0 of the furniture.
  highlightElement(app().reception, elementFocusCommands(app()), *picked);
  EXPECT_EQ(app().selection.selectedFurniture, 0);
  ui.frame();
  const std::vector<ImVec2> outline = ui.verticesOfColour(kOutline);
  ASSERT_FALSE(outline.empty());
  // Measured against the cabinet alone. The wall "mid" at x = 4.5 runs 1.1 m left of the cabinet's
  // edge at x = 5.6, so its vertices would break the bound.
  EXPECT_LE(farthestFrom(outline, cabinet()), 4.0f);
}

TEST_F(PlanObstructions, NoOutlinesForAnotherProjectOrAClosedDashboard) {
  // Ticking stops before the edit so that the search cannot catch up. The overlay itself has to
  // notice that the explanation belongs to an earlier state of the project.
  tick = false;
  beginEdit(app().document);
  // Shortens "side" from x = 9 to 8. That wall is no obstacle, yet any change to the project makes
  // the explanation out of date.
  app().document.project.walls[1].b.x = 8.0f;
  changed(app());
  commitEdit(app().document);
  ui.frame();
  EXPECT_TRUE(ui.verticesOfColour(kOutline).empty());

  // The callback ticks before it draws, so a single frame brings the outlines back.
  tick = true;
  ui.frame();
  EXPECT_FALSE(ui.verticesOfColour(kOutline).empty());
  // Each flag is cleared alone and set again afterwards, which shows that the outlines need both.
  for (bool* flag : {&app().reception.receptionOpen, &app().reception.explainReception}) {
    *flag = false;
    ui.frame();
    EXPECT_TRUE(ui.verticesOfColour(kOutline).empty());
    *flag = true;
  }
}

TEST(SceneObstructions, WallsAreOutlinedToTheirTopOrTheCutawayHeight) {
  UiHarness ui;
  App& app = ui.app();
  app.document.project = obstructedPath();
  discardEdit(app.document);
  app.reception.receptionOpen = true;
  app.reception.explainReception = true;
  const glm::vec2 min(20.0f, 30.0f);
  const glm::vec2 size(640.0f, 480.0f);
  OrbitCamera camera;
  // No scene is rendered here, so the matrix is set by hand. The overlay and onScreen both use it
  // and therefore agree on where a point lands.
  app.renderer.viewProjection =
      sceneViewProjection(camera, {5.0f, 1.0f, 4.0f}, 60.0f, 80.0f, int(size.x), int(size.y));
  ui.draw = [&](App& a) {
    ++a.document.frameSerial;
    tickReceiverReception(a.reception, a.document, /*paused=*/false);
    // The window covers the whole view, which ends at (20 + 640, 30 + 480) = (660, 510), so its
    // edges do not clip the outline.
    TestWindow window("Main", ImVec2(700, 560), ImVec2(0, 0), kHostFlags);
    receptionObstructionOverlay(a.reception, a.document, a.viewSettings,
                                a.liveFieldDisplay.volumetric,
                                {a.renderer.viewProjection, min, size});
  };
  ui.frames(4);
  ASSERT_EQ(app.reception.explanationObstacles.size(), 2u);
  // Limits the overlay to the wall; the cabinet's vertices would otherwise break the distance
  // bound below.
  app.reception.highlightedObstacle = "mid";
  // Plan y becomes the third world axis and height the second. The projection is relative to the
  // view, hence the added min.
  const auto onScreen = [&](float x, float height, float y) {
    return min + glm::vec2(projectToScreen(app.renderer.viewProjection, {x, height, y}, int(size.x),
                                           int(size.y)));
  };
  const Wall& mid = app.document.project.walls[0];
  struct Case {
    const char* name;
    bool cutaway;
    float top;
  };
  for (const Case c : {Case{"full height", false, mid.height}, Case{"cutaway", true, 0.65f}}) {
    SCOPED_TRACE(c.name);
    app.viewSettings.cutaway = c.cutaway;
    ui.frame();
    const std::vector<ImVec2> outline = ui.verticesOfColour(kOutline);
    ASSERT_FALSE(outline.empty());
    const glm::vec2 topA = onScreen(mid.a.x, c.top, mid.a.y);
    const glm::vec2 topB = onScreen(mid.b.x, c.top, mid.b.y);
    // Vertices may lie on the top edge or on the two uprights that rise from the floor at the
    // wall's ends.
    EXPECT_LE(farthestFrom(outline, {{topA, topB},
                                     {onScreen(mid.a.x, 0.0f, mid.a.y), topA},
                                     {onScreen(mid.b.x, 0.0f, mid.b.y), topB}}),
              3.0f);
    const auto reaches = [&](glm::vec2 p) {
      return std::any_of(outline.begin(), outline.end(),
                         [&](ImVec2 v) { return glm::distance(glm::vec2(v.x, v.y), p) < 3.0f; });
    };
    EXPECT_TRUE(reaches(topA));
    EXPECT_TRUE(reaches(topB));
    // With the cutaway on, the outline stops at 0.65 and must not reach the corner at the wall's
    // full height.
    EXPECT_EQ(reaches(onScreen(mid.a.x, mid.height, mid.a.y)), !c.cutaway);
  }

  // The live local field hides the outlines.
  app.liveFieldDisplay.volumetric = true;
  ui.frame();
  EXPECT_TRUE(ui.verticesOfColour(kOutline).empty());
}

// The apartment explained in the dashboard beside the plan and the 3D view: its partition stands
// between the router and the receiver.
TEST(GpuReceptionObstructions, ThePartitionIsOutlinedInBothViews) {
  GpuUiHarness ui(ImVec2(1600, 900));
  InterfaceLanguage english(kEnglish);
  App& app = ui.app();
  app.document.project = apartmentSample();
  discardEdit(app.document);
  ASSERT_TRUE(updateField(app));
  app.reception.receptionOpen = true;
  app.reception.explainReception = true;
  ui.draw = [](App& a) {
    ++a.document.frameSerial;
    tickReceiverReception(a.reception, a.document, /*paused=*/false);
    {
      // The inner scope ends the host window before the dashboard begins its own.
      TestWindow window("Main", ImVec2(1000, 620), ImVec2(0, 0), kHostFlags);
      planView(planViewRecords(a), {480.0f, 560.0f});
      ImGui::SameLine();
      scene(sceneViewRecords(a), {480.0f, 560.0f});
    }
    // The dashboard window exists only once it has been drawn, so the first frame skips this.
    // Later frames keep it at x = 1010, clear of the 1000 pixel wide host window and its two
    // views.
    if (ImGuiWindow* window = ui::FindWindowByName("Reception dashboard")) {
      ImGui::SetWindowPos(window->Name, ImVec2(1010, 0));
      ImGui::SetWindowSize(window->Name, ImVec2(580, 890));
    }
    receptionDashboard(receptionDashboardRecords(a));
  };
  for (int i = 0; i < 12; ++i) ui.frame();
  ASSERT_TRUE(app.sceneView.sceneRenderError.empty()) << app.sceneView.sceneRenderError;
  ASSERT_TRUE(explanationCurrent(app.reception, app.document));
  ASSERT_EQ(app.reception.explanationObstacles.size(), 1u);
  EXPECT_EQ(app.reception.explanationObstacles[0].element, 4);  // the partition at x = 6
  // The dashboard counts from one, so element 4 appears as "Wall 5".
  ASSERT_TRUE(ui.findItem("Wall 5", "Reception dashboard"));
  ui.writeScreenshot("reception-dashboard");

  const Frame frame{ui.pixels(), int(ui.display().x)};
  const Rgb outline{246, 144, 85};
  // The plan point (6, 6.5) lies on the partition's line x = 6; the 3D check uses the same point
  // at height 2.7.
  const glm::vec2 onPlan =
      PlanTransform{app.plan.planCanvasPos, app.plan}.planToScreen({6.0f, 6.5f});
  EXPECT_LT(frame.nearest(onPlan, outline), 30.0f);
  const glm::vec2 inScene =
      app.sceneView.sceneViewportMin +
      glm::vec2(projectToScreen(app.renderer.viewProjection, {6.0f, 2.7f, 6.5f},
                                int(app.sceneView.sceneViewportSize.x),
                                int(app.sceneView.sceneViewportSize.y)));
  EXPECT_LT(frame.nearest(inScene, outline), 30.0f);
}

}  // namespace
}  // namespace pelk::testing
