// The App around the local volume's accuracy studies: the grid comparison of the radiation
// result and the pulse comparison of the boundaries, under the study protocol, and the save of
// the pulse report.
#include "app/app_volume_accuracy.hpp"

#include <algorithm>
#include <exception>
#include <source_location>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_figures.hpp"
#include "solver/pulse_comparison_report.hpp"

namespace pelk {
namespace {

// Upper limit given to stepsPerFrame by both studies, whatever the size of the grid.
constexpr uint32_t kStudyStepLimit = 32;
// The most steps of one tick of the pulse comparison's batch.
constexpr uint32_t kPulseTickLimit = 128;
// Where the settings that the pulse comparison needs are changed.
constexpr const char* kWhereFinitePulse =
    "Give each emitter in the volume a finite pulse: in the Waves tab choose the wave display "
    "Continuous field, then in Field settings select the emitter and set Emitter pulse cycles "
    "above 0; then rebuild the local volume.";
constexpr const char* kWhereFiniteFeed =
    "Switch off Finite PEC dipole antennas under Study setup, then rebuild the local volume.";

}  // namespace

// Starts the grid comparison, either at two resolutions or, with fartherBoundary, at one cell
// spacing and a farther absorber. A failed begin ends up in the status text and does not reach the
// caller.
void beginVolumeAccuracy(App& app, bool fartherBoundary) {
  LocalVolumeState& v = app.localVolume;
  VolumeAccuracyState& a = v.accuracy;
  // The study protocol: a begin that may not run now does nothing and says nothing.
  if (!v.ready || localVolumeStudyRunning(app)) return;
  v.playing = false;
  a.openAccuracy = a.scrollToAccuracy = true;
  try {
    // The comparison gets the project and settings the volume was built from, not the document's
    // current project, so edits made since the build do not enter it.
    a.gridComparison.begin(app.renderer.context, app.renderer.computeEngine, v.sceneProject,
                           v.builtSettings, v.scene.grid.sources, fartherBoundary);
    a.accuracyStatus =
        fartherBoundary
            ? "Comparing identical cell spacing with a farther absorber; both fields must settle."
            : "Comparing the frozen scene at two resolutions; both radiation fields must settle.";
  } catch (const std::exception& failure) {
    a.accuracyStatus = reportError(failure.what(), std::source_location::current());
  }
}

// Advances the comparison by one frame. Depending on the stepper, the steps run in a batch across
// several frames or directly inside this call; the completion text is set once, on the tick that
// completes it.
void tickVolumeAccuracy(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  VolumeAccuracyState& a = v.accuracy;
  GridComparison& g = a.gridComparison;
  if (!g.running) return;
  try {
    const uint32_t frameSteps = stepsPerFrame(volumeCellCount(v.scene.grid), kStudyStepLimit);
    if (stepsOffFrame(g.measurement.stepper)) {
      // The run's steps go in batches; the comparison between and after the runs here.
      StudyBatchWork work = measurementWork(g.measurement);
      // Replaces the batch's own figures with the progress of the whole comparison, since the
      // measurement covers just the run in hand.
      work.figures = [&g] { return StudyFigures{g.progress()}; };
      try {
        // False means the batch has nothing to hand back yet, so this frame ends here and a later
        // tick asks again.
        if (!advanceStudyBatch(*v.studyBatch, std::move(work), kStudyBatchSeconds)) return;
      } catch (...) {
        // Stops the comparison before the error travels on to the outer catch, which only writes
        // the status. Without this the comparison would be left running on a failed batch.
        g.stop();
        throw;
      }
      // Only when the measurement has finished does the comparison get its own tick, which lets it
      // take the result and move on.
      if (g.measurement.running) return;
      g.tick(1);
    } else {
      g.tick(frameSteps);
    }
    // The end of a tick is not the end of the study: there are two runs, and the text below
    // belongs after both.
    if (!g.complete) return;
    a.accuracyStatus =
        "Comparison complete. Differences include geometry and boundary discretization; they "
        "are not a guaranteed error bound.";
    a.scrollToAccuracy = true;
  } catch (const std::exception& failure) {
    // The comparison has stopped itself.
    a.accuracyStatus = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumeAccuracy(LocalVolumeState& localVolume) {
  VolumeAccuracyState& a = localVolume.accuracy;
  // The batch is settled first because its work refers to the measurement inside the comparison
  // that the next line stops.
  settleStudyBatch(*localVolume.studyBatch);
  a.gridComparison.stop();
  a.accuracyStatus = "Grid comparison cancelled; no accuracy result is available.";
}

// Entries come in pairs, the refusal and then the place to change the setting, so both must be
// pushed together. A volume that lacks both conditions yields four entries.
std::vector<std::string> pulseComparisonNeeds(const LocalVolumeState& localVolume) {
  const LocalVolumeState& v = localVolume;
  std::vector<std::string> needs;
  if (v.builtSettings.finiteDipoles) {
    needs.push_back("Finite-feed pulse domain comparison is not yet supported.");
    needs.push_back(kWhereFiniteFeed);
  }
  const std::vector<VolumeSource>& sources = v.scene.grid.sources;
  // Written as a negated comparison so that zero, negative and NaN cycles all count as not finite.
  // A volume without sources passes this test, since any_of over an empty list is false.
  if (std::any_of(sources.begin(), sources.end(),
                  [](const VolumeSource& s) { return !(s.pulseCycles > 0.0f); })) {
    needs.push_back("Every included source must have a finite pulse.");
    needs.push_back(kWhereFinitePulse);
  }
  return needs;
}

void beginVolumeTransient(App& app) {
  LocalVolumeState& v = app.localVolume;
  VolumeAccuracyState& a = v.accuracy;
  if (!v.ready || localVolumeStudyRunning(app)) return;
  v.playing = false;
  a.openPulse = a.scrollToPulse = true;
  // Cleared before the attempt, so a begin that fails does not leave an earlier result marked as
  // available.
  a.pulseResult = false;
  try {
    a.pulseComparison.begin(app.renderer.context, app.renderer.computeEngine, v.sceneProject,
                            v.builtSettings, double(a.pulseObservation), v.scene.grid.sources,
                            a.pulseKind);
    a.pulseStatus = "Comparing the frozen pulse study with the selected parameter varied "
                    "independently.";
  } catch (const std::exception& failure) {
    a.pulseStatus = reportError(failure.what(), std::source_location::current());
  }
}

StudyFigures pulseFigures(const PulseComparison& comparison) {
  return {comparison.progress(), double(comparison.clippedEntities.size())};
}

// The three callbacks hold the comparison by reference. It must therefore stay in place until the
// batch has been settled, which is why cancelVolumeTransient settles the batch before it touches
// the comparison.
StudyBatchWork pulseWork(PulseComparison& comparison) {
  return {&comparison, kPulseTickLimit, [&comparison](uint32_t budget) { comparison.tick(budget); },
          [&comparison] { return comparison.running; },
          [&comparison] { return pulseFigures(comparison); }};
}

bool volumeTransientRunning(const LocalVolumeState& localVolume) {
  const PulseComparison& p = localVolume.accuracy.pulseComparison;
  // The order matters: while the batch holds the comparison, the short circuit keeps this from
  // reading its running flag.
  return studyBatchHolds(*localVolume.studyBatch, &p) || p.running;
}

StudyFigures volumeTransientFigures(const LocalVolumeState& localVolume) {
  const PulseComparison& p = localVolume.accuracy.pulseComparison;
  // The figures are passed as a callback and not computed here, so studyFigures decides whether
  // the comparison itself is read.
  return studyFigures(*localVolume.studyBatch, &p, [&p] { return pulseFigures(p); });
}

void tickVolumeTransient(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  VolumeAccuracyState& a = v.accuracy;
  PulseComparison& p = a.pulseComparison;
  // Asks the batch as well as the comparison, so work still held by the batch is collected even if
  // the comparison's own flag is already down.
  if (!volumeTransientRunning(v)) return;
  try {
    // The same work description serves both ways of stepping; stepStudy gets the stepper, the
    // per-frame step count and the batch time. False ends this frame without a look at the result.
    if (!stepStudy(*v.studyBatch, &p.stepper, pulseWork(p),
                   stepsPerFrame(volumeCellCount(v.scene.grid), kStudyStepLimit), kStudyBatchSeconds))
      return;
    if (!p.complete) return;
    a.pulseStatus = "Comparison complete. Results describe the selected probes and time windows, "
                    "not certified errors.";
    // Only a completed comparison sets this flag; begin and cancel both clear it.
    a.pulseResult = a.scrollToPulse = true;
  } catch (const std::exception& failure) {
    a.pulseStatus = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumeTransient(LocalVolumeState& localVolume) {
  VolumeAccuracyState& a = localVolume.accuracy;
  settleStudyBatch(*localVolume.studyBatch);
  a.pulseComparison.cancel();
  a.pulseResult = false;
  a.pulseStatus = "Pulse comparison cancelled; no result is available.";
}

void saveVolumeTransientReport(LocalVolumeState& localVolume, const std::filesystem::path& path) {
  VolumeAccuracyState& a = localVolume.accuracy;
  // A failed write throws past the next line, so the status claims a saved report only when there
  // is one.
  reportJson(a.pulseComparison, path);
  a.pulseStatus = "Pulse comparison report saved.";
}

}  // namespace pelk
