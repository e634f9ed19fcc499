// "--ui-test-reception", frames 2900 to 2980: the reception dashboard with two receivers and two
// emitters (rows, best emitter, the apartment's obstructions, a row click selecting its
// receiver), the walkthrough comparing all emitters with its best-emitter curve, playback, the
// walk and the appearance settings in the workspace text, and the interior display settings
// changing the picture but not the project.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_busy.hpp"
#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_workspace.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/app.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_json.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/reception_dashboard.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Builds an apartment scene with two receivers and two emitters, then plays a script of frames
// that clicks, runs a route study, takes screenshots and checks the results. Frames 2908 and 2919
// wait for work spread over many frames and go on to their checks only when holdFrame returns
// false. Later frames build on earlier ones: the row click needs the finished dashboard, and the
// last comparison needs the finished walk. The summary is printed after the step of the last
// checked frame.
constexpr float kBestCurveToleranceDb = 0.001f;
// Starting value for the search for the strongest level, far below the levels expected from a map.
constexpr float kNoLevelDbm = -300.0f;
// Shared by the step and the summary, so that both stay on the same frame.
constexpr std::int32_t kLastCheckedFrame = 2929;

// Used by both waits, which are in different frames and do not overlap.
FrameHold hold;

void shot(App& app, const char* name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// The change receives the App and not just the project, because placeReceiver and addEmitter work
// on the App.
template <typename Change>
void edit(App& app, Change&& change) {
  beginEdit(app.document);
  change(app);
  changed(app);
  commitEdit(app.document);
}

void buildFixture(App& app) {
  resetProject(app, apartmentSample(), false);
  edit(app, [](App& a) {
    placeReceiver(a, {7.0f, 6.0f});
    // Relies on placeReceiver making the new receiver the current one; otherwise the name and
    // height would go to the sample's own receiver.
    Receiver& phone = a.document.project.currentReceiver;
    phone.name = "Bedroom phone";
    phone.position.z = 1.3f;
  });
  edit(app, [](App& a) { addEmitter(a); });
  edit(app, [](App& a) {
    Project& p = a.document.project;
    // Relies in the same way on addEmitter making the new emitter the active one.
    p.emitter(p.activeEmitter).pos = {8.0f, 2.0f};
    p.emitterView = EmitterView::allWaves;
  });
  app.mainWindow.viewMode = ViewMode::split;
  app.plan.fitPlanRequested = true;
  app.waveField.fieldTime = 12.0f;
  app.renderer.camera.pitch = 0.5f;
  app.viewSettings.revealInterior = true;
  app.viewSettings.scenePalette = ScenePalette::warm;
  app.document.project.applyBrochureFrenchNames(app.brochure.frenchNames);
  app.reception.receptionOpen = true;
  app.reception.explainReception = true;
  // The French names were applied outside the edit protocol, so the geometry and the field are
  // brought up to date here from the final project.
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  updateField(app);
}

// The dashboard refreshes one receiver a frame, its explanation a few elements a frame.
bool dashboardPending(App& app) {
  // Both halves must be finished. With two receivers the first half ends when receptionNext
  // reaches 2; the second counts the elements of explanationProject, not those of the document.
  const ReceptionState& r = app.reception;
  return int32_t(r.receptionNext) < app.document.project.receiverCount() ||
         r.explanationNext < obstacleItemCount(r.explanationProject);
}

void checkDashboard(App& app, std::int32_t frame) {
  const ReceptionState& r = app.reception;
  dumpUiFailure(app, frame, r.receptionResults.size() == 2, "Dashboard omitted a receiver");
  // front() needs a non-empty list, which is why the count is tested first. A negative index means
  // that no emitter was found.
  dumpUiFailure(app, frame, r.receptionResults.front().strongestEmitter >= 0,
                "Dashboard has no best emitter");
  dumpUiFailure(app, frame, !r.explanationObstacles.empty(),
                "Explanation omitted apartment obstructions");
}

void checkBestCurve(App& app, std::int32_t frame) {
  const ExplorationState& e = app.exploration;
  dumpUiFailure(app, frame, e.walkSources.size() == 2 && e.routeSamples.size() == 256,
                "Walkthrough omitted source comparisons");
  // Recomputes the curve from the separate emitter maps: if they give -62 and -58 dBm at a point,
  // the sample must be -58 within the tolerance. Levels are compared, not added. Points without a
  // sample are skipped, and a map without a level there takes no part.
  for (const RouteSample& sample : e.routeSamples) {
    if (!sample.available) continue;
    float best = kNoLevelDbm;
    for (const CoverageSnapshot& map : e.walkSources) {
      const CoverageSnapshot::Level level = map.valueAt({sample.x, sample.y});
      if (level.available) best = std::max(best, level.dbm);
    }
    dumpUiFailure(app, frame, std::fabs(best - sample.dbm) < kBestCurveToleranceDb,
                  "Best-source curve does not match sources");
  }
}

void checkSavedWalk(App& app, std::int32_t frame) {
  // The round trip through JSON stays in memory and yields a separate state, so the running app is
  // not changed. It must run before frame 2923 turns revealInterior off, since the fixture's
  // appearance values are expected here.
  const WorkspaceState saved = workspaceFromJson(workspaceToJson(app));
  dumpUiFailure(app, frame, saved.explore.walkSources.size() == 2, "Walk source results not saved");
  dumpUiFailure(
      app, frame,
      saved.view.style.revealInterior && saved.view.style.scenePalette == ScenePalette::warm,
      "Appearance settings not saved");
}

}  // namespace

