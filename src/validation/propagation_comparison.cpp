// "--ui-test-render-memory" with "--propagation-step=": the map of one propagation stage against
// the map of the stage before it on ten fixture projects, then a paused map and a reverted edit.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/view_settings.hpp"
#include "model/antenna_pattern.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "validation/fixture_project.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Limit for one wait. A fixture waits for two maps, so its own limit is twice this, 240 s.
constexpr double kMapLimitSeconds = 120.0;
constexpr const char* kTimeout = "Propagation comparison timed out";
constexpr glm::vec3 kProbePoints[2] = {{2.0f, 2.0f, 1.2f}, {8.0f, 5.0f, 1.2f}};

// For a unit direction d each sample is the vertical unit vector less its part along d, so the
// field is at right angles to d. A horizontal direction gives (0, 0, 1), straight up gives zero.
std::shared_ptr<const AntennaPattern> analyticPattern(const Source& emitter) {
  AntennaPatternData data;
  data.polarIntervals = 4;
  data.azimuthSamples = 8;
  data.frequencyGHz = emitter.frequency;
  data.phaseCenter = {emitter.pos.x, emitter.pos.y, emitter.height};
  data.kind = "analytic";
  for (const glm::dvec3& d : patternDirections(data.polarIntervals, data.azimuthSamples))
    data.fields.push_back({-d.x * d.z, -d.y * d.z, 1.0 - d.z * d.z});
  return std::make_shared<const AntennaPattern>(std::move(data), 0.5);
}

// Parity and remainder of the index switch the features, so the fixtures mix them differently:
// reflections are off in 0 and 6, horizontal surfaces on in odd ones, polarized antennas and
// coherent paths on in 1, 4 and 7. Fixtures 5 and 9 hold the same project and differ only in their
// view.
Project comparisonFixture(int i) {
  Project project = validationFixtureProject();
  project.reflections = i != 0;
  project.horizontalSurfaces = i % 2 == 1;
  project.polarizedAntennas = project.coherentPaths = i % 3 == 1;
  project.emitterView = i % 2 == 1 ? EmitterView::all : EmitterView::activeOnly;
  project.furniture.at(0).yaw = 37.0f;
  if (i == 2 || i == 4) project.walls.at(2).rfOpaqueScreen = true;
  // Sets the emitter view again because the parity rule above gave an even index activeOnly.
  if (i == 4) {
    project.polarizedAntennas = project.coherentPaths = true;
    project.emitterView = EmitterView::all;
    project.primarySource.radiationPattern = analyticPattern(project.primarySource);
  }
  if (i >= 5) {
    // A copy, not a reference: the push_back calls below can move the furniture list's storage.
    const FurnitureObject first = project.furniture.at(0);
    // A grid of 8 columns and 5 rows: k = 39 lands in column 7, row 4, at x = 8.45, y = 5.2.
    // Heights cycle through 1.7, 2.0 and 2.3, materials through 0 to 4.
    for (int k = 0; k < 40; ++k) {
      const float x = float(k % 8) * 1.15f + 0.4f;
      const float y = float(k / 8) * 1.2f + 0.4f;
      Wall wall;
      wall.id = fmt::format("extra-wall-{}", k);
      wall.a = {x, y};
      wall.b = {x + 0.7f, y + 0.19f};
      wall.thickness = 0.03f;
      wall.height = float(k % 3) * 0.3f + 1.7f;
      wall.material = k % 5;
      project.walls.push_back(wall);
      FurnitureObject object = first;
      object.id = fmt::format("extra-furniture-{}", k);
      object.pos = {x, y + 0.3f};
      object.size = {0.17f, 0.23f};
      // Spreads the angles without random numbers: k = 39 gives 741, so 21 degrees.
      object.yaw = float((19 * k) % 360);
      project.furniture.push_back(object);
    }
    if (i == 6) project.reflections = false;
    if (i == 7) {
      // Same geometry as the first wall under another id, so the stages also have to agree where
      // two walls lie on top of each other.
      Wall coincident = project.walls.at(0);
      coincident.id = "coincident";
      project.walls.push_back(coincident);
    }
  }
  return project;
}

ViewSettings comparisonView(int i) {
  ViewSettings view;
  view.radioMap = true;
  view.radioMapSettings.quality = 0;
  view.radioMapSettings.verticalSamples = 24;
  // Off for fixtures 0, 3, 6 and 9, so fixture 3 combines the focus region with a map that is not
  // adaptive.
  view.radioMapSettings.adaptive = i % 3 != 0;
  if (i == 3) {
    view.radioMapSettings.focusRegion = true;
    view.radioMapSettings.focusLow = {3.0f, 2.0f};
    view.radioMapSettings.focusHigh = {6.0f, 5.0f};
  }
  return view;
}

