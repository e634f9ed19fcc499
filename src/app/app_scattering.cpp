// The 2D scattering measurement on the comparison field: the reference run without the measured
// structures, the run with them, and the outgoing pattern of the difference with its CSV file.
#include "app/app_scattering.hpp"

#include <algorithm>
#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/error_report.hpp"
#include "app/field_measurement_steps.hpp"
#include "field2d/scattering_pattern.hpp"
#include "i18n/translation.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

constexpr int32_t kScatteringStepsPerFrame = 128;

}  // namespace

// Runs the same prepareScatteringProjects as beginScattering, but on a local state, so the app
// stays untouched and the text of the exception becomes the answer. The device check, both
// configure calls and the contour are not tried here: an empty answer does not rule out that the
// start itself still fails.
std::string scatteringStartRefusal(const App& app, bool allEmitters, bool wholeScene) {
  if (app.fieldMeasurementBlocked()) return kAnotherStudyRunning;
  // The start's own checks on a scratch copy; only the field's set-up is left for the start.
  FieldScatteringState trial;
  // The whole scene implies all emitters, so (false, true) sets both flags. beginScattering
  // derives them the same way; the two must agree, or this check would judge another setup than
  // the one started.
  trial.allEmitters = allEmitters || wholeScene;
  trial.wholeScene = wholeScene;
  try {
    prepareScatteringProjects(trial, app.document.project, app.selection.selectedWall,
                              app.viewSettings.fieldSettings);
  } catch (const std::exception& refusal) {
    return explainError(refusal.what());
  }
  return {};
}

// Each of the two runs counts for half. With runIndex 1, 3000 steps of dt 0.01 and a runTime of
// 60, run is 30 / 60 = 0.5 and the result (1 + 0.5) / 2 = 0.75. The clamp keeps a last step that
// passes runTime from exceeding the run's half.
double scatteringProgress(const WaveFieldState& waveField, const Renderer& renderer) {
  const FieldScatteringState& s = waveField.fieldScattering;
  // Written as a negated comparison so that a NaN run time gives 0 too, before the division.
  if (!s.running || !(s.runTime > 0.0)) return 0.0;
  const FieldStepper& field = renderer.comparisonField;
  const double run = std::min(1.0, double(field.stepCount) * double(field.study.dt) / s.runTime);
  return (double(s.runIndex) + run) / 2.0;
}

void beginScattering(App& app, bool allEmitters, bool wholeScene) {
  if (app.fieldMeasurementBlocked()) {
    app.mainWindow.status = kAnotherStudyRunning;
    return;
  }
  // Drops the previous measurement with its pattern. The blocked test comes first, so a refused
  // start keeps the old result.
  app.waveField.fieldScattering = FieldScatteringState{};
  FieldScatteringState& s = app.waveField.fieldScattering;
  s.windowOpen = true;
  s.allEmitters = allEmitters || wholeScene;
  s.wholeScene = wholeScene;
  try {
    prepareScatteringProjects(s, app.document.project, app.selection.selectedWall,
                              app.viewSettings.fieldSettings);
    FieldStepper& field = app.renderer.comparisonField;
    requireFieldDevice(field);
    // The structure scene is configured first so that field.study belongs to it while the contour
    // is prepared. The reference scene then replaces it, because run 0 is the reference;
    // tickScattering configures the structure scene again for run 1.
    field.configure(s.structureProject, s.planMin, s.planMax, s.settings);
    prepareScatteringContour(s, field.study, app.waveField.settlingPeriods);
    field.configure(s.referenceProject, s.planMin, s.planMax, s.settings);
    field.reset();
    app.waveField.fieldPlaying = false;
    s.running = true;
    s.status = wholeScene ? "Measuring all structures at the field slice with all enabled emitters; "
                            "reference removes the structures."
                          : "Isolated selected wall and its openings; other structures are excluded. "
                            "Reference uses the same emitters without the wall.";
  } catch (const std::exception& failure) {
    s.status = reportError(failure.what(), std::source_location::current());
    s.running = false;
  }
}

// The callback holds a pointer to the app, so the app must outlive it. A time for which
// takeScatteringSample names no window returns before gatherSamples, and so costs no read of the
// field.
FieldStepCallback App::scatteringMonitorSampler() {
  return [this](double timeNs) {
    FieldScatteringState& s = waveField.fieldScattering;
    const std::optional<int32_t> window = takeScatteringSample(s, timeNs);
    if (!window) return;
    const FieldStepper& field = renderer.comparisonField;
    addScatteringSample(s, *window, timeNs, field.study.dt,
                        renderer.comparisonField.gatherSamples(s.samplePoints));
  };
}

