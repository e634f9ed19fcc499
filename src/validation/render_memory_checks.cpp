// "--ui-test-render-memory" without "--propagation-step=": one render stage against the stage
// before it on four fixture projects and four wave scenes, then, from stage 3 on, the reuse,
// trimming and release of the radio-map textures.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/scene_view.hpp"
#include "app/view_settings.hpp"
#include "files/project_file.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "validation/fixture_project.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/profile_results.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 640;
constexpr double kMapLimitSeconds = 100.0;
constexpr const char* kTimeout = "Render map timed out";
// Two points within the plan's range and one at x = -100, far outside it. The outlying point makes
// the comparison cover the validity flag as well as the power.
constexpr glm::vec3 kProbePoints[3] = {{2.0f, 2.0f, 1.2f}, {8.0f, 5.0f, 1.2f}, {-100.0f, 5.0f, 1.2f}};

void waitForMap(App& app) { waitForRadioMap(app, kMapLimitSeconds, kTimeout); }

// Fixture 0 is the plain adaptive map; 1 adds reflections, several emitters, polarized and
// coherent paths, turned furniture and an opaque wall; 2 turns adaptive sampling off; 3 limits the
// map to a 3 by 3 focus region. The project and view settings are rebuilt from scratch, so nothing
// set by renderMemoryView carries over into the next fixture.
void applyFixture(App& app, int i) {
  Project project = validationFixtureProject();
  project.reflections = i == 1;
  if (i == 1) {
    project.emitterView = EmitterView::all;
    project.polarizedAntennas = project.coherentPaths = true;
    project.furniture.at(0).yaw = 37.0f;
    project.walls.at(2).rfOpaqueScreen = true;
  }
  app.document.project = std::move(project);
  app.viewSettings = ViewSettings{};
  app.viewSettings.radioMap = true;
  app.viewSettings.radioMapSettings.quality = 0;
  app.viewSettings.radioMapSettings.verticalSamples = 24;
  app.viewSettings.radioMapSettings.adaptive = i != 2;
  if (i == 3) {
    app.viewSettings.radioMapSettings.focusRegion = true;
    app.viewSettings.radioMapSettings.focusLow = {3.0f, 2.0f};
    app.viewSettings.radioMapSettings.focusHigh = {6.0f, 5.0f};
  }
}

// Starts from a default camera, so that fields not set here, such as pan, are the same for both
// stages.
void setCamera(Renderer& renderer, float yaw, float pitch, float distance) {
  renderer.camera = OrbitCamera{};
  renderer.camera.yaw = yaw;
  renderer.camera.pitch = pitch;
  renderer.camera.distance = distance;
}

std::vector<std::uint8_t> renderOffscreen(App& app, float timeNs) {
  SceneRenderInputs inputs;
  inputs.width = kWidth;
  inputs.height = kHeight;
  inputs.pulseTimeNs = timeNs;
  inputs.timelineTime = 0.0;  // fades from a fresh start: the steady clock would differ per render
  inputs.view = sceneRenderView(app.viewSettings);
  // The plan is analysed anew for each render; the temporary lives until renderScene returns.
  app.renderer.renderScene(app.document.project, analyzePlan(app.document.project), inputs);
  return app.renderer.readExportFrame(app.renderer.sceneTexture);
}

// Variant 0 is the plain view, 1 the cutaway, 2 the revealed interior and 3 the revealed interior
// with lowered front walls. The yaw is 0.15, 1.35 or 2.55 for poses 0 to 2, and pose 2 also drops
// to a flat pitch at distance 8. The view depends on the arguments alone, so both stages can
// repeat it exactly.
std::vector<std::uint8_t> renderMemoryView(App& app, int display, int pose, int variant) {
  app.viewSettings.radioMapSettings.display = RadioMapDisplay(display);
  app.viewSettings.cutaway = variant == 1;
  app.viewSettings.revealInterior = variant >= 2;
  app.viewSettings.rendering.lowerFrontWalls = variant == 3;
  setCamera(app.renderer, float(pose) * 1.2f + 0.15f, pose == 2 ? 0.13f : 0.72f,
            pose == 2 ? 8.0f : 24.0f);
  return renderOffscreen(app, 0.0f);
}

