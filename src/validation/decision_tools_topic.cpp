// "--ui-test-decisions", frames 3100 to 3186: the decision studies of "Explore and improve" on
// the apartment, mostly in French: room statistics and report receivers, the receivers' before
// and after levels after +6 dB, router placement with a named target and a candidate preview
// that leaves the router alone, the PDF report in both languages, the studies in the workspace,
// the height slice (computed coverage, the 3D handle's lower limit, persistence), large text
// without truncated buttons, and the repair of out-of-range slice heights on a showcase file;
// then the comfort, recovery and placement chapters (decision_comfort_chapters.cpp).
#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <string>

#include "app/app_coverage.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_placement.hpp"
#include "app/app_report.hpp"
#include "app/app_workspace.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/app.hpp"
#include "app/coverage_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_json.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "platform/window/window_events.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/project_validation.hpp"
#include "ui/display_settings.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "validation/decision_tools_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr const char* kShowcaseApartment = "examples/showcase/01-apartment.pelk";
// Lowest slice height the checks accept, in metres. A requested 0.05 m has to come back as exactly
// this value, and a handle dragged far down has to stop here.
constexpr float kSolverMinimumM = 0.1f;
// Four frames after showcaseSlice (3148), which starts the room study that this frame waits for.
constexpr std::int32_t kSliceBoundsFrame = 3152;
constexpr std::int32_t kLastFrame = 3186;

// Values that must outlive a single call, since the run is spread over frames and each frame is a
// separate call of decisionToolsStep.
struct DecisionRun {
  // Taken again where the project is changed on purpose: just before the candidate preview, after
  // the showcase file is loaded and after the switch to imperial units.
  std::string baseline;  // projectToJson the checks compare with
  // Coverage sample at a slice height of 0.2 m, kept from frame 3131 until frame 3134 compares it
  // with the sample at 2.3 m.
  float middleValue = 0.0f;
  // Where frame 3134 pressed the mouse, so that frame 3135 drags from the same point.
  glm::vec2 handle{0.0f, 0.0f};
};
DecisionRun run;
// Kept between calls because one wait for the coverage can span many frames.
FrameHold hold;

std::string projectText(App& app) { return projectToJson(app.document.project); }
// Compares the whole serialised project, so a change in any field that projectToJson writes
// counts, not just a moved router or receiver. The baseline has to be set beforehand.
bool unchanged(App& app) { return projectText(app) == run.baseline; }
void shot(App& app, const char* name) { decisionShot(app, name); }
bool studyQueued(App& app, std::int32_t& frame) { return decisionStudyQueued(app, frame); }

void setUp(App& app) {
  interfaceLanguage = 0;
  resetProject(app, apartmentSample(), false);
  Project& p = app.document.project;
  p.primarySource.pos = {2.0f, 2.0f};
  // Both receivers are reached through currentReceiver, so the first gets its name before
  // placeReceiver and the second after it. Moving this line below that call would put both names
  // on one receiver.
  p.currentReceiver.name = "Téléphone du bureau";
  placeReceiver(app, {8.0f, 6.0f});
  p.currentReceiver.name = "Récepteur étage";
  p.currentReceiver.position.z = 1.8f;
  addEmitter(app);
  // The position goes to the emitter that is active after addEmitter. Index 0 is then made active
  // again before any study starts.
  p.emitter(p.activeEmitter).pos = {8.0f, 2.0f};
  p.activeEmitter = 0;
  p.applyBrochureFrenchNames(app.brochure.frenchNames);
  app.mainWindow.viewMode = ViewMode::split;
  app.waveField.fieldPlaying = false;
  app.viewSettings.visible = false;  // the wave animation
  setWallAppearance(app.viewSettings, WallAppearance::automaticFade);
  showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
  // Geometry and field are refreshed after the last edit, so the room report starts from the
  // finished layout.
  refreshPlanGeometry(app.document.planGeometry, p);
  updateField(app);
  startExploration(app, ExplorationStudy::roomReport);
}

void checkRooms(App& app) {
  const ExplorationState& e = app.exploration;
  expect(e.roomsMap && !e.rooms.empty(), "Room coverage missing");
  expect(e.reportReceivers.size() == 2, "Report lost receivers");
  for (const RoomCoverage& room : e.rooms) {
    // A room without cells gets -1 instead of a division by zero, and then fails the range check.
    // With 30 of 40 cells covered the fraction is 0.75; more covered cells than cells would give a
    // value above 1 and fail too.
    const float fraction = room.cells > 0 ? float(room.coveredCells) / float(room.cells) : -1.0f;
    expect(room.cells > 0 && fraction >= 0.0f && fraction <= 1.0f, "Room statistics invalid");
  }
}

