#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/builtin_projects.hpp"
#include "gpu_context.hpp"
#include "held_workers.hpp"
#include "studies/project_validation.hpp"
#include "radio/ray_paths.hpp"
#include "render/radio_map_cells.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

constexpr ComputeEngine kEngines[] = {ComputeEngine::gpu, ComputeEngine::cpu};

class GpuRadioMap : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
    renderer.setComputeEngine(ComputeEngine::gpu);
  }

  // A finished map of the unit box, packed (8-bit flags beside the values) or as float texels:
  // every cell complete at `mw`, except the solid cells (valid 0) below height `solidBelow`.
  void fillKnownMap(float mw, float solidBelow = -1.0f, bool packed = true) {
    RadioMapState& m = renderer.radioMap;
    auto grid = [](uint32_t n) {
      RadioMapGrid g;
      g.highX = g.highY = g.highZ = 1.0f;
      g.cellsX = g.cellsY = g.cellsZ = n;
      return g;
    };
    m.fineGrid = grid(8);
    m.coarseGrid = grid(4);
    m.packed = packed;
    for (auto [volume, g] : {std::pair{&m.fine, m.fineGrid}, std::pair{&m.coarse, m.coarseGrid}}) {
      const std::size_t cells = radioMapCellCount(g);
      std::vector<float> values(cells, mw);
      std::vector<std::uint8_t> flags(cells * 4);
      std::vector<float> texels(cells * 4);
      for (std::size_t c = 0; c < cells; ++c) {
        const float z = (float(c / (g.cellsX * g.cellsY)) + 0.5f) / float(g.cellsZ);
        const bool valid = z >= solidBelow;
        flags[4 * c + 1] = flags[4 * c + 3] = 255;
        flags[4 * c + 2] = valid ? 255 : 0;
        texels[4 * c] = mw;
        texels[4 * c + 1] = texels[4 * c + 3] = 1.0f;
        texels[4 * c + 2] = valid ? 1.0f : 0.0f;
      }
      const int nx = int(g.cellsX), ny = int(g.cellsY), nz = int(g.cellsZ);
      if (packed) {
        volume->value = createGlTexture3d(nx, ny, nz, GlFormat::r32f);
        volume->flags = createGlTexture3d(nx, ny, nz, GlFormat::rgba8);
        uploadGlTexture(volume->value, values.data());
        uploadGlTexture(volume->flags, flags.data());
      } else {
        volume->value = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
        volume->flags = {};
        uploadGlTexture(volume->value, texels.data());
      }
    }
    m.setUp = m.complete = m.previewReady = true;
    m.status.clear();
  }

  void checkAdaptiveBuild();

  Renderer renderer;
};

// A small room: two walls, one with a closed door, reflections on.
Project smallRoom() {
  Project project;
  Wall south;
  south.id = "south";
  south.a = {0.0f, 0.0f};
  south.b = {3.0f, 0.0f};
  Wall east = south;
  east.id = "east";
  east.a = {3.0f, 0.0f};
  east.b = {3.0f, 2.5f};
  east.material = 1;
  project.walls = {south, east};
  Opening door;
  door.id = "door";
  door.wall = "east";
  door.open = false;
  project.openings.push_back(door);
  project.primarySource.pos = {1.0f, 1.2f};
  project.primarySource.height = 1.5f;
  project.surfaceHeight = 2.5f;
  return project;
}

RadioMapSettings smallSettings() {
  RadioMapSettings settings;
  settings.quality = 0;
  settings.adaptive = false;
  settings.verticalSamples = 8;
  return settings;
}

struct BuildTicks {
  int frames = 0;
  int busyTicksThatWorked = 0;  // found the previous batch still running, yet moved the build on
};

// Ticks until the build completes or fails, the GPU working between them: a build that stops
// moving is reported by the test's timeout.
BuildTicks runBuild(Renderer& renderer, const Project& project, const RadioMapSettings& settings) {
  BuildTicks ticks;
  const RadioMapState& m = renderer.radioMap;
  const auto building = [&] { return !m.complete && (m.status.empty() || m.preparing); };
  for (; ticks.frames == 0 || building(); ++ticks.frames) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    const uint64_t submitted = m.statistics.frames;
    const int32_t done = m.cellsDone;
    renderer.updateRadioMap(project, settings);
    if (m.gpuBusy && (m.statistics.frames != submitted || m.cellsDone != done))
      ++ticks.busyTicksThatWorked;
  }
  return ticks;
}

glm::vec3 cellCentre(const RadioMapGrid& g, std::size_t c) {
  const std::size_t i = c % g.cellsX;
  const std::size_t j = (c / g.cellsX) % g.cellsY;
  const std::size_t k = c / (std::size_t(g.cellsX) * g.cellsY);
  return {g.lowX + (float(i) + 0.5f) * (g.highX - g.lowX) / float(g.cellsX),
          g.lowY + (float(j) + 0.5f) * (g.highY - g.lowY) / float(g.cellsY),
          g.lowZ + (float(k) + 0.5f) * (g.highZ - g.lowZ) / float(g.cellsZ)};
}

struct MapComparison {
  int compared = 0;
  int solid = 0;
};

