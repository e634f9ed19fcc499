// The architectural field chapter, frames 2181 to 2184 of "--ui-test-architectural" and of the
// interface run: the cached direct paths against the CPU model, arrival delays against path
// length, deterministic and animated export frames, which settings change the picture and which
// rebuild the cache, the detail budgets, eight emitters kept apart, and the saved settings.
#include <glm/geometric.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_workspace.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_file.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/export_frame_checks.hpp"
#include "validation/failure_capture.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Renders one example project many times in a single frame through an export job, and after each
// change compares the pixels, the renderer's cache records and its count of cache builds with a
// first baseline. That baseline is the picture, the records and the count taken at 24 ns. The
// helpers receive the job by value, so their edits to the view or project end with them, but the
// renderer is shared and keeps what was last dispatched to it. Later frames only switch to the
// split view, measure it and take screenshots.
constexpr const char* kApartment = "examples/showcase/01-apartment.pelk";
// Records weaker than this are left out of the level comparisons, so the tolerances in dB apply
// only to paths of a useful strength.
constexpr float kWeakestCheckedDbm = -110.0f;

// Gathered for the summary file; cpuChecks and largestDbError also decide whether the comparison
// with the CPU model passes.
struct ArchitecturalFigures {
  std::size_t firstSamples = 0;
  int cpuChecks = 0;
  float largestDbError = 0.0f;
  std::uint32_t veryHighSamples = 0;
  double meanRenderMs = 0.0;
};

// Error in nanoseconds between the arrival stored for the first path and the straight distance
// divided by the speed of light. A cell 3 m from the emitter should hold about 10.007 ns. The
// emitter's height enters the distance, so a cell straight below it still has a delay.
float delayError(const ArchitecturalRecord& record, const Source& emitter) {
  const glm::vec3 from{emitter.pos.x, emitter.pos.y, emitter.height};
  const glm::vec3 to{record.centre[0], record.centre[1], record.centre[2]};
  const float d = glm::length(to - from);
  return std::fabs(record.paths[0].arrivalNs - d / kSpeedOfLightMPerNsF);
}

// A size of zero marks a record without a usable cell. The caller tests the old record only, so a
// level that drops after an edit is still compared and not skipped.
bool checkedRecord(const ArchitecturalRecord& record) {
  return record.size > 0.0f && record.paths[0].levelDbm > kWeakestCheckedDbm;
}

// Only differences between two readings mean anything: an equal count shows that the cache was
// reused, a higher one that it was rebuilt.
std::uint64_t cacheGeneration(App& app) {
  return app.renderer.sceneStatistics.architecturalCacheBuilds;
}

// Worked out from the parameters the renderer holds, so a frame with the new detail must be
// rendered before this is read.
std::uint32_t sampleCount(App& app) {
  return architecturalCellCount(app.renderer.architecturalParameters);
}

// Moves both ends together, 24 giving 24 to 25 ns, so that a later start never passes an end left
// from the previous call.
void setTimeline(VideoExportJob& job, float startNs) {
  job.startNs = startNs;
  job.endNs = startNs + 1.0f;
}

// Steps 3 to 5: the first emitter's cache against the CPU transmission model and path lengths.
void checkFirstCache(App& app, std::int32_t frame, const std::vector<ArchitecturalRecord>& l1,
                     ArchitecturalFigures& figures) {
  dumpUiFailure(app, frame, !l1.empty() && l1.size() <= 2048, "Architectural sample budget");
  const Source& emitter = app.document.project.primarySource;
  // Every 13th record is enough: a full budget of 2048 gives at most 158 CPU traces.
  for (std::size_t i = 0; i < l1.size(); i += 13) {
    const ArchitecturalRecord& r = l1[i];
    if (r.size <= 0.0f || r.paths[0].levelDbm < kWeakestCheckedDbm) continue;
    const float cpu =
        directPathPower(app.document.project, {r.centre[0], r.centre[1]}, r.centre[2]);
    figures.largestDbError = std::max(figures.largestDbError, std::fabs(r.paths[0].levelDbm - cpu));
    dumpUiFailure(app, frame, delayError(r, emitter) < 0.001f,
                  "Architectural arrival delay differs from path distance");
    ++figures.cpuChecks;
  }
  // The minimum count matters because largestDbError starts at 0: if nearly all records were
  // skipped, the error alone would pass without having compared anything.
  dumpUiFailure(app, frame, figures.cpuChecks > 10 && figures.largestDbError < 0.2f,
                "Architectural direct power differs from CPU transmission model");
}

