#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/builtin_projects.hpp"
#include "model/physical_constants.hpp"
#include "radio/path_delay.hpp"
#include "render/wave_particle_pass.hpp"
#include "scene_fixture.hpp"
#include "two_emitter_room.hpp"

namespace pelk {
namespace {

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
    renderer.setComputeEngine(ComputeEngine::gpu);
    finishWaveParticleKernel(renderer);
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
    renderer.setComputeEngine(ComputeEngine::cpu);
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
    if (!c.secondEmitter) {
      EXPECT_GT(obstructed, 0);
    }
  }
  EXPECT_EQ(takeGlError(), 0u);
}

// The sprite shading at corner coordinates (cx, cy): the disc or ribbon shape, then the style's
// alpha curve.
float spriteAlpha(bool ribbon, glm::vec2 corner, float recordAlpha, int32_t style) {
  float a = 0.0f;
  if (ribbon) {
    const float w = std::clamp((std::fabs(corner.x) - 0.65f) / 0.35f, 0.0f, 1.0f);
    const float y2 = corner.y * corner.y;
    a = (1.0f - w * w * (3.0f - 2.0f * w)) * std::exp(-2.0f * y2) * (1.0f - y2);
  } else {
    const float d = glm::dot(corner, corner);
    if (d > 1.0f) return 0.0f;
    a = (1.0f - d) * std::exp(-2.0f * d);
  }
  const float shape = std::max(a, 0.0f);
  return style == 0 ? std::clamp(0.78f * std::pow(shape, 1.2f) * recordAlpha, 0.0f, 1.0f)
                    : std::clamp(1.15f * std::pow(shape, 0.8f) * recordAlpha, 0.0f, 1.0f);
}

class GpuWaveSprites : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    renderer.camera.distance = 4.0f;
    renderer.scenePasses[kAntialiasingPass] = false;
  }

  // Compares the frame with the background around the sprite's screen position: each pixel whose
  // centre lies inside the quad is the background under the premultiplied sprite colour.
  void expectSprite(const ParticleSprite& record, const std::vector<std::uint8_t>& background,
                    int32_t style) {
    const int w = renderer.sceneTargetWidth;
    const int h = renderer.sceneTargetHeight;
    const glm::vec3 centre{record.position[0], record.position[1], record.position[2]};
    auto screen = [&](glm::vec3 p) {
      return glm::vec2(projectToScreen(renderer.viewProjection, p, w, h));
    };
    const glm::vec2 s0 = screen(centre);
    // Screen offsets of corner (1, 0) and (0, 1).
    glm::vec2 ex{0.0f};
    glm::vec2 ey{0.0f};
    const bool ribbon = record.halfHeight > 0.0f;
    if (ribbon) {
      ex = screen(centre + glm::vec3(record.span[0], record.span[1], record.span[2])) - s0;
      ey = screen(centre + glm::vec3(0.0f, record.halfHeight, 0.0f)) - s0;
    } else {
      const float radius = record.size * float(h) / renderer.camera.distance;
      ex = {radius, 0.0f};
      ey = {0.0f, -radius};
    }
    const float det = ex.x * ey.y - ex.y * ey.x;
    int inside = 0;
    for (int y = int(s0.y) - 40; y <= int(s0.y) + 40; ++y) {
      for (int x = int(s0.x) - 40; x <= int(s0.x) + 40; ++x) {
        const glm::vec2 d = glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - s0;
        const glm::vec2 corner{(d.x * ey.y - d.y * ey.x) / det, (ex.x * d.y - ex.y * d.x) / det};
        // Pixels on the quad's edges may go either way.
        if (std::fabs(std::fabs(corner.x) - 1.0f) < 0.08f ||
            std::fabs(std::fabs(corner.y) - 1.0f) < 0.08f) {
          continue;
        }
        const bool covered = std::fabs(corner.x) < 1.0f && std::fabs(corner.y) < 1.0f;
        const float alpha = covered ? spriteAlpha(ribbon, corner, record.alpha, style) : 0.0f;
        inside += alpha > 0.1f;
        const std::size_t i = 4 * (std::size_t(y) * std::size_t(w) + std::size_t(x));
        for (int c = 0; c < 3; ++c) {
          const float under = float(background[i + std::size_t(c)]) / 255.0f;
          const float source = alpha * std::clamp(record.colour[std::size_t(c)], 0.0f, 1.0f);
          const float want = source + under * (1.0f - source);
          ASSERT_NEAR(float(colour[i + std::size_t(c)]) / 255.0f, want, 2.5f / 255.0f)
              << "pixel " << x << ", " << y << " channel " << c;
        }
      }
    }
    EXPECT_GT(inside, 20);
  }
};

