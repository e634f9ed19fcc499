// The soak of the session-reliability run: cycles over the sixty showcase scenes, each an edit,
// undo, redo and reload, the progressive map with its pause, rebuild and staleness, frames, and
// at intervals the local field and a video export; each ends with a project replacement that
// must release every project resource, and the process figures measured after it.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_export.hpp"
#include "app/app_live_field.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_radio_probe.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "export/video_exporter.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/renderer.hpp"
#include "solver/volume_stepper.hpp"
#include "ui/floating_windows.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/session_reliability.hpp"
#include "validation/upgrade_checks.hpp"
#include "validation/validation_run.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Used three ways: the number of files that must be found, the modulus that picks a cycle's scene,
// and the least number of cycles in a run.
constexpr std::size_t kSceneCount = 60;
// Two passes over the sixty scenes. 120 is also a multiple of every interval used below (2, 3, 4,
// 5, 6, 8, 10, 20, 30 and 60), so each round does the same work and their floors can be compared.
// A length that breaks this would let a change of workload look like growth.
constexpr std::uint64_t kRoundCycles = 120;
// Applied to private memory and to GPU usage separately, not to their sum.
constexpr std::uint64_t kFootprintBudget = 2147483647;  // 2 GiB
// The growth allowances are measured from one fixed reference round, not from the round before, so
// a slow leak adds up. At 1 MiB of heap lost per cycle, the floor rises by 120 MiB a round and
// passes the 64 MiB allowed at the first gate.
constexpr std::uint64_t kHeapGrowth = 64u << 20;
constexpr std::uint64_t kGpuGrowth = 128u << 20;
constexpr std::uint32_t kHandleGrowth = 32;
constexpr double kExportLimitSeconds = 60.0;
constexpr double kCancelLimitMs = 5000.0;
constexpr double kRetireLimitSeconds = 10.0;
constexpr const char* kExistingVideo = "existing video";

