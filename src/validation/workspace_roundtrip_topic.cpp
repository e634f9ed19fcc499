// "--ui-test-workspace", frames 2400 to 2432: annotations, exact wall lengths and the five
// exploration studies on the apartment, saved with the workspace and reopened unchanged; a
// damaged workspace refused without touching the open project; a legacy project and an unknown
// workspace version; the three activities; the dimension and note tools; two window sizes.
#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <imgui.h>

#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_state.hpp"
#include "app/guided_field_state.hpp"
#include "app/plan_editing.hpp"
#include "app/preferences_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_json.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "model/rooms.hpp"
#include "platform/window/window_events.hpp"
#include "radio/coverage_snapshot.hpp"
#include "radio/indexed_walls.hpp"
#include "render/renderer.hpp"
#include "validation/fixture_project.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr const char* kProjectFile = "workspace-roundtrip.pelk";
// The damaged copy has its own name, so the good file stays on disk beside it.
constexpr const char* kDamagedFile = "workspace-invalid.pelk";

// What one frame leaves for later ones. roundTrip fills the two texts at frame 2405 and
// damagedAndLegacy compares against them at 2406, so nothing in between may alter the project or
// the workspace. fitAtSize is zero while no plan fit waits.
struct RoundTrip {
  std::string workspace;  // compact workspace text
  std::string project;    // projectToJson
  std::size_t placements = 0;
  FrameHold hold;
  // The window size a requested plan fit waits for: a resize reaches the interface a frame or
  // more after it is asked, and a fit computed before would frame the old size.
  ImVec2 fitAtSize{0.0f, 0.0f};
};
RoundTrip run;

// Two workspaces count as equal when these texts match character for character, so whatever
// workspaceToJson writes takes part in the comparison.
std::string workspaceDump(App& app) { return workspaceToJson(app).dump(); }