std::array<RadioMapProbeResult, 3> probeAll(Renderer& renderer) {
  std::array<RadioMapProbeResult, 3> readings;
  for (int p = 0; p < 3; ++p)
    readings[p] = renderer.probeRadioMap(kProbePoints[p].x, kProbePoints[p].y, kProbePoints[p].z);
  return readings;
}

// Validity must agree first. A point invalid on both sides matches without its power being read; a
// valid pair may differ by up to 1e-5 dB.
bool probesMatch(const std::array<RadioMapProbeResult, 3>& a,
                 const std::array<RadioMapProbeResult, 3>& b) {
  for (int p = 0; p < 3; ++p) {
    if (a[p].valid != b[p].valid) return false;
    if (a[p].valid && std::abs(double(a[p].powerDbm) - double(b[p].powerDbm)) > 1e-5) return false;
  }
  return true;
}

bool validAtMeasuringPoint(Renderer& renderer) {
  return renderer.probeRadioMap(8.0f, 5.0f, 1.2f).valid;
}

// Builds the map at stage step - 1, keeps its volumes, probe readings and 36 images, then repeats
// the work at stage step and compares. The project and map settings must stay the same between the
// halves, so that a difference can be put down to the stage.
nlohmann::json compareFixture(App& app, int i, std::int32_t step, const std::string& folder) {
  Renderer& renderer = app.renderer;
  applyFixture(app, i);
  renderer.setRenderStage(unsigned(step - 1));
  waitForMap(app);
  // Volume 0 holds the physical values and volume 1 the preview. Both are read back before the
  // stage changes, since the second half builds the map again in the same renderer.
  const RadioMapReadback physical = renderer.readRadioMapVolume(0);
  const RadioMapReadback preview = renderer.readRadioMapVolume(1);
  const auto probes = probeAll(renderer);
  std::vector<std::vector<std::uint8_t>> references;
  for (int d = 0; d < 3; ++d)
    for (int p = 0; p < 3; ++p)
      for (int v = 0; v < 4; ++v) references.push_back(renderMemoryView(app, d, p, v));

  renderer.setRenderStage(unsigned(step));
  // The map has to be complete under the new stage before it is read; otherwise the comparison
  // could see an unfinished one.
  waitForMap(app);
  expect(radioMapsEqual(renderer.readRadioMapVolume(0), physical),
         "Optimization changed physical power or status channels");
  expect(radioMapsEqual(renderer.readRadioMapVolume(1), preview),
         "Optimization changed preview values");
  expect(probesMatch(probes, probeAll(renderer)), "Optimization changed map probe interpolation");

  ImageDifference worst;
  // Runs along with the three loops, which must keep the order in which the references were
  // pushed: n = 12d + 4p + v, so d = 1, p = 2, v = 3 is image 23.
  std::size_t n = 0;
  for (int d = 0; d < 3; ++d)
    for (int p = 0; p < 3; ++p)
      for (int v = 0; v < 4; ++v, ++n) {
        const std::vector<std::uint8_t> image = renderMemoryView(app, d, p, v);
        const ImageDifference diff = compareBgraImages(references[n], image);
        // Each maximum is kept separately, so the three worst figures may come from different
        // views.
        worst.maximumChannelError = std::max(worst.maximumChannelError, diff.maximumChannelError);
        worst.meanRgbError = std::max(worst.meanRgbError, diff.meanRgbError);
        worst.fractionPixelsOver8 = std::max(worst.fractionPixelsOver8, diff.fractionPixelsOver8);
        // The first view's pair is written for every fixture as a sample; other pairs are written
        // when they reach beyond the mean or pixel-fraction limits that qualityPasses applies at
        // step 4.
        if ((d == 0 && p == 0 && v == 0) || diff.meanRgbError > 0.5 ||
            diff.fractionPixelsOver8 > 0.003) {
          const std::string name = fmt::format("{}/{}-{}-{}-{}", folder, i, d, p, v);
          writeRunBmp(name + "-reference.bmp", kWidth, kHeight, references[n]);
          writeRunBmp(name + "-candidate.bmp", kWidth, kHeight, image);
        }
      }
  // qualityPasses and runRenderMemoryChecks read the worst_ values back by these keys, so a
  // renamed key has to change there too.
  return {{"fixture", i},
          {"images", references.size()},
          {"map_payload_bytes", renderer.radioMapTextureBytes()},
          {"sample_count", physical.size()},
          {"worst_channel_difference", worst.maximumChannelError},
          {"worst_fraction_pixels_over_8", worst.fractionPixelsOver8},
          {"worst_rgb_mean", worst.meanRgbError}};
}

