/*
 * Renders the architectural volume with both compute engines and reads its path cache and
 * particles back from the renderer's buffers. The engines must agree within small tolerances, the
 * cache must be rebuilt only for changes that affect its paths, and CPU frames must go on while a
 * cache is computed in the background. The tests share the frame helper, which on the CPU engine
 * renders, waits and renders again, so that checks after it see the finished cache. Choosing the
 * engine comes before the first frame in each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "files/builtin_projects.hpp"
#include "platform/worker_pool.hpp"
#include "render/architectural_volume.hpp"
#include "scene_fixture.hpp"
#include "two_emitter_room.hpp"

namespace pelk {
namespace {

float distance3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

class GpuArchitecturalVolume : public SceneFixture {
 protected:
  SceneRenderInputs volumeInputs(int32_t detail, SceneSection section = SceneSection::off) const {
    SceneRenderInputs in = inputs();
    in.view.architecturalVolume = true;
    in.view.architecturalDetail = detail;
    in.view.section = section;
    // A fixed wave time makes both engines animate the same moment, so their particles can be
    // compared.
    in.pulseTimeNs = 30.0f;
    return in;
  }

  // One frame; on the CPU engine also the wait for its cache and the frame that takes it.
  void frame(const Project& project, const SceneRenderInputs& in) {
    // On the CPU engine this render only starts the computation and may draw an older cache or
    // nothing; the render after the wait is the one that takes the result.
    render(project, in);
    if (renderer.computeEngine == ComputeEngine::cpu) {
      renderer.waitForArchitecturalCache();
      render(project, in);
    }
  }

  // The records of emitter e's slot in the cache or the particle storage.
  template <class Record>
  std::vector<Record> slotOf(const GlBuffer& buffer, int32_t emitter, std::uint64_t cells) const {
    std::vector<Record> records(cells);
    // Slots lie kMaxArchitecturalCells records apart however few cells are in use, so emitter 1
    // starts at that index and not at the cell count.
    readGlBuffer(buffer, std::size_t(emitter) * kMaxArchitecturalCells * sizeof(Record),
                 records.size() * sizeof(Record), records.data());
    return records;
  }
  std::vector<ArchitecturalRecord> cacheOf(int32_t emitter, std::uint64_t cells) const {
    return slotOf<ArchitecturalRecord>(renderer.architecturalCache, emitter, cells);
  }
  std::vector<ParticleSprite> particlesOf(int32_t emitter, std::uint64_t cells) const {
    return slotOf<ParticleSprite>(renderer.particleStorage, emitter, cells);
  }
};

// The cache kernels against the CPU's records, and the animation kernel against the CPU's
// formula on the kernels' own records; the CPU engine fills the same particles.
TEST_F(GpuArchitecturalVolume, KernelsFillTheSameCacheAndParticlesAsTheCpu) {
  struct Case {
    const char* name;
    SceneSection section;
    bool reflected;
    bool polarized;
  };
  const Case cases[] = {
      {"volume", SceneSection::off, true, false},
      {"horizontal section", SceneSection::horizontal, true, false},
      {"polarized antennas, reflections off", SceneSection::off, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = twoEmitterRoom();
    project.polarizedAntennas = c.polarized;
    SceneRenderInputs in = volumeInputs(0, c.section);
    in.view.reflected = c.reflected;
    renderer.setComputeEngine(ComputeEngine::gpu);
    renderer.uploadPropagationConstants(project, std::nullopt);
    frame(project, in);
    const std::uint64_t cells = renderer.sceneStatistics.architecturalCells;
    const ArchitecturalParameters p =
        architecturalParameters(project, in.view, coverageBounds(project, std::nullopt));
    // Fatal on purpose: the count sizes the readbacks and bounds the loops below.
    ASSERT_EQ(cells, architecturalCellCount(p));
    ASSERT_GT(cells, 1500u);
    // The GPU results are copied out now because the CPU engine fills the same buffers, and its
    // frame overwrites them.
    std::vector<std::vector<ArchitecturalRecord>> gpuCache;
    std::vector<std::vector<ParticleSprite>> gpuParticles;
    for (int32_t e : {0, 1}) {
      gpuCache.push_back(cacheOf(e, cells));
      gpuParticles.push_back(particlesOf(e, cells));
    }

    renderer.setComputeEngine(ComputeEngine::cpu);
    frame(project, in);
    ASSERT_EQ(renderer.sceneStatistics.architecturalCells, cells);

    const SceneFrameModes modes = sceneFrameModes(in.view, false, true, false, false);
    int solid = 0;
    int secondary = 0;
    int shown = 0;
    for (int32_t e : {0, 1}) {
      SCOPED_TRACE("emitter " + std::to_string(e));
      const std::vector<ArchitecturalRecord> cpuCache = cacheOf(e, cells);
      const std::vector<ParticleSprite> cpuParticles = particlesOf(e, cells);
      // The constants are made anew for each emitter, and setParticleEmitter then puts in what
      // belongs to that emitter.
      ParticleConstants constants = particleConstants(project, in.view, modes, in.pulseTimeNs, cells);
      setParticleEmitter(constants, project, e, false);
      // The cache does not depend on the wave time but the animation does, so the time is set on a
      // copy and p stays as it was.
      ArchitecturalParameters animated = p;
      animated.timeNs = in.pulseTimeNs;
      for (std::size_t i = 0; i < cells; ++i) {
        const ArchitecturalRecord& got = gpuCache[std::size_t(e)][i];
        const ArchitecturalRecord& want = cpuCache[i];
        SCOPED_TRACE("cell " + std::to_string(i));
        ASSERT_LT(distance3(got.centre, want.centre), 1e-5f);
        // Whether a cell is solid must agree exactly. The tolerance on the next line alone would
        // accept a tiny size against zero, which would turn a blocked cell into an open one.
        ASSERT_EQ(got.size > 0.0f, want.size > 0.0f);
        EXPECT_NEAR(got.size, want.size, 1e-6f);
        solid += want.size == 0.0f;
        for (std::size_t k = 0; k < kArchitecturalPathSlots; ++k) {
          EXPECT_NEAR(got.paths[k].levelDbm, want.paths[k].levelDbm, 2e-3f) << "slot " << k;
          EXPECT_NEAR(got.paths[k].arrivalNs, want.paths[k].arrivalNs, 1e-4f) << "slot " << k;
          // Slot 0 is left out, so this counts filled slots beyond the first; with reflections off
          // it must stay 0.
          if (k > 0) secondary += want.paths[k].levelDbm > kEmptySlotDbm;
        }
        // The animation kernel against the formula on the kernels' records, and the engines'
        // particles against each other.
        const ParticleSprite formula = animateArchitecturalCell(got, animated, constants);
        const ParticleSprite& kernel = gpuParticles[std::size_t(e)][i];
        const ParticleSprite& cpu = cpuParticles[i];
        EXPECT_LT(distance3(kernel.position, formula.position), 1e-6f);
        EXPECT_EQ(kernel.size, formula.size);
        EXPECT_LT(distance3(kernel.colour, formula.colour), 1e-5f);
        EXPECT_NEAR(kernel.alpha, formula.alpha, 1e-5f);
        EXPECT_EQ(kernel.span, formula.span);
        EXPECT_EQ(kernel.halfHeight, 0.0f);
        EXPECT_LT(distance3(kernel.position, cpu.position), 1e-5f);
        EXPECT_NEAR(kernel.size, cpu.size, 1e-6f);
        EXPECT_LT(distance3(kernel.colour, cpu.colour), 1e-4f);
        EXPECT_NEAR(kernel.alpha, cpu.alpha, 2e-3f);
        shown += cpu.alpha > 0.01f;
      }
    }
    // These totals keep the comparison from passing on an empty scene, where both engines would
    // agree on nothing.
    EXPECT_GT(solid, 0);  // cells in the walls and the table
    EXPECT_GT(shown, 500);
    // With the reflected toggle off only the direct pass fills the cache.
    if (c.reflected) {
      EXPECT_GT(secondary, 1000);
    } else {
      EXPECT_EQ(secondary, 0);
    }
  }
  EXPECT_EQ(takeGlError(), 0u);
}

// The path cache is built again when what its paths depend on changes, never for the camera,
// the wave time or the look of the waves; on both engines.
TEST_F(GpuArchitecturalVolume, CacheIsRebuiltOnlyWhenItsInputsChange) {
  using Change = std::function<void(Project&, SceneRenderInputs&, Renderer&)>;
  struct Step {
    const char* name;
    Change change;
    bool rebuilds;
  };
  // The steps build on each other: each changes the project, inputs and camera that the previous
  // one left behind. Reordering them can turn a rebuild into no change, for example if a step sets
  // a value that is already set.
  const Step steps[] = {
      {"the same frame", [](Project&, SceneRenderInputs&, Renderer&) {}, false},
      {"camera turned and zoomed",
       [](Project&, SceneRenderInputs&, Renderer& r) {
         r.camera.yaw += 0.4f;
         r.camera.pitch -= 0.1f;
         r.camera.distance *= 1.3f;
       },
       false},
      {"waves later", [](Project&, SceneRenderInputs& in, Renderer&) { in.pulseTimeNs += 7.0f; },
       false},
      {"wave spacing and opacity",
       [](Project&, SceneRenderInputs& in, Renderer&) {
         in.view.volumeWaveSpacing = 3.5f;
         in.view.architecturalOpacity = 0.9f;
       },
       false},
      {"a wall moved",
       [](Project& p, SceneRenderInputs&, Renderer&) { p.walls[2].b.x -= 0.5f; }, true},
      {"a chair pushed", [](Project& p, SceneRenderInputs&, Renderer&) { p.furniture[0].pos.x += 0.2f; },
       true},
      {"direct paths off", [](Project&, SceneRenderInputs& in, Renderer&) { in.view.direct = false; },
       true},
      {"reflected paths off",
       [](Project&, SceneRenderInputs& in, Renderer&) { in.view.reflected = false; }, true},
      {"higher detail",
       [](Project&, SceneRenderInputs& in, Renderer&) { in.view.architecturalDetail = 1; }, true},
      {"a section",
       [](Project&, SceneRenderInputs& in, Renderer&) {
         in.view.section = SceneSection::horizontal;
       },
       true},
  };
  for (const ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    Project project = twoEmitterRoom();
    // With one emitter a rebuild adds exactly 1 to the counter; with two it would add 2.
    project.extraSources.clear();
    renderer.setComputeEngine(engine);
    renderer.uploadPropagationConstants(project, std::nullopt);
    SceneRenderInputs in = volumeInputs(0);
    // The renderer and its counter carry over from the GPU round to the CPU round, so builds are
    // checked as differences.
    const std::uint64_t first = renderer.sceneStatistics.architecturalCacheBuilds;
    frame(project, in);
    EXPECT_EQ(renderer.sceneStatistics.architecturalCacheBuilds, first + 1);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      const std::uint64_t before = renderer.sceneStatistics.architecturalCacheBuilds;
      const std::string identity = renderer.architecturalCacheIdentity;
      step.change(project, in, renderer);
      // frame includes the wait on the CPU engine, so a rebuild has been counted by the time of
      // the checks.
      frame(project, in);
      EXPECT_EQ(renderer.sceneStatistics.architecturalCacheBuilds, before + (step.rebuilds ? 1 : 0));
      // The identity has to change exactly when the cache is rebuilt: a changed identity without a
      // build would mean stale paths, and a build without a change wasted work.
      EXPECT_EQ(renderer.architecturalCacheIdentity != identity, step.rebuilds);
      EXPECT_TRUE(renderer.architecturalCacheValid[0]);
    }
  }
  EXPECT_EQ(takeGlError(), 0u);
}

// Holds every thread of the shared pool until released, so that background work waits.
struct BusyPool {
  std::mutex mutex;
  std::condition_variable wake;
  bool released = false;
  std::atomic<int> waiting{0};

  BusyPool() {
    const unsigned threads = sharedWorkerPool().concurrency() - 1;
    for (unsigned k = 0; k < threads; ++k) {
      sharedWorkerPool().submit([this] {
        // Counted before blocking, and the constructor spins until the count reaches the number of
        // jobs. Work submitted after construction therefore finds these threads taken.
        ++waiting;
        std::unique_lock lock(mutex);
        // The predicate handles both a wake-up without cause and a release that came before this
        // job began to wait.
        wake.wait(lock, [this] { return released; });
        --waiting;
      });
    }
    while (waiting.load() < int(threads)) std::this_thread::yield();
  }
  void release() {
    {
      // The flag is set under the mutex, so a job cannot check it, find it false and then miss the
      // notification.
      std::lock_guard lock(mutex);
      released = true;
    }
    wake.notify_all();
  }
  ~BusyPool() {
    release();
    while (waiting.load() > 0) std::this_thread::yield();
  }
};

// On the CPU engine a frame never waits for the cache: until the project's first one is ready
// nothing is shown, and while a changed one is computed the frames animate the last one.
TEST_F(GpuArchitecturalVolume, CpuFramesNeverWaitForTheCache) {
  Project project = twoEmitterRoom();
  renderer.setComputeEngine(ComputeEngine::cpu);
  const SceneRenderInputs in = volumeInputs(0);
  {
    // The hold lasts for this block only. It has to end before waitForArchitecturalCache, since
    // the cache is computed by the pool whose threads are held here.
    BusyPool busy;
    render(project, in);
    EXPECT_EQ(renderer.sceneStatistics.architecturalCells, 0u);
    EXPECT_EQ(renderer.sceneStatistics.architecturalCacheBuilds, 0u);
  }
  renderer.waitForArchitecturalCache();
  render(project, in);
  const std::uint64_t cells = renderer.sceneStatistics.architecturalCells;
  ASSERT_GT(cells, 0u);
  EXPECT_EQ(renderer.sceneStatistics.architecturalCacheBuilds, 2u);  // both emitters
  // Emitter 1 is the extra source, so this also covers a slot that does not start at the beginning
  // of the buffer.
  const std::vector<ParticleSprite> before = particlesOf(1, cells);
  const std::string identity = renderer.architecturalCpu.identity;
  {
    BusyPool busy;
    // Moving a wall changes the identity the scene asks for, while the held pool keeps the new
    // cache from being computed.
    project.walls[0].a.y += 0.05f;
    render(project, in);
    EXPECT_EQ(renderer.sceneStatistics.architecturalCells, cells);
    // Two identities are in play: architecturalCpu.identity belongs to the cache the frames
    // animate, architecturalCacheIdentity to the one the scene now needs. They differ while a
    // computation is pending and are equal again once a frame has taken its result.
    EXPECT_EQ(renderer.architecturalCpu.identity, identity);
    EXPECT_NE(renderer.architecturalCacheIdentity, identity);
    // Still the last cache's particles.
    const std::vector<ParticleSprite> during = particlesOf(1, cells);
    // The inputs, wave time included, are the same as before, so animating the same cache must
    // give the same bytes.
    EXPECT_EQ(std::memcmp(during.data(), before.data(), during.size() * sizeof(ParticleSprite)), 0);
  }
  renderer.waitForArchitecturalCache();
  render(project, in);
  EXPECT_EQ(renderer.architecturalCpu.identity, renderer.architecturalCacheIdentity);
  // Two builds for the first cache and two for the changed one, one per emitter each time.
  EXPECT_EQ(renderer.sceneStatistics.architecturalCacheBuilds, 4u);
  // Another project shows nothing of the last one's field while its own cache is computed.
  renderer.resetProjectResources();
  {
    BusyPool busy;
    // The same project is drawn again, so zero cells can only come from the reset; without it the
    // last cache would still be animated.
    render(project, in);
    EXPECT_EQ(renderer.sceneStatistics.architecturalCells, 0u);
  }
  EXPECT_EQ(takeGlError(), 0u);
}

// The apartment sample with its field volume on, as the "architecture" sample shows it.
TEST_F(GpuArchitecturalVolume, ApartmentShowsItsFieldThroughTheBuilding) {
  const Project project = apartmentSample();
  renderer.setComputeEngine(ComputeEngine::cpu);
  renderer.camera.distance = 16.0f;
  SceneRenderInputs off = inputs(640, 400);
  off.pulseTimeNs = 35.0f;
  // This frame without the field is the baseline for the brightness comparison below.
  off.view.visible = false;
  render(project, off);
  // A copy, because the next render replaces the contents of colour.
  const std::vector<std::uint8_t> without = colour;

  SceneRenderInputs in = off;
  in.view.visible = true;
  in.view.architecturalVolume = true;
  in.view.architecturalDetail = 2;
  frame(project, in);
  saveSceneScreenshot(renderer, "architectural-apartment");
  EXPECT_EQ(renderer.sceneStatistics.architecturalCells,
            architecturalCellCount(architecturalParameters(project, in.view, renderer.coverageBounds)));
  // The particles lighten much of the building.
  int lighter = 0;
  // Four bytes make a pixel and the fourth is left out of the sums. A pixel counts as lighter when
  // its three channels together gain more than 24, about 8 levels each. The bytes are promoted to
  // int, so the sums do not wrap at 255.
  for (std::size_t i = 0; i + 3 < colour.size(); i += 4) {
    lighter += colour[i] + colour[i + 1] + colour[i + 2] > without[i] + without[i + 1] + without[i + 2] + 24;
  }
  // At least a twentieth of the picture: more than 12800 of its 256000 pixels.
  EXPECT_GT(lighter, 640 * 400 / 20);

  // The section is only drawn, saved as a picture and checked for GL errors; its brightness is not
  // compared.
  in.view.section = SceneSection::horizontal;
  frame(project, in);
  saveSceneScreenshot(renderer, "architectural-apartment-section");
  EXPECT_EQ(takeGlError(), 0u);
}

}  // namespace
}  // namespace pelk