std::vector<fs::path> sceneFixtures() {
  std::vector<fs::path> scenes;
  // The path is relative, so the run must start in the folder that holds `examples`; a missing
  // directory throws here.
  for (const fs::directory_entry& entry : fs::directory_iterator("examples/showcase"))
    if (entry.path().extension() == ".pelk") scenes.push_back(entry.path());
  // Directory order is unspecified. Sorting ties each cycle number to the same scene in every run.
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

// The live heap must see an 80 MiB block and its release, or the growth gates mean nothing.
void heapCounterControl(SessionRun& run) {
  constexpr std::size_t kBlock = 80u << 20;
  const std::uint64_t before = run.measure().liveHeapBytes;
  auto block = std::make_unique<char[]>(kBlock);
  // One MiB of slack, here and after the release, allows for other heap activity between the two
  // measurements.
  expect(run.measure().liveHeapBytes >= before + (79u << 20),
         "Live heap counter missed an 80 MiB allocation");
  block.reset();
  expect(run.measure().liveHeapBytes <= before + (1u << 20),
         "Live heap counter did not observe control release");
  run.results["heap_counter_control"] = "80 MiB allocation detected and release verified";
}

// Everything that varies is derived from `i`. For i = 7 that is language 1, view 1 and the
// interior revealed with the front walls lowered. As 60 is divisible by 2, 3 and 4, a scene gets
// the same combination on every pass.
void prepareScene(SessionRun& run, const fs::path& scene, std::uint64_t i) {
  App& app = run.app;
  interfaceLanguage = std::int32_t(i % 2);
  openWorkspace(app, scene);
  // Reset after the workspace is opened, so that the view settings of the cycle depend on `i`
  // alone and not on what the last cycle left.
  app.viewSettings = ViewSettings{};
  app.mainWindow.viewMode = ViewMode(i % 3);  // each view in turn
  app.plan.showCoverage = true;
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = 18.0f;
  // Of each four cycles the first keeps the default walls, the second uses the cutaway, and the
  // third and fourth reveal the interior, the fourth with lowered front walls as well.
  app.viewSettings.cutaway = i % 4 == 1;
  app.viewSettings.revealInterior = i % 4 >= 2;
  app.viewSettings.rendering.lowerFrontWalls = i % 4 == 3;
  app.renderer.createCoverageTextures(256);
  app.selector.sceneSelectorOpen = i % 2 == 0;
  expect(calculateReception(app), "Scene reception failed: " + scene.string());
}

void editUndoRedoReload(SessionRun& run) {
  App& app = run.app;
  const std::string before = projectToJson(app.document.project);
  // The begin and commit calls bracket the change, so a single undo must take back all of it.
  beginEdit(app.document);
  app.document.project.emitter(0).power += 0.25f;
  changed(app);
  commitEdit(app.document);
  const std::string after = projectToJson(app.document.project);
  undo(app);
  expect(projectToJson(app.document.project) == before, "Undo lost scene state");
  redo(app);
  expect(projectToJson(app.document.project) == after, "Redo lost scene state");
  // Goes back to the unedited state, so the saved file must equal the first snapshot.
  undo(app);
  saveProjectTo(app, run.file("roundtrip.pelk"));
  // The rest of the cycle works on this copy in the run's folder, not on the example file it came
  // from.
  openWorkspace(app, run.file("roundtrip.pelk"));
  expect(projectToJson(app.document.project) == before, "Save/reload changed scene state");
}

void updateMapOnce(App& app) {
  app.renderer.updateRadioMap(app.document.project, app.viewSettings.radioMapSettings);
}

void radioMapCycle(SessionRun& run, std::uint64_t i) {
  App& app = run.app;
  RadioMapSettings& s = app.viewSettings.radioMapSettings;
  app.viewSettings.radioMap = true;
  // The tests run in this order, so a cycle divisible by both 60 and 8, such as 120, gets quality
  // 3. Cycles 8, 16 and 24 get 1, and a cycle such as 7 gets 0.
  s.quality = i % 60 == 0 ? 3 : i % 8 == 0 ? 1 : 0;
  s.adaptive = i % 3 == 0;
  // Paused before its first update, so the new map has had no chance to finish and must not claim
  // to be complete.
  s.paused = true;
  updateMapOnce(app);
  expect(!app.renderer.radioMap.complete, "Paused new map was marked complete");
  s.paused = false;
  run.waitForMap();
  const RadioMapReadback map = app.renderer.readRadioMapVolume(0);
  expect(!map.empty(), "Missing completed map");
  // Every fifth cycle throws the map away and builds it again. With project and settings
  // unchanged, the samples must equal those read before.
  if (i % 5 == 0) {
    app.renderer.resetRadioMap();
    run.waitForMap();
    expect(radioMapsEqual(app.renderer.readRadioMapVolume(0), map),
           "Map rebuild changed physical samples");
  }

  // A physical change makes the map and the probe's reading of it stale.
  RadioProbeState& probe = app.radioMap.radioProbe;
  const glm::vec3 receiver = app.document.project.currentReceiver.position;
  // The probe is put at the receiver and read once from the finished map, so that there is a
  // reading for the edit to make stale.
  probe.enabled = probe.placed = true;
  probe.x = receiver.x;
  probe.y = receiver.y;
  probe.height = receiver.z;
  refreshRadioProbe(app, true);
  // Changes the project directly, without `changed`, so the renderer has to notice by comparing
  // the project it is given with the one its map was made for.
  app.document.project.emitter(0).power += 0.125f;
  expect(!app.renderer.hasCachedRadioMap(app.document.project, s), "Edited map was current");
  refreshRadioProbe(app, true);
  expect(!probe.mapValid, "Stale probe result survived edit");

  // Starts the map of the edited project first, so that the pause meets work in progress.
  updateMapOnce(app);
  s.paused = true;
  // Work submitted before the pause may still finish and be counted. These five updates give it
  // time to drain; only then is the cell count noted, and it must hold still over five more.
  for (int k = 0; k < 5; ++k) {
    updateMapOnce(app);
    sleepMilliseconds(2);
  }
  const std::int32_t cells = app.renderer.radioMap.cellsDone;
  for (int k = 0; k < 5; ++k) {
    updateMapOnce(app);
    sleepMilliseconds(2);
  }
  expect(app.renderer.radioMap.cellsDone == cells, "Paused map continued submitting work");
  // Finished here so that the frames drawn next start from a complete map.
  s.paused = false;
  run.waitForMap();
}

void soakFrames(SessionRun& run, std::uint64_t i) {
  App& app = run.app;
  // The field plays for two frames only, then stops again for the steps that follow.
  app.waveField.fieldPlaying = true;
  run.renderFrame();
  run.renderFrame();
  app.waveField.fieldPlaying = false;
  if (app.mainWindow.viewMode != ViewMode::plan && i % 4 == 0) {
    // The volume takes the place of the map for one frame, and both switches are put back
    // afterwards.
    app.viewSettings.architecturalVolume = true;
    app.viewSettings.radioMap = false;
    run.renderFrame();
    app.viewSettings.architecturalVolume = false;
    app.viewSettings.radioMap = true;
  }
  expect(app.sceneView.sceneRenderError.empty() && app.coverage.receptionError.empty(),
         "Scene failed during soak");
  // Exercises the readback that exports use; the pixels themselves are not looked at.
  app.renderer.readExportFrame(app.renderer.sceneTexture);
}

// Compares bytes, not numbers: 0.0 and -0.0 differ, while identical NaN patterns match. The size
// is pinned because a changed layout could bring in padding, whose bytes memcmp would compare too.
// Empty vectors are handled first, as their data pointer may be null.
bool sameValues(const std::vector<VolumeValue>& a, const std::vector<VolumeValue>& b) {
  static_assert(sizeof(VolumeValue) == 48);
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(VolumeValue)) == 0);
}

