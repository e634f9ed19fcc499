#pragma once
// The architectural field of the 3D view: a box around the plan cut into at most 16384 cells, one
// particle per cell showing the waves that travel from each emitter through the building. The
// paths from an emitter to every cell centre are worked out once into a cache of 80-byte records
// (the kernels "CacheVolume" and "CacheSecondaryVolume" of shaders/architectural_volume.glsl, or
// the same formulas here on the CPU engine); every frame only the animation ("AnimateVolume", or
// animateArchitecturalCell) turns the records into particles.
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "platform/worker_pool_handle.hpp"
#include "radio/ray_index.hpp"
#include "radio/ray_paths.hpp"
#include "render/compute_engine.hpp"
#include "render/scene_render.hpp"
#include "render/wave_particles.hpp"

namespace pelk {

// Bindings of shaders/architectural_volume.glsl: uniform blocks 0 propagation constants,
// 1 particle constants, 3 volume parameters; storage 0, 1, 3, 4, 5 the scene records and pattern
// samples (propagation_bindings.glsl), 2 the particle storage, 6 the path cache. (The cache
// cannot take storage 3, the wall layers' binding.)
constexpr unsigned kArchitecturalConstantsBinding = 3;
constexpr unsigned kArchitecturalCacheBinding = 6;
constexpr unsigned kArchitecturalGroupSize = 64;

constexpr std::uint32_t kMaxArchitecturalCells = 16384;
static_assert(kMaxArchitecturalCells == std::uint32_t(kArchitecturalSlotRecords));
constexpr std::size_t kArchitecturalPathSlots = 8;  // the direct path, then seven others
constexpr float kEmptySlotDbm = -300.0f;

// std140 twin of the volume parameter block: cells along plan x, plan y and height with the first
// cache record of the current emitter; wave spacing, opacity and wave time; the box.
struct ArchitecturalParameters {
  std::array<std::uint32_t, 3> cells{1, 1, 1};
  std::uint32_t cacheBase = 0;
  float waveSpacingM = 2.0f;
  float opacity = 0.6f;
  float timeNs = 0.0f;
  float zero0 = 0.0f;
  std::array<float, 3> boxMin{};  // plan x, plan y, height (m)
  float zero1 = 0.0f;
  std::array<float, 3> boxMax{};
  float zero2 = 0.0f;
};
static_assert(sizeof(ArchitecturalParameters) == 64);
static_assert(offsetof(ArchitecturalParameters, cacheBase) == 12);
static_assert(offsetof(ArchitecturalParameters, waveSpacingM) == 16);
static_assert(offsetof(ArchitecturalParameters, boxMin) == 32);
static_assert(offsetof(ArchitecturalParameters, boxMax) == 48);

// One path of a cell: level in dBm and arrival time in ns; an empty slot holds -300 and 0.
struct ArchitecturalPath {
  float levelDbm = kEmptySlotDbm;
  float arrivalNs = 0.0f;
};

// std430 record of the path cache, one per cell and emitter.
struct ArchitecturalRecord {
  std::array<float, 3> centre{};  // plan x, plan y, height (m)
  float size = 0.0f;              // particle size, m; 0 inside solid matter
  std::array<ArchitecturalPath, kArchitecturalPathSlots> paths{};
};
static_assert(sizeof(ArchitecturalRecord) == 80);
static_assert(offsetof(ArchitecturalRecord, paths) == 16);

// The box around the plan (plan x, plan y, height): without walls `coverageBounds` (min x,
// min y, max x, max y), else the walls' ends and the transmitting emitters widened by 0.1 m; from
// 0.03 m above the floor to 0.03 m under the ceiling, or under the highest wall when the
// horizontal surfaces are off and a wall is higher.
struct ArchitecturalBox {
  std::array<float, 3> low{};
  std::array<float, 3> high{};
};
ArchitecturalBox architecturalBox(const Project& project, const std::array<float, 4>& coverageBounds);

// The box, the cells, the wave spacing and the opacity of the project's volume for the view; the
// cache base and the time are 0. `coverageBounds` (min x, min y, max x, max y) stand for the plan
// when it has no walls.
ArchitecturalParameters architecturalParameters(const Project& project, const SceneRenderView& view,
                                                const std::array<float, 4>& coverageBounds);
std::uint32_t architecturalCellCount(const ArchitecturalParameters& parameters);
// A section flattens one axis to a single cell.
bool architecturalSection(const ArchitecturalParameters& parameters);

// What the cached paths depend on: the project's JSON text, the cells, the two path toggles and
// the box.
std::string architecturalCacheIdentity(const std::string& projectJson,
                                       const ArchitecturalParameters& parameters, bool direct,
                                       bool reflected);

// The centre of cell i (plan x, plan y, height); x runs fastest, then plan y, then height.
glm::vec3 architecturalCellCentre(const ArchitecturalParameters& parameters, std::uint32_t i);

// Whether the point (plan x, plan y, height) lies inside a wall (outside its open passages) or
// inside a piece of furniture that takes part in the field.
bool insideSolidMatter(const Project& project, const glm::vec3& point,
                       const RayModelIndex* index = nullptr);

// Cell i's record before the secondary paths: centre, particle size (0 inside solid matter) and,
// with the direct toggle on, the direct path from the project's primary emitter.
ArchitecturalRecord directCacheRecord(const Project& project,
                                      const ArchitecturalParameters& parameters, std::uint32_t i,
                                      bool direct, const RayModelIndex* index = nullptr);

// One secondary step: reflector r (walls in project order, then the floor and the ceiling when
// the horizontal surfaces are on) and its pass, 1 only for an RF screen's path over its top edge
// toward the emitter's side.
struct ArchitecturalReflectorPass {
  int32_t reflector = 0;
  int32_t pass = 0;
};
std::vector<ArchitecturalReflectorPass> architecturalReflectorPasses(const Project& project);

// The path that a reflector pass contributes to a cell centre, from the project's primary
// emitter, or none.
std::optional<RadioPath> secondaryCachePath(const Project& project,
                                            const ArchitecturalReflectorPass& step,
                                            const glm::vec3& centre,
                                            const RayModelIndex* index = nullptr);

// Keeps the seven strongest secondary paths: a stronger path replaces the weakest of slots 2 to 8
// (the first of equal ones); the direct slot is never touched.
void keepSecondaryPath(ArchitecturalRecord& record, float levelDbm, float arrivalNs);

// The arrival time of a path of this unfolded length, ns.
float architecturalArrivalNs(float lengthM);

// The particle of one cell at the parameters' time: the crests of every path that has arrived,
// weighted by their powers. Uses the particle constants' emitter colour and weight.
ParticleSprite animateArchitecturalCell(const ArchitecturalRecord& record,
                                        const ArchitecturalParameters& parameters,
                                        const ParticleConstants& constants);
// animateArchitecturalCell of every record on the shared pool; out has the records' length.
void animateArchitecturalCells(std::span<const ArchitecturalRecord> records,
                               const ArchitecturalParameters& parameters,
                               const ParticleConstants& constants, std::span<ParticleSprite> out);

struct ArchitecturalCpuBuild;  // architectural_volume_cpu.hpp

// The CPU engine's cache: the records of the last finished build, which the frames keep animating
// while a worker computes the next one, and that build.
struct ArchitecturalCpuCache {
  std::string identity;
  ArchitecturalParameters parameters;
  std::array<std::vector<ArchitecturalRecord>, kMaxEmitters> records;
  std::uint32_t cells = 0;  // 0 before the first build
  std::shared_ptr<ArchitecturalCpuBuild> pending;
  CpuWorkGeneration generation;
};

}  // namespace pelk
