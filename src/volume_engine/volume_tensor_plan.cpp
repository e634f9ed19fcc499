/*
 * Prepares the tensor solve in double precision and narrows the results to float, throwing where a
 * checked value does not fit. planVolumeTensorSolve builds the update tensors and their operator,
 * checks them, and derives the Chebyshev coefficients from the operator's eigenvalue range. Only
 * then does it decide whether the solve is active and fill the per-cell lists, so a grid that ends
 * up inactive can still throw.
 */
#include "volume_engine/volume_tensor_plan.hpp"

#include <cmath>
#include <stdexcept>

#include "volume/local_relaxation.hpp"
#include "volume/passive_tensors.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {
namespace {

// Below this half width the eigenvalue range counts as a single point, which one pass solves and
// for which m / h would be huge.
constexpr double kSinglePassHalfWidth = 1e-8;

bool finitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

bool hasOffDiagonal(const std::vector<CellTensor>& list) {
  for (const CellTensor& t : list)
    if (t.xy != 0.0 || t.xz != 0.0 || t.yz != 0.0) return true;
  return false;
}

// The test comes after narrowing, so a finite double too large for float is caught as well.
VolumeTexel offDiagonalTexel(double xy, double xz, double yz, const char* sentence) {
  const VolumeTexel t{float(xy), float(xz), float(yz), 0.0f};
  for (float v : t)
    if (!std::isfinite(v)) throw std::runtime_error(sentence);
  return t;
}

void checkEdgeCoefficients(const VolumeGrid& g, const TensorOperator3D& op) {
  const double dt = g.dt;
  for (const VolumeCellMaterial& m : g.cells)
    for (int c = 0; c < 3; ++c) {
      // The diagonal weight of one edge: epsilon, the conductivity's half-step term and one drive
      // per pole. A weight that underflows to zero in float is refused too.
      double w = double(m.epsilon[c]) + double(m.sigma[c]) * dt * kHalfDtOverEpsilon0PerNs;
      for (uint32_t k = 0; k < g.poles; ++k)
        w += double(m.debye[k][c]) * dt / (2.0 * double(g.tau[k]) + dt);
      if (!finitePositive(float(w)))
        throw std::runtime_error("3D constitutive coefficients exceed GPU float range");
    }
  for (const auto& d : op.edgeDiagonal)
    for (double v : d)
      if (!finitePositive(float(v)))
        throw std::runtime_error("Local constitutive matrix exceeds GPU float range");
  if (op.minScaledEigenvalue < kMinTensorEigenvalue || !std::isfinite(op.maxScaledEigenvalue))
    throw std::runtime_error("3D tensor GPU condition exceeds validated range");
}

// Each listed cell gets a contiguous run of slots, eight corners times its terms. A cell with 2
// poles takes 16 slots but records 2 as its count, and the next cell starts 16 later.
void planLocalSlots(const VolumeGrid& g, VolumeTensorPlan& p) {
  if (g.local.empty()) return;
  // Cells outside the list keep {0, 0}; their zero count marks them as having no terms.
  p.localCells.assign(g.cells.size(), {0u, 0u});
  const double dt = g.dt;
  const auto [nx, ny, nz] = g.size;
  (void)nz;
  for (const LocalRelaxationCell& cell : g.local) {
    const uint32_t terms = uint32_t(cell.poles.size());
    p.localCells[cell.index] = {uint32_t(p.localSlots.size()), terms};
    // The cell index runs fastest in x: with nx = 4 and ny = 3, index 17 is x = 1, y = 1, z = 1.
    const int32_t x = int32_t(cell.index % uint64_t(nx));
    const int32_t y = int32_t(cell.index / uint64_t(nx) % uint64_t(ny));
    const int32_t z = int32_t(cell.index / (uint64_t(nx) * uint64_t(ny)));
    for (int32_t corner = 0; corner < 8; ++corner)
      for (const LocalRelaxationPole& pole : cell.poles) {
        // With tau = 1 and dt = 0.5, o is 0.5 / 2.5 = 0.2 and a is 1.5 / 2.5 = 0.6.
        const double o = dt / (2.0 * pole.tauNs + dt);
        const double a = (2.0 * pole.tauNs - dt) / (2.0 * pole.tauNs + dt);
        const CellTensor& s = pole.susceptibility;
        p.localSlots.push_back({{x, y, z, corner},
                                {float(o * s.xx), float(o * s.yy), float(o * s.zz), float(2.0 * o)},
                                {float(o * s.xy), float(o * s.xz), float(o * s.yz), float(a)}});
      }
  }
}

}  // namespace

