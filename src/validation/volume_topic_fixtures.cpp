/*
 * Sets up the project pieces and study settings that the local-volume checks run on, and takes the
 * App through a build, live steps and a movie export. All state lives in the App passed in;
 * nothing is kept here between calls. Settings are written first, the build is started and waited
 * for, and only then is the live field stepped or read. A movie is begun once, then held frame by
 * frame until its export ends, and its final state is checked after that.
 */
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_export.hpp"
#include "validation/volume_topic_fixtures.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "app/app.hpp"
#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_settings.hpp"
#include "app/volume_movie_job.hpp"
#include "render/renderer.hpp"
#include "validation/failure_capture.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

constexpr double kBuildLimitSeconds = 240.0;

}  // namespace

WallLayer plainLayer(float thickness, float epsilon, float sigma, float debyeDelta,
                     float debyeTauNs) {
  WallLayer layer;
  layer.thickness = thickness;
  layer.epsilon = epsilon;
  layer.sigma = sigma;
  layer.debyeDelta = debyeDelta;
  layer.debyeTauNs = debyeTauNs;
  return layer;
}

Wall fixtureWall(std::string id, PlanPoint a, PlanPoint b, float thickness, float height,
                 int32_t material, std::vector<WallLayer> layers) {
  Wall wall;
  wall.id = std::move(id);
  wall.a = a;
  wall.b = b;
  wall.thickness = thickness;
  wall.height = height;
  wall.material = material;
  wall.layers = std::move(layers);
  return wall;
}

void useDefaultProject(App& app) {
  discardEdit(app.document);
  app.document.project = Project{};
}

void placeEmitter(App& app, PlanPoint at, float height, float frequencyGHz) {
  Source& emitter = app.document.project.primarySource;
  emitter.pos = at;
  emitter.height = height;
  emitter.frequency = frequencyGHz;
}

void writeStudySettings(App& app, int32_t resolution, float span, float radius, bool cpml) {
  // Starts from a fresh record and replaces the App's whole, so no switch left by an earlier
  // chapter survives.
  VolumeStudySettings settings;
  settings.resolution = resolution;
  settings.span = span;
  settings.radius = radius;
  settings.currentMoment = 1e-6f;
  settings.cpml = cpml;
  app.volumeSettings = settings;
}

void stop2DField(App& app) {
  app.viewSettings.field = false;
  app.waveField.fieldPlaying = false;
}

void buildVolumeNow(App& app) {
  beginVolumeStudy(app);
  finishVolumeBuild(app);
}

void finishVolumeBuild(App& app) {
  LocalVolumeState& v = app.localVolume;
  // A build that did not start, or has already ended, leaves nothing to wait for, so
  // buildVolumeNow can call this unconditionally.
  if (!v.constructing) return;
  waitForVolumeInstall(app, kBuildLimitSeconds, "The local volume build");
}

void stepLiveField(App& app, uint32_t steps) {
  settleLiveField(app.localVolume);
  app.localVolume.liveStepper.step(steps);
}

double liveFieldTimeNs(App& app) {
  const VolumeStepper& gpu = app.localVolume.liveStepper;
  return volumeTime(gpu.stepCount, gpu.grid.dt);
}

bool liveFieldFinite(App& app) {
  settleLiveField(app.localVolume);
  // Stops at the first NaN or infinite component; an empty read counts as finite.
  for (const VolumeValue& value : app.localVolume.liveStepper.read())
    for (float component : sumVolumeValuePair(value))
      if (!std::isfinite(component)) return false;
  return true;
}

bool fieldScalarStateCleared(App& app) {
  // NaN compares unequal to zero, so a NaN cell also counts as not cleared.
  for (const glm::vec2& cell : app.renderer.field.readScalarState())
    if (cell.x != 0.0f || cell.y != 0.0f) return false;
  return true;
}

bool beginLocalMovie(App& app, std::string_view name, int32_t seconds, float endNs) {
  LocalVolumeState& v = app.localVolume;
  // Playback and the movie's length and end are set before the export begins, so it starts from
  // these values.
  v.playing = false;
  v.movieSeconds = seconds;
  v.movieEndNs = endNs;
  beginVolumeExport(app, validationPath(name));
  return true;
}

bool localMovieRunning(App& app) { return app.localVolume.exporting; }

bool localMovieDone(App& app) {
  // Reads through `movie` without a test, so it must exist; holdLocalMovie asks only once the
  // export has stopped running.
  return app.localVolume.movie->video.status().state == VideoExportState::Done;
}

bool holdLocalMovie(App& app, FrameHold& hold, int32_t& frame, std::string_view failed) {
  if (holdFrame(hold, frame, localMovieRunning(app), kDefaultHoldLimitSeconds,
                "The local movie did not finish"))
    return true;
  dumpUiFailure(app, frame, localMovieDone(app), failed);
  return false;
}

bool contains(std::string_view text, std::string_view part) {
  // An empty `part` is found in every text.
  return text.find(part) != std::string_view::npos;
}

}  // namespace pelk
