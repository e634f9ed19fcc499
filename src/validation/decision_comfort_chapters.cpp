// The decision-tools run's last chapters, frames 3162 to 3184: focusing the plan and the camera
// on a receiver in a busy office and overlapping labels, the explanation of an obstruction,
// automatic recovery copies (in French, then in English), and router placement with marked
// installation points, one room and receiver priorities. None of them may touch the physics.
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_coverage.hpp"
#include "app/app_exploration.hpp"
#include "app/app_placement.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_selection.hpp"
#include "app/app_workspace.hpp"
#include "app/coverage_state.hpp"
#include "app/document_file.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/recovery_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/video_export_window_state.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/placement_search.hpp"
#include "render/renderer.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/label_layer.hpp"
#include "validation/decision_tools_run.hpp"
#include "validation/fixture_project.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBusyOffice = "examples/showcase/34-busy-office.pelk";
constexpr const char* kFurnitureShadow = "examples/showcase/08-furniture-shadow.pelk";
constexpr float kSceneReferenceHeightM = 0.4f;  // the look-at point above the camera offset

struct ComfortRun {
  fs::path recoveryFolder;
};
ComfortRun comfort;

std::string projectText(App& app) { return projectToJson(app.document.project); }

// Replaces the open project, then renews the plan geometry and the field, so that the checks that
// follow do not see those of the project before.
void openShowcase(App& app, const char* file) {
  resetProject(app, loadProjectFile(file), false);
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  updateField(app);
}

// Both labels sit on the same point of a 300 x 200 view, so exactly one may be drawn and the other
// must be counted as hidden.
void checkLabelPriority() {
  LabelLayer layer;
  layer.viewMin = {0.0f, 0.0f};
  layer.viewMax = {300.0f, 200.0f};
  layer.add({20.0f, 20.0f}, 0xFFFFFFFF, "Hidden", 0);
  layer.add({20.0f, 20.0f}, 0xFFFFFFFF, "Selected", 100);
  layer.draw(ImGui::GetForegroundDrawList());
  expect(layer.drawnCount == 1 && layer.hiddenCount == 1, "Overlapping labels not suppressed");
}

// Leaves the crowded office on screen for the picture that the next chapter takes three frames
// later.
void focusAndLabels(App& app, std::string& baseline) {
  app.exploration.visible = false;
  ImGui::GetIO().FontGlobalScale = 1.0f;
  openShowcase(app, kBusyOffice);
  baseline = projectText(app);
  app.sceneView.sceneViewportSize = {640.0f, 480.0f};
  const Receiver& receiver = app.document.project.currentReceiver;
  select(app, ElementKind::receiver, 0, receiver.id);
  expect(focusSelection(app), "Focus rejected selected receiver");
  const PlanViewState& plan = app.plan;
  // The plan maps x to zoom * x + pan, which must land on half the canvas width. With a zoom of
  // 50, a receiver at x = 4 and a canvas 800 wide, the pan has to be 200.
  expect(std::fabs(plan.planZoom * receiver.position.x + plan.planPan.x -
                   plan.planCanvasSize.x / 2.0f) < 0.01f,
         "2D selection not centered");
  expect(projectText(app) == baseline, "Focus edited project physics");
  const std::array<float, 4>& bounds = app.renderer.coverageBounds;
  const glm::vec3 offset = app.renderer.camera.pan;
  // The camera's pan is an offset from the middle of the coverage bounds, and its y is the height.
  // A receiver 1.0 m up therefore needs a pan y of 0.6, as the look-at point lies 0.4 m above the
  // offset.
  expect(std::fabs((bounds[0] + bounds[2]) / 2.0f + offset.x - receiver.position.x) < 0.001f &&
             std::fabs(offset.y + kSceneReferenceHeightM - receiver.position.z) < 0.001f,
         "3D camera not centered on receiver");
  checkLabelPriority();
  // Undoes the focus: the plan is fitted again and the camera stands back without an offset, so
  // the picture shows the office and not just the receiver.
  app.plan.fitPlanRequested = true;
  app.renderer.camera.distance = 42.0f;
  app.renderer.camera.pan = glm::vec3(0.0f);
  app.selector.sceneSelectorOpen = true;
}

