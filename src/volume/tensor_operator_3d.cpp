#include "volume/tensor_operator_3d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/worker_pool.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {
namespace {

// Rows (y, z) per block of work; a row of a small grid is cheap.
constexpr size_t kRowGrain = 16;
// Tensors per block when the eigenvalues are spread over the shared pool.
constexpr size_t kEigenGrain = 16384;

using Edge = std::array<double, 3>;
using Free = std::array<bool, 3>;

// The row bases of an output row (y, z): base[dz + 1][dy + 1] is the first cell of row
// (y + dy, z + dz), wrapped on every axis. A wrapped row across a closed face only feeds edges
// that are constrained, whose sums are then dropped.
struct RowBases {
  size_t base[3][3];
};

RowBases rowBases(const std::array<int32_t, 3>& n, int32_t y, int32_t z) {
  RowBases r{};
  for (int dz = -1; dz <= 1; ++dz) {
    const int32_t zz = (z + dz + n[2]) % n[2];
    for (int dy = -1; dy <= 1; ++dy) {
      const int32_t yy = (y + dy + n[1]) % n[1];
      r.base[dz + 1][dy + 1] = (size_t(zz) * size_t(n[1]) + size_t(yy)) * size_t(n[0]);
    }
  }
  return r;
}

// The order in which the two cells on either side of an edge along one axis reach it in the
// cell-order scatter: the lower cell (shift 1) first, except at coordinate 0, where the lower
// cell wraps around to the far end and comes last.
struct SideOrder {
  int first, second;
};
inline SideOrder sideOrder(int32_t coordinate) {
  return coordinate == 0 ? SideOrder{0, 1} : SideOrder{1, 0};
}

// One row of everything the gather reads, row (y + dy, z + dz) at [dz + 1][dy + 1].
struct RowPointers {
  const Edge* field[3][3];
  const Free* free[3][3];
  const CellTensor* tensors[3][3];
};

RowPointers rowPointers(const Edge* field, const Free* free, const CellTensor* tensors,
                        const RowBases& r) {
  RowPointers p{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      p.field[i][j] = field + r.base[i][j];
      p.free[i][j] = free + r.base[i][j];
      p.tensors[i][j] = tensors + r.base[i][j];
    }
  return p;
}

inline double masked(const RowPointers& p, int dz, int dy, size_t x, int k) {
  return p.free[dz][dy][x][k] ? p.field[dz][dy][x][k] : 0.0;
}

// The three operator rows of the edges of cell x of the row, each summed in the order in which
// the cells and corners reach it in z, y, x cell order, so that the result is the scatter's bit
// for bit. XF, YF and ZF are the shifts (1 or 0) of the cell reached first along x, y and z; xm
// and xp are the wrapped neighbours along x.
template <bool Identity, int XF, int YF, int ZF>
inline Edge edgeRows(const RowPointers& p, size_t x, size_t xm, size_t xp) {
  constexpr int ys[2] = {YF, 1 - YF}, zs[2] = {ZF, 1 - ZF}, xs[2] = {XF, 1 - XF};
  const size_t xShift[2] = {x, xm};  // cell x - b0
  const size_t xAhead[2] = {x, xp};  // edge x + b0

  double sx = 0.0;
  const double ex = masked(p, 1, 1, x, 0);
  for (int b2 : zs)
    for (int b1 : ys) {
      const CellTensor& t = p.tensors[1 - b2][1 - b1][x];
      for (int b0 = 0; b0 < 2; ++b0) {
        const double ey = masked(p, 1, 1 - b1, xAhead[b0], 1);
        const double ez = masked(p, 1 - b2, 1, xAhead[b0], 2);
        sx += 0.125 * (t.xx * ex + t.xy * ey + t.xz * ez);
      }
    }

  double sy = 0.0;
  const double ey = masked(p, 1, 1, x, 1);
  for (int b2 : zs)
    for (int b0 : xs) {
      const CellTensor& t = p.tensors[1 - b2][1][xShift[b0]];
      for (int b1 = 0; b1 < 2; ++b1) {
        const double exc = masked(p, 1, 1 + b1, xShift[b0], 0);
        const double ez = masked(p, 1 - b2, 1 + b1, x, 2);
        sy += 0.125 * (t.xy * exc + t.yy * ey + t.yz * ez);
      }
    }

  double sz = 0.0;
  const double ez = masked(p, 1, 1, x, 2);
  for (int b1 : ys)
    for (int b0 : xs) {
      const CellTensor& t = p.tensors[1][1 - b1][xShift[b0]];
      for (int b2 = 0; b2 < 2; ++b2) {
        const double exc = masked(p, 1 + b2, 1, xShift[b0], 0);
        const double eyc = masked(p, 1 + b2, 1 - b1, x, 1);
        sz += 0.125 * (t.xz * exc + t.yz * eyc + t.zz * ez);
      }
    }

  // A constitutive operator keeps constrained edges as identity rows; a loss or dispersion term
  // has nothing there.
  const Free& f = p.free[1][1][x];
  const Edge& in = p.field[1][1][x];
  if constexpr (Identity) return {f[0] ? sx : in[0], f[1] ? sy : in[1], f[2] ? sz : in[2]};
  return {f[0] ? sx : 0.0, f[1] ? sy : 0.0, f[2] ? sz : 0.0};
}

template <bool Identity, int YF, int ZF>
void applyRow(const RowPointers& p, Edge* out, size_t nx) {
  out[0] = edgeRows<Identity, 0, YF, ZF>(p, 0, nx - 1, 1);
  for (size_t x = 1; x + 1 < nx; ++x)
    out[x] = edgeRows<Identity, 1, YF, ZF>(p, x, x - 1, x + 1);
  out[nx - 1] = edgeRows<Identity, 1, YF, ZF>(p, nx - 1, nx - 2, 0);
}

template <bool Identity>
void applyRowsOf(const TensorOperator3D& op, const CellTensor* tensors, const Edge* field,
                 Edge* out, size_t firstRow, size_t lastRow) {
  const auto& n = op.size;
  const size_t nx = size_t(n[0]);
  for (size_t row = firstRow; row < lastRow; ++row) {
    const auto y = int32_t(row % size_t(n[1])), z = int32_t(row / size_t(n[1]));
    const RowBases r = rowBases(n, y, z);
    const RowPointers p = rowPointers(field, op.freeEdges.data(), tensors, r);
    Edge* o = out + r.base[1][1];
    if (y != 0 && z != 0)
      applyRow<Identity, 1, 1>(p, o, nx);
    else if (y != 0)
      applyRow<Identity, 1, 0>(p, o, nx);
    else if (z != 0)
      applyRow<Identity, 0, 1>(p, o, nx);
    else
      applyRow<Identity, 0, 0>(p, o, nx);
  }
}

// `tensors` on the edges of `op`; `identity`: constrained edges copy the field, else they are 0.
[[gnu::target_clones("avx2", "default"), gnu::flatten]] void applyRows(
    const TensorOperator3D& op, const CellTensor* tensors, bool identity, const Edge* field,
    Edge* out, size_t firstRow, size_t lastRow) {
  if (identity)
    applyRowsOf<true>(op, tensors, field, out, firstRow, lastRow);
  else
    applyRowsOf<false>(op, tensors, field, out, firstRow, lastRow);
}

// Runs the rows of `op` in blocks over `pool` when one is given.
void applyAllRows(const TensorOperator3D& op, const std::vector<CellTensor>& tensors,
                  bool identity, const EdgeField3D& field, EdgeField3D& out, WorkerPool* pool) {
  if (field.size() != op.tensors.size())
    throw std::invalid_argument("3D tensor vector count mismatch");
  out.resize(field.size());
  const size_t rows = size_t(op.size[1]) * size_t(op.size[2]);
  auto run = [&](size_t begin, size_t end) {
    applyRows(op, tensors.data(), identity, field.data(), out.data(), begin, end);
  };
  if (pool)
    pool->parallelFor(rows, kRowGrain, run);
  else
    run(0, rows);
}

// The diagonal of edge rows: the same cells in the same order, each corner adding T_cc / 8.
Edge diagonalRows(const TensorOperator3D& op, const RowBases& r, size_t x, size_t xm,
                  SideOrder ox, SideOrder oy, SideOrder oz) {
  const CellTensor* t = op.tensors.data();
  const int ys[2] = {oy.first, oy.second}, zs[2] = {oz.first, oz.second};
  const int xs[2] = {ox.first, ox.second};
  const size_t xShift[2] = {x, xm};
  Edge d{0.0, 0.0, 0.0};
  for (int b2 : zs)
    for (int b1 : ys)
      for (int corner = 0; corner < 2; ++corner) d[0] += t[r.base[1 - b2][1 - b1] + x].xx / 8.0;
  for (int b2 : zs)
    for (int b0 : xs)
      for (int corner = 0; corner < 2; ++corner) d[1] += t[r.base[1 - b2][1] + xShift[b0]].yy / 8.0;
  for (int b1 : ys)
    for (int b0 : xs)
      for (int corner = 0; corner < 2; ++corner) d[2] += t[r.base[1][1 - b1] + xShift[b0]].zz / 8.0;
  return d;
}

struct EigenBounds {
  size_t firstFailure = std::numeric_limits<size_t>::max();
  std::string failure;
  double minEigenvalue = std::numeric_limits<double>::infinity();
  double minScaled = 1.0;
  double maxScaled = 1.0;
};

void eigenBounds(const std::vector<CellTensor>& tensors, size_t begin, size_t end,
                 EigenBounds& b) {
  for (size_t i = begin; i < end; ++i) {
    const CellTensor& t = tensors[i];
    std::array<double, 3> e{};
    try {
      e = tensorEigenvalues(t);
    } catch (const std::invalid_argument& error) {
      b.firstFailure = i;
      b.failure = error.what();
      return;
    }
    if (!(e[0] > 0.0) || !std::isfinite(e[2])) {
      b.firstFailure = i;
      b.failure = "3D permittivity must be positive definite";
      return;
    }
    b.minEigenvalue = std::min(b.minEigenvalue, e[0]);
    const CellTensor scaled{1.0, 1.0, 1.0, t.xy / std::sqrt(t.xx * t.yy),
                            t.xz / std::sqrt(t.xx * t.zz), t.yz / std::sqrt(t.yy * t.zz)};
    const std::array<double, 3> s = tensorEigenvalues(scaled);
    b.minScaled = std::min(b.minScaled, s[0]);
    b.maxScaled = std::max(b.maxScaled, s[2]);
  }
}

// Every tensor's eigenvalues, spread over the shared pool for large lists; the bounds are minima
// and maxima, and the failure reported is the one of the first tensor in list order.
EigenBounds allEigenBounds(const std::vector<CellTensor>& tensors) {
  const size_t blocks = (tensors.size() + kEigenGrain - 1) / kEigenGrain;
  std::vector<EigenBounds> parts(blocks);
  auto run = [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b)
      eigenBounds(tensors, b * kEigenGrain, std::min(tensors.size(), (b + 1) * kEigenGrain),
                  parts[b]);
  };
  if (blocks > 1)
    sharedWorkerPool().parallelFor(blocks, 1, run);
  else
    run(0, blocks);
  EigenBounds all;
  for (const EigenBounds& p : parts) {
    if (p.firstFailure < all.firstFailure) {
      all.firstFailure = p.firstFailure;
      all.failure = p.failure;
    }
    all.minEigenvalue = std::min(all.minEigenvalue, p.minEigenvalue);
    all.minScaled = std::min(all.minScaled, p.minScaled);
    all.maxScaled = std::max(all.maxScaled, p.maxScaled);
  }
  return all;
}

}  // namespace