// Three builds in a row: one that must be installed, one made obsolete by an edit, and one that is
// cancelled. Runs every sixth cycle, so the 192 resolution of the first build comes up at 0, 30,
// 60 and so on, and 96 at the others.
void localFieldCycle(SessionRun& run, std::uint64_t i) {
  App& app = run.app;
  LocalVolumeState& v = app.localVolume;
  resetProject(app, apartmentSample(), false);
  app.viewSettings = ViewSettings{};
  VolumeStudySettings& s = app.volumeSettings;
  s.resolution = i % 30 == 0 ? 192 : 96;
  s.proportions = {1.0f, 0.5f, 0.5f};
  s.radius = kConstructionCurrentWidth;
  s.currentMoment = 0.004f;
  buildLiveField(app);
  run.waitForConstruction();
  expect(v.ready && v.liveFieldActive, "Local construction failed");
  ++run.localBuilds;

  // Playback is stopped and the field settled first, so that the steps counted below are the only
  // ones taken.
  v.playing = false;
  settleLiveField(app.localVolume);
  v.liveStepper.step(24);
  const std::vector<VolumeValue> first = v.liveStepper.read();
  // After clearing, the same 24 steps must give the same bytes, which shows that no state of the
  // first run survives the restart.
  v.liveStepper.clear();
  v.liveStepper.step(24);
  expect(sameValues(first, v.liveStepper.read()), "Local restart changed field values");

  buildLiveField(app);
  // The power changes after the build has begun and before the first poll, so the finished field
  // belongs to a project that no longer exists and must be dropped.
  app.document.project.emitter(0).power += 0.125f;
  run.waitForConstruction();
  expect(!v.ready && !v.liveFieldActive, "Obsolete construction was installed");

  s.resolution = 192;
  buildLiveField(app);
  const auto start = Clock::now();
  // A stop request only asks; the build ends when it notices. The time therefore runs from the
  // request until polling sees the construction over.
  v.constructionStop.request_stop();
  run.waitForConstruction();
  ++run.cancelledBuilds;
  run.maximumCancelMs = std::max(
      run.maximumCancelMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  // Testing the running maximum is enough, since the earlier cancellations passed this same check.
  expect(run.maximumCancelMs < kCancelLimitMs, "Construction cancellation exceeded five seconds");
  expect(!v.ready && !v.liveFieldActive, "Cancelled construction was installed");
}

// Read in binary so that no byte is translated. A file that can't be opened gives an empty string,
// which fails the comparison with the expected text.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void exportCycle(SessionRun& run, std::uint64_t i) {
  App& app = run.app;
  resetProject(app, apartmentSample(), false);
  updateField(app);
  app.viewSettings = ViewSettings{};
  app.video.exportSeconds = 1;
  // The view alternates between exports: plan at cycle 0, scene at 10, plan at 20. The cancelled
  // ones fall on both views as well, with plan at 0 and scene at 30.
  app.video.exportView = (i / 10) % 2 == 0 ? ViewMode::plan : ViewMode::scene;
  const fs::path video = run.file("video.mp4");
  const bool cancelled = i % 30 == 0;
  // The temporary stream closes at the end of this statement, so the old file is complete on disk
  // before the export begins.
  if (cancelled) std::ofstream(video, std::ios::binary | std::ios::trunc) << kExistingVideo;
  beginExport(app, video);
  // Cancelled before the first tick. The loop below still has to run, because it is what takes the
  // export to its final state.
  if (cancelled) app.video.videoExporter->cancel();
  const auto start = Clock::now();
  while (app.video.exportRunning) {
    tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
    expect(runSecondsSince(start) < kExportLimitSeconds, "Export did not finish");
    sleepMilliseconds(1);
  }
  const VideoExportStatus status = app.video.videoExporter->status();
  expect(status.state == (cancelled ? VideoExportState::Cancelled : VideoExportState::Done),
         "Export failed during soak: " + status.message);
  if (cancelled) expect(fileText(video) == kExistingVideo, "Cancellation overwrote video");
  ++run.exports;
}

