/*
 * Drives one material chapter through build, preview, capture and movie export, and supplies the
 * walls, layers and settings such chapters are made of. A VolumeSequence gives the first frame,
 * the messages and two callbacks; driveVolumeSequence turns the frame number into a step from 0 to
 * 4 and acts on steps 0, 3 and 4. The fixture callback must leave project and settings ready,
 * since the build follows it at once. The movie flag and the frame hold are shared by all
 * sequences, so one must finish its export before another reaches its own.
 */
#include "app/app.hpp"
#include "app/app_live_field.hpp"
#include "app/app_workspace.hpp"
#include "model/project.hpp"
#include "validation/volume_sequence.hpp"

#include <string>
#include <tuple>
#include <utility>

#include "app/local_volume_state.hpp"
#include "validation/failure_capture.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

FrameHold hold;
// Set at step 3 and cleared at step 4 once the wait ends; while the frame is held it stays true so
// that the next call waits again.
bool movieStarted = false;

std::string named(const VolumeSequence& s, const char* suffix) {
  return std::string(s.topic) + suffix;
}

}  // namespace

void installMaterialFixture(App& app, float x, float y, float frequency) {
  Project project;
  project.primarySource.pos = {x, y};
  project.primarySource.height = 1.0f;
  project.primarySource.frequency = frequency;
  resetProject(app, std::move(project), true);
}

Wall materialWall(const char* id, PlanPoint a, PlanPoint b, float thickness, float height,
                  std::initializer_list<WallLayer> layers) {
  Wall w;
  w.id = id;
  w.a = a;
  w.b = b;
  w.thickness = thickness;
  w.height = height;
  w.layers = layers;
  return w;
}

WallLayer materialLayer(float thickness, float epsilon, float sigma, float debyeDelta,
                        float debyeTauNs, float epsilonX, float epsilonY, float tensorAngle) {
  WallLayer l;
  l.thickness = thickness;
  l.epsilon = epsilon;
  l.sigma = sigma;
  l.debyeDelta = debyeDelta;
  l.debyeTauNs = debyeTauNs;
  l.epsilonX = epsilonX;
  l.epsilonY = epsilonY;
  l.tensorAngle = tensorAngle;
  return l;
}

VolumeStudySettings materialSettings(std::int32_t resolution, float span, float radius) {
  VolumeStudySettings s = volumeSettings(resolution, span, radius, true);
  s.smoothInterfaces = true;
  return s;
}

void setMaterialView(App& app, bool open, float movieEndNs, float contrast) {
  LocalVolumeState& v = app.localVolume;
  // A false argument leaves an open window open; it does not close it.
  if (open) app.local3DOpen = true;
  v.movieSeconds = 1;
  v.movieEndNs = movieEndNs;
  // Zero or a negative contrast keeps the present one.
  if (contrast > 0.0f) v.contrast = contrast;
  v.displayComponent = FieldComponent::ez;
  v.viewYaw = 0.75f;
  v.viewPitch = 0.55f;
}

void installTwoRelaxationWalls(App& app, float secondTauNs) {
  installMaterialFixture(app, 0.0f, 0.0f, 1.5f);
  // The walls differ in id, position and relaxation time alone; both run 1 m to either side of the
  // emitter's axis, at x = -0.05 and x = 0.05.
  for (const auto& [id, x, tau] :
       {std::tuple{"first", -0.05f, 0.05f}, std::tuple{"second", 0.05f, secondTauNs}})
    app.document.project.walls.push_back(
        materialWall(id, {x, -1.0f}, {x, 1.0f}, 0.032f, 2.0f,
                     {materialLayer(0.032f, 4.0f, 0.03f, 1.0f, tau, 0.0f, 0.0f, 0.0f)}));
  // Set after the fixture has replaced the project and before the caller's build, which works from
  // these settings.
  app.volumeSettings = materialSettings(64, 0.2f, 0.005f);
  setMaterialView(app, true, 2.4f, 400.0f);
}

// One filled list is enough: the conductivity, or any single Debye pole. A grid whose poles are
// all present but empty gives false.
bool hasPassiveTensors(const VolumeScene& scene) {
  if (!scene.grid.conductivity.empty()) return true;
  for (const auto& pole : scene.grid.debye)
    if (!pole.empty()) return true;
  return false;
}

bool driveVolumeSequence(App& app, std::int32_t& frame, const VolumeSequence& s) {
  LocalVolumeState& v = app.localVolume;
  const std::int32_t step = frame - s.first;
  if (step < 0 || step > 4) return false;
  if (step == 0) {
    // Both callbacks are called without a null test, so a sequence has to set them.
    s.fixture(app);
    buildLocalVolume(app);
    // The built callback runs only when the volume is ready, so it never inspects the scene of a
    // failed build.
    dumpUiFailure(app, frame, v.ready && s.built(v.scene), s.buildMessage + v.status);
    settleLiveField(app.localVolume);
    // Advances the preview on the build frame, so that a wave is already under way when the frames
    // that follow draw it.
    v.liveStepper.step(s.steps);
  } else if (step == 3) {
    // Comes before the capture and the export, so a diverged field is reported as such and no
    // movie is started from it.
    checkFiniteField(app, frame, v.liveStepper, s.divergence);
    captureValidationImage(app, named(s, "-ui.bmp"));
    // The preview is stopped before the export begins.
    v.playing = false;
    movieStarted = startLocalMovie(app, named(s, "-export.mp4"));
  } else if (step == 4) {
    if (waitForLocalMovie(app, hold, frame, movieStarted, s.exportMessage)) return true;
    movieStarted = false;
  }
  return false;
}

}  // namespace pelk
