// "--ui-test-radio-detail": the progressive 3D radio map around its cache. Physical edits
// invalidate it and presentation edits do not, probes agree and refuse stale reads, adaptive
// refinement and the study area concentrate the work, the build schedule never changes the
// result, and the display modes, sections and very high detail hold.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_radio_probe.hpp"
#include "app/command_line.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/scene_view.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "files/project_json.hpp"
#include "model/physical_constants.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "radio/reception.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "validation/cache_test.hpp"
#include "validation/fixture_project.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/profile_results.hpp"
#include "validation/radio_detail.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/radio_profile.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

using Clock = std::chrono::steady_clock;
// Started afresh by runRadioDetailChecks and then extended line by line through
// writeRadioDetailLine.
constexpr const char* kResults = "radio-detail/results.txt";
// Applies to each single build, the very high detail one included, and is quoted as the limit in
// the summary line.
constexpr double kMapLimitSeconds = 100.0;
constexpr double kAsyncLimitMs = 10000.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void write(std::string_view line) { writeRadioDetailLine(line); }

RadioMapSettings& settings(App& app) { return app.viewSettings.radioMapSettings; }

void waitForMap(App& app) { waitForRadioMap(app, kMapLimitSeconds, "Adaptive map timed out"); }

// A single update without waiting. After an edit that should not matter, complete and cellsDone
// must be unchanged; a restarted build would show up there.
void updateOnce(App& app) {
  app.renderer.updateRadioMap(app.document.project, settings(app));
}

// Only asks whether the map held by the renderer belongs to the current project and settings.
// Nothing is rebuilt, so one finished map can be tested against many edits.
bool cached(App& app) {
  return app.renderer.hasCachedRadioMap(app.document.project, settings(app));
}

// The point solver's level at a plan point and height of the current project.
float pointLevel(App& app, float x, float y, float height) {
  return combinedReceivedPower(app.document.project, {x, y}, height);
}

RadioMapProbeResult probe(App& app, float x, float y, float z) {
  return app.renderer.probeRadioMap(x, y, z);
}

// Repeats the same request until the renderer no longer reports it as pending and returns the
// answer of that call. The answer may still be invalid, as it must be inside a wall, so callers
// check valid themselves.
RadioMapProbeResult waitForAsyncProbe(App& app, float x, float y, float z) {
  const auto start = Clock::now();
  for (;;) {
    const RadioMapProbeResult r = app.renderer.probeRadioMapAsync(x, y, z);
    // Commands may otherwise stay queued in the driver, and the readback being waited for would be
    // late or never finish.
    flushGl();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Tested before the time limit, so an answer that arrives on the last round is still accepted.
    if (!app.renderer.radioMap.probe.pending) return r;
    if (std::chrono::duration<double, std::milli>(Clock::now() - start).count() > kAsyncLimitMs)
      throw std::runtime_error("Async map probe timed out");
  }
}

// Builds the same map under three schedules and compares both volumes, fine and preview, with the
// small-tile result. Project and settings must stay unchanged during the call. The map is left
// finished under the default mode.
void compareMapWorkModes(App& app, const std::string& label) {
  Renderer& renderer = app.renderer;
  const auto build = [&](MapWorkMode mode) {
    renderer.setMapWorkMode(mode);
    // The schedule belongs to neither the project nor the settings, so without the reset
    // waitForMap could accept the map built under the previous mode.
    renderer.resetRadioMap();
    waitForMap(app);
  };
  build(MapWorkMode::smallTiles);
  const RadioMapReadback full = renderer.readRadioMapVolume(0);
  const RadioMapReadback preview = renderer.readRadioMapVolume(1);
  for (MapWorkMode mode : {MapWorkMode::workingTiles, MapWorkMode::compacted}) {
    build(mode);
    expect(radioMapsEqual(full, renderer.readRadioMapVolume(0)),
           label + ": scheduling changed power or validity");
    expect(radioMapsEqual(preview, renderer.readRadioMapVolume(1)),
           label + ": scheduling changed the preview");
  }
  // Goes back to the default schedule and rebuilds, so that later checks do not run on a map made
  // with the last mode tried.
  build(kDefaultMapWorkMode);
  write(label + ": all four channels and preview are identical for 256/direct, 1024/direct and "
                "1024/compact.");
}

