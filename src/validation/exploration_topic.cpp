// "--ui-test-exploration", frames 2000 to 2050: the five tools of "Explore and improve" on one
// small fixture: the before/after comparison, a walkthrough on a route drawn with the mouse,
// the material uncertainty study, the router placement with apply, undo, redo and a stale
// refusal, cancellation and invalidation of running studies, and the four lessons with the
// user's project restored afterwards.
#include <glm/common.hpp>

#include <fmt/format.h>

#include <cmath>

#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_lessons.hpp"
#include "app/app_placement.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/app.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/lesson_sandbox.hpp"
#include "app/lessons_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_json.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

std::string placementJson;  // the project before the placement was applied, frame 2020
std::string lessonJson;     // the user's project set aside by the lesson
// This frame is entered kOverlaySteps times before the run moves on.
constexpr std::int32_t kOverlayFrame = 2030;
constexpr int kOverlaySteps = 320;
// Counts the visits to the overlay frame, as the frame number stands still meanwhile.
int overlayStep = 0;

// The source at x = 1 and the wall along x = 5 put all placement targets, at x 7 to 8, on the far
// side. Reception there is weak enough for a better place to show a gain, and the route has to
// cross the wall's line at y = 4.
Project explorationFixture() {
  Project p;
  p.name = "Exploration validation";
  p.primarySource.pos = {1.0f, 1.0f};
  p.reflections = false;
  Wall wall;
  wall.id = "study-wall";
  wall.a = {5.0f, 0.0f};
  wall.b = {5.0f, 8.0f};
  wall.thickness = 0.2f;
  wall.height = 2.7f;
  wall.material = 1;
  p.walls = {wall};
  Opening door;
  door.id = "study-door";
  // The door is tied to its wall by id, so both must carry the same text.
  door.wall = wall.id;
  door.center = 0.5f;
  door.width = 1.5f;
  door.bottom = 0.0f;
  door.height = 2.1f;
  door.window = false;
  door.open = true;
  p.openings = {door};
  return p;
}