// Carries the measurement through its two runs, one slice per call. While advance returns false
// the run needs more frames; the end of run 0 switches to the structure scene, and the end of run
// 1 finishes.
void App::tickScattering() {
  FieldScatteringState& s = waveField.fieldScattering;
  if (!s.windowOpen || !s.running) return;
  FieldStepper& field = renderer.comparisonField;
  try {
    if (!field.advance(s.runTime, s.settings,
                       measurementStepsPerFrame(field, kScatteringStepsPerFrame),
                       scatteringMonitorSampler()))
      return;
    if (s.runIndex == 0) {
      s.runIndex = 1;
      // The field is reset for the second run and its time starts over, so the last sample time
      // must go back below zero instead of keeping the end of the first run.
      s.lastSampleTime = -1.0;
      field.configure(s.structureProject, s.planMin, s.planMax, s.settings);
      field.reset();
      return;
    }
    finishScattering(s);
  } catch (const std::exception& failure) {
    // Clearing complete and settled as well makes projectScatteringPattern turn down the partial
    // data.
    s.running = s.complete = s.settled = false;
    s.status = reportError(failure.what(), std::source_location::current());
  }
}

// Needs a complete, settled measurement. The scattered field is the run with structures minus the
// reference run, point by point on the contour: a z of 3 with them and 2 without leaves 1.
void projectScatteringPattern(WaveFieldState& waveField) {
  FieldScatteringState& s = waveField.fieldScattering;
  if (!s.complete || s.running) return;
  if (!s.settled) {
    s.patternStatus =
        "Fields have not settled. Refine the study or increase settling time before projecting.";
    return;
  }
  try {
    const std::vector<ContourPhasor>& reference = s.phasors[scatteringSet(0, 1)];
    const std::vector<ContourPhasor>& structure = s.phasors[scatteringSet(1, 1)];
    std::vector<ContourPhasor> scattered(structure.size());
    for (size_t j = 0; j < scattered.size() && j < reference.size(); ++j) {
      scattered[j] = {structure[j].z - reference[j].z, structure[j].x - reference[j].x,
                      structure[j].y - reference[j].y};
    }
    // The old pattern goes before the new one is computed, so a silent result leaves it empty and
    // saveScatteredFieldCsv refuses to write it.
    s.pattern.clear();
    s.patternDb.clear();
    s.farCircleFlux = 0.0;
    const OutgoingPattern pattern = outgoingScatteringPattern(s.contour, scattered, s.settings.wavelength);
    s.patternCentre = pattern.centre;
    s.patternRadius = pattern.radius;
    s.farCircleFlux = pattern.farCircleFlux;
    double strongest = 0.0;
    for (const std::complex<double>& u : pattern.values) strongest = std::max(strongest, std::abs(u));
    // Stops before the levels are computed, as there is no usable peak. Centre, radius and flux
    // keep the new values, while the pattern stays empty.
    if (strongest < kSilentPattern) {
      s.patternStatus = "No resolvable scattered field for an angular pattern.";
      return;
    }
    s.pattern = pattern.values;
    s.patternDb = patternLevelsDb(s.pattern);
    s.enlargeWindow = true;
    s.patternStatus =
        "Outgoing scattered field in homogeneous air. Radius is measured from the contour center. "
        "This 2D pattern is not a measured 3D antenna pattern.";
  } catch (const std::exception& failure) {
    s.pattern.clear();
    s.patternDb.clear();
    s.patternStatus = reportError(failure.what(), std::source_location::current());
  }
}

// Building the text and replacing the file share one try block, so a failure in either reaches the
// caller as the same short message.
void saveScatteredFieldCsv(WaveFieldState& waveField, const std::filesystem::path& path) {
  const FieldScatteringState& s = waveField.fieldScattering;
  if (s.pattern.empty()) throw std::runtime_error("Project a scattered field before exporting");
  try {
    replaceFileSafely(path, scatteredPatternCsv(s));
  } catch (const std::exception&) {
    throw std::runtime_error("Could not save scattered-field CSV");
  }
}

// The save step is both handed to chooseFile and called here for a path it returns. Either way a
// failure ends in patternStatus instead of leaving the dialog code as an exception. A missing or
// empty path writes nothing here.
void App::exportScatteredFieldDialog() {
  const auto save = [this](const std::filesystem::path& path) {
    try {
      saveScatteredFieldCsv(waveField, path);
    } catch (const std::exception& failure) {
      waveField.fieldScattering.patternStatus =
          reportError(failure.what(), std::source_location::current());
    }
  };
  FileDialogRequest request;
  request.save = true;
  request.proposed = kScatteredPatternFile;
  request.filters = {{translate("CSV (*.csv)"), "*.csv"}};
  request.defaultExtension = "csv";
  if (const auto path = chooseFile(*this, request, save); path && !path->empty()) save(*path);
}

}  // namespace pelk