// Centre of a cell in metres; the half places it between the cell's edges. With 10 cells from 0 to
// 5 m, cell 3 lies at 3.5 / 10 * 5 = 1.75 m.
glm::vec3 cellCentre(const RadioMapGrid& g, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return {g.lowX + (float(x) + 0.5f) / float(g.cellsX) * (g.highX - g.lowX),
          g.lowY + (float(y) + 0.5f) / float(g.cellsY) * (g.highY - g.lowY),
          g.lowZ + (float(z) + 0.5f) / float(g.cellsZ) * (g.highZ - g.lowZ)};
}

// One map of the validation fixture serves both tables. Each entry edits a fresh copy of the
// fixture, so edits never add up. The project is left changed, and metadataEdits puts the radio
// detail project back.
void physicalAndPresentationTables(App& app) {
  const Project fixture = validationFixtureProject();
  app.document.project = fixture;
  waitForMap(app);
  const std::int32_t cellsDone = app.renderer.radioMap.cellsDone;
  for (const cache_test::Entry& entry : cache_test::physical()) {
    app.document.project = fixture;
    entry.edit(app.document.project);
    expect(!cached(app), std::string("GPU physical edit missed: ") + entry.name);
    // Putting the old values back must match again without a rebuild. The identity therefore has
    // to come from the values and not from a count of edits.
    app.document.project = fixture;
    expect(cached(app), "GPU Undo identity differs");
  }
  for (const cache_test::Entry& entry : cache_test::presentation()) {
    app.document.project = fixture;
    entry.edit(app.document.project);
    // Matching the cache is not enough: a real update must also leave the finished map and its
    // cell count alone.
    updateOnce(app);
    expect(
        cached(app) && app.renderer.radioMap.complete && app.renderer.radioMap.cellsDone == cellsDone,
        std::string("GPU presentation edit rebuilt: ") + entry.name);
  }
}

void metadataEdits(App& app, const Project& snapshot) {
  app.document.project = snapshot;
  waitForMap(app);
  const std::int32_t cellsDone = app.renderer.radioMap.cellsDone;
  // Hiding an emitter counts as metadata here: it changes what is drawn, while its contribution to
  // the map must remain.
  void (*const edits[])(Project&) = {
      [](Project& p) { p.name = "Autre titre"; },
      [](Project& p) { p.emitter(0).name = "Box renommée"; },
      [](Project& p) { p.currentReceiver.name = "Sonde renommée"; },
      [](Project& p) { p.imperial = true; },
      [](Project& p) { p.emitter(0).color = 2; },
      [](Project& p) { p.emitter(0).visible = false; },
      [](Project& p) { p.notes.push_back({"note", "Texte", {1.0f, 2.0f}, true}); }};
  for (auto edit : edits) {
    app.document.project = snapshot;
    edit(app.document.project);
    expect(cached(app), "Metadata marked GPU map stale");
    updateOnce(app);
    expect(app.renderer.radioMap.complete && app.renderer.radioMap.cellsDone == cellsDone,
           "Metadata restarted GPU map");
  }
  // The last edit left a note in the project; the checks that follow need the plain snapshot.
  app.document.project = snapshot;
}