// The frame drawn last, before this frame's actions change it.
void shot(App& app, const char* name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// Makes the change as one complete edit, as a user's would be, so it enters the undo history and
// marks running or finished studies as out of date. Calls come in pairs such as +1 and -1 where
// the old level is needed again.
void changePower(App& app, float db) {
  beginEdit(app.document);
  app.document.project.primarySource.power += db;
  changed(app);
  commitEdit(app.document);
}

// Shared by the study waits and the lesson field waits, which never overlap.
FrameHold hold;

// Holds the frame while a study runs.
bool holdStudy(App& app, std::int32_t& frame) {
  // True tells the caller to return at once. The same case then runs again from its top on the
  // next pass, so nothing that must happen only once may stand before this call.
  return holdFrame(hold, frame, explorationRunning(app.explorationView),
                   kDefaultHoldLimitSeconds, "Exploration study did not finish");
}

// Holds the frame until the 2D field has simulated 40 ns towards the requested 42.
bool holdLessonField(App& app, std::int32_t& frame) {
  // The request lies 2 ns beyond the awaited 40, so the wait can end before the field reaches its
  // own target.
  app.waveField.fieldTime = 42.0f;
  const FieldStepper& field = app.renderer.field;
  // Simulated time is steps times dt: with a dt of 0.05 ns, 800 steps make 40 ns and end the wait.
  return holdFrame(hold, frame, double(field.stepCount) * double(field.study.dt) < 40.0,
                   kDefaultHoldLimitSeconds, "Lesson field did not reach 40 ns");
}

void checkComparison(App& app, std::int32_t frame) {
  const ExplorationState& e = app.exploration;
  // Comes before the snapshot is dereferenced further down.
  dumpUiFailure(app, frame, e.after.has_value(), e.status);
  int finite = 0;
  for (const float v : e.difference) {
    // Cells without a finite difference are masked and carry no level to compare.
    if (!std::isfinite(v)) continue;
    // The power was raised by 6 dB between the two captures and nothing else changed, so each
    // unmasked cell must differ by 6, within 0.03.
    dumpUiFailure(app, frame, std::fabs(v - 6.0f) < 0.03f, "GPU comparison lost exact power offset");
    ++finite;
  }
  // Without a minimum count, a map made of masks alone would pass the loop above.
  dumpUiFailure(app, frame, finite > 60000, "Unexpected comparison masks");
  const CoverageSnapshot& b = *e.after;
  const float side = float(b.side);
  for (const PlanPoint p : {PlanPoint{2.0f, 3.0f}, PlanPoint{8.0f, 2.0f}, PlanPoint{7.0f, 5.0f}}) {
    // Finds the cell that contains the point; the next line moves to its centre. With low 0, high
    // 10 and side 256, x = 2 gives floor(51.2) = 51 and a centre at 51.5 * 10 / 256 = 2.012. Both
    // levels are then taken at that same centre, so the distance from point to centre does not
    // count as an error.
    const glm::vec2 cell = glm::floor(side * (p - b.low) / (b.high - b.low));
    const PlanPoint c = b.low + (cell + 0.5f) * (b.high - b.low) / side;
    const CoverageSnapshot::Level gpu = b.valueAt(c);
    // Uses the project and height stored with the snapshot, not the live document, so both results
    // describe the same scene.
    const float cpu = combinedReceivedPower(b.project, c, snapshotHeight(b));
    dumpUiFailure(app, frame, gpu.available && std::fabs(gpu.dbm - cpu) < 0.1f,
                  "GPU study differs from CPU receiver reference");
  }
}

void checkUncertainty(App& app, std::int32_t frame) {
  const ExplorationState& e = app.exploration;
  dumpUiFailure(app, frame, e.uncertainty.size() == 7, e.status);
  // The first scenario is taken as the nominal one, and its cells are indexed like those of the
  // envelope.
  const std::vector<float>& nominal = e.uncertainty.front().dbm;
  float spread = 0.0f;
  for (std::size_t j = 0; j < e.envelope.valid.size(); ++j) {
    if (!e.envelope.valid[j]) continue;
    // The nominal material is one of the scenarios, so its level can never lie outside their
    // minimum and maximum.
    dumpUiFailure(app, frame,
                  e.envelope.minimumDbm[j] <= nominal[j] && nominal[j] <= e.envelope.maximumDbm[j],
                  "Envelope excluded nominal result");
    spread = std::max(spread, e.envelope.maximumDbm[j] - e.envelope.minimumDbm[j]);
  }
  // Keeps the envelope check from passing when all scenarios give the same levels: at least one
  // cell must vary by more than 1 dB.
  dumpUiFailure(app, frame, spread > 1.0f, "Material scenarios produced no physical variation");
  // The scenarios must vary copies only, so the open project still has to match the one the study
  // started from.
  dumpUiFailure(app, frame,
                projectToJson(app.document.project) == projectToJson(app.explorationView.studyProject),
                "Material study modified project");
}

void checkPlacement(App& app, std::int32_t frame) {
  const ExplorationState& e = app.exploration;
  // The count of 17 goes with the candidateSide of 4 set at frame 2018; frame 2021 expects the
  // same number.
  dumpUiFailure(app, frame, e.ranking.size() == 17 && e.placementMap.has_value(), e.status);
  // Stated as a negation so that a tie passes: the original place may equal the best candidate but
  // not beat it.
  dumpUiFailure(app, frame, !betterTargetReception(e.originalScore, e.ranking.front()),
                "Placement recommendation is worse than baseline");
  // Judged by the worst target, which has to gain more than 1 dB over the original place.
  dumpUiFailure(app, frame, e.ranking.front().worst > e.originalScore.worst + 1.0f,
                "Placement did not improve weak targets");
}

// Compares the project's JSON around each step: apply must change it, undo must bring back the
// exact text, and redo must change it again. A result that no longer fits the project must then be
// refused. It ends by starting a study for frame 2021 to cancel.
void applyPlacement(App& app, std::int32_t frame) {
  placementJson = projectToJson(app.document.project);
  applyPlacementResult(app);
  dumpUiFailure(app, frame, projectToJson(app.document.project) != placementJson,
                "Apply placement did not move source");
  undo(app);
  dumpUiFailure(app, frame, projectToJson(app.document.project) == placementJson,
                "Placement undo did not restore project");
  redo(app);
  dumpUiFailure(app, frame, projectToJson(app.document.project) != placementJson,
                "Placement redo failed");
  // Returns to the project that was ranked, so that the power change below is the only reason left
  // for a refusal.
  undo(app);
  changePower(app, 1.0f);
  bool refused = false;
  try {
    // Must throw, because the ranking was computed for the power before the change.
    applyPlacementResult(app);
  } catch (const std::exception&) {
    refused = true;
  }
  dumpUiFailure(app, frame, refused, "Stale placement was applied");
  // Takes the power back with a second edit, so the study below runs at the original level.
  changePower(app, -1.0f);
  startExploration(app, ExplorationStudy::materialScenarios);
}

// Handles the abort check, the lessons and the overlay test, and returns true for each frame it
// owns. A false result passes the frame on to studies. Leaving a hold also returns true, so
// studies never sees a held lesson frame.
bool lessons(App& app, std::int32_t& frame) {
  switch (frame) {
    case 2022:
      // Frame 2021 started a study and then changed the power. The study must have stopped, and
      // its status must say why.
      dumpUiFailure(app, frame,
                    !explorationRunning(app.explorationView) &&
                        app.exploration.status.find("changed") != std::string::npos,
                    "Changed project did not abort study");
      changePower(app, -1.0f);
      showExploration(app.exploration, app.explorationView, ExplorationTab::lessons);
      // Gives the session a modified flag and a file name that can be recognised, so that the next
      // frame can tell whether the lesson restored them.
      app.document.modified = true;
      app.document.file->path = validationPath("original-project.pelk");
      startLesson(app, 0);
      break;
    case 2023:
      if (holdLessonField(app, frame)) return true;
      shot(app, "explore-lesson-reflection.bmp");
      dumpUiFailure(app, frame, app.viewSettings.field && app.lessons.activeLesson == 0,
                    "Reflection lesson failed");
      // Read before the lesson ends, while the sandbox still holds the user's project; the
      // comparison below needs this text.
      lessonJson = projectToJson(app.lessons.lessonSandbox->project);
      endLessonSandbox(app);
      dumpUiFailure(app, frame,
                    projectToJson(app.document.project) == lessonJson && app.document.modified &&
                        app.document.file->path.filename() == "original-project.pelk",
                    "Lesson did not restore original project");
      startLesson(app, 1);
      // During a lesson document.project is the lesson's project, so the names are applied after
      // startLesson and do not touch the project set aside.
      app.document.project.applyBrochureFrenchNames(app.brochure.frenchNames);
      break;
    case 2024:
      if (holdLessonField(app, frame)) return true;
      shot(app, "explore-lesson-diffraction.bmp");
      dumpUiFailure(app, frame, app.document.project.openings.size() == 1,
                    "Doorway lesson missing aperture");
      endLessonSandbox(app);
      startLesson(app, 2);
      app.document.project.applyBrochureFrenchNames(app.brochure.frenchNames);
      break;
    case 2025:
      if (holdLessonField(app, frame)) return true;
      dumpUiFailure(app, frame, app.document.project.emitterCount() == 2,
                    "Interference lesson missing second source");
      // Set one frame ahead, so that the capture at frame 2026 is made with the alternate phase.
      app.viewSettings.fieldSettings.alternatePhase = true;
      break;
    case 2026:
      if (holdLessonField(app, frame)) return true;
      shot(app, "explore-lesson-interference.bmp");
      endLessonSandbox(app);
      startLesson(app, 3);
      break;
    case 2027:
      if (holdLessonField(app, frame)) return true;
      shot(app, "explore-lesson-absorption.bmp");
      // The wall list is tested for content before its first wall is read.
      dumpUiFailure(app, frame,
                    app.viewSettings.fieldSettings.electromagnetic &&
                        !app.document.project.walls.empty() &&
                        !app.document.project.walls[0].layers.empty(),
                    "Absorption lesson did not use layered EM model");
      endLessonSandbox(app);
      break;
    case 2028:
      // The value -1 means that no lesson is active. The name and the modified flag must be those
      // of the session before the first lesson.
      dumpUiFailure(app, frame,
                    app.lessons.activeLesson == -1 &&
                        app.document.project.name == "Exploration validation" && app.document.modified,
                    "Lesson sequence lost original session");
      app.document.modified = false;
      app.exploration.visible = false;
      writeSummaryFile("exploration-ui.txt",
                       "Five tools passed: fixed-grid GPU comparison +6 dB; CPU reference parity; "
                       "drawn route and playback; material envelope; ranked placement, undo/redo "
                       "and stale rejection; cancellation and edit invalidation; four GPU "
                       "teaching lessons and original session restoration.\n");
      frame = 2029;  // the walkthrough overlay test holds the next frame
      break;
    case kOverlayFrame: {
      // The steps passed on run from 0 to 319. Each visit but the last takes one off the frame
      // number, which cancels the advance that follows and brings the run back here; the last sets
      // 2048, so the run goes on to its end at 2050.
      const int n = overlayStep++;
      driveWalkthroughTest(app, n);
      if (overlayStep >= kOverlaySteps) {
        frame = 2048;
      } else {
        --frame;
      }
      break;
    }
    default:
      // Frames without a case, among them 2000 to 2021, are left to studies.
      return false;
  }
  return true;
}

void studies(App& app, std::int32_t& frame) {
  ExplorationState& e = app.exploration;
  switch (frame) {
    case 2000:
      resetProject(app, explorationFixture(), false);
      changed(app);
      commitEdit(app.document);
      app.mainWindow.viewMode = ViewMode::plan;
      showExploration(app.exploration, app.explorationView, ExplorationTab::compare);
      app.plan.fitPlanRequested = true;
      break;
    case 2002:
      // Frame 2001 has no case, which lets the panel be drawn before its recorded anchor is used.
      // The press here and the release on the next frame make one click, whose capture is checked
      // at 2004.
      pressMouseAt(app, e.uiAnchors[1]);
      break;
    case 2003:
      releaseMouse(app);
      break;
    case 2004:
      if (holdStudy(app, frame)) return;
      dumpUiFailure(app, frame, e.before.has_value(), e.status);
      // The only change between the two captures, and the source of the 6 dB that checkComparison
      // expects.
      changePower(app, 6.0f);
      startExploration(app, ExplorationStudy::captureAfter);
      break;
    case 2005:
      if (holdStudy(app, frame)) return;
      checkComparison(app, frame);
      e.mapMode = ComparisonMap::sideBySide;
      clearComparisonCaptures(app.explorationView);
      break;
    case 2006:
      // Shows the side-by-side mode chosen on the previous frame; the difference map set below
      // appears in the next capture.
      shot(app, "explore-comparison.bmp");
      e.mapMode = ComparisonMap::difference;
      clearComparisonCaptures(app.explorationView);
      break;
    case 2007:
      shot(app, "explore-difference.bmp");
      showExploration(app.exploration, app.explorationView, ExplorationTab::walkthrough);
      e.drawingRoute = true;
      app.explorationView.explorationPlacement = std::array<float, 4>{425.0f, 365.0f, 15.0f, 500.0f};
      break;
    case 2008:
    case 2010:
    case 2012: {
      constexpr PlanPoint kRoute[] = {{2.0f, 4.0f}, {6.0f, 4.0f}, {8.0f, 6.0f}};
      // Even frames press and odd ones release, so the index runs 0, 1, 2 for frames 2008, 2010
      // and 2012, and each waypoint gets a click of its own.
      pressMouseAt(app, planToScreen(app, kRoute[(frame - 2008) / 2]));
      break;
    }
    case 2009:
    case 2011:
    case 2013:
      releaseMouse(app);
      break;
    case 2014:
      dumpUiFailure(app, frame, e.route.size() == 3,
                    "Route pointer capture did not add three waypoints");
      // The same clicks could have edited the plan, so the wall count and the receiver must be
      // unchanged. The fixture does not place a receiver; 7 is the x it has without that.
      dumpUiFailure(app, frame,
                    app.document.project.walls.size() == 1 &&
                        app.document.project.currentReceiver.position.x == 7.0f,
                    "Drawing a route edited architecture or receiver");
      e.drawingRoute = false;
      startExploration(app, ExplorationStudy::routeWalk);
      break;
    case 2015:
      if (holdStudy(app, frame)) return;
      dumpUiFailure(app, frame, e.walk.has_value() && e.routeSamples.size() == 256, e.status);
      // The route is 4 m plus about 2.83 m long, so 5 lies on its second leg with room to move on.
      // The next frame only needs to find a larger distance.
      e.walkDistance = 5.0f;
      e.walking = true;
      app.mainWindow.viewMode = ViewMode::split;
      app.plan.fitPlanRequested = true;
      break;
    case 2016:
      shot(app, "explore-walkthrough.bmp");
      dumpUiFailure(
          app, frame,
          e.walkDistance > 5.0f && walkthroughPosition(app.exploration, app.document).has_value(),
          "Receiver playback failed");
      e.walking = false;
      showExploration(app.exploration, app.explorationView, ExplorationTab::uncertainty);
      e.presets = {false, true, true, false, false};
      e.variation = 0.2f;
      startExploration(app, ExplorationStudy::materialScenarios);
      app.explorationView.explorationPlacement =
          std::array<float, 4>{1030.0f, 710.0f, 280.0f, 130.0f};
      break;
    case 2017:
      if (holdStudy(app, frame)) return;
      checkUncertainty(app, frame);
      break;
    case 2018:
      shot(app, "explore-uncertainty.bmp");
      showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
      // All three targets lie beyond the wall at x = 5, while the source stands at x = 1.
      e.targets = {{8.0f, 2.0f}, {8.0f, 6.0f}, {7.0f, 4.0f}};
      e.threshold = -50.0f;
      e.candidateSide = 4;
      startExploration(app, ExplorationStudy::routerPlacement);
      break;
    case 2019:
      if (holdStudy(app, frame)) return;
      checkPlacement(app, frame);
      break;
    case 2020:
      shot(app, "explore-placement.bmp");
      applyPlacement(app, frame);
      break;
    case 2021:
      // Cancels the study that applyPlacement started. The finished ranking of 17 has to survive,
      // because only the running work is dropped.
      cancelExploration(app);
      dumpUiFailure(app, frame, !explorationRunning(app.explorationView) && e.ranking.size() == 17,
                    "Cancellation discarded completed results");
      startExploration(app, ExplorationStudy::materialScenarios);
      // Changes the project under a study that has just started; frame 2022 checks that this
      // aborts it and then takes the change back.
      changePower(app, 1.0f);
      break;
    default:
      break;
  }
}

}  // namespace

// Offers the frame to lessons first and to studies only when it is refused, so a frame is handled
// by one of them. Both may rewrite the frame number, to hold it or to jump, which is why it is
// passed by reference. Simulated mouse input is valid between the begin and end calls.
void explorationStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  if (!lessons(app, frame)) studies(app, frame);
  endInputStep(app);
}

void explorationAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  // Reached by way of the jump to 2048, once the overlay steps have run out.
  if (frame == 2050)
    printSummaryLine("PASS: exploration tools: comparison, walkthrough, uncertainty, placement, "
                     "cancellation and four lessons.\n");
}

}  // namespace pelk
