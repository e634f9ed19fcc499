/*
 * Drives the marks a user sets on the plan by real mouse clicks and Escape, then checks the
 * exploration state and the colours that reached the draw list. The fixture loads a plan, opens
 * the exploration window on its placement tab and keeps it folded, so clicks given in plan metres
 * land on the canvas. Tests set the mode flags directly and click with whole app frames running.
 * The last one swaps the draw callback to call the marks alone, with a plan cursor it supplies
 * itself.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "app/app_exploration.hpp"
#include "app/app_fixtures.hpp"
#include "i18n/labels.hpp"
#include "ui/plan_editing_fixture.hpp"
#include "ui/plan_exploration_marks.hpp"

namespace pelk {
namespace {

// These must equal the colours the marks are drawn in: a check that expects no vertices would pass
// for any other colour.
constexpr ImU32 kLocationColour = IM_COL32(255, 195, 80, 255);
constexpr ImU32 kRouteColour = IM_COL32(255, 105, 200, 230);
constexpr ImU32 kSearchColour = IM_COL32(100, 225, 180, 220);

// Whole frames with the Explore window open, folded to its title in the display's corner, so that
// the plan takes the clicks.
class PlanExplorationMarks : public testing::PlanEditing {
 protected:
  PlanExplorationMarks() {
    ui.draw = [](App& app) {
      app.frame();
      if (!app.exploration.visible) return;
      // Both calls find the window by its title, so they follow the app's frame, and the fold
      // shows from the next frame on. The fixture therefore runs two frames after opening the
      // window.
      ImGui::SetWindowCollapsed(translateLabel("Explore and improve"), true);
      ImGui::SetWindowPos(translateLabel("Explore and improve"), ImVec2(1000.0f, 770.0f));
    };
    load(testing::testPlan());
    showExploration(app().exploration, app().explorationView, ExplorationTab::placement);
    ui.frames(2);
  }
  ExplorationState& s() { return app().exploration; }
  ExplorationViewState& run() { return app().explorationView; }
  // As a member it is constructed before the constructor's body, which already runs frames that
  // look up translated titles.
  testing::InterfaceLanguage english{testing::kEnglish};
};

TEST_F(PlanExplorationMarks, RouteAndTargetClicksKeepTheirSpacingAndTheirLimit) {
  struct Case {
    const char* name;
    bool route;
  };
  for (const Case& c : {Case{"route", true}, Case{"targets", false}}) {
    SCOPED_TRACE(c.name);
    s().route.clear();
    s().targets.clear();
    s().drawingRoute = c.route;
    s().addingTargets = !c.route;
    // The ranking and the walk are seeded so that the clicks have something to clear or stop.
    s().ranking = {TargetReception{}};
    s().walking = true;
    const std::vector<PlanPoint>& list = c.route ? s().route : s().targets;
    click({2.0f, 2.0f});
    click({2.0f, 2.01f});  // 1 cm from the last point: ignored
    click({2.0f, 2.04f});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list[1].y, 2.04f, 1e-4f);
    EXPECT_FALSE(s().walking);
    EXPECT_EQ(s().ranking.empty(), !c.route);  // new targets discard the ranking
    // Neighbouring clicks are 10 cm apart, 50 to a row, so spacing rejects none of them. Two
    // points are already held: 62 clicks fill the list to 64 and the last eight must not lengthen
    // it.
    for (int i = 0; i < 70; ++i) click({0.5f + 0.1f * float(i % 50), 1.0f + 0.1f * float(i / 50)});
    EXPECT_EQ(list.size(), 64u);
    // The plan's own tools leave the clicks to the marks.
    EXPECT_EQ(app().document.project.walls.size(), 3u);
  }
}

TEST_F(PlanExplorationMarks, TheSearchRectangleIsNormalisedWhicheverCornerComesFirst) {
  struct Case {
    const char* name;
    PlanPoint first, second;
  };
  // The third case needs the minimum and maximum taken per axis: (1, 3) and (4, 1) give low (1, 1)
  // and high (4, 3), neither of which was clicked.
  const Case cases[] = {
      {"upper left first", {1.0f, 1.0f}, {4.0f, 3.0f}},
      {"lower right first", {4.0f, 3.0f}, {1.0f, 1.0f}},
      {"other diagonal", {1.0f, 3.0f}, {4.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s().drawingSearchArea = true;
    s().searchCornerClicks = 0;
    s().ranking = {TargetReception{}};
    click(c.first);
    EXPECT_TRUE(s().drawingSearchArea);
    click(c.second);
    EXPECT_FALSE(s().drawingSearchArea);
    EXPECT_NEAR(s().searchLow.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s().searchLow.y, 1.0f, 1e-4f);
    EXPECT_NEAR(s().searchHigh.x, 4.0f, 1e-4f);
    EXPECT_NEAR(s().searchHigh.y, 3.0f, 1e-4f);
    EXPECT_TRUE(s().ranking.empty());
    ui.frame();
    EXPECT_FALSE(ui.verticesOfColour(kSearchColour).empty());
  }
}

TEST_F(PlanExplorationMarks, LocationsAreNumberedAndShownInEveryTab) {
  s().markingLocations = true;
  app().document.modified = false;
  click({1.0f, 2.0f});
  click({3.0f, 2.5f});
  ASSERT_EQ(s().installationPoints.size(), 2u);
  EXPECT_TRUE(app().document.modified);
  // Unlike the rectangle, which ends its mode at the second corner, marking locations stays on for
  // further points.
  EXPECT_TRUE(s().markingLocations);
  for (ExplorationTab tab :
       {ExplorationTab::compare, ExplorationTab::walkthrough, ExplorationTab::rooms}) {
    SCOPED_TRACE(int(tab));
    s().tab = tab;
    ui.frame();
    EXPECT_FALSE(ui.verticesOfColour(kLocationColour).empty());
    EXPECT_EQ(ui.verticesOfColour(kSearchColour).empty(), tab != ExplorationTab::placement);
  }
  // The route is drawn on the walkthrough tab only.
  s().route = {{1.0f, 1.0f}, {3.0f, 1.0f}};
  // The loop above left the rooms tab selected.
  ui.frame();
  EXPECT_TRUE(ui.verticesOfColour(kRouteColour).empty());
  s().tab = ExplorationTab::walkthrough;
  ui.frame();
  EXPECT_FALSE(ui.verticesOfColour(kRouteColour).empty());

  // Escape ends every marking mode and keeps the points.
  s().drawingRoute = s().drawingSearchArea = true;
  escape();
  EXPECT_FALSE(s().markingLocations || s().drawingRoute || s().drawingSearchArea || s().addingTargets);
  EXPECT_EQ(s().installationPoints.size(), 2u);
}

TEST_F(PlanExplorationMarks, ALessonTakesNothingAndAStudyOnlyTheLocationsAndTheRectangle) {
  s().markingLocations = true;
  s().installationPoints = {{1.0f, 1.0f}};
  // An index of 0 is already a lesson; -1 below means none is active.
  app().lessons.activeLesson = 0;
  click({2.0f, 2.0f});
  EXPECT_EQ(s().installationPoints.size(), 1u);
  EXPECT_TRUE(ui.verticesOfColour(kLocationColour).empty());
  app().lessons.activeLesson = -1;

  // While a study runs the shell disables the whole main window; the marks' own rule is that
  // route and target clicks wait for the study while locations and the rectangle do not.
  startExploration(app(), ExplorationStudy::captureBefore);
  ASSERT_FALSE(run().jobs.empty());
  // The callback reads this by reference, so assigning it moves the plan point while the screen
  // click stays at the same pixel.
  PlanPoint cursor{2.0f, 2.0f};
  ui.draw = [&cursor](App& a) {
    testing::TestWindow window("marks", ImVec2(400, 400));
    planExplorationMarks(a.exploration, a.explorationView, a.document, a.lessons,
                         ImGui::GetWindowDrawList(), PlanTransform{{0.0f, 0.0f}, a.plan}, cursor,
                         true);
  };
  // Two modes are on at once: the click must pass over the route and become the second location.
  s().markingLocations = true;
  s().drawingRoute = true;
  ui.click(ImVec2(100.0f, 100.0f));
  EXPECT_TRUE(s().route.empty());
  EXPECT_EQ(s().installationPoints.size(), 2u);
  s().drawingRoute = false;
  s().markingLocations = false;
  s().addingTargets = true;
  s().drawingSearchArea = true;
  ui.click(ImVec2(100.0f, 100.0f));
  cursor = {3.0f, 4.0f};
  ui.click(ImVec2(100.0f, 100.0f));
  EXPECT_TRUE(s().targets.empty());
  EXPECT_FALSE(s().drawingSearchArea);
  EXPECT_EQ(s().searchHigh, (PlanPoint{3.0f, 4.0f}));
}

}  // namespace
}  // namespace pelk