// Checks the two changes made in frame 3109. The current receiver was raised by 0.15 m, so only
// its height is checked; the other one stayed in place, so its level must rise by the 6 dB added
// to the primary source.
void checkReceiverGains(App& app) {
  const ExplorationState& e = app.exploration;
  // Both sizes are checked first because the loop below reads indices 0 and 1 of each list.
  expect(e.beforeReceivers.size() == 2 && e.afterReceivers.size() == 2,
         "Comparison lost receiver IDs");
  const Receiver& moved = app.document.project.currentReceiver;
  for (std::size_t i = 0; i < 2; ++i) {
    const ReceiverSignal& before = e.beforeReceivers[i];
    const ReceiverSignal& after = e.afterReceivers[i];
    // A receiver without a signal on either side has no levels to compare and is passed over.
    if (!before.available || !after.available) continue;
    if (after.id == moved.id) {
      // setUp placed this receiver at 1.8 m and frame 3109 raised it, so the second capture has to
      // report 1.95 m.
      expect(std::fabs(after.z - moved.position.z) < 0.001f,
             "Comparison reused map height for a moved receiver");
    } else {
      // For example, -60 dBm before must become -54 dBm after, within 0.02 dB.
      expect(std::fabs(after.powerDbm - before.powerDbm - 6.0f) < 0.02f,
             "Receiver gain is not 6 dB");
    }
  }
}

void startPlacement(App& app) {
  ExplorationState& e = app.exploration;
  showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
  const PlanGeometry& plan = refreshPlanGeometry(app.document.planGeometry, app.document.project);
  expect(!plan.rooms.empty(), "Room coverage missing");
  // One room and one receiver make two targets, which is the total of 2 that checkPreview expects
  // from the best candidate. The check above keeps front() away from an empty list.
  e.targets = {plan.rooms.front().label};
  e.targetReceiverIds = {app.document.project.currentReceiver.id};
  e.candidateSide = 2;
  startExploration(app, ExplorationStudy::routerPlacement);
}

void checkPreview(App& app) {
  ExplorationState& e = app.exploration;
  expect(e.ranking.size() > 1 && e.ranking.front().total == 2, "Placement ignored named receiver");
  // Taken here because frame 3109 changed power and receiver height on purpose. The slice and
  // handle checks up to frame 3138 compare with this same text.
  run.baseline = projectText(app);
  // Index 1 is the second-ranked candidate, so a map that still shows the first result, at another
  // point, fails the distance check. This is why the ranking needs more than one entry.
  previewPlacementCandidate(app, 1);
  expect(e.placementMap &&
             glm::distance(e.placementMap->project.primarySource.pos, e.ranking[1].point) < 0.001f,
         "Candidate preview still shows first result");
  expect(unchanged(app), "Candidate preview moved physical router");
}

WorkspaceState savedWorkspace(App& app) { return decisionSavedWorkspace(app); }

void reportsAndPersistence(App& app) {
  saveCoverageReport(app.exploration, app.document.project, validationPath("coverage-report-fr.pdf"));
  // The status is compared with the English sentence although the interface is in French here, so
  // it has to hold the untranslated text. On failure the status itself is the message.
  expect(app.exploration.status == "PDF report saved.", app.exploration.status);
  // The interface stays in English until frame 3143 has captured the large-text view.
  interfaceLanguage = 1;
  saveCoverageReport(app.exploration, app.document.project, validationPath("coverage-report-en.pdf"));
  expect(app.exploration.status == "PDF report saved.", app.exploration.status);
  // Read after the comparison and the room report have run, so both have something to save.
  const WorkspaceState saved = savedWorkspace(app);
  expect(saved.explore.before.has_value() && saved.explore.reportReceivers.size() == 2,
         "Saved report or comparison lost");
  app.exploration.visible = false;
  app.viewSettings.heightSlice = true;
  app.viewSettings.sliceHeight = 0.2f;
  // Marks the coverage as outdated, which makes the wait in frame 3131 hold until the slice at 0.2
  // m has been computed.
  app.coverage.fieldDirty = true;
}

// The CPU engine computes a coverage on its workers and the App keeps the previous one until
// it is collected: the slice checks wait for it, bounded.
bool coverageWaiting(App& app, std::int32_t& frame) {
  // Both conditions are needed: fieldDirty covers the time before the new computation starts,
  // coverageRefining the time while it runs. With only one of them a check could read the previous
  // height's values.
  return holdFrame(hold, frame, app.coverage.fieldDirty || app.renderer.coverageRefining(),
                   kDefaultHoldLimitSeconds, "Height slice coverage did not finish");
}

float middleCoverage(App& app) {
  const std::vector<float>& values = app.coverage.coveragePowers;
  // Checked before indexing, since an empty list has no element at size / 2. With 1000 values the
  // sample is the one at index 500.
  expect(!values.empty(), "Height changed display but not computed coverage");
  return values[values.size() / 2];
}

