// The App around the local volume's two-polarization scattering capture: begin and tick under
// the study protocol, the pattern set, response and preview of a finished capture, the angular
// refinement and the objects kept from captures.
#include "app/app_volume_scattering.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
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
#include "model/physical_constants.hpp"
#include "solver/far_field_projector.hpp"
#include "solver/radiation_results.hpp"
#include "solver/settling_schedule.hpp"
#include "studies/scattering_study.hpp"
#include "studies/transmitter_field.hpp"

namespace pelk {
namespace {

// One capture measures the scatterer for two polarizations of a single incoming direction, and
// everything after it is algebra on the captured fields. Begin strips the sources from a grid
// copy, settles the direction and starts the study; ticks step it through the study batch, and a
// resolved capture goes to processScatteringCaptures, which builds the pattern set and the
// response. The preview weights that set with the panel's controls, and keepScatteringCapture
// files the response under a matching object. The study record is `scattering`, while controls and
// products sit in `scatteringStudy`.
constexpr int32_t kCapturedOrder = 48;
constexpr int32_t kRefinedOrder = 96;
constexpr uint32_t kStudyStepLimit = 32;
constexpr int32_t kMinScatteringAbsorberCells = 4;
constexpr double kDegrees = std::numbers::pi / 180.0;
// Bound on directionDifference, below which a new capture replaces the saved one instead of
// joining it.
constexpr double kSameIncidence = 1e-10;
constexpr double kShellMargin = 1.000000000001;

glm::dvec3 sceneOrigin(const VolumeScene& scene) {
  return {scene.origin[0], scene.origin[1], scene.origin[2]};
}

// Nodes span one cell fewer than their number: 101 nodes at a spacing of 0.01 reach 1.0.
glm::dvec3 gridExtents(const VolumeGrid& g) {
  return {double(g.size[0] - 1) * g.spacing[0], double(g.size[1] - 1) * g.spacing[1],
          double(g.size[2] - 1) * g.spacing[2]};
}

// The two-channel capture observes 13 x 24 directions and settles to 0.02 %.
RadiationSettings scatteringCaptureSettings() {
  return studyMeasurementSettings(52);
}

// Same objects: the first responses of both own the same walls and furniture, in order.
bool sameStructures(const HybridRegion& a, const HybridRegion& b) {
  return a.walls == b.walls && a.furniture == b.furniture;
}

// Needs at least one response, which the match in keepScatteringCapture ensures. Regions,
// frequency and time step are compared exactly, so a slight change of the volume already counts as
// a different setup. Testing the first entry is enough, because later entries joined only after
// passing this same test.
bool consistentObject(const ScatteringObject& object, const ScatteringResponse& response,
                      const ScatteringCapture& capture) {
  const ScatteringResponse& first = object.responses.front();
  if (object.captures.size() != object.responses.size() || object.captures.empty()) return false;
  const ScatteringCapture& kept = object.captures.front();
  return first.region.geometryState == response.region.geometryState &&
         first.region.low == response.region.low && first.region.high == response.region.high &&
         first.phaseCenter == response.phaseCenter && first.frequency == response.frequency &&
         kept.timeStep == capture.timeStep && kept.materialSignature == capture.materialSignature &&
         kept.matches(capture);
}

// Sum of the absolute component differences, not an angle: opposite directions along x give 2.
double directionDifference(const glm::dvec3& a, const glm::dvec3& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

}  // namespace

// Leaves the measurement, the network result and the controls alone; clearScatteringCapture resets
// the first two as well.
void dropScatteringCapture(ScatteringStudyState& p) {
  p.patternSet.reset();
  p.response.reset();
  p.previewResult.reset();
  p.receiverResult.reset();
  p.linkResult.reset();
  p.receiverStatus.clear();
  p.linkStatus.clear();
}

void clearScatteringCapture(ScatteringStudyState& p) {
  dropScatteringCapture(p);
  p.measurement.reset();
  p.networkResult.reset();
  p.networkStatus.clear();
  p.scrollToCapture = p.scrollToResults = p.scrollToObjects = false;
  p.openSection = p.openObjects = false;
  p.angularOrder = kCapturedOrder;
}

bool scatteringGridUsable(const VolumeGrid& grid) {
  return grid.cpml && grid.pmlCells >= kMinScatteringAbsorberCells;
}

// The order matters to the user: beginVolumeScattering shows only the first entry, so with neither
// an emitter nor usable absorbers the emitter is asked for first.
std::vector<std::string> scatteringCaptureNeeds(const LocalVolumeState& localVolume,
                                                const DocumentState& document) {
  std::vector<std::string> needs;
  if (document.project.emitterCount() == 0) needs.push_back(kPlaceEmitterFirst);
  if (!scatteringGridUsable(localVolume.scene.grid)) needs.push_back(kScatteringNeedsCpml);
  if (!localVolume.scene.hasMaterial) needs.push_back(kScatteringNeedsMaterial);
  return needs;
}

// The incoming direction has three origins: the selected transmitter, which wins if
// `fromTransmitter` is set; a saved object when its index is not negative; otherwise the panel's
// azimuth and elevation.
void beginVolumeScattering(App& app, bool fromTransmitter, int32_t savedObject) {
  LocalVolumeState& v = app.localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  v.playing = false;
  // Earlier products go before any check that can refuse, so a refused start shows its reason
  // without an outdated preview beside it.
  dropScatteringCapture(p);
  v.scatteringStudy.status.clear();
  p.openSection = true;
  p.angularOrder = kCapturedOrder;
  try {
    // Refused before the grid is copied, with what to change.
    if (const std::vector<std::string> needs = scatteringCaptureNeeds(v, app.document);
        !needs.empty())
      throw std::runtime_error(needs.front());
    VolumeGrid grid = volumeSceneGrid(v.scene);
    // The carrier has to be read before the sources are cleared on the next line.
    const double f = grid.sources.at(0).frequency;
    // Sources and receiving waves are removed so their fields do not mix with the incident
    // polarizations under study.
    grid.sources.clear();
    grid.illuminationEnabled = false;
    grid.compositeWaves.clear();
    const glm::dvec3 extents = gridExtents(grid);
    // Relative to the grid's corner; adding the scene origin gives the plan position used below.
    const glm::dvec3 centre = extents * 0.5;
    const double wavelength = freeSpaceWavelengthM(f);
    // The usual far-field distance 2D²/λ with the grid's diagonal as D, and never under 1. Extents
    // of 1 by 1 by 1 at a wavelength of 0.1 give 2 · 3 / 0.1 = 60.
    p.shellDistance = std::max(1.0, 2.0 * glm::dot(extents, extents) / wavelength);
    glm::dvec3 d{0.0};
    if (!fromTransmitter && savedObject < 0) {
      const double a = double(p.azimuth) * kDegrees, e = double(p.elevation) * kDegrees;
      // A unit vector along which the wave travels, not towards where it comes from: both angles
      // at zero give (1, 0, 0), azimuth 90 gives (0, 1, 0).
      d = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    } else {
      const glm::dvec3 world = sceneOrigin(v.scene) + centre;
      glm::dvec3 source{0.0};
      if (!fromTransmitter) {
        // The index is not negative on this path, so the cast keeps its value.
        if (std::size_t(savedObject) >= p.objects.size())
          throw std::invalid_argument("Unknown saved object");
        const ScatteringResponse& first = p.objects[std::size_t(savedObject)].responses.front();
        first.checkFresh(app.document.project);
        if (first.frequency != f)
          throw std::invalid_argument("Saved object uses a different carrier");
        source = first.phaseCenter;
      } else {
        const Source& emitter = app.document.project.emitter(p.transmitterIndex);
        // The tolerance is relative, one millionth of the carrier, whereas a saved object must
        // match exactly.
        if (std::fabs(double(emitter.frequency) - f) > f * 1e-6)
          throw std::invalid_argument(
              "Rebuild the local volume at the selected transmitter carrier.");
        transmitterField(emitter, world);
        source = {emitter.pos.x, emitter.pos.y, emitter.height};
      }
      // Points from the source to the volume's centre, the same travel sense as the direction
      // built from the angles.
      d = world - source;
      const double length = glm::length(d);
      // A source at the centre itself defines no direction, and normalizing would divide by zero.
      if (length < 1e-6)
        throw std::invalid_argument("Choose a different saved object as the incoming source");
      d /= length;
      // The derived direction is written back to the controls. The clamp keeps a component that
      // rounding pushed just past 1 from turning asin into NaN.
      p.azimuth = float(std::atan2(d.y, d.x) / kDegrees);
      p.elevation = float(std::asin(std::clamp(d.z, -1.0, 1.0)) / kDegrees);
    }
    // A new measurement for each capture, held by the panel state as well, since the tick takes
    // its stepper and the progress figures from there.
    p.measurement = std::make_shared<RadiationMeasurement>();
    v.scattering->begin(
        scatteringMeasurementOn(p.measurement, app.renderer.context, app.renderer.computeEngine),
        grid, f, centre, d, patternDirections(12, 24), scatteringCaptureSettings());
    v.scatteringStudy.status =
        "Capturing two incident polarizations in the frozen local architecture.";
  } catch (const std::exception& failure) {
    v.scatteringStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Each polarization counts for half: the second channel at 50 % gives (0.5 + 1) / 2 = 0.75.
// Without a measurement only finished channels count.
StudyFigures scatteringFigures(const ScatteringStudy& study, const RadiationMeasurement* m) {
  if (study.complete) return {1.0};
  return {((m ? m->progress() : 0.0) + double(study.channel)) / 2.0};
}

// The work keeps a reference to the study and the bare pointer `m`, so both must outlive the
// batch's hold on it.
StudyBatchWork scatteringWork(ScatteringStudy& study, const RadiationMeasurement* m) {
  StudyBatchWork work = showingField({&study, kMaxRadiationTickSteps,
                                      [&study](uint32_t budget) { study.tick(budget); },
                                      [&study] { return study.running; },
                                      [&study, m] { return scatteringFigures(study, m); }},
                                     m);
  work.least = kSettlingBatchSteps;
  return work;
}

bool volumeScatteringRunning(const LocalVolumeState& localVolume) {
  return studyBatchHolds(*localVolume.studyBatch, localVolume.scattering.get()) ||
         localVolume.scattering->running;
}

double volumeScatteringProgress(const LocalVolumeState& localVolume) {
  const LocalVolumeState& v = localVolume;
  return studyFigures(*v.studyBatch, v.scattering.get(), [&v] {
           return scatteringFigures(*v.scattering, v.scatteringStudy.measurement.get());
         }).progress;
}

void cancelVolumeScattering(LocalVolumeState& localVolume, const char* status) {
  // Settling comes first because the batch's work refers to the study that is reset next. Nothing
  // checks for a running study, so the status is replaced even when idle.
  settleStudyBatch(*localVolume.studyBatch);
  localVolume.scattering->reset();
  localVolume.scatteringStudy.status = status;
}

void tickVolumeScattering(App& app, uint32_t steps) {
  LocalVolumeState& v = app.localVolume;
  ScatteringStudy& study = *v.scattering;
  if (!volumeScatteringRunning(v)) return;
  v.playing = false;
  if (steps == 0) steps = stepsPerFrame(volumeCellCount(v.scene.grid), kStudyStepLimit);
  try {
    const RadiationMeasurement* m = v.scatteringStudy.measurement.get();
    // False means there is no result to look at yet, and the study is left alone until a later
    // frame.
    if (!stepStudy(*v.studyBatch, m ? &m->stepper : nullptr, scatteringWork(study, m), steps,
                   kStudyBatchSeconds))
      return;
    if (!study.complete) return;
    // Only a resolved capture gets products. Since begin dropped the earlier response, an
    // unresolved one leaves keepScatteringCapture with nothing to keep.
    if (study.resolved) {
      app.processScatteringCaptures(kCapturedOrder);
      v.scatteringStudy.status =
          "Captured. Polarization and amplitude now update without rerunning the solver.";
    } else {
      v.scatteringStudy.status =
          "Capture needs refinement. Increase resolution, vacuum clearance or settling accuracy "
          "before previewing.";
    }
  } catch (const std::exception& failure) {
    // Errors from processScatteringCaptures arrive here too, after the stepping has already
    // finished.
    if (study.active()) study.reset();
    v.scatteringStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Turns the captured fields into products at the given angular order, without stepping the solver.
// Everything that can be refused is built in locals and stored only afterwards, so if a refinement
// from 48 to 96 throws while building, the coarser pattern set and response remain.
void App::processScatteringCaptures(int32_t order) {
  LocalVolumeState& v = localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  const ScatteringStudy& study = *v.scattering;
  const glm::dvec3 origin = sceneOrigin(v.scene);
  v.farField.attach(renderer.context, renderer.computeEngine);
  const std::array<PatternCapture, 2> patterns =
      study.patterns(farFieldProjector(v.farField), origin, order);
  const ChannelPowerForm scattered = study.power()[0];
  ScatteringPatternSet set = makeScatteringPatternSet(patterns, scattered);
  const auto modes =
      std::make_shared<const VolumeScatteringExteriorModes>(study.exteriorModes(origin));
  // The response below reads `matrices->direction`, so a missing value has to stop here.
  if (!study.matrices) throw std::logic_error("Scattering capture holds no matrices");
  // Built from `sceneProject`, the project kept with the volume, rather than the live document.
  // keepScatteringCapture later checks the response against the document.
  ScatteringResponse response = makeScatteringResponse(
      v.sceneProject, origin, origin + gridExtents(v.scene.grid), patterns, scattered,
      study.polarizations, study.direction, study.matrices->direction,
      p.shellDistance * kShellMargin, modes);
  p.patternSet = std::move(set);
  p.response = std::move(response);
  p.angularOrder = order;
  // The link result came from the replaced response and is reset here because
  // updateScatteringPreview clears only the preview and the receiver readings.
  p.linkResult.reset();
  p.linkStatus.clear();
  // Has to follow the assignment of `patternSet`, which the preview reads.
  updateScatteringPreview(localVolume);
  p.scrollToResults = true;
}

void refineVolumeScatteringAngles(App& app) {
  LocalVolumeState& v = app.localVolume;
  // A running capture's record belongs to its batch: it is read only once no study runs.
  if (localVolumeStudyRunning(app) || !v.scattering->complete || !v.scattering->resolved) return;
  try {
    app.processScatteringCaptures(kRefinedOrder);
    v.scatteringStudy.status =
        "Angular sampling refined using the captured fields; no new time-domain solve.";
  } catch (const std::exception& failure) {
    v.scatteringStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

void updateScatteringPreview(LocalVolumeState& localVolume) {
  ScatteringStudyState& p = localVolume.scatteringStudy;
  // Cleared before the test for a pattern set, so without one the panel shows no readings from
  // former controls.
  p.previewResult.reset();
  p.receiverResult.reset();
  p.receiverStatus.clear();
  if (!p.patternSet) return;
  // The mix angle divides the amplitude so that the squares of both parts always add up to its
  // square; the first part stays real as the phase reference. Amplitude 2, mix 30 and phase 90
  // give 1.732 and 1i.
  const double a = p.amplitude, m = double(p.mix) * kDegrees;
  const double phase = double(p.relativePhase) * kDegrees;
  const std::complex<double> a0(a * std::cos(m), 0.0);
  const std::complex<double> a1 = a * std::sin(m) * std::polar(1.0, phase);
  p.previewResult = p.patternSet->preview(a0, a1);
}

// Ends in one of four ways: a new object, an object restarted from this capture, a replaced
// direction or an added one. Responses and captures are parallel lists, so entry i of both must
// come from the same run.
void keepScatteringCapture(LocalVolumeState& localVolume, const DocumentState& document) {
  LocalVolumeState& v = localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  // A network result describes the saved objects as they were, so it goes before the list may
  // change.
  p.networkResult.reset();
  p.networkStatus.clear();
  if (!p.response) return;
  try {
    const ScatteringResponse& response = *p.response;
    response.checkFresh(document.project);
    ScatteringCapture capture = v.scattering->lossModes(sceneOrigin(v.scene));
    const auto match = std::find_if(p.objects.begin(), p.objects.end(), [&](const auto& o) {
      return !o.responses.empty() && sameStructures(o.responses.front().region, response.region);
    });
    if (match == p.objects.end()) {
      // The limit applies to new objects only; a full list still accepts captures of objects it
      // already holds.
      if (p.objects.size() >= kMaxScatteringObjects)
        throw std::invalid_argument("Up to eight saved objects are supported");
      p.objects.push_back({{response}, {std::move(capture)}});
      return;
    }
    ScatteringObject& object = *match;
    // Captures from different setups cannot share an object, so a mismatch discards all its
    // earlier directions and starts again with this one.
    if (!consistentObject(object, response, capture)) {
      object = {{response}, {std::move(capture)}};
      return;
    }
    // Looking for the same direction before testing the limit lets a full object still have one of
    // its directions captured again.
    for (std::size_t i = 0; i < object.responses.size(); ++i) {
      if (directionDifference(object.responses[i].incidence, response.incidence) < kSameIncidence) {
        object.responses[i] = response;
        object.captures[i] = std::move(capture);
        return;
      }
    }
    if (object.responses.size() >= kMaxObjectIncidences)
      throw std::invalid_argument("Each object supports up to eight incoming captures");
    object.responses.push_back(response);
    object.captures.push_back(std::move(capture));
  } catch (const std::exception& failure) {
    v.scatteringStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
