#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <string_view>
#include <vector>

#include "model/validation.hpp"
#include "radio/antenna_pattern.hpp"
#include "radio/ray_paths.hpp"
#include "render/gpu_context.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

constexpr int kSliceSize = 256;
constexpr float kToleranceDb = 0.05f;
constexpr float kComparedAboveDbm = -150.0f;

Wall wall(const char* id, PlanPoint a, PlanPoint b, int32_t material) {
  Wall w;
  w.id = id;
  w.a = a;
  w.b = b;
  w.material = material;
  return w;
}

Project emptyRoom() {
  Project p;
  p.primarySource.pos = {3.0f, 2.5f};
  p.currentReceiver.position = {7.0f, 5.0f, 1.1f};
  return p;
}

// Four walls of a room with a door, a closed window and an open window, one layered wall.
Project walledRoom() {
  Project p = emptyRoom();
  p.walls = {wall("south", {0.5f, 0.5f}, {9.5f, 0.5f}, 2), wall("east", {9.5f, 0.5f}, {9.5f, 7.5f}, 1),
             wall("north", {9.5f, 7.5f}, {0.5f, 7.5f}, 0), wall("west", {0.5f, 7.5f}, {0.5f, 0.5f}, 4),
             wall("inner", {5.0f, 0.5f}, {5.0f, 5.0f}, 0)};
  p.walls[4].thickness = 0.1f;
  WallLayer board;
  board.thickness = 0.0125f;
  board.epsilon = 2.5f;
  board.sigma = 0.015f;
  WallLayer core = board;
  core.thickness = 0.075f;
  core.epsilon = 1.0f;
  core.sigma = 0.0f;
  p.walls[4].layers = {board, core, board};
  Opening door;
  door.id = "door";
  door.wall = "inner";
  door.center = 0.4f;
  door.open = false;
  Opening window;
  window.id = "window";
  window.wall = "north";
  window.window = true;
  window.open = false;
  window.bottom = 0.9f;
  window.height = 1.2f;
  window.width = 2.0f;
  Opening open = window;
  open.id = "open-window";
  open.center = 0.2f;
  open.open = true;
  p.openings = {door, window, open};
  return p;
}

// A lopsided pattern with a phase that turns with azimuth, zero within 0.5 m.
std::shared_ptr<const AntennaPattern> testPattern(float frequencyGHz) {
  AntennaPatternData data;
  data.polarIntervals = 8;
  data.azimuthSamples = 16;
  data.frequencyGHz = frequencyGHz;
  data.kind = "analytic";
  for (std::uint32_t i = 0; i <= data.polarIntervals; ++i) {
    const double theta = 3.141592653589793 * i / data.polarIntervals;
    for (std::uint32_t j = 0; j < data.azimuthSamples; ++j) {
      const double phi = 2.0 * 3.141592653589793 * j / data.azimuthSamples;
      // sin theta: the field vanishes at the poles, where every azimuth is one direction.
      const std::complex<double> a =
          std::sin(theta) * (1.0 + 0.6 * std::cos(phi)) * std::polar(1.0, phi / 3.0);
      data.fields.push_back({a * std::cos(theta) * std::cos(phi), a * std::cos(theta) * std::sin(phi),
                             -a * std::sin(theta)});
    }
  }
  return std::make_shared<const AntennaPattern>(std::move(data), 0.5);
}