// Changes the power and takes it back twelve times, with one update after each change, so that
// builds are dropped and restarted in quick succession. The later probe checks use the map rebuilt
// from this state.
void rapidChangeAndProbes(App& app) {
  for (int i = 0; i < 12; ++i) {
    app.document.project.emitter(0).power += 1.0f;
    // Asked before the update, while the renderer still holds the map of the old power.
    expect(!cached(app), "Old map accepted for modified transmitter");
    updateOnce(app);
    app.document.project.emitter(0).power -= 1.0f;
    updateOnce(app);
  }
  waitForMap(app);
  expect(cached(app), "Rapid setting changes lost the current map");
  // A map can be complete and yet not be shown or read, so a probe has to return a value as well.
  expect(probe(app, 8.0f, 5.0f, 1.2f).valid, "Rapid change/revert permanently hid map textures");

  // Both probe paths read the same map, so they may differ by rounding only, hence the limit of
  // 0.00001 dB.
  for (const glm::vec3 p : {glm::vec3(8.0f, 5.0f, 1.2f), glm::vec3(7.0f, 4.0f, 2.2f)}) {
    const RadioMapProbeResult s = probe(app, p.x, p.y, p.z);
    const RadioMapProbeResult a = waitForAsyncProbe(app, p.x, p.y, p.z);
    expect(s.valid && a.valid && std::fabs(s.powerDbm - a.powerDbm) < 1e-5f,
           "Async probe differs from synchronous interpolation");
  }
  Renderer& renderer = app.renderer;
  // The second request follows without waiting for the first. Its answer must be invalid, because
  // the only value on its way belongs to the other point.
  renderer.probeRadioMapAsync(8.0f, 5.0f, 1.2f);
  expect(!renderer.probeRadioMapAsync(7.0f, 4.0f, 2.2f).valid,
         "Async probe exposed the previous position");
  expect(waitForAsyncProbe(app, 7.0f, 4.0f, 2.2f).valid, "Async probe lost the new position");
  // The same position this time, but the map is reset in between: a value requested from the old
  // map must not be delivered for the new one.
  renderer.probeRadioMapAsync(8.0f, 5.0f, 1.2f);
  renderer.resetRadioMap();
  expect(!renderer.probeRadioMapAsync(8.0f, 5.0f, 1.2f).valid,
         "Async probe exposed a previous generation");
  // The reset threw the map away, so it has to be rebuilt before a probe can be expected to
  // succeed again.
  waitForMap(app);
  expect(waitForAsyncProbe(app, 8.0f, 5.0f, 1.2f).valid,
         "Async probe did not recover after rebuild");
  // Comparisons with NaN are false, so a range test of the form "below low or above high" would
  // let it through. Both probe paths are tried.
  expect(!probe(app, kNaN, 5.0f, 1.2f).valid, "NaN probe position accepted");
  expect(!renderer.probeRadioMapAsync(kNaN, 5.0f, 1.2f).valid, "Async NaN probe accepted");
  expect(!renderer.probeRadioMapAsync(-100.0f, 5.0f, 1.2f).valid,
         "Async out-of-map probe accepted");
  write("Rapid source changes and reversions preserve map resources and reject stale identities.");
}

