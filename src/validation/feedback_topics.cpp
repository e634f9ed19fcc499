// "--ui-test-feedback", frames 1420 to 1430: a lossy specimen's local field converges with the
// building's returns; its convergence CSV, preview, source power and movie; the transfer of the
// converged pattern binds the emitter with undo and redo, and the bound building's coverage agrees
// between the GPU map and the path model, as do its particle fronts.
// "--ui-test-edge-feedback", frames 1440 to 1456: a conducting screen gives two return paths (one
// over its top edge); the edge return is not transferred to the whole building; the panel's
// exterior power audit runs on its worker with finite results, honest loss gates and a CSV.
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_volume_feedback.hpp"
#include "app/coverage_state.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_mode.hpp"
#include "files/project_file.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/exterior_audit.hpp"
#include "studies/feedback_study.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Also the row stride of the map that compareCoverage reads back.
constexpr int kCoverageSide = 256;
// The scene is rendered and its particles validated at this same time; two different times would
// compare different fronts.
constexpr float kParticleTimeNs = 16.0f;
// The study solves three to six times on the CPU engine: minutes on a loaded machine.
constexpr double kFeedbackLimitSeconds = 1800.0;

// Shared by the waits for the study, the movie and the audit, which follow one another within a
// chapter.
FrameHold feedbackHold;

// The nonzero conductivity makes the specimen absorb power, which checkAudit relies on when it
// demands a material loss above zero.
FurnitureObject specimen() {
  FurnitureObject object;
  object.id = "specimen";
  object.name = "Dielectric specimen";
  object.pos = {0.03f, -0.025f};
  object.size = {0.05f, 0.05f};
  object.height = 0.08f;
  object.epsilon = 4.0f;
  object.sigma = 0.01f;
  object.fieldEnabled = true;
  object.perfectConductor = false;
  return object;
}

// The fixture of both chapters: built, saved, and the feedback study started.
void startFeedback(App& app, std::int32_t frame, const char* name, Wall wall,
                   const char* sceneFailed, const char* projectFile) {
  // The default project comes first, since the edits below build on it. The scene is built only
  // after the last edit and must be ready before the project is saved and the study begins; a
  // failed build therefore stops here with its status and leaves no project file from this run.
  useDefaultProject(app);
  Project& p = app.document.project;
  p.name = name;
  placeEmitter(app, {0.0f, 0.0f}, 0.1f, 2.4f);
  p.furniture.push_back(specimen());
  wall.assemblyPriority = 1;
  p.walls.push_back(std::move(wall));
  writeStudySettings(app, 96, 0.48f, 0.008f, true);
  app.volumeSettings.currentMoment = 1e-4f;
  stop2DField(app);
  app.local3DOpen = true;
  changed(app);
  buildVolumeNow(app);
  LocalVolumeState& v = app.localVolume;
  dumpUiFailure(app, frame, v.ready, sceneFailed + v.status);
  saveProjectFile(app.document.project, validationPath(projectFile), std::string());
  beginVolumeFeedback(app);
}

// Holds while the study runs.
bool holdFeedback(App& app, std::int32_t& frame) {
  // While this is true the calling case returns at once, so its checks do not look at an
  // unfinished study. The frame is passed by reference so that holdFrame can hold the chapter on
  // it.
  const FeedbackStudy& f = *app.localVolume.feedbackStudy.study;
  return holdFrame(feedbackHold, frame, f.running, kFeedbackLimitSeconds,
                   "The building feedback did not finish");
}

// Finishing is not enough: a study that is done without having converged fails here, before a CSV
// is written or a preview is made from its result.
void previewConverged(App& app, std::int32_t frame, const char* failed, const char* csv) {
  LocalVolumeState& v = app.localVolume;
  dumpUiFailure(app, frame, v.feedbackStudy.study->done && v.feedbackStudy.study->converged,
                failed + v.feedbackStudy.status);
  saveFeedbackConvergenceCsv(app.localVolume, validationPath(csv));
  previewBuildingFeedback(app.localVolume);
}

