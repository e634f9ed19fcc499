// The App around curved illumination of the local volume: a capture fits the chosen emitter's
// dipole field over the volume's material and solves the frozen material under it; the receiver
// evaluation reads the material's scattered field at the current receiver.
#include "app/app_volume_wavefront.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_figures.hpp"
#include "solver/radiation_results.hpp"
#include "solver/settling_schedule.hpp"
#include "studies/building_feedback.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/source_wavefront.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

// Relative, not absolute: at an emitter frequency of 5e9 the volume's carrier may differ by up to
// 5000.
constexpr double kCarrierTolerance = 1e-6;

glm::dvec3 volumeOrigin(const VolumeScene& scene) {
  return {scene.origin[0], scene.origin[1], scene.origin[2]};
}

// origin to origin + spacing x (cells - 1) on each axis.
glm::dvec3 volumeFarCorner(const VolumeScene& scene) {
  // The last cell's node is the corner, hence cells - 1: from origin 0, 11 cells at spacing 0.1
  // end at 1.0, not at 1.1.
  glm::dvec3 high = volumeOrigin(scene);
  for (int a = 0; a < 3; ++a)
    high[a] += double(scene.grid.spacing[a]) * double(scene.grid.size[a] - 1);
  return high;
}

RadiationSettings curvedSettings() {
  return studyMeasurementSettings(20);
}

// Points on a face count as inside, so an emitter exactly on the volume's boundary is refused as
// well.
bool inside(const glm::dvec3& p, const glm::dvec3& low, const glm::dvec3& high) {
  for (int a = 0; a < 3; ++a)
    if (p[a] < low[a] || p[a] > high[a]) return false;
  return true;
}

}  // namespace

// Collects the refusals without stopping at the first, so the panel can list them together.
// beginVolumeWavefront throws only the front one, which makes the order of the checks the order in
// which a user meets them.
std::vector<std::string> curvedIlluminationNeeds(const LocalVolumeState& localVolume,
                                                 const DocumentState& document) {
  const LocalVolumeState& v = localVolume;
  const Project& project = document.project;
  std::vector<std::string> needs;
  if (project.emitterCount() == 0) needs.push_back("Place an emitter first.");
  const VolumeGrid& grid = v.scene.grid;
  if (!grid.cpml || grid.pmlCells < kMinCurvedAbsorberCells)
    needs.push_back(
        "Curved illumination needs the convolutional absorber (CPML). Switch it on under Study "
        "setup and rebuild the local volume.");
  if (!v.scene.hasMaterial)
    needs.push_back(
        "Curved illumination needs an object inside the local volume. Add one or move the "
        "region around one, then rebuild.");
  // The remaining checks read the chosen emitter. Returning here also keeps the clamp below valid,
  // as its upper bound would be -1 without emitters.
  if (project.emitterCount() == 0) return needs;
  // The stored index can outlive a removed emitter: index 7 with three emitters left reads emitter
  // 2.
  const Source& emitter = project.emitter(
      std::clamp(v.curvedStudy.panel.curvedTransmitter, 0, project.emitterCount() - 1));
  if (inside({emitter.pos.x, emitter.pos.y, emitter.height}, volumeOrigin(v.scene),
             volumeFarCorner(v.scene)))
    needs.push_back(
        "Curved illumination needs a second emitter outside the local volume. Place one, then "
        "choose it as the curved-wave transmitter.");
  if (!emitter.enabled) needs.push_back("Enable the curved-wave transmitter.");
  if (emitter.halfWaveDipole || emitter.radiationPattern)
    needs.push_back("Choose a curved-wave transmitter with an ideal short dipole antenna.");
  // A grid without sources gives carrier 0, which is outside the tolerance of every positive
  // emitter frequency and so asks for a rebuild.
  const double carrier = grid.sources.empty() ? 0.0 : double(grid.sources.front().frequency);
  // Written as a negated `<=` so that a NaN frequency counts as a mismatch; a plain `>` would let
  // it pass.
  if (!(std::fabs(carrier - double(emitter.frequency)) <=
        kCarrierTolerance * double(emitter.frequency)))
    needs.push_back("Rebuild the volume at the selected transmitter carrier.");
  return needs;
}

