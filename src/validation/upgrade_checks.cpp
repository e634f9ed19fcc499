// "--ui-test-upgrade12": the progressive 3D radio map against the independent point solver in
// seven small scenes, with presentation changes that must keep it and renders that must show it,
// then pause and invalidation; the volume half is in upgrade_checks_volume.cpp.
#include "model/project.hpp"
#include "validation/upgrade_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/scene_view.hpp"
#include "app/view_settings.hpp"
#include "files/builtin_projects.hpp"
#include "model/physical_constants.hpp"
#include "model/plan_analysis.hpp"
#include "radio/reception.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/profile_results.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// runUpgrade12Checks truncates this file once at its start; after that both halves only append to
// it through writeUpgradeLine.
constexpr const char* kResults = "upgrade12.txt";
constexpr double kMapLimitSeconds = 100.0;
constexpr int kRenderWidth = 1000;
constexpr int kRenderHeight = 650;

// Walls built here share one height, 2.4, the value upgradeScenario also gives surfaceHeight, and
// one assembly priority, so scenes differ only in plan position, thickness and material.
Wall upgradeWall(const char* id, PlanPoint a, PlanPoint b, float thickness, int32_t material) {
  Wall wall;
  wall.id = id;
  wall.a = a;
  wall.b = b;
  wall.thickness = thickness;
  wall.height = 2.4f;
  wall.material = material;
  wall.assemblyPriority = 1;
  return wall;
}

// Scene k: two walls; from k = 1 a partition with an open door, clutter and a rotated object,
// then a second emitter (2), coherent paths and surfaces (3) and a raised object that is metal
// (4), plain (5) or water-like (6).
Project upgradeScenario(int k) {
  Project p;
  p.primarySource.pos = {0.3f, 0.4f};
  p.primarySource.height = 1.1f;
  p.currentReceiver.position.z = 0.8f;
  p.surfaceHeight = 2.4f;
  // Reflections are off in scene 0 alone, which leaves that scene as the simplest comparison of
  // map and solver.
  p.reflections = k > 0;
  p.walls.push_back(upgradeWall("back", {0.0f, 0.0f}, {3.0f, 0.0f}, 0.12f, 2));
  p.walls.push_back(upgradeWall("side", {0.0f, 0.0f}, {0.0f, 2.0f}, 0.12f, 0));
  // Scene 0 ends here with its two walls; the partition, the door, the clutter flag and the object
  // below exist from scene 1 on, so p.furniture[0] is valid in the k >= 4 branch.
  if (k == 0) return p;
  p.walls.push_back(upgradeWall("partition", {1.5f, 0.0f}, {1.5f, 2.0f}, 0.1f, 0));
  Opening door;
  door.id = "door";
  door.wall = "partition";
  door.center = 0.5f;
  door.width = 0.8f;
  door.bottom = 0.0f;
  // From bottom 0 the opening ends at 2.0, so 0.4 of the 2.4 high partition remains above it.
  door.height = 2.0f;
  door.window = door.open = true;
  p.openings.push_back(door);
  p.rfClutter = true;
  FurnitureObject object;
  object.id = "object";
  object.pos = {2.0f, 0.2f};
  object.size = {0.4f, 0.6f};
  object.height = 1.2f;
  object.epsilon = 3.0f;
  object.sigma = 0.01f;
  object.fieldEnabled = true;
  object.yaw = 25.0f;
  p.furniture.push_back(object);
  if (k == 2) {
    // The copy inherits the primary source's height and other values; only the identifier,
    // position and frequency differ. It needs its own identifier because both sources live in one
    // project.
    Source second = p.primarySource;
    second.id = "second-source";
    second.pos = {2.6f, 1.7f};
    second.frequency = 5.0f;
    p.extraSources.push_back(second);
    p.emitterView = EmitterView::all;
  }
  if (k == 3) {
    p.coherentPaths = true;
    p.horizontalSurfaces = true;
    p.surfaceMax = {3.0f, 2.0f};
  }
  if (k >= 4) {
    // Elevation 1.35 and height 0.55 add up to 1.90, which stays under the 2.4 walls, while the
    // source height of 1.1 lies below the object.
    p.furniture[0].elevation = 1.35f;
    p.furniture[0].height = 0.55f;
    // True for scene 4 only. Scene 5 keeps the epsilon 3.0 and sigma 0.01 set above, and scene 6
    // replaces both just below.
    p.furniture[0].perfectConductor = k == 4;
    if (k == 6) {
      p.furniture[0].epsilon = 78.7f;
      p.furniture[0].sigma = 1.45f;
    }
  }
  return p;
}

void waitForMap(App& app) { waitForRadioMap(app, kMapLimitSeconds, "Progressive radio map timed out"); }

// Runs a single update, so a check made straight after it sees how the map reacted to a change
// before a long rebuild could hide it.
void updateOnce(App& app) {
  app.renderer.updateRadioMap(app.document.project, app.viewSettings.radioMapSettings);
}

