/*
 * Turns a volume grid's conductivity and Debye losses at one carrier into a sparse list of
 * dissipating edges and cells, then integrates the absorbed power from field samples. Diagonal
 * losses attach to single edges, full tensors to whole cells, and each loss term goes to one of
 * the two. makeMaterialLossModel runs first and fixes the sorted order of sampleEdges; the caller
 * must supply one field value per entry in that order. materialAbsorption finds those values again
 * by binary search, with edgeIndex producing the same edge numbers in both passes.
 */
#include "studies/material_loss.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "studies/ideal_dipole.hpp"

namespace pelk {

namespace {

// Off-diagonal terms can be negative, so a zero total may round slightly below zero. With a
// magnitude of 1, a sum of -1e-13 is accepted and -1e-11 is refused.
constexpr double kPassiveSumTolerance = 1e-12;

// The conductivity that a Debye pole of relaxation time tau (ns) shows at omega (rad/s) per unit
// susceptibility.
double debyeConductivity(double omega, double tauNs) {
  const double u = omega * tauNs * 1e-9;
  // Same value as the line below, but u * u cannot overflow for a long relaxation time. For u = 2
  // both forms give 0.4: 1 / (0.5 + 2) and 2 / (1 + 4).
  if (u > 1.0) return kVacuumPermittivityFPerM * omega / (1.0 / u + u);
  return kVacuumPermittivityFPerM * omega * u / (1.0 + u * u);
}

void addTensor(std::array<double, 6>& t, const CellTensor& c, double scale) {
  for (int i = 0; i < 6; ++i) t[i] += scale * (c.*kTensorComponents[i]);
}

// Compensated summation with the sum of magnitudes beside it.
struct LossSum {
  // The sum of magnitudes gives the scale against which a negative total is judged as rounding or
  // as real gain.
  double sum = 0.0;
  double carry = 0.0;
  double magnitude = 0.0;
  void add(double term) {
    const double y = term - carry;
    const double t = sum + y;
    carry = (t - sum) - y;
    sum = t;
    magnitude += std::fabs(term);
  }
};

}  // namespace

int64_t MaterialLossModel::edgeIndex(uint64_t cell, uint32_t bits, int32_t axis) const {
  const uint64_t nx = uint64_t(size[0]), ny = uint64_t(size[1]);
  std::array<int64_t, 3> c{int64_t(cell % nx), int64_t((cell / nx) % ny),
                           int64_t(cell / (nx * ny))};
  // The bit along the edge's own axis is ignored, so the eight corners reach each of a cell's four
  // parallel edges twice.
  for (int i = 0; i < 3; ++i)
    if (i != axis) c[i] += (bits >> i) & 1u;
  for (int i = 0; i < 3; ++i)
    if (c[i] >= size[i]) {
      if (!periodic[i]) return -1;
      // The wrap has to come before the mask lookup, which needs an index inside the grid.
      c[i] = 0;
    }
  const uint64_t moved = uint64_t(c[0]) + nx * (uint64_t(c[1]) + ny * uint64_t(c[2]));
  if ((conductorMasks[moved] >> axis) & 1u) return -1;
  // On a nonperiodic axis of size 10, an x edge may start at x index 0 to 8, while its y and z
  // indices must lie in 1 to 8. Along its own axis index 0 is allowed, because the edge then
  // points inwards.
  for (int i = 0; i < 3; ++i)
    if (!periodic[i] && (c[i] == size[i] - 1 || (i != axis && c[i] == 0))) return -1;
  return int64_t(3 * moved) + axis;
}

MaterialLossModel makeMaterialLossModel(const VolumeGrid& grid, double frequencyGHz,
                                        uint32_t convention) {
  MaterialLossModel model;
  model.size = grid.size;
  model.periodic = periodicFlags(grid);
  validateVolumeGrid(grid);
  if (!std::isfinite(frequencyGHz) || frequencyGHz <= 0.0 || convention > 1)
    throw std::invalid_argument("Invalid material loss frequency or convention");
  const double dt = grid.dt;
  // Half the phase advance per time step. It must stay below pi / 2, where the tangent below
  // diverges and then changes sign.
  const double theta = std::numbers::pi * frequencyGHz * dt;
  if (theta >= std::numbers::pi / 2.0)
    throw std::invalid_argument("Material loss frequency exceeds temporal Nyquist limit");
  double omega = 2.0 * std::numbers::pi * frequencyGHz * 1e9, weight = 1.0;
  if (convention == uint32_t(LossConvention::TimeDiscrete)) {
    // The tangent gives the frequency that a trapezoidal update sees, and the squared cosine is
    // the power factor of averaging two consecutive samples. At theta = pi / 4, omega rises from
    // 1.571e9 / dt to 2e9 / dt and the weight is 0.5. Both corrections vanish as dt goes to zero.
    omega = std::tan(theta) * 2e9 / dt;
    weight = std::cos(theta) * std::cos(theta);
  }
  // The factor 0.5 is the time average of a squared peak phasor, so samples are peak values, not
  // RMS.
  model.halfCellVolume =
      0.5 * double(grid.spacing[0]) * double(grid.spacing[1]) * double(grid.spacing[2]);
  model.conductorMasks = conductorMasks(grid);

  std::array<double, kMaxVolumePoles> poleConductivity{};
  for (uint32_t k = 0; k < grid.poles; ++k)
    poleConductivity[k] = weight * debyeConductivity(omega, grid.tau[k]);
  const bool conductivityTensors = !grid.conductivity.empty();
  std::vector<int64_t> noted;
  auto local = grid.local.begin();
  const uint64_t count = volumeCellCount(grid);
  for (uint64_t cell = 0; cell < count; ++cell) {
    const VolumeCellMaterial& m = grid.cells[cell];
    for (int32_t a = 0; a < 3; ++a) {
      // With conductivity tensors present the diagonal sigma is left out here and the tensor is
      // added below; the Debye poles are split the same way, pole by pole. This keeps a loss from
      // being counted twice.
      double sigma = conductivityTensors ? 0.0 : weight * double(m.sigma[a]);
      for (uint32_t k = 0; k < grid.poles; ++k)
        if (grid.debye[k].empty()) sigma += poleConductivity[k] * double(m.debye[k][a]);
      if (sigma == 0.0) continue;
      const int64_t edge = model.edgeIndex(cell, 0, a);
      if (edge == -1) continue;
      model.lossyEdges.push_back({edge, sigma});
      noted.push_back(edge);
    }
    std::array<double, 6> t{};
    if (conductivityTensors) addTensor(t, grid.conductivity[cell], weight);
    // The cursor into grid.local only moves forward, so its entries must be in ascending cell
    // order; an entry behind the cursor would be passed over.
    for (uint32_t k = 0; k < grid.poles; ++k)
      if (!grid.debye[k].empty()) addTensor(t, grid.debye[k][cell], poleConductivity[k]);
    while (local != grid.local.end() && local->index < cell) ++local;
    if (local != grid.local.end() && local->index == cell)
      for (const LocalRelaxationPole& pole : local->poles)
        addTensor(t, pole.susceptibility, weight * debyeConductivity(omega, pole.tauNs));
    const bool lossy = std::any_of(t.begin(), t.end(), [](double v) { return v != 0.0; });
    if (!lossy) continue;
    model.tensorCells.push_back({cell, t});
    for (uint32_t corner = 0; corner < 8; ++corner)
      for (int32_t a = 0; a < 3; ++a) {
        const int64_t edge = model.edgeIndex(cell, corner, a);
        if (edge != -1) noted.push_back(edge);
      }
  }
  // Neighbouring tensor cells share edges, so duplicates are expected. The sort is also what the
  // binary search in materialAbsorption depends on.
  std::sort(noted.begin(), noted.end());
  noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
  model.sampleEdges.reserve(noted.size());
  const uint64_t nx = uint64_t(grid.size[0]), ny = uint64_t(grid.size[1]);
  for (const int64_t edge : noted) {
    const uint64_t cell = uint64_t(edge) / 3;
    const int32_t axis = int32_t(edge % 3);
    const std::array<uint64_t, 3> c{cell % nx, (cell / nx) % ny, cell / (nx * ny)};
    // Only the edge's own axis gets the half-cell shift: cell (2, 3, 4), axis 0 and spacing 0.001
    // give (0.0025, 0.003, 0.004).
    SampleEdge s{cell, axis, {}};
    for (int i = 0; i < 3; ++i)
      s.position[i] = float((double(c[i]) + (i == axis ? 0.5 : 0.0)) * double(grid.spacing[i]));
    model.sampleEdges.push_back(s);
  }
  return model;
}

double materialAbsorption(const MaterialLossModel& model, const std::complex<double>* samples,
                          std::size_t count) {
  if (count != model.sampleEdges.size())
    throw std::invalid_argument("Material loss sample count mismatch");
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(samples[i].real()) || !std::isfinite(samples[i].imag()))
      throw std::invalid_argument("Non-finite material loss field");
  // An edge numbered -1 has no sample and counts as zero field, so tensor cells at a conductor or
  // an outer face still add their remaining components.
  const auto field = [&](int64_t edge) -> std::complex<double> {
    if (edge == -1) return {};
    const auto it = std::lower_bound(
        model.sampleEdges.begin(), model.sampleEdges.end(), edge,
        [](const SampleEdge& s, int64_t e) { return int64_t(3 * s.cell) + s.axis < e; });
    if (it == model.sampleEdges.end() || int64_t(3 * it->cell) + it->axis != edge)
      throw std::logic_error("Missing material loss edge");
    return samples[it - model.sampleEdges.begin()];
  };
  LossSum total;
  for (const LossyEdge& e : model.lossyEdges) total.add(e.conductivity * std::norm(field(e.edge)));
  for (const LossyTensorCell& c : model.tensorCells) {
    const std::array<double, 6>& t = c.conductivity;
    for (uint32_t corner = 0; corner < 8; ++corner) {
      const std::complex<double> ex = field(model.edgeIndex(c.cell, corner, 0));
      const std::complex<double> ey = field(model.edgeIndex(c.cell, corner, 1));
      const std::complex<double> ez = field(model.edgeIndex(c.cell, corner, 2));
      // Each corner carries an eighth of the cell. The factor 2 stands for the mirrored
      // off-diagonal entries of the symmetric tensor.
      total.add(0.125 *
                (t[0] * std::norm(ex) + t[1] * std::norm(ey) + t[2] * std::norm(ez) +
                 2.0 * (t[3] * (ex * std::conj(ey)).real() + t[4] * (ex * std::conj(ez)).real() +
                        t[5] * (ey * std::conj(ez)).real())));
    }
  }
  if (!std::isfinite(total.sum) || !std::isfinite(total.magnitude) ||
      total.sum < -kPassiveSumTolerance * total.magnitude)
    throw std::runtime_error("Invalid or nonpassive material absorption");
  const double power = std::max(total.sum, 0.0) * model.halfCellVolume;
  if (!std::isfinite(power)) throw std::runtime_error("Material absorption power overflow");
  return power;
}

}  // namespace pelk