std::array<RadioMapProbeResult, 2> probeBoth(Renderer& renderer) {
  std::array<RadioMapProbeResult, 2> readings;
  for (int p = 0; p < 2; ++p)
    readings[p] = renderer.probeRadioMap(kProbePoints[p].x, kProbePoints[p].y, kProbePoints[p].z);
  return readings;
}

// The map's distance from the ray model at up to 64 cells that both status channels mark as
// computed and valid, before (reference) and after (candidate) the stage.
nlohmann::json cpuParity(const Project& project, const RadioMapGrid& grid,
                         const RadioMapReadback& reference, const RadioMapReadback& candidate) {
  const std::size_t cells = candidate.size();
  // Below 1024 cells each one is looked at; 32768 cells give a stride of 64.
  const std::size_t stride = cells >= 1024 ? cells / 512 : 1;
  double before = 0.0, after = 0.0, power = 0.0;
  int used = 0;
  for (std::size_t n = 0; n < cells && used < 64; n += stride) {
    if (candidate[n][1] < 0.5f || candidate[n][2] < 0.5f) continue;
    const auto lerp = [](double low, double high, double f) { return low + (high - low) * f; };
    // The flat index runs along x first, then y, then z, and 0.5 moves to the cell's centre. On a
    // grid 10 by 5 wide, n = 73 is x 3, y 2, z 1.
    const double x = lerp(grid.lowX, grid.highX, (double(n % grid.cellsX) + 0.5) / grid.cellsX);
    const double y =
        lerp(grid.lowY, grid.highY, (double((n / grid.cellsX) % grid.cellsY) + 0.5) / grid.cellsY);
    const double z = lerp(grid.lowZ, grid.highZ,
                          (double(n / (std::size_t(grid.cellsX) * grid.cellsY)) + 0.5) / grid.cellsZ);
    // Converted from dBm because the sums compare it with the map's first channel in milliwatts.
    const double p =
        milliwattsOfDbm(combinedReceivedPower(project, {float(x), float(y)}, float(z)));
    before += (reference[n][0] - p) * (reference[n][0] - p);
    after += (candidate[n][0] - p) * (candidate[n][0] - p);
    power += p * p;
    ++used;
  }
  // Root of the squared error over the squared power of the model. The floor avoids a division by
  // zero when the model gives no power at any of the cells used.
  const double beforeL2 = std::sqrt(before / std::max(1e-30, power));
  const double afterL2 = std::sqrt(after / std::max(1e-30, power));
  // Fewer than 16 usable cells is a failure as well, since so small a sample would say little. The
  // new stage may be closer to the model than the old one, but not farther by more than 1e-6.
  if (used < 16 || afterL2 > beforeL2 + 1e-6)
    throw std::runtime_error("Candidate filtering degraded independent CPU parity");
  return {{"after_relative_L2", afterL2}, {"before_relative_L2", beforeL2}, {"points", used}};
}

void expectSameProbes(const std::array<RadioMapProbeResult, 2>& reference,
                      const std::array<RadioMapProbeResult, 2>& candidate, double tolerance) {
  for (int p = 0; p < 2; ++p) {
    // Two invalid readings agree whatever power they carry. With both valid, a tolerance of 0
    // demands equal values, and a NaN fails because the comparison is then false.
    const bool same =
        reference[p].valid == candidate[p].valid &&
        (!reference[p].valid ||
         std::abs(double(reference[p].powerDbm) - double(candidate[p].powerDbm)) <= tolerance);
    expect(same, "Propagation optimization changed probe results");
  }
}

// The last fixture's map with the stage in force: a paused map takes no new cells, and the
// restored project gives the map it had.
void checkPauseCancelRevert(App& app) {
  Renderer& renderer = app.renderer;
  // A full copy, taken before the edit, to put back later; the reference map must be read before
  // the edit too.
  const Project kept = app.document.project;
  const RadioMapReadback reference = renderer.readRadioMapVolume(0);
  app.document.project.primarySource.pos.x += 0.1f;
  RadioMapSettings& settings = app.viewSettings.radioMapSettings;
  // Called once before the pause so that the moved emitter has reached the renderer and the pause
  // falls on a map in progress.
  renderer.updateRadioMap(app.document.project, settings);
  settings.paused = true;
  const auto tick = [&] {
    for (int n = 0; n < 4; ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      renderer.updateRadioMap(app.document.project, settings);
    }
  };
  // Cells handed over before the pause may still be counted during these four updates, so the
  // count is read after them. The next four must leave it unchanged.
  tick();
  const std::int32_t progress = renderer.radioMap.cellsDone;
  tick();
  expect(renderer.radioMap.cellsDone == progress, "Paused map submitted new cells");
  app.document.project = kept;
  settings.paused = false;
  waitForRadioMap(app, kMapLimitSeconds, kTimeout);
  // Exact equality without a tolerance: the same project and settings must give back the same map.
  expect(radioMapsEqual(renderer.readRadioMapVolume(0), reference),
         "Cancel/revert failed to restore map");
}

}  // namespace

