/*
 * Plans a progressive radio map build on the CPU. From the project and settings it derives the two
 * grids, the ordered work items of a tile, the next batch size from the last GPU time, the kernel
 * to use, and the plan boxes of walls and objects with a box around each group of eight. The
 * functions share no state, so each result depends only on its arguments.
 */
#include "render/radio_map_build.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "radio/ray_paths.hpp"

namespace pelk {

RadioMapGrids radioMapBuildGrids(const Project& project, const RadioMapSettings& settings) {
  RadioMapGrids grids;
  grids.fine = radioMapBounds(project, settings.quality, false);
  if (settings.adaptive) {
    // The cap applies after doubling, so 200 cells become 384, not 400.
    grids.fine.cellsX = std::min(grids.fine.cellsX * 2, 384u);
    grids.fine.cellsY = std::min(grids.fine.cellsY * 2, 384u);
    grids.fine.cellsZ = std::min(grids.fine.cellsZ * 2, 128u);
  }
  const auto vertical = static_cast<uint32_t>(settings.verticalSamples);
  // Set after the doubling, so a fixed layer count is used as it stands, neither doubled nor
  // capped at 128.
  if (vertical != 0) grids.fine.cellsZ = vertical;
  grids.coarse = radioMapBounds(project, settings.quality, !settings.adaptive);
  if (vertical != 0) {
    // An adaptive coarse pass takes half the layers, rounded up, but at least 8: 33 gives 17 and 9
    // gives 8.
    grids.coarse.cellsZ = settings.adaptive ? std::max(8u, (vertical + 1) / 2) : vertical;
  }
  return grids;
}

uint64_t radioMapCellCount(const RadioMapGrid& grid) {
  // The first factor is widened, so the whole product is computed in 64 bits.
  return uint64_t(grid.cellsX) * grid.cellsY * grid.cellsZ;
}

std::vector<RadioMapWorkItem> radioMapWorkList(const Project& project,
                                               const std::vector<int32_t>& emitters) {
  std::vector<RadioMapWorkItem> items{{kMapItemClassify, 0, 0}, {kMapItemArguments, 0, 0}};
  const int32_t walls = static_cast<int32_t>(project.walls.size());
  for (const int32_t k : emitters) {
    items.push_back({kMapItemDirect, k, 0});
    if (project.reflections) {
      const int32_t reflectors = reflectorCount(project);
      for (int32_t i = 0; i < reflectors; ++i) {
        items.push_back({kMapItemReflection, k, i});
        if (i < walls && project.walls[i].rfOpaqueScreen) {
          items.push_back({kMapItemScreenEdge, k, i});
        }
      }
    }
    // The fold comes after all of the emitter's paths, because it turns their accumulated phasor
    // into power.
    if (project.coherentPolarizedPaths()) items.push_back({kMapItemCoherent, k, 0});
  }
  items.push_back({kMapItemFinish, 0, 0});
  return items;
}

uint32_t nextRadioMapTile(uint32_t tile, double gpuMs, MapWorkMode workMode,
                          int32_t propagationStage) {
  // A 12-item batch that took 1 ms asks for three times the size but gets twice, 24; one that took
  // 12 ms asks for a quarter and gets half, 6. A time of 0 divides to infinity, which also clamps
  // to 2.
  const double factor = std::clamp(kRadioMapTargetGpuMs / gpuMs, 0.5, 2.0);
  const auto scaled = static_cast<long long>(std::lround(double(tile) * factor));
  const long long minimum = workMode == MapWorkMode::smallTiles ? 4 : 1;
  const long long maximum = propagationStage == 0 ? 128 : 2048;
  return static_cast<uint32_t>(std::clamp(scaled, minimum, maximum));
}

bool useBuildRadioMapKernel(const Project& project, int32_t propagationStage) {
  if (propagationStage <= 2) return false;
  // The thresholds mean 16 or more walls, or 16 or more objects while clutter counts. From stage 4
  // a single wall is enough when reflections are on.
  return project.walls.size() > 15 || (project.rfClutter && project.furniture.size() > 15) ||
         (propagationStage > 3 && project.reflections && !project.walls.empty());
}

namespace {

RadioMapBoundsRecord grown(RadioMapBoundsRecord r) {
  // Rounding error grows with the coordinates, so part of the margin does too: at 100 m it is
  // 0.0002 + 0.001 = 0.0012 m.
  const float scale = std::max({1.0f, std::fabs(r.minX), std::fabs(r.minY), std::fabs(r.maxX),
                                std::fabs(r.maxY)});
  const float margin = scale * 2e-6f + 0.001f;
  return {r.minX - margin, r.minY - margin, r.maxX + margin, r.maxY + margin};
}

void merge(RadioMapBoundsRecord& group, const RadioMapBoundsRecord& r) {
  group.minX = std::min(group.minX, r.minX);
  group.minY = std::min(group.minY, r.minY);
  group.maxX = std::max(group.maxX, r.maxX);
  group.maxY = std::max(group.maxY, r.maxY);
}

}  // namespace

std::vector<RadioMapBoundsRecord> radioMapGeometryBounds(const Project& project) {
  std::vector<RadioMapBoundsRecord> records(kBoundsRecordCount);
  constexpr float kBig = std::numeric_limits<float>::max();
  for (uint32_t g = kBoundsFirstWallGroup; g < kBoundsRecordCount; ++g) {
    // An inside-out box is the neutral start for merge: the first member replaces all four sides,
    // and a group without members stays inside out, so it contains no point.
    records[g] = {kBig, kBig, -kBig, -kBig};
  }
  const std::size_t walls = std::min<std::size_t>(project.walls.size(), kMaxWalls);
  for (std::size_t i = 0; i < walls; ++i) {
    const Wall& w = project.walls[i];
    const float half = w.thickness / 2.0f;
    // Half the thickness is added along both axes, which covers the wall at any angle.
    records[i] = grown({std::min(w.a.x, w.b.x) - half, std::min(w.a.y, w.b.y) - half,
                        std::max(w.a.x, w.b.x) + half, std::max(w.a.y, w.b.y) + half});
    // Wall 17 falls in group 2, record 384 + 2 = 386.
    merge(records[kBoundsFirstWallGroup + i / 8], records[i]);
  }
  const std::size_t objects = std::min<std::size_t>(project.furniture.size(), kMaxFurniture);
  for (std::size_t i = 0; i < objects; ++i) {
    const FurnitureObject& f = project.furniture[i];
    const float yaw = f.yaw * std::numbers::pi_v<float> / 180.0f;
    const float c = std::fabs(std::cos(yaw));
    const float s = std::fabs(std::sin(yaw));
    // Half extents of the upright box around a rectangle turned about its centre: 2 x 1 at 90
    // degrees gives hx = 0.5 and hy = 1.
    const float hx = (c * f.size.x + s * f.size.y) / 2.0f;
    const float hy = (s * f.size.x + c * f.size.y) / 2.0f;
    const float cx = f.pos.x + f.size.x / 2.0f;
    const float cy = f.pos.y + f.size.y / 2.0f;
    RadioMapBoundsRecord& r = records[kBoundsFirstObject + i];
    r = grown({cx - hx, cy - hy, cx + hx, cy + hy});
    merge(records[kBoundsFirstObjectGroup + i / 8], r);
  }
  return records;
}

}  // namespace pelk
