// "--ui-test-profile-radio": real interface frames with the progressive 3D radio map on three
// sample scenes, an offscreen inspection render and the direct-path obstacle explanation, with
// their CPU and GPU times, map work and memory in one results file.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_radio_probe.hpp"
#include "app/command_line.hpp"
#include "app/coverage_state.hpp"
#include "app/inspector_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/sample_library_state.hpp"
#include "app/scene_view.hpp"
#include "app/shell_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/sysinfo.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/reception.hpp"
#include "render/compute_engine.hpp"
#include "render/radio_map_build.hpp"
#include "render/renderer.hpp"
#include "validation/fixture_project.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/profile_results.hpp"
#include "validation/radio_profile.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPacingMs = 16.666666666666668;
constexpr double kPreflightLimitMs = 90000.0;
constexpr double kMapLimitMs = 180000.0;
constexpr const char* kTimestampTimeout = "Profiling GPU timestamp timeout";
constexpr const char* kScenes[] = {"56-carte-radio-en-hauteur.pelk", "57-carte-radio-deux-box.pelk",
                                   "58-carte-radio-passages-decales.pelk"};

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool hasArgument(const StartupOptions& options, std::string_view name) {
  return std::find(options.arguments.begin(), options.arguments.end(), name) !=
         options.arguments.end();
}