void beginVolumeWavefront(App& app) {
  LocalVolumeState& v = app.localVolume;
  // A volume that is missing, still being built or busy with a study ignores the request without
  // touching the former capture or its status.
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  CurvedPanelState& p = v.curvedStudy.panel;
  // From here the former capture is dropped, ahead of the checks. A refused start therefore leaves
  // its reason in the status and no older result that could be taken for the new one.
  v.playing = false;
  *v.curvedStudy.study = CurvedIllumination{};
  v.curvedStudy.fit.reset();
  p.curvedRegion.reset();
  p.curvedReceiverValid = false;
  v.curvedStudy.status.clear();
  p.curvedOpenRequest = true;
  try {
    if (const std::vector<std::string> needs =
            curvedIlluminationNeeds(app.localVolume, app.document);
        !needs.empty())
      throw std::runtime_error(needs.front());
    const Source& emitter = app.document.project.emitter(p.curvedTransmitter);
    const glm::dvec3 low = volumeOrigin(v.scene), high = volumeFarCorner(v.scene);
    // The region is described from the project the volume was built from, then compared with the
    // same box in the document as it is now. Different geometry states mean that the plan was
    // edited since the build, and the frozen material no longer matches it.
    HybridRegion region = describeLocalRegion(v.sceneProject, low, high);
    if (describeLocalRegion(app.document.project, low, high).geometryState != region.geometryState)
      throw std::runtime_error("Local geometry is stale; rebuild the volume.");
    // Works on a local grid. Its own sources, plane illumination and composite waves are taken
    // out, which leaves the fitted emitter field as the illumination; anything left in would add
    // its own field to the capture.
    VolumeGrid grid = volumeSceneGrid(v.scene);
    setVolumeSources(grid, {});
    grid.illuminationEnabled = false;
    grid.compositeWaves.clear();
    // The fit comes before any solver work, so an incident field that cannot be represented well
    // enough is refused without starting the solve.
    v.curvedStudy.fit = fitSourceVolumeWavefront(grid, low, emitter);
    if (!v.curvedStudy.fit->resolved)
      throw std::runtime_error(
          "Incident field fit unresolved. Increase source separation or reduce the material "
          "region.");
    RadiationSettings settings = curvedSettings();
    // The order matters: the solve function is made from this measurement, and `begin` needs the
    // solve function in place. A new measurement for each start keeps the former run's state out.
    v.curvedStudy.measurement = std::make_shared<RadiationMeasurement>();
    v.curvedStudy.study->solve = harmonicSolveOn(v.curvedStudy.measurement, app.renderer.context,
                                                 app.renderer.computeEngine);
    v.curvedStudy.study->begin(app.renderer.context, grid, *v.curvedStudy.fit, settings);
    // Recorded only once `begin` has returned. evaluateWavefrontReceiver later compares emitter
    // and geometry with these values, and an empty `curvedRegion` tells it that no capture was
    // started.
    p.curvedSourceId = emitter.id;
    p.curvedSourceFingerprint = transmitterFingerprint(emitter);
    p.curvedRegion = std::move(region);
    v.curvedStudy.status = v.curvedStudy.study->status;
  } catch (const std::exception& failure) {
    v.curvedStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// The callbacks hold `study` by reference, so the study must stay alive for as long as a batch
// holds this work.
StudyBatchWork curvedWork(CurvedIllumination& study, const RadiationMeasurement* m) {
  StudyBatchWork work = showingField({&study, kMaxRadiationTickSteps,
                                      [&study](uint32_t budget) { study.tick(budget); },
                                      [&study] { return study.running; },
                                      [&study] { return StudyFigures{study.progress()}; }},
                                     m);
  work.least = kSettlingBatchSteps;
  return work;
}

// Either condition is enough: the batch may still hold the study when its own flag says it has
// stopped, and its results must not be read or replaced until then.
bool volumeWavefrontRunning(const LocalVolumeState& localVolume) {
  return studyBatchHolds(*localVolume.studyBatch, localVolume.curvedStudy.study.get()) ||
         localVolume.curvedStudy.study->running;
}

double volumeWavefrontProgress(const LocalVolumeState& localVolume) {
  const LocalVolumeState& v = localVolume;
  return studyFigures(*v.studyBatch, v.curvedStudy.study.get(),
                      [&v] { return StudyFigures{v.curvedStudy.study->progress()}; })
      .progress;
}

// The batch is settled first because its callbacks reach into the study; clearing the study before
// that would pull its state away from work still under way. The status is set last, so the
// caller's text is the one that stays.
void cancelVolumeWavefront(LocalVolumeState& localVolume, const char* status) {
  settleStudyBatch(*localVolume.studyBatch);
  localVolume.curvedStudy.study->clear();
  localVolume.curvedStudy.status = status;
}

void tickVolumeWavefront(LocalVolumeState& localVolume, uint32_t steps) {
  LocalVolumeState& v = localVolume;
  if (!volumeWavefrontRunning(v)) return;
  v.playing = false;
  // Zero asks for a step count derived from the volume's cell count; any other value is used as
  // given.
  if (steps == 0) steps = stepsPerFrame(volumeCellCount(v.scene.grid), 32);
  try {
    const RadiationMeasurement* m = v.curvedStudy.measurement.get();
    // Until stepStudy returns true the study's status is not copied, and the panel keeps the text
    // it has.
    if (!stepStudy(*v.studyBatch, m ? &m->stepper : nullptr, curvedWork(*v.curvedStudy.study, m),
                   steps, kStudyBatchSeconds))
      return;
    v.curvedStudy.status = v.curvedStudy.study->status;
    // Requests the scroll for a completed study only; one that ended otherwise just shows its
    // status.
    if (v.curvedStudy.study->complete) v.curvedStudy.panel.curvedScrollRequest = true;
  } catch (const std::exception& failure) {
    v.curvedStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Checks that the capture still describes the present plan, then evaluates it. The valid flag is
// cleared first and set last, so any refusal on the way leaves the receiver result marked as not
// valid.
void evaluateWavefrontReceiver(LocalVolumeState& localVolume, const DocumentState& document) {
  LocalVolumeState& v = localVolume;
  CurvedPanelState& p = v.curvedStudy.panel;
  p.curvedReceiverValid = false;
  try {
    if (volumeWavefrontRunning(v) || !p.curvedRegion || !v.curvedStudy.study->resolved)
      throw std::runtime_error("Complete a resolved curved illumination capture first.");
    // Uses the box stored with the capture, so both geometry states cover the same region and
    // differ only through edits to the plan.
    const HybridRegion now = describeLocalRegion(document.project, p.curvedRegion->low,
                                                 p.curvedRegion->high);
    if (now.geometryState != p.curvedRegion->geometryState)
      throw std::runtime_error("Local geometry is stale; rebuild and recapture.");
    const Source* captured = nullptr;
    // Searched by identifier, since an index can point to another emitter after one is removed.
    // The fingerprint check below then catches the same emitter with changed settings.
    for (int32_t i = 0; i < document.project.emitterCount(); ++i)
      if (document.project.emitter(i).id == p.curvedSourceId) {
        captured = &document.project.emitter(i);
        break;
      }
    if (!captured || transmitterFingerprint(*captured) != p.curvedSourceFingerprint)
      throw std::runtime_error("Source settings changed; recapture curved illumination.");
    const glm::vec3 at = document.project.currentReceiver.position;
    // Stored even if the sampling is refused below, so it belongs to a result only while
    // `curvedReceiverValid` is set.
    p.curvedReceiverPosition = {at.x, at.y, at.z};
    // The study works in coordinates relative to the volume's origin: a receiver at (5, 3, 1) with
    // the origin at (4, 1, 0) is passed as (1, 2, 1).
    const ExteriorPlacementAudit result =
        v.curvedStudy.study->receiverField(glm::dvec3(at) - volumeOrigin(v.scene));
    if (!result.passed)
      throw std::runtime_error(
          "Receiver sampling unresolved; increase boundary sampling or receiver separation.");
    p.curvedReceiver = result;
    p.curvedReceiverValid = true;
    v.curvedStudy.status = "Receiver snapshot evaluated. Evaluate again after moving it.";
  } catch (const std::exception& failure) {
    v.curvedStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