void explainObstruction(App& app, std::string& baseline) {
  // Has to come first, as the lines below close the selector and replace the office that the
  // picture shows.
  decisionShot(app, "comfort-crowded-fr.bmp");
  app.selector.sceneSelectorOpen = false;
  openShowcase(app, kFurnitureShadow);
  app.reception.receptionOpen = true;
  app.reception.explainReception = true;
  // Runs the reception ticks within this one frame instead of spreading them over many; the
  // explanation must have found its obstacles by the hundredth.
  for (int i = 0; i < 100; ++i)
    tickReceiverReception(app.reception, app.document, receptionPaused(app));
  const ReceptionState& r = app.reception;
  expect(!r.explanationObstacles.empty(), "Expected obstruction missing");
  // Taken after the ticks, so the comparison below covers just the highlighting of the obstacle.
  baseline = projectText(app);
  highlightElement(app.reception, elementFocusCommands(app), r.explanationObstacles.front());
  expect(selectedElementId(app.selection, app.document.project) == r.highlightedObstacle,
         "Obstruction selection mismatch");
  expect(projectText(app) == baseline, "Explanation edited physics");
}

// Makes a copy of unsaved work, throws the work away and restores it from the copy.
void recoverUnsaved(App& app, std::string& baseline) {
  app.reception.receptionOpen = false;
  app.document.modified = true;
  // A new id gives each run its own folder, so copies left by an earlier run cannot upset the
  // count of exactly one.
  comfort.recoveryFolder = validationPath("recovery-ui-" + newUuid());
  setRecoveryDirectory(app.recovery, comfort.recoveryFolder);
  baseline = projectText(app);
  tickRecovery(app, true);
  expect(app.recovery.recoveryCopies.size() == 1, "Automatic copy not created");
  // Held by value, so the path stays usable if the list is rebuilt during the reset or the
  // restore.
  const fs::path copy = app.recovery.recoveryCopies.front();
  app.document.modified = false;
  // The blank project makes sure that the text compared below can only have come from the copy.
  resetProject(app, blankProject(), false);
  restoreRecovery(app, copy);
  // The restored work has to count as modified and have no file path, so it is not mistaken for a
  // project already saved.
  expect(projectText(app) == baseline && app.document.modified && app.document.file->path.empty(),
         "Recovery did not restore an unsaved working copy");
  app.recovery.recoveryWindowOpen = true;
}

// Checks first that a pending edit adds no copy, then that a manual save keeps the version it
// overwrites.
void savesKeepPreviousVersion(App& app) {
  const std::size_t copies = app.recovery.recoveryCopies.size();
  app.document.editBefore = app.document.project;
  app.document.editPending = true;
  tickRecovery(app, true);
  expect(app.recovery.recoveryCopies.size() == copies, "Recovery captured an unfinished edit");
  app.document.editPending = false;

  const RecoveryStore& store = *app.recovery.recoveryStore;
  const fs::path original = store.folder / "saved-original.pelk";
  app.document.project.name = "Before overwrite";
  // Writes the first version straight to the path. The saveFile call below then finds an older
  // file there, whose content must turn up as the first entry of the recovery list.
  saveProjectTo(app, original);
  app.document.project.name = "After overwrite";
  app.document.file->path = original;
  app.document.modified = true;
  expect(saveFile(app, false), "Manual save with recovery failed");
  expect(loadProjectFile(original).name == "After overwrite",
         "Manual save failed to update original");
  // Lists the folder again instead of using the app's list, so the check sees what the save left
  // on disk.
  const std::vector<fs::path> kept = listRecoveryCopies(store.folder);
  expect(!kept.empty() && loadProjectFile(kept.front()).name == "Before overwrite",
         "Previous version was not preserved");
  expect(!fs::exists(store.markerPath()), "Normal save left a crash marker");
}

void closeRecovery(App& app) {
  decisionShot(app, "comfort-recovery-en.bmp");
  expect(findIdCollisions(recordedItems()).empty(), "Comfort UI ImGui error");
  // The marker is removed through the store, so this must come before the store is released. The
  // list is refreshed afterwards, when no store is set any more.
  app.recovery.recoveryStore->removeMarker();
  app.recovery.recoveryStore.reset();
  refreshRecoveryList(app.recovery);
  app.recovery.recoveryWindowOpen = false;
  writeSummaryFile("user-comfort.txt",
                   "Collision priority, 2D/3D focus, blocker selection, unchanged physics, "
                   "automatic copy, workspace restoration and bilingual recovery UI passed.\n");
}

// A 10 x 6 m room, the router at (1, 2), the receiver at (2, 2) and "Office" at (8, 2).
void buildPlacementFixture(Project& p) {
  p.hasEmitter = true;
  p.hasReceiver = true;
  p.primarySource.id = newUuid();
  p.primarySource.enabled = true;
  p.primarySource.visible = true;
  p.primarySource.pos = {1.0f, 2.0f};
  p.currentReceiver.id = newUuid();
  p.currentReceiver.position.x = 2.0f;
  p.currentReceiver.position.y = 2.0f;
  // Starts as a copy of the current receiver and so shares its other settings. It needs its own
  // id, because targets, priorities and protection refer to receivers by id.
  Receiver office = p.currentReceiver;
  office.id = newUuid();
  office.name = "Office";
  office.position.x = 8.0f;
  office.position.y = 2.0f;
  p.extraReceivers.push_back(office);
  const PlanPoint corners[] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 6.0f}, {0.0f, 6.0f}};
  // The index wraps round, so the fourth wall runs from (0, 6) back to (0, 0) and closes the room.
  for (int i = 0; i < 4; ++i)
    p.walls.push_back(fixtureWall(newUuid(), corners[i], corners[(i + 1) % 4], 0.18f, 2.7f));
}

