#pragma once
// The static building geometry of the 3D view, built on the CPU as plain triangle lists of
// SceneVertex: floor slab, walls cut around their openings, frames, glass, leaves and handles,
// junction patches, markers and combined-field slice quads.
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "render/scene_vertex.hpp"
#include "studies/slice_display.hpp"

namespace pelk {

// Red, green, blue and the style code that the scene shaders read from the alpha: -1 wood,
// -2 upholstery, -3 glass and water, -5 matte and walls, -6 metal, -8 ceramic, -9 acrylic, 0 the
// floor slab, 2 markers and slice quads.
using SceneColour = std::array<float, 4>;

// Walls count 1..n in project order, junction patches n + 1 ..; 0 is no wall.
constexpr int32_t kMaxWallNumber = 511;
constexpr float kLoweredWallTopM = 0.65f;
constexpr const char* kSceneBudgetExceeded = "Scene geometry budget exceeded.";

// The stored alpha of a piece of wall `wallNumber`: code - 16 x wallNumber.
float wallStyleAlpha(float code, int32_t wallNumber);

// The marker colour of an emitter: its colour index clamped to 0..7 picks one of eight.
std::array<float, 3> emitterPaletteColour(int32_t colourIndex);

// The display choices that the static meshes read.
struct SceneMeshView {
  bool revealInterior = false;
  bool lowerFrontWalls = false;
  bool cutaway = false;            // every wall lowered
  bool field = false;              // the 2D field display
  bool fieldSelectedOnly = false;  // its "selectedOnly" option
  bool probes = false;
  bool secondProbe = false;
  std::array<PlanPoint, 2> probePoints{PlanPoint{4.0f, 4.0f}, PlanPoint{7.0f, 4.0f}};
};

// What a rebuild takes besides the project, the plan analysis and the view.
struct SceneFrame {
  std::array<float, 4> bounds{-1.0f, -1.0f, 11.0f, 9.0f};  // min x, min y, max x, max y (m)
  float yaw = 0.75f;                                       // camera, radians
  float pitch = 0.8f;
  bool showWalls = true;
  bool showFurniture = true;
  bool sliceShown = false;      // a combined-field slice
  bool liveVolumeView = false;  // the live local-volume view
};

// What the box builders read besides their arguments; set up once per rebuild.
struct SceneMeshContext {
  bool lowered = false;  // the wall being built is lowered for the interior view
  SceneMeshView view;
  int32_t wallNumber = 0;
  bool cutawayActive = false;  // true while walls, openings and the floor are built
  bool bevels = true;          // the project's bevel budget holds
  std::array<float, 4> bounds{-1.0f, -1.0f, 11.0f, 9.0f};
  std::vector<SceneVertex>* vertices = nullptr;
  SceneColour patchColour{};
  // Walls whose nearby patch vertices end at 0.65 m (automatic cutaway).
  std::vector<const Wall*> fadingWalls;
};

// The context for `project` with bevels decided by its element counts.
SceneMeshContext sceneMeshContext(const Project& project, const SceneMeshView& view,
                                  const std::array<float, 4>& bounds,
                                  std::vector<SceneVertex>& vertices);

// Whether the weighted box estimate (walls + 12 openings + 32 objects) x 132 stays below 300000.
bool bevelBudgetHolds(const Project& project);

// One wall or junction patch of the static list: its vertices are contiguous.
struct WallPieceRange {
  int32_t firstVertex = 0;
  int32_t vertexCount = 0;
  int32_t wallNumber = 0;
  PlanPoint centre{0.0f, 0.0f};  // wall midpoint, or mean of the patch polygon
  std::vector<int32_t> walls;    // a patch's walls (numbers from 1); empty for a wall
};

// A box's local frame for `addFramePolygon`; local points are (along, height, across).
struct BoxFrame {
  PlanPoint along{1.0f, 0.0f};
  PlanPoint across{0.0f, 1.0f};
  PlanPoint centre{0.0f, 0.0f};
  float top = 0.0f;
  float bottom = 0.0f;
  std::vector<SceneVertex>* vertices = nullptr;
  SceneColour colour{};
  std::array<float, 4> bounds{-1.0f, -1.0f, 11.0f, 9.0f};
};

// A box on the plan segment a-b, `thickness` across it, from `bottom` to `top`: 36 vertices, or
// 132 with rounded edges for a negative style code within the bevel budget, or none when it is
// shorter or lower than 1 mm.
void addSceneBox(SceneMeshContext& context, PlanPoint a, PlanPoint b, float thickness, float bottom,
                 float top, SceneColour colour);
// A convex polygon in the frame as a triangle fan, turned to face away from the box centre.
void addFramePolygon(const BoxFrame& frame, std::span<const glm::vec3> polygon);
// `addSceneBox` ending at 0.65 m when every wall is lowered; used for every opening part.
void addCutawayBox(const SceneMeshView& view, SceneMeshContext& context, PlanPoint a, PlanPoint b,
                   float thickness, float bottom, float top, SceneColour colour);
// One vertex of a junction patch in the patch colour.
void pushPatchVertex(SceneMeshContext& context, PlanPoint point, float height, glm::vec3 normal);

PlanPoint wallPointAt(const Wall& wall, float f);

void addFloorSlab(SceneMeshContext& context);
// Every wall with its openings, each followed by its range; `lowered` holds one flag per wall.
void addWallMeshes(SceneMeshContext& context, const Project& project,
                   const std::vector<bool>& lowered, std::vector<WallPieceRange>& ranges);
// The junction patches of the plan; throws "Scene geometry budget exceeded." when a patch's
// number would pass 511.
void addJunctionPatches(SceneMeshContext& context, const Project& project, const PlanGeometry& plan,
                        std::vector<WallPieceRange>& ranges);
// Markers of emitters, receivers and field probes.
void addSceneMarkers(SceneMeshContext& context, const Project& project);

struct StaticSceneGeometry {
  std::vector<SceneVertex> vertices;
  std::vector<WallPieceRange> ranges;
};

// The whole rebuild: floor slab, walls and patches (when shown), furniture (when shown), markers
// (without a slice or the live volume view).
StaticSceneGeometry buildStaticScene(const Project& project, const PlanGeometry& plan,
                                     const SceneMeshView& view, const SceneFrame& frame);
// The same into `scene`, whose storage is reused: a renderer that builds into a spare record and
// swaps it with its cache on success keeps the old geometry when a rebuild fails, and touches no
// fresh memory once the spare has grown.
void buildStaticScene(const Project& project, const PlanGeometry& plan, const SceneMeshView& view,
                      const SceneFrame& frame, StaticSceneGeometry& scene);

// The shown section of a combined-field slice, in the slice's axes (x, y, height).
struct SliceSection {
  std::array<double, 3> low{};
  std::array<double, 3> high{};
  int32_t samplesPerSide = 2;
  int32_t layers = 1;
  int32_t selectedLayer = 0;
  bool smooth = false;
  SlicePlane plane = SlicePlane::xy;
  int32_t selectedColumn = 0;
  std::span<const uint8_t> available;  // one byte per sample, 0 unavailable
};

// The colour of a quad corner: the sample's index and the fractional section coordinates (u, v)
// of the corner. With smoothing the caller interpolates at (u, v) and falls back to the sample.
using SliceCornerColour = std::function<std::array<float, 3>(int64_t sample, double u, double v)>;

// The point (x, y, height) of the shown section at fractional sample coordinates (u, v): u along
// the first section axis (x, or y for a section across x), v along plan y or height; the section
// lies at the centre of its layer, row or column.
std::array<double, 3> slicePlanePoint(const SliceSection& slice, double u, double v);

// Two triangles per available sample (eight with smoothing), in the scene axes.
void addExchangeSliceQuads(const SliceSection& slice, const SliceCornerColour& colour,
                           std::vector<SceneVertex>& vertices);

// Steps of the 64-bit FNV-1a change hash.
uint64_t hashFloat(uint64_t hash, float x);
// FNV-1a of the text's bytes from the basis, to be XORed into the running hash.
uint64_t hashText(std::string_view text);

}  // namespace pelk