// Step 4 may alter the image slightly: with 900 x 640 = 576000 pixels, the 0.003 limit means fewer
// than 1728 pixels off by more than 8. At the other steps a single channel differing by 1 fails.
bool qualityPasses(std::int32_t step, const nlohmann::json& fixture) {
  if (step == 4)
    return fixture["worst_rgb_mean"].get<double>() < 0.5 &&
           fixture["worst_fraction_pixels_over_8"].get<double>() < 0.003;
  return fixture["worst_channel_difference"].get<std::int32_t>() == 0;
}

// Scene 0 inspects a single emitter, 1 shows the waves of eight sources, and 2 and 3 draw the
// architectural volume at detail 0 and 3. Extra sources from the loaded project are dropped so
// that the source count is known.
void applyWaveFixture(App& app, int i) {
  Project project = loadProjectFile("examples/showcase/34-busy-office.pelk");
  project.extraSources.clear();
  project.activeEmitter = 0;
  project.emitterView = i == 1 ? EmitterView::allWaves : EmitterView::activeOnly;
  if (i == 1)
    for (int k = 1; k <= 7; ++k) {
      // Each copy starts from the primary source, so the offsets do not add up: copy 7 sits 0.84
      // and 0.49 away. Ids and colours differ per copy.
      Source copy = project.primarySource;
      copy.id = copy.name = fmt::format("test-{}", k);
      copy.pos.x += 0.12f * float(k);
      copy.pos.y += 0.07f * float(k);
      copy.color = k;
      project.extraSources.push_back(copy);
    }
  app.document.project = std::move(project);
  // Coverage is dispatched again because the project has just been replaced; what the renderer
  // held belonged to the one before.
  app.renderer.dispatchCoverage(app.document.project, std::nullopt);
  app.viewSettings = ViewSettings{};
  app.viewSettings.visible = true;
  app.viewSettings.density = ParticleDensity::high;
  app.viewSettings.pulseIntervalNs = 5.0f;
  app.viewSettings.inspect = i == 0;
  app.viewSettings.architecturalVolume = i >= 2;
  app.viewSettings.architecturalDetail = i == 3 ? 3 : 0;
}