// Pairs compare by their first member and use the second only on a tie, so coverage outweighs the
// mean level: (0.9, -70) beats (0.8, -50). The rules are built anew in each call and so follow a
// priority changed in between.
std::pair<float, float> scoreOf(const ExplorationState& e, const CoverageSnapshot& candidate) {
  const PlacementScore score = scorePlacementCandidate(placementRules(e), candidate);
  return {score.covered, score.meanDbm};
}

void startPracticalPlacement(App& app) {
  resetProject(app, blankProject(), false);
  Project& p = app.document.project;
  buildPlacementFixture(p);
  refreshPlanGeometry(app.document.planGeometry, p);
  app.coverage.fieldDirty = true;
  ExplorationState& e = app.exploration;
  const std::string office = p.extraReceivers.back().id;
  e.targetReceiverIds = {p.currentReceiver.id, office};
  // The first two points lie inside the room. (0, 0) is on a wall corner and (20, 20) is outside,
  // so the study may rank just two candidates.
  e.installationPoints = {{1.0f, 2.0f}, {7.0f, 2.0f}, {0.0f, 0.0f}, {20.0f, 20.0f}};
  e.limitRoom = true;
  e.placementRoomPoint = {5.0f, 3.0f};

  const PlacementRules rules = placementRules(e);
  expect(placementCandidateValid(rules, p, {7.0f, 2.0f}) &&
             !placementCandidateValid(rules, p, {20.0f, 20.0f}) &&
             !placementCandidateValid(rules, p, {0.0f, 0.0f}),
         "Placement constraints not enforced");

  // `a` keeps the router at (1, 2), 1 m from the current receiver and 7 m from the office. `b`
  // moves it to (7, 2), 5 m and 1 m away, so an essential office must make `b` score higher.
  CoverageSnapshot a;
  a.project = p;
  CoverageSnapshot b;
  b.project = p;
  b.project.primarySource.pos = {7.0f, 2.0f};
  e.receiverPriority[office] = ReceiverPriority::essential;
  expect(scoreOf(e, b) > scoreOf(e, a), "Priority failed to favor important receiver");

  // Moving the router from 1 m to 5 m away weakens the current receiver, so protecting that
  // receiver must rule `b` out.
  e.protectedReceivers = {p.currentReceiver.id};
  expect(!placementProtectsReceivers(placementRules(e), b, a.project),
         "Protected receiver allowed reception loss");
  // Cleared before the study starts, as the protection would otherwise exclude (7, 2), the point
  // expected to win. The office's priority stays set.
  e.protectedReceivers.clear();

  showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
  updateField(app);
  startExploration(app, ExplorationStudy::routerPlacement);
}

void checkPracticalPlacement(App& app) {
  const ExplorationState& e = app.exploration;
  expect(e.ranking.size() == 2 && e.ranking.front().point.x == 7.0f,
         "Constrained weighted placement ranking failed");
  // The saved workspace must hold the four points as entered, including the two that the rules
  // reject.
  expect(decisionSavedWorkspace(app).explore.installationPoints.size() == 4,
         "Placement constraints lost on save/load");
  decisionShot(app, "practical-placement.bmp");
}

}  // namespace

// Runs one chapter step at its fixed frame. The gaps let the interface draw what a step changed
// before a later step takes its picture.
void decisionComfortStep(App& app, std::int32_t& frame, std::string& baseline) {
  switch (frame) {
    case 3162: focusAndLabels(app, baseline); break;
    case 3165: explainObstruction(app, baseline); break;
    case 3168: decisionShot(app, "comfort-explanation-fr.bmp"); break;
    case 3170: recoverUnsaved(app, baseline); break;
    case 3173:
      decisionShot(app, "comfort-recovery-fr.bmp");
      // Switches to English only after the French picture; the recovery window stays open for the
      // English one at frame 3176.
      interfaceLanguage = 1;
      break;
    case 3174: savesKeepPreviousVersion(app); break;
    case 3176: closeRecovery(app); break;
    case 3180: startPracticalPlacement(app); break;
    case 3184:
      // The ranking is checked only once the study started at frame 3180 is no longer queued.
      if (decisionStudyQueued(app, frame)) break;
      checkPracticalPlacement(app);
      break;
    default: break;
  }
}

}  // namespace pelk