// Steps 6 to 9: the frames animate, stay dark before arrival and follow spacing and opacity.
void checkPicture(App& app, std::int32_t frame, VideoExportJob job,
                  const std::vector<std::uint8_t>& a, std::uint64_t generation) {
  setTimeline(job, 25.0f);
  dumpUiFailure(app, frame, changedCheckPixels(a, renderCheckFrame(app, job)) > 100,
                "Architectural volume is not animated");
  // At 0 ns no path has arrived yet, so the picture with the field shown must equal the one with
  // it hidden, to the last pixel.
  setTimeline(job, 0.0f);
  const std::vector<std::uint8_t> d = renderCheckFrame(app, job);
  job.view.visible = false;
  dumpUiFailure(app, frame, changedCheckPixels(d, renderCheckFrame(app, job)) == 0,
                "Architectural signal appears before arrival");
  job.view.visible = true;
  // Time and visibility go back to those of the baseline, so the spacing, 1.3 against 2.4, is what
  // differs. The unchanged build count shows that spacing is applied while drawing and is not
  // stored in the records.
  setTimeline(job, 24.0f);
  job.view.volumeWaveSpacing = 1.3f;
  const std::vector<std::uint8_t> f = renderCheckFrame(app, job);
  dumpUiFailure(app, frame, changedCheckPixels(a, f) > 100 && cacheGeneration(app) == generation,
                "Visual spacing must animate cached paths");
  job.view.architecturalOpacity = 0.0f;
  dumpUiFailure(app, frame, changedCheckPixels(a, renderCheckFrame(app, job)) > 100,
                "Architectural opacity has no effect");
}

// Steps 10 and 11: a source edit rebuilds the cache with the new power.
void checkSourceEdit(App& app, std::int32_t frame, VideoExportJob job,
                     const std::vector<ArchitecturalRecord>& l1, std::uint64_t generation) {
  job.view = app.viewSettings;
  // A change of power in dB shifts every direct level by the same amount: a record at -60 dBm must
  // read -57 afterwards, within 0.01.
  job.project.primarySource.power += 3.0f;
  // The edit exists only in the job's copy of the project, so it is dispatched to the renderer
  // before the frame is drawn and the records are read back.
  app.renderer.dispatchCoverage(job.project, std::nullopt, false);
  renderCheckFrame(app, job);
  dumpUiFailure(app, frame, cacheGeneration(app) > generation,
                "Source edit retained stale volume cache");
  const std::vector<ArchitecturalRecord> l2 = app.renderer.readArchitecturalRecords(0);
  for (std::size_t i = 0; i < l1.size(); i += 13) {
    if (!checkedRecord(l1[i])) continue;
    // Old and new records are matched by index, which holds because a power edit leaves the cells
    // in place. The size test comes first, so a shorter list fails the check and is not read past
    // its end.
    const bool raised = i < l2.size() &&
                        std::fabs(l2[i].paths[0].levelDbm - l1[i].paths[0].levelDbm - 3.0f) < 0.01f;
    dumpUiFailure(app, frame, raised, "Source power change not applied to volume");
  }
}

// Step 17: every emitter's cache holds the very-high count, its delays from its own position.
void checkEmitterIsolation(App& app, std::int32_t frame, const Project& project,
                           std::uint32_t s3) {
  // The expected count applies to each emitter separately; sharing one budget among them would
  // fail here.
  for (int32_t k = 0; k < kMaxEmitters; ++k) {
    const std::vector<ArchitecturalRecord> records =
        app.renderer.readArchitecturalRecords(k);
    dumpUiFailure(app, frame, records.size() == s3, "Very-high multi-emitter cache capacity");
    int counted = 0;
    for (std::size_t i = 0; i < records.size(); i += 113) {
      if (records[i].size <= 0.0f) continue;
      // The emitters stand at different places, so records written by a neighbour show up as wrong
      // delays: a shift of only 0.1 m changes the arrival by up to 0.33 ns, far above the 0.001
      // allowed.
      dumpUiFailure(app, frame, delayError(records[i], project.emitter(k)) < 0.001f,
                    "Emitter cache overlaps another source");
      ++counted;
    }
    dumpUiFailure(app, frame, counted > 10, "Missing multi-source delay samples");
  }
}

