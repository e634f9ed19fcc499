/*
 * Replaces the averaged material of cells cut by a single horizontal face with an effective tensor
 * built from the cells below and above. Height marks are first counted per layer; a layer is
 * treated when it holds one mark and its two neighbours hold none. The layers read as below and
 * above are therefore not written here, and the order of columns does not change those inputs.
 * Each pair of differing media is then classed, checked for lateral uniformity and either solved
 * directly, fitted to a causal response, or left as it was and marked as fallback.
 */
#include "volume/horizontal_interfaces.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "volume/construction_stop.hpp"
#include "volume/tensor_helpers.hpp"

namespace pelk {
namespace {

// A mark this close to a layer boundary (in cells) lies on it.
constexpr double kMarkMargin = 1e-7;
constexpr double kLateralEpsilon = 1e-6;
constexpr double kLateralSigma = 1e-9;
constexpr double kMixEpsilon = 1e-5;
constexpr double kMixSigma = 1e-7;
constexpr double kMixSusceptibility = 1e-5;
constexpr std::array<double, 3> kUp{0.0, 0.0, 1.0};

// The media below and above pick the solver: plain needs both without loss, conducting takes equal
// sigma on all axes and no relaxation, and dispersive is another pair for which a medium could be
// built.
enum class Pair { plain, conducting, dispersive, ineligible };

struct Cells {
  const VolumeStructureCells& s;
  uint32_t poles;

  const VolumeCellMaterial& at(size_t i) const { return s.cells[i]; }

  // Exact equality, with conductor left out; metal is caught by alike, which the main loop also
  // runs on the reference cell itself.
  bool identical(size_t p, size_t q) const {
    const VolumeCellMaterial &a = at(p), &b = at(q);
    return a.epsilon == b.epsilon && s.inPlane[p] == s.inPlane[q] && a.sigma == b.sigma &&
           a.debye == b.debye;
  }

  // The lateral-uniformity test of cell q against the reference p.
  bool alike(size_t p, size_t q) const {
    const VolumeCellMaterial &a = at(p), &b = at(q);
    if (b.conductor != 0 || std::fabs(s.inPlane[p] - s.inPlane[q]) > kLateralEpsilon) return false;
    for (size_t c = 0; c < 3; ++c)
      if (std::fabs(a.epsilon[c] - b.epsilon[c]) > kLateralEpsilon ||
          std::fabs(a.sigma[c] - b.sigma[c]) > kLateralSigma)
        return false;
    for (size_t k = 0; k < kMaxVolumePoles; ++k)
      for (size_t c = 0; c < 3; ++c)
        if (!(a.debye[k][c] == b.debye[k][c])) return false;
    return true;
  }

  bool lossless(size_t i) const {
    const VolumeCellMaterial& c = at(i);
    if (c.conductor != 0 || c.sigma != std::array<float, 3>{0.0f, 0.0f, 0.0f}) return false;
    for (uint32_t k = 0; k < poles; ++k)
      if (c.debye[k] != std::array<float, 3>{0.0f, 0.0f, 0.0f}) return false;
    return true;
  }

