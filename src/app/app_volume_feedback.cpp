// The App around the building feedback study of the local volume: begin and tick under the study
// protocol, the converged field's preview, its pattern with the transfer to the project, the
// exterior power audit on its worker, and the convergence table.
#include "app/app_volume_feedback.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <utility>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_live_field.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "files/feedback_csv.hpp"
#include "solver/far_field_projector.hpp"
#include "solver/feedback_solver.hpp"
#include "studies/building_feedback.hpp"
#include "studies/captured_power.hpp"
#include "studies/exterior_audit.hpp"
#include "studies/exterior_return_paths.hpp"
#include "studies/farthest_corner.hpp"
#include "studies/feedback_study.hpp"
#include "studies/measurement_surface.hpp"

namespace pelk {
namespace {

// Iterates between a local field solve and the building's returns, then hands out the converged
// result. beginVolumeFeedback clears earlier results and starts the study, tickVolumeFeedback
// advances it, and feedbackSettled is the gate that the pattern, the transfer and the audit pass
// through. The solve is a shared RadiationMeasurement: the study's solver writes it and the later
// steps read its surface fields and powers. Transfer and audit build the pattern on demand, and
// both work on a project copy. Surfaces and fields are in box coordinates, so the scene origin is
// added wherever they meet the project.
constexpr const char* kNoReturn =
    "No supported exterior return reaches this local region; enable reflections or add an "
    "exterior wall.";
constexpr const char* kSolving =
    "Solving repeated local scattering and coherent building returns.";
constexpr const char* kPreviewing =
    "Local field with converged building returns. Playback ramps fixed continuous-wave returns; "
    "it does not simulate their causal round-trip arrival.";
constexpr const char* kTransferred =
    "Converged outgoing pattern and absolute power transferred to coherent building "
    "visualization. Remove or rebuild this pattern before changing building geometry or materials.";
// The transfer switches the building's coherent, polarized path sum on: said so when it did.
constexpr const char* kTransferredSwitching =
    "Converged outgoing pattern and absolute power transferred to coherent building "
    "visualization. Remove or rebuild this pattern before changing building geometry or "
    "materials. Coherent narrowband interference and Polarized antenna paths are now on for the "
    "whole project, so every coverage figure adds the paths with their phase and polarization.";
// Both the transfer and the audit refuse a pattern above these two limits; equality still passes.
constexpr double kMaxAngularError = 0.02;
constexpr double kMaxFluxError = 0.05;
// Above this spread the loss figure is not used, and the audit runs without an expected power.
constexpr double kMaxLossTemporalDifference = 0.005;
constexpr uint32_t kFeedbackStepLimit = 32;
constexpr double kFeedbackBudgetSeconds = 0.06;  // of a frame's time, while the study runs

glm::dvec3 sceneOrigin(const VolumeScene& scene) {
  return {scene.origin[0], scene.origin[1], scene.origin[2]};
}

// In project coordinates; callers subtract the scene origin where a point inside the box is
// needed.
glm::dvec3 emitterPoint(const Source& s) { return {s.pos.x, s.pos.y, s.height}; }

// The local tolerance of 0.001 is five times tighter than the 0.005 of the iteration, which keeps
// leftover settling error small beside the change judged between iterations. The loss audit is on
// because beginFeedbackAudit needs the material loss for its expected power.
FeedbackSettings panelFeedbackSettings() {
  FeedbackSettings s;
  s.local = RadiationSettings{.tolerance = 0.001, .lossAudit = true};
  s.iterationLimit = 12;
  s.tolerance = 0.005;
  return s;
}

}  // namespace

// The study's flags alone are not enough: its last local solve must also be complete, settled and
// hold surface fields, since the pattern is projected from those. `solve` is tested for null
// before use, while `study` must exist.
bool feedbackSettled(const LocalVolumeState& localVolume) {
  const LocalVolumeState& v = localVolume;
  const RadiationMeasurement* m = v.feedbackStudy.solve.get();
  return v.feedbackStudy.study->done && v.feedbackStudy.study->converged &&
         !v.feedbackStudy.study->running && m && m->complete && m->settled &&
         !m->surfaceFields.empty();
}

// Results of the previous run are dropped before the new setup is tried. A failure during setup
// therefore leaves the reason in the status and no old pattern that could still be transferred.
void beginVolumeFeedback(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  try {
    v.playing = false;
    const VolumeGrid grid = volumeSceneGrid(v.scene);
    // The live stepper still holds the feedback grid of the preview. It is settled first, then
    // given the scene's grid and cleared, so that playback does not go on with returns of a study
    // about to be discarded.
    if (v.feedbackStudy.preview) {
      v.feedbackStudy.preview = false;
      settleLiveField(app.localVolume);
      v.liveStepper.configure(grid);
      v.liveStepper.clear();
    }
    // Assigning the job joins a worker that is still running.
    *v.feedbackStudy.exteriorAudit = ExteriorAuditJob{};
    v.feedbackStudy.auditShown = false;
    *v.feedbackStudy.study = FeedbackStudy{};
    v.feedbackStudy.pacer = StepPacer{};
    v.feedbackStudy.pattern.reset();
    // A new record that feedbackSolverOn shares with the study below; through this pointer the
    // tick and the later steps read the solve.
    v.feedbackStudy.solve = std::make_shared<RadiationMeasurement>();
    v.radiationStudy.measurement.reset();
    v.radiationStudy.pattern.reset();
    v.radiationStudy.cutSamples.clear();
    v.radiationStudy.cutXY.clear();
    v.radiationStudy.cutXZ.clear();
    v.radiationStudy.status.clear();
    hideStudyPreviews(v);
    v.feedbackStudy.pathCount = 0;

    const glm::dvec3 origin = sceneOrigin(v.scene);
    // The box is relative to the grid. Adding the origin places it in the project, where the
    // exterior paths are traced.
    const VolumeSurface box = checkMeasurementSurface(grid, 20, 0);
    const HybridRegion region =
        describeLocalRegion(v.sceneProject, origin + box.low, origin + box.high);
    const Source& emitter = v.sceneProject.selectedEmitter();
    std::vector<ExteriorReturnPath> paths = exteriorReturnPaths(
        v.sceneProject, region, emitterPoint(emitter), double(emitter.frequency), true);
    if (paths.empty()) throw std::runtime_error(kNoReturn);
    // Counted here because the paths are moved into the study below; the convergence table needs
    // the number later.
    v.feedbackStudy.pathCount = paths.size();
    v.feedbackStudy.study->begin(feedbackSolverOn(v.feedbackStudy.solve, app.renderer.context,
                                                  app.renderer.computeEngine, v.farField),
                                 grid, emitterPoint(emitter) - origin, std::move(paths),
                                 panelFeedbackSettings(), {});
    v.feedbackStudy.status = kSolving;
    v.radiationStudy.openHeader = true;
  } catch (const std::exception& failure) {
    v.feedbackStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Takes one of two routes. If the stepper runs off the frame, the local solve goes through the
// study batch and the study itself is ticked once a solve has ended; otherwise the study is ticked
// directly with a step count paced by measured time.
void tickVolumeFeedback(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!v.feedbackStudy.study->running) return;
  try {
    RadiationMeasurement& m = *v.feedbackStudy.solve;
    if (stepsOffFrame(m.stepper)) {
      // The local solve's steps go in batches; each feedback iteration between solves here.
      try {
        // False means the batch has more to do, so this frame ends here and a later tick takes it
        // up again.
        if (!advanceStudyBatch(*v.studyBatch, measurementWork(m), kStudyBatchSeconds)) return;
      } catch (const std::exception& failure) {
        // The study is cancelled before the error goes on to the outer handler, which only writes
        // the status. Without this the study would still count as running and be ticked again next
        // frame.
        v.feedbackStudy.study->cancel();
        v.feedbackStudy.study->status = failure.what();
        throw;
      }
      // The solve may need several batches, and the study must not move on to its next iteration
      // from a field still being stepped.
      if (m.running) return;
      // The solve's steps are already done, so a budget of one is enough for the study to take in
      // the result and go on.
      v.feedbackStudy.study->tick(1);
      v.feedbackStudy.status = v.feedbackStudy.study->status;
      return;
    }
    const uint32_t steps =
        studySteps(v.feedbackStudy.pacer, kFeedbackStepLimit, kFeedbackBudgetSeconds);
    const auto start = std::chrono::steady_clock::now();
    v.feedbackStudy.study->tick(steps);
    // The measured duration goes back to the pacer, which chooses the next step count from it, up
    // to 32 steps and with 0.06 seconds as the aim.
    recordStepBatch(
        v.feedbackStudy.pacer, steps,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    v.feedbackStudy.status = v.feedbackStudy.study->status;
  } catch (const std::exception& failure) {
    v.feedbackStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumeFeedback(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!v.feedbackStudy.study->running) return;
  // The batch may be stepping the measurement on a worker, so it is settled before the study is
  // cancelled.
  settleStudyBatch(*v.studyBatch);
  v.feedbackStudy.study->cancel();
  v.feedbackStudy.status = "Building feedback cancelled.";
}

void previewBuildingFeedback(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!v.feedbackStudy.study->done || !v.feedbackStudy.study->converged ||
      v.feedbackStudy.study->running || v.exporting)
    throw std::runtime_error("Converge the building feedback before previewing it");
  // Settled before the grid is exchanged, as the live field may have steps under way.
  settleLiveField(localVolume);
  v.liveStepper.configure(v.feedbackStudy.study->feedbackGrid);
  v.feedbackStudy.preview = true;
  hideStudyPreviews(v);
  v.playing = true;
  v.scrollToTop = true;
  v.status = kPreviewing;
}

// Projects the solve's surface fields to a full-sphere pattern around the selected emitter. The
// centre is given in box coordinates, like the surface, and the origin is passed separately.
void App::buildFeedbackPattern() {
  LocalVolumeState& v = localVolume;
  if (!feedbackSettled(localVolume))
    throw std::runtime_error(
        "Complete and converge the feedback study before capturing its outgoing field");
  const RadiationMeasurement& m = *v.feedbackStudy.solve;
  const glm::dvec3 origin = sceneOrigin(v.scene);
  const glm::dvec3 centre = emitterPoint(v.sceneProject.selectedEmitter()) - origin;
  v.farField.attach(renderer.context, renderer.computeEngine);
  PatternCapture capture = capturePattern(farFieldProjector(v.farField), m.surface,
                                          m.surfaceFields, m.frequency, centre, origin, 48);
  levelPattern(capture, m.outwardPower);
  capture.pattern.kind = "simulated";
  capture.pattern.label = "Converged building feedback";
  capture.pattern.reference =
      "Prescribed-current local Maxwell solution with coherent exterior specular and PEC "
      "top-edge returns";
  // Stored as the last step, so a throw from the projection or levelling leaves the state without
  // a half-made pattern.
  v.feedbackStudy.pattern = std::move(capture);
}

// Needs a captured pattern and a solve, both of which are dereferenced unchecked; callers build
// the pattern first. The distance given to the pattern is the largest of the bounds: with 3 m to
// the farthest corner, 5 m for the far field and a cut radius of 8 m it is 8 m with the cut radius
// and 5 m without.
std::shared_ptr<const AntennaPattern> feedbackAntennaPattern(const LocalVolumeState& localVolume,
                                                             bool withCutRadius) {
  const LocalVolumeState& v = localVolume;
  const RadiationMeasurement& m = *v.feedbackStudy.solve;
  const glm::dvec3 origin = sceneOrigin(v.scene);
  const glm::dvec3 emitter = emitterPoint(v.sceneProject.selectedEmitter());
  // The grid the settled feedback was solved on, whole: the scene keeps its records as runs.
  double distance =
      std::max(farthestCornerDistance(origin + m.surface.low, origin + m.surface.high, emitter),
               farFieldDistance(v.feedbackStudy.study->baseGrid, emitter - origin, m.frequency));
  if (withCutRadius) distance = std::max(distance, v.radiationStudy.cutRadius);
  return std::make_shared<const AntennaPattern>(
      scaledPattern(v.feedbackStudy.pattern->pattern, feedbackPowerScale(localVolume)), distance);
}

// The source work is passed on only if it was measured; otherwise capturedPowerScale receives an
// empty value, not a zero that could pass for a result.
double feedbackPowerScale(const LocalVolumeState& localVolume) {
  const LocalVolumeState& v = localVolume;
  const RadiationMeasurement& m = *v.feedbackStudy.solve;
  return capturedPowerScale(v.scene.grid, v.sceneProject, v.scene.sourceIds,
                            m.sourceWorkDone ? std::optional<double>(m.sourceWork) : std::nullopt);
}

void applyBuildingFeedback(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!v.feedbackStudy.pattern) app.buildFeedbackPattern();
  // Checked again here because a pattern that already exists skips the check inside
  // buildFeedbackPattern.
  if (!feedbackSettled(app.localVolume) ||
      v.feedbackStudy.pattern->angularError > kMaxAngularError ||
      v.feedbackStudy.pattern->fluxError > kMaxFluxError)
    throw std::runtime_error(
        "Feedback transfer needs a converged field with checked angular resolution and outgoing "
        "power");
  const RadiationMeasurement& m = *v.feedbackStudy.solve;
  const glm::dvec3 origin = sceneOrigin(v.scene);
  // The transfer changes a copy, so a throw from it leaves the open document and its edit history
  // untouched.
  Project copy = app.document.project;
  transferFeedbackPattern(copy, v.sceneProject, v.scene.sourceIds, origin + m.surface.low,
                          origin + m.surface.high, feedbackAntennaPattern(app.localVolume, true),
                          true, true);
  // Read before the project is replaced, since afterwards the old settings are gone. If either of
  // the two was off, the user is told that they are now on for the whole project.
  const bool switched =
      !app.document.project.coherentPaths || !app.document.project.polarizedAntennas;
  // Begin and commit enclose the replacement and its change notice, which makes the whole transfer
  // one edit.
  beginEdit(app.document);
  app.document.project = std::move(copy);
  changed(app);
  commitEdit(app.document);
  v.feedbackStudy.status = switched ? kTransferredSwitching : kTransferred;
}

void beginFeedbackAudit(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!v.feedbackStudy.pattern) app.buildFeedbackPattern();
  if (!feedbackSettled(app.localVolume) || v.exporting)
    throw std::runtime_error("Converge feedback before auditing exterior power");
  if (v.feedbackStudy.pattern->angularError > kMaxAngularError ||
      v.feedbackStudy.pattern->fluxError > kMaxFluxError)
    throw std::runtime_error("Resolve the captured pattern's angular and flux errors first");
  const RadiationMeasurement& m = *v.feedbackStudy.solve;
  const glm::dvec3 origin = sceneOrigin(v.scene);
  // Starts from the project the scene was built from, not from the open document, so edits made
  // since then do not enter the audit.
  Project copy = v.sceneProject;
  transferFeedbackPattern(copy, v.sceneProject, v.scene.sourceIds, origin + m.surface.low,
                          origin + m.surface.high, feedbackAntennaPattern(app.localVolume, false),
                          true, false);
  // The returns were solved as phasors whatever the project's own path sum: the audit of that
  // field sums the copy's paths the same way (a copy that never reaches the project).
  copy.coherentPaths = true;
  // The audit reads the primary slot: the pattern's emitter goes there.
  if (copy.activeEmitter > 0) {
    // Extra emitters are numbered from 1: an active emitter of 2 swaps the primary source with
    // extraSources[1]. The index is then set to 0 so that it still points at the same emitter.
    std::swap(copy.primarySource, copy.extraSources.at(size_t(copy.activeEmitter - 1)));
    copy.activeEmitter = 0;
  }
  // In the pattern's units: the emitters' own power.
  std::optional<double> expected;
  // The expected power is what the sources delivered less what the material absorbed. With a work
  // of 1.0, a loss of 0.2 and a scale of 0.5 it is 0.4. It stays empty if either figure is
  // missing, the loss spread is above 0.005 or nothing positive remains.
  if (m.sourceWorkDone && m.lossDone && m.lossConventionSpread <= kMaxLossTemporalDifference &&
      m.sourceWork - m.materialLoss > 0.0)
    expected = (m.sourceWork - m.materialLoss) * feedbackPowerScale(app.localVolume);
  v.feedbackStudy.exteriorAudit->begin(std::move(copy), double(v.feedbackStudy.auditRadius),
                                       uint32_t(v.feedbackStudy.auditOrder), expected);
  v.feedbackStudy.auditShown = true;
}

void saveFeedbackConvergenceCsv(LocalVolumeState& localVolume, const std::filesystem::path& path) {
  writeFeedbackConvergenceCsv(path, *localVolume.feedbackStudy.study,
                              localVolume.feedbackStudy.pathCount);
}

}  // namespace pelk