// The slice handle: the plan's centre at the slice height, through the scene's projection.
glm::vec2 handlePoint(App& app) {
  const std::array<float, 4>& b = app.renderer.coverageBounds;
  const glm::mat4 m = glm::make_mat4(app.renderer.viewProjection.data());
  // The bounds hold the two minima, then the two maxima, so these are midpoints. The height goes
  // into the second component because the scene's vertical axis is Y.
  const glm::vec4 clip =
      m * glm::vec4((b[0] + b[2]) / 2.0f, app.viewSettings.sliceHeight, (b[1] + b[3]) / 2.0f, 1.0f);
  const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
  const glm::vec2 at = app.sceneView.sceneViewportMin;
  const glm::vec2 size = app.sceneView.sceneViewportSize;
  // Normalised coordinates run from -1 to 1 with Y upwards, while window coordinates grow
  // downwards, hence 1 - ndc.y. With a viewport at (100, 50) of 800 x 600, the point (0, 0.5)
  // lands on (500, 200).
  return {at.x + (ndc.x + 1.0f) * size.x / 2.0f, at.y + (1.0f - ndc.y) * size.y / 2.0f};
}

void largeWindow(App& app) {
  // The workspace is read while the slice is still on; it is switched off a few lines below.
  const WorkspaceState saved = savedWorkspace(app);
  expect(saved.view.style.heightSlice, "Height slice not saved");
  showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
  app.viewSettings.heightSlice = false;
  app.coverage.fieldDirty = true;
  ImGui::GetIO().FontGlobalScale = 1.25f;
  // Counting starts from zero here and goes on until frame 3147, so it takes in the enlarged text
  // in English and then in French.
  labelAuditActive = true;
  labelAuditClipped = 0;
  if (app.shell.mainWindow) {
    expect(placeMainWindow(*app.shell.mainWindow, WindowRect{0, 0, 1100, 850}),
           "Native window resize failed");
  } else {
    printSummaryLine("Window size 1100 x 850 left out: this run has no window to resize.");
  }
}

void showcaseSlice(App& app) {
  resetProject(app, loadProjectFile(kShowcaseApartment), false);
  // The document now holds another project, so the earlier baseline no longer applies.
  run.baseline = projectText(app);
  app.viewSettings.heightSlice = true;
  app.viewSettings.sliceHeight = 0.05f;
  updateField(app);
  // The height has to be raised from 0.05 m to the minimum by updateField itself, and the project
  // must stay as it was.
  expect(app.viewSettings.sliceHeight == kSolverMinimumM, "Legacy slice height was not repaired");
  expect(unchanged(app), "Minimum slice changed the saved receiver");
  // The room study has its own height, separate from the slice. sliceBounds checks that it too
  // ended at 0.1 m.
  app.exploration.roomHeight = 0.05f;
  startExploration(app, ExplorationStudy::roomReport);
}

void sliceBounds(App& app) {
  const ExplorationState& e = app.exploration;
  expect(e.roomsMap && !e.rooms.empty() && snapshotHeight(*e.roomsMap) == kSolverMinimumM,
         "Room study failed at its minimum");
  validateProject(e.roomsMap->project);
  // Set before the baseline is taken, so the change of units cannot itself count as a changed
  // project.
  app.document.project.imperial = true;
  run.baseline = projectText(app);
  app.viewSettings.sliceHeight = kSolverMinimumM;
  updateField(app);
  // Compared with >= because a trip through imperial units may not return the same float; it may
  // land above the minimum but not below it.
  expect(app.viewSettings.sliceHeight >= kSolverMinimumM,
         "Imperial conversion fell below solver minimum");
  expect(unchanged(app), "Imperial slice changed project");
  // The opposite end: 20 m has to finish no higher than the project's surfaceHeight.
  app.viewSettings.sliceHeight = 20.0f;
  updateField(app);
  expect(app.document.project.surfaceHeight >= app.viewSettings.sliceHeight,
         "Legacy upper slice exceeded building ceiling");
  shot(app, "height-slice-bounds.bmp");
  writeSummaryFile("height-slice-bounds.txt",
                   "Apartment essentials: drag minimum, old 5 cm slice, room-study minimum, "
                   "imperial round-trip, old upper bound and unchanged physical receivers "
                   "passed.\n");
}

}  // namespace