// Every `stride`-th cell of the finished fine map against `model` (dBm) at its centre.
MapComparison compareWithModel(Renderer& renderer, std::size_t stride,
                               const std::function<float(glm::vec3)>& model) {
  MapComparison out;
  const std::vector<std::array<float, 4>> cells = renderer.readRadioMapVolume(0);
  const RadioMapGrid& g = renderer.radioMap.fineGrid;
  EXPECT_EQ(cells.size(), radioMapCellCount(g));
  int failures = 0;
  for (std::size_t c = 0; c < cells.size(); c += stride) {
    EXPECT_EQ(cells[c][1], 1.0f);
    if (cells[c][2] == 0.0f) {
      ++out.solid;
      continue;
    }
    const glm::vec3 p = cellCentre(g, c);
    const float cpu = model(p);
    if (!(cpu >= -150.0f)) continue;  // too weak, or NaN: the model has no answer there
    const float map = 10.0f * std::log10(cells[c][0]);
    if (!(std::fabs(map - cpu) <= 0.05f) && ++failures <= 5) {
      ADD_FAILURE() << "cell at " << p.x << ", " << p.y << ", " << p.z << ": map " << map
                    << " dBm, model " << cpu << " dBm";
    }
    ++out.compared;
  }
  EXPECT_EQ(failures, 0);
  return out;
}

MapComparison compareWithRayModel(Renderer& renderer, const Project& project, std::size_t stride) {
  return compareWithModel(renderer, stride, [&](glm::vec3 p) {
    return receivedPower(project, {p.x, p.y}, p.z);
  });
}

TEST_F(GpuRadioMap, FinishedMapAgreesWithTheRayModelAtSampledCells) {
  const Project project = smallRoom();
  const RadioMapSettings settings = smallSettings();
  std::vector<std::array<float, 4>> maps[2];
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    renderer.setComputeEngine(engine);
    runBuild(renderer, project, settings);
    const RadioMapState& m = renderer.radioMap;
    ASSERT_EQ(m.status, "");
    ASSERT_TRUE(m.complete) << m.cellsDone << " of " << m.cellsTotal << " tile " << m.tile
                            << " frames " << m.statistics.frames << " item " << m.nextItem;
    EXPECT_TRUE(m.previewReady);
    EXPECT_EQ(m.cellsDone, m.cellsTotal);
    EXPECT_TRUE(renderer.hasCachedRadioMap(project, settings));

    const MapComparison c = compareWithRayModel(renderer, project, 7);
    EXPECT_GT(c.compared, 100);
    EXPECT_GT(c.solid, 0);  // cells inside the walls

    // A probe at a cell centre gives that cell.
    const RadioMapProbeResult probe = renderer.probeRadioMap(1.7f, 0.9f, 1.1f);
    EXPECT_TRUE(probe.valid);
    EXPECT_NEAR(probe.powerDbm, receivedPower(project, {1.7f, 0.9f}, 1.1f), 0.5f);
    maps[engine == ComputeEngine::cpu] = renderer.readRadioMapVolume(0);
  }
  // Both engines find the same solid cells.
  ASSERT_EQ(maps[0].size(), maps[1].size());
  int differing = 0;
  for (std::size_t c = 0; c < maps[0].size(); ++c) differing += maps[0][c][2] != maps[1][c][2];
  EXPECT_EQ(differing, 0);

  // Without render stage 1 the CPU engine fills the four-float volumes alike.
  renderer.renderStages[0] = false;
  renderer.resetRadioMap();
  runBuild(renderer, project, settings);
  ASSERT_TRUE(renderer.radioMap.complete);
  ASSERT_FALSE(renderer.radioMap.packed);
  EXPECT_EQ(renderer.readRadioMapVolume(0), maps[1]);
}

// The small room with a tall RF screen (its top above the emitter, below the ceiling) and a low
// one (its top below the emitter): cells on both sides of each see their edge paths.
Project screenRoom() {
  Project project = smallRoom();
  Wall tall = project.walls[0];
  tall.id = "tall screen";
  tall.a = {2.0f, 0.4f};
  tall.b = {2.0f, 1.9f};
  tall.height = 2.1f;
  tall.rfOpaqueScreen = true;
  Wall low = tall;
  low.id = "low screen";
  low.a = {0.3f, 1.9f};
  low.b = {1.6f, 2.2f};
  low.height = 1.0f;
  project.walls.push_back(tall);
  project.walls.push_back(low);
  return project;
}

TEST_F(GpuRadioMap, ScreenEdgePathsAgreeWithTheRayModel) {
  Project coherent = screenRoom();
  coherent.polarizedAntennas = true;
  coherent.coherentPaths = true;
  coherent.primarySource.antennaElevation = 60.0f;
  coherent.currentReceiver.azimuth = 30.0f;
  const std::pair<const char*, Project> cases[] = {{"power sum", screenRoom()},
                                                   {"coherent polarized paths", coherent}};
  for (ComputeEngine engine : kEngines) {
    renderer.setComputeEngine(engine);
    for (const auto& [name, project] : cases) {
      SCOPED_TRACE(testing::Message() << computeEngineName(engine) << ", " << name);
      validateProject(project);
      renderer.resetRadioMap();
      runBuild(renderer, project, smallSettings());
      ASSERT_EQ(renderer.radioMap.status, "");
      ASSERT_TRUE(renderer.radioMap.complete);
      EXPECT_GT(compareWithRayModel(renderer, project, 5).compared, 100);
    }
  }

  // The fixture reaches every edge case: each screen's edge path with the cell on the emitter's
  // side (the edge item) and on the other side (the reflection item's hand-over).
  const Project project = screenRoom();
  const RadioMapGrid& g = renderer.radioMap.fineGrid;
  int reached[2][2] = {};  // [screen][same side]
  for (std::size_t c = 0; c < radioMapCellCount(g); c += 5) {
    const glm::vec3 p = cellCentre(g, c);
    for (const RadioPath& path : tracePaths(project, {p.x, p.y}, p.z)) {
      if (!path.diffracted || !(path.power > -150.0f)) continue;
      const Wall& w = project.walls[std::size_t(path.index)];
      const auto side = [&](float x, float y) {
        return (w.b.x - w.a.x) * (y - w.a.y) - (w.b.y - w.a.y) * (x - w.a.x);
      };
      const PlanPoint e = project.primarySource.pos;
      ++reached[path.index - 2][side(e.x, e.y) * side(p.x, p.y) > 0.0f];
    }
  }
  for (int screen = 0; screen < 2; ++screen) {
    SCOPED_TRACE(screen);
    EXPECT_GT(reached[screen][0], 0);
    EXPECT_GT(reached[screen][1], 0);
  }
}

