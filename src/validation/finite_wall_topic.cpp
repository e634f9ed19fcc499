// "--ui-test-finite-wall", frames 1480 to 1488: the wave experiment "Around a finite wall (local
// 3D)" builds a resolved local volume whose field stays finite for 6 ns, writes its front and
// back views and a movie, and its project file reopens with its one wall.
#include <exception>

#include "app/app.hpp"
#include "app/app_lessons.hpp"
#include "app/local_volume_state.hpp"
#include "files/project_file.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/coupled_field_topics.hpp"
#include "validation/coupled_study_steps.hpp"
#include "validation/failure_capture.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "validation/volume_topic_fixtures.hpp"

namespace pelk {
namespace {

constexpr double kPreviewNs = 6.0;
constexpr uint32_t kPreviewBatch = 64;
constexpr const char* kProjectName = "finite-wall-example.pelk";

FrameHold finiteHold;

// The walls of the saved example as the file reads back; none when it does not read.
std::size_t reopenedWalls() {
  try {
    return loadProjectFile(validationPath(kProjectName)).walls.size();
  } catch (const std::exception&) {
    return 0;
  }
}

void finiteWallFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1480:
      loadExperiment(app, 6);
      break;
    case 1481: {
      if (holdWhileBuilding(app, finiteHold, frame)) return;
      dumpUiFailure(app, frame, v.ready, "Finite wall example failed: " + v.status);
      const VolumeScene& s = v.scene;
      dumpUiFailure(app, frame,
                    s.wavelengthResolved && s.emitterResolved && s.thinStructures.resolved(),
                    "Finite wall example lost its sampling guards");
      v.playing = false;
      saveProjectFile(app.document.project, validationPath(kProjectName), std::string());
      break;
    }
    case 1482:
      if (holdWhile(finiteHold, frame, liveFieldTimeNs(app) < kPreviewNs, "The 6 ns preview")) {
        stepLiveField(app, kPreviewBatch);
        return;
      }
      checkFiniteField(app, frame, v.liveStepper, "Finite wall preview diverged");
      v.scrollToTop = true;
      break;
    case 1483:
      captureScreenshot(app.renderer, validationPath("finite-wall-front-ui.bmp"));
      v.viewYaw = -0.9f;
      v.viewPitch = 0.65f;
      break;
    case 1485:
      captureScreenshot(app.renderer, validationPath("finite-wall-back-ui.bmp"));
      beginLocalMovie(app, "finite-wall-example.mp4", 1, 6.0f);
      break;
    case 1486:
      if (holdWhile(finiteHold, frame, localMovieRunning(app), "The finite wall movie")) return;
      dumpUiFailure(app, frame, localMovieDone(app), "Finite wall movie failed");
      dumpUiFailure(app, frame, reopenedWalls() == 1, "Finite wall project reload failed");
      break;
    default: break;
  }
}

}  // namespace

void finiteWallStep(App& app, const StartupOptions&, std::int32_t& frame) {
  finiteWallFrame(app, frame);
}

void finiteWallAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1488)
    printSummaryLine("PASS: finite wall: resolved local volume, field finite for 6 ns, front "
                     "and back views, movie, project reopened with one wall.\n");
}

}  // namespace pelk