std::array<uint64_t, 3> TensorOperator3D::neighbourCellIndices(const std::array<int32_t, 3>& cell,
                                                               uint32_t corner) const {
  const uint64_t none = tensors.size();
  std::array<uint64_t, 3> result{};
  for (int a = 0; a < 3; ++a) {
    std::array<int64_t, 3> c{cell[0], cell[1], cell[2]};
    bool inside = true;
    for (int b = 0; b < 3; ++b) {
      if (b != a) c[b] += (corner >> b) & 1u;
      if (periodic[b]) {
        c[b] = (c[b] + size[b]) % size[b];
      } else if (c[b] < 0 || c[b] >= size[b]) {
        inside = false;
        break;
      }
    }
    result[a] = inside ? uint64_t((c[2] * size[1] + c[1]) * size[0] + c[0]) : none;
  }
  return result;
}

TensorOperator3D makeTensorOperator3D(const std::array<int32_t, 3>& size,
                                      std::vector<CellTensor>&& tensors,
                                      const std::array<bool, 3>& periodic,
                                      std::vector<uint32_t>&& conductorMasks) {
  uint64_t cells = 1;
  for (int32_t n : size) {
    if (n < kMinVolumeCellsPerAxis || n > kMaxVolumeCellsPerAxis)
      throw std::invalid_argument("Invalid tensor volume dimensions");
    cells *= uint64_t(n);
  }
  if (cells > kVolumeVoxelBudget)
    throw std::invalid_argument("Tensor volume exceeds the voxel budget");
  if (tensors.size() != cells || (!conductorMasks.empty() && conductorMasks.size() != cells))
    throw std::invalid_argument("3D tensor material count mismatch");
  TensorOperator3D op;
  op.size = size;
  op.periodic = periodic;
  op.tensors = std::move(tensors);
  tensors.clear();
  const std::vector<uint32_t> masks = std::move(conductorMasks);
  conductorMasks.clear();

  const EigenBounds bounds = allEigenBounds(op.tensors);
  if (!bounds.failure.empty()) throw std::invalid_argument(bounds.failure);
  op.minEigenvalue = std::min(bounds.minEigenvalue, 1.0);
  op.minScaledEigenvalue = bounds.minScaled;
  op.maxScaledEigenvalue = bounds.maxScaled;

  op.freeEdges.resize(cells);
  op.edgeDiagonal.resize(cells);
  const size_t nx = size_t(size[0]);
  size_t i = 0;
  for (int32_t z = 0; z < size[2]; ++z)
    for (int32_t y = 0; y < size[1]; ++y) {
      const RowBases r = rowBases(size, y, z);
      for (size_t x = 0; x < nx; ++x, ++i) {
        const uint32_t mask = masks.empty() ? 0u : masks[i];
        if (mask > 7u) throw std::invalid_argument("Invalid tensor PEC mask");
        const std::array<int64_t, 3> c{int64_t(x), y, z};
        Free& f = op.freeEdges[i];
        for (int a = 0; a < 3; ++a) {
          bool free = ((mask >> a) & 1u) == 0;
          for (int b = 0; b < 3 && free; ++b) {
            if (periodic[b]) continue;
            free = b == a ? c[b] < size[b] - 1 : c[b] > 0 && c[b] < size[b] - 1;
          }
          f[a] = free;
        }
        const Edge d = diagonalRows(op, r, x, x == 0 ? nx - 1 : x - 1, sideOrder(int32_t(x)),
                                    sideOrder(y), sideOrder(z));
        for (int a = 0; a < 3; ++a) op.edgeDiagonal[i][a] = f[a] ? d[a] : 1.0;
      }
    }
  return op;
}