// Compares bytes, with no tolerance, as an untouched cache must be identical. The sizes are
// compared first so that memcmp stays inside both lists.
bool sameRecords(const std::vector<ArchitecturalRecord>& a,
                 const std::vector<ArchitecturalRecord>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(ArchitecturalRecord)) == 0;
}

// Steps 15 to 18: a second, disabled and eight emitters.
void checkEmitters(App& app, std::int32_t frame, VideoExportJob job, std::uint32_t s3) {
  // Refers to the project inside this function's own job, so the added emitters never reach the
  // open document.
  Project& p = job.project;
  Source second = p.primarySource;
  second.id = "architectural-test-source";
  second.pos.x += 1.0f;
  p.extraSources.push_back(second);
  p.emitterView = EmitterView::all;
  // Captures by reference, so each call sees the edits made to the project since the last one. The
  // dispatch comes before the render that fills the records read afterwards.
  const auto dispatchAndRender = [&] {
    app.renderer.dispatchCoverage(p, std::nullopt, false);
    renderCheckFrame(app, job);
  };
  dispatchAndRender();
  dumpUiFailure(app, frame, !app.renderer.readArchitecturalRecords(1).empty(),
                "Second emitter has no volume cache");
  p.extraSources.back().enabled = false;
  dispatchAndRender();
  dumpUiFailure(app, frame, app.renderer.readArchitecturalRecords(1).empty(),
                "Disabled source retained active volume cache");
  p.extraSources.back().enabled = true;
  // The count is read again on each pass, which keeps ids and positions distinct: with two
  // emitters present the first copy becomes volume-budget-2, 0.2 m from the primary source.
  while (p.emitterCount() < kMaxEmitters) {
    const int32_t n = p.emitterCount();
    Source copy = p.primarySource;
    copy.id = fmt::format("volume-budget-{}", n);
    copy.pos.x += 0.1f * float(n);
    p.extraSources.push_back(copy);
  }
  dispatchAndRender();
  const std::vector<ArchitecturalRecord> v0 = app.renderer.readArchitecturalRecords(0);
  checkEmitterIsolation(app, frame, p, s3);
  // A render without a dispatch, as in playback; the records copied before it must survive
  // unchanged.
  renderCheckFrame(app, job);
  dumpUiFailure(app, frame, sameRecords(app.renderer.readArchitecturalRecords(0), v0),
                "Playback overwrote cached paths");
}

