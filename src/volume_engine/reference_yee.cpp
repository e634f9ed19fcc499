// The reference step's curl updates, one cell at a time: the magnetic half with the absorbers,
// the injection, its zero rule and the plain-grid merge; the electric half's parts with the
// absorbers, the injection and the materials, and its merge.
#include "volume_engine/reference_rows.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {
namespace {

// A plain grid's cell keeps component c in part 1 where the split absorber acts on neither of
// its difference axes (half positions `half`); the convolutional absorber has no grade.
bool mergedCell(const ReferenceContext& s, const ReferenceCell& q, int c, int half) {
  // For component 0 the difference axes are 1 and 2. An index `half` of 1 looks up the grades at
  // half positions, where the magnetic components sit on these axes, and 0 at whole positions, for
  // the electric ones.
  const auto& split = s.absorber.split;
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  return s.plain && (s.grid.cpml || (split[a1][half][size_t(q[a1])] == 0.0f &&
                                     split[a2][half][size_t(q[a2])] == 0.0f));
}

}  // namespace

// Reads the electric field from `in` but advances the magnetic parts of `out` in place, so `out`
// must already hold the previous step's magnetic values. The whole grid must pass through here
// before referenceElectricCurl, which reads the new values from `out`.
void referenceMagneticCurl(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                           std::vector<VolumeValue>& out) {
  const VolumeGrid& g = s.grid;
  const ReferenceLattice& L = s.lattice;
  const float cdt = s.dt * kSpeedOfLightMPerNsF;
  const double time = double(s.step) * double(g.dt);
  forEachReferenceCell(L, [&](const ReferenceCell& q, size_t i) {
    VolumeValue& v = out[i];
    for (int c = 0; c < 3; ++c) {
      for (int part = 0; part < 2; ++part) {
        // For c = 0, part 0 takes component 2 along axis 1 with sign -1, and part 1 takes
        // component 1 along axis 2 with sign +1.
        const int u = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
        const int w = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
        const float sign = part == 0 ? -1.0f : 1.0f;
        const int64_t next = L.neighbour(q, u, +1);
        // A negative index means there is no neighbour, and the field beyond the edge then counts
        // as zero.
        const float ahead = next < 0 ? 0.0f : electricSum(in[size_t(next)], w);
        float d = (ahead - electricSum(in[i], w)) / g.spacing[u];
        // The injection corrects the difference before the stretch, so psi accumulates the
        // corrected value.
        d = referenceInjection(g, q, false, c, u, w, time, d);
        if (g.cpml) {
          float& psi = part == 0 ? (*s.psi)[i].magnetic1[c] : (*s.psi)[i].magnetic2[c];
          d = referenceStretch(s.absorber, u, 1, q[u], d, psi);
        }
        const float m = referenceMagneticLoss(g, s.absorber, q, c, u, s.dt);
        float& target = part == 0 ? v.magneticA[c] : v.magneticB[c];
        // Semi-implicit loss: with m = 0.25 the old part keeps 0.75 / 1.25 = 0.6 of itself and the
        // curl term is scaled by 0.8.
        target = (sign * cdt * d + (1.0f - m) * target) / (1.0f + m);
        if (L.magneticZero(q, c)) target = 0.0f;
      }
      // Merging waits until both parts are updated and zeroed. It leaves their sum as it was, up
      // to rounding.
      if (mergedCell(s, q, c, 1)) {
        v.magneticA[c] += v.magneticB[c];
        v.magneticB[c] = 0.0f;
      }
    }
  });
}

// Takes the magnetic field from `out`, already advanced, and the old electric parts from `in`; the
// electric values that `out` held before are overwritten unread.
void referenceElectricCurl(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                           std::vector<VolumeValue>& out) {
  const VolumeGrid& g = s.grid;
  const ReferenceLattice& L = s.lattice;
  const float cdt = s.dt * kSpeedOfLightMPerNsF;
  // The magnetic field lies half a step after the electric one, so its incident wave is evaluated
  // at step + 0.5.
  const double time = (double(s.step) + 0.5) * double(s.dt);
  forEachReferenceCell(L, [&](const ReferenceCell& q, size_t i) {
    const VolumeCellMaterial& mat = g.cells[i];
    VolumeValue& v = out[i];
    for (int c = 0; c < 3; ++c) {
      const float eps = mat.epsilon[c];
      for (int part = 0; part < 2; ++part) {
        const int u = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
        const int w = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
        const float sign = part == 0 ? 1.0f : -1.0f;
        const int64_t before = L.neighbour(q, u, -1);
        const float behind = before < 0 ? 0.0f : magneticSum(out[size_t(before)], w);
        float d = (magneticSum(out[i], w) - behind) / g.spacing[u];
        d = referenceInjection(g, q, true, c, u, w, time, d);
        if (g.cpml) {
          float& psi = part == 0 ? (*s.psi)[i].electric1[c] : (*s.psi)[i].electric2[c];
          d = referenceStretch(s.absorber, u, 0, q[u], d, psi);
        }
        const float loss = referenceElectricLoss(s, mat, q, c, u);
        float& target = part == 0 ? v.electricA[c] : v.electricB[c];
        const float old = part == 0 ? in[i].electricA[c] : in[i].electricB[c];
        // Epsilon divides the curl term only; the old part is scaled by the loss alone.
        target = (sign * cdt * d / eps + (1.0f - loss) * old) / (1.0f + loss);
      }
    }
  });
}

// Must run after referenceElectricCurl, which writes the two parts separately. Cells where the
// split absorber acts on a difference axis keep both parts.
void referenceElectricMerge(const ReferenceContext& s, std::vector<VolumeValue>& out) {
  if (!s.plain) return;
  forEachReferenceCell(s.lattice, [&](const ReferenceCell& q, size_t i) {
    VolumeValue& v = out[i];
    for (int c = 0; c < 3; ++c)
      if (mergedCell(s, q, c, 0)) {
        v.electricA[c] += v.electricB[c];
        v.electricB[c] = 0.0f;
      }
  });
}

}  // namespace pelk