void TensorOperator3D::applyInto(const EdgeField3D& field, EdgeField3D& out,
                                 WorkerPool* pool) const {
  applyAllRows(*this, tensors, true, field, out, pool);
}

void TensorOperator3D::applyTensorsInto(const std::vector<CellTensor>& other,
                                        const EdgeField3D& field, EdgeField3D& out,
                                        WorkerPool* pool) const {
  if (other.size() != tensors.size())
    throw std::invalid_argument("3D tensor material count mismatch");
  applyAllRows(*this, other, false, field, out, pool);
}

EdgeField3D TensorOperator3D::apply(const EdgeField3D& field, WorkerPool* pool) const {
  EdgeField3D out;
  applyInto(field, out, pool);
  return out;
}

EdgeField3D LossyTensorOperator3D::apply(const EdgeField3D& field, WorkerPool* pool) const {
  EdgeField3D out = op.apply(field, pool);
  for (size_t i = 0; i < out.size(); ++i)
    for (int k = 0; k < 3; ++k) out[i][k] += loss[i][k] * field[i][k];
  return out;
}

double dotEdgeFields(const EdgeField3D& a, const EdgeField3D& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    sum += a[i][0] * b[i][0];
    sum += a[i][1] * b[i][1];
    sum += a[i][2] * b[i][2];
  }
  return sum;
}

}  // namespace pelk