// Runs the whole sequence within one frame. The view settings and field time are set before the
// job is made from the application's state, and the order of the checks matters because each
// leaves the renderer in the state the next one starts from.
void runArchitecturalFrame(App& app, std::int32_t frame) {
  resetProject(app, loadProjectFile(kApartment), false);
  app.mainWindow.viewMode = ViewMode::scene;
  app.waveField.fieldPlaying = true;
  // Starts from default settings, so nothing changed by an earlier topic of the interface run
  // affects the pictures.
  app.viewSettings = ViewSettings{};
  app.viewSettings.architecturalVolume = true;
  app.viewSettings.architecturalDetail = 0;
  app.viewSettings.volumeWaveSpacing = 2.4f;
  app.waveField.fieldTime = 24.0f;
  updateField(app);

  ArchitecturalFigures figures;
  VideoExportJob job = checkFrameJob(app, true);
  // Coverage is left out of the pictures, so the pixel counts reflect the volume and not the
  // coverage map.
  job.coverage = false;
  setTimeline(job, 24.0f);
  const std::vector<std::uint8_t> a = renderCheckFrame(app, job);
  const std::uint64_t generation = cacheGeneration(app);
  dumpUiFailure(app, frame, renderCheckFrame(app, job) == a && cacheGeneration(app) == generation,
                "Architectural cache/export not deterministic");
  const std::vector<ArchitecturalRecord> l1 = app.renderer.readArchitecturalRecords(0);
  figures.firstSamples = l1.size();
  checkFirstCache(app, frame, l1, figures);
  checkPicture(app, frame, job, a, generation);
  checkSourceEdit(app, frame, job, l1, generation);

  job.project = app.document.project;
  // The renderer still holds the source raised by 3 dB from the previous check; dispatching the
  // document's project puts the original power back.
  app.renderer.dispatchCoverage(job.project, std::nullopt, false);
  job.view.reflected = false;
  const std::vector<std::uint8_t> h = renderCheckFrame(app, job);
  job.view.reflected = true;
  dumpUiFailure(app, frame, changedCheckPixels(h, renderCheckFrame(app, job)) > 20,
                "Secondary paths absent from architectural volume");

  job.view.architecturalDetail = 2;
  renderCheckFrame(app, job);
  const std::uint32_t s2 = sampleCount(app);
  // Each detail level must give strictly more samples than the one compared before it and stay
  // within its own limit.
  dumpUiFailure(app, frame, l1.size() < s2 && s2 <= 8192, "High-detail sample budget");
  job.view.architecturalDetail = 3;
  renderCheckFrame(app, job);
  const std::uint32_t s3 = sampleCount(app);
  dumpUiFailure(app, frame, s2 < s3 && s3 <= 16384, "Very-high-detail sample budget");
  figures.veryHighSamples = s3;

  // Sixteen frames from 24 to 27.75 ns in steps of 0.25, so the mean covers a moving field and
  // includes reading each picture back.
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 16; ++i) {
    setTimeline(job, 24.0f + 0.25f * float(i));
    renderCheckFrame(app, job);
  }
  figures.meanRenderMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
          .count() /
      16.0;
  setTimeline(job, 24.0f);
  checkEmitters(app, frame, job, s3);

  updateField(app);
  app.viewSettings.architecturalDetail = 3;
  const std::filesystem::path saved = validationPath("architectural-field.pelk");
  saveProjectTo(app, saved);
  // Switched off after saving, so the value found on can only have come from the file. The spacing
  // of 2.4 is still the application's own, as the checks changed it only in the job, and it must
  // return exactly.
  app.viewSettings.architecturalVolume = false;
  openWorkspace(app, saved);
  const ViewSettings& restored = app.viewSettings;
  dumpUiFailure(app, frame,
                restored.architecturalVolume && restored.volumeWaveSpacing == 2.4f &&
                    restored.architecturalDetail == 3,
                "Architectural settings not restored");
  // Sets up the 3D view at 24 ns for the screenshot taken after frame 2182.
  app.waveField.fieldPlaying = true;
  app.waveField.fieldTime = 24.0f;
  app.mainWindow.viewMode = ViewMode::scene;
  writeSummaryFile(
      "architectural-field.txt",
      fmt::format("PASS: GPU path strength/delay parity, arrival gate, animation, reflection, "
                  "cache reuse/invalidation, export and persistence. Samples {}, CPU checks {}, "
                  "maximum dB error {:g}, very-high samples {}, eight-emitter isolation passed, "
                  "very-high 640x360 render/readback ms {:g}.\n",
                  figures.firstSamples, figures.cpuChecks, figures.largestDbError,
                  figures.veryHighSamples, figures.meanRenderMs));
}

}  // namespace

// The switch to the split view and its measurement are a frame apart, so the layout has been drawn
// once in between. On a display 1280 wide the 3D part must be at least 101 and less than 640.
void driveArchitecturalChapter(App& app, std::int32_t frame) {
  if (frame == 2181) runArchitecturalFrame(app, frame);
  if (frame == 2183) app.mainWindow.viewMode = ViewMode::split;
  if (frame == 2184) {
    const float displayWidth = ImGui::GetIO().DisplaySize.x;
    dumpUiFailure(app, frame,
                  sampleCount(app) != 0 && app.sceneView.sceneViewportSize.x >= 101.0f &&
                      app.sceneView.sceneViewportSize.x < displayWidth * 0.5f,
                  "Split view lost its architectural 3D viewport");
  }
}

void captureArchitecturalFrame(App& app, std::int32_t frame) {
  // The 3D view as frame 2182 drew it, and the split view once it is drawn.
  if (frame == 2182) captureScreenshot(app.renderer, validationPath("architectural-field.bmp"));
  if (frame == 2184) captureScreenshot(app.renderer, validationPath("architectural-field-split.bmp"));
}

void architecturalStep(App& app, const StartupOptions&, std::int32_t& frame) {
  // The topic starts at 2180, a frame of the interface run only.
  if (frame != 2180) driveArchitecturalChapter(app, frame);
}

void architecturalAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  captureArchitecturalFrame(app, frame);
}

}  // namespace pelk