// Runs after the preview has been set up, so that the steps act on the field with the returning
// waves, and the captures that follow have something to show.
void showPreview(App& app) {
  LocalVolumeState& v = app.localVolume;
  v.contrast = 40.0f;
  v.displayComponent = FieldComponent::ez;
  stepLiveField(app, 256);
}

// Sets requests that the panel can act on when it is next drawn, which is why the captures come in
// a later frame than this call.
void openFeedbackResults(App& app) {
  app.localVolume.radiationStudy.openHeader = true;
  app.localVolume.feedbackStudy.scrollToResults = true;
}

bool holdMovie(App& app, std::int32_t& frame, const char* failed) {
  return holdLocalMovie(app, feedbackHold, frame, failed);
}

const Source& primaryEmitter(App& app) { return app.document.project.primarySource; }

// A local region alone does not count as bound: it must also carry a nonempty environment state.
// The pointer is tested first, so an emitter without a region gives false.
bool boundToBuilding(App& app) {
  const Source& s = primaryEmitter(app);
  return s.localRegion && !s.localRegion->environmentState.empty();
}

// The worst differences found, starting from zero. Zero would also be the result of comparing
// nothing, so the sample count is kept and checked with them.
struct Agreement {
  int compared = 0;
  double coverageDb = 0.0;
  double particles = 0.0;
};

// The GPU coverage against the path model on a sparse lattice of the 256 x 256 map, over cells
// where either is above -150 dBm.
void compareCoverage(App& app, std::int32_t frame, Agreement& out) {
  Renderer& r = app.renderer;
  const Project& p = app.document.project;
  // The map and its bounds are read after this dispatch, so that both belong to the present
  // project.
  r.dispatchCoverage(p, std::nullopt);
  const std::vector<float> map = r.readCoverage(kCoverageSide);
  const auto [xmin, ymin, xmax, ymax] = r.coverageBounds;
  const float height = p.currentReceiver.position.z;
  // Rows 7 to 245 in steps of 17 and columns 5 to 252 in steps of 19 give 15 x 14 = 210 samples at
  // most, of which checkBuildingAgreement needs more than 100.
  for (int y = 7; y < kCoverageSide; y += 17) {
    for (int x = 5; x < kCoverageSide; x += 19) {
      // The half cell moves the point to the cell's centre, where the map value is compared.
      // Between bounds 0 and 10, column 5 lies at 5.5 / 256 * 10, about 0.215.
      const PlanPoint at{xmin + (float(x) + 0.5f) / kCoverageSide * (xmax - xmin),
                         ymin + (float(y) + 0.5f) / kCoverageSide * (ymax - ymin)};
      const double g = map[std::size_t(y) * kCoverageSide + std::size_t(x)];
      const double c = combinedReceivedPower(p, at, height);
      // Checked before the comparison because the maximum below would hide it:
      // std::max(coverageDb, NaN) keeps the old value, and the cell would still be counted as
      // compared.
      dumpUiFailure(app, frame, std::isfinite(g), "Nonfinite feedback building heatmap");
      // Skips a cell only when both values are at or below the floor. A map value of -160 against
      // a model value of -140 is kept and counts as a 20 dB difference.
      if (std::max(g, c) <= -150.0) continue;
      out.coverageDb = std::max(out.coverageDb, std::abs(g - c));
      ++out.compared;
    }
  }
}

// The scene is rendered first with the same time, density and path switches that the validation is
// then given. A change to one of these must reach both calls, or the two sides describe different
// particles.
void compareParticles(App& app, Agreement& out) {
  const Project& p = app.document.project;
  const PlanGeometry plan = analyzePlan(p);
  SceneRenderInputs in;
  in.width = 640;
  in.height = 480;
  in.pulseTimeNs = kParticleTimeNs;
  app.renderer.renderScene(p, plan, in);
  out.particles =
      app.renderer.validateParticles(singleEmitterProject(p, 0), kParticleTimeNs, in.view.density, 0,
                                   1.0f, in.view.direct, in.view.reflected);
}

