/*
 * Replaces the averaged material of cells cut by a vertical planar face with an effective medium
 * of the two materials beside it. For each cut, buildInterfaceCells picks a sample cell on either
 * side, has cleanFace test the neighbourhood, forms the medium and fits a response to it. A cut
 * that fails a step keeps its cell values and is marked as fallback, unless the raster already
 * gave it the right laminate. Accepted results are gathered as records and written to the
 * structure after the last cut, because the tests read neighbouring averages.
 */
#include "volume/interface_cells.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "volume/construction_stop.hpp"

namespace pelk {
namespace {

constexpr double kSameEpsilon = 1e-6;
constexpr double kSameSigma = 1e-9;
constexpr double kSameSusceptibility = 1e-6;
// The mix test allows the face 2e-7 m off its position plus a relative 1e-6.
constexpr double kFacePositionM = 2e-7;
constexpr double kMixRelative = 1e-6;
constexpr double kMixSigmaFloor = 1e-6;
constexpr double kSampleReach = 2.0;
constexpr double kLaminateMatch = 1e-5;  // oblique faces: cells from the cut cell to each sample

// A view for one cut: it refers to the structure and the grid but copies size, pole count and
// spacing, so later changes to those in the grid do not reach it.
struct Grid {
  const VolumeStructureCells& s;
  const VolumeGrid& grid;
  std::array<int32_t, 3> n;
  uint32_t poles;
  double d;

  size_t at(int32_t x, int32_t y, int32_t z) const {
    return (size_t(z) * size_t(n[1]) + size_t(y)) * size_t(n[0]) + size_t(x);
  }
  const VolumeCellMaterial& cell(size_t i) const { return s.cells[i]; }

  // No perfect-conductor edges and the same conductivity on all three.
  bool plain(size_t i) const {
    const VolumeCellMaterial& c = cell(i);
    return c.conductor == 0 && c.sigma[0] == c.sigma[1] && c.sigma[1] == c.sigma[2];
  }

  // Only q is tested with plain; p is covered because cleanFace also compares each centre with
  // itself.
  bool sameMaterial(size_t p, size_t q) const {
    if (!plain(q) || std::fabs(s.inPlane[p] - s.inPlane[q]) > kSameEpsilon) return false;
    const VolumeCellMaterial &a = cell(p), &b = cell(q);
    for (size_t c = 0; c < 3; ++c) {
      if (std::fabs(a.epsilon[c] - b.epsilon[c]) > kSameEpsilon ||
          std::fabs(a.sigma[c] - b.sigma[c]) > kSameSigma)
        return false;
      for (uint32_t k = 0; k < poles; ++k)
        if (std::fabs(a.debye[k][c] - b.debye[k][c]) > kSameSusceptibility) return false;
    }
    return true;
  }

  // Whether cell c holds the mix of v of the low medium and 1 - v of the high one.
  bool mixes(size_t c, size_t low, size_t high, double v) const {
    // With 1 and 5 on the two sides, v = 0.25 and d = 0.01 m, e is 4 and the tolerance 4 * 2e-5 +
    // 4e-6 = 8.4e-5. The floor matters where both sides are zero: without it the tolerance would
    // be 0 and the strict comparison would reject an exact match.
    const auto near = [&](double q, double ql, double qh, double floor) {
      const double e = v * ql + (1.0 - v) * qh;
      return std::fabs(q - e) <
             std::fabs(ql - qh) * kFacePositionM / d + std::max(std::fabs(e), floor) * kMixRelative;
    };
    const VolumeCellMaterial &C = cell(c), &L = cell(low), &H = cell(high);
    if (!near(s.inPlane[c], s.inPlane[low], s.inPlane[high], 1.0)) return false;
    for (size_t a = 0; a < 3; ++a) {
      if (!near(C.epsilon[a], L.epsilon[a], H.epsilon[a], 1.0) ||
          !near(C.sigma[a], L.sigma[a], H.sigma[a], kMixSigmaFloor))
        return false;
      for (uint32_t k = 0; k < poles; ++k)
        if (!near(C.debye[k][a], L.debye[k][a], H.debye[k][a], 1.0)) return false;
    }
    return true;
  }