// Counts calculated and reused cells of the finished map and checks the sampled ones against
// the point solver; returns the levels of the complete cells.
std::vector<float> adaptiveRefinement(App& app) {
  const RadioMapGrid g = app.renderer.radioMap.fineGrid;
  const RadioMapReadback cells = app.renderer.readRadioMapVolume(0);
  // The 32 layers are the verticalSamples value set in runRadioDetailChecks.
  expect(g.cellsZ == 32, "Requested height sampling was ignored");
  std::vector<float> levels;
  std::uint64_t calculated = 0, reused = 0;
  double largestReusedError = 0.0;
  // Running index of the cell. It follows the loops, x fastest, then y, then z, which is the order
  // of the volume; a skipped cell still advances it, as the step is in the loop header.
  std::size_t n = 0;
  for (std::uint32_t z = 0; z < g.cellsZ; ++z)
    for (std::uint32_t y = 0; y < g.cellsY; ++y)
      for (std::uint32_t x = 0; x < g.cellsX; ++x, ++n) {
        const auto& c = cells.at(n);
        expect(c[1] == 1.0f && std::isfinite(c[0]),
               "Adaptive refinement left invalid or incomplete samples");
        // Cells that are not fully complete had to pass the validity check above, but are neither
        // counted nor compared.
        if (c[2] < 0.999f) continue;
        const bool isCalculated = c[3] > 0.5f;
        (isCalculated ? calculated : reused) += 1;
        // No power means no level in dBm, since the logarithm of zero is not finite. The cell
        // remains in the counts.
        if (!(c[0] > 0.0f)) continue;
        const float level = dbmOfMilliwatts(c[0]);
        levels.push_back(level);
        // The point solver is slow, so about one cell in 11 * 9 * 7 = 693 is compared. The three
        // different strides spread the samples over the volume.
        if (x % 11 != 0 || y % 9 != 0 || z % 7 != 0) continue;
        const glm::vec3 p = cellCentre(g, x, y, z);
        const double error = std::fabs(level - pointLevel(app, p.x, p.y, p.z));
        // A calculated cell must agree with the point solver within 0.02 dB. A reused one is
        // interpolated from coarser values, so only its largest error is kept and held to 0.8 dB
        // after the loop.
        if (isCalculated) {
          expect(error < 0.02, "Calculated adaptive sample differs from CPU solver");
        } else {
          largestReusedError = std::max(largestReusedError, error);
        }
      }
  // Guards against a map that computes everything or reuses everything, for which the error limits
  // would say little about the refinement.
  expect(reused > 100 && calculated > 100,
         "Adaptive map failed to distinguish smooth and detailed regions");
  expect(largestReusedError < 0.8, "Smooth-region interpolation error is unexpectedly large");
  write(fmt::format("Adaptive cells: calculated={}, reused={}, sampled smooth-region maximum "
                    "error={:g} dB",
                    calculated, reused, largestReusedError));
  return levels;
}

void exactPointAndStudyArea(App& app) {
  const RadioMapProbeResult exact = probe(app, 8.0f, 5.0f, 1.2f);
  expect(exact.valid, "Map probe cannot read a completed free-space sample");
  // The probe interpolates between cell centres, so it is allowed 0.5 dB here, far more than the
  // 0.02 dB for a value at a centre.
  expect(std::fabs(exact.powerDbm - pointLevel(app, 8.0f, 5.0f, 1.2f)) < 0.5f,
         "Trilinear GPU map probe differs from point solver");
  expect(!probe(app, -100.0f, 5.0f, 1.2f).valid, "Out-of-map probe returned a value");

  // Limits the fine work to a square of 3 by 3 m. The area stays switched on afterwards, because
  // the first schedule comparison in runRadioDetailChecks is the one for the focused map.
  settings(app).focusRegion = true;
  settings(app).focusLow = {3.0f, 2.0f};
  settings(app).focusHigh = {6.0f, 5.0f};
  waitForMap(app);
  const RadioMapGrid g = app.renderer.radioMap.fineGrid;
  const RadioMapReadback cells = app.renderer.readRadioMapVolume(0);
  // One layer at half height is enough, as the area is given in plan only: with 32 layers this is
  // layer 16.
  const std::uint32_t z = g.cellsZ / 2;
  std::uint64_t fine = 0, reusedOutside = 0;
  for (std::uint32_t y = 0; y < g.cellsY; ++y)
    for (std::uint32_t x = 0; x < g.cellsX; ++x) {
      const auto& c = cells.at((std::size_t(z) * g.cellsY + y) * g.cellsX + x);
      const glm::vec3 p = cellCentre(g, x, y, z);
      // The strict comparison leaves out centres lying exactly on the border, where either outcome
      // would be acceptable. Inside, a single reused cell fails the run.
      if (p.x > 3.0f && p.x < 6.0f && p.y > 2.0f && p.y < 5.0f) {
        expect(c[3] > 0.5f, "Selected area was not refined");
        ++fine;
      } else if (c[2] > 0.999f && c[3] < 0.5f) {
        ++reusedOutside;
      }
    }
  expect(fine > 100 && reusedOutside > 100, "Area refinement did not focus calculation");
  write(fmt::format("Selected-area fine cells={}; reused outside={}", fine, reusedOutside));
}