// Renders the scene at stage step - 1 and then at step with the same camera and pulse time. Unlike
// the map views, these images must match byte for byte at step 4 too.
nlohmann::json compareWaveFixture(App& app, int i, std::int32_t step) {
  applyWaveFixture(app, i);
  std::vector<std::uint8_t> reference;
  for (const std::int32_t stage : {step - 1, step}) {
    app.renderer.setRenderStage(unsigned(stage));
    setCamera(app.renderer, 0.75f, 0.8f, 32.0f);
    std::vector<std::uint8_t> image = renderOffscreen(app, i == 1 ? 40.0f : 12.0f);
    if (app.viewSettings.architecturalVolume) {
      // The CPU engine builds the path cache on a worker: the frame after it is in holds it.
      app.renderer.waitForArchitecturalCache();
      // The first render gets the cache build going and the second one shows its result, so the
      // first image is discarded for these scenes.
      image = renderOffscreen(app, i == 1 ? 40.0f : 12.0f);
    }
    // True on the second pass, when the first has already filled the reference.
    if (stage == step)
      expect(image == reference, "Optimization changed pulse or architectural-wave rendering");
    else
      reference = std::move(image);
  }
  return {{"buffer_bytes", app.renderer.bufferMemory()}, {"fixture", i}, {"pixel_identical", true}};
}

// Reset, rebuild, resize and revert, trimming and closing with the reusable textures in force.
void checkTextureLifecycle(App& app, nlohmann::json& results) {
  Renderer& renderer = app.renderer;
  app.document.project = validationFixtureProject();
  app.document.project.reflections = false;
  app.viewSettings = ViewSettings{};
  app.viewSettings.radioMap = true;
  app.viewSettings.radioMapSettings.quality = 0;
  app.viewSettings.radioMapSettings.verticalSamples = 24;
  results["rebuilds"] = nlohmann::json::array();
  // Both policies are set here whatever step was asked for: 2 creates its textures anew after a
  // reset, 3 must take up the old ones. Stage 3 remains in force for the rest of the function.
  for (const unsigned policy : {2u, 3u}) {
    renderer.setRenderStage(policy);
    waitForMap(app);
    const RadioMapReadback reference = renderer.readRadioMapVolume(0);
    // The statistics keep counting through the run, so the values before the reset are kept and
    // subtracted after the rebuild.
    const std::uint64_t creations = renderer.radioMap.statistics.volumeCreations;
    const std::uint64_t reuses = renderer.radioMap.statistics.volumeReuses;
    const std::uint64_t bytes = renderer.radioMapTextureBytes();
    renderer.resetRadioMap();
    // Policy 3 holds on to the textures with their old contents, so both the direct and the
    // asynchronous probe must report no reading until a new map is built.
    expect(!validAtMeasuringPoint(renderer) && !renderer.probeRadioMapAsync(8.0f, 5.0f, 1.2f).valid,
           "Reset exposed retained texture contents");
    if (policy == 3)
      expect(renderer.radioMapTextureBytes() == bytes, "Reusable texture allocation was lost");
    waitForMap(app);
    expect(radioMapsEqual(renderer.readRadioMapVolume(0), reference),
           "Reusable textures changed rebuilt map values");
    const std::uint64_t created = renderer.radioMap.statistics.volumeCreations - creations;
    // After the reset, policy 2 must create four textures and policy 3 none. A nonzero count under
    // policy 3 would mean that the kept allocation was not reused.
    expect(created == (policy == 2 ? 4u : 0u), "Unexpected map texture creation count");
    results["rebuilds"].push_back(
        {{"policy", policy},
         {"texture_creations", created},
         {"texture_reuses", renderer.radioMap.statistics.volumeReuses - reuses}});
  }

  const RadioMapReadback reference = renderer.readRadioMapVolume(0);
  app.document.project.primarySource.pos.x += 20.0f;
  // The displaced map must be finished before the source moves back. Without this wait the source
  // could return before any rebuild, and the comparison would prove nothing.
  waitForMap(app);
  app.document.project.primarySource.pos.x -= 20.0f;
  waitForMap(app);
  expect(radioMapsEqual(renderer.readRadioMapVolume(0), reference), "Resize/revert changed the map");

  // The first trim must leave the active map complete. The second, with the first two flags false,
  // must bring the texture bytes to zero and end valid readings.
  renderer.releaseUnderMemoryPressure(true, true, true);
  expect(renderer.radioMap.complete, "Trim discarded an active map");
  renderer.releaseUnderMemoryPressure(false, false, true);
  expect(renderer.radioMapTextureBytes() == 0 && !validAtMeasuringPoint(renderer),
         "Inactive cache trim left map resources or stale readings");
  // Nothing in the project has changed since the trim, so the map built from nothing has to equal
  // the reference taken before it.
  waitForMap(app);
  expect(radioMapsEqual(renderer.readRadioMapVolume(0), reference),
         "Map did not recover after cache trimming");
  results["lifecycle_checks"] =
      "same-size reuse, changed-size rebuild, revert, active-cache protection, pressure trim and "
      "recovery passed";

  // Comes last, while the recovered map is loaded: the byte count would otherwise already be zero
  // from the trim, and the release would go untested.
  renderer.resetProjectResources();
  expect(renderer.radioMapTextureBytes() == 0, "Closed scene retained its map allocation");
  bool buffersReleased = true;
  // One nonzero size turns the flag false, and it stays false for the rest of the loop.
  for (const std::uint64_t size : renderer.bufferMemory()) buffersReleased = buffersReleased && size == 0;
  expect(buffersReleased, "Closed scene retained a mesh or particle buffer");
}

}  // namespace

