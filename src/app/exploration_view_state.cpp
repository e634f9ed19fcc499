// The "Explore and improve" window's tab, its study map images and the walking receiver.
#include "app/exploration_view_state.hpp"

#include "app/document_state.hpp"
#include "app/exploration_state.hpp"

namespace pelk {

void clearComparisonCaptures(ExplorationViewState& explorationView) {
  for (GlTexture& texture : explorationView.studyMapTextures) texture = GlTexture{};
}

void forgetStudies(ExplorationViewState& explorationView) {
  ExplorationViewState& v = explorationView;
  // An empty job list is what marks no study as running, so this line alone ends the study; the
  // rest clears its leftovers.
  v.jobs.clear();
  v.studyProject = Project{};
  v.studyIdentity.clear();
  v.studyBounds = {};
  v.jobsDone = 0;
  v.studyKind = ExplorationStudy::none;
  v.studyMaps.clear();
  v.candidateMaps.clear();
  v.studyMapDispatched = false;
  // Gives up this state's share only: a pending snapshot that is also held elsewhere lives on
  // until that holder releases it.
  v.studySnapshot.reset();
}

void showExploration(ExplorationState& exploration, ExplorationViewState& explorationView,
                     ExplorationTab tab) {
  exploration.visible = true;
  exploration.tab = tab;
  clearComparisonCaptures(explorationView);
}

std::optional<PlanPoint> walkthroughPosition(const ExplorationState& exploration,
                                             DocumentState& document) {
  const ExplorationState& s = exploration;
  // The order matters: `walk` is tested before its identity is read, and the project text comes
  // last because building it serialises the whole project, at most once per frame serial.
  if (!s.visible || s.tab != ExplorationTab::walkthrough || !s.walk || s.routeSamples.empty() ||
      s.route.size() < 2 || frameProjectJson(document) != s.walk->identity)
    return std::nullopt;
  return routePointAt(s.route, s.walkDistance);
}

}  // namespace pelk