// Renders the scene with the current view settings and reads the scene texture back, four bytes to
// a pixel. The callers depend on the returned size being width * height * 4.
std::vector<std::uint8_t> renderDetail(App& app, const PlanGeometry& plan, int width, int height) {
  SceneRenderInputs inputs;
  inputs.width = width;
  inputs.height = height;
  inputs.view = sceneRenderView(app.viewSettings);
  app.renderer.renderScene(app.document.project, plan, inputs);
  return app.renderer.readExportFrame(app.renderer.sceneTexture);
}

// Takes the levels by value because it sorts them to find the median.
void displayModes(App& app, std::vector<float> levels) {
  std::sort(levels.begin(), levels.end());
  expect(!levels.empty(), "Adaptive map failed to distinguish smooth and detailed regions");
  // With the median as threshold about half of the cells lie on each side, so the weak-area and
  // boundary modes both have something to show.
  settings(app).thresholdDbm = levels[levels.size() / 2];
  settings(app).opacity = 0.8f;
  const PlanGeometry plan = analyzePlan(app.document.project);
  std::vector<std::uint8_t> images[3];
  for (int j = 0; j < 3; ++j) {
    // Noted before the mode changes, so that the comparison after the update reveals any
    // recomputed cells.
    const std::int32_t cellsDone = app.renderer.radioMap.cellsDone;
    settings(app).display = RadioMapDisplay(j);
    updateOnce(app);
    expect(app.renderer.radioMap.complete && app.renderer.radioMap.cellsDone == cellsDone,
           "Display mode rebuilt the map");
    images[j] = renderDetail(app, plan, 1000, 700);
    writeRunBmp(fmt::format("radio-detail/mode-{}.bmp", j), 1000, 700, images[j]);
  }
  for (int j = 1; j < 3; ++j) {
    std::uint64_t changed = 0;
    // A pixel counts when its first two channels together differ by more than 12 from mode 0:
    // differences of 7 and 6 count, 6 and 6 do not. This ignores slight noise. More than 1000 of
    // the 700,000 pixels must differ.
    for (std::size_t i = 0; i + 3 < images[0].size(); i += 4)
      changed += std::abs(int(images[j][i]) - int(images[0][i])) +
                     std::abs(int(images[j][i + 1]) - int(images[0][i + 1])) >
                 12;
    expect(changed > 1000, "Map display modes are indistinguishable");
    write(fmt::format("Mode {} changed pixels: {}", j, changed));
  }
}

void twoEmittersAndProbe(App& app) {
  Source second = app.document.project.emitter(0);
  second.id = "second";
  second.name = "Box du bureau";
  second.pos = {10.0f, 6.0f};
  // The second emitter stays in the project for the following checks; the schedule comparison in
  // solidWallAndObstacles needs two sources. veryHighDetail removes it by restoring the snapshot.
  app.document.project.extraSources.push_back(second);
  app.document.project.emitterView = EmitterView::all;
  waitForMap(app);
  RadioProbeState& p = app.radioMap.radioProbe;
  p.enabled = p.placed = true;
  p.x = 8.0f;
  p.y = 5.0f;
  p.height = 1.2f;
  refreshRadioProbe(app, true);
  // Taken before the probe is moved. The probe's state lives outside the project, so the same text
  // must come out after the height changes.
  const std::string json = projectToJson(app.document.project);
  expect(p.pointValid && std::fabs(p.pointDbm - pointLevel(app, 8.0f, 5.0f, 1.2f)) < 1e-5f,
         "Probe ignores source mode or receiver antenna");
  p.height = 2.1f;
  refreshRadioProbe(app, true);
  expect(projectToJson(app.document.project) == json,
         "Moving the map probe modified scene receivers");
  expect(std::fabs(p.pointDbm - pointLevel(app, 8.0f, 5.0f, 2.1f)) < 1e-5f,
         "Probe height was ignored");
  // A set of emitter numbers, since one emitter can contribute several paths and would otherwise
  // be counted more than once.
  std::set<std::int32_t> sources;
  for (const ProbePath& path : p.paths) sources.insert(path.emitter);
  expect(sources.size() >= 2, "Explanation omitted a contributing source");
  // displayModes left the last mode on, so the full map is chosen again before the interface
  // checks.
  settings(app).display = RadioMapDisplay::fullMap;
  settings(app).focusRegion = false;
  waitForMap(app);
}