std::uint64_t volumeBytes(const VolumeStepperMemory& m) {
  return m.textures.bytes + m.tensor.bytes + m.buffers.bytes + m.readback.bytes;
}

// A blank project owns nothing on the GPU; the measurement follows the GPU's retirement of
// what was released.
void releaseProject(SessionRun& run) {
  App& app = run.app;
  // The blank project must bring every counter checked below to zero; any bytes left belong to the
  // project just replaced.
  resetProject(app, blankProject(), false);
  expect(volumeBytes(app.localVolume.liveStepper.memoryUsage()) == 0,
         "Project replacement retained local GPU fields");
  expect(app.renderer.radioMapTextureBytes() == 0 && app.renderer.field.study.cells == 0,
         "Project replacement retained simulation resources");
  for (const std::uint64_t bytes : app.renderer.bufferMemory())
    expect(bytes == 0, "Project replacement retained scene buffers");

  // The fence stands behind all commands issued so far, so once it signals, the GPU has finished
  // with them. The flush is needed because a fence still waiting in the command queue might never
  // signal to a loop that only polls.
  const GlFence retired = insertGlFence();
  app.renderer.check("Session release fence");
  flushGl();
  const auto start = Clock::now();
  for (;;) {
    const bool signalled = glFenceSignaled(retired);
    // Checked before the loop can end, so that an error in the query isn't taken for completion.
    app.renderer.check("Session release completion");
    if (signalled) break;
    expect(runSecondsSince(start) < kRetireLimitSeconds, "GPU did not retire reset resources");
    sleepMilliseconds(1);
  }
}

// `peak` covers the whole run and `warmEnvelope` the first round. `roundFloor` starts at the
// ceiling so that any first measurement lowers it, and `reference` holds the floor that later
// rounds are compared with.
struct FootprintRecords {
  ProcessFootprint peak;
  ProcessFootprint last;
  ProcessFootprint warmEnvelope;
  ProcessFootprint roundFloor = kFootprintCeiling;
  ProcessFootprint reference;
  std::uint64_t rounds = 0;
};

void recordFootprint(SessionRun& run, FootprintRecords& r, std::uint64_t i) {
  const ProcessFootprint f = run.measure();
  r.peak = footprintMax(r.peak, f);
  r.last = f;
  if (i < kRoundCycles) r.warmEnvelope = footprintMax(r.warmEnvelope, f, false);
  // Growth is judged by the lowest figure of a round: a single high cycle doesn't raise it, while
  // memory that is never given back raises every cycle and so the floor.
  r.roundFloor = footprintMin(r.roundFloor, f);
  expect(f.privateBytes <= kFootprintBudget && f.localGpuUsage <= kFootprintBudget,
         "Reset footprint exceeded the test's 2 GiB process-memory budget");
  // A round closes at cycles 119, 239, 359 and so on; other cycles stop here.
  if ((i + 1) % kRoundCycles != 0) return;
  const std::uint64_t j = r.rounds;
  // The first two rounds only set the reference, the second replacing the first, so the warm-up is
  // left out. The gates start with the third round, and a run of fewer than 360 cycles is held to
  // the budget alone.
  if (j >= 2) {
    expect(r.roundFloor.liveHeapBytes <= r.reference.liveHeapBytes + kHeapGrowth,
           fmt::format("Live CRT heap grew: {} vs {} bytes, round {}", r.roundFloor.liveHeapBytes,
                       r.reference.liveHeapBytes, j + 1));
    expect(r.roundFloor.localGpuUsage <= r.reference.localGpuUsage + kGpuGrowth,
           fmt::format("GPU reset floor grew: {} vs {} bytes, round {}", r.roundFloor.localGpuUsage,
                       r.reference.localGpuUsage, j + 1));
    expect(r.roundFloor.handles <= r.reference.handles + kHandleGrowth,
           "Post-warmup handles grew by more than 32");
  } else {
    r.reference = r.roundFloor;
  }
  run.results["last_round_reset_floor"] = footprintJson(r.roundFloor);
  run.results["warm_reset_floor"] = footprintJson(r.reference);
  r.rounds = j + 1;
  run.results["workload_rounds"] = r.rounds;
  // Each round starts its floor afresh; otherwise an early low would hide later growth.
  r.roundFloor = kFootprintCeiling;
}

