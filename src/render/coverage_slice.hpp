#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/worker_pool_handle.hpp"
#include "radio/ray_index.hpp"
#include "render/compute_engine.hpp"

namespace pelk {

// Bindings of shaders/propagation.glsl (the twins below mirror its blocks and records):
//   uniform block 0  PropagationConstants (176 bytes)
//   storage 0 walls, 1 openings, 3 wall layers, 4 furniture, 5 antenna pattern samples
//   image 0 power field (r32f), image 2 coherent field (rg32f)

// Pass codes of the constant block.
constexpr int32_t kPassReflection = 1;
constexpr int32_t kPassToDbm = 2;
constexpr int32_t kPassDirect = 3;
constexpr int32_t kPassCoherentPower = 4;

constexpr int32_t kFlagPolarized = 1;
constexpr int32_t kFlagCoherent = 2;

constexpr int kCoverageGroupSize = 8;
constexpr std::size_t kMaxPatternBuffers = 8;
constexpr std::size_t kMaxWallLayerRecords = 1024;

// The 48-byte antenna pattern part of the constant block; all zero without a pattern.
struct PatternBlock {
  int32_t polarIntervals = 0;
  int32_t azimuthSamples = 0;
  int32_t emitterBit = 0;  // 1 << emitter slot
  float minimumDistance = 0.0f;
  float regionLowX = 0.0f;
  float regionLowY = 0.0f;
  float regionLowZ = 0.0f;
  int32_t regionPresent = 0;
  float regionHighX = 0.0f;
  float regionHighY = 0.0f;
  float regionHighZ = 0.0f;
  int32_t zero = 0;
};
static_assert(sizeof(PatternBlock) == 48);

// std140 twin of the propagation constant block: scalars only, so std140 packs them at their
// C++ offsets.
struct PropagationConstants {
  float emitterX = 0.0f;
  float emitterY = 0.0f;
  float emitterHeight = 0.0f;
  float power = 0.0f;  // link budget toward the receiver, dBm
  float frequency = 0.0f;
  float receiverHeight = 0.0f;  // the slice height
  int32_t wallCount = 0;
  int32_t openingCount = 0;
  float boundsLowX = 0.0f;
  float boundsLowY = 0.0f;
  float boundsHighX = 0.0f;
  float boundsHighY = 0.0f;
  int32_t passCode = 0;
  int32_t passIndex = 0;
  int32_t horizontalSurfaces = 0;
  int32_t flags = 0;
  float surfaceMinX = 0.0f;
  float surfaceMinY = 0.0f;
  float surfaceMaxX = 0.0f;
  float surfaceMaxY = 0.0f;
  float surfaceHeight = 0.0f;
  int32_t floorMaterial = 0;
  int32_t ceilingMaterial = 0;
  int32_t clutterCount = 0;
  float emitterAxisX = 0.0f;
  float emitterAxisY = 0.0f;
  float emitterAxisZ = 0.0f;
  float emitterHalfWave = 0.0f;
  float receiverAxisX = 0.0f;
  float receiverAxisY = 0.0f;
  float receiverAxisZ = 0.0f;
  float receiverHalfWave = 0.0f;
  PatternBlock pattern;
};
static_assert(sizeof(PropagationConstants) == 176);
static_assert(offsetof(PropagationConstants, wallCount) == 24);
static_assert(offsetof(PropagationConstants, passCode) == 48);
static_assert(offsetof(PropagationConstants, surfaceMinX) == 64);
static_assert(offsetof(PropagationConstants, clutterCount) == 92);
static_assert(offsetof(PropagationConstants, emitterAxisX) == 96);
static_assert(offsetof(PropagationConstants, receiverAxisX) == 112);
static_assert(offsetof(PropagationConstants, pattern) == 128);

// std430 records of the geometry buffers.
struct WallRecord {
  float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
  float thickness = 0.0f, height = 0.0f;
  int32_t material = 0;
  int32_t firstOpening = 0;
  int32_t firstLayer = 0;
  int32_t layerCount = 0;
  int32_t screen = 0;
  int32_t regionMask = 0;  // bit k: the local region of emitter slot k owns the wall
};
static_assert(sizeof(WallRecord) == 48);

struct OpeningRecord {
  int32_t wall = 0;
  float center = 0.0f, width = 0.0f, bottom = 0.0f, height = 0.0f;
  int32_t material = 0;  // -1 open (air), 3 closed window, 4 closed door
  float thickness = 0.0f;
  int32_t zero = 0;
};
static_assert(sizeof(OpeningRecord) == 32);

struct LayerRecord {
  float thickness = 0.0f, epsilon = 0.0f, sigma = 0.0f, debyeDelta = 0.0f, debyeTauNs = 0.0f;
  float zero[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(LayerRecord) == 32);

struct FurnitureRecord {
  float x = 0.0f, y = 0.0f, width = 0.0f, depth = 0.0f;
  float top = 0.0f, epsilon = 0.0f, sigma = 0.0f;
  int32_t flags = 0;  // bit 0 field object, bit 1 perfect conductor, bit 8 + k owned by slot k
  float yawRadians = 0.0f, elevation = 0.0f;
  float zero[2] = {0.0f, 0.0f};
};
static_assert(sizeof(FurnitureRecord) == 48);

struct PatternRecord {
  float re[3] = {0.0f, 0.0f, 0.0f};
  float zero0 = 0.0f;
  float im[3] = {0.0f, 0.0f, 0.0f};
  float zero1 = 0.0f;
};
static_assert(sizeof(PatternRecord) == 32);

// The geometry buffers' contents, full length (records beyond the counts are zero).
struct CoverageRecords {
  std::vector<WallRecord> walls;
  std::vector<OpeningRecord> openings;
  std::vector<LayerRecord> layers;
  std::vector<FurnitureRecord> furniture;
  int32_t openingCount = 0;
};

// The emitter's position, frequency, link budget toward the receiver and antenna axes.
void setEmitterConstants(PropagationConstants& block, const Source& source,
                         const Receiver& receiver);

// The constant block of `source` for the project's scene records over `bounds`, without a pattern
// and before any pass is chosen.
PropagationConstants propagationConstantsFor(const Project& project, const Source& source,
                                             const std::array<float, 4>& bounds,
                                             int32_t openingCount);

// Throws when the project has more layers than the layer buffer holds.
CoverageRecords packCoverageRecords(const Project& project);

// Low x, low y, high x, high y: (-1, -1)-(11, 9) widened by 1 m around walls and emitters, or
// the fixed bounds (checked: "Invalid fixed coverage bounds").
std::array<float, 4> coverageBounds(const Project& project,
                                    const std::optional<std::array<float, 4>>& fixedBounds);

// The pattern samples times the normalisation, one record per grid direction.
std::vector<PatternRecord> patternRecords(const AntennaPattern& pattern);

// Block m x m of an n x n dBm field averaged in linear power (the texel itself when m = n).
std::vector<float> averageCoverage(const std::vector<float>& field, int n, int m);

// ---- The slice on the CPU engine ----

// The resolution of the CPU engine's quick first slice, shown while the workers compute the full
// one. A plan whose coarse slice takes longer than two frames gets a coarser one next time, down
// to 64 x 64, and a quick one a finer one again.
constexpr int kCoarseCoverageResolution = 256;
constexpr int kCoarsestCoverageResolution = 64;
constexpr double kCoarseCoverageTargetMs = 16.0;

// The next coarse resolution after one of `resolution` took `ms`.
int nextCoarseCoverageResolution(int resolution, double ms);

// What the CPU slice is computed from: each transmitting emitter alone in a copy of the project,
// with the plan index of that copy.
struct CoverageModel {
  std::vector<Project> emitters;
  std::vector<RayModelIndex> indexes;
  std::array<float, 4> bounds{};
  float height = 0.0f;
  bool coherent = false;
};
CoverageModel coverageModel(const Project& project, const std::array<float, 4>& bounds);

// A slice as the CPU computes it: dBm per texel and, with coherent paths, the phasors of the
// last emitter (real, imaginary), rows along y.
struct CpuCoverageField {
  int n = 0;
  std::vector<float> dbm;
  std::vector<float> phasors;
  std::vector<std::vector<float>> mips;  // of dbm, as the texture has them (made for upload)
};

// An n x n field from a coarser one: each texel takes the coarse texel it lies in.
CpuCoverageField upsampleCoverage(const CpuCoverageField& coarse, int n);

// The field at another side that divides or is divided by its own: upsampled, or averaged (dBm in
// linear power, phasors as they are).
CpuCoverageField resizedCoverage(const CpuCoverageField& field, int n);

struct CpuCoverageRefinement;  // coverage_slice_cpu.hpp

struct CachedPatternBuffer {
  std::weak_ptr<const AntennaPattern> pattern;
  const AntennaPattern* address = nullptr;
  GlBuffer buffer;
};

// The renderer's slice resources.
struct CoverageSlice {
  GlTexture powerField;     // n x n r32f with its mip chain; dBm after a slice
  GlTexture coherentField;  // n x n rg32f phasors
  GlProgram mainProgram;
  GlProgram litEdgeProgram;
  bool programsChecked = false;  // built and their link status read
  std::vector<CachedPatternBuffer> patternBuffers;  // oldest first

  // The bounds of the slice the textures hold.
  std::array<float, 4> fieldBounds{};
  // CPU engine: the field the textures hold, and the slice still being computed.
  CpuWorkGeneration cpuGeneration;
  int coarseResolution = kCoarseCoverageResolution;
  CpuCoverageField cpuField;
  std::shared_ptr<CpuCoverageRefinement> refinement;
};

}  // namespace pelk