struct Fixture {
  const char* name;
  Project project;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  out.push_back({"empty room", emptyRoom()});
  Project walls = walledRoom();
  walls.reflections = false;
  out.push_back({"walls, doors and windows, no reflections", walls});
  walls.reflections = true;
  out.push_back({"walls with reflections", walls});
  Project surfaces = walledRoom();
  surfaces.horizontalSurfaces = true;
  surfaces.surfaceMin = {0.5f, 0.5f};
  surfaces.surfaceMax = {9.5f, 7.5f};
  surfaces.ceilingMaterial = 5;
  out.push_back({"floor and ceiling", surfaces});
  Project two = walledRoom();
  Source second = two.primarySource;
  second.id = "second";
  second.pos = {8.0f, 6.0f};
  second.power = 14.0f;
  second.frequency = 5.2f;
  two.extraSources.push_back(second);
  two.emitterView = 2;
  out.push_back({"two emitters", two});
  Project polarized = walledRoom();
  polarized.polarizedAntennas = true;
  polarized.primarySource.antennaElevation = 60.0f;
  polarized.primarySource.halfWaveDipole = true;
  polarized.currentReceiver.azimuth = 30.0f;
  polarized.currentReceiver.elevation = 45.0f;
  out.push_back({"polarized dipoles", polarized});
  Project coherent = polarized;
  coherent.coherentPaths = true;
  out.push_back({"coherent paths", coherent});
  Project clutter = walledRoom();
  clutter.rfClutter = true;
  FurnitureObject table;
  table.id = "table";
  table.pos = {6.0f, 3.0f};
  table.size = {1.5f, 0.8f};
  table.height = 1.5f;
  table.yaw = 20.0f;
  FurnitureObject cabinet = table;
  cabinet.id = "cabinet";
  cabinet.pos = {2.0f, 5.0f};
  cabinet.perfectConductor = true;
  clutter.furniture = {table, cabinet};
  out.push_back({"furniture clutter", clutter});
  Project pattern = polarized;
  pattern.primarySource.radiationPattern = testPattern(pattern.primarySource.frequency);
  out.push_back({"antenna pattern", pattern});
  // Reflection points within 1e-4 m of one another: the overlapping pair gives one path; in the
  // chain of three faces 0.06 mm apart, the middle one duplicates the first, and the last is
  // kept because it is compared only with the first (the kept one), not with the dropped one.
  Project duplicates = emptyRoom();
  duplicates.walls = {wall("long", {0.5f, 0.5f}, {9.5f, 0.5f}, 2),
                      wall("overlap", {3.0f, 0.5f}, {8.0f, 0.5f}, 1),
                      wall("chain-1", {0.5f, 7.5f}, {9.5f, 7.5f}, 0),
                      wall("chain-2", {0.5f, 7.50006f}, {9.5f, 7.50006f}, 1),
                      wall("chain-3", {0.5f, 7.50012f}, {9.5f, 7.50012f}, 2)};
  out.push_back({"coinciding reflection points", duplicates});
  // The inner wall as a tall screen (its top above both ends) with a door, and a screen whose top
  // lies between the receiver and the emitter heights (the half-plane case, shadowed and lit).
  Project screens = walledRoom();
  screens.walls[4].rfOpaqueScreen = true;
  screens.walls[4].layers.clear();
  Wall low = wall("low screen", {1.5f, 4.5f}, {4.5f, 5.5f}, 1);
  low.rfOpaqueScreen = true;
  low.height = 1.15f;
  screens.walls.push_back(low);
  out.push_back({"RF screen with edge diffraction", screens});
  Project polarizedScreens = screens;
  polarizedScreens.polarizedAntennas = true;
  polarizedScreens.coherentPaths = true;
  polarizedScreens.primarySource.antennaElevation = 60.0f;
  polarizedScreens.currentReceiver.azimuth = 30.0f;
  polarizedScreens.currentReceiver.elevation = 45.0f;
  out.push_back({"RF screens, coherent polarized paths", polarizedScreens});
  return out;
}

// The CPU ray model at the texel points, summed in power over the transmitting emitters.
std::vector<float> cpuSlice(const Project& project, const std::array<float, 4>& bounds, int n) {
  std::vector<float> out(std::size_t(n) * std::size_t(n));
  const float height = project.currentReceiver.position.z;
  const std::vector<int32_t> emitters = transmittingEmitters(project, true);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const PlanPoint p{bounds[0] + (float(c) + 0.5f) * (bounds[2] - bounds[0]) / float(n),
                        bounds[1] + (float(r) + 0.5f) * (bounds[3] - bounds[1]) / float(n)};
      double sum = 0.0;
      for (int32_t e : emitters) {
        sum += std::pow(10.0, receivedPower(singleEmitterProject(project, e), p, height) / 10.0);
      }
      out[std::size_t(r) * n + std::size_t(c)] = float(10.0 * std::log10(std::max(sum, 1e-30)));
    }
  }
  return out;
}

class GpuCoverageSlice : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
    renderer.createCoverageTextures(kSliceSize);
  }
  Renderer renderer;
};

