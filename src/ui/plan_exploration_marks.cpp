// The exploration tools' points on the plan: route waypoints, placement targets, marked router
// locations and the search rectangle, taken from plan clicks and drawn over the plan.
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <string>

#include "ui/plan_exploration_marks.hpp"

#include "app/document_state.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/lessons_state.hpp"
#include "app/plan_transform.hpp"
#include "interface/input_frame.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Applies to the locations, the route and the targets separately; clicks beyond it are ignored.
constexpr std::size_t kMaxMarks = 64;
// Measured from the last mark only: after (1, 1), a click at (1.01, 1) is 0.01 m away and adds
// nothing.
constexpr float kMinStepM = 0.02f;

ImVec2 onScreen(const PlanTransform& transform, PlanPoint p) {
  const glm::vec2 s = transform.planToScreen(p);
  return ImVec2(s.x, s.y);
}

}  // namespace

// A negative activeLesson means that no lesson runs; during a lesson the marking modes do not
// count.
bool explorationMarking(const ExplorationState& exploration, const LessonsState& lessons) {
  const ExplorationState& s = exploration;
  return s.visible && lessons.activeLesson < 0 &&
         (s.drawingRoute || s.addingTargets || s.markingLocations || s.drawingSearchArea);
}

// Takes clicks before drawing, so a new mark shows in the same frame.
void planExplorationMarks(ExplorationState& exploration, ExplorationViewState& explorationView,
                          DocumentState& document, const LessonsState& lessons, ImDrawList* list,
                          const PlanTransform& transform, PlanPoint p, bool clickable) {
  ExplorationState& s = exploration;
  if (!s.visible || lessons.activeLesson >= 0) return;
  const bool click = clickable && ImGui::IsMouseClicked(ImGuiMouseButton_Left);

  // Locations have no minimum step, so two clicks on one spot give two entries. The ranking and
  // map belong to the old list and are dropped.
  if (s.markingLocations && click && s.installationPoints.size() < kMaxMarks) {
    s.installationPoints.push_back(p);
    s.ranking.clear();
    s.placementMap.reset();
    workspaceChanged(document);
  }
  for (std::size_t i = 0; i < s.installationPoints.size(); ++i) {
    const ImVec2 at = onScreen(transform, s.installationPoints[i]);
    list->AddCircle(at, 7.0f, IM_COL32(255, 195, 80, 255), 12, 2.0f);
    const std::string number = std::to_string(i + 1);
    list->AddText(ImVec2(at.x + 9.0f, at.y - 7.0f), IM_COL32(255, 215, 140, 255), number.c_str());
  }

  if (s.drawingSearchArea && click) {
    workspaceChanged(document);
    // The count must be 0 when the mode starts. The first click parks its corner in searchLow, and
    // the second sorts both: (4, 1) then (2, 3) gives low (2, 1) and high (4, 3).
    if (++s.searchCornerClicks == 1) {
      s.searchLow = p;
    } else {
      const PlanPoint first = s.searchLow;
      s.searchLow = glm::min(first, p);
      s.searchHigh = glm::max(first, p);
      s.drawingSearchArea = false;
      s.ranking.clear();
      s.placementMap.reset();
      clearComparisonCaptures(explorationView);
    }
  }

  // Route and target clicks are ignored while jobs are queued. If both modes are on, the route
  // gets the mark.
  if ((s.drawingRoute || s.addingTargets) && explorationView.jobs.empty() && click) {
    std::vector<PlanPoint>& marks = s.drawingRoute ? s.route : s.targets;
    if (marks.size() < kMaxMarks && (marks.empty() || glm::length(marks.back() - p) > kMinStepM)) {
      marks.push_back(p);
      workspaceChanged(document);
      s.walking = false;
      // Each list invalidates its own results: a new waypoint drops the walk and its samples, a
      // new target the ranking, map and comparison captures.
      if (s.drawingRoute) {
        s.walk.reset();
        s.walkSources.clear();
        s.routeSamples.clear();
      } else {
        s.ranking.clear();
        s.placementMap.reset();
        clearComparisonCaptures(explorationView);
      }
    }
  }

  // Leaves every marking mode but keeps the marks already made, and works wherever the mouse is.
  if (ImGui::IsKeyPressed(kScancodeEscape, true))
    s.drawingSearchArea = s.drawingRoute = s.addingTargets = s.markingLocations = false;

  // The route and walker show only on this tab, whereas marked locations show on every tab.
  if (s.tab == ExplorationTab::walkthrough) {
    std::vector<ImVec2> points;
    for (PlanPoint q : s.route) points.push_back(onScreen(transform, q));
    if (points.size() >= 2)
      list->AddPolyline(points.data(), int(points.size()), IM_COL32(255, 105, 200, 230), 0, 3.0f);
    for (const ImVec2& q : points) list->AddCircleFilled(q, 4.0f, IM_COL32(255, 185, 230, 255));
    if (const std::optional<PlanPoint> walker = walkthroughPosition(exploration, document)) {
      const ImVec2 at = onScreen(transform, *walker);
      list->AddCircleFilled(at, 9.0f, IM_COL32(255, 95, 190, 255));
      list->AddCircle(at, 13.0f, IM_COL32(255, 225, 245, 255), 24, 2.0f);
    }
  }
  if (s.tab == ExplorationTab::placement) {
    list->AddRect(onScreen(transform, s.searchLow), onScreen(transform, s.searchHigh),
                  IM_COL32(100, 225, 180, 220), 0.0f, 0, 2.0f);
    for (PlanPoint target : s.targets)
      list->AddCircle(onScreen(transform, target), 7.0f, IM_COL32(255, 105, 200, 255), 16, 2.0f);
  }
}

}  // namespace pelk