// The map's rule for reflections, as a CPU sum: a reflection is dropped when an earlier
// reflector's is valid and within 1e-4 m of it in 3D (the CPU's list compares the plan distance
// and the height apart, and only with the paths it kept). NaN where two points lie so near the
// limit that single-precision rounding may decide either way.
float mapReflectionRule(const Project& project, glm::vec3 p) {
  double sum = std::pow(10.0, directPathPower(project, {p.x, p.y}, p.z) / 10.0);
  std::vector<std::optional<RadioPath>> paths;
  for (int32_t i = 0; i < reflectorCount(project); ++i) {
    paths.push_back(traceReflection(project, i, {p.x, p.y}, p.z));
    if (!paths.back()) continue;
    bool duplicate = false;
    for (auto q = paths.begin(); q + 1 != paths.end(); ++q) {
      if (!*q) continue;
      const float distance = glm::length((*q)->point - paths.back()->point);
      if (std::fabs(distance - 1e-4f) < 2e-6f) return std::nanf("");
      duplicate = duplicate || distance < 1e-4f;
    }
    if (!duplicate) sum += std::pow(10.0, paths.back()->power / 10.0);
  }
  return float(10.0 * std::log10(std::max(sum, 1e-30)));
}

// A wall whose face coincides with the south wall's, and a chain of three faces 0.06 mm apart:
// the overlapping pair gives one reflection, and in the chain each face duplicates the one
// before it, so the kernel keeps only the first, where the CPU's list (and so the CPU engine)
// keeps the third too.
TEST_F(GpuRadioMap, NearlyCoincidingReflectionsCountOnce) {
  Project project = smallRoom();
  Wall overlap = project.walls[0];
  overlap.id = "overlap";
  overlap.a = {0.5f, 0.0f};
  overlap.b = {2.5f, 0.0f};
  project.walls.push_back(overlap);
  for (float offset : {0.0f, 0.00006f, 0.00012f}) {
    Wall chain = project.walls[0];
    chain.id = "chain " + std::to_string(offset);
    chain.a = {0.0f, 2.5f + offset};
    chain.b = {3.0f, 2.5f + offset};
    project.walls.push_back(chain);
  }
  runBuild(renderer, project, smallSettings());
  ASSERT_TRUE(renderer.radioMap.complete);
  const auto rule = [&](glm::vec3 p) { return mapReflectionRule(project, p); };
  EXPECT_GT(compareWithModel(renderer, 5, rule).compared, 100);
  renderer.setComputeEngine(ComputeEngine::cpu);
  runBuild(renderer, project, smallSettings());
  ASSERT_TRUE(renderer.radioMap.complete);
  EXPECT_GT(compareWithRayModel(renderer, project, 5).compared, 100);

  int differing = 0;  // cells where the two rules part
  const RadioMapGrid& g = renderer.radioMap.fineGrid;
  for (std::size_t c = 0; c < radioMapCellCount(g); c += 5) {
    const glm::vec3 p = cellCentre(g, c);
    if (std::fabs(rule(p) - receivedPower(project, {p.x, p.y}, p.z)) > 0.05f) ++differing;
  }
  EXPECT_GT(differing, 10);
}

// Twenty short walls in a row of rooms, so that the build kernel culls groups of eight.
Project manyWalls() {
  Project project = smallRoom();
  project.reflections = false;
  project.walls.clear();
  project.openings.clear();
  for (int i = 0; i < 20; ++i) {
    Wall w;
    w.id = "w" + std::to_string(i);
    const float x = 0.3f * float(i % 10);
    const float y = i < 10 ? 0.0f : 2.0f;
    w.a = {x, y};
    w.b = {x + 0.25f, y + 0.4f};
    w.height = i % 3 == 0 ? 1.0f : 2.5f;
    project.walls.push_back(w);
  }
  return project;
}

TEST_F(GpuRadioMap, GroupCullingKeepsTheMapOfTheUnculledKernel) {
  const Project project = manyWalls();
  const RadioMapSettings settings = smallSettings();
  ASSERT_TRUE(useBuildRadioMapKernel(project, 3));
  ASSERT_FALSE(useBuildRadioMapKernel(project, 2));
  std::vector<std::array<float, 4>> maps[2];
  for (int stage : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "propagation stage " << stage);
    renderer.setPropagationStage(stage);
    runBuild(renderer, project, settings);
    ASSERT_EQ(renderer.radioMap.status, "");
    ASSERT_TRUE(renderer.radioMap.complete);
    maps[stage - 2] = renderer.readRadioMapVolume(0);
  }
  ASSERT_EQ(maps[0].size(), maps[1].size());
  int solid = 0;
  for (std::size_t c = 0; c < maps[0].size(); ++c) {
    SCOPED_TRACE(testing::Message() << "cell " << c);
    ASSERT_EQ(maps[1][c][2], maps[0][c][2]);
    ASSERT_NEAR(maps[1][c][0], maps[0][c][0], std::fabs(maps[0][c][0]) * 1e-5f);
    if (maps[0][c][2] == 0.0f) ++solid;
  }
  EXPECT_GT(solid, 0);
}

TEST_F(GpuRadioMap, AdaptiveFinePassComputesNearWallsAndCopiesSmoothCells) {
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    renderer.setComputeEngine(engine);
    checkAdaptiveBuild();
  }
}