void runPropagationComparison(App& app, const StartupOptions& options) {
  // Stages 1 to 4, so that the stage before it, down to 0, exists to compare with.
  const std::int32_t stage = stepOption(options, "--propagation-step=", 1, 1, 4,
                                        "Invalid propagation comparison stage");
  // Records the figures but skips the map and probe expectations, so the run goes on past a
  // difference. The comparison with the ray model and the pause check still throw.
  const bool diagnose = optionValue(options.arguments, "--diagnose").has_value();
  Renderer& renderer = app.renderer;
  validationSettings().softwareDevice = isSoftwareRasterizer(renderer.adapterName);
  const std::string folder = fmt::format("propagation-upgrade/{}", stage);
  std::filesystem::create_directories(validationPath(folder));
  const std::string resultsName = folder + "/results.json";
  nlohmann::json results = {{"stage", stage},
                            {"adapter", renderer.adapterName},
                            {"fixtures", nlohmann::json::array()}};
  // Rewrites the whole file each time. It is called before the expectations of a fixture, so a
  // failed run leaves the figures that explain it.
  const auto writeResults = [&] { writeResultFile(resultsName, results.dump(2)); };
  std::string times;

  for (int i = 0; i < 10; ++i) {
    const auto started = std::chrono::steady_clock::now();
    app.document.project = comparisonFixture(i);
    app.viewSettings = comparisonView(i);
    renderer.setPropagationStage(stage - 1);
    waitForRadioMap(app, kMapLimitSeconds, kTimeout);
    const RadioMapReadback referenceFine = renderer.readRadioMapVolume(0);
    const RadioMapReadback referencePreview = renderer.readRadioMapVolume(1);
    const auto referenceProbes = probeBoth(renderer);

    renderer.setPropagationStage(stage);
    // Project and view are the same as for the reference, so the finished map has to be dropped
    // explicitly for the new stage to compute its own.
    renderer.resetRadioMap();
    waitForRadioMap(app, kMapLimitSeconds, kTimeout);
    const RadioMapComparison fine = compareRadioMaps(referenceFine, renderer.readRadioMapVolume(0));
    const RadioMapComparison preview =
        compareRadioMaps(referencePreview, renderer.readRadioMapVolume(1));
    const RadioMapReadback candidateFine = renderer.readRadioMapVolume(0);
    const bool fineEqual = radioMapsEqual(referenceFine, candidateFine);
    const bool previewEqual = radioMapsEqual(referencePreview, renderer.readRadioMapVolume(1));
    results["fixtures"].push_back({{"cells", referenceFine.size()},
                                   {"exact", fineEqual && previewEqual},
                                   {"fine", fine},
                                   {"fixture", i},
                                   {"preview", preview}});
    writeResults();

    // Of the ten fixtures, 1, 4 and 7 have coherent paths and come here, from stage 3 on.
    if (stage >= 3 && app.document.project.coherentPaths) {
      results["fixtures"].back()["cpu_reference"] =
          cpuParity(app.document.project, renderer.radioMap.fineGrid, referenceFine, candidateFine);
      writeResults();
    }
    if (!diagnose) {
      // Stages 1 and 2 must reproduce each value and mask exactly. Later stages may differ within
      // the comparison's tolerance, and their probes by up to 5e-5 dB.
      if (stage < 3) {
        expect(fineEqual, "Propagation optimization changed fine map values or masks");
        expect(previewEqual, "Propagation optimization changed preview values or masks");
      } else {
        expect(mapComparisonPasses(fine) && mapComparisonPasses(preview),
               "Candidate filtering changed masks or exceeded FP32 comparison tolerance");
      }
      expectSameProbes(referenceProbes, probeBoth(renderer), stage < 3 ? 0.0 : 5e-5);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // Each entry begins with a comma because the summary line appends the text directly after the
    // engine name.
    times += fmt::format(", {}", checkTimeLimit(fmt::format("fixture {}", i), took.count(),
                                                2.0 * kMapLimitSeconds));
  }

  // Relies on what the loop leaves behind: the tenth fixture's project, its finished map and the
  // stage under test.
  checkPauseCancelRevert(app);
  results["pause_cancel_revert"] = true;
  writeResults();
  printSummaryLine(fmt::format("PASS: propagation stage {} against stage {} on ten fixtures, "
                               "pause/cancel/revert ({} engine{})",
                               stage, stage - 1, computeEngineName(renderer.computeEngine), times));
}

}  // namespace pelk