// Only exceptions derived from std::exception count as a refusal; another type passes through to
// the caller.
template <typename Call>
bool throws(Call&& call) {
  try {
    call();
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

// Loads the apartment and makes two notes, a dimension and the imperial setting one undo step.
// Later frames count on them: tools expects a second dimension and a third note on top.
void annotations(App& app) {
  resetProject(app, apartmentSample(), false);
  const PlanGeometry& g = refreshPlanGeometry(app.document.planGeometry, app.document.project);
  expect(!g.rooms.empty(), "The apartment has no room");
  // The edit opens before the first change and is committed after the last, so a single undo and a
  // single redo cover them together.
  beginEdit(app.document);
  Project& p = app.document.project;
  // This note sits on room 0's label point; the last check of this function looks for its text in
  // that room's label.
  p.notes.push_back({newUuid(), "Living room", g.rooms[0].label, true});
  p.notes.push_back({newUuid(), "Concrete partition", {2.0f, 3.0f}, false});
  p.dimensions.push_back({newUuid(), {0.0f, 0.0f}, {10.0f, 0.0f}, -0.4f});
  p.imperial = true;
  changed(app);
  commitEdit(app.document);
  undo(app);
  expect(app.document.project.notes.empty(), "Annotations did not undo");
  redo(app);
  const Project& q = app.document.project;
  expect(q.notes.size() == 2 && q.dimensions.size() == 1, "Annotations did not redo");
  expect(q.imperial, "Feet conversion incorrect");
  // Undo and redo have changed the project since the first refresh, so the rooms are taken from a
  // new one.
  const PlanGeometry& h = refreshPlanGeometry(app.document.planGeometry, q);
  expect(roomLabel(q, h.rooms.at(0), 0, translate).find("Living room") != std::string::npos,
         "Room name not displayed");
}

// One length that must be applied and undone, then one that must be refused. Both parts put the
// project back, because the studies go on with the apartment.
void wallLengths(App& app) {
  const std::string before = projectToJson(app.document.project);
  // A copy, since resizeWall changes walls[0] in the project while the wanted length is derived
  // from the old ends.
  const Wall first = app.document.project.walls.at(0);
  const float wanted = wallLength(first) + 0.25f;
  resizeWall(app, first, wanted);
  expect(std::fabs(wallLength(app.document.project.walls.at(0)) - wanted) < 1e-5f,
         "Exact wall length not applied");
  undo(app);
  expect(projectToJson(app.document.project) == before, "Exact wall length undo failed");

  const Project kept = app.document.project;
  Project edge;
  // The wall runs from x = 99 to x = 100. Stretched to 2 m from its start, it would end at x =
  // 101, which resizeWall is expected to refuse.
  const Wall w = fixtureWall("edge-wall", {99.0f, 0.0f}, {100.0f, 0.0f}, 0.18f, 2.7f);
  edge.walls = {w};
  app.document.project = edge;
  const std::string text = projectToJson(edge);
  // The refusal is tried with deferral switched on: the project text must be unchanged, and
  // neither a pending edit nor a deferred rollback may remain.
  app.document.deferLockRollback = true;
  expect(!resizeWall(app, w, 2.0f), "Invalid endpoint accepted");
  expect(projectToJson(app.document.project) == text && !app.document.editPending &&
             !app.document.lockRollbackDeferred,
         "Rejected wall length left an invalid transaction");
  app.document.deferLockRollback = false;
  app.document.project = kept;
}

// annotations comes first because it loads the project whose walls wallLengths edits. The study
// started at the end runs on over the following frames, and studies checks its result at 2401.
void setUp(App& app) {
  annotations(app);
  wallLengths(app);
  chooseActivity(app, 0);
  expect(!app.viewSettings.visible && app.plan.showCoverage, "Coverage workflow defaults");
  startExploration(app, ExplorationStudy::captureBefore);
}

// True while a study job is still listed; the caller must then skip its work for this frame. The
// frame number goes in by reference, so the hold can change it.
bool holdStudies(App& app, std::int32_t& frame) {
  return holdFrame(run.hold, frame, !app.explorationView.jobs.empty(),
                   kDefaultHoldLimitSeconds, "Exploration study did not finish");
}

void roundTrip(App& app) {
  // The reference follows app.exploration through the reset and the reopening, so the last checks
  // read the restored studies.
  ExplorationState& e = app.exploration;
  run.placements = e.ranking.size();
  app.viewSettings.fieldSettings.wavelength = 2.1f;
  app.viewSettings.fieldSettings.transverseElectric = true;
  app.guidedField.low = {1.0f, 1.0f};
  app.guidedField.high = {2.0f, 2.0f};
  app.guidedField.hasArea = true;
  app.guidedField.quality = GuideDetail::balanced;
  app.mainWindow.viewMode = ViewMode::split;
  app.renderer.camera.yaw = 1.2f;
  app.renderer.camera.distance = 18.0f;
  const std::filesystem::path file = validationPath(kProjectFile);
  saveProjectTo(app, file);
  // Both texts are taken after the save and before the reset, so they describe the state to be
  // restored.
  run.workspace = workspaceDump(app);
  run.project = projectToJson(app.document.project);
  // An empty project goes in between; without it the comparisons could pass on state that had
  // merely stayed in memory.
  resetProject(app, Project{}, false);
  expect(!app.exploration.before.has_value(), "New leaked prior studies");
  openWorkspace(app, file);
  expect(projectToJson(app.document.project) == run.project,
         "Project roundtrip changed annotations or physics");
  expect(workspaceDump(app) == run.workspace, "Workspace roundtrip changed saved state");
  // Checked apart from the text comparison: as many ranked placements as before the save, 256
  // route samples and a filled envelope.
  expect(e.ranking.size() == run.placements && e.routeSamples.size() == 256 &&
             !e.envelope.minimumDbm.empty(),
         "Derived study data not restored");
  expect(!app.document.modified && !app.waveField.fieldPlaying, "Reopened state dirty or advancing");
}

// A file that cannot be read gives empty text, on which parse throws.
nlohmann::json readJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

void damagedAndLegacy(App& app) {
  nlohmann::json file = readJson(validationPath(kProjectFile));
  // Only the workspace part is altered. The project part still parses, yet it must not replace the
  // open project when the workspace is refused.
  file["workspace"]["explore"]["before"]["side"] = 999999;
  writeResultFile(kDamagedFile, file.dump());
  expect(throws([&] { openWorkspace(app, validationPath(kDamagedFile)); }),
         "Malformed cache changed current project");
  expect(projectToJson(app.document.project) == run.project && workspaceDump(app) == run.workspace,
         "Malformed cache changed current project");
  // run.project holds two notes, a dimension and imperial set to true, so the empty lists and the
  // false expected below can come only from the erased keys.
  nlohmann::json legacy = nlohmann::json::parse(run.project);
  legacy["version"] = 23;
  legacy.erase("dimensions");
  legacy.erase("notes");
  legacy.erase("imperial");
  const Project old = projectFromJson(legacy);
  expect(old.notes.empty() && old.dimensions.empty() && !old.imperial, "Legacy defaults failed");
  nlohmann::json unknown = workspaceToJson(app);
  unknown["version"] = 999;
  expect(throws([&] { workspaceFromJson(unknown); }), "Unknown workspace accepted");
  // Opened two frames ahead, so the chooser has been drawn when frame 2408 takes its picture.
  app.mainWindow.activityChooserOpen = true;
}

void saveAndReopen(App& app) {
  saveProjectTo(app, validationPath(kProjectFile));
  openWorkspace(app, validationPath(kProjectFile));
}

// A run without a display has no window to resize: the two window sizes fail it.
void resizeWindow(App& app, int width, int height) {
  expect(app.shell.mainWindow != nullptr && resizeMainWindow(*app.shell.mainWindow, width, height),
         "Native window resize failed");
  run.fitAtSize = ImVec2(float(width), float(height));
}

// The plan fit asked with a resize, on the first frame laid out at the new size.
void fitOnceResized(App& app) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // A width of zero means that no fit waits. Whole pixel sizes are exact in float, so plain
  // equality is enough.
  if (run.fitAtSize.x <= 0.0f || display.x != run.fitAtSize.x || display.y != run.fitAtSize.y)
    return;
  app.plan.fitPlanRequested = true;
  // Clearing the size makes the fit a single request per resize, and checkWindowSize reads the
  // zero as a sign that the size arrived.
  run.fitAtSize = ImVec2(0.0f, 0.0f);
}

// The last frame drawn, the one captured next, was laid out for the size asked of the window
// and fitted to it.
void checkWindowSize(App& app, int width, int height) {
  // workspaceStep runs tools before fitOnceResized, so a size asked at 2424 must show by 2425. If
  // it first showed at 2426, fitAtSize would still be set here and the check would fail.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  expect(display.x == float(width) && display.y == float(height) && run.fitAtSize.x == 0.0f &&
             !app.plan.fitPlanRequested,
         fmt::format("Window size {} x {} did not reach the interface", width, height));
}

