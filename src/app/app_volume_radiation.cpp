// The App around the local volume's radiation measurement: begin and tick under the study
// protocol, the two finite-distance cuts, the full-sphere pattern and its transfer to the emitter,
// and the three CSV tables.
#include "app/app_volume_radiation.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "solver/far_field_projector.hpp"
#include "solver/radiation_results.hpp"
#include "studies/building_feedback.hpp"
#include "studies/captured_power.hpp"

namespace pelk {
namespace {

// Measures the radiation of the local volume through a closed surface and derives the cuts, the
// full-sphere pattern and the tables from the one stored measurement. tickVolumeRadiation computes
// the cuts as soon as the measurement is complete, while the pattern waits until
// buildRadiationPattern is called or the full-sphere table needs it. applyRadiationPattern is
// stricter than building: it also requires a settled run and small pattern errors before it edits
// the document. Running means that the measurement says so or that the study batch still holds it.
constexpr const char* kMeasuring =
    "Measuring a frozen scene: 24 warmup periods, then settling checks up to 128 periods.";
constexpr const char* kProjected =
    "Closed-surface radiation projected into uniform air. Outside buildings, sources and ray "
    "interactions are omitted.";
constexpr const char* kNoPattern = "Complete radiation measurement before building a pattern";
constexpr const char* kNoTransfer =
    "A settled pattern with checked angular resolution and outward power is required";

glm::dvec3 sceneOrigin(const VolumeScene& scene) {
  return {scene.origin[0], scene.origin[1], scene.origin[2]};
}

// Despite the name, `settled` is not looked at: a complete run that missed its tolerance can still
// be turned into a pattern and viewed. applyRadiationPattern checks `settled` itself.
bool hasSettledFields(const RadiationMeasurement& m) {
  return m.complete && !m.running && !m.surfaceFields.empty();
}

}  // namespace

// Stricter on settling than the panel's own settings below, with 0.0002 against 0.01 or 0.002 and
// a longer warmup, but without the surface, source work and loss audits. The caller chooses the
// surface subdivision.
RadiationSettings studyMeasurementSettings(int32_t surfaceSubdivisions) {
  RadiationSettings s;
  s.warmupPeriods = 32;
  s.windowPeriods = 4;
  s.maxPeriods = 128;
  s.tolerance = 0.0002;
  s.surfaceCheck = s.sourceWorkAudit = s.lossAudit = false;
  s.surfaceSubdivisions = surfaceSubdivisions;
  return s;
}

// The energy check implies the surface check and tightens the tolerance. With checkEnergy alone,
// surfaceCheck is true as well, both audits run and the tolerance is 0.002; with checkSurface
// alone the tolerance stays at 0.01 and the audits are off.
RadiationSettings volumeRadiationSettings(bool checkSurface, bool checkEnergy) {
  RadiationSettings s;
  s.warmupPeriods = 24;
  s.windowPeriods = 4;
  s.maxPeriods = 128;
  s.tolerance = checkEnergy ? 0.002 : 0.01;
  s.surfaceCheck = checkSurface || checkEnergy;
  s.sourceWorkAudit = s.lossAudit = checkEnergy;
  s.surfaceSubdivisions = 20;
  return s;
}

// The pointer is null until a first measurement has begun, and that counts as not running.
bool volumeRadiationRunning(const LocalVolumeState& localVolume) {
  const RadiationMeasurement* m = localVolume.radiationStudy.measurement.get();
  return m && (studyBatchHolds(*localVolume.studyBatch, m) || m->running);
}

void beginVolumeRadiation(App& app) {
  LocalVolumeState& v = app.localVolume;
  // The study protocol: a begin that may not run now does nothing and says nothing.
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  v.playing = false;
  v.radiationStudy.openHeader = true;
  // The cuts and the pattern belong to the previous measurement and go before the new one starts,
  // so old curves are not shown beside a new run.
  v.radiationStudy.cutXY.clear();
  v.radiationStudy.cutXZ.clear();
  v.radiationStudy.cutSamples.clear();
  v.radiationStudy.pattern.reset();
  // A fresh record: the scattering and curved studies may still share the old one.
  v.radiationStudy.measurement = std::make_shared<RadiationMeasurement>();
  try {
    v.radiationStudy.measurement->begin(
        app.renderer.context, app.renderer.computeEngine, volumeSceneGrid(v.scene),
        volumeRadiationSettings(v.radiationStudy.checkSurface, v.radiationStudy.checkEnergy), {});
    showStudyPreview(v, "radiation");
    v.radiationStudy.status = kMeasuring;
  } catch (const std::exception& failure) {
    // The new record stays in place but is not complete, so the pattern and the transfer refuse
    // it.
    v.radiationStudy.preview = false;
    v.radiationStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Steps the measurement until it is complete and then, in that same tick, takes the energy balance
// if it was asked for and computes the two cuts. Later ticks return at once because nothing is
// running any more.
void tickVolumeRadiation(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!volumeRadiationRunning(localVolume)) return;
  RadiationMeasurement& m = *v.radiationStudy.measurement;
  try {
    if (!stepStudy(*v.studyBatch, &m.stepper,
                   showingField(measurementWork(m), &m),
                   stepsPerFrame(volumeCellCount(v.scene.grid), 32),
                   kStudyBatchSeconds))
      return;
    if (!m.complete) return;
    if (v.radiationStudy.checkEnergy) {
      // Caught on its own: a failed energy balance is kept as a message, and the cuts below are
      // still computed.
      try {
        v.radiationStudy.energy = m.globalEnergy();
        v.radiationStudy.energyAvailable = true;
      } catch (const std::exception& failure) {
        v.radiationStudy.energyError = failure.what();
      }
    }
    const RadiationCuts cuts = radiationCuts(m.surface, m.surfaceFields, m.frequency);
    // The radius is kept for later as well: applyRadiationPattern gives it to the antenna pattern
    // as its distance.
    v.radiationStudy.cutRadius = cuts.radius;
    v.radiationStudy.cutSamples = cuts.samples;
    v.radiationStudy.cutReceivers = cuts.receivers;
    v.radiationStudy.cutXY = cuts.xy;
    v.radiationStudy.cutXZ = cuts.xz;
    v.radiationStudy.scrollToCuts = true;
    v.radiationStudy.status = kProjected;
  } catch (const std::exception& failure) {
    // With both flags cleared the next frame does not step the measurement again, and its fields
    // are not taken for a result.
    m.running = m.complete = false;
    v.radiationStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumeRadiation(LocalVolumeState& localVolume) {
  if (!volumeRadiationRunning(localVolume)) return;
  // A worker may still be stepping the measurement, so the batch is settled before the flag is
  // cleared.
  settleStudyBatch(*localVolume.studyBatch);
  localVolume.radiationStudy.measurement->running = false;
  localVolume.radiationStudy.status = "Radiation measurement cancelled.";
}

// Projects the measured surface fields to a full sphere and levels the result with the outward
// power. The running test comes before the look at the fields, since a batch may still be writing
// them.
void buildRadiationPattern(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!v.radiationStudy.measurement || volumeRadiationRunning(app.localVolume) ||
      !hasSettledFields(*v.radiationStudy.measurement))
    throw std::runtime_error(kNoPattern);
  const RadiationMeasurement& m = *v.radiationStudy.measurement;
  const Source& emitter = v.sceneProject.selectedEmitter();
  const glm::dvec3 origin = sceneOrigin(v.scene);
  // The emitter's position relative to the box, in the same coordinates as the surface. An emitter
  // at (12, 8, 1.5) with the origin at (10, 7, 1) gives (2, 1, 0.5).
  const glm::dvec3 centre = glm::dvec3(emitter.pos.x, emitter.pos.y, emitter.height) - origin;
  // The projector used below works on this engine, so it is attached first.
  v.farField.attach(app.renderer.context, app.renderer.computeEngine);
  v.radiationStudy.pattern = capturePattern(farFieldProjector(v.farField), m.surface,
                                            m.surfaceFields, m.frequency, centre, origin, 48);
  levelPattern(*v.radiationStudy.pattern, m.outwardPower);
}

// Turns the captured pattern into an antenna pattern on a copy of the project and installs that
// copy as one edit. A refusal or a failed transfer therefore leaves the document as it was.
void applyRadiationPattern(App& app) {
  LocalVolumeState& v = app.localVolume;
  const RadiationMeasurement* m = v.radiationStudy.measurement.get();
  // The same limits as for the feedback transfer, 0.02 for the angular error and 0.05 for the flux
  // error. Values equal to the limits pass.
  if (!v.radiationStudy.pattern || !m || volumeRadiationRunning(app.localVolume) || !m->complete ||
      !m->settled || v.radiationStudy.pattern->angularError > 0.02 ||
      v.radiationStudy.pattern->fluxError > 0.05)
    throw std::runtime_error(kNoTransfer);
  // A transfer that keeps the captured power gives the emitters their own.
  AntennaPatternData data = v.radiationStudy.pattern->pattern;
  // Several sources are scaled even without the option, because one captured pattern then carries
  // their joint radiation. A single source with the option off keeps the levels as captured.
  if (v.radiationStudy.useCapturedPower || v.scene.sourceIds.size() > 1)
    data = scaledPattern(std::move(data),
                         capturedPowerScale(v.scene.grid, v.sceneProject, v.scene.sourceIds,
                                            m->sourceWorkDone ? std::optional<double>(m->sourceWork)
                                                              : std::nullopt));
  const auto pattern =
      std::make_shared<const AntennaPattern>(std::move(data), v.radiationStudy.cutRadius);
  const glm::dvec3 origin = sceneOrigin(v.scene);
  Project copy = app.document.project;
  // The surface corners are in box coordinates; the origin moves them into the project, where they
  // bound the region that the pattern stands for.
  transferFeedbackPattern(copy, v.sceneProject, v.scene.sourceIds, origin + m->surface.low,
                          origin + m->surface.high, pattern, v.radiationStudy.useCapturedPower,
                          false);
  beginEdit(app.document);
  app.document.project = std::move(copy);
  changed(app);
  commitEdit(app.document);
  // The same condition as for the scaling above, written as two or more instead of more than one.
  // If one changes the other must follow, or the message would describe the wrong power.
  v.radiationStudy.status =
      v.radiationStudy.useCapturedPower || v.scene.sourceIds.size() >= 2
          ? "Pattern and radiated power transferred. TX feed losses are cleared because "
            "radiation already includes the local solution. Rebuild to change the captured shape."
          : "Pattern attached with the selected RF emitter's power. Local structures are "
            "excluded from further RF interactions. Rebuild to change the captured shape.";
}

void saveRadiationCutsCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path) {
  const LocalVolumeState& v = localVolume;
  if (!v.radiationStudy.measurement || volumeRadiationRunning(localVolume))
    throw std::runtime_error("Complete a radiation measurement before exporting");
  // Put together from the figures stored by the tick, so the cuts are not projected again. The xy
  // and xz curves stay empty here.
  RadiationCuts cuts;
  cuts.radius = v.radiationStudy.cutRadius;
  cuts.receivers = v.radiationStudy.cutReceivers;
  cuts.samples = v.radiationStudy.cutSamples;
  std::optional<GlobalEnergyResult> energy;
  // Left empty unless an energy balance was obtained, so a default value cannot reach the table as
  // a measured one.
  if (v.radiationStudy.energyAvailable) energy = v.radiationStudy.energy;
  writeRadiationCutsCsv(path, radiationCutsTableOf(*v.radiationStudy.measurement, cuts,
                                                   sceneOrigin(v.scene), energy));
}

void saveFullSphereCsv(App& app, const std::filesystem::path& path) {
  LocalVolumeState& v = app.localVolume;
  // A missing pattern is built first, which throws if there is no complete measurement. Past this
  // point the measurement is known to exist, and its `settled` flag can be read below.
  if (!v.radiationStudy.pattern) buildRadiationPattern(app);
  FullSphereTable table;
  // Points into the study's state without copying; the table is written before this function
  // returns, while the pattern is still in place.
  table.pattern = &v.radiationStudy.pattern->pattern;
  table.powerW = v.radiationStudy.pattern->power;
  table.angularError = v.radiationStudy.pattern->angularError;
  table.fluxError = v.radiationStudy.pattern->fluxError;
  table.settled = v.radiationStudy.measurement->settled;
  writeFullSphereCsv(path, table);
}

void saveFarFieldCsv(App& app, const std::filesystem::path& path) {
  LocalVolumeState& v = app.localVolume;
  if (!v.radiationStudy.measurement || volumeRadiationRunning(app.localVolume))
    throw std::runtime_error("Complete the radiation measurement before exporting far-field cuts");
  // The engine is attached for a complete measurement only. The measurement goes to farFieldCutsOf
  // in either case.
  if (v.radiationStudy.measurement->complete)
    v.farField.attach(app.renderer.context, app.renderer.computeEngine);
  writeFarFieldCsv(path, farFieldCutsOf(*v.radiationStudy.measurement,
                                        farFieldProjector(v.farField), sceneOrigin(v.scene)));
}

}  // namespace pelk