void decisionShot(App& app, const char* name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// Studies advance one map a frame inside the frame: the step waits for the queue to empty.
bool decisionStudyQueued(App& app, std::int32_t& frame) {
  if (app.explorationView.jobs.empty()) return false;
  // Takes back the step about to be counted, so the same case runs again in the next frame: 3104
  // becomes 3103 and is then advanced to 3104. Callers must leave the case at once, before doing
  // any work.
  --frame;
  return true;
}

// The trip through JSON stays in memory. A value that is not written, or not read back, is
// therefore absent from the result.
WorkspaceState decisionSavedWorkspace(App& app) { return workspaceFromJson(workspaceToJson(app)); }

void decisionToolsStep(App& app, const StartupOptions&, std::int32_t& frame) {
  // The cases leave by break, not return, so that endInputStep closes this call even on a frame
  // that only waits.
  beginInputStep(app);
  ExplorationState& e = app.exploration;
  switch (frame) {
    case 3100: setUp(app); break;
    case 3104:
      // The wait stands first because the whole case is repeated while the queue is not empty;
      // work placed above it would be done again on each repeat.
      if (studyQueued(app, frame)) break;
      checkRooms(app);
      shot(app, "rooms-fr.bmp");
      // The selection shows in the interface only after further frames, so its screenshot is taken
      // in frame 3107.
      e.selectedRoom = 0;
      clearComparisonCaptures(app.explorationView);
      break;
    case 3107:
      shot(app, "room-weak-fr.bmp");
      showExploration(app.exploration, app.explorationView, ExplorationTab::compare);
      startExploration(app, ExplorationStudy::captureBefore);
      break;
    case 3109:
      if (studyQueued(app, frame)) break;
      // These two amounts are the ones checkReceiverGains relies on; change them together.
      app.document.project.primarySource.power += 6.0f;
      app.document.project.currentReceiver.position.z += 0.15f;
      app.coverage.fieldDirty = true;
      startExploration(app, ExplorationStudy::captureAfter);
      break;
    case 3111:
      if (studyQueued(app, frame)) break;
      checkReceiverGains(app);
      break;
    case 3114:
      shot(app, "comparison-receivers-fr.bmp");
      startPlacement(app);
      break;
    case 3121:
      if (studyQueued(app, frame)) break;
      checkPreview(app);
      break;
    case 3124:
      shot(app, "placement-preview-fr.bmp");
      showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
      startExploration(app, ExplorationStudy::roomReport);
      break;
    case 3128:
      if (studyQueued(app, frame)) break;
      reportsAndPersistence(app);
      break;
    case 3131:
      if (coverageWaiting(app, frame)) break;
      run.middleValue = middleCoverage(app);
      shot(app, "height-slice-low.bmp");
      app.viewSettings.sliceHeight = 2.3f;
      app.coverage.fieldDirty = true;
      break;
    case 3134:
      if (coverageWaiting(app, frame)) break;
      shot(app, "height-slice-high.bmp");
      expect(unchanged(app), "Height slice moved a real receiver");
      expect(std::fabs(middleCoverage(app) - run.middleValue) > 0.001f,
             "Height changed display but not computed coverage");
      // Computed once the coverage is ready and while the slice is at 2.3 m, so the press falls on
      // the handle's present position.
      run.handle = handlePoint(app);
      pressMouseAt(app, run.handle);
      break;
    // Window Y grows downwards, so 2000 pixels more asks for a height far below the floor and
    // forces the clamp. Press, move and release take one frame each so that the interface sees
    // them as a drag.
    case 3135: simulatedCursor = run.handle + glm::vec2(0.0f, 2000.0f); break;
    case 3136: releaseMouse(app); break;
    case 3138:
      expect(std::fabs(app.viewSettings.sliceHeight - kSolverMinimumM) < 1e-5f,
             "Height handle did not clamp at the solver minimum");
      expect(unchanged(app), "Handle drag moved scene object");
      // Comes after the height check because it switches the slice off.
      largeWindow(app);
      break;
    case 3143:
      shot(app, "rooms-en-large.bmp");
      interfaceLanguage = 0;
      break;
    case 3147:
      shot(app, "rooms-fr-large.bmp");
      expect(labelAuditClipped == 0, "Decision tool buttons truncated");
      expect(findIdCollisions(recordedItems()).empty(), "Decision UI ImGui error");
      writeSummaryFile("decision-tools.txt",
                       "Room coverage, receiver gains, candidate preview, native PDFs, "
                       "physical-state preservation, height solve/drag and workspace round-trip "
                       "passed.\n");
      break;
    case 3148: showcaseSlice(app); break;
    case kSliceBoundsFrame:
      if (studyQueued(app, frame)) break;
      sliceBounds(app);
      break;
    // Frames without a case above arrive here, the gaps such as 3101 included. The baseline goes
    // by reference, so those chapters can replace it.
    default: decisionComfortStep(app, frame, run.baseline); break;
  }
  endInputStep(app);
}

void decisionToolsAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  // Held frames repeat a lower number, so the line is printed only after the waits have ended.
  if (frame != kLastFrame) return;
  printSummaryLine("PASS: decision tools: room coverage, receiver gains, candidate preview, "
                   "reports, workspace, height slice and its repairs, focus and labels, "
                   "obstruction explanation, recovery copies and practical placement.");
}

}  // namespace pelk