// Discs (the walker's sprite, drawn by the frame) and ribbons, in both wave styles, where the
// camera projects them and as the sprite shading computes.
TEST_F(GpuWaveSprites, SpritesDrawWhereTheCameraProjectsThemWithTheirShading) {
  const Project project = blankProject();
  for (int32_t style : {0, 1}) {
    SCOPED_TRACE(style);
    SceneRenderInputs in = inputs();
    in.view.style = style;
    render(project, in);
    const std::vector<std::uint8_t> background = colour;

    in.walker = PlanPoint{5.3f, 3.6f};
    render(project, in);
    saveSceneScreenshot(renderer, "wave-sprite-disc-" + std::to_string(style));
    ParticleSprite walker;
    walker.position = {5.3f, project.currentReceiver.position.z, 3.6f};
    walker.size = 0.15f;
    walker.colour = {1.0f, 0.35f, 0.75f};
    walker.alpha = 1.0f;
    expectSprite(walker, background, style);
    const std::vector<std::uint8_t> withWalker = colour;

    // A ribbon written straight into the storage and drawn over the finished frame.
    ParticleSprite ribbon;
    ribbon.position = {4.8f, 1.0f, 4.2f};
    ribbon.size = 0.3f;
    ribbon.colour = {0.22f, 0.72f, 1.0f};
    ribbon.alpha = 0.7f;
    ribbon.span = {-0.2f, 0.0f, 0.22f};  // across the view
    ribbon.halfHeight = 0.2f;
    WaveParticleFrame frame;
    frame.sprites = {ribbon};
    frame.layout.spriteBase = 64;
    generateWaveParticles(renderer, project, frame);
    bindGlFramebuffer(renderer.sceneColourTarget);
    drawWaveSprites(renderer, frame);
    colour = readGlTexture(renderer.sceneTexture);
    saveSceneScreenshot(renderer, "wave-sprite-ribbon-" + std::to_string(style));
    expectSprite(ribbon, withWalker, style);
  }
  EXPECT_EQ(takeGlError(), 0u);
}

// The frame's pixels that a change of the inputs brightened, and the brightest of them.
struct Difference {
  int changed = 0;
  glm::ivec2 strongest{-1, -1};
};

Difference difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                      int width) {
  Difference d;
  int best = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    int sum = 0;
    for (std::size_t c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
    if (sum > 6) ++d.changed;
    if (sum > best) {
      best = sum;
      d.strongest = {int(i / 4) % width, int(i / 4) / width};
    }
  }
  return d;
}

TEST_F(GpuWaveSprites, PulseRingsSitWhereThePulseHasTravelled) {
  Project project;
  project.primarySource.pos = {3.0f, 4.0f};
  project.currentReceiver.position = {8.0f, 4.0f, 1.2f};
  const std::vector<RadioPath> paths = tracePaths(project, {8.0f, 4.0f}, 1.2f);
  renderer.camera.distance = 8.0f;
  for (float t : {4.0f, 12.0f}) {
    SCOPED_TRACE(t);
    SceneRenderInputs in = inputs();
    in.pulseTimeNs = t;
    in.view.trailNs = 0.0f;  // the whole trail on the pulse front
    render(project, in);
    const std::vector<std::uint8_t> fronts = colour;
    in.selectedPath = paths[0];
    render(project, in);
    const Difference d = difference(fronts, colour, renderer.sceneTargetWidth);
    const glm::vec3 at = pathPointAtTime(project, paths[0], {8.0f, 4.0f}, 1.2f, t);
    const glm::vec3 s = projectToScreen(renderer.viewProjection, {at.x, at.z, at.y},
                                        renderer.sceneTargetWidth, renderer.sceneTargetHeight);
    EXPECT_NEAR(at.x, 3.0f + kSpeedOfLightMPerNsF * t, 1e-4f);
    EXPECT_LE(std::abs(d.strongest.x - int(s.x)), 2);
    EXPECT_LE(std::abs(d.strongest.y - int(s.y)), 2);
  }
}

// The apartment as a new user sees it: the fronts of the pulse in every wave kind, the same picture
// whichever engine made them.
TEST_F(GpuWaveSprites, ApartmentShowsTheSameWaveFrontsFromEitherEngine) {
  const Project project = apartmentSample();
  renderer.uploadPropagationConstants(project, std::nullopt);
  renderer.camera.distance = 14.0f;
  SceneRenderInputs in = inputs(480, 300);
  in.pulseTimeNs = 14.0f;
  in.view.visible = false;
  render(project, in);
  const std::vector<std::uint8_t> still = colour;
  in.view.visible = true;
  renderer.setComputeEngine(ComputeEngine::cpu);
  render(project, in);
  saveSceneScreenshot(renderer, "scene-apartment-waves");
  const std::vector<std::uint8_t> cpu = colour;
  EXPECT_GT(difference(still, cpu, renderer.sceneTargetWidth).changed, 2000);
  renderer.setComputeEngine(ComputeEngine::gpu);
  finishWaveParticleKernel(renderer);
  render(project, in);
  EXPECT_LT(difference(cpu, colour, renderer.sceneTargetWidth).changed, 20);
  EXPECT_EQ(takeGlError(), 0u);
}

}  // namespace
}  // namespace pelk