  bool hasSusceptibility(size_t i) const {
    for (const auto& chi : cell(i).debye)
      if (chi != std::array<float, 3>{0.0f, 0.0f, 0.0f}) return true;
    return false;
  }
};

struct Samples {
  size_t low = 0, high = 0;
};

// An oblique face's sample plan cell two cells to its low (sign -1) or high (+1) side.
std::array<int32_t, 2> obliqueSample(const PlanarCellCut& cut, double sign) {
  // From cell (10, 20) with normal (0.6, 0.8) the high sample is (11, 22) and the low one (9, 18).
  // A unit normal moves an index by at most two, within the border that addObliqueFaceCuts keeps.
  return {int32_t(std::floor(cut.cell[0] + 0.5 + sign * kSampleReach * cut.normal[0])),
          int32_t(std::floor(cut.cell[1] + 0.5 + sign * kSampleReach * cut.normal[1]))};
}

Samples sampleCells(const Grid& g, const PlanarCellCut& cut) {
  std::array<int32_t, 3> lo = cut.cell, hi = cut.cell;
  // A face normal to an axis stays within one layer of cells, so the direct neighbours are not cut
  // by it.
  if (cut.axis >= 0) {
    --lo[size_t(cut.axis)];
    ++hi[size_t(cut.axis)];
  } else {
    const auto l = obliqueSample(cut, -1.0), h = obliqueSample(cut, 1.0);
    lo = {l[0], l[1], cut.cell[2]};
    hi = {h[0], h[1], cut.cell[2]};
  }
  return {g.at(lo[0], lo[1], lo[2]), g.at(hi[0], hi[1], hi[2])};
}

// Steps 9 to 11: the neighbourhood shows one clean planar face between the two samples.
bool cleanFace(const Grid& g, const PlanarCellCut& cut, const Samples& s, size_t e) {
  const auto [x, y, z] = cut.cell;
  if (cut.axis >= 0) {
    const int32_t along = 1 - cut.axis;
    // Each of the three cells must match its 3 by 3 patch parallel to the face, so that the face
    // does not change nearby. The three differ only along the axis, which is why z can come from
    // the cut.
    for (size_t centre : {s.low, e, s.high}) {
      const int32_t cx = int32_t(centre % size_t(g.n[0]));
      const int32_t cy = int32_t(centre / size_t(g.n[0]) % size_t(g.n[1]));
      for (int32_t m = -1; m <= 1; ++m)
        for (int32_t k = -1; k <= 1; ++k) {
          std::array<int32_t, 3> p{cx, cy, z + m};
          p[size_t(along)] += k;
          if (!g.sameMaterial(centre, g.at(p[0], p[1], p[2]))) return false;
        }
    }
    return g.mixes(e, s.low, s.high, cut.fraction);
  }
  const auto low = obliqueSample(cut, -1.0), high = obliqueSample(cut, 1.0);
  // Exact comparison works: a cell wholly on the low side keeps its four corners and has area
  // exactly 1, and one wholly on the high side keeps nothing and gives 0.
  if (cellCutFraction(cut.normal, cut.offset, low[0], low[1]) != 1.0 ||
      cellCutFraction(cut.normal, cut.offset, high[0], high[1]) != 0.0)
    return false;
  // Each cell of the 5 by 5 by 3 block is tested against its own fraction, so cells off the face
  // must hold one side's material unmixed.
  for (int32_t m = -1; m <= 1; ++m)
    for (int32_t j = -2; j <= 2; ++j)
      for (int32_t i = -2; i <= 2; ++i) {
        const size_t c = g.at(x + i, y + j, z + m);
        if (!g.plain(c) ||
            !g.mixes(c, s.low, s.high, cellCutFraction(cut.normal, cut.offset, x + i, y + j)))
          return false;
      }
  return true;
}

// The interface medium of the two samples, or none when no passive treatment applies.
std::optional<CausalMaterial> faceMedium(const Grid& g, const Samples& s,
                                         const std::array<double, 3>& n, double w) {
  const VolumeCellMaterial &low = g.cell(s.low), &high = g.cell(s.high);
  // Susceptibility on one side is enough to take the dispersive form.
  if (g.hasSusceptibility(s.low) || g.hasSusceptibility(s.high))
    return dispersiveInterfaceTensor(g.grid, low, g.s.inPlane[s.low], high, g.s.inPlane[s.high], n,
                                     w);
  return conductingInterfaceMedium(low, g.s.inPlane[s.low], high, g.s.inPlane[s.high], n, w);
}

// Whether the plan raster already gave the cut cell the laminate of its two lossless sides.
bool rasterLaminate(const Grid& g, const Samples& s, size_t e, const std::array<double, 3>& n,
                    double w) {
  // Ruling out susceptibility first means that faceMedium takes its conducting branch below.
  if (g.hasSusceptibility(s.low) || g.hasSusceptibility(s.high)) return false;
  const CausalMaterial m = *faceMedium(g, s, n, w);
  if (m.poleCount != 0 || m.conductivity != kZeroCellTensor) return false;
  const VolumeCellMaterial& c = g.cell(e);
  const auto near = [](double held, double laminate) {
    return std::fabs(held - laminate) <= kLaminateMatch * std::max(1.0, std::fabs(laminate));
  };
  return near(c.epsilon[0], m.permittivity.xx) && near(c.epsilon[1], m.permittivity.yy) &&
         near(c.epsilon[2], m.permittivity.zz) && near(g.s.inPlane[e], m.permittivity.xy);
}

}  // namespace

std::vector<InterfaceCellRecord> buildInterfaceCells(const Project& project, VolumeScene& scene,
                                                     VolumeStructureCells& structure,
                                                     bool boundedPoleSharing,
                                                     bool localInterfacePoles,
                                                     std::stop_token stop) {
  const CutMap map = collectInterfaceCuts(project, scene, stop);
  VolumeGrid& grid = scene.grid;
  std::vector<InterfaceCellRecord> records;
  // The counter moves only when the flag goes from 0 to 1, so a cell the raster has already marked
  // is not counted twice.
  const auto fallback = [&](size_t e) {
    if (structure.fallback[e] == 0) ++scene.fallbackInterfaceCells;
    structure.fallback[e] = 1;
  };
  int32_t layer = -1;
  for (const auto& [index, cut] : map.cuts) {
    if (cut.cell[2] != layer) {
      layer = cut.cell[2];
      pollConstructionStop(stop);
    }
    const Grid g{structure, grid, grid.size, grid.poles, grid.spacing[0]};
    const size_t e = size_t(index);
    const Samples s = sampleCells(g, cut);
    std::array<double, 3> n{0.0, 0.0, 0.0};
    if (cut.axis >= 0)
      n[size_t(cut.axis)] = 1.0;
    else
      n = {cut.normal[0], cut.normal[1], 0.0};
    if (cut.conflict || !g.plain(e) || !g.plain(s.low) || !g.plain(s.high)) {
      fallback(e);
      continue;
    }
    // Failing here need not mean a fallback: an unmarked cell that already holds the lossless
    // laminate is left as it is.
    if (!cleanFace(g, cut, s, e)) {
      // The raster counted the cells it laminated itself.
      if (structure.fallback[e] != 0 || !rasterLaminate(g, s, e, n, cut.fraction)) fallback(e);
      continue;
    }
    const std::optional<CausalMaterial> medium = faceMedium(g, s, n, cut.fraction);
    if (!medium) {
      fallback(e);
      continue;
    }
    const InterfaceFit fit =
        fitInterfaceResponse(grid, *medium, boundedPoleSharing, localInterfacePoles);
    if (!fit.accepted) {
      if (fit.status == kPoleListFull) ++scene.relaxationCapacityFallbacks;
      if (fit.status == kPoleNotRepresentable) ++scene.relaxationRangeFallbacks;
      fallback(e);
      continue;
    }
    if (fit.response.responseBound > 0.0) {
      ++scene.boundedMaterialCells;
      scene.responseBound = std::max(scene.responseBound, fit.response.responseBound);
    }
    records.push_back(interfaceCellRecord(index, fit.response));
  }
  // Writing here and not in the loop above leaves the averages intact for the tests: adjacent cuts
  // read each other's cells, and one already holding the tensor could fail mixes.
  for (const InterfaceCellRecord& record : records) {
    applyInterfaceRecord(record, structure.cells[record.index], structure.inPlane[record.index]);
    // A cell marked earlier that now has a record loses its mark, and the counter goes down with
    // it.
    if (structure.fallback[record.index] != 0) {
      structure.fallback[record.index] = 0;
      --scene.fallbackInterfaceCells;
    }
    ++scene.planarInterfaceCells;
    ++scene.causalConductingCells;
  }
  return records;
}

}  // namespace pelk