void recordCycle(SessionRun& run, const FootprintRecords& r, double elapsed,
                 std::ofstream& progress) {
  const std::uint64_t cycles = run.cycle + 1;
  std::ostringstream line;
  line << cycles << " cycles; " << elapsed << " s; private " << r.last.privateBytes
       << "; local GPU " << r.last.localGpuUsage << "; handles " << r.last.handles << "\n";
  // Flushed line by line, so the log is up to date even if the process dies in the next cycle.
  progress << line.str() << std::flush;
  nlohmann::json& out = run.results;
  out["cycles"] = cycles;
  out["elapsed_seconds"] = elapsed;
  out["local_builds"] = run.localBuilds;
  out["cancelled_builds"] = run.cancelledBuilds;
  out["exports"] = run.exports;
  out["post_reset_peak"] = footprintJson(r.peak);
  out["post_reset_last"] = footprintJson(r.last);
  out["maximum_frame_ms"] = run.frames.maximumMs;
  out["maximum_warm_frame_ms"] = run.frames.maximumWarmMs;
  out["maximum_cancel_ms"] = run.maximumCancelMs;
  out["rendered_frames"] = run.frames.frames;
  out["frame_p95_upper_ms"] = run.frames.p95UpperMs();
  // Written only once the first round is full, since until then the envelope is still growing.
  if (cycles >= kRoundCycles) out["warm_reset_envelope"] = footprintJson(r.warmEnvelope, false);
  // Stays in the file if a later check stops the run; only the end of the soak replaces it with
  // "passed".
  out["status"] = "running";
  run.writeResults();
}

}  // namespace

void sessionSoak(SessionRun& run, std::int32_t seconds) {
  const std::vector<fs::path> scenes = sceneFixtures();
  expect(scenes.size() == kSceneCount, "Expected sixty scene fixtures");
  heapCounterControl(run);

  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(seconds);
  FootprintRecords records;
  std::ofstream progress(run.file("progress.txt"), std::ios::trunc);
  for (std::uint64_t i = 0;; ++i) {
    // Set before anything is drawn, because renderFrame uses it to tell warm frames from cold
    // ones.
    run.cycle = i;
    prepareScene(run, scenes[i % kSceneCount], i);
    editUndoRedoReload(run);
    radioMapCycle(run, i);
    soakFrames(run, i);
    // The local field and the export both replace the project, so they come after all checks on
    // the scene. The release follows them, and the footprint is measured last, with nothing but
    // the blank project loaded.
    if (i % 6 == 0) localFieldCycle(run, i);
    if (i % 10 == 0) exportCycle(run, i);
    releaseProject(run);
    recordFootprint(run, records, i);
    recordCycle(run, records, runSecondsSince(start), progress);
    // The time is looked at only between cycles, so the last one always completes. If the deadline
    // passes at cycle 20, the run still goes on until all sixty scenes have been seen.
    if (Clock::now() >= deadline && i + 1 >= kSceneCount) break;
  }
  run.results["status"] = "passed";
  run.results["checks"] =
      "All sixty scenes, edit/undo/redo, save/reload, map pause/rebuild/invalidation, exact map "
      "and local replay, stale/cancelled construction, video preservation and owned resource "
      "release; full-round process growth gates on extended runs";
  run.writeResults();
}

}  // namespace pelk
