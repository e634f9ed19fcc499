// The reference step's Debye poles: set-up (each pole's drive and decay, the pole memory) and
// step (the semi-implicit field of each edge and its polarizations, in double precision).
#include <stdexcept>

#include "volume/volume_constants.hpp"
#include "volume_engine/reference_rows.hpp"

namespace pelk {

// Trapezoidal coefficients of one relaxation step: dt = 1 and tau = 2 give drive 0.2 and decay
// 0.6. 1 - decay is twice the drive, and decay turns negative once tau is below dt / 2. Entries
// past g.poles stay zero.
std::array<ReferencePoleTerms, kMaxVolumePoles> referencePoleTerms(const VolumeGrid& g) {
  std::array<ReferencePoleTerms, kMaxVolumePoles> terms{};
  const double dt = g.dt;
  for (uint32_t m = 0; m < g.poles; ++m) {
    const double tau = g.tau[m];
    terms[m] = {dt / (dt + 2.0 * tau), (2.0 * tau - dt) / (dt + 2.0 * tau)};
  }
  return terms;
}

void checkReferencePoleMemory(const VolumeGrid& grid, uint64_t step, ReferencePoleMemory* memory) {
  if (grid.poles == 0) return;
  if (!memory) throw std::runtime_error("Debye stepping requires persistent polarization state");
  // Only step 0 may size an empty memory; a later step with an empty one throws instead of
  // restarting the poles.
  if (step == 0 && memory->polarization.empty()) memory->polarization.resize(grid.cells.size());
  if (memory->polarization.size() != grid.cells.size())
    throw std::runtime_error("Invalid Debye state size");
}

// Corrects the finished curl update e1 so that b * (e1 - e) equals the summed change of the
// polarizations. With b = 2, e1 = old = 1, p = 1, decay 0.6 and drive times strength 0.5, e = (2 -
// 0.5 + 0.4) / 2.5 = 0.76 and p becomes 1.48: both sides are 0.48.
void referencePoles(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                    std::vector<VolumeValue>& out, ReferencePoleMemory& memory) {
  const VolumeGrid& g = s.grid;
  const auto terms = referencePoleTerms(g);
  const double dt = s.dt;
  forEachReferenceCell(s.lattice, [&](const ReferenceCell& q, size_t i) {
    const VolumeCellMaterial& mat = g.cells[i];
    VolumeValue& v = out[i];
    auto& p = memory.polarization[i];
    for (int c = 0; c < 3; ++c) {
      // This pass overwrites the field after the conductors ran, so it must apply their zero
      // again.
      const bool zero = referenceElectricZero(s.lattice, q, c, mat.conductor);
      const double old = double(in[i].electricA[c]) + double(in[i].electricB[c]);
      double sumDrive = 0.0, released = 0.0;
      for (uint32_t m = 0; m < g.poles; ++m) {
        sumDrive += terms[m].drive * double(mat.debye[m][c]);
        released += (1.0 - terms[m].decay) * p[m][c];
      }
      const double b = double(mat.epsilon[c]) + double(mat.sigma[c]) * dt * kHalfDtOverEpsilon0PerNs;
      const double e1 = double(v.electricA[c]) + double(v.electricB[c]);
      const double e = zero ? 0.0 : (e1 * b - old * sumDrive + released) / (sumDrive + b);
      v.electricA[c] = float(e);
      v.electricB[c] = 0.0f;
      // Runs after the solve because released needs the previous p.
      for (uint32_t m = 0; m < g.poles; ++m)
        p[m][c] = zero ? 0.0
                       : (e + old) * terms[m].drive * double(mat.debye[m][c]) +
                             terms[m].decay * p[m][c];
    }
  });
}

}  // namespace pelk