void checkBuildingAgreement(App& app, std::int32_t frame) {
  Agreement a;
  compareCoverage(app, frame, a);
  compareParticles(app, a);
  std::ostringstream text;
  text << "Compared " << a.compared << " samples; " << a.coverageDb << " dB coverage; "
       << a.particles << " particle discrepancy\n";
  // Written before the check, so the figures are on disk even when the agreement fails.
  writeResultFile("feedback-building-gpu.txt", text.str());
  dumpUiFailure(app, frame, a.compared > 100 && a.coverageDb < 0.04 && a.particles < 0.001,
                "Feedback building CPU/GPU agreement failed");
}

// Takes the converged pattern through transfer, undo, redo, save and load, and leaves the loaded
// project in place. The next frame's agreement check thus also covers what the project file kept
// of the binding.
void transferAndReopen(App& app, std::int32_t frame) {
  applyBuildingFeedback(app);
  dumpUiFailure(app, frame, boundToBuilding(app), "Feedback transfer did not bind the building");
  const Project& p = app.document.project;
  dumpUiFailure(app, frame, p.coherentPaths && p.polarizedAntennas,
                "Feedback transfer lost coherent polarization");
  // One undo must take back the whole transfer, and one redo must bring the binding back. The save
  // below needs the redo, since after the undo the emitter has no pattern to store.
  undo(app);
  dumpUiFailure(app, frame, !primaryEmitter(app).radiationPattern, "Feedback transfer undo failed");
  redo(app);
  dumpUiFailure(app, frame, boundToBuilding(app), "Feedback transfer redo failed");
  const std::filesystem::path captured = validationPath("building-feedback-captured.pelk");
  saveProjectFile(app.document.project, captured, std::string());
  // The project is replaced directly, without going through changed, so the coverage is marked
  // dirty by hand below.
  app.document.project = loadProjectFile(captured);
  app.local3DOpen = false;
  app.mainWindow.viewMode = ViewMode::split;
  app.coverage.fieldDirty = true;
}

// One case per scripted frame. Numbers without a case, such as 1423, do nothing and give the
// interface a frame to draw what the case before asked for. A case that waits returns early,
// before its checks.
void feedbackFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1420:
      startFeedback(app, frame, "Local material with exterior building feedback",
                    fixtureWall("external-wall", {2, -2}, {2, 2}, 0.1f, 2.7f, 1),
                    "Feedback local scene failed: ", "building-feedback.pelk");
      dumpUiFailure(app, frame, v.feedbackStudy.study->running,
                    "Feedback did not start: " + v.feedbackStudy.status);
      break;
    case 1421:
      if (holdFeedback(app, frame)) return;
      previewConverged(app, frame, "Feedback failed: ", "building-feedback-ui.csv");
      dumpUiFailure(app, frame, v.feedbackStudy.preview && v.liveStepper.grid.illuminationEnabled,
                    "Feedback preview lost returning illumination");
      showPreview(app);
      break;
    case 1422:
      // The solve pointer is tested before it is read, and the order of the conditions must stay
      // so.
      dumpUiFailure(app, frame,
                    v.feedbackStudy.solve && v.feedbackStudy.solve->sourceWorkDone &&
                        std::isfinite(v.feedbackStudy.study->iterations.back().sourceSuppliedW),
                    "Feedback source power was not measured");
      openFeedbackResults(app);
      break;
    case 1424:
      // Captures the results that frame 1422 opened, then asks for the top of the panel, which the
      // next frame captures.
      captureScreenshot(app.renderer, validationPath("feedback-power-ui.bmp"));
      v.scrollToTop = true;
      break;
    case 1425:
      captureScreenshot(app.renderer, validationPath("building-feedback-ui.bmp"));
      beginLocalMovie(app, "building-feedback-export.mp4", 1, 12.0f);
      break;
    case 1426:
      // The transfer waits for the movie, because it closes the local 3D view and replaces the
      // project.
      if (holdMovie(app, frame, "Feedback movie failed")) return;
      transferAndReopen(app, frame);
      break;
    case 1427:
      checkBuildingAgreement(app, frame);
      captureScreenshot(app.renderer, validationPath("feedback-building-ui.bmp"));
      break;
    default: break;
  }
}

