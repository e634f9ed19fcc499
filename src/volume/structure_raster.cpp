/*
 * Fills the cells of a volume grid with project materials by cutting the height into bands of
 * constant cross-section and rasterising a plan slice for each band in use. Height marks lead to a
 * plan of layers, sub-bands and rasters; the rasters are then made in parallel, their relaxation
 * times are merged into the grid on one thread, and the cell rows are blended in parallel. That
 * merge has to sit between the two parallel steps, because blending reads the slot tables and the
 * grid's final pole count.
 */
#include "volume/structure_raster.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

#include "materials/material_polygons.hpp"
#include "materials/material_raster.hpp"
#include "materials/wall_materials.hpp"
#include "platform/memory_pages.hpp"
#include "volume/construction_stop.hpp"

namespace pelk {
namespace {

// Equals the length of BandRaster::slot, which is indexed by the raster's own relaxation times.
constexpr int32_t kRasterCapacity = kMaxRelaxationTimes;
constexpr float kMinSliceOffsetM = 0.001f;
// A cell whose layer is at least half metal has all three edges perfect conductors.
constexpr double kConductorShare = 0.5;
// One bit for each of the three edge directions.
constexpr uint32_t kAllEdges = 7;
constexpr size_t kRowGrain = 8;

enum class Slab : uint8_t { none, floor, ceiling };

// The part of one cell layer between two neighbouring height marks.
struct SubBand {
  double share = 0.0;   // of the layer's height
  int32_t raster = -1;  // its band's plan raster; -1: below the floor, no raster
  Slab slab = Slab::none;
};

// A range in RasterPlan::bands. It is empty for a layer wholly below the floor when the project
// has no horizontal surfaces.
struct LayerBands {
  uint32_t first = 0;
  uint32_t count = 0;
  bool single = false;  // the layer lies in one band
};

struct BandRaster {
  float sliceHeight = 0.0f;
  bool planar = false;  // made with planar interface averaging
  MaterialRaster raster;
  std::array<int32_t, kMaxRelaxationTimes> slot{};  // grid time of each raster time, -1: none
  // Several layers can share a raster; this flag keeps its times from being assigned twice.
  bool slotted = false;
};

// Layers refer to bands and bands to rasters by index, so the references survive the growth of the
// vectors during planning.
struct RasterPlan {
  std::vector<SubBand> bands;
  std::vector<LayerBands> layers;
  std::vector<BandRaster> rasters;
};

struct SlabMaterial {
  double epsilon = 1.0;
  double sigma = 0.0;
  double metal = 0.0;
};

// Ideal metal is handled before the table lookup and counts as vacuum with a full metal share. For
// other values outside the table, negative ones included, at() throws std::out_of_range.
SlabMaterial slabMaterial(int32_t material) {
  if (material == kIdealMetalMaterial) return {1.0, 0.0, 1.0};
  const WallMaterial& row = kWallMaterials.at(size_t(material));
  return {row.epsilon, row.sigma, 0.0};
}

// Which band raster every sub-band of every cell layer reads; each distinct band (with and
// without planar averaging) is rasterised once.
RasterPlan planBands(const std::vector<float>& marks, const Project& project,
                     const VolumeGrid& grid, float z0, bool smoothInterfaces) {
  const double d = grid.spacing[2];
  const bool surfaces = project.horizontalSurfaces;
  const double ceiling = project.surfaceHeight;
  RasterPlan plan;
  std::map<std::pair<size_t, bool>, int32_t> cache;
  std::vector<double> breaks;
  for (int32_t k = 0; k < grid.size[2]; ++k) {
    // Both ends come from the layer index rather than a running sum, so neighbouring layers share
    // exactly the same boundary and no error builds up with height.
    const double lo = double(z0) + k * d, hi = double(z0) + (k + 1) * d;
    breaks.assign(1, lo);
    // Only marks strictly inside split the layer; one on its boundary would add a sub-band of zero
    // height. The sorted marks keep the breaks sorted.
    for (float mark : marks)
      if (mark > lo && mark < hi) breaks.push_back(mark);
    breaks.push_back(hi);
    // Whether the layer is single is settled before sub-bands below the floor are dropped, so a
    // layer cut by the floor plane never counts as single.
    LayerBands layer{uint32_t(plan.bands.size()), 0, breaks.size() == 2};
    for (size_t s = 0; s + 1 < breaks.size(); ++s) {
      const double middle = (breaks[s] + breaks[s + 1]) / 2.0;
      // The dropped share adds nothing later, which leaves it as vacuum in the blend.
      if (middle < 0.0 && !surfaces) continue;
      SubBand band;
      band.share = (breaks[s + 1] - breaks[s]) / d;
      // The slabs have no thickness of their own: the floor fills everything below height 0 and
      // the ceiling everything from the surface height up.
      if (surfaces && middle < 0.0) band.slab = Slab::floor;
      if (surfaces && middle >= ceiling) band.slab = Slab::ceiling;
      if (middle >= 0.0) {
        // Counts the marks at or below the middle, so the band lies between marks p - 1 and p.
        // With marks 0, 2.1 and 2.5, a middle of 1.0 gives p = 1 and a slice at 1.05; a middle of
        // 3.0 gives p = 3, and the slice goes above the last mark. The floor plane among the marks
        // keeps p at 1 or more.
        const size_t p =
            size_t(std::upper_bound(marks.begin(), marks.end(), middle) - marks.begin());
        // The flag is part of the cache key, so one band may be rasterised twice: averaged for
        // layers wholly inside it and plain for layers that a mark cuts.
        const bool planar = smoothInterfaces && layer.single && !(surfaces && middle >= ceiling);
        const auto [entry, added] = cache.try_emplace({p, planar}, int32_t(plan.rasters.size()));
        if (added) {
          BandRaster r;
          r.planar = planar;
          r.sliceHeight = p < marks.size() ? (marks[p - 1] + marks[p]) * 0.5f
                                           : marks.back() + std::max(float(d), kMinSliceOffsetM);
          plan.rasters.push_back(std::move(r));
        }
        band.raster = entry->second;
      }
      plan.bands.push_back(band);
      ++layer.count;
    }
    plan.layers.push_back(layer);
  }
  return plan;
}

// Gives each relaxation time that the raster really uses a time of the grid, appending new ones.
void assignRelaxationSlots(BandRaster& band, VolumeGrid& grid) {
  const MaterialRaster& r = band.raster;
  band.slot.fill(-1);
  for (int32_t s = 0; s < r.relaxationCount; ++s) {
    // A time without a positive weight in any cell takes up none of the grid's limited poles.
    const bool used = std::any_of(r.debyeWeights.begin(), r.debyeWeights.end(),
                                  [&](const auto& w) { return w[s] > 0.0f; });
    if (!used) continue;
    const float tau = r.relaxationTimes[s];
    const auto end = grid.tau.begin() + grid.poles;
    // Times match only when exactly equal; two that differ in the last bit occupy two poles.
    const auto found = std::find(grid.tau.begin(), end, tau);
    if (found != end) {
      band.slot[s] = int32_t(found - grid.tau.begin());
      continue;
    }
    if (grid.poles >= kMaxVolumePoles)
      throw std::runtime_error(
          "Local 3D study supports at most eight distinct Debye relaxation times");
    grid.tau[grid.poles] = tau;
    band.slot[s] = int32_t(grid.poles++);
  }
  band.slotted = true;
}

// The share of each plan cell under the floor and ceiling footprint.
std::vector<double> slabCoverage(const Project& project, const VolumeGrid& grid,
                                 const std::array<float, 3>& origin) {
  const int32_t nx = grid.size[0], ny = grid.size[1];
  const double d = grid.spacing[0];
  std::vector<double> coverage(size_t(nx) * size_t(ny), 0.0);
  const auto overlap = [&](double low, double min, double max) {
    return std::max(0.0, std::min(low + d, max) - std::max(low, min));
  };
  for (int32_t j = 0; j < ny; ++j) {
    const double wy =
        overlap(double(origin[1]) + j * d, project.surfaceMin.y, project.surfaceMax.y);
    for (int32_t i = 0; i < nx; ++i) {
      const double wx =
          overlap(double(origin[0]) + i * d, project.surfaceMin.x, project.surfaceMax.x);
      // With 0.1 m cells, a slab edge through the middle of a cell gives 0.05 x 0.1 / 0.01 = 0.5.
      // The clamp removes rounding beyond full cover.
      coverage[size_t(j) * nx + i] = std::clamp(wx * wy / (d * d), 0.0, 1.0);
    }
  }
  return coverage;
}

// What one plan cell of a band contributes, before the slab is mixed in.
struct PlanValues {
  double epsilon[3] = {1.0, 1.0, 1.0};
  double sigma = 0.0;
  double metal = 0.0;
  double inPlane = 0.0;
};

PlanValues planValues(const MaterialRaster* r, size_t c) {
  PlanValues v;
  // Sub-bands below the floor have no raster and contribute vacuum, into which the floor slab is
  // then mixed.
  if (r == nullptr) return v;
  v.epsilon[0] = r->tensorXX[c];
  v.epsilon[1] = r->tensorYY[c];
  // The vertical component takes the raster's scalar permittivity; only the two plan directions
  // use its tensor.
  v.epsilon[2] = r->epsilon[c];
  v.sigma = r->sigma[c];
  v.metal = r->conductor[c];
  v.inPlane = r->tensorXY[c];
  return v;
}

}  // namespace

std::vector<float> structureHeightMarks(const Project& project) {
  // Wall tops and opening edges, from the floor plane up.
  std::vector<double> walls =
      wallSectionBreaks(project, 0.0, std::numeric_limits<double>::infinity());
  // Drops the last break, the infinite upper limit passed in above, which is no real height.
  walls.pop_back();
  std::vector<float> marks(walls.begin(), walls.end());
  if (project.horizontalSurfaces) marks.push_back(project.surfaceHeight);
  for (const FurnitureObject& object : project.furniture) {
    if (!object.fieldEnabled) continue;
    marks.push_back(object.elevation);
    marks.push_back(object.elevation + object.height);
  }
  std::sort(marks.begin(), marks.end());
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  return marks;
}

VolumeStructureCells rasterizeVolumeStructures(const Project& project, VolumeScene& scene,
                                               bool smoothInterfaces, std::stop_token stop,
                                               WorkerPool* pool) {
  VolumeGrid& grid = scene.grid;
  const int32_t nx = grid.size[0], ny = grid.size[1], nz = grid.size[2];
  const float d = grid.spacing[0];
  const std::array<float, 3> origin = scene.origin;
  const std::vector<float> marks = structureHeightMarks(project);
  RasterPlan plan = planBands(marks, project, grid, origin[2], smoothInterfaces);

  forEachBlock(pool, plan.rasters.size(), 1, [&](size_t first, size_t last) {
    for (size_t b = first; b < last; ++b) {
      pollConstructionStop(stop);
      BandRaster& band = plan.rasters[b];
      // The raster takes its slice height from the receiver position, so each task changes a copy
      // of its own and the shared project stays untouched.
      Project slice = project;
      slice.currentReceiver.position.z = band.sliceHeight;
      band.raster = rasterizeMaterials(slice, {origin[0], origin[1]}, d, d, nx, ny, band.planar,
                                       kRasterCapacity);
    }
  });

  // Relaxation times join the grid in the order the layers first use them.
  for (const LayerBands& layer : plan.layers)
    for (uint32_t s = layer.first; s < layer.first + layer.count; ++s) {
      if (plan.bands[s].raster < 0) continue;
      BandRaster& band = plan.rasters[size_t(plan.bands[s].raster)];
      if (!band.slotted) assignRelaxationSlots(band, grid);
      if (band.planar) {
        // Added once per layer, not once per raster: a slice shared by ten layers counts its plan
        // cells ten times, which makes the totals counts of volume cells.
        scene.planarInterfaceCells += uint64_t(band.raster.interfaceCells);
        scene.fallbackInterfaceCells += uint64_t(band.raster.averagedCells);
      }
    }

  const size_t planCells = size_t(nx) * size_t(ny);
  // The factors are widened to size_t first, so large grids do not overflow int32_t.
  const size_t cells = planCells * size_t(nz);
  VolumeStructureCells out;
  assignLargeList(out.cells, cells, VolumeCellMaterial{});
  assignLargeList(out.inPlane, cells, 0.0);
  assignLargeList(out.material, cells, uint8_t(0));
  if (smoothInterfaces) assignLargeList(out.fallback, cells, uint8_t(0));
  std::vector<double> coverage;
  if (project.horizontalSurfaces) coverage = slabCoverage(project, grid, origin);
  const SlabMaterial floor = slabMaterial(project.floorMaterial);
  const SlabMaterial ceiling = slabMaterial(project.ceilingMaterial);

  // One work item is an x row, numbered k x ny + j; with ny = 40, row 85 is k = 2, j = 5. Each row
  // writes only its own cells, so the workers need no lock.
  forEachBlock(pool, size_t(nz) * size_t(ny), kRowGrain, [&](size_t firstRow, size_t lastRow) {
    pollConstructionStop(stop);
    for (size_t row = firstRow; row < lastRow; ++row) {
      const size_t k = row / size_t(ny), j = row % size_t(ny);
      const LayerBands& layer = plan.layers[k];
      for (int32_t i = 0; i < nx; ++i) {
        const size_t c = j * size_t(nx) + size_t(i);
        const size_t index = k * planCells + c;
        double epsilon[3] = {1.0, 1.0, 1.0};
        double sigma = 0.0, metal = 0.0, inPlane = 0.0;
        std::array<double, kMaxVolumePoles> chi{};
        bool material = false;
        for (uint32_t s = layer.first; s < layer.first + layer.count; ++s) {
          const SubBand& band = plan.bands[s];
          const BandRaster* raster = band.raster < 0 ? nullptr : &plan.rasters[size_t(band.raster)];
          const MaterialRaster* r = raster ? &raster->raster : nullptr;
          const SlabMaterial& slab = band.slab == Slab::floor ? floor : ceiling;
          const double cover = band.slab == Slab::none ? 0.0 : coverage[c];
          const double q = 1.0 - cover, h = band.share;
          const PlanValues v = planValues(r, c);
          for (int a = 0; a < 3; ++a) {
            const double mixed = q * v.epsilon[a] + cover * slab.epsilon;
            // Adds the deviation from vacuum, weighted by height, so shares without a sub-band
            // count as permittivity 1. Half a layer of permittivity 5 gives 1 + 4 x 0.5 = 3.
            epsilon[a] += (mixed - 1.0) * h;
            material = material || mixed != 1.0;
          }
          const double mixedSigma = q * v.sigma + cover * slab.sigma;
          sigma += mixedSigma * h;
          // The slab has no in-plane term, so its cover only dilutes the wall's.
          inPlane += h * q * v.inPlane;
          const double mixedMetal = q * v.metal + cover * slab.metal;
          metal += mixedMetal * h;
          material = material || mixedMetal > 0.0 || mixedSigma > 0.0;
          if (r != nullptr) {
            for (int32_t t = 0; t < r->relaxationCount; ++t) {
              const float weight = r->debyeWeights[c][size_t(t)];
              // Checked for each sub-band before weighting by height, so even a thin sliver of
              // material marks the cell.
              material = material || weight > 0.0f;
              if (raster->slot[size_t(t)] >= 0)
                chi[size_t(raster->slot[size_t(t)])] += weight * h * q;
            }
            // Planar averaging is used only in layers with one band, so only there can the mask
            // describe the whole cell.
            if (layer.single && !r->averagedMask.empty()) out.fallback[index] = r->averagedMask[c];
          }
        }
        VolumeCellMaterial& cell = out.cells[index];
        for (int a = 0; a < 3; ++a) {
          cell.epsilon[size_t(a)] = float(epsilon[a]);
          cell.sigma[size_t(a)] = float(sigma);
        }
        // Poles that this cell does not use are written as 0. The same weight goes to all three
        // edge directions.
        for (uint32_t p = 0; p < grid.poles; ++p) cell.debye[p].fill(float(chi[p]));
        // Metal over 0.6 of the cell makes all edges conductors; over 0.4 it makes none, and that
        // metal share is not kept in the cell.
        cell.conductor = metal >= kConductorShare ? kAllEdges : 0;
        out.inPlane[index] = inPlane;
        out.material[index] = material ? 1 : 0;
      }
    }
  });
  return out;
}

}  // namespace pelk
