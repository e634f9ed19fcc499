#pragma once
// The parts of the progressive radio map build that need no GPU: the two grids of a build, its
// work list, the batch size that follows the measured GPU time, the geometry bounds records and
// the choice of kernel.
#include <array>
#include <cstdint>
#include <vector>

#include "model/project.hpp"
#include "radio/radio_map_settings.hpp"

namespace pelk {

// Kinds of work item, one dispatch each.
enum RadioMapItemKind : int32_t {
  kMapItemClassify = 0,   // first item of a tile: cell states, working-tile records
  kMapItemDirect = 1,     // direct path of the emitter
  kMapItemReflection = 2, // specular path via reflector `index`
  kMapItemScreenEdge = 3, // top-edge diffraction of RF-screen wall `index`
  kMapItemCoherent = 4,   // fold the emitter's phasor into the power
  kMapItemFinish = 5,     // write the tile's cells into the pass's volumes
  kMapItemArguments = 6,  // active-cell count to indirect arguments (indirect work only)
};

struct RadioMapWorkItem {
  int32_t kind = 0;
  int32_t emitter = 0;  // slot index
  int32_t index = 0;
  bool operator==(const RadioMapWorkItem&) const = default;
};

constexpr uint32_t kRadioMapStartTile = 12;
constexpr double kRadioMapTargetGpuMs = 3.0;
constexpr double kRadioMapCpuBudgetMs = 2.0;
constexpr uint32_t kRadioMapWorkingTileCells = 1024;
constexpr int32_t kDefaultPropagationStage = 4;

// How a build schedules its cells: tiles of 256 cells, working tiles of 1024 cells, or working
// tiles whose adaptive fine pass compacts its active cells and dispatches them indirectly. The
// three give the same map.
enum class MapWorkMode : int32_t { smallTiles = 0, workingTiles = 1, compacted = 2 };
constexpr MapWorkMode kDefaultMapWorkMode = MapWorkMode::workingTiles;

struct RadioMapGrids {
  RadioMapGrid fine;
  RadioMapGrid coarse;
};

// Adaptive: the quality grid, then twice its resolution (at most 384 x 384 x 128). Otherwise the
// 24-cell preview, then the quality grid. verticalSamples fixes the layers of both.
RadioMapGrids radioMapBuildGrids(const Project& project, const RadioMapSettings& settings);

uint64_t radioMapCellCount(const RadioMapGrid& grid);

// One tile's items: classify, arguments, then per emitter its direct path, reflections (each RF
// screen followed by its edge path), the coherent fold; last the finish.
std::vector<RadioMapWorkItem> radioMapWorkList(const Project& project,
                                               const std::vector<int32_t>& emitters);

// The next batch size after a batch that took gpuMs: aims at 3 ms, changes by at most 2x, within
// 4 (small tiles) or 1 and 128 (propagation stage 0) or 2048 items.
uint32_t nextRadioMapTile(uint32_t tile, double gpuMs, MapWorkMode workMode,
                          int32_t propagationStage);

// "BuildRadioMap" rather than "BuildRadioMapReference": from stage 3, for many walls or clutter
// objects, or reflections with any wall at stage 4.
bool useBuildRadioMapKernel(const Project& project, int32_t propagationStage);

// Plan boxes (min x, min y, max x, max y) of the geometry bounds buffer.
struct RadioMapBoundsRecord {
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
};
static_assert(sizeof(RadioMapBoundsRecord) == 16);

constexpr uint32_t kBoundsFirstObject = 128;
constexpr uint32_t kBoundsFirstWallGroup = 384;
constexpr uint32_t kBoundsFirstObjectGroup = 400;
constexpr uint32_t kBoundsRecordCount = 432;

// Walls 0..127, objects 128..383, groups of eight walls 384..399 and of eight objects 400..431;
// every box grown slightly so that a point on an edge is never culled by rounding.
std::vector<RadioMapBoundsRecord> radioMapGeometryBounds(const Project& project);

}  // namespace pelk