void solidWallAndObstacles(App& app) {
  Wall partition;
  partition.id = "partition";
  partition.a = {6.0f, 0.0f};
  partition.b = {6.0f, 8.0f};
  partition.thickness = 0.16f;
  partition.height = 2.8f;
  app.document.project.walls.push_back(partition);
  Opening door;
  door.id = "door";
  door.wall = "partition";
  door.center = 0.5f;
  door.width = 1.2f;
  door.bottom = 0.0f;
  door.height = 2.1f;
  door.window = door.open = true;
  app.document.project.openings.push_back(door);
  app.document.project.reflections = true;
  settings(app).focusRegion = false;
  waitForMap(app);
  // The point lies on the wall's centre line, with 0.08 m of wall on either side. The coarser
  // preview may have clear air there, and its value must not stand in for the missing one.
  expect(!probe(app, 6.0f, 1.0f, 1.2f).valid,
         "Solid-wall probe incorrectly fell back to clear preview air");
  expect(!waitForAsyncProbe(app, 6.0f, 1.0f, 1.2f).valid,
         "Async solid-wall probe fell back to preview air");

  // The harder scene below serves the schedule comparison only. This copy brings back the simple
  // wall and door for the probe checks.
  const Project kept = app.document.project;
  app.document.project.polarizedAntennas = app.document.project.coherentPaths = true;
  // at() throws if the project has fewer than three walls, so a changed fixture is noticed at
  // once.
  app.document.project.walls.at(2).rfOpaqueScreen = true;
  FurnitureObject rotated;
  rotated.id = "rotated";
  rotated.name = "Meuble";
  rotated.pos = {4.0f, 3.0f};
  rotated.size = {1.2f, 0.8f};
  rotated.height = 1.4f;
  rotated.epsilon = 2.0f;
  rotated.sigma = 0.008f;
  rotated.fieldEnabled = true;
  rotated.yaw = 37.0f;
  app.document.project.furniture.push_back(rotated);
  compareMapWorkModes(app, "Two-source coherent map, door, opaque screen and rotated furniture");
  app.document.project = kept;
  // The comparison left a finished map of the harder scene, which no longer matches the restored
  // project.
  waitForMap(app);

  RadioProbeState& p = app.radioMap.radioProbe;
  const auto placeProbe = [&](float x, float y) {
    p.x = x;
    p.y = y;
    p.height = 1.2f;
    refreshRadioProbe(app, true);
  };
  // First a point inside the partition, then one in open air, so that a probe refusing every
  // position would fail as well.
  placeProbe(6.0f, 1.0f);
  expect(!p.pointValid, "Point probe accepted solid wall");
  placeProbe(8.0f, 5.0f);
  expect(p.pointValid, "Doorway fixture lost free-space reception");
  const std::string json = projectToJson(app.document.project);
  placeProbe(8.0f, 1.0f);
  // The explanation is worked out over repeated ticks, and twenty of them must be enough to reach
  // the partition.
  for (int i = 0; i < 20; ++i) tickProbeObstacles(app.radioMap, app.document.project);
  const std::vector<ProbeObstacle>& obstacles = app.radioMap.obstacleResults;
  const bool partitionFound =
      std::any_of(obstacles.begin(), obstacles.end(), [](const ProbeObstacle& o) {
        // A loss above 0.2 dB is required, so an obstacle that is listed with hardly any effect
        // does not count.
        return !o.furniture && o.element == 2 && o.lossDb > 0.2f;
      });
  expect(partitionFound, "Probe explanation missed the crossed partition");
  // Finding the obstacles must leave the live project as it was, which the comparison with the
  // text saved before the ticks confirms.
  expect(projectToJson(app.document.project) == json,
         "Obstacle explanation changed the live receiver or geometry");
  radioDetailObstacleCaptures(app);
  write("Non-destructive obstacle explanation identifies the partition and displays both "
        "languages.");
}

