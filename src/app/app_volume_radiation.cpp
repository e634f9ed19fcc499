// The App around the local volume's radiation measurement: begin and tick under the study
// protocol, the two finite-distance cuts, the full-sphere pattern and its transfer to the emitter,
// and the three CSV tables.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/study_batch.hpp"
#include "solver/far_field_projector.hpp"
#include "solver/radiation_results.hpp"
#include "studies/building_feedback.hpp"
#include "studies/captured_power.hpp"

namespace pelk {
namespace {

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

bool hasSettledFields(const RadiationMeasurement& m) {
  return m.complete && !m.running && !m.surfaceFields.empty();
}

}  // namespace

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

bool volumeRadiationRunning(const LocalVolumeState& localVolume) {
  const RadiationMeasurement* m = localVolume.radiation.get();
  return m && (studyBatchHolds(*localVolume.studyBatch, m) || m->running);
}

void beginVolumeRadiation(App& app) {
  LocalVolumeState& v = app.localVolume;
  // The study protocol: a begin that may not run now does nothing and says nothing.
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  v.playing = false;
  v.openRadiationHeader = true;
  v.cutXY.clear();
  v.cutXZ.clear();
  v.cutSamples.clear();
  v.radiationPattern.reset();
  // A fresh record: the scattering and curved studies may still share the old one.
  v.radiation = std::make_shared<RadiationMeasurement>();
  try {
    v.radiation->begin(app.renderer.context, app.renderer.computeEngine, volumeSceneGrid(v.scene),
                       volumeRadiationSettings(v.checkSurface, v.checkEnergy), {});
    v.incomingWaveView = v.portsPreview = false;
    v.radiationPreview = true;
    v.radiationStatus = kMeasuring;
  } catch (const std::exception& failure) {
    v.radiationPreview = false;
    v.radiationStatus = reportError(failure.what(), std::source_location::current());
  }
}

void tickVolumeRadiation(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!volumeRadiationRunning(localVolume)) return;
  RadiationMeasurement& m = *v.radiation;
  try {
    if (!stepStudy(*v.studyBatch, &m.stepper,
                   showingField(measurementWork(m), &m),
                   stepsPerFrame(volumeCellCount(v.scene.grid), 32),
                   kStudyBatchSeconds))
      return;
    if (!m.complete) return;
    if (v.checkEnergy) {
      try {
        v.radiationEnergy = m.globalEnergy();
        v.radiationEnergyAvailable = true;
      } catch (const std::exception& failure) {
        v.radiationEnergyError = failure.what();
      }
    }
    const RadiationCuts cuts = radiationCuts(m.surface, m.surfaceFields, m.frequency);
    v.cutRadius = cuts.radius;
    v.cutSamples = cuts.samples;
    v.cutReceivers = cuts.receivers;
    v.cutXY = cuts.xy;
    v.cutXZ = cuts.xz;
    v.scrollToRadiationCuts = true;
    v.radiationStatus = kProjected;
  } catch (const std::exception& failure) {
    m.running = m.complete = false;
    v.radiationStatus = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumeRadiation(LocalVolumeState& localVolume) {
  if (!volumeRadiationRunning(localVolume)) return;
  settleStudyBatch(*localVolume.studyBatch);
  localVolume.radiation->running = false;
  localVolume.radiationStatus = "Radiation measurement cancelled.";
}

void buildRadiationPattern(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!v.radiation || volumeRadiationRunning(app.localVolume) || !hasSettledFields(*v.radiation))
    throw std::runtime_error(kNoPattern);
  const RadiationMeasurement& m = *v.radiation;
  const Source& emitter = v.sceneProject.selectedEmitter();
  const glm::dvec3 origin = sceneOrigin(v.scene);
  const glm::dvec3 centre = glm::dvec3(emitter.pos.x, emitter.pos.y, emitter.height) - origin;
  v.farField.attach(app.renderer.context, app.renderer.computeEngine);
  v.radiationPattern = capturePattern(farFieldProjector(v.farField), m.surface, m.surfaceFields,
                                      m.frequency, centre, origin, 48);
  levelPattern(*v.radiationPattern, m.outwardPower);
}

void applyRadiationPattern(App& app) {
  LocalVolumeState& v = app.localVolume;
  const RadiationMeasurement* m = v.radiation.get();
  if (!v.radiationPattern || !m || volumeRadiationRunning(app.localVolume) || !m->complete ||
      !m->settled || v.radiationPattern->angularError > 0.02 ||
      v.radiationPattern->fluxError > 0.05)
    throw std::runtime_error(kNoTransfer);
  // A transfer that keeps the captured power gives the emitters their own.
  AntennaPatternData data = v.radiationPattern->pattern;
  if (v.useCapturedPower || v.scene.sourceIds.size() > 1)
    data = scaledPattern(std::move(data),
                         capturedPowerScale(v.scene.grid, v.sceneProject, v.scene.sourceIds,
                                            m->sourceWorkDone ? std::optional<double>(m->sourceWork)
                                                              : std::nullopt));
  const auto pattern = std::make_shared<const AntennaPattern>(std::move(data), v.cutRadius);
  const glm::dvec3 origin = sceneOrigin(v.scene);
  Project copy = app.document.project;
  transferFeedbackPattern(copy, v.sceneProject, v.scene.sourceIds, origin + m->surface.low,
                          origin + m->surface.high, pattern, v.useCapturedPower, false);
  beginEdit(app.document);
  app.document.project = std::move(copy);
  changed(app);
  commitEdit(app.document);
  v.radiationStatus =
      v.useCapturedPower || v.scene.sourceIds.size() >= 2
          ? "Pattern and radiated power transferred. TX feed losses are cleared because "
            "radiation already includes the local solution. Rebuild to change the captured shape."
          : "Pattern attached with the selected RF emitter's power. Local structures are "
            "excluded from further RF interactions. Rebuild to change the captured shape.";
}

void saveRadiationCutsCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path) {
  const LocalVolumeState& v = localVolume;
  if (!v.radiation || volumeRadiationRunning(localVolume))
    throw std::runtime_error("Complete a radiation measurement before exporting");
  RadiationCuts cuts;
  cuts.radius = v.cutRadius;
  cuts.receivers = v.cutReceivers;
  cuts.samples = v.cutSamples;
  std::optional<GlobalEnergyResult> energy;
  if (v.radiationEnergyAvailable) energy = v.radiationEnergy;
  writeRadiationCutsCsv(path,
                        radiationCutsTableOf(*v.radiation, cuts, sceneOrigin(v.scene), energy));
}

void saveFullSphereCsv(App& app, const std::filesystem::path& path) {
  LocalVolumeState& v = app.localVolume;
  if (!v.radiationPattern) buildRadiationPattern(app);
  FullSphereTable table;
  table.pattern = &v.radiationPattern->pattern;
  table.powerW = v.radiationPattern->power;
  table.angularError = v.radiationPattern->angularError;
  table.fluxError = v.radiationPattern->fluxError;
  table.settled = v.radiation->settled;
  writeFullSphereCsv(path, table);
}

void saveFarFieldCsv(App& app, const std::filesystem::path& path) {
  LocalVolumeState& v = app.localVolume;
  if (!v.radiation || volumeRadiationRunning(app.localVolume))
    throw std::runtime_error("Complete the radiation measurement before exporting far-field cuts");
  if (v.radiation->complete) v.farField.attach(app.renderer.context, app.renderer.computeEngine);
  writeFarFieldCsv(path,
                   farFieldCutsOf(*v.radiation, farFieldProjector(v.farField), sceneOrigin(v.scene)));
}

}  // namespace pelk
