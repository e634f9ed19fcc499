#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/worker_pool.hpp"
#include "studies/project_validation.hpp"
#include "model/antenna_pattern.hpp"
#include "radio/radio_fixtures.hpp"
#include "radio/ray_paths.hpp"
#include "render/gpu_context.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

using namespace radio_fixtures;

constexpr int kSliceSize = 256;
constexpr float kToleranceDb = 0.05f;
constexpr float kComparedAboveDbm = -150.0f;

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
    renderer.setComputeEngine(ComputeEngine::gpu);
    renderer.createCoverageTextures(kSliceSize);
  }
  Renderer renderer;
};

// Texels above the comparison floor of `reference` where `slice` differs by more than the
// tolerance; `worst` is the largest difference there.
int differingTexels(const std::vector<float>& slice, const std::vector<float>& reference,
                    float& worst, int& compared) {
  int failures = 0;
  worst = 0.0f;
  compared = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    if (!(reference[i] > kComparedAboveDbm)) continue;
    ++compared;
    const float difference = std::fabs(slice[i] - reference[i]);
    if (!(difference <= kToleranceDb) && ++failures <= 5) {
      ADD_FAILURE() << "texel " << i % kSliceSize << ", " << i / kSliceSize << ": " << slice[i]
                    << " dBm, reference " << reference[i] << " dBm";
    }
    if (difference > worst || !(difference == difference)) worst = difference;
  }
  return failures;
}

// |phasor|^2 of the coherent field in dBm.
std::vector<float> phasorLevels(Renderer& renderer) {
  const std::vector<std::uint8_t> bytes = readGlTexture(renderer.coverage.coherentField);
  std::vector<float> levels(bytes.size() / 8);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    float z[2];
    std::memcpy(z, bytes.data() + 8 * i, sizeof z);
    levels[i] = 10.0f * std::log10(std::max(z[0] * z[0] + z[1] * z[1], 1e-30f));
  }
  return levels;
}

// The kernels against the CPU ray model, then the CPU engine against both: it is the ray model
// texel for texel, and within the kernels' tolerance of their slice.
TEST_F(GpuCoverageSlice, EveryTexelMatchesTheCpuRayModel) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    validateProject(f.project);
    const auto slice = [&](ComputeEngine engine) {
      renderer.setComputeEngine(engine);
      renderer.dispatchCoverage(f.project, std::nullopt);
      return renderer.readCoverage(kSliceSize);
    };
    const std::vector<float> gpu = slice(ComputeEngine::gpu);
    const std::vector<float> cpu = cpuSlice(f.project, renderer.coverageBounds, kSliceSize);
    float worst = 0.0f;
    int compared = 0;
    EXPECT_EQ(differingTexels(gpu, cpu, worst, compared), 0) << "worst " << worst << " dB";
    EXPECT_GT(compared, kSliceSize * kSliceSize / 2);
    const std::vector<float> gpuPhasors = phasorLevels(renderer);

    const std::vector<float> engine = slice(ComputeEngine::cpu);
    EXPECT_EQ(engine, cpu);
    float worstCpu = 0.0f;
    EXPECT_EQ(differingTexels(engine, gpu, worstCpu, compared), 0) << "worst " << worstCpu << " dB";
    // The textures hold the slice on either engine, and the last emitter's phasors with
    // coherent paths.
    EXPECT_EQ(renderer.readCoverageTexture(kSliceSize), engine);
    if (f.project.coherentPolarizedPaths()) {
      float worstPhasor = 0.0f;
      EXPECT_EQ(differingTexels(phasorLevels(renderer), gpuPhasors, worstPhasor, compared), 0);
      EXPECT_GT(compared, kSliceSize * kSliceSize / 2);
    }
    std::printf("[ slice    ] %s: GPU worst %.4f dB; CPU engine %.4f dB from the GPU\n", f.name,
                worst, worstCpu);
  }
}

// The CPU engine at 512 x 512, and a walled room without reflections with its router at two
// places.
std::pair<Project, Project> roomWithTwoRouters(Renderer& renderer) {
  renderer.setComputeEngine(ComputeEngine::cpu);
  renderer.createCoverageTextures(512);
  Project first = walledRoom();
  first.reflections = false;
  Project second = first;
  second.primarySource.pos = {7.0f, 6.0f};
  return {first, second};
}

