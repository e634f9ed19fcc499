#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "builders.hpp"
#include "files/builtin_projects.hpp"
#include "message_of.hpp"
#include "render/wave_particle_pass.hpp"
#include "render/wave_particles.hpp"
#include "scene_fixture.hpp"
#include "two_emitter_room.hpp"

namespace pelk {
namespace {

// One long wall that screens the emitter: fronts reflected by it and bent over its top, which
// still lie in the scene 9 m from the emitter.
Project oneScreenScene() {
  Project p;
  p.horizontalSurfaces = false;
  Wall screen = test::concreteWall("screen", {4.03f, -5.51f}, {3.98f, 15.47f}, 1.6f, 0.05f);
  screen.rfOpaqueScreen = true;
  p.walls = {screen};
  p.primarySource.pos = {2.07f, 2.93f};
  p.primarySource.height = 1.23f;
  p.currentReceiver.position = {7.0f, 3.0f, 1.2f};
  return p;
}

class GpuParticleValidation : public SceneFixture {
 protected:
  void renderFronts(const Project& project, ComputeEngine engine, float timeNs, bool direct) {
    renderer.setComputeEngine(engine);
    if (engine == ComputeEngine::gpu) finishWaveParticleKernel(renderer);
    renderer.uploadPropagationConstants(project, std::nullopt);
    SceneRenderInputs in = inputs();
    in.view.density = 1;
    in.view.contacts = false;
    in.view.direct = direct;
    in.pulseTimeNs = timeNs;
    render(project, in);
  }

  // Rewrites one float of record `index` of the particle storage.
  void poke(std::size_t index, std::size_t member, float value) {
    updateGlBuffer(renderer.particleStorage, index * sizeof(ParticleSprite) + member * 4, 4, &value);
  }

  std::string failure(const Project& project, float timeNs, bool direct = true) {
    return messageOf<std::runtime_error>(
        [&] { renderer.validateParticles(project, timeNs, 1, 0, 1.0f, direct, true); });
  }
};

// The fronts both engines generate lie where their paths say, as strong as those paths.
TEST_F(GpuParticleValidation, GeneratedFrontsPassOnBothEngines) {
  struct Case {
    const char* name;
    Project project;
    float timeNs;
  };
  const Case cases[] = {
      {"room with floor, ceiling and a screen", singleEmitterProject(twoEmitterRoom(), 0), 25.0f},
      {"one screen at 30 ns", oneScreenScene(), 30.0f},
      {"one screen at 16 ns", oneScreenScene(), 16.0f},
      {"apartment", singleEmitterProject(apartmentSample(), 0), 20.0f},
  };
  for (const ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (engine == ComputeEngine::gpu ? " (GPU)" : " (CPU)"));
      renderFronts(c.project, engine, c.timeNs, true);
      float worst = -1.0f;
      EXPECT_NO_THROW(worst = renderer.validateParticles(c.project, c.timeNs, 1, 0, 1.0f, true, true));
      EXPECT_GE(worst, 0.0f);
      EXPECT_LE(worst, 0.002f);
      // With the direct front hidden the reflected part is checked alone.
      renderFronts(c.project, engine, c.timeNs, false);
      EXPECT_NO_THROW(renderer.validateParticles(c.project, c.timeNs, 1, 0, 1.0f, false, true));
    }
}

// Each rule catches its fault, reported by its own message.
TEST_F(GpuParticleValidation, BrokenRecordsFailWithTheirRule) {
  const Project project = oneScreenScene();
  constexpr float kTime = 30.0f;
  renderFronts(project, ComputeEngine::gpu, kTime, true);
  ASSERT_EQ(failure(project, kTime), "");
  const std::vector<std::uint8_t> kept = [&] {
    std::vector<std::uint8_t> bytes(renderer.particleStorage.bytes);
    readGlBuffer(renderer.particleStorage, 0, bytes.size(), bytes.data());
    return bytes;
  }();
  const auto restore = [&] { updateGlBuffer(renderer.particleStorage, 0, kept.size(), kept.data()); };
  const auto firstLive = [&](std::size_t from) {
    std::vector<ParticleSprite> records(kept.size() / sizeof(ParticleSprite));
    std::memcpy(records.data(), kept.data(), kept.size());
    for (std::size_t i = from; i < records.size(); ++i)
      if (records[i].size != 0.0f) return i;
    return records.size();
  };
  const std::size_t direct = firstLive(0);
  const std::size_t reflected = firstLive(900);
  ASSERT_LT(direct, 900u);
  ASSERT_LT(reflected, 900u + 1800u);

  struct Fault {
    const char* name;
    std::size_t record;
    std::size_t member;
    float value;
    const char* message;  // the start of it
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Fault faults[] = {
      {"direct particle below the floor", direct, 1, 0.02f, "Invalid GPU particle position"},
      {"life marker NaN", direct, 3, nan, "Invalid GPU particle position"},
      {"direct particle off its sphere", direct, 0, 0.0f, "GPU direct-front timing mismatch"},
      {"reflected particle off its path", reflected, 1, 0.5f,
       "GPU reflected-front validity mismatch at "},
      {"strength off its path's power", direct, 7, 0.99f, "GPU particle attenuation mismatch: error="},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    float value = f.value;
    if (f.member == 0) {
      // Along x, within the scene, far from where the front lies.
      std::memcpy(&value, kept.data() + f.record * sizeof(ParticleSprite), 4);
      value = value > 3.0f ? value - 1.0f : value + 1.0f;
    }
    poke(f.record, f.member, value);
    EXPECT_EQ(failure(project, kTime).rfind(f.message, 0), 0u) << failure(project, kTime);
    restore();
  }
  // Without its reflected and diffracted fronts the one-screen scene fails from 22 ns on only.
  const std::vector<std::uint8_t> none(1800 * sizeof(ParticleSprite), 0);
  updateGlBuffer(renderer.particleStorage, 900 * sizeof(ParticleSprite), none.size(), none.data());
  EXPECT_EQ(failure(project, kTime), "Missing reflected or diffracted particles in screen validation");
  renderFronts(project, ComputeEngine::gpu, 16.0f, true);
  updateGlBuffer(renderer.particleStorage, 900 * sizeof(ParticleSprite), none.size(), none.data());
  EXPECT_EQ(failure(project, 16.0f), "");
  renderFronts(project, ComputeEngine::gpu, kTime, true);
  // A live direct particle while the direct front is hidden.
  EXPECT_EQ(failure(project, kTime, false), "Hidden direct front generated particles");
  // No particle at all although the fronts are shown.
  clearGlBuffer(renderer.particleStorage);
  EXPECT_EQ(failure(project, kTime), "No GPU particles produced in validation scene");
  EXPECT_EQ(takeGlError(), 0u);
}

}  // namespace
}  // namespace pelk