void GpuRadioMap::checkAdaptiveBuild() {
  const Project project = smallRoom();
  RadioMapSettings settings = smallSettings();
  settings.adaptive = true;
  runBuild(renderer, project, settings);
  const RadioMapState& m = renderer.radioMap;
  ASSERT_TRUE(m.complete);
  const std::vector<std::array<float, 4>> cells = renderer.readRadioMapVolume(0);
  const RadioMapGrid& g = m.fineGrid;
  int computed = 0;
  int copied = 0;
  for (std::size_t c = 0; c < cells.size(); c += 5) {
    if (cells[c][2] == 0.0f) continue;
    const uint32_t i = uint32_t(c % g.cellsX);
    const uint32_t j = uint32_t((c / g.cellsX) % g.cellsY);
    const uint32_t k = uint32_t(c / (std::size_t(g.cellsX) * g.cellsY));
    const float x = g.lowX + (float(i) + 0.5f) * (g.highX - g.lowX) / float(g.cellsX);
    const float y = g.lowY + (float(j) + 0.5f) * (g.highY - g.lowY) / float(g.cellsY);
    const float z = g.lowZ + (float(k) + 0.5f) * (g.highZ - g.lowZ) / float(g.cellsZ);
    const float cpu = receivedPower(project, {x, y}, z);
    if (cpu < -150.0f) continue;
    SCOPED_TRACE(testing::Message() << "cell " << i << ", " << j << ", " << k);
    const float map = 10.0f * std::log10(cells[c][0]);
    if (cells[c][3] == 1.0f) {
      ASSERT_NEAR(map, cpu, 0.05f);
      ++computed;
    } else {
      ASSERT_NEAR(map, cpu, 3.0f);  // interpolated where the coarse map barely changes
      ++copied;
    }
  }
  EXPECT_GT(computed, 50);
  EXPECT_GT(copied, 50);
}

TEST_F(GpuRadioMap, EveryWorkModeGivesTheSameAdaptiveMap) {
  const Project project = smallRoom();
  RadioMapSettings settings = smallSettings();
  settings.adaptive = true;
  std::vector<std::array<float, 4>> maps[3];
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "work mode " << mode);
    renderer.setMapWorkMode(MapWorkMode(mode));
    runBuild(renderer, project, settings);
    ASSERT_EQ(renderer.radioMap.status, "");
    ASSERT_TRUE(renderer.radioMap.complete);
    maps[mode] = renderer.readRadioMapVolume(0);
  }
  int computed = 0;
  for (int mode : {1, 2}) {
    ASSERT_EQ(maps[mode].size(), maps[0].size());
    for (std::size_t c = 0; c < maps[0].size(); ++c) {
      SCOPED_TRACE(testing::Message() << "work mode " << mode << ", cell " << c);
      for (int k = 1; k < 4; ++k) ASSERT_EQ(maps[mode][c][k], maps[0][c][k]);
      ASSERT_NEAR(maps[mode][c][0], maps[0][c][0], std::fabs(maps[0][c][0]) * 1e-5f);
      if (MapWorkMode(mode) == MapWorkMode::compacted && maps[0][c][3] == 1.0f) ++computed;
    }
  }
  EXPECT_GT(computed, 50);  // the indirect dispatches did reach the cells they compute
}

TEST_F(GpuRadioMap, BusyTicksLeaveTheBatchAndKeyChangesRestart) {
  for (ComputeEngine engine : kEngines) {
    SCOPED_TRACE(computeEngineName(engine));
    renderer.setComputeEngine(engine);
    Project project = smallRoom();
    project.reflections = false;
    RadioMapSettings settings = smallSettings();
    project.primarySource.enabled = false;
    renderer.updateRadioMap(project, settings);
    EXPECT_EQ(renderer.radioMap.status, "Enable an emitter to build the radio map.");
    EXPECT_FALSE(renderer.hasCachedRadioMap(project, settings));

    project.primarySource.enabled = true;
    const BuildTicks ticks = runBuild(renderer, project, settings);
    const RadioMapState& m = renderer.radioMap;
    ASSERT_TRUE(m.complete);
    // The setup, then batches over later ticks (the CPU engine's workers may finish this small
    // map by the first of them).
    EXPECT_GE(ticks.frames, engine == ComputeEngine::gpu ? 3 : 2);
    // A tick that finds the previous batch still running leaves it be.
    EXPECT_EQ(ticks.busyTicksThatWorked, 0);
    const uint64_t resets = m.statistics.resets;

    settings.opacity = 0.9f;  // display only: the finished map stays
    settings.display = RadioMapDisplay::coverageBoundary;
    renderer.updateRadioMap(project, settings);
    EXPECT_TRUE(m.complete);
    EXPECT_EQ(m.statistics.resets, resets);

    settings.paused = true;  // a new key restarts even when paused, then submits nothing
    project.walls[0].b.x = 3.5f;
    renderer.updateRadioMap(project, settings);
    EXPECT_EQ(m.statistics.resets, resets + 1);
    EXPECT_FALSE(m.complete);
    EXPECT_EQ(m.cellsDone, 0);
    EXPECT_GE(m.laneChanges[0], 2u);
    const uint64_t submitted = m.statistics.frames;
    renderer.updateRadioMap(project, settings);
    EXPECT_EQ(m.statistics.frames, submitted);
    if (m.cpuBuild) {
      EXPECT_EQ(m.cpuBuild->running.load(), 0);
    }

    settings.opacity = 2.0f;
    renderer.updateRadioMap(project, settings);
    EXPECT_EQ(m.status, "Invalid saved radio map settings");
    EXPECT_TRUE(m.stale);
  }
}