// The pixels come back as a vector of their own, so a second call may overwrite sceneTexture
// without disturbing the first result. Both calls in checkScenario use the same size, which lets
// visiblePixels compare them byte by byte.
std::vector<std::uint8_t> renderMap(App& app, const PlanGeometry& plan, const ViewSettings& view) {
  SceneRenderInputs inputs;
  inputs.width = kRenderWidth;
  inputs.height = kRenderHeight;
  inputs.view = sceneRenderView(view);
  app.renderer.renderScene(app.document.project, plan, inputs);
  return app.renderer.readExportFrame(app.renderer.sceneTexture);
}

// Holds raw sums in linear power; checkScenario turns them into the relative error
// sqrt(squaredDifference / squaredReference).
struct ScenarioFit {
  double squaredDifference = 0.0;
  double squaredReference = 0.0;
  int probes = 0;
};

// Every 7th cell across, every 5th layer up, against the point solver's level there.
ScenarioFit sampleAgainstPointSolver(App& app, double& maxDbDifference) {
  const RadioMapGrid& g = app.renderer.radioMap.fineGrid;
  // As used below, c[0] is the power in milliwatts, c[1] equals 1 once the cell is finished, and
  // c[2] below 0.5 takes the cell out of the comparison.
  const RadioMapReadback cells = app.renderer.readRadioMapVolume(0);
  // The half-cell offset gives the middle of the cell: with low 0, high 3 and n 30, index 1 gives
  // 1.5 / 30 * 3 = 0.15. Sampling at the cell's edge would compare two different points.
  const auto centre = [](float low, float high, std::uint32_t i, std::uint32_t n) {
    return low + (float(i) + 0.5f) / float(n) * (high - low);
  };
  ScenarioFit fit;
  for (std::uint32_t z = 1; z < g.cellsZ; z += 5)
    for (std::uint32_t y = 2; y < g.cellsY; y += 7)
      for (std::uint32_t x = 1; x < g.cellsX; x += 7) {
        // x runs fastest, then y, then z: in a grid 10 wide and 8 deep, cell (1, 2, 1) is (1 * 8 +
        // 2) * 10 + 1 = 101. The cast makes the whole product size_t rather than 32-bit.
        const auto& c = cells.at((std::size_t(z) * g.cellsY + y) * g.cellsX + x);
        if (c[2] < 0.5f) continue;
        const float px = centre(g.lowX, g.highX, x, g.cellsX);
        const float py = centre(g.lowY, g.highY, y, g.cellsY);
        const float pz = centre(g.lowZ, g.highZ, z, g.cellsZ);
        const double level = combinedReceivedPower(app.document.project, {px, py}, pz);
        // The solver answers in dBm and the map holds milliwatts. Summing in milliwatts lets
        // strong cells dominate the L2 figure, so weak cells show up mainly in the dB maximum.
        const double reference = milliwattsOfDbm(level);
        fit.squaredDifference += (c[0] - reference) * (c[0] - reference);
        fit.squaredReference += reference * reference;
        // Both bounds are the same level, since -100 dBm is 1e-10 mW. They keep the logarithm away
        // from zero and from tiny powers with huge dB differences; such cells still count in the
        // sums.
        if (level > -100.0 && c[0] > 1e-10)
          maxDbDifference =
              std::max(maxDbDifference, std::abs(dbmOfMilliwatts(double(c[0])) - level));
        // A NaN may already have entered the sums above, but this throws before the fit is
        // returned, so it never reaches the L2 test.
        expect(c[1] == 1.0f && std::isfinite(c[0]), "Unfinished/non-finite radio-map sample");
        ++fit.probes;
      }
  return fit;
}

// Walks four bytes per pixel and compares the first three. If the buffers differ in length, only
// the pixels present in both are compared.
std::uint64_t visiblePixels(const std::vector<std::uint8_t>& withMap,
                            const std::vector<std::uint8_t>& without) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i + 3 < withMap.size() && i + 3 < without.size(); i += 4) {
    int difference = 0;
    for (int c = 0; c < 3; ++c) difference += std::abs(int(withMap[i + c]) - int(without[i + c]));
    // The comparison adds 0 or 1. Channel differences of 5, 4 and 4 sum to 13 and count; 4, 4 and
    // 4 sum to 12 and do not.
    count += difference > 12;
  }
  return count;
}