// The steps are spread over frames so that the interface can react to one before the next checks
// it. A picture shows the last frame drawn, hence each capture stands before the changes of its
// own case.
void tools(App& app, std::int32_t frame) {
  Project& p = app.document.project;
  switch (frame) {
    case 2408:
      captureValidationImage(app, "v1-activity.bmp");
      app.mainWindow.activityChooserOpen = false;
      chooseActivity(app, 1);
      expect(app.viewSettings.visible && app.viewSettings.field &&
                 !app.viewSettings.fieldSettings.physicalFrequency,
             "Teaching workflow not illustrative");
      break;
    case 2410:
      captureValidationImage(app, "v1-waves.bmp");
      chooseActivity(app, 2);
      expect(app.guidedField.open, "Local guide did not open");
      break;
    case 2412:
      captureValidationImage(app, "v1-local-guide.bmp");
      app.guidedField.open = false;
      chooseActivity(app, 0);
      // The clicks from 2417 on are aimed with planToScreen, so the plan view has to be showing by
      // then.
      app.mainWindow.viewMode = ViewMode::plan;
      app.exploration.visible = false;
      break;
    case 2414:
      captureValidationImage(app, "v1-drafting.bmp");
      saveAndReopen(app);
      break;
    case 2416:
      p.imperial = false;
      app.plan.tool = kToolMeasure;
      app.plan.measureStarted = false;
      break;
    // Each press and each release has its own frame: down at 2417, up at 2418, down at 2419, up at
    // 2420. The two clicks lie 2 m apart, from (1, 1) to (3, 1).
    case 2417: pressMouseAt(app, planToScreen(app, {1.0f, 1.0f})); break;
    case 2419: pressMouseAt(app, planToScreen(app, {3.0f, 1.0f})); break;
    case 2421:
      // The dimension from annotations and the new one make 2. The length is 3 - 1 = 2 m, with 1
      // cm allowed because the points went through screen coordinates.
      expect(p.dimensions.size() == 2 &&
                 std::fabs(glm::distance(p.dimensions.back().a, p.dimensions.back().b) - 2.0f) <=
                     0.01f,
             "Two-click dimension tool failed");
      app.plan.tool = kToolNote;
      break;
    case 2422: pressMouseAt(app, planToScreen(app, {2.0f, 2.0f})); break;
    case 2418:
    case 2420:
    case 2423: releaseMouse(app); break;
    case 2424:
      // Two notes from annotations, kept through the reopening at 2414, plus the one just clicked.
      expect(p.notes.size() == 3 && p.notes.back().text == "Note", "Click-to-place note failed");
      saveAndReopen(app);
      resizeWindow(app, 1280, 800);
      break;
    case 2426:
      checkWindowSize(app, 1280, 800);
      captureValidationImage(app, "v1-1280.bmp");
      resizeWindow(app, 1920, 1080);
      app.preferences.textScale = 1.25f;
      app.preferences.textScaleChanged = true;
      break;
    case 2428:
      checkWindowSize(app, 1920, 1080);
      captureValidationImage(app, "v1-1920-large-text.bmp");
      app.preferences.textScale = 1.0f;
      app.preferences.textScaleChanged = true;
      break;
    case 2430:
      writeSummaryFile("v1-workspace-tests.txt",
                       "PASS: real GPU comparison, receiver route, material scenarios and router "
                       "placement save/reopen; annotation undo/redo; metric/feet; named rooms; "
                       "view and source settings; guide setup; malformed cache rejection without "
                       "replacing current project; legacy project migration; three activity "
                       "workflows.\n");
      break;
    default: break;
  }
}