void sectionRenders(App& app) {
  const PlanGeometry plan = analyzePlan(app.document.project);
  for (SceneSection section :
       {SceneSection::horizontal, SceneSection::verticalX, SceneSection::verticalY}) {
    for (const RadioMapDisplay display : {RadioMapDisplay::fullMap, RadioMapDisplay::weakAreas,
                                          RadioMapDisplay::coverageBoundary}) {
      app.viewSettings.rendering.section = section;
      app.viewSettings.rendering.sectionPosition = 0.5f;
      settings(app).display = display;
      // Checks that each of the nine renders returns a whole image, 700 * 500 * 4 = 1,400,000
      // bytes. The picture's content is not compared.
      expect(renderDetail(app, plan, 700, 500).size() == std::size_t(700) * 500 * 4,
             "Map mode failed in section");
    }
  }
  // The section and display mode are reset first, so that the placement checks start from the
  // ordinary view.
  app.viewSettings.rendering.section = SceneSection::off;
  settings(app).display = RadioMapDisplay::fullMap;
  radioDetailSectionPlacement(app);
  write("Wall masks, doorway geometry and all nine section/display combinations passed.");
  write("Probe sampling, source combination, exact-point parity, height handle, horizontal "
        "dragging, camera separation and bilingual controls passed.");
}

void staleSamples(App& app) {
  // Must come before the edit: a running build could otherwise finish a new map, and the probe
  // would then be right to return a value. The pause and the changed power remain until
  // veryHighDetail clears them.
  settings(app).paused = true;
  app.document.project.emitter(0).power += 1.0f;
  updateOnce(app);
  if (app.renderer.radioMap.complete || probe(app, 8.0f, 5.0f, 1.2f).valid)
    throw std::runtime_error("Scene change left stale probe samples");
  write("Invalidation rejects stale samples.");
}

// Restores the snapshot and sets the map settings one by one, since the earlier checks left the
// map paused and with other display values. Returns the build time in seconds for the summary
// line.
double veryHighDetail(App& app, const Project& snapshot) {
  app.document.project = snapshot;
  RadioMapSettings& s = settings(app);
  s.quality = 3;
  s.opacity = 0.45f;
  s.minimumDbm = -95.0f;
  s.paused = false;
  s.adaptive = true;
  s.verticalSamples = 128;
  s.focusRegion = false;
  s.focusLow = {-1.0f, -1.0f};
  s.focusHigh = {1.0f, 1.0f};
  s.display = RadioMapDisplay::fullMap;
  s.thresholdDbm = -67.0f;
  // The clock starts after the settings are in place and stops before the probes, so it covers the
  // build alone.
  const auto start = Clock::now();
  waitForMap(app);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const RadioMapGrid& g = app.renderer.radioMap.fineGrid;
  // Ten million cells in 128 layers means more than 78,125 cells a layer: 400 x 200 would pass
  // with 10.24 million. The 64-bit cast keeps the product from overflowing.
  if (g.cellsZ != 128 || std::uint64_t(g.cellsX) * g.cellsY * 128 <= 10'000'000)
    throw std::runtime_error("Very-high adaptive map did not allocate the requested grid");
  for (const glm::vec2 p : {glm::vec2(3.0f, 3.0f), glm::vec2(8.0f, 5.0f), glm::vec2(10.0f, 6.0f)}) {
    const RadioMapProbeResult r = probe(app, p.x, p.y, 1.2f);
    if (!r.valid || !std::isfinite(r.powerDbm))
      throw std::runtime_error("Very-high adaptive map returned an invalid probe");
  }
  write(fmt::format("Very-high adaptive grid={} x {} x {}; completed in {:g} seconds.", g.cellsX,
                    g.cellsY, 128, seconds));
  return seconds;
}

}  // namespace

