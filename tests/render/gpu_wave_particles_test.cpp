#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "radio/path_delay.hpp"
#include "render/wave_particle_pass.hpp"
#include "scene_fixture.hpp"

namespace pelk {
namespace {

Wall wall(const char* id, PlanPoint a, PlanPoint b, float thickness, float height) {
  Wall w;
  w.id = id;
  w.a = a;
  w.b = b;
  w.thickness = thickness;
  w.height = height;
  w.material = 2;
  return w;
}

// Two emitters in a room with floor and ceiling, an outer wall with a window, a partition with a
// door, a low screen between the emitters and a piece of clutter. No coordinate is round, so that
// no path grazes a wall end or an opening edge, where single precision decides either way.
Project twoEmitterRoom() {
  Project p;
  p.horizontalSurfaces = true;
  p.surfaceMin = {0.0f, 0.0f};
  p.surfaceMax = {10.0f, 8.0f};
  p.surfaceHeight = 2.7f;
  p.walls.push_back(wall("south", {0.0f, 0.0f}, {10.0f, 0.0f}, 0.2f, 2.7f));
  p.walls.push_back(wall("east", {10.0f, 0.0f}, {10.0f, 8.0f}, 0.2f, 2.7f));
  p.walls.push_back(wall("partition", {0.0f, 6.03f}, {7.07f, 5.98f}, 0.1f, 2.7f));
  Wall screen = wall("screen", {5.02f, 0.63f}, {4.97f, 2.41f}, 0.05f, 1.6f);
  screen.rfOpaqueScreen = true;
  p.walls.push_back(screen);
  Opening window;
  window.id = "window";
  window.wall = "east";
  window.center = 0.5f;
  window.width = 1.2f;
  window.bottom = 0.9f;
  window.height = 1.2f;
  window.window = true;
  p.openings.push_back(window);
  Opening door;
  door.id = "door";
  door.wall = "partition";
  door.center = 0.3f;
  door.width = 0.9f;
  door.bottom = 0.0f;
  door.height = 2.1f;
  door.open = true;
  p.openings.push_back(door);
  FurnitureObject table;
  table.id = "table";
  table.name = "Table";
  table.pos = {1.93f, 3.87f};
  table.size = {1.2f, 0.8f};
  table.height = 0.75f;
  p.furniture.push_back(table);
  p.rfClutter = true;
  p.primarySource.pos = {3.07f, 2.93f};
  p.primarySource.height = 1.23f;
  Source second;
  second.id = "second";
  second.name = "Router 2";
  second.pos = {6.43f, 4.61f};
  second.height = 1.47f;
  second.color = 3;
  p.extraSources.push_back(second);
  p.emitterView = 1;
  p.currentReceiver.position = {7.0f, 2.0f, 1.2f};
  return p;
}

std::vector<ParticleSprite> readStorage(const Renderer& r) {
  std::vector<ParticleSprite> records(r.particleStorage.bytes / sizeof(ParticleSprite));
  readGlBuffer(r.particleStorage, 0, records.size() * sizeof(ParticleSprite), records.data());
  return records;
}

bool drawn(const ParticleSprite& s) { return s.size != 0.0f || s.alpha != 0.0f; }

float distance3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::hypot(std::hypot(a[0] - b[0], a[1] - b[1]), a[2] - b[2]);
}

class GpuWaveParticles : public SceneFixture {};

// The kernel's records of every emitter and pulse age against the CPU formula, by kind: the same
// particles kept, at the same places with the same looks; the CPU engine fills the same slots.
TEST_F(GpuWaveParticles, GenerateKernelMatchesTheCpuFormula) {
  struct Case {
    const char* name;
    bool bands;
    bool polarized;
    bool secondEmitter;  // colours by emitter instead of by path kind
  };
  const Case cases[] = {
      {"spheres", false, false, true},
      {"bands", true, false, true},
      {"one emitter", false, false, false},
      {"polarized, one emitter", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = twoEmitterRoom();
    project.polarizedAntennas = c.polarized;
    if (!c.secondEmitter) project.extraSources.clear();
    renderer.particleEngine = ParticleEngine::gpu;
    renderer.uploadPropagationConstants(project, std::nullopt);
    SceneRenderInputs in = inputs();
    in.view.bands = c.bands;
    in.view.density = 1;
    in.view.contacts = false;
    in.view.pulseIntervalNs = 9.0f;
    in.pulseTimeNs = 25.0f;
    renderer.renderScene(project, analyzePlan(project), in);
    const std::vector<ParticleSprite> gpu = readStorage(renderer);
    // The CPU engine writes the same slots from the same formula.
    renderer.particleEngine = ParticleEngine::cpu;
    renderer.renderScene(project, analyzePlan(project), in);
    const std::vector<ParticleSprite> cpu = readStorage(renderer);
    ASSERT_EQ(cpu.size(), gpu.size());

    const SceneFrameModes modes = sceneFrameModes(in.view, false, true, false, false);
    const ParticleConstants base = particleConstants(project, in.view, modes, in.pulseTimeNs, 0);
    const ParticleLayout layout = particleLayout(project, base.particleCount, false, in.pulseTimeNs,
                                                 in.view.pulseIntervalNs, true);
    ASSERT_EQ(layout.ages.size(), 3u);
    ASSERT_EQ(layout.emitters.size(), c.secondEmitter ? 2u : 1u);
    const int32_t reflectors = reflectorCount(project);
    std::vector<int> kept(std::size_t(reflectors + 1), 0);
    int obstructed = 0;
    for (std::size_t i = 0; i < layout.ages.size(); ++i) {
      for (int32_t e : layout.emitters) {
        const Project single = singleEmitterProject(project, e);
        ParticleConstants pc = base;
        pc.age = layout.ages[i];
        pc.firstSlot = particleSlot(e, int32_t(i), false);
        setParticleEmitter(pc, project, e, false);
        std::vector<int> gpuKept(kept.size(), 0);
        std::vector<int> cpuKept(kept.size(), 0);
        for (int32_t k = 0; k < pc.particleCount; ++k) {
          const ParticleSprite want = frontParticle(single, renderer.coverageBounds, pc, k);
          const ParticleSprite& got = gpu[std::size_t(pc.firstSlot + k)];
          EXPECT_EQ(std::memcmp(&cpu[std::size_t(pc.firstSlot + k)], &want, sizeof want), 0);
          const std::size_t group =
              k < pc.directCount ? 0 : std::size_t(1 + (k - pc.directCount) / pc.perReflectorCount);
          gpuKept[group] += drawn(got);
          cpuKept[group] += drawn(want);
          obstructed += drawn(want) && want.colour == std::array<float, 3>{1.0f, 0.38f, 0.14f};
          if (!drawn(got) || !drawn(want)) continue;
          SCOPED_TRACE("age " + std::to_string(i) + " emitter " + std::to_string(e) +
                       " particle " + std::to_string(k));
          // Near the rim of a front bent over the screen's edge the lateral offset is the root of a
          // vanishing difference, which magnifies the last bits of the two machines' cosines.
          const bool diffracted = group > 0 && project.walls.size() > group - 1 &&
                                  project.walls[group - 1].rfOpaqueScreen &&
                                  (k - pc.directCount) % pc.perReflectorCount % 2 == 0;
          EXPECT_LT(distance3(got.position, want.position), diffracted ? 1e-3f : 1e-4f);
          EXPECT_NEAR(got.size, want.size, 1e-4f);
          EXPECT_LT(distance3(got.colour, want.colour), 1e-6f);
          EXPECT_NEAR(got.alpha, want.alpha, 2e-3f);
          EXPECT_LT(distance3(got.span, want.span), 1e-3f);
          EXPECT_NEAR(got.halfHeight, want.halfHeight, 1e-6f);
        }
        EXPECT_EQ(gpuKept, cpuKept) << "age " << i << " emitter " << e;
        for (std::size_t g = 0; g < kept.size(); ++g) kept[g] += cpuKept[g];
      }
    }
    // Every kind of front appears: direct, each wall, the floor and the ceiling.
    for (std::size_t g = 0; g < kept.size(); ++g) EXPECT_GT(kept[g], 0) << "group " << g;
    // Direct particles behind walls and clutter take the obstructed colour.
    if (!c.secondEmitter) EXPECT_GT(obstructed, 0);
  }
  EXPECT_EQ(takeGlError(), 0u);
}

}  // namespace
}  // namespace pelk