// A chain of studies: each case checks the result of the study before it, then sets the inputs of
// the next and starts it. No case runs while a job is listed, so a slow study delays the chain
// instead of failing its check.
void studies(App& app, std::int32_t& frame) {
  ExplorationState& e = app.exploration;
  if (holdStudies(app, frame)) return;
  switch (frame) {
    case 2401:
      expect(e.before.has_value(), "Baseline did not complete");
      // The source moves 0.3 m along x, so the second capture is taken from a different position
      // than the first.
      app.document.project.primarySource.pos.x += 0.3f;
      changed(app);
      startExploration(app, ExplorationStudy::captureAfter);
      break;
    case 2402:
      expect(e.after.has_value(), "Comparison did not complete");
      // Two legs of 1 m with a corner at (2, 1), 2 m in all.
      e.route = {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}};
      startExploration(app, ExplorationStudy::routeWalk);
      break;
    case 2403:
      expect(e.walk.has_value(), "Route did not complete");
      e.wall = 0;
      startExploration(app, ExplorationStudy::materialScenarios);
      break;
    case 2404:
      expect(!e.uncertainty.empty(), "Uncertainty did not complete");
      e.targets = {{1.0f, 1.0f}, {2.0f, 2.0f}};
      e.searchLow = {1.0f, 1.0f};
      e.searchHigh = {3.0f, 3.0f};
      e.candidateSide = 2;
      startExploration(app, ExplorationStudy::routerPlacement);
      break;
    case 2405:
      expect(!e.ranking.empty(), "Placement did not complete");
      roundTrip(app);
      break;
    default: break;
  }
}

}  // namespace

// studies may change the frame number, and the tests after it read the changed value. Frame 2407
// has no step of its own.
void workspaceStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  if (frame == 2400) setUp(app);
  if (frame >= 2401 && frame <= 2405) studies(app, frame);
  if (frame == 2406) damagedAndLegacy(app);
  if (frame >= 2408) tools(app, frame);
  fitOnceResized(app);
  endInputStep(app);
}

}  // namespace pelk