// Until the workers have the new slice the textures keep the previous one; then the frame's
// collect shows the coarse slice (at most 256 x 256, upsampled) and the full one, or the full one
// alone when it came first. A newer slice replaces one still being computed, whose texels never
// show, and a caller that reads the slice waits for the full resolution.
TEST_F(GpuCoverageSlice, CpuSliceKeepsThePreviousUntilReadyAndANewerSliceWins) {
  const auto [first, second] = roomWithTwoRouters(renderer);
  renderer.dispatchCoverage(first, std::nullopt);
  const std::array<float, 4> bounds = renderer.coverageBounds;
  const std::vector<float> firstFull = cpuSlice(first, bounds, 512);
  EXPECT_EQ(renderer.readCoverage(512), firstFull);

  const int m = renderer.coverage.coarseResolution;
  renderer.dispatchCoverage(second, std::nullopt);
  ASSERT_TRUE(renderer.coverageRefining());
  EXPECT_EQ(renderer.currentCoverage(512), firstFull);
  while (!renderer.collectCoverage()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<float> secondFull = cpuSlice(second, bounds, 512);
  const std::vector<float> shown = renderer.currentCoverage(512);
  ASSERT_EQ(shown.size(), 512u * 512u);
  if (renderer.coverageRefining()) {
    const std::vector<float> coarse = cpuSlice(second, bounds, m);
    const int f = 512 / m;
    for (int r = 0; r < 512; r += 37) {
      for (int c = 0; c < 512; c += 41) {
        ASSERT_EQ(shown[std::size_t(r) * 512 + std::size_t(c)],
                  coarse[std::size_t(r / f) * std::size_t(m) + std::size_t(c / f)]);
      }
    }
  } else {
    EXPECT_EQ(shown, secondFull);
  }
  // The full resolution, waited for: the second project's, texel for texel.
  EXPECT_EQ(renderer.readCoverage(512), secondFull);
  EXPECT_FALSE(renderer.coverageRefining());
  EXPECT_EQ(renderer.readCoverageTexture(512), secondFull);
  EXPECT_FALSE(renderer.collectCoverage());  // nothing more arrives

  // The first project's slice, replaced before it was done, never shows.
  renderer.dispatchCoverage(first, std::nullopt);
  renderer.dispatchCoverage(second, std::nullopt, false);
  for (int frame = 0; renderer.coverageRefining() && frame < 60000; ++frame) {
    if (renderer.collectCoverage()) { EXPECT_EQ(renderer.currentCoverage(512), secondFull); }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(renderer.coverageRefining());
  EXPECT_EQ(renderer.currentCoverage(512), secondFull);
}

// New textures of another side show the previous slice, upsampled or averaged down, until the
// new one arrives.
TEST_F(GpuCoverageSlice, AResolutionChangeKeepsShowingThePreviousSlice) {
  const auto [project, moved] = roomWithTwoRouters(renderer);
  renderer.dispatchCoverage(project, std::nullopt);
  const std::vector<float> at512 = renderer.readCoverage(512);

  renderer.createCoverageTextures(1024);
  renderer.dispatchCoverage(moved, std::nullopt);
  ASSERT_TRUE(renderer.coverageRefining());
  EXPECT_EQ(renderer.readCoverageTexture(1024), upsampleCoverage({512, at512, {}, {}}, 1024).dbm);
  const std::vector<float> at1024 = renderer.readCoverage(1024);

  renderer.createCoverageTextures(256);
  renderer.dispatchCoverage(project, std::nullopt);
  ASSERT_TRUE(renderer.coverageRefining());
  EXPECT_EQ(renderer.readCoverageTexture(256), averageCoverage(at1024, 1024, 256));
  EXPECT_EQ(renderer.readCoverage(256), cpuSlice(project, renderer.coverageBounds, 256));
}

// A pool without workers (a one-CPU machine) still finishes a slice and a radio map: the caller
// runs the work itself.
TEST_F(GpuCoverageSlice, APoolWithoutWorkersFinishesTheCpuSliceAndRadioMap) {
  WorkerPool alone(0);
  renderer.workers = &alone;
  const Project project = roomWithTwoRouters(renderer).first;
  renderer.dispatchCoverage(project, std::nullopt);
  const std::vector<float> full = cpuSlice(project, renderer.coverageBounds, 512);
  EXPECT_EQ(renderer.readCoverage(512), full);
  EXPECT_FALSE(renderer.coverageRefining());

  RadioMapSettings settings;
  settings.quality = 0;
  renderer.resetRadioMap();
  for (int frame = 0; frame < 10000 && !renderer.radioMap.complete; ++frame) {
    renderer.updateRadioMap(project, settings);
    ASSERT_EQ(renderer.radioMap.status, "");
  }
  EXPECT_TRUE(renderer.radioMap.complete);
  renderer.workers = nullptr;
  renderer.setComputeEngine(ComputeEngine::cpu);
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