// Compares stage step - 1 with stage step. The step has to be at least 1, because step - 1 is
// converted to unsigned and would wrap to a huge stage number at 0.
void runRenderMemoryChecks(App& app, const StartupOptions& options) {
  const std::int32_t step = stepOption(options, "--step=", 1, 1, 5, "Invalid render test step");
  Renderer& renderer = app.renderer;
  validationSettings().softwareDevice = isSoftwareRasterizer(renderer.adapterName);
  const auto started = std::chrono::steady_clock::now();
  const std::string folder = fmt::format("render-memory/{}", step);
  // The folder is made before the first fixture because the image pairs and results.json are
  // written into it.
  std::filesystem::create_directories(validationPath(folder));
  nlohmann::json results = {{"adapter", renderer.adapterName},
                            {"fixtures", nlohmann::json::array()},
                            {"step", step},
                            {"wave_fixtures", nlohmann::json::array()}};
  // Rewrites the whole results file on each call. It runs before a fixture's quality is judged, so
  // the figures of a failing fixture are already on disk.
  const auto writeResults = [&] { writeResultFile(folder + "/results.json", results.dump(2)); };

  ImageDifference worst;
  for (int i = 0; i < 4; ++i) {
    results["fixtures"].push_back(compareFixture(app, i, step, folder));
    writeResults();
    // This reference points into the array and is used up within the pass; the next push_back may
    // move the elements.
    const nlohmann::json& fixture = results["fixtures"].back();
    expect(qualityPasses(step, fixture), "Rendering quality comparison failed");
    worst.maximumChannelError =
        std::max(worst.maximumChannelError, fixture["worst_channel_difference"].get<std::int32_t>());
    worst.meanRgbError = std::max(worst.meanRgbError, fixture["worst_rgb_mean"].get<double>());
  }
  for (int i = 0; i < 4; ++i) {
    results["wave_fixtures"].push_back(compareWaveFixture(app, i, step));
    writeResults();
  }
  // The lifecycle check expects the texture reuse that comes with stage 3, so steps 1 and 2 skip
  // it. At steps 4 and 5 it still runs with policies 2 and 3.
  if (step > 2) checkTextureLifecycle(app, results);
  writeResults();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  printSummaryLine(fmt::format(
      "PASS: render stage {} against stage {}, 4 fixtures x 36 views and 4 wave scenes{} "
      "(largest channel error {}, mean RGB error {:.4f}, {} engine, {})",
      step, step - 1, step > 2 ? ", texture lifecycle" : "", worst.maximumChannelError,
      worst.meanRgbError, computeEngineName(renderer.computeEngine),
      checkTimeLimit("run", took.count(), 600.0)));
}

}  // namespace pelk