// Written cells of a volume that disagree with `model` at their centres: computed cells by more
// than 0.05 dB, copied ones by more than 3 dB.
int cellsAgainstModel(Renderer& renderer, int index, const RadioMapGrid& g,
                      const std::function<float(glm::vec3)>& model, int& written) {
  int wrong = 0;
  written = 0;
  const std::vector<std::array<float, 4>> cells = renderer.readRadioMapVolume(index);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (cells[c][1] == 0.0f) continue;
    ++written;
    if (cells[c][2] == 0.0f) continue;
    const float expected = model(cellCentre(g, c));
    if (!(expected >= -150.0f)) continue;
    const float tolerance = cells[c][3] == 1.0f ? 0.05f : 3.0f;
    wrong += !(std::fabs(10.0f * std::log10(cells[c][0]) - expected) <= tolerance);
  }
  return wrong;
}

// An edit in the fine pass of a CPU build: the batches still in the workers never reach the
// volumes, which show only the new project's cells until the new build is complete.
TEST_F(GpuRadioMap, CpuBuildDropsTheOldProjectOnAnEdit) {
  renderer.setComputeEngine(ComputeEngine::cpu);
  Project project = smallRoom();
  RadioMapSettings settings = smallSettings();
  settings.quality = 0;
  settings.adaptive = true;
  settings.verticalSamples = 0;
  const RadioMapState& m = renderer.radioMap;
  while (!(m.finePhase && m.cpuBuild && m.cpuBuild->running > 0)) {
    renderer.updateRadioMap(project, settings);
    ASSERT_FALSE(m.complete) << "the build finished before the edit";
  }
  ASSERT_TRUE(m.finePhase);
  std::printf("[ map      ] edit at %d of %d cells\n", m.cellsDone, m.cellsTotal);

  project.primarySource.power -= 20.0f;  // every cell 20 dB lower
  const auto model = [&](glm::vec3 p) { return receivedPower(project, {p.x, p.y}, p.z); };
  int written = 0;
  while (!m.complete) {
    renderer.updateRadioMap(project, settings);
    ASSERT_EQ(m.status, "");
    if (!m.finePhase) {
      EXPECT_EQ(cellsAgainstModel(renderer, 0, m.fineGrid, model, written), 0);
      EXPECT_EQ(written, 0) << "fine cells of the old project";
      EXPECT_EQ(cellsAgainstModel(renderer, 1, m.coarseGrid, model, written), 0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(m.complete);
  EXPECT_TRUE(renderer.hasCachedRadioMap(project, settings));
  EXPECT_EQ(cellsAgainstModel(renderer, 0, m.fineGrid, model, written), 0);
  EXPECT_EQ(uint64_t(written), radioMapCellCount(m.fineGrid));
}

// The interface tick of a CPU build only collects and uploads: with every worker held the ticks
// return and the map waits; once the workers go, the ticks bring their batches in.
TEST_F(GpuRadioMap, CpuBuildTicksOnlyCollectAndUpload) {
  test::HeldWorkers held(2);
  renderer.workers = &held.pool;
  struct Release {  // the build's workers end before their pool does, also when a check fails
    test::HeldWorkers& held;
    Renderer& renderer;
    ~Release() {
      held.open();
      RadioMapState& m = renderer.radioMap;
      m.cpuGeneration.advance();
      while (m.cpuBuild && m.cpuBuild->running.load() > 0) std::this_thread::yield();
      renderer.workers = nullptr;
    }
  } release{held, renderer};
  renderer.setComputeEngine(ComputeEngine::cpu);
  const Project project = apartmentSample();
  RadioMapSettings settings;
  settings.quality = 0;
  const RadioMapState& m = renderer.radioMap;
  for (int tick = 0; tick < 1000 && !m.setUp && m.status.empty(); ++tick)
    renderer.updateRadioMap(project, settings);
  ASSERT_TRUE(m.setUp) << m.status;
  for (int tick = 0; tick < 20; ++tick) renderer.updateRadioMap(project, settings);
  ASSERT_EQ(m.status, "");
  EXPECT_EQ(m.cellsDone, 0);
  EXPECT_EQ(m.statistics.frames, 0u);
  ASSERT_TRUE(m.cpuBuild);
  EXPECT_GT(m.cpuBuild->running.load(), 0) << "the build was handed to the workers";

  held.open();
  int ticks = 0;
  for (; !m.complete && m.status.empty(); ++ticks) {
    renderer.updateRadioMap(project, settings);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(m.status, "");
  EXPECT_EQ(m.cellsDone, m.cellsTotal);
  EXPECT_GT(ticks, 10);
}

// A finer map replaces the volumes of the one before over several ticks: no tick both releases
// a volume of the former size and makes one of the new size, and each makes at most one.
TEST_F(GpuRadioMap, AFinerMapReplacesEachVolumeOnTicksOfItsOwn) {
  renderer.setComputeEngine(ComputeEngine::cpu);
  const Project project = smallRoom();
  RadioMapSettings settings = smallSettings();
  settings.quality = 0;
  const RadioMapState& m = renderer.radioMap;
  for (int tick = 0; tick < 100000 && !m.complete && m.status.empty(); ++tick) {
    renderer.updateRadioMap(project, settings);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(m.complete) << m.status;
  using Size = std::array<int, 3>;
  const auto sizes = [&] {
    std::array<Size, 4> out{};
    const GlTexture* t[4] = {&m.coarse.value, &m.coarse.flags, &m.fine.value, &m.fine.flags};
    for (size_t i = 0; i < 4; ++i)
      if (*t[i]) out[i] = {t[i]->width, t[i]->height, t[i]->depth};
    return out;
  };
  settings.quality = 1;
  std::array<Size, 4> before = sizes();
  int ticks = 0, released = 0;
  // The first tick takes the new key; the volumes are in place once the map is set up again.
  for (; ticks < 1000 && (ticks == 0 || !m.setUp) && m.status.empty(); ++ticks) {
    renderer.updateRadioMap(project, settings);
    const std::array<Size, 4> after = sizes();
    int made = 0;
    for (size_t i = 0; i < 4; ++i) {
      if (after[i] == before[i]) continue;
      const bool wasHeld = before[i] != Size{}, isHeld = after[i] != Size{};
      EXPECT_FALSE(wasHeld && isHeld) << "volume " << i << " released and made in tick " << ticks;
      released += wasHeld ? 1 : 0;
      made += isHeld ? 1 : 0;
    }
    EXPECT_LE(made, 1) << "tick " << ticks;
    before = after;
  }
  ASSERT_TRUE(m.setUp) << m.status;
  EXPECT_GT(released, 0) << "the former map's volumes were replaced";
  EXPECT_EQ(before[2], (Size{int(m.fineGrid.cellsX), int(m.fineGrid.cellsY), int(m.fineGrid.cellsZ)}));
}

TEST_F(GpuRadioMap, ProbesReturnTheMapValueAtAPoint) {
  fillKnownMap(2e-6f, 0.25f);
  const float expected = float(10.0 * std::log10(2e-6));
  const RadioMapProbeResult sync = renderer.probeRadioMap(0.4f, 0.6f, 0.7f);
  EXPECT_TRUE(sync.valid);
  EXPECT_FALSE(sync.preview);
  EXPECT_NEAR(sync.powerDbm, expected, 1e-4f);
  // Solid cells and points outside the box give no value.
  EXPECT_FALSE(renderer.probeRadioMap(0.4f, 0.6f, 0.1f).valid);
  EXPECT_FALSE(renderer.probeRadioMap(1.5f, 0.6f, 0.7f).valid);

  // Asynchronous: the first call submits, a later frame reads; never more than three slots.
  RadioMapProbeResult async = renderer.probeRadioMapAsync(0.4f, 0.6f, 0.7f);
  EXPECT_FALSE(async.valid);
  EXPECT_TRUE(renderer.radioMap.probe.pending);
  for (int frame = 0; frame < 200 && !async.valid; ++frame) {
    flushGl();
    async = renderer.probeRadioMapAsync(0.4f, 0.6f, 0.7f);
  }
  EXPECT_TRUE(async.valid);
  EXPECT_NEAR(async.powerDbm, expected, 1e-4f);
  const RadioMapProbeState& p = renderer.radioMap.probe;
  EXPECT_EQ(p.completions, 1u);
  // A finished map is read once per point.
  for (int frame = 0; frame < 5; ++frame) renderer.probeRadioMapAsync(0.4f, 0.6f, 0.7f);
  EXPECT_EQ(p.submissions, 1u);

  // A rebuild discards the reads still in flight.
  renderer.probeRadioMapAsync(0.2f, 0.6f, 0.7f);
  fillKnownMap(2e-6f);
  ++renderer.radioMap.resetCount;
  finishGl();
  renderer.probeRadioMapAsync(0.2f, 0.6f, 0.7f);
  EXPECT_EQ(p.discards, 1u);
  EXPECT_LE(std::count_if(p.slots.begin(), p.slots.end(), [](auto& s) { return s.active; }), 3);
}

TEST_F(GpuRadioMap, WholeVolumeReadbackGivesEveryCell) {
  fillKnownMap(3e-6f, 0.25f);
  const std::vector<std::array<float, 4>> fine = renderer.readRadioMapVolume(0);
  ASSERT_EQ(fine.size(), 512u);
  EXPECT_FLOAT_EQ(fine[0][0], 3e-6f);
  EXPECT_EQ(fine[0][2], 0.0f);    // the bottom layers are solid
  EXPECT_EQ(fine[511][2], 1.0f);  // the top ones are not
  EXPECT_EQ(renderer.readRadioMapVolume(1).size(), 64u);
  renderer.radioMap.stale = true;
  EXPECT_TRUE(renderer.readRadioMapVolume(0).empty());
}

// Level colour of palette 0 between -95 and -30 dBm.
glm::vec3 paletteColour(float level) {
  const float x = std::clamp((level + 95.0f) / 65.0f, 0.0f, 1.0f);
  const glm::vec3 a(0.13f, 0.18f, 0.4f), b(0.13f, 0.65f, 0.72f), c(0.94f, 0.77f, 0.35f);
  return x < 0.5f ? glm::mix(a, b, 2.0f * x) : glm::mix(b, c, 2.0f * x - 1.0f);
}

// The camera of the compositing cases: on the grid's -y side at `eyeZ` looking along +y with a
// vertical field of `fovDegrees`; the renderer's frame is (x, up, z) = (grid x, grid height,
// grid y).
glm::mat4 boxViewProjection(float aspect, float eyeZ = -3.0f, float fovDegrees = 30.0f) {
  const glm::mat4 view = glm::lookAtRH(glm::vec3(0.5f, 0.5f, eyeZ), glm::vec3(0.5f, 0.5f, 0.5f),
                                       glm::vec3(0.0f, 1.0f, 0.0f));
  return glm::perspectiveRH_ZO(glm::radians(fovDegrees), aspect, 0.1f, 20.0f) * view;
}

// The depth of the plane z (renderer frame) seen on the camera's axis.
float depthAt(const glm::mat4& viewProjection, float z) {
  const glm::vec4 clip = viewProjection * glm::vec4(0.5f, 0.5f, z, 1.0f);
  return clip.z / clip.w;
}

// The opacity that a uniform map of opacity setting 1 gives pixel (x, y) of a width x height
// target whose scene depth there is `depth`: 1 - exp(-1.2 L), L the length of the pixel's ray
// inside the unit box before the depth.
float uniformMapAlpha(const glm::mat4& viewProjection, int x, int y, int width, int height,
                      float depth) {
  const glm::mat4 inverse = glm::inverse(viewProjection);
  const float ndcX = 2.0f * (float(x) + 0.5f) / float(width) - 1.0f;
  const float ndcY = 1.0f - 2.0f * (float(y) + 0.5f) / float(height);
  auto unproject = [&](float d) {
    const glm::vec4 h = inverse * glm::vec4(ndcX, ndcY, d, 1.0f);
    return glm::vec3(h) / h.w;
  };
  const glm::vec3 nearPoint = unproject(0.0f);
  const glm::vec3 surface = unproject(depth);
  const float rayEnd = glm::length(surface - nearPoint);
  const glm::vec3 d = (surface - nearPoint) / rayEnd;
  float entry = 0.0f;
  float exitT = rayEnd;
  for (int a = 0; a < 3; ++a) {
    const float t0 = (0.0f - nearPoint[a]) / d[a];
    const float t1 = (1.0f - nearPoint[a]) / d[a];
    entry = std::max(entry, std::min(t0, t1));
    exitT = std::min(exitT, std::max(t0, t1));
  }
  return exitT > entry ? 1.0f - std::exp(-1.2f * (exitT - entry)) : 0.0f;
}

TEST_F(GpuRadioMap, CompositingStopsAtTheSceneDepth) {
  fillKnownMap(1e-6f);  // -60 dBm everywhere
  constexpr int kWidth = 96;
  constexpr int kHeight = 32;
  const glm::mat4 viewProjection = boxViewProjection(3.0f);
  std::memcpy(renderer.viewProjection.data(), glm::value_ptr(viewProjection), 64);

  // Depth walls in columns of three: before the box, at its centre, at the far plane.
  const float walls[3] = {depthAt(viewProjection, -1.0f), depthAt(viewProjection, 0.5f), 1.0f};
  std::vector<float> depths(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) depths[y * kWidth + x] = walls[x % 3];
  }
  GlTexture depth = createGlTexture2d(kWidth, kHeight, GlFormat::depth32f);
  uploadGlTexture(depth, depths.data());
  GlTexture colour = createGlTexture2d(kWidth, kHeight, GlFormat::rgba8);
  const GlFramebuffer target = createGlFramebuffer(&colour, nullptr);
  bindGlFramebuffer(target);
  clearGlColour(0.0f, 0.0f, 0.0f, 0.0f);

  RadioMapView inputs;
  inputs.settings.opacity = 1.0f;
  renderer.compositeRadioMap(inputs, target, depth);
  const std::vector<std::uint8_t> pixels = readGlTexture(colour);
  EXPECT_EQ(takeGlError(), 0u);

  const glm::vec3 tint = paletteColour(-60.0f);
  for (int x : {45, 46, 47}) {
    SCOPED_TRACE(x);
    const int y = kHeight / 2;
    const float alpha = uniformMapAlpha(viewProjection, x, y, kWidth, kHeight, walls[x % 3]);
    const std::uint8_t* px = &pixels[4 * (y * kWidth + x)];
    EXPECT_NEAR(px[3], 255.0f * alpha, 3.0f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], 255.0f * alpha * tint[c], 3.0f);
  }
  EXPECT_EQ(pixels[4 * (16 * kWidth + 45) + 3], 0);  // the wall before the box hides it
  EXPECT_GT(pixels[4 * (16 * kWidth + 47) + 3], pixels[4 * (16 * kWidth + 46) + 3] + 20);
}

// With the reduced scene passes the map is marched one ray per block of pixels and blended over
// the scene; each pixel still shows what its own ray would, also at the edges of what stands
// before the box, which the map behind must not bleed onto. The camera is close enough that the
// box fills the view, and every ray to the far plane leaves it through its back face.
TEST_F(GpuRadioMap, ACoarserLayerShowsEachPixelTheMapOfItsOwnRay) {
  fillKnownMap(1e-6f);
  constexpr int kWidth = 150;
  constexpr int kHeight = 50;
  constexpr int kStripe = 25;
  const glm::mat4 viewProjection = boxViewProjection(3.0f, -0.5f, 12.0f);
  std::memcpy(renderer.viewProjection.data(), glm::value_ptr(viewProjection), 64);
  // Stripes of depth: before the box, at its centre, at the far plane; and a band across them
  // all before the box.
  const float walls[3] = {depthAt(viewProjection, -0.2f), depthAt(viewProjection, 0.5f), 1.0f};
  std::vector<float> depths(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      depths[y * kWidth + x] = y >= 20 && y < 27 ? walls[0] : walls[(x / kStripe) % 3];
  }
  GlTexture depth = createGlTexture2d(kWidth, kHeight, GlFormat::depth32f);
  uploadGlTexture(depth, depths.data());
  GlTexture colour = createGlTexture2d(kWidth, kHeight, GlFormat::rgba8);
  const GlFramebuffer target = createGlFramebuffer(&colour, nullptr);
  const glm::vec3 tint = paletteColour(-60.0f);
  for (int block : {1, 3, 6, 8}) {
    SCOPED_TRACE(block);
    bindGlFramebuffer(target);
    clearGlColour(0.0f, 0.0f, 0.0f, 0.0f);
    RadioMapView inputs;
    inputs.settings.opacity = 1.0f;
    renderer.compositeRadioMap(inputs, target, depth, block);
    const std::vector<std::uint8_t> pixels = readGlTexture(colour);
    ASSERT_EQ(takeGlError(), 0u);
    // Away from the edges of the depth stripes a pixel is the blend of its neighbours' rays; at an
    // edge it takes those on its own side alone.
    float worst[2] = {0.0f, 0.0f};
    int shown = 0, hiddenShown = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const float d = depths[y * kWidth + x];
        bool edge = false;
        for (int dy = -block; dy <= block; ++dy)
          for (int dx = -block; dx <= block; ++dx) {
            const int nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
            edge = edge || depths[ny * kWidth + nx] != d;
          }
        const float alpha = uniformMapAlpha(viewProjection, x, y, kWidth, kHeight, d);
        const std::uint8_t* px = &pixels[4 * (y * kWidth + x)];
        shown += px[3] > 0;
        if (d == walls[0]) hiddenShown += px[3] > 0;
        const float want[4] = {alpha * tint[0], alpha * tint[1], alpha * tint[2], alpha};
        for (int c = 0; c < 4; ++c)
          worst[edge] = std::max(worst[edge], std::fabs(float(px[c]) - 255.0f * want[c]));
      }
    }
    EXPECT_GT(shown, kWidth * kHeight / 2);
    EXPECT_EQ(hiddenShown, 0);
    EXPECT_LE(worst[0], 3.0f);
    EXPECT_LE(worst[1], 6.0f);
  }
}

TEST(RadioMapLayer, TheReducedPassesMarchAboutTenThousandRaysWithBlocksOfAtMostEightPixels) {
  struct Case {
    int width, height;
    bool reduced;
    int block;
  };
  const Case cases[] = {
      {530, 560, false, 1}, {530, 560, true, 6},  {100, 100, true, 1},
      {101, 100, true, 2},  {1400, 900, true, 8}, {4000, 3000, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(radioMapLayerBlock(c.width, c.height, c.reduced), c.block);
  }
}

// The usable test blends the flags of the eight cells around a sample: 8-bit flags filtered by
// the texture unit read 1.0 or 254/255 where the float texels read 0.9995, which changed pixels
// along the edge of the solid cells between the two storages.
TEST_F(GpuRadioMap, PackedAndFloatStoragesCompositeTheSamePicture) {
  const glm::mat4 view = glm::lookAtRH(glm::vec3(2.2f, 1.7f, -2.4f), glm::vec3(0.5f, 0.45f, 0.5f),
                                       glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 vp = glm::perspectiveRH_ZO(glm::radians(32.0f), 1.5f, 0.1f, 20.0f) * view;
  std::memcpy(renderer.viewProjection.data(), glm::value_ptr(vp), 64);
  constexpr int kWidth = 192;
  constexpr int kHeight = 128;
  GlTexture depth = createGlTexture2d(kWidth, kHeight, GlFormat::depth32f);
  const std::vector<float> far(kWidth * kHeight, 1.0f);
  uploadGlTexture(depth, far.data());
  GlTexture colour = createGlTexture2d(kWidth, kHeight, GlFormat::rgba8);
  const GlFramebuffer target = createGlFramebuffer(&colour, nullptr);
  std::vector<std::uint8_t> pictures[2];
  for (bool packed : {false, true}) {
    fillKnownMap(1e-6f, 0.43f, packed);
    bindGlFramebuffer(target);
    clearGlColour(0.0f, 0.0f, 0.0f, 0.0f);
    RadioMapView inputs;
    inputs.settings.opacity = 0.8f;
    renderer.compositeRadioMap(inputs, target, depth);
    pictures[packed] = readGlTexture(colour);
  }
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  int drawn = 0;
  int differing = 0;
  for (std::size_t i = 0; i < pictures[0].size(); i += 4) {
    drawn += pictures[0][i + 3] > 0;
    differing += !std::equal(&pictures[0][i], &pictures[0][i] + 4, &pictures[1][i]);
  }
  EXPECT_GT(drawn, kWidth * kHeight / 8);
  EXPECT_EQ(differing, 0);
}

TEST_F(GpuRadioMap, WeakAreasShowOnlyCellsBelowTheThreshold) {
  fillKnownMap(1e-6f);
  const glm::mat4 view = glm::lookAtRH(glm::vec3(0.5f, 0.5f, -3.0f), glm::vec3(0.5f, 0.5f, 0.5f),
                                       glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 vp = glm::perspectiveRH_ZO(glm::radians(20.0f), 1.0f, 0.1f, 20.0f) * view;
  std::memcpy(renderer.viewProjection.data(), glm::value_ptr(vp), 64);
  GlTexture depth = createGlTexture2d(8, 8, GlFormat::depth32f);
  const std::vector<float> far(64, 1.0f);
  uploadGlTexture(depth, far.data());
  GlTexture colour = createGlTexture2d(8, 8, GlFormat::rgba8);
  const GlFramebuffer target = createGlFramebuffer(&colour, nullptr);
  struct Case {
    const char* name;
    RadioMapDisplay display;
    float threshold, minimum;
    bool drawn;
  };
  const Case cases[] = {
      {"weak, level below threshold", RadioMapDisplay::weakAreas, -50.0f, -95.0f, true},
      {"weak, level above threshold", RadioMapDisplay::weakAreas, -67.0f, -95.0f, false},
      {"full map, below minimum", RadioMapDisplay::fullMap, -67.0f, -55.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bindGlFramebuffer(target);
    clearGlColour(0.0f, 0.0f, 0.0f, 0.0f);
    RadioMapView inputs;
    inputs.settings.display = c.display;
    inputs.settings.thresholdDbm = c.threshold;
    inputs.settings.minimumDbm = c.minimum;
    renderer.compositeRadioMap(inputs, target, depth);
    const std::vector<std::uint8_t> pixels = readGlTexture(colour);
    const std::uint8_t* px = &pixels[4 * (4 * 8 + 4)];
    EXPECT_EQ(px[3] > 0, c.drawn);
    if (c.drawn) {
      // Premultiplied (0.98, 0.35, 0.2).
      EXPECT_NEAR(px[0], 0.98f * px[3], 2.0f);
      EXPECT_NEAR(px[1], 0.35f * px[3], 2.0f);
    }
  }
}

}  // namespace
}  // namespace pelk