void checkScenario(App& app, int k, double& maxDbDifference) {
  app.document.project = upgradeScenario(k);
  app.viewSettings = upgradeViewSettings();
  // Drops the previous scene's map, so the wait below measures a map built for this project and
  // these settings.
  app.renderer.resetRadioMap();
  waitForMap(app);
  const ScenarioFit fit = sampleAgainstPointSolver(app, maxDbDifference);
  // The floor of 1e-30 prevents a division by zero. With no probes at all the result would be 0, a
  // perfect score, which is why the check below also demands more than 30 probes.
  const double l2 = std::sqrt(fit.squaredDifference / std::max(fit.squaredReference, 1e-30));
  writeUpgradeLine(
      fmt::format("Radio scenario {}: {} probes; relative power L2={:g}", k, fit.probes, l2));
  expect(fit.probes > 30 && l2 < 0.002,
         "3D radio map disagrees with independent CPU reception solver");

  // Opacity reaches updateRadioMap inside the settings it is given, while the camera belongs to
  // the renderer itself; neither may count as a reason to rebuild. The yaw is not restored, so by
  // scene 6 it has grown by 7 * 0.2 = 1.4.
  const std::int32_t cellsDone = app.renderer.radioMap.cellsDone;
  app.viewSettings.radioMapSettings.opacity = 0.7f;
  app.renderer.camera.yaw += 0.2f;
  updateOnce(app);
  expect(app.renderer.radioMap.complete && app.renderer.radioMap.cellsDone == cellsDone,
         "Camera/opacity change rebuilt the radio map");

  const PlanGeometry plan = analyzePlan(app.document.project);
  const std::vector<std::uint8_t> withMap = renderMap(app, plan, app.viewSettings);
  const GlTexture& target = app.renderer.sceneTexture;
  writeRunBmp(fmt::format("radio-map-{}.bmp", k), target.width, target.height, withMap);
  // Copied after the opacity change, so the two renders differ in the map switch alone and any
  // changed pixel is due to the map.
  ViewSettings plain = app.viewSettings;
  plain.radioMap = false;
  const std::uint64_t visible = visiblePixels(withMap, renderMap(app, plan, plain));
  writeUpgradeLine(fmt::format("Visible map pixels, scenario {}: {}", k, visible));
  // The frame has 1000 * 650 = 650,000 pixels, so the map must change more than about 0.15 % of
  // them.
  expect(visible > 1000, "Calculated radio map is invisible in the rendered image");

  // The horizontal section is rendered with the finished map but its pixels are not read back; an
  // exception is what would fail the run here.
  ViewSettings section = app.viewSettings;
  section.rendering.section = SceneSection::horizontal;
  section.rendering.sectionPosition = 0.0f;
  SceneRenderInputs inputs;
  inputs.width = kRenderWidth;
  inputs.height = kRenderHeight;
  inputs.view = sceneRenderView(section);
  app.renderer.renderScene(app.document.project, plan, inputs);
}

// While paused no cell is added; a physical change while paused drops the map instead of
// showing the old one.
void pauseAndInvalidation(App& app) {
  app.document.project = apartmentSample();
  // A reference, because updateOnce reads the settings from app; changing a copy would leave the
  // map running.
  RadioMapSettings& s = app.viewSettings.radioMapSettings;
  s.paused = true;
  updateOnce(app);
  const std::int32_t cellsDone = app.renderer.radioMap.cellsDone;
  for (int i = 0; i < 5; ++i) updateOnce(app);
  expect(app.renderer.radioMap.cellsDone == cellsDone, "Paused radio map advanced");
  app.document.project.emitter(0).power -= 4.0f;
  updateOnce(app);
  expect(!app.renderer.radioMap.complete && app.renderer.radioMap.cellsDone == 0,
         "Scene change left a stale radio map");
  s.paused = false;
}

}  // namespace

ViewSettings upgradeViewSettings() {
  ViewSettings view;
  view.radioMap = true;
  view.radioMapSettings.quality = 0;
  view.radioMapSettings.adaptive = false;
  return view;
}

// Adds the newline that appendResultLine leaves to its caller. The file is opened and closed for
// each line, so lines written before a failure stay on disk.
void writeUpgradeLine(std::string_view line) { appendResultLine(kResults, std::string(line) + "\n"); }

void upgradeRadioScenarios(App& app) {
  // Carried by reference through all seven scenes. The maximum is reported and has no limit of its
  // own; the pass criterion is each scene's L2.
  double maxDbDifference = 0.0;
  for (int k = 0; k <= 6; ++k) checkScenario(app, k, maxDbDifference);
  writeUpgradeLine(fmt::format("Maximum dB difference: {:g}", maxDbDifference));
  pauseAndInvalidation(app);
}

void runUpgrade12Checks(App& app, const StartupOptions&) {
  // Set before the checks because maxwellParity reads it to decide whether the CPU engine is
  // compared too. The folder must likewise exist before writeResultFile, since opening a stream
  // does not create folders. The PASS line is reached only if neither half threw.
  validationSettings().softwareDevice = isSoftwareRasterizer(app.renderer.adapterName);
  std::filesystem::create_directories(validationSettings().folder);
  writeResultFile(kResults, "Adapter: " + app.renderer.adapterName + "\n");
  upgradeRadioScenarios(app);
  upgradeVolumeChecks(app);
  printSummaryLine(
      fmt::format("PASS: upgrade checks ({} engine)", computeEngineName(app.renderer.computeEngine)));
}

}  // namespace pelk
