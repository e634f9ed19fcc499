// The local volume's movie: a stepper of its own starts from a cleared field and is stepped, a
// bounded batch per interface frame, to the time of each movie frame, which is then drawn with
// the view held at the start and handed to the encoder.
#include "app/app_volume_export.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_live_field.hpp"
#include "app/error_report.hpp"
#include "app/volume_movie_job.hpp"
#include "export/volume_movie.hpp"
#include "studies/feedback_study.hpp"

namespace pelk {
namespace {

// Runs the export as a resumable job whose state sits in LocalVolumeState. beginVolumeExport
// copies the grid, view, time step and end time into the movie's own fields and raises
// `exporting`; tickVolumeExport then works towards the next frame on every call until the encoder
// reports a final state. Progress is derived on each tick from the encoder's submitted frame count
// and the stepper's step count, so a tick may stop between two frames. Begin throws its errors,
// while a tick turns them into `status`.
constexpr const char* kExportRefused =
    "Finish other measurements or exports before exporting this study.";
constexpr const char* kExporting =
    "Exporting the frozen local volume from a cleared field. Camera and display settings are "
    "held.";
constexpr const char* kSubmissionFailed = "Volume video frame submission failed";
constexpr const char* kSaved = "Local 3D MP4 saved.";
constexpr const char* kCancelled = "Export cancelled. Destination preserved.";

}  // namespace

void beginVolumeExport(App& app, const std::filesystem::path& destination) {
  LocalVolumeState& v = app.localVolume;
  if (!v.ready || anyStudyRunning(app) || exchangeBusy(app))
    throw std::runtime_error(kExportRefused);
  settleLiveField(app.localVolume);  // the movie's steps take the engine's workers for themselves
  const VideoExportSettings settings = volumeMovieSettings(v.movieSeconds, v.movieEndNs);
  v.exportStepper.attach(app.renderer.context, app.renderer.computeEngine);
  // The received wave takes precedence over the feedback preview, and that over the plain scene.
  // The field view chosen below follows the same order; if the two differed, the movie would draw
  // one grid in the representation meant for another.
  if (v.receiving.incomingWaveView)
    v.exportStepper.configure(v.receiving.receiveGrid);
  else if (v.feedbackStudy.preview)
    v.exportStepper.configure(v.feedbackStudy.study->feedbackGrid);
  else
    v.exportStepper.configure(volumeSceneGrid(v.scene));
  if (v.receiving.incomingWaveView)
    v.movieFieldView = v.receiving.incomingRepresentation;
  else
    v.movieFieldView = v.feedbackStudy.preview ? VolumeFieldView::total : VolumeFieldView::stored;
  v.movie->settings = settings;
  v.movieView = {v.viewYaw, v.viewPitch,
                 v.receiving.incomingWaveView ? v.receiving.incomingContrast : v.contrast,
                 v.displayComponent};
  v.movieTimeStep = double(v.scene.grid.dt);
  v.movieEnd = double(v.movieEndNs);
  // The flags change after the encoder has started, so a throw from start leaves `exporting` false
  // and the tick idle.
  v.movie->video.start(destination, settings);
  v.exporting = true;
  v.playing = false;
  v.status = kExporting;
}

void tickVolumeExport(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!v.exporting) return;
  try {
    const VideoExportStatus before = v.movie->video.status();
    // While the encoder takes no frame nothing is stepped, but the final state is still checked
    // below.
    if (v.movie->video.canAcceptFrame()) {
      VolumeStepper& stepper = v.exportStepper;
      const int32_t count = v.movie->settings.frameCount;
      const int64_t target =
          volumeMovieFrameStep(before.submittedFrames, count, v.movieEnd, v.movieTimeStep);
      // The stepper's own grid may step differently; both counts are in the held time step.
      const int64_t current =
          std::llrint(double(stepper.stepCount) * double(stepper.grid.dt) / v.movieTimeStep);
      const int64_t need = target - current;
      const int64_t budget = volumeMovieStepBudget(int64_t(volumeCellCount(v.scene.grid)));
      // With a need of 1000 and a budget of 300, this tick steps 300 and draws nothing. The test
      // below uses the need from before the step, so a frame is drawn in the tick whose batch
      // covers the rest, or at once when the need is zero.
      if (need > 0) stepper.step(uint32_t(std::min(need, budget)));
      if (need <= budget) {
        const VolumeMovieView& view = v.movieView;
        stepper.render(v.movie->settings.width, v.movie->settings.height, view.yaw, view.pitch,
                   view.contrast, int32_t(view.component), v.movieFieldView, nullptr);
        if (!v.movie->video.submitFrame(stepper.imageBgra()))
          throw std::runtime_error(kSubmissionFailed);
      }
    }
    const VideoExportStatus after = v.movie->video.status();
    if (videoExportFinal(after.state)) {
      v.movie->video.join();
      v.exporting = false;
      v.status = after.state == VideoExportState::Done        ? kSaved
                 : after.state == VideoExportState::Cancelled ? kCancelled
                                                              : after.message;
    }
  } catch (const std::exception& failure) {
    // Cancel comes before join, so that join waits for an encoder already told to stop.
    v.movie->video.cancel();
    v.movie->video.join();
    v.exporting = false;
    v.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