void receptionStep(App& app, const StartupOptions&, std::int32_t& frame) {
  // Input steps are opened and closed around the switch. The cases leave with break, not return,
  // so that endInputStep is reached even while a frame is held.
  beginInputStep(app);
  ExplorationState& e = app.exploration;
  switch (frame) {
    case 2900:
      buildFixture(app);
      break;
    case 2908:
      if (holdFrame(hold, frame, dashboardPending(app), kDefaultHoldLimitSeconds,
                    "Reception dashboard did not complete"))
        break;
      checkDashboard(app, frame);
      shot(app, "reception-dashboard-en.bmp");
      break;
    case 2909:
      // The fixture left the bedroom phone as the current receiver, so finding "receiver" current
      // in frame 2911 shows that the click had an effect.
      pressMouseAt(app, recordedControlCentre(app, frame, receptionRowKey("receiver")));
      break;
    case 2910:
      releaseMouse(app);
      break;
    case 2911:
      dumpUiFailure(app, frame,
                    app.document.project.currentReceiver.id == "receiver" &&
                        selectedElementId(app.selection, app.document.project) == "receiver",
                    "Dashboard click failed to select receiver");
      // Set seven frames ahead of the next screenshot, which leaves time for the interface to be
      // redrawn.
      interfaceLanguage = 0;
      break;
    case 2918:
      shot(app, "reception-dashboard-fr.bmp");
      app.reception.receptionOpen = false;
      showExploration(app.exploration, app.explorationView, ExplorationTab::walkthrough);
      e.route = {{2.0f, 4.0f}, {6.0f, 4.0f}, {8.0f, 6.0f}};
      // The route and this flag must be set before the study starts, or it would not compare the
      // two emitters along these points.
      e.walkAllSources = true;
      startExploration(app, ExplorationStudy::routeWalk);
      break;
    case 2919:
      if (holdFrame(hold, frame, explorationRunning(app.explorationView), kDefaultHoldLimitSeconds,
                    "Walkthrough study did not finish"))
        break;
      checkBestCurve(app, frame);
      e.walking = true;
      // The route is 4 + 2.83 = 6.83 long, so a start at 1 leaves room to move on. Frame 2922
      // accepts any distance above 1 as proof of playback.
      e.walkDistance = 1.0f;
      break;
    case 2922:
      dumpUiFailure(
          app, frame,
          e.walkDistance > 1.0f && walkthroughPosition(app.exploration, app.document).has_value(),
          "Multi-source walking playback failed");
      e.walking = false;
      checkSavedWalk(app, frame);
      shot(app, "reception-walk-fr.bmp");
      break;
    case 2923:
      // The display settings change two frames before each of the next screenshots, so the picture
      // has been redrawn by then.
      e.visible = false;
      app.viewSettings.revealInterior = false;
      break;
    case 2925:
      shot(app, "interior-opaque.bmp");
      app.viewSettings.revealInterior = true;
      break;
    case 2927:
      shot(app, "interior-revealed.bmp");
      app.viewSettings.scenePalette = ScenePalette::cool;
      break;
    case kLastCheckedFrame:
      shot(app, "interior-cool.bmp");
      // The walk keeps the project's JSON as its identity. Equality with the present JSON shows
      // that the palette and interior settings did not reach the project; e.walk is tested before
      // it is dereferenced.
      dumpUiFailure(app, frame, e.walk && projectToJson(app.document.project) == e.walk->identity,
                    "Display settings changed the physical project");
      dumpUiFailure(app, frame, findIdCollisions(recordedItems()).empty(), "Reception UI ImGui error");
      break;
    default:
      break;
  }
  endInputStep(app);
}

void receptionAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == kLastCheckedFrame)
    printSummaryLine("PASS: reception dashboard rows, best emitter, obstructions and row "
                     "selection; all-emitter walkthrough best curve and playback; walk and "
                     "appearance saved; interior display left the project unchanged.\n");
}

}  // namespace pelk
