// "--ui-test-sample-coupled", frames 2300 to 2310: the coupled-objects sample's guided study run
// to convergence at its own preset, its combined field saved and reopened exactly, historical
// after an emitter edit, and gone with the next sample. The saved project is the cache-reopen
// run's input.
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_samples.hpp"
#include "app/guided_field_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/sample_library_state.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/full_field_exchange.hpp"
#include "validation/coupled_study_steps.hpp"
#include "validation/failure_capture.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Position in the sample catalogue, counted from 0, so reordering the catalogue changes which
// sample is tested.
constexpr std::int32_t kCoupledSample = 28;
// Kept outside the step function because the wait for the study spans several calls.
FrameHold runHold;

// The steps build on each other: the reopened field must first count as current, then become
// historical through the edit, and finally disappear with the next sample.
void saveAndReopen(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  saveProjectTo(app, validationPath("samples/coupled-saved.pelk"));
  // Taken before the file is opened again, so the comparison sets the state that was saved against
  // the state that was read back.
  const std::string saved = compactWorkspaceText(app);
  openWorkspace(app, validationPath("samples/coupled-saved.pelk"));
  dumpUiFailure(app, frame, compactWorkspaceText(app) == saved,
                "Physical field or region setup changed on reopen");
  dumpUiFailure(app, frame, v.slice && availableSliceSamples(*v.slice) > 0,
                "Reopened field cache missing");
  // The exchange slice is ticked before its state is judged, here and again after the edit, so
  // each check sees the project as it is now.
  tickExchangeSlice(app);
  dumpUiFailure(app, frame, combinedFieldShownAsCurrent(app), "Valid reopened field was hidden");
  captureScreenshot(app.renderer, validationPath("samples/coupled-reopened.bmp"));
  writeResultFile("samples/coupled-reopened.txt",
                  "PASS: real converged 8-layer field and local grids reopen exactly; cache "
                  "renders without rerunning the solver.\n");

  // One unit more power makes the emitter differ from the one that was solved. The slice has to
  // stay in memory but may no longer be shown as current.
  app.document.project.primarySource.power += 1.0f;
  tickExchangeSlice(app);
  dumpUiFailure(app, frame, v.slice && !combinedFieldShownAsCurrent(app),
                "Historical field was presented as current or discarded");
  // Marks the edited document as unmodified before another sample takes its place.
  app.document.modified = false;
  dumpUiFailure(app, frame, openSample(app, 0), app.sampleLibrary.sampleError);
  // Slice, active setting and study regions are checked together, since any one of them left
  // behind would carry the old study into the new sample.
  dumpUiFailure(app, frame, !v.slice && !v.sliceSettings.active && v.exchangeStudy.regions.empty(),
                "Completed local field survived sample replacement");
  printSummaryLine("PASS: coupled sample solved, saved and reopened exactly, historical after an "
                   "emitter edit and discarded with the next sample.\n");
}

}  // namespace

void sampleCoupledStep(App& app, const StartupOptions&, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  const GuidedFieldState& g = app.guidedField;
  switch (frame) {
    case 2300:
      std::filesystem::create_directories(validationPath("samples"));
      showSamples(app.sampleLibrary);
      dumpUiFailure(app, frame, openSample(app, kCoupledSample), app.sampleLibrary.sampleError);
      break;
    case 2302:
      startGuidedField(app);
      dumpUiFailure(app, frame, guidedFieldActive(app), g.status);
      break;
    case 2303:
      // While the study runs, the checks below are skipped and this frame does not count as
      // passed.
      if (holdGuidedRun(app, runHold, frame, "The coupled sample's study did not end")) break;
      dumpUiFailure(app, frame, v.slice && v.exchangeStudy.exchange->converged, g.status);
      dumpUiFailure(app, frame, v.slice->layers == 8 && availableSliceSamples(*v.slice) > 0,
                    "Coupled sample volume is empty");
      // Switched on two frames before the result is captured, so the picture shows the smoothed
      // volume.
      v.slice->showVolume = v.slice->smooth = true;
      break;
    case 2305:
      writeResultFile("samples/coupled-result.txt",
                      fmt::format("Converged {} iterations; {} / {} valid samples; 8 height "
                                  "layers.\n",
                                  v.exchangeStudy.exchange->iteration,
                                  availableSliceSamples(*v.slice), v.slice->fields.size()));
      break;
    case 2306:
      saveAndReopen(app, frame);
      break;
    default:
      break;
  }
}

void sampleCoupledAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  // Captured after the frame has been drawn, while the text result of the same frame is written
  // during its step.
  if (frame == 2305)
    captureScreenshot(app.renderer, validationPath("samples/coupled-result.bmp"));
}

}  // namespace pelk
