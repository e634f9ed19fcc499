#pragma once
#include <cstdint>
#include <stop_token>
#include <vector>

#include "model/project.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_scene.hpp"

namespace pelk {

struct WorkerPool;

// The cell-centred materials of a local volume before they become the grid's edge values, one
// entry per grid cell, x fastest.
struct VolumeStructureCells {
  std::vector<VolumeCellMaterial> cells;  // start as vacuum
  std::vector<double> inPlane;            // xy permittivity of in-plane anisotropic wall layers
  std::vector<uint8_t> material;          // 1 where any material was put into the cell
  std::vector<uint8_t> fallback;          // with interface smoothing: the raster kept the average
};

// The heights (m) at which the project's horizontal cross-section changes: the floor plane, the
// ceiling, wall tops, opening edges and the bottoms and tops of field-enabled objects. Sorted,
// without duplicates.
std::vector<float> structureHeightMarks(const Project& project);

// Slices `project` (a copy without its tensor objects) into the cells of `scene.grid`, whose
// low corner lies at `scene.origin`: one plan raster per band between height marks serves every
// cell layer that overlaps it, weighted by the share of the layer's height. Appends the
// relaxation times it needs to the grid and counts its interface cells into the scene. Throws
// "Field construction cancelled." when `stop` is requested, and the raster's own refusals.
// Without a pool everything runs on the calling thread.
VolumeStructureCells rasterizeVolumeStructures(const Project& project, VolumeScene& scene,
                                               bool smoothInterfaces, std::stop_token stop,
                                               WorkerPool* pool);

}  // namespace pelk
