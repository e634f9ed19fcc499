// The exploration's results: the preview of a ranked position, moving the router there, and
// "Export PDF" of the rooms panel.
#include "app/app_placement.hpp"

#include <glm/geometric.hpp>

#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_report.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_view_state.hpp"
#include "files/project_json.hpp"

namespace pelk {
namespace {

// The PDF filter is the same in every language.
FileDialogRequest reportFileRequest() {
  FileDialogRequest request;
  request.save = true;
  request.proposed = "PELK.pdf";
  request.filters = {{"PDF", "*.pdf"}};
  request.defaultExtension = "pdf";
  return request;
}

}  // namespace

// chooseFile either answers at once or opens the file browser, which keeps `save` for later. It
// returns no path in the second case, so the report is not written twice. The callback can outlive
// this call and therefore captures only the App.
void exportCoverageReport(App& app) {
  const auto save = [&app](const std::filesystem::path& target) {
    saveCoverageReport(app.exploration, app.document.project, target);
  };
  if (const auto path = chooseFile(app, reportFileRequest(), save); path && !path->empty())
    save(*path);
}

// Copied field by field: a constraint added to PlacementRules has to be added here too, or the
// search runs with its default.
PlacementRules placementRules(const ExplorationState& s) {
  PlacementRules rules;
  rules.targets = s.targets;
  rules.targetReceiverIds = s.targetReceiverIds;
  rules.receiverPriority = s.receiverPriority;
  rules.threshold = s.threshold;
  rules.limitRoom = s.limitRoom;
  rules.placementRoomPoint = s.placementRoomPoint;
  rules.installationPoints = s.installationPoints;
  rules.protectedReceivers = s.protectedReceivers;
  rules.allowedLoss = s.allowedLoss;
  return rules;
}

// Uses a kept map if there is one and otherwise computes it. An index outside the ranking, such as
// -1, is still stored as the selection but leaves the shown map alone.
void previewPlacementCandidate(App& app, int32_t index) {
  ExplorationState& s = app.exploration;
  s.selectedCandidate = index;
  if (index < 0 || std::size_t(index) >= s.ranking.size()) return;
  const PlanPoint point = s.ranking[std::size_t(index)].point;
  if (const CoverageSnapshot* stored = placementMapAt(app.explorationView.candidateMaps, point)) {
    s.placementMap = *stored;
  } else if (s.placementMap && projectToJson(app.document.project) == s.placementIdentity) {
    // No map of this position is kept (a reopened workspace): compute it on the same rectangle.
    Project moved = s.placementMap->project;
    // Only the copy is moved; the document keeps its router until applyPlacementResult.
    moved.primarySource.pos = point;
    const std::array<float, 4> bounds{s.placementMap->low.x, s.placementMap->low.y,
                                      s.placementMap->high.x, s.placementMap->high.y};
    app.renderer.dispatchCoverage(moved, bounds);
    std::vector<float> levels = app.renderer.readCoverage(kSnapshotSide);
    // The arguments read the old map's corners before the assignment replaces it, so candidates
    // share one rectangle. The identity is that of the unmoved document, not of `moved`.
    s.placementMap =
        makeCoverageSnapshot(projectToJson(app.document.project), moved, s.placementMap->low,
                             s.placementMap->high, std::move(levels), "Candidate");
    app.coverage.fieldDirty = true;  // the coverage textures hold the candidate's slice
  } else {
    // Without a kept map, and with no earlier map or a changed plan, the row is selected but the
    // old map and the captures stay.
    return;
  }
  clearComparisonCaptures(app.explorationView);
}

// Each refusal is thrown before beginEdit, so a refused move leaves no edit open and the plan
// untouched.
void applyPlacementResult(App& app) {
  ExplorationState& s = app.exploration;
  if (!s.placementMap || s.ranking.empty() || explorationBusy(app))
    throw std::runtime_error("Complete a placement study first.");
  if (projectToJson(app.document.project) != s.placementIdentity)
    throw std::runtime_error("The plan has changed since the placement study. Run the study again.");
  if (!app.document.project.hasEmitter ||
      isLocked(app.document, app.document.project.selectedEmitter().id))
    throw std::runtime_error("This element is locked. Unlock it in the scene selector first.");
  // at() throws for a selection outside the ranking: -1 converts to a huge index.
  const TargetReception& chosen = s.ranking.at(std::size_t(s.selectedCandidate));
  // One unavailable target is enough to refuse: 4 valid of 5 does not pass.
  if (chosen.valid != chosen.total)
    throw std::runtime_error("This location has unavailable receiver targets.");
  // The move lies between beginEdit and commitEdit, so a single undo takes it back.
  beginEdit(app.document);
  app.document.project.selectedEmitter().pos = chosen.point;
  changed(app);
  commitEdit(app.document);
  s.status = "Router moved. Undo restores its previous location. Recompute other studies.";
}

}  // namespace pelk