std::vector<std::array<float, 2>> chebyshevCoefficients(double lo, double hi) {
  const double h = (hi - lo) / 2.0, m = (hi + lo) / 2.0;
  uint32_t passes = 1;
  if (h >= kSinglePassHalfWidth) {
    // For lo = 0.5 and hi = 1.5, m / h is 2 and the quotient is about 17.50 / 1.317 = 13.3, so 14
    // passes.
    const double count = std::ceil(std::acosh(kChebyshevReduction) / std::acosh(m / h));
    // Written as a negation so that a NaN count, which a negative lo with a positive hi gives,
    // throws too.
    if (!(count <= double(kMaxChebyshevPasses)))
      throw std::runtime_error("3D tensor GPU iteration budget exceeded");
    passes = std::max(uint32_t(count), 2u);
  }
  std::vector<std::array<float, 2>> pairs{{float(1.0 / m), 0.0f}};
  double rho = h / m;
  const double s = 2.0 * m / h;
  for (uint32_t n = 1; n < passes; ++n) {
    // With the same range, s = 4 and rho starts at 0.5, so the second pair is about (1.143,
    // 0.143).
    const double next = 1.0 / (s - rho);
    pairs.push_back({float(2.0 * next / h), float(next * rho)});
    rho = next;
  }
  return pairs;
}

VolumeTensorPlan planVolumeTensorSolve(const VolumeGrid& g) {
  VolumeTensorPlan p;
  if (g.tensors.empty()) return p;
  p.size = g.size;
  p.dt = g.dt;
  p.periodicAxes = g.periodic ? 7u : g.periodicAxes;
  p.poles = g.poles;
  p.tau = g.tau;
  const uint64_t slots = localRelaxationStateRecords(g);
  for (uint32_t k = 0; k < g.poles; ++k)
    if (!g.debye[k].empty()) p.tensorPoles |= 1u << k;
  const std::vector<CellTensor> update = effectiveUpdateTensors(g);
  const TensorOperator3D op = makeTensorOperator3D(g.size, std::vector<CellTensor>(update),
                                                   periodicFlags(g), conductorMasks(g));
  checkEdgeCoefficients(g, op);
  p.coefficients = chebyshevCoefficients(op.minScaledEigenvalue, op.maxScaledEigenvalue);
  // With diagonal tensors only, and neither poles nor local terms, the components do not couple
  // and the plan stays inactive, though its coefficients are already set.
  if (g.poles == 0 && slots == 0 && !hasOffDiagonal(g.tensors) && !hasOffDiagonal(g.conductivity))
    return p;
  p.active = true;
  planLocalSlots(g, p);
  const size_t n = g.cells.size();
  p.offDiagonal.resize(n);
  for (size_t i = 0; i < n; ++i)
    p.offDiagonal[i] = offDiagonalTexel(update[i].xy, update[i].xz, update[i].yz,
                                        "3D tensor exceeds float range");
  // Otherwise the list stays empty, and readers must fall back to offDiagonal.
  if (!g.conductivity.empty() || p.tensorPoles != 0 || !g.local.empty()) {
    p.rhsOffDiagonal.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const CellTensor& t = g.tensors[i];
      p.rhsOffDiagonal[i] = offDiagonalTexel(
          2.0 * t.xy - update[i].xy, 2.0 * t.xz - update[i].xz, 2.0 * t.yz - update[i].yz,
          "3D constitutive RHS exceeds GPU float range");
    }
  }
  for (uint32_t k = 0; k < g.poles; ++k) {
    // Poles without a tensor list keep an empty vector and a clear bit in tensorPoles.
    if (g.debye[k].empty()) continue;
    p.poleTensors[k].resize(n);
    for (size_t i = 0; i < n; ++i) {
      const CellTensor& chi = g.debye[k][i];
      p.poleTensors[k][i] = {float(chi.xy), float(chi.xz), float(chi.yz), 0.0f};
    }
  }
  p.freeEdges.resize(n);
  // A value of 5 means that edges 0 and 2 are solved for and edge 1 is not.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      if (op.freeEdges[i][c]) p.freeEdges[i] |= uint8_t(1u << c);
  return p;
}

}  // namespace pelk