void writeRadioDetailLine(std::string_view line) {
  appendResultLine(kResults, std::string(line) + "\n");
}

Project radioDetailFixture() {
  Project project = radioProfileStressProject();
  project.name = "Étude de la carte radio";
  project.primarySource.name = "Box du séjour";
  project.currentReceiver.name = "Récepteur du bureau";
  project.hasReceiver = true;
  return project;
}

void runRadioDetailChecks(App& app, const StartupOptions&) {
  Renderer& renderer = app.renderer;
  // Set before the first map is built, so that the device is known to the whole run.
  validationSettings().softwareDevice = isSoftwareRasterizer(renderer.adapterName);
  // The directory must exist before the results file and the pictures are written into it.
  std::filesystem::create_directories(validationPath("radio-detail"));
  writeResultFile(kResults, "Adapter: " + renderer.adapterName + "\n");

  app.document.project = radioDetailFixture();
  app.viewSettings = ViewSettings{};
  app.viewSettings.radioMap = true;
  // The lowest quality with 32 layers keeps the many rebuilds short. Only veryHighDetail raises
  // both, to 3 and 128.
  settings(app).quality = 0;
  settings(app).verticalSamples = 32;
  waitForMap(app);
  // The untouched project, taken before the first edit. metadataEdits and veryHighDetail both
  // start from it.
  const Project snapshot = app.document.project;

  physicalAndPresentationTables(app);
  metadataEdits(app, snapshot);
  rapidChangeAndProbes(app);
  // Kept for displayModes, which runs several rebuilds later and takes its threshold from these
  // levels.
  const std::vector<float> levels = adaptiveRefinement(app);
  exactPointAndStudyArea(app);

  // Three of the four schedule comparisons, each with another way of choosing the cells to
  // compute: focused, adaptive and uniform. The fourth runs in solidWallAndObstacles on a harder
  // scene.
  compareMapWorkModes(app, "Focused adaptive map");
  settings(app).focusRegion = false;
  compareMapWorkModes(app, "Smooth adaptive map");
  settings(app).adaptive = false;
  compareMapWorkModes(app, "Uniform map");
  // Back to the adaptive map without a study area, the kind the levels were taken from, before the
  // display modes are compared.
  settings(app).adaptive = true;
  waitForMap(app);

  displayModes(app, levels);
  twoEmittersAndProbe(app);
  radioDetailInterfaceChecks(app);
  solidWallAndObstacles(app);
  sectionRenders(app);
  // Comes after the checks that need a current map, because it leaves the map paused and out of
  // date.
  staleSamples(app);
  const double veryHighSeconds = veryHighDetail(app, snapshot);
  printSummaryLine(fmt::format(
      "PASS: radio detail ({} engine): {} physical and {} presentation edits, probes, adaptive "
      "refinement, study area, four schedule comparisons, display modes, map controls in two "
      "languages, probe handle, study-area drawing, sections; very high map {:.1f} s (limit "
      "{:.0f} s)",
      computeEngineName(renderer.computeEngine), cache_test::physical().size(),
      cache_test::presentation().size(), veryHighSeconds, kMapLimitSeconds));
}

}  // namespace pelk
