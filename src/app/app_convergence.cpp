// The sampled-field grid comparison: a frozen snapshot of the project run on the comparison field
// at 256 and then 768 cells per side, sampled at fixed interior locations in its late periods.
#include "app/app_convergence.hpp"

#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "app/field_measurement_steps.hpp"

namespace pelk {
namespace {

// Step budget handed to measurementStepsPerFrame, so that a run is spread over many frames.
constexpr int32_t kComparisonStepsPerFrame = 256;

}  // namespace

// Prepares the coarse run and leaves the stepping to tickConvergence. Each check that fails
// returns with its reason in the window's status; running is set only after the checks have
// passed.
void beginConvergence(App& app) {
  if (app.fieldMeasurementBlocked()) {
    app.mainWindow.status = kAnotherStudyRunning;
    return;
  }
  // Starts from a fresh state, so no fit, run index or status of an earlier comparison carries
  // over.
  app.waveField.convergence = ConvergenceState{};
  ConvergenceState& c = app.waveField.convergence;
  c.windowOpen = true;
  try {
    // The fine run is configured from these copies much later, so edits made meanwhile cannot make
    // the two grids solve different plans.
    c.project = app.document.project;
    c.settings = app.viewSettings.fieldSettings;
    c.planMin = {app.renderer.coverageBounds[0], app.renderer.coverageBounds[1]};
    c.planMax = {app.renderer.coverageBounds[2], app.renderer.coverageBounds[3]};
    c.probePoints = app.viewSettings.probePoints;
    c.settings.resolution = app.waveField.comparisonCells[0];
    if (!app.viewSettings.field || !c.settings.electromagnetic) {
      c.status = "Enable the electromagnetic field first.";
      return;
    }
    if (!continuousSources(c.project, c.settings)) {
      c.status = "This steady-state comparison requires continuous sources.";
      return;
    }
    FieldStepper& field = app.renderer.comparisonField;
    requireFieldDevice(field);
    // This first configure serves to derive the study: its resolved bandwidth, wavelength,
    // carriers and sample locations are read below.
    field.configure(c.project, c.planMin, c.planMax, c.settings);
    if (!field.study.bandwidthResolved) {
      c.status =
          "The coarse grid cannot resolve this physical frequency. Reduce the study region first.";
      return;
    }
    field.study.requireResolved();
    // Both grids use the coarse study's wavelength, also where the teaching mode enlarged it.
    c.settings.wavelength = field.study.wavelength;
    c.longestPeriod = comparisonPeriod(field.study);
    c.carriers = comparisonCarriers(field.study);
    if (c.carriers.empty()) {
      c.status = "Enable a source before comparing the field.";
      return;
    }
    c.locations = comparisonLocations(field.study, c.probePoints);
    // The fits share the same locations and carriers, so their results can be compared point by
    // point.
    for (std::optional<HarmonicFit>& fit : c.fits) fit.emplace(kComparisonLocations, c.carriers);
    c.running = true;
    app.waveField.fieldPlaying = false;
    c.status = "Running a frozen project snapshot; live playback is paused.";
    // Configured again because the wavelength in the settings was fixed after the first call.
    field.configure(c.project, c.planMin, c.planMax, c.settings);
    field.reset();
  } catch (const std::exception& failure) {
    c.status = reportError(failure.what(), std::source_location::current());
    // A failure in the last configure or reset comes after running was set, so it is cleared here
    // to keep tickConvergence from stepping.
    c.running = c.complete = false;
  }
}

// The callback captures this App and reads the convergence state at each call, so it must not
// outlive the App. Times outside the comparison window add no sample.
FieldStepCallback App::convergenceProbeSampler() {
  return [this](double timeNs) {
    if (!comparisonWindow(waveField.convergence, timeNs)) return;
    addComparisonSample(waveField.convergence, timeNs,
                        renderer.comparisonField.gatherSamples(waveField.convergence.locations));
  };
}

void App::tickConvergence() {
  ConvergenceState& c = waveField.convergence;
  // A video export only suspends the comparison; it goes on from the same field time afterwards.
  if (!c.windowOpen || !c.running || video.exportRunning) return;
  FieldStepper& field = renderer.comparisonField;
  try {
    // Both runs end at the same time, since longestPeriod is set once from the coarse study.
    const double end = kComparisonRunPeriods * c.longestPeriod;
    if (!field.advance(end, c.settings, measurementStepsPerFrame(field, kComparisonStepsPerFrame),
                       convergenceProbeSampler()))
      return;
    if (c.runIndex == 0) {
      // The fine run starts from time 0 on the next frame.
      c.runIndex = 1;
      c.settings.resolution = waveField.comparisonCells[1];
      field.configure(c.project, c.planMin, c.planMax, c.settings);
      field.reset();
      return;
    }
    c.running = false;
    finishConvergence(c);
  } catch (const std::exception& failure) {
    c.running = false;
    c.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