// True only when the transfer throws and the message names the edge energy. A transfer that goes
// through, or one refused for another reason, gives false and fails the chapter, so the wording of
// that refusal is part of what is tested.
bool edgeTransferRefused(App& app) {
  try {
    applyBuildingFeedback(app);
  } catch (const std::exception& refusal) {
    return contains(refusal.what(), "edge-energy");
  }
  return false;
}

// The audit's figures, and whether an imbalance was reported, one line under its header.
void writeAuditCsv(App& app, std::int32_t frame, const ExteriorAuditResult& r,
                   const RadiationMeasurement& m) {
  std::ofstream out(validationPath("exterior-power-ui.csv"), std::ios::trunc);
  // Seventeen significant digits let each double be read back exactly. When no energy balance is
  // available the imbalance is written as -1, and the balance_available column holds 0 to tell
  // that apart from a measured value.
  out << "coarse_W,fine_W,far_W,angular_change,distance_change,balance_available,absorbed_W,"
         "source_W,loss_temporal_difference,imbalance\n"
      << fmt::format("{:.17g},{:.17g},{:.17g},{:.17g},{:.17g},{},{:.17g},{:.17g},{:.17g},{:.17g}\n",
                     r.firstPassPower, r.refinedPower, r.outerPower, r.angularChange,
                     r.distanceChange, r.energyAvailable ? 1 : 0, m.materialLoss, m.sourceWork,
                     m.lossConventionSpread, r.energyAvailable ? r.energyImbalance : -1.0);
  dumpUiFailure(app, frame, out.good(), "Cannot save exterior audit UI evidence");
}

// Returns true while the audit is still running, and false once its result has passed the checks
// and been saved. The status is taken once at the top, so the checks below all judge the same
// snapshot.
bool checkAudit(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  const ExteriorAuditStatus audit = v.feedbackStudy.exteriorAudit->status();
  // Comes before the wait, so a click that missed the button is reported as such and not as an
  // audit that never finished.
  dumpUiFailure(app, frame, v.feedbackStudy.auditShown,
                "Exterior power button did not launch the worker");
  if (holdFrame(feedbackHold, frame, audit.state == ExteriorAuditState::running,
                kDefaultHoldLimitSeconds, "The exterior power audit did not finish"))
    return true;
  const ExteriorAuditResult& r = audit.result;
  dumpUiFailure(app, frame, audit.state == ExteriorAuditState::done && r.hasResult,
                "Exterior worker failed: " + audit.message);
  dumpUiFailure(app, frame, audit.progress == 1.0 && std::isfinite(r.outerPower) && r.outerPower > 0,
                "Exterior audit did not produce finite power");
  const RadiationMeasurement& m = *v.feedbackStudy.solve;
  dumpUiFailure(app, frame, m.lossDone && m.materialLoss > 0,
                "Lossy specimen absorption was not measured");
  // Works out on its own whether a balance may be reported, and the check below demands equality,
  // so a balance wrongly withheld fails as well as one wrongly given. A source work of 2.0 W, a
  // loss of 1.5 W and a spread of 0.004 must give a balance; with a spread of 0.006 there must be
  // none.
  const bool gated = m.sourceWorkDone && m.lossConventionSpread <= 0.005 &&
                     m.sourceWork > m.materialLoss;
  dumpUiFailure(app, frame, r.energyAvailable == gated,
                "Exterior comparison ignored the measured-loss gates");
  // The audit is a measurement only: the primary emitter must still be without a local region
  // after it, as it was after the refused transfer.
  dumpUiFailure(app, frame, !primaryEmitter(app).localRegion,
                "Diagnostic attached a guarded feedback pattern to the real project");
  writeAuditCsv(app, frame, r, m);
  v.feedbackStudy.scrollToAudit = true;
  return false;
}

void edgeFeedbackFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1440: {
      Wall screen = fixtureWall("external-screen", {2, -2}, {2, 2}, 0.1f, 0.6f, 1);
      screen.rfOpaqueScreen = true;
      startFeedback(app, frame, "Conducting screen with reciprocal top-edge return",
                    std::move(screen), "Edge feedback scene failed: ", "edge-feedback.pelk");
      // Checked as soon as the study has started, so a missing return path fails here and not
      // after the long solve.
      dumpUiFailure(app, frame, v.feedbackStudy.study->running && v.feedbackStudy.pathCount == 2,
                    "Edge feedback paths missing: " + v.feedbackStudy.status);
      break;
    }
    case 1441:
      if (holdFeedback(app, frame)) return;
      previewConverged(app, frame, "Edge feedback failed: ", "edge-feedback-ui.csv");
      // The two return paths must leave exactly one entry in compositeWaves; an empty list or a
      // second entry fails.
      dumpUiFailure(app, frame,
                    v.feedbackStudy.preview && v.liveStepper.grid.compositeWaves.size() == 1,
                    "Edge preview lost one return");
      showPreview(app);
      break;
    case 1442:
      dumpUiFailure(app, frame, v.feedbackStudy.solve && v.feedbackStudy.solve->sourceWorkDone,
                    "Edge feedback source work missing");
      openFeedbackResults(app);
      break;
    case 1444:
      captureScreenshot(app.renderer, validationPath("edge-feedback-power-ui.bmp"));
      v.scrollToTop = true;
      break;
    case 1446:
      captureScreenshot(app.renderer, validationPath("edge-feedback-ui.bmp"));
      beginLocalMovie(app, "edge-feedback-export.mp4", 1, 12.0f);
      break;
    case 1447:
      if (holdMovie(app, frame, "Edge feedback movie failed")) return;
      // The transfer is attempted first and the emitter inspected afterwards, so a refusal that
      // had already attached a region would still fail.
      dumpUiFailure(app, frame, edgeTransferRefused(app) && !primaryEmitter(app).localRegion,
                    "Unqualified global edge transfer was not refused");
      break;
    case 1448:
      // The header is opened and the scroll requested two frames before the click, so that the
      // button is on screen and its recorded place is current by then.
      v.radiationStudy.openHeader = true;
      v.feedbackStudy.scrollToAudit = true;
      v.feedbackStudy.auditRadius = 48.0f;
      v.feedbackStudy.auditOrder = 32;
      break;
    case 1450:
      // The recorded point beside the button lies past its corner: the click goes to its centre.
      pressMouseAt(app, recordedControlCentre(app, frame, "Check exterior radiated power"));
      break;
    // The button is let go in the frame after the press, so that the interface sees the two as
    // separate events.
    case 1451: releaseMouse(app); break;
    case 1452:
      if (checkAudit(app, frame)) return;
      break;
    case 1454: captureScreenshot(app.renderer, validationPath("exterior-power-ui.bmp")); break;
    default: break;
  }
}

}  // namespace

void feedbackStep(App& app, const StartupOptions&, std::int32_t& frame) {
  withInput<feedbackFrame>(app, frame);
}
// A failed check throws, so reaching this frame means that the chapter's earlier checks have
// passed.
void feedbackAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1430)
    printSummaryLine("PASS: building feedback converged with its CSV, preview, source power and "
                     "movie; transfer bound with undo and redo; bound coverage and particles "
                     "agree.\n");
}

void edgeFeedbackStep(App& app, const StartupOptions&, std::int32_t& frame) {
  withInput<edgeFeedbackFrame>(app, frame);
}
// The last check runs in frame 1452 and the last capture in 1454, so the line appears only after
// both.
void edgeFeedbackAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1456)
    printSummaryLine("PASS: edge feedback with two return paths converged; edge transfer "
                     "refused; exterior power audit finite, gated and saved.\n");
}

}  // namespace pelk
