/*
 * Builds, paces and checks local volume studies for the validation chapters, mostly through the
 * state in app.localVolume. A chapter installs a fixture and settings, then buildLocalVolume
 * starts the construction and blocks until waitForVolumeInstall has polled it into place. Long
 * measurements do not block: holdWhile keeps the same frame number until they end, while
 * paceStudyFrame slows the held frames. Failures go through dumpUiFailure with the message the
 * caller supplies, so the chapter's own wording reaches the report.
 */
#include "app/app_edit.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_export.hpp"
#include "app/app_workspace.hpp"
#include "validation/volume_chapter_steps.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/volume_construction.hpp"
#include "app/volume_movie_job.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "studies/full_field_exchange.hpp"
#include "validation/failure_capture.hpp"

namespace pelk {
namespace {

// Handed to waitForVolumeInstall, which applies it to the scene and again to the live field, not
// to their sum.
constexpr double kBuildLimitSeconds = 300.0;
// One refresh at about 60 Hz, in whole microseconds.
constexpr auto kDisplayRefresh = std::chrono::microseconds(16667);

}  // namespace

void installVolumeFixture(App& app, float height) {
  Project project;
  project.primarySource.pos = {0.0f, 0.0f};
  project.primarySource.height = height;
  // The project is moved into the app, so references to elements of the earlier project must not
  // be used after this call.
  resetProject(app, std::move(project), true);
}

VolumeStudySettings baseVolumeSettings() {
  VolumeStudySettings s;
  s.resolution = 64;
  s.span = 0.2f;
  s.radius = 0.005f;
  s.currentMoment = 1e-6f;
  return s;
}

VolumeStudySettings volumeSettings(int32_t resolution, float span, float radius, bool cpml) {
  VolumeStudySettings s = baseVolumeSettings();
  s.resolution = resolution;
  s.span = span;
  s.radius = radius;
  s.cpml = cpml;
  return s;
}

void buildLocalVolume(App& app) {
  changed(app);
  beginVolumeStudy(app);
  LocalVolumeState& v = app.localVolume;
  // With no construction under way there is nothing to wait for. The function returns quietly, and
  // callers find out from the ready flag and the status text.
  if (!v.constructing) return;
  waitForVolumeInstall(app, kBuildLimitSeconds, "The local volume build");
}

bool holdWhile(FrameHold& hold, std::int32_t& frame, bool waiting, std::string_view what) {
  return holdFrame(hold, frame, waiting, kDefaultHoldLimitSeconds,
                   fmt::format("{} did not finish", what));
}

// The study batch and the exchange are dereferenced without a test, so both must exist before a
// held frame calls this.
void paceStudyFrame(App& app) {
  const LocalVolumeState& v = app.localVolume;
  const StudyBatch& batch = *v.studyBatch;
  const FullFieldExchange& x = *v.exchangeStudy.exchange;
  // A batch that is busy but already finished does not count, so the frame that collects its
  // result is not delayed. A valid future means that the exchange still has work to collect.
  const bool stepping = (batch.runner.busy() && !batch.runner.finished()) ||
                        x.pendingStart.valid() || x.pendingFit.valid() || x.pendingRegion.valid();
  if (stepping) std::this_thread::sleep_for(kDisplayRefresh);
}

std::string checkStudyBatches(App& app, std::int32_t frame, std::string_view what) {
  const StudyBatchTally& tally = app.localVolume.studyBatch->tally;
  const bool offFrame = computesOffFrame(app.renderer.computeEngine);
  // On an engine that computes within the frame the condition holds whatever the tally says;
  // otherwise at least one batch and one step must have been counted.
  dumpUiFailure(app, frame, !offFrame || (tally.batches > 0 && tally.steps > 0),
                fmt::format("{} did not step off the frame", what));
  const std::string line =
      fmt::format("{} stepped off the frame in {} batches of {} ticks, {} steps in {:.1f} s", what,
                  tally.batches, tally.ticks, tally.steps, tally.seconds);
  printSummaryLine(line);
  return line;
}

// Works in two stages: the scene is awaited and polled in, then the polls go on until
// preparingLiveField clears. The construction must exist, which buildLocalVolume ensures by
// testing the constructing flag first.
void waitForVolumeInstall(App& app, double limitSeconds, std::string_view what) {
  LocalVolumeState& v = app.localVolume;
  waitForResult(v.construction->scene, limitSeconds, what);
  pollVolumeConstruction(app);
  const double limit = holdLimitFor(limitSeconds);
  // The second stage has its own clock, so time spent waiting for the scene does not shorten it.
  const auto start = std::chrono::steady_clock::now();
  while (v.preparingLiveField) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit)
      failUnfinished(what, limit);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flag is rechecked after each poll, because polling is what carries a finished
    // preparation into the app's state.
    pollVolumeConstruction(app);
  }
}

double checkFiniteField(App& app, std::int32_t frame, const VolumeStepper& field,
                        std::string_view message) {
  // Settled before the read, so the values inspected are those of a field at rest.
  settleLiveField(app.localVolume);
  double largest = 0.0;
  for (const VolumeValue& value : field.read()) {
    const std::array<float, 3> e = sumVolumeValuePair(value);
    for (const float component : e)
      if (!std::isfinite(component)) dumpUiFailure(app, frame, false, message);
    // std::max would keep the old value when given a NaN, so the finite test above cannot be left
    // to the maximum. An empty field returns 0, which callers can use to detect that nothing was
    // emitted.
    largest = std::max(largest, std::hypot(double(e[0]), double(e[1]), double(e[2])));
  }
  return largest;
}

bool startLocalMovie(App& app, std::string_view name) {
  beginVolumeExport(app, validationPath(name));
  return true;
}

bool waitForLocalMovie(App& app, FrameHold& hold, std::int32_t& frame, bool started,
                       std::string_view message) {
  // A true result means that the movie is still being written and the caller must return without
  // moving on. False means either that no movie was started or that the wait is over and the final
  // state has been checked.
  if (!started) return false;
  LocalVolumeState& v = app.localVolume;
  if (holdWhile(hold, frame, v.exporting, "The local movie")) return true;
  dumpUiFailure(app, frame, v.movie->video.status().state == VideoExportState::Done, message);
  return false;
}

}  // namespace pelk
