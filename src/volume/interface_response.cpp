/*
 * Builds the effective medium of a cut cell and carries it into the forms a volume grid can hold.
 * dispersiveInterfaceTensor or conductingInterfaceMedium yields a CausalMaterial,
 * fitInterfaceResponse decides where its relaxation terms live, interfaceCellRecord packs the
 * result, and applyInterfaceRecord writes the cell-centred part back. The grid's list of
 * relaxation times is the shared state: a fit may append to it, and the slot numbers in a response
 * are positions in that list. A response is therefore meaningful only together with the grid it
 * was fitted to.
 */
#include "volume/interface_response.hpp"

#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>
#include <limits>
#include <span>
#include <stdexcept>

#include "materials/dispersive_interface.hpp"
#include "materials/modal_interface.hpp"
#include "materials/tensor_interface.hpp"

namespace pelk {
namespace {

// A time can be finite and positive as a double and still fail here: 1e-60 becomes 0 as a float,
// and 1e60 becomes infinity.
bool singlePrecisionTime(double tauNs) {
  const float t = float(tauNs);
  return std::isfinite(t) && t > 0.0f;
}

// A cell's medium when every one of its values is isotropic and it has no in-plane term.
struct ScalarMedium {
  double epsilon = 1.0;
  double sigma = 0.0;
  std::vector<DebyeTerm> terms;
};

// The comparison is exact, and a NaN entry makes it false, which sends the cell down the tensor
// path.
bool isotropic(const std::array<float, 3>& v) { return v[0] == v[1] && v[1] == v[2]; }

std::optional<ScalarMedium> scalarMedium(const VolumeCellMaterial& cell, double inPlane,
                                         const VolumeGrid& grid) {
  if (inPlane != 0.0 || !isotropic(cell.epsilon) || !isotropic(cell.sigma)) return std::nullopt;
  ScalarMedium m{cell.epsilon[0], cell.sigma[0], {}};
  for (uint32_t k = 0; k < grid.poles; ++k) {
    // One anisotropic pole disqualifies the whole cell. Poles of zero strength are skipped, so the
    // number of terms counts the times at which this medium really relaxes, not the grid's poles:
    // strengths 0, 2, 0 on three poles give a single term with tau[1].
    if (!isotropic(cell.debye[k])) return std::nullopt;
    if (cell.debye[k][0] != 0.0f) m.terms.push_back({cell.debye[k][0], grid.tau[k]});
  }
  return m;
}

TensorDebyeMedium tensorMedium(const VolumeCellMaterial& cell, double inPlane,
                               const VolumeGrid& grid) {
  TensorDebyeMedium m;
  m.permittivity = cellPermittivity(cell, inPlane);
  m.conductivity = diagonalTensor(cell.sigma);
  for (uint32_t k = 0; k < grid.poles; ++k)
    if (cell.debye[k] != std::array<float, 3>{0.0f, 0.0f, 0.0f})
      m.terms.push_back({diagonalTensor(cell.debye[k]), grid.tau[k]});
  return m;
}

// Expects at most one term, since later ones would be ignored. A medium without terms gets
// strength 0 at the time passed in, so that both sides of an interface have a usable relaxation
// time.
SingleDebyeMedium singleMedium(const ScalarMedium& m, double tauNs) {
  return {m.epsilon, m.sigma, m.terms.empty() ? 0.0 : m.terms[0].delta,
          m.terms.empty() ? tauNs : m.terms[0].tauNs};
}

}  // namespace

CellTensor cellPermittivity(const VolumeCellMaterial& cell, double inPlane) {
  CellTensor t = diagonalTensor(cell.epsilon);
  t.xy = inPlane;
  return t;
}

CausalMaterial conductingInterfaceMedium(const VolumeCellMaterial& p, double pInPlane,
                                         const VolumeCellMaterial& q, double qInPlane,
                                         const std::array<double, 3>& normal, double fraction) {
  // The Debye strengths of p and q are not read here, so cells that relax have to go through
  // dispersiveInterfaceTensor instead.
  const ConductingInterface r = conductingInterfaceTensor(
      cellPermittivity(p, pInPlane), diagonalTensor(p.sigma), cellPermittivity(q, qInPlane),
      diagonalTensor(q.sigma), {normal[0], normal[1], normal[2]}, fraction);
  return widenInterfaceTensor(compactFrom(r));
}

InterfaceResponse interfaceResponseFromTensor(const CausalMaterial& medium) {
  InterfaceResponse r;
  r.permittivity = medium.permittivity;
  r.conductivity = medium.conductivity;
  // The shared part stays empty (used is 0), so this response needs no time of the grid and keeps
  // its times in double precision.
  for (uint32_t k = 0; k < medium.poleCount; ++k)
    r.local.push_back({medium.susceptibility[k], medium.tauNs[k]});
  return r;
}

// Tries three placements in a fixed order: the grid's shared times, then terms local to the cell,
// then a refit onto the existing times. When both options are set, localInterfacePoles wins and no
// refit is attempted.
InterfaceFit fitInterfaceResponse(VolumeGrid& grid, const CausalMaterial& medium,
                                  bool boundedPoleSharing, bool localInterfacePoles) {
  // Comes before the span and the loops below because indices has room for just kMaxCausalPoles
  // entries.
  if (medium.poleCount > kMaxCausalPoles)
    throw std::invalid_argument("Invalid causal material pole count");
  const std::span<const double> times(medium.tauNs.data(), medium.poleCount);
  InterfaceFit fit;
  // Replaces the whole response, including anything already filled in, so shared and local terms
  // are not mixed in one fit.
  const auto allLocal = [&] {
    fit.response = interfaceResponseFromTensor(medium);
    fit.accepted = true;
    fit.status = kPolesPlaced;
    return fit;
  };
  // A zero, negative or non-finite time is refused even when local poles are allowed.
  if (std::any_of(times.begin(), times.end(),
                  [](double t) { return !std::isfinite(t) || t <= 0.0; })) {
    fit.status = kPoleNotRepresentable;
    return fit;
  }
  // The grid stores its times as floats, while local terms hold doubles. A time outside float
  // range can therefore still be kept with the cell, but not shared.
  if (!std::all_of(times.begin(), times.end(), singlePrecisionTime)) {
    if (localInterfacePoles) return allLocal();
    fit.status = kPoleNotRepresentable;
    return fit;
  }
  InterfaceResponse& r = fit.response;
  // Set before the allocation is known to succeed, so a refused fit can also carry these tensors.
  // Callers have to test accepted first.
  r.permittivity = medium.permittivity;
  r.conductivity = medium.conductivity;
  std::array<uint32_t, kMaxCausalPoles> indices{};
  int32_t status = kPolesPlaced;
  if (allocateInterfacePoles(grid.tau, grid.poles, times, indices, &status)) {
    // Several terms of the medium may be given the same grid time, and their susceptibilities are
    // then summed in one entry. With indices 2, 0, 2 the slots become 2 and 0, used ends at 2, and
    // the third term is added to the first entry.
    for (uint32_t k = 0; k < medium.poleCount; ++k) {
      int32_t u = 0;
      while (u < r.used && r.slot[size_t(u)] != int32_t(indices[k])) ++u;
      if (u == r.used) {
        r.slot[size_t(u)] = int32_t(indices[k]);
        // Takes the grid's time, not the medium's own, because that is the one the shared term
        // will relax with.
        r.tauNs[size_t(u)] = grid.tau[indices[k]];
        r.susceptibility[size_t(u)] = kZeroCellTensor;
        ++r.used;
      }
      addScaled(r.susceptibility[size_t(u)], medium.susceptibility[k], 1.0);
    }
    fit.accepted = true;
    return fit;
  }
  fit.status = status;
  // Only a full list leads on to the alternatives; another failure status ends the fit here.
  if (status != kPoleListFull) return fit;
  if (localInterfacePoles) return allLocal();
  if (!boundedPoleSharing || grid.poles == 0) return fit;
  const CausalPalette palette =
      makeCausalPalette(medium, std::span<const float>(grid.tau.data(), grid.poles));
  // A refit that misses the bound leaves the fit unaccepted, with kPoleListFull still as its
  // status.
  if (palette.error > kMaxInterfaceRefitError) return fit;
  r.permittivity = palette.permittivity;
  r.conductivity = palette.conductivity;
  // The refit gives an entry to each grid time in order, so slot k is simply k. Its permittivity
  // and conductivity replace the medium's own, as they belong to the same fit as the new
  // susceptibilities.
  for (uint32_t k = 0; k < grid.poles; ++k) {
    r.susceptibility[k] = palette.susceptibility[k];
    r.slot[k] = int32_t(k);
    r.tauNs[k] = grid.tau[k];
  }
  r.used = int32_t(grid.poles);
  r.responseBound = palette.error;
  fit.status = kPolesPlaced;
  fit.accepted = true;
  return fit;
}

InterfaceCellRecord interfaceCellRecord(uint64_t index, const InterfaceResponse& response) {
  InterfaceCellRecord record{
      index, response.permittivity, response.conductivity, {}, response.local};
  // The times are not copied: a shared term names its pole, and the grid holds the time.
  for (int32_t u = 0; u < response.used; ++u)
    record.shared.push_back(
        {response.susceptibility[size_t(u)], uint32_t(response.slot[size_t(u)])});
  return record;
}

void applyInterfaceRecord(const InterfaceCellRecord& record, VolumeCellMaterial& cell,
                          double& inPlane) {
  cell.epsilon = {float(record.permittivity.xx), float(record.permittivity.yy),
                  float(record.permittivity.zz)};
  cell.sigma = {float(record.conductivity.xx), float(record.conductivity.yy),
                float(record.conductivity.zz)};
  // Clears the strengths of the cell's earlier medium first, since the loop below adds to them and
  // touches just the poles in the record.
  for (auto& chi : cell.debye) chi.fill(0.0f);
  for (const SharedRelaxationTerm& term : record.shared) {
    std::array<float, 3>& chi = cell.debye[term.pole];
    chi[0] += float(term.susceptibility.xx);
    chi[1] += float(term.susceptibility.yy);
    chi[2] += float(term.susceptibility.zz);
  }
  // Of the off-diagonal entries only this one reaches the cell. The others, and the local terms,
  // remain in the record.
  inPlane = record.permittivity.xy;
}

std::optional<CausalMaterial> dispersiveInterfaceTensor(
    const VolumeGrid& grid, const VolumeCellMaterial& p, double pInPlane,
    const VolumeCellMaterial& q, double qInPlane, const std::array<double, 3>& normal,
    double fraction) {
  // The media built below index the cell's and the grid's per-pole arrays up to this count.
  if (grid.poles > kMaxVolumePoles) throw std::invalid_argument("Invalid volume pole count");
  if (p.conductor != 0 || q.conductor != 0) return std::nullopt;
  const glm::dvec3 n(normal[0], normal[1], normal[2]);
  const std::optional<ScalarMedium> sp = scalarMedium(p, pInPlane, grid);
  const std::optional<ScalarMedium> sq = scalarMedium(q, qInPlane, grid);
  if (sp && sq) {
    if (sp->terms.empty() && sq->terms.empty()) return std::nullopt;
    if (sp->terms.size() >= 2 || sq->terms.size() >= 2)
      return debyeSpectrumInterface({sp->epsilon, sp->sigma, sp->terms},
                                    {sq->epsilon, sq->sigma, sq->terms}, n, fraction);
    // From here neither side has more than one term and at least one side has one. A side without
    // a term borrows the other's time.
    const double t = sp->terms.empty() ? sq->terms[0].tauNs : sp->terms[0].tauNs;
    const bool pActive = !sp->terms.empty() || sp->sigma != 0.0;
    const bool qActive = !sq->terms.empty() || sq->sigma != 0.0;
    if (pActive && qActive)
      return twoTimeDebyeInterface(singleMedium(*sp, t), singleMedium(*sq, t), n, fraction);
    // Exactly one side is active here. A side with a term counts as active, so d is the one that
    // has it and d.terms[0] exists. The last argument is the share of the inactive side c: with p
    // active and fraction 0.3, q fills 0.7.
    const ScalarMedium& d = pActive ? *sp : *sq;
    const ScalarMedium& c = pActive ? *sq : *sp;
    return widenInterfaceTensor(
        singleDebyeConductingInterface(d.epsilon, d.sigma, d.terms[0].delta, t, c.epsilon, n,
                                       pActive ? 1.0 - fraction : fraction));
  }
  const TensorDebyeMedium tp = tensorMedium(p, pInPlane, grid);
  const TensorDebyeMedium tq = tensorMedium(q, qInPlane, grid);
  // The scalar branch has its own version of this test; this one serves pairs in which a side is
  // anisotropic or has an in-plane term.
  if (tp.terms.empty() && tq.terms.empty()) return std::nullopt;
  return tensorDebyeInterface(tp, tq, n, fraction);
}

}  // namespace pelk