  // Zero sigma passes too, so a lossless medium against a conductor still forms a conducting pair.
  bool isotropicConductor(size_t i) const {
    const VolumeCellMaterial& c = at(i);
    if (c.conductor != 0 || c.sigma[0] != c.sigma[1] || c.sigma[1] != c.sigma[2]) return false;
    for (const auto& chi : c.debye)
      if (chi != std::array<float, 3>{0.0f, 0.0f, 0.0f}) return false;
    return true;
  }
};

// Whether the cut cell holds what the raster mixes of the two media in the share f below.
bool consistent(const Cells& cells, size_t e, size_t b, size_t a, double f, bool dispersive) {
  const VolumeCellMaterial &E = cells.at(e), &B = cells.at(b), &A = cells.at(a);
  const auto near = [f](float ev, float bv, float av, double tolerance) {
    return std::fabs(double(ev) - (f * bv + (1.0 - f) * av)) <= tolerance;
  };
  for (size_t c = 0; c < 3; ++c) {
    // With f = 0.25, 4 below and 1 above, the cut cell must hold 0.25 * 4 + 0.75 * 1 = 1.75. For
    // plain and conducting pairs epsilon is the whole test; sigma and debye are compared for
    // dispersive ones.
    if (!near(E.epsilon[c], B.epsilon[c], A.epsilon[c], kMixEpsilon)) return false;
    if (!dispersive) continue;
    if (!near(E.sigma[c], B.sigma[c], A.sigma[c], kMixSigma)) return false;
    for (uint32_t k = 0; k < cells.poles; ++k)
      if (!near(E.debye[k][c], B.debye[k][c], A.debye[k][c], kMixSusceptibility)) return false;
  }
  return true;
}

// The media of neighbouring columns are mostly the same: the last pair's medium is kept.
struct MediumMemo {
  // SIZE_MAX marks an empty memo. Each layer starts with a new one because the medium depends on
  // f.
  size_t below = SIZE_MAX, above = SIZE_MAX;
  Pair pair = Pair::ineligible;
  std::optional<CausalMaterial> medium;
};

}  // namespace

std::vector<InterfaceCellRecord> smoothHorizontalInterfaces(const Project& project,
                                                            VolumeScene& scene,
                                                            VolumeStructureCells& structure,
                                                            const VolumeStudySettings& settings,
                                                            std::stop_token stop) {
  VolumeGrid& grid = scene.grid;
  const int32_t nx = grid.size[0], ny = grid.size[1], nz = grid.size[2];
  const double d = grid.spacing[2], z0 = scene.origin[2];
  const std::vector<float> marks = structureHeightMarks(project);
  std::vector<int32_t> count(size_t(nz), 0);
  std::vector<double> mark(size_t(nz), 0.0);
  for (int32_t layer = 0; layer < nz; ++layer) {
    pollConstructionStop(stop);
    // The margin drops marks that lie on a boundary: with z0 = 0 and d = 1, a mark at 2.0 counts
    // in neither layer 1 nor layer 2, since it cuts no cell.
    const double lo = z0 + layer * d + kMarkMargin * d, hi = z0 + (layer + 1) * d - kMarkMargin * d;
    for (float z : marks)
      if (z > lo && z < hi) {
        ++count[size_t(layer)];
        mark[size_t(layer)] = z;
      }
  }

  std::vector<InterfaceCellRecord> ownTerms;
  const size_t plane = size_t(nx) * size_t(ny);
  for (int32_t layer = 1; layer + 1 < nz; ++layer) {
    if (count[size_t(layer)] != 1 || count[size_t(layer) - 1] != 0 || count[size_t(layer) + 1] != 0)
      continue;
    // Share of the cell below the face: a mark at 2.25 with z0 = 0 and d = 1 gives f = 0.25 in
    // layer 2.
    const double f = (mark[size_t(layer)] - z0 - layer * d) / d;
    const Cells cells{structure, grid.poles};
    MediumMemo memo;
    for (int32_t y = 1; y + 1 < ny; ++y)
      for (int32_t x = 1; x + 1 < nx; ++x) {
        const size_t e = size_t(layer) * plane + size_t(y) * size_t(nx) + size_t(x);
        const size_t b = e - plane, a = e + plane;
        if (cells.identical(b, a)) continue;
        const auto fallback = [&] {
          ++scene.fallbackInterfaceCells;
          structure.fallback[e] = 1;
        };
        if (!(memo.below != SIZE_MAX && cells.identical(memo.below, b) &&
              cells.identical(memo.above, a))) {
          memo = {b, a, Pair::ineligible, std::nullopt};
          if (cells.lossless(b) && cells.lossless(a)) {
            memo.pair = Pair::plain;
          } else if (cells.isotropicConductor(b) && cells.isotropicConductor(a)) {
            memo.pair = Pair::conducting;
          } else {
            memo.medium = dispersiveInterfaceTensor(grid, cells.at(b), structure.inPlane[b],
                                                    cells.at(a), structure.inPlane[a], kUp, f);
            if (memo.medium) memo.pair = Pair::dispersive;
          }
        }
        Pair pair = memo.pair;
        // The cut cell itself must agree with the class of its neighbours.
        if (pair == Pair::plain && !cells.lossless(e)) pair = Pair::ineligible;
        if (pair == Pair::conducting && !cells.isotropicConductor(e)) pair = Pair::ineligible;
        if (pair == Pair::dispersive && cells.at(e).conductor != 0) pair = Pair::ineligible;
        bool uniform = pair != Pair::ineligible;
        for (int32_t j = -1; j <= 1 && uniform; ++j)
          for (int32_t i = -1; i <= 1 && uniform; ++i) {
            // A negative step wraps in size_t and wraps back when added: with nx = 100, j = -1 and
            // i = 1 it moves 99 cells back. Step 0 matters as well, since it rejects a conductor
            // in b or a.
            const size_t offset = size_t(int64_t(j) * nx + i);
            uniform = cells.alike(b, b + offset) && cells.alike(a, a + offset);
          }
        // Nothing has been written to the materials of cell e yet, so falling back keeps the
        // raster's average.
        if (!uniform || !consistent(cells, e, b, a, f, pair == Pair::dispersive)) {
          fallback();
          continue;
        }
        if (pair == Pair::plain) {
          const CellTensor t =
              averageInterfaceTensor(cellPermittivity(cells.at(b), structure.inPlane[b]),
                                     cellPermittivity(cells.at(a), structure.inPlane[a]), kUp, f);
          structure.cells[e].epsilon = {float(t.xx), float(t.yy), float(t.zz)};
          structure.inPlane[e] = t.xy;
          ++scene.planarInterfaceCells;
          continue;
        }
        // Built at the first column that gets this far, then reused through the memo; a dispersive
        // pair has its medium already. The fit below still runs for each column.
        if (pair == Pair::conducting && !memo.medium)
          memo.medium = conductingInterfaceMedium(cells.at(b), structure.inPlane[b], cells.at(a),
                                                  structure.inPlane[a], kUp, f);
        const InterfaceFit fit = fitInterfaceResponse(
            grid, *memo.medium, settings.boundedPoleSharing, settings.localInterfacePoles);
        if (!fit.accepted) {
          if (fit.status == kPoleListFull) ++scene.relaxationCapacityFallbacks;
          if (fit.status == kPoleNotRepresentable) ++scene.relaxationRangeFallbacks;
          fallback();
          continue;
        }
        const InterfaceCellRecord record = interfaceCellRecord(e, fit.response);
        applyInterfaceRecord(record, structure.cells[e], structure.inPlane[e]);
        // Columns are visited in rising order of e, so the returned records come out sorted by
        // index, the order installCutCellTensors expects.
        if (!record.local.empty()) ownTerms.push_back(record);
        if (fit.response.responseBound > 0.0) {
          ++scene.boundedMaterialCells;
          scene.responseBound = std::max(scene.responseBound, fit.response.responseBound);
        }
        // The second counter covers conducting and dispersive pairs alike; plain ones have left
        // the loop body earlier and count as planar alone.
        ++scene.planarInterfaceCells;
        ++scene.causalConductingCells;
      }
  }
  return ownTerms;
}

}  // namespace pelk
