// The check of the wave-front particles the last 3D render left in the particle storage against
// the CPU path model: where each front must be at its time, and how strong.
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "model/physical_constants.hpp"
#include "radio/path_delay.hpp"
#include "radio/ray_paths.hpp"
#include "radio/segment_losses.hpp"
#include "render/gpu_profiler.hpp"
#include "render/renderer.hpp"
#include "render/wave_particles.hpp"

namespace pelk {
namespace {

// Tolerances of the checks below, in metres, nanoseconds and units of alpha. The lowest height and
// the open ceiling are limits on the particle's height itself.
constexpr float kPositionSlackM = 0.001f;
constexpr float kLowestHeightM = 0.029f;
constexpr float kOpenCeilingM = 3.001f;
constexpr float kDelaySlackNs = 0.01f;
constexpr float kStrengthSlack = 0.002f;

void fail(const std::string& message) { throw std::runtime_error(message); }

// Size 0 marks an empty record; NaN counts as live, so that the position rule reports it.
bool live(const ParticleSprite& p) { return !(p.size == 0.0f); }

// Maps received power to the alpha a particle should have: -95 dBm and below give 0, -30 dBm and
// above give the full 0.85 times opacity. At -62.5 dBm t is 0.5, and 0.5 to the power 1.6 is about
// 0.33, so opacity 1 gives about 0.28.
float expectedStrength(float powerDbm, float opacity) {
  const float t = std::clamp((powerDbm + 95.0f) / 65.0f, 0.0f, 1.0f);
  return std::pow(t, 1.6f) * opacity * 0.85f;
}

}  // namespace

// Reads one source's records back from the GPU, recomputes each live particle's path on the CPU
// and returns the largest alpha error. The first broken rule throws. The arguments must match
// those of the render being checked, since they decide how the records divide into fronts and
// where each front should be.
float Renderer::validateParticles(const Project& project, float timeNs, int32_t density,
                                  int32_t source, float opacity, bool directShown,
                                  bool reflectedShown) {
  const int32_t a = std::clamp(density, 1, 3);
  const int32_t directCount = 900 * a;
  const int32_t reflectors = reflectorCount(project);
  // Reflectors share 1800 records per density step, with at least 12 each: density 2 and 10
  // reflectors give 360 each, while density 1 and 200 reflectors would give 9 and so get 12.
  const int32_t perReflector = std::max(12, 1800 * a / std::max(reflectors, 1));
  const bool reflections = project.reflections && reflectedShown;
  const int32_t reflectedCount = reflections ? reflectors * perReflector : 0;
  const int32_t walls = int32_t(project.walls.size());
  // Each source has a fixed block of kEmitterSlotRecords records, its direct front first and the
  // reflected ones after it.
  const std::size_t first = std::size_t(source) * std::size_t(kEmitterSlotRecords);
  const std::size_t count = std::size_t(directCount + reflectedCount);
  // A negative source wraps to a huge offset above, so its sign is tested before the size
  // comparison.
  if (source < 0 || (first + count) * sizeof(ParticleSprite) > particleStorage.bytes)
    fail("The particle storage does not hold that source's fronts");

  std::vector<ParticleSprite> records(count);
  // Shader writes to the storage buffer become visible to the readback only after this barrier, so
  // it has to come first.
  glBarrier(gl_barrier::kBufferUpdate | gl_barrier::kStorageBuffer);
  check("Particle test readback");
  readGlBuffer(particleStorage, first * sizeof(ParticleSprite), count * sizeof(ParticleSprite),
               records.data());
  check("Read particle test");

  // The direct front is a sphere around the emitter that grows by about 0.3 m per nanosecond: 10
  // ns puts it near 3 m.
  const float radius = timeNs * kSpeedOfLightMPerNsF;
  const glm::vec3 emitter = sourcePoint(project.primarySource);
  const float ceiling =
      project.horizontalSurfaces ? project.surfaceHeight + kPositionSlackM : kOpenCeilingM;
  int liveCount = 0, reflectedLive = 0, diffracted = 0, reflected = 0;
  float worst = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const ParticleSprite& p = records[i];
    const bool direct = i < std::size_t(directCount);
    if (direct && !directShown) {
      if (live(p)) fail("Hidden direct front generated particles");
      continue;
    }
    if (!live(p)) continue;
    ++liveCount;
    if (!direct) ++reflectedLive;
    // The records keep height in the middle component, while the path model takes the plan
    // position and height separately.
    const float x = p.position[0], height = p.position[1], y = p.position[2];
    // The comparisons are negated so that a NaN coordinate, for which every comparison is false,
    // fails too.
    if (!std::isfinite(p.size) || !(x >= coverageBounds[0] - kPositionSlackM) ||
        !(x <= coverageBounds[2] + kPositionSlackM) ||
        !(y >= coverageBounds[1] - kPositionSlackM) ||
        !(y <= coverageBounds[3] + kPositionSlackM) || !(height >= kLowestHeightM) ||
        !(height <= ceiling))
      fail("Invalid GPU particle position");
    float power = 0.0f;
    if (direct) {
      if (std::fabs(glm::length(glm::vec3(x, y, height) - emitter) - radius) > kPositionSlackM)
        fail("GPU direct-front timing mismatch");
      power = directPathPower(project, {x, y}, height);
    } else {
      const int32_t offset = int32_t(i) - directCount;
      // Records run reflector by reflector: with 360 each, offset 725 belongs to reflector 2 as
      // its record 5.
      const int32_t r = offset / perReflector;
      // Walls come first in the reflector numbering. An opaque screen splits its records in two:
      // even ones follow the path over its edge, odd ones the reflection.
      const bool screenEdge = r < walls && project.walls[std::size_t(r)].rfOpaqueScreen &&
                              offset % perReflector % 2 == 0;
      const std::optional<RadioPath> path = screenEdge
                                                ? screenDiffractionPath(project, r, {x, y}, height)
                                                : reflectionPath(project, r, {x, y}, height);
      // Whichever path applies, its travel time must equal the front's time; 0.01 ns is about 3 mm
      // of path.
      if (!path || std::fabs(path->length / kSpeedOfLightMPerNsF - timeNs) > kDelaySlackNs)
        fail(fmt::format("GPU reflected-front validity mismatch at {},{},{} expected ns {} actual {}",
                         floatToText(x), floatToText(y), floatToText(height), floatToText(timeNs),
                         path ? floatToText(pathDelayNs(*path)) : std::string("missing")));
      ++(path->diffracted ? diffracted : reflected);
      power = path->power;
    }
    worst = std::max(worst, std::fabs(expectedStrength(power, opacity) - p.alpha));
  }
  // With no live particle the loop checks nothing, so an empty result counts as a failure whenever
  // some front should show.
  if (liveCount == 0 && (directShown || reflections))
    fail("No GPU particles produced in validation scene");
  // A scene whose single wall is an opaque screen must show both kinds of path from 22 ns on, or
  // one of the two branches above would go untested.
  if (walls == 1 && project.walls[0].rfOpaqueScreen && reflections && timeNs >= 22.0f &&
      (reflectedLive == 0 || diffracted == 0 || reflected == 0))
    fail("Missing reflected or diffracted particles in screen validation");
  if (worst > kStrengthSlack)
    fail(fmt::format("GPU particle attenuation mismatch: error={} source={} opacity={} time={}",
                     floatToText(worst), source, floatToText(opacity), floatToText(timeNs)));
  return worst;
}

}  // namespace pelk