// The decimal after "="; absent or malformed reads as 0.
std::int32_t decimalOption(const StartupOptions& options, std::string_view prefix,
                           std::int32_t absent) {
  const auto text = optionValue(options.arguments, prefix);
  if (!text) return absent;
  std::int32_t value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

struct RadioProfileOptions {
  std::string stage = "baseline";
  bool quick = false, paced = false, stress = false, reverse = false, dense = false;
  bool syncProbe = false;
  MapWorkMode workMode = kDefaultMapWorkMode;
  std::int32_t renderStage = 5;
  std::int32_t propagationStage = 0;
};

RadioProfileOptions readOptions(const StartupOptions& options, const Renderer& renderer) {
  RadioProfileOptions o;
  if (const auto stage = optionValue(options.arguments, "--stage=")) {
    o.stage = stage->substr(0, stage->find(' '));
  }
  o.quick = hasArgument(options, "--quick");
  o.paced = hasArgument(options, "--paced");
  o.stress = hasArgument(options, "--stress");
  o.reverse = hasArgument(options, "--reverse-scenes");
  o.dense = hasArgument(options, "--dense-propagation");
  o.syncProbe = hasArgument(options, "--sync-probe");
  if (hasArgument(options, "--legacy-map-work")) {
    o.workMode = MapWorkMode::smallTiles;
  } else if (hasArgument(options, "--compact-map-work")) {
    o.workMode = MapWorkMode::compacted;
  }
  o.renderStage = decimalOption(options, "--render-stage=", 5);
  o.propagationStage =
      decimalOption(options, "--propagation-stage=", renderer.radioMap.propagationStage);
  return o;
}

const char* mapScheduling(MapWorkMode mode) {
  switch (mode) {
    case MapWorkMode::smallTiles: return "256 cells, direct";
    case MapWorkMode::compacted: return "1024 cells, compact adaptive";
    case MapWorkMode::workingTiles: break;
  }
  return "1024 cells, direct";
}

// One interface frame as the main loop draws it, inside a frame scope; its CPU time leaves out
// the present and the pacing. Paced frames then sleep to 60 Hz on the steady clock.
double renderPacedFrame(App& app, bool paced) {
  if (!app.shell.oneShotInterfaceFrame)
    throw std::runtime_error("Interface frames are not available");
  const auto start = Clock::now();
  {
    ProfileScope scope(kProfileFrame);
    app.shell.oneShotInterfaceFrame(app, {});
  }
  const double cpuMs = msSince(start);
  app.renderer.present();
  if (paced) {
    const double remaining = kPacingMs - msSince(start);
    if (remaining > 0.0)
      std::this_thread::sleep_for(std::chrono::nanoseconds(
          std::max<std::int64_t>(100, std::int64_t(remaining * 10000.0) * 100)));
  }
  return cpuMs;
}

// The local segment's usage where the device reports it.
std::optional<std::uint64_t> localVideoMemory(App& app) {
  const VideoMemoryInfo info = queryVideoMemory(app.shell.mainWindow);
  if (!info.valid) return std::nullopt;
  return info.local.currentUsage;
}

nlohmann::json passStatistics(GpuProfiler& profiler) {
  nlohmann::json passes = nlohmann::json::object();
  for (int p = 0; p < kProfiledPasses; ++p)
    passes[kScenePassNames[std::size_t(p)]] = timingStatistics(profiler.passSamples[p]);
  return passes;
}

void writeResults(const std::string& folder, const nlohmann::json& results) {
  writeResultFile(folder + "/results.json", results.dump(2));
}

void showOnlyTheMap(App& app) {
  app.mainWindow.activityChooserOpen = false;
  app.sampleLibrary.samplesOpen = false;
  app.radioMap.radioPointOpen = false;
  app.mainWindow.viewMode = ViewMode::scene;
  app.inspector.inspectorTab = 1;
  app.waveField.fieldPlaying = false;
  app.plan.showCoverage = false;
  app.radioMap.radioProbe.enabled = false;
}

void preflight(App& app, const RadioProfileOptions& o, nlohmann::json& results) {
  const auto start = Clock::now();
  app.document.project = apartmentSample();
  app.document.project.reflections = false;
  app.viewSettings = ViewSettings{};
  app.viewSettings.radioMap = true;
  app.viewSettings.radioMapSettings.quality = 0;
  app.coverage.fieldDirty = false;
  do {
    renderPacedFrame(app, o.paced);
    const std::string& status = app.renderer.radioMap.status;
    expect(status.empty() || status == kRadioMapPreparingStatus, "Preflight radio map failed");
    expect(msSince(start) < kPreflightLimitMs, "Preflight timeout");
  } while (!app.renderer.radioMap.complete);
  results["shader_and_renderer_preflight_ms"] = msSince(start);
}

// The scene's project as the options ask: the file's, the stress pair of walls or the dense
// benchmark.
std::pair<Project, std::string> sceneProject(const RadioProfileOptions& o,
                                             const std::string& name) {
  Project project = loadProjectFile("examples/showcase/" + name);
  if (o.stress) return {radioProfileStressProject(), "stress-384x260x128"};
  if (o.dense) {
    const int variant = name.rfind("56", 0) == 0 ? 0 : name.rfind("57", 0) == 0 ? 1 : 2;
    return {radioProfileDenseProject(variant), "dense-" + name};
  }
  return {project, name};
}

struct RepeatFigures {
  double completionMs = -1.0;
  double observationMs = 0.0;
};

RepeatFigures profileRepeat(App& app, const RadioProfileOptions& o, const Project& scene,
                            const std::string& label, int repeat, int repeats,
                            nlohmann::json& entry) {
  Renderer& renderer = app.renderer;
  RadioMapState& map = renderer.radioMap;
  const bool last = repeat == repeats - 1;
  app.document.project = scene;
  app.viewSettings = ViewSettings{};
  app.viewSettings.radioMap = true;
  app.viewSettings.radioMapSettings.quality = o.stress ? 3 : 0;
  app.viewSettings.radioMapSettings.verticalSamples = o.stress ? 128 : 32;
  const glm::vec3 receiver = app.document.project.currentReceiver.position;
  app.radioMap.radioProbe.enabled = app.radioMap.radioProbe.placed = true;
  app.radioMap.radioProbe.x = receiver.x;
  app.radioMap.radioProbe.y = receiver.y;
  app.radioMap.radioProbe.height = receiver.z;
  app.radioMap.radioProbe.key.clear();
  renderer.resetRadioMap();
  map.probe.submissions = map.probe.completions = map.probe.discards = 0;
  map.probe.totalLatencyMs = map.probe.longestLatencyMs = 0.0;
  app.coverage.fieldDirty = false;
  renderer.profiler.clearSamples();

  resetProfileCounters();
  profileCounters().enabled = true;
  map.statistics.frames = map.statistics.blockUploads = map.statistics.patternUploads = 0;
  map.statistics.mostItems = 0;
  map.statistics.longestCpuMs = 0.0;
  const std::uint64_t allocations = map.statistics.volumeCreations;
  const std::uint64_t reuses = map.statistics.volumeReuses;
  const auto start = Clock::now();
  auto latencyStart = start;
  bool awaiting = true;

  std::vector<double> frames, mapFrames, settled, latencies;
  frames.reserve(20000);
  mapFrames.reserve(20000);
  settled.reserve(100);
  latencies.reserve(2000);
  nlohmann::json progress = nlohmann::json::array();
  std::uint64_t progressUpdates = 0;
  std::int64_t lastProgress = -1;
  RepeatFigures figures;
  double firstPartial = -1.0, completePreview = -1.0;
  int postCompletion = 0;
  std::uint64_t peakVram = 0;
  for (int f = 0;; ++f) {
    if (last && f % 8 == 0) {
      app.radioMap.radioProbe.x = receiver.x + 0.12f * std::sin(0.2f * float(f));
      app.radioMap.radioProbe.y = receiver.y + 0.12f * std::cos(0.2f * float(f));
      latencyStart = Clock::now();
      awaiting = true;
    }
    const double cpu = renderPacedFrame(app, o.paced);
    frames.push_back(cpu);
    const double t = msSince(start);
    (figures.completionMs < 0.0 ? mapFrames : settled).push_back(cpu);
    if (map.complete) {
      if (figures.completionMs < 0.0) {
        figures.completionMs = t;
      } else {
        ++postCompletion;
      }
    }
    if (awaiting && app.radioMap.radioProbe.mapValid && !app.radioMap.radioProbe.mapIsPreview) {
      latencies.push_back(msSince(latencyStart));
      awaiting = false;
    }
    if (firstPartial < 0.0 && map.cellsDone > 0) firstPartial = t;
    if (completePreview < 0.0 && map.previewReady) completePreview = t;
    if (map.cellsDone != lastProgress) {
      lastProgress = map.cellsDone;
      ++progressUpdates;
      progress.push_back({t, map.cellsDone});
    }
    if (const auto vram = localVideoMemory(app)) peakVram = std::max(peakVram, *vram);
    if (!map.status.empty() && map.status != kRadioMapPreparingStatus)
      throw std::runtime_error("Profile map failed");
    if (t >= kMapLimitMs) throw std::runtime_error("Profile map timeout");
    if (map.complete && postCompletion >= (last ? 64 : 4)) break;
  }
  figures.observationMs = msSince(start);
  profileCounters().enabled = false;
  waitForGpuTimestamps(renderer.profiler, kTimestampTimeout);

  writeProfileCategories(entry);
  const RadioMapProbeState& probe = map.probe;
  entry["accelerated_kernel"] = useBuildRadioMapKernel(app.document.project, map.propagationStage);
  entry["async_readback"] = {
      {"completed", probe.completions},
      {"discarded", probe.discards},
      {"requests", probe.submissions},
      {"max_latency_ms", probe.longestLatencyMs},
      {"mean_latency_ms",
       probe.completions ? probe.totalLatencyMs / double(probe.completions) : 0.0}};
  entry["cache"] = repeat == 0 ? "cold" : "warm";
  entry["compact_storage"] = map.packed;
  entry["complete_preview_ms"] = completePreview;
  entry["completion_ms"] = figures.completionMs;
  entry["cpu_frame"] = timingStatistics(frames);
  entry["cpu_map_frame"] = timingStatistics(mapFrames);
  entry["cpu_settled_frame"] = timingStatistics(settled);
  entry["dropped_render_timestamps"] = std::uint64_t(renderer.profiler.droppedFrames);
  entry["first_partial_map_ms"] = firstPartial;
  entry["furniture_count"] = app.document.project.furniture.size();
  entry["wall_count"] = app.document.project.walls.size();
  entry["gpu_passes"] = passStatistics(renderer.profiler);
  entry["gpu_render"] = timingStatistics(renderer.profiler.frameSamples);
  entry["grid"] = {map.fineGrid.cellsX, map.fineGrid.cellsY, map.fineGrid.cellsZ};
  entry["map_texel_payload_bytes"] = renderer.radioMapTextureBytes();
  entry["observation_ms"] = figures.observationMs;
  entry["peak_process_local_vram_bytes"] = peakVram;
  entry["point_to_map_reading_latency"] = timingStatistics(latencies);
  entry["post_completion_frames"] = postCompletion;
  entry["probe_motion"] = last ? "position changes every eight frames" : "stationary";
  entry["progress"] = std::move(progress);
  entry["progress_updates"] = progressUpdates;
  entry["propagation_submission"] = {{"batches", map.statistics.frames},
                                     {"constant_uploads", map.statistics.blockUploads},
                                     {"pattern_binds", map.statistics.patternUploads},
                                     {"max_batch", map.statistics.mostItems},
                                     {"max_cpu_ms", map.statistics.longestCpuMs}};
  entry["reflections"] = app.document.project.reflections;
  entry["render_buffer_bytes"] = renderer.bufferMemory();
  entry["repeat"] = repeat;
  entry["scene"] = label;
  entry["source_count"] = transmittingEmitters(app.document.project, true).size();
  entry["texture_allocations"] = map.statistics.volumeCreations - allocations;
  entry["texture_reuses"] = map.statistics.volumeReuses - reuses;
  entry["viewport"] = {renderer.sceneTargetWidth, renderer.sceneTargetHeight};
  return figures;
}

// The 3D view of the busy office with the inspection display, rendered offscreen.
double inspection(App& app, const std::string& folder, nlohmann::json& results) {
  Renderer& renderer = app.renderer;
  app.document.project = loadProjectFile("examples/showcase/34-busy-office.pelk");
  renderer.dispatchCoverage(app.document.project, std::nullopt);
  renderer.camera = OrbitCamera{};
  renderer.camera.yaw = 0.75f;
  renderer.camera.pitch = 0.8f;
  renderer.camera.distance = 32.0f;
  const PlanGeometry plan = analyzePlan(app.document.project);
  app.viewSettings = ViewSettings{};
  app.viewSettings.inspect = true;
  renderer.profiler.clearSamples();
  SceneRenderInputs inputs;
  inputs.width = 1000;
  inputs.height = 700;
  inputs.view = sceneRenderView(app.viewSettings);
  for (int f = 0; f < 5; ++f) renderer.renderScene(app.document.project, plan, inputs);
  std::vector<double> cpu;
  cpu.reserve(100);
  resetProfileCounters();
  profileCounters().enabled = true;
  for (int f = 0; f < 60; ++f) {
    const auto start = Clock::now();
    {
      ProfileScope scope(kProfileFrame);
      renderer.renderScene(app.document.project, plan, inputs);
    }
    cpu.push_back(msSince(start));
    flushGl();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  profileCounters().enabled = false;
  waitForGpuTimestamps(renderer.profiler, kTimestampTimeout);
  nlohmann::json out;
  writeProfileCategories(out);
  out["cpu_frame"] = timingStatistics(cpu);
  out["gpu_render"] = timingStatistics(renderer.profiler.frameSamples);
  out["render_buffer_bytes"] = renderer.bufferMemory();
  const double median = out["cpu_frame"]["median_ms"].get<double>();
  results["inspection"] = std::move(out);
  const std::vector<std::uint8_t> pixels = renderer.readExportFrame(renderer.sceneTexture);
  std::ofstream file(validationPath(folder + "/inspection.bgra"), std::ios::binary);
  file.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  return median;
}

// Works through every obstacle candidate of the probe at the receiver.
std::size_t obstacleExplanation(App& app, nlohmann::json& results, double& completionMs) {
  app.viewSettings.radioMap = true;
  const glm::vec3 receiver = app.document.project.currentReceiver.position;
  app.radioMap.radioProbe.enabled = app.radioMap.radioProbe.placed = true;
  app.radioMap.radioProbe.x = receiver.x;
  app.radioMap.radioProbe.y = receiver.y;
  app.radioMap.radioProbe.height = receiver.z;
  refreshRadioProbe(app, true);
  expect(app.radioMap.radioProbe.pointValid, "Profile explanation point is invalid");
  app.radioMap.obstacleKey.clear();
  resetProfileCounters();
  profileCounters().enabled = true;
  const auto start = Clock::now();
  do {
    tickProbeObstacles(app.radioMap, app.document.project);
  } while (app.radioMap.obstacleNext <
           obstacleItemCount(app.radioMap.obstacleProject) * app.radioMap.obstacleEmitters.size());
  completionMs = msSince(start);
  profileCounters().enabled = false;
  nlohmann::json out;
  writeProfileCategories(out);
  out["completion_ms"] = completionMs;
  nlohmann::json entries = nlohmann::json::array();
  for (const ProbeObstacle& o : app.radioMap.obstacleResults)
    entries.push_back({o.emitter, o.furniture ? 1 : 0, o.element, o.lossDb});
  out["entries"] = std::move(entries);
  results["obstacle_explanation"] = std::move(out);
  return app.radioMap.obstacleResults.size();
}

}  // namespace

Project radioProfileStressProject() {
  Project project;
  project.reflections = false;
  project.surfaceHeight = 2.8f;
  project.primarySource.pos = {1.0f, 1.0f};
  project.primarySource.height = 1.1f;
  project.currentReceiver.position = {8.0f, 5.0f, 1.2f};
  project.walls.clear();
  for (const auto& [id, end] : {std::pair{"south", PlanPoint(12.0f, 0.0f)},
                                std::pair{"west", PlanPoint(0.0f, 8.0f)}}) {
    Wall wall;
    wall.id = id;
    wall.b = end;
    wall.thickness = 0.12f;
    wall.height = 2.8f;
    project.walls.push_back(wall);
  }
  return project;
}

Project radioProfileDenseProject(int variant) {
  Project project = validationFixtureProject();
  project.reflections = variant != 0;
  project.horizontalSurfaces = variant != 0;
  project.polarizedAntennas = project.coherentPaths = variant == 2;
  project.emitterView = variant == 2 ? EmitterView::all : EmitterView::activeOnly;
  if (variant == 2) project.walls.at(2).rfOpaqueScreen = true;
  const int count = variant == 0 ? 88 : 40;
  const FurnitureObject model = project.furniture.at(0);
  for (int i = 0; i < count; ++i) {
    const float x = float(i % 8) * 1.15f + 0.3f;
    const float y = float(i / 8) * 0.62f + 0.3f;
    Wall wall;
    wall.id = fmt::format("benchmark-wall-{}", i);
    wall.a = {x, y};
    wall.b = {x + 0.6f, y + 0.13f};
    wall.thickness = 0.03f;
    wall.height = float(i % 4) * 0.3f + 1.5f;
    wall.material = i % 5;
    project.walls.push_back(wall);
    FurnitureObject object = model;
    object.id = fmt::format("benchmark-furniture-{}", i);
    object.pos = {x, y + 0.2f};
    object.size.x = 0.19f;
    object.size.y = 0.27f;
    object.yaw = float((19 * i) % 360);
    project.furniture.push_back(object);
  }
  return project;
}

void runRadioProfile(App& app, const StartupOptions& options) {
  Renderer& renderer = app.renderer;
  validationSettings().softwareDevice = isSoftwareRasterizer(renderer.adapterName);
  const RadioProfileOptions o = readOptions(options, renderer);
  renderer.setMapWorkMode(o.workMode);
  profileCounters().synchronousProbe = o.syncProbe;
  renderer.setRenderStage(unsigned(std::max(o.renderStage, 0)));
  renderer.setPropagationStage(o.propagationStage);
  const std::string folder = "profiling/" + o.stage;
  std::filesystem::create_directories(validationPath(folder));
  nlohmann::json results = {
      {"stage", o.stage},
      {"adapter", renderer.adapterName},
      {"allocation_scope",
       "Totals cover the interface thread's requests through the global allocation operator; "
       "the runtime library's own allocations and the driver's are excluded."},
      {"cold_definition",
       "first scene calculation after shader/renderer preflight; no OS or driver cache flush"},
      {"warm_definition",
       o.renderStage > 2
           ? "logical rebuild of identical scene; compatible map textures reused after "
             "invalidation and clearing"
           : "rebuild of identical scene with existing device and shaders; textures recreated"},
      {"allocation_hook", false},
      {"propagation_stage", std::uint32_t(o.propagationStage)},
      {"render_stage", std::uint32_t(o.renderStage)},
      {"frame_pacing_ms", o.paced ? kPacingMs : 0.0},
      {"probe_readback", o.syncProbe ? "pooled synchronous" : "pooled asynchronous"},
      {"map_scheduling", mapScheduling(o.workMode)}};
  showOnlyTheMap(app);
  createTimestampQueries(renderer.profiler);
  renderer.profiler.frameSamples.reserve(20000);

  preflight(app, o, results);
  const std::optional<std::uint64_t> preflightVram = localVideoMemory(app);
  std::string mapsNote;
  if (!o.quick) {
    results["maps"] = nlohmann::json::array();
    std::vector<std::string> scenes(std::begin(kScenes), std::end(kScenes));
    if (o.reverse) std::reverse(scenes.begin(), scenes.end());
    for (const std::string& name : scenes) {
      if (o.stress && name.rfind("56", 0) != 0) continue;
      const auto [scene, label] = sceneProject(o, name);
      const int repeats = o.stress ? 3 : o.paced ? 5 : 3;
      for (int r = 0; r < repeats; ++r) {
        nlohmann::json entry;
        const RepeatFigures figures = profileRepeat(app, o, scene, label, r, repeats, entry);
        results["maps"].push_back(std::move(entry));
        writeResults(folder, results);
        mapsNote += fmt::format("{}{} {} complete {:.0f} ms (limit {:.0f} ms)",
                                mapsNote.empty() ? "" : ", ", label, r == 0 ? "cold" : "warm",
                                figures.completionMs, kMapLimitMs);
      }
    }
  }
  app.radioMap.radioProbe.enabled = false;
  const double inspectionMedian = inspection(app, folder, results);
  writeResults(folder, results);
  double obstacleMs = 0.0;
  const std::size_t obstacles = obstacleExplanation(app, results, obstacleMs);
  if (preflightVram) results["preflight_process_local_vram_bytes"] = *preflightVram;
  writeResults(folder, results);

  constexpr double kMiB = 1048576.0;
  const std::string memory =
      preflightVram ? fmt::format("local video memory {:.1f} MiB", double(*preflightVram) / kMiB)
                    : fmt::format("no video-memory query on this device, process resident "
                                  "{:.1f} MiB",
                                  double(processMemory().residentBytes) / kMiB);
  printSummaryLine(fmt::format(
      "PASS: radio profile \"{}\" ({} engine, {}): preflight {:.0f} ms (limit {:.0f} ms){}{}; "
      "inspection render median {:.1f} ms; obstacle explanation {:.1f} ms, {} obstacles; {}",
      o.stage, computeEngineName(renderer.computeEngine), mapScheduling(o.workMode),
      results["shader_and_renderer_preflight_ms"].get<double>(), kPreflightLimitMs,
      mapsNote.empty() ? "" : "; maps: ", mapsNote, inspectionMedian, obstacleMs, obstacles,
      memory));
}

}  // namespace pelk
