#pragma once
// The wave particles of the 3D view: the storage record and the constant block that the particle
// kernel and the sprite shaders share (shaders/particles.glsl), the slot layout of the particle
// storage, the placement and colouring of the front particles (the kernel's formula, which the
// renderer's CPU engine runs instead of the kernel) and the CPU sprite list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "render/scene_render.hpp"

namespace pelk {

// std430 record of the particle storage. A record whose half height is above 0 is a ribbon along
// the front, any other a screen-facing disc; size 0 and alpha 0 draw nothing visible.
struct ParticleSprite {
  std::array<float, 3> position{};  // plan x, height, plan y
  float size = 0.0f;                // m: disc radius or ribbon half width
  std::array<float, 3> colour{};
  float alpha = 0.0f;
  std::array<float, 3> span{};  // the ribbon's half-width vector
  float halfHeight = 0.0f;      // m
};
static_assert(sizeof(ParticleSprite) == 48);
static_assert(offsetof(ParticleSprite, size) == 12);
static_assert(offsetof(ParticleSprite, colour) == 16);
static_assert(offsetof(ParticleSprite, alpha) == 28);
static_assert(offsetof(ParticleSprite, span) == 32);
static_assert(offsetof(ParticleSprite, halfHeight) == 44);

// std140 twin of ParticleConstants in shaders/particles.glsl (scalars only).
struct ParticleConstants {
  float age = 0.0f;  // ns
  int32_t directCount = 0;
  int32_t perReflectorCount = 0;
  int32_t particleCount = 0;  // per emitter and age
  int32_t reflections = 0;
  float bands = 0.0f;
  int32_t firstSlot = 0;
  int32_t emitterColour = 0;  // palette entry + 1, 0 colours by path kind
  int32_t direct = 0;
  float emitterWeight = 1.0f;
  float verticalSpacing = 0.15f;
  float particleSize = 1.0f;
};
static_assert(sizeof(ParticleConstants) == 48);
static_assert(offsetof(ParticleConstants, reflections) == 16);
static_assert(offsetof(ParticleConstants, firstSlot) == 24);
static_assert(offsetof(ParticleConstants, direct) == 32);
static_assert(offsetof(ParticleConstants, particleSize) == 44);

// Bindings of shaders/particles.glsl: uniform blocks 0 propagation constants, 1 particle
// constants, 2 scene constants; storage 2 the particle storage (the scene records and pattern
// samples keep their propagation bindings 0, 1, 3, 4 and 5).
constexpr unsigned kParticleConstantsBinding = 1;
constexpr unsigned kSpriteSceneConstantsBinding = 2;
constexpr unsigned kParticleStorageBinding = 2;
constexpr unsigned kParticleGroupSize = 64;

constexpr int32_t kEmitterSlotRecords = 8192;
constexpr int32_t kAgeSlotRecords = 65536;  // eight emitters
constexpr int32_t kArchitecturalSlotRecords = 16384;
constexpr std::uint64_t kMaxTrailSprites = 65536;
constexpr std::uint64_t kFixedSpriteBase = 524288;
constexpr const char* kTrailBudgetExceeded = "Trail particle budget exceeded";

// The frame's particle constants with age = the pulse time and first slot 0; the emitter fields
// are those of the primary slot until setParticleEmitter. `architecturalCells` is the particle
// count in architectural mode.
ParticleConstants particleConstants(const Project& project, const SceneRenderView& view,
                                    const SceneFrameModes& modes, float pulseTimeNs,
                                    std::uint64_t architecturalCells);
void setParticleEmitter(ParticleConstants& constants, const Project& project, int32_t emitter,
                        bool isolate);

// The emitters and pulse ages of the frame, the records the GPU particles need and where the CPU
// sprites start.
struct ParticleLayout {
  bool architectural = false;
  std::vector<int32_t> emitters;
  std::vector<float> ages;  // oldest first
  std::uint64_t gpuNeed = 0;
  std::uint64_t spriteBase = 0;
};
ParticleLayout particleLayout(const Project& project, int32_t particleCount, bool architectural,
                              float pulseTimeNs, float pulseIntervalNs, bool adaptiveBudgets);
// The first storage record of emitter e at age number i.
int32_t particleSlot(int32_t emitter, int32_t ageNumber, bool architectural);

// Record i of the front particles of the project's primary emitter for the constants (the kernel's
// thread i); all zero when the particle is dropped. `bounds` are the coverage bounds.
ParticleSprite frontParticle(const Project& project, const std::array<float, 4>& bounds,
                             const ParticleConstants& constants, int32_t i);
// Every record of one dispatch (out holds the particle count), on the shared worker pool.
void generateFrontParticles(const Project& project, const std::array<float, 4>& bounds,
                            const ParticleConstants& constants, std::span<ParticleSprite> out);

// The receiver path list of one scene render, traced on first use for the active emitter.
struct ReceiverPathList {
  const Project* project = nullptr;
  std::optional<std::vector<RadioPath>> paths;
  const std::vector<RadioPath>& get();
};

// The CPU sprites of a frame in order: pulse rings, wave-front contacts, slice cells, slice
// markers and the walker; counts the slice's available and missing samples into `statistics`.
// Throws "Trail particle budget exceeded" beyond 65536 sprites.
std::vector<ParticleSprite> waveSprites(const Project& project, const SceneRenderInputs& in,
                                        const SceneFrameModes& modes, const ParticleLayout& layout,
                                        ReceiverPathList& receiverPaths,
                                        SceneStatistics& statistics);

}  // namespace pelk