TEST_F(GpuCoverageSlice, EveryTexelMatchesTheCpuRayModel) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    validateProject(f.project);
    const auto start = std::chrono::steady_clock::now();
    renderer.dispatchCoverage(f.project, std::nullopt);
    const std::vector<float> gpu = renderer.readCoverage(kSliceSize);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::vector<float> cpu = cpuSlice(f.project, renderer.coverageBounds, kSliceSize);
    int compared = 0;
    int failures = 0;
    float worst = 0.0f;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
      if (!(cpu[i] > kComparedAboveDbm)) continue;
      ++compared;
      const float difference = std::fabs(gpu[i] - cpu[i]);
      if (!(difference <= kToleranceDb)) {
        if (++failures <= 5) {
          ADD_FAILURE() << "texel " << i % kSliceSize << ", " << i / kSliceSize << ": GPU "
                        << gpu[i] << " dBm, CPU " << cpu[i] << " dBm";
        }
      }
      if (difference > worst || !(difference == difference)) worst = difference;
    }
    EXPECT_GT(compared, kSliceSize * kSliceSize / 2);
    EXPECT_EQ(failures, 0) << "worst " << worst << " dB";
    std::printf("[ slice    ] %s: %.2f s on the GPU, worst %.4f dB\n", f.name, seconds, worst);
  }
}

// The screen fixture is only a test of the edge paths where it reaches them: both screens, each
// with the emitter on the same and on the other side.
TEST(CoverageSliceFixtures, ScreenFixtureReachesEveryEdgeCase) {
  const std::vector<Fixture> all = fixtures();
  const auto f = std::find_if(all.begin(), all.end(), [](const Fixture& x) {
    return std::string_view(x.name) == "RF screen with edge diffraction";
  });
  ASSERT_NE(f, all.end());
  const Project& p = f->project;
  int reached[2][2] = {};  // [screen][same side]
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      const PlanPoint point{0.5f + 9.0f * (float(c) + 0.5f) / 64.0f,
                            0.5f + 7.0f * (float(r) + 0.5f) / 64.0f};
      for (const RadioPath& path : tracePaths(p, point, p.currentReceiver.position.z)) {
        if (!path.diffracted || !(path.power > kComparedAboveDbm)) continue;
        const Wall& w = p.walls[std::size_t(path.index)];
        const auto side = [&](PlanPoint q) {
          return (w.b.x - w.a.x) * (q.y - w.a.y) - (w.b.y - w.a.y) * (q.x - w.a.x);
        };
        ++reached[path.index == 4 ? 0 : 1][side(p.primarySource.pos) * side(point) > 0.0f];
      }
    }
  }
  for (int screen = 0; screen < 2; ++screen) {
    SCOPED_TRACE(screen);
    EXPECT_GT(reached[screen][0], 0);
    EXPECT_GT(reached[screen][1], 0);
  }
}

TEST_F(GpuCoverageSlice, ResolutionsAndReadbackSizes) {
  try {
    renderer.createCoverageTextures(300);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unsupported coverage resolution");
  }
  renderer.dispatchCoverage(emptyRoom(), std::nullopt);
  const std::vector<float> full = renderer.readCoverage(kSliceSize);
  EXPECT_EQ(renderer.readCoverage(64), averageCoverage(full, kSliceSize, 64));
  for (int m : {300, 0, 100}) {
    SCOPED_TRACE(m);
    EXPECT_THROW(renderer.readCoverage(m), std::runtime_error);
  }
}

TEST_F(GpuCoverageSlice, AtMostEightPatternBuffersStayCached) {
  std::vector<Source> sources(9);
  for (Source& s : sources) s.radiationPattern = testPattern(s.frequency);
  for (int32_t i = 0; i < 9; ++i) {
    const PatternBlock block = renderer.antennaPatternBuffer(sources[std::size_t(i)], i % 8);
    EXPECT_EQ(block.emitterBit, 1 << (i % 8));
    EXPECT_EQ(block.polarIntervals, 8);
  }
  const auto& cache = renderer.coverage.patternBuffers;
  ASSERT_EQ(cache.size(), 8u);
  EXPECT_EQ(cache.front().address, sources[1].radiationPattern.get());
  EXPECT_EQ(cache.back().address, sources[8].radiationPattern.get());
  renderer.antennaPatternBuffer(sources[3], 0);  // cached: nothing is dropped
  EXPECT_EQ(cache.front().address, sources[1].radiationPattern.get());
  EXPECT_EQ(renderer.antennaPatternBuffer(Source{}, 0).emitterBit, 0);
}

}  // namespace
}  // namespace pelk
